// "编制现金流量表" as the host runs it: libwpforge.so registered in an add-in
// folder of its own and driven by batch scripts.

#include "../host/batch_run.h"
#include "addin_fixture.h"
#include "com/loader.h"
#include "os/os.h"
#include "ui/scripted.h"

#include <cstdlib>

namespace {

namespace fs = std::filesystem;

constexpr const char* kCommand = "click ribbon \"余额表生成审计底稿/凭证抽查与现金流量表/编制现金流量表\"\n";

class Moneysheet : public addin_test::AddinFolderTest {
protected:
    void SetUp() override {
        AddinFolderTest::SetUp();
        // A copy, not a link: the loader would take a link for the library
        // it already holds from an earlier test.
        fs::copy_file(WPFORGE_LIBRARY, folder / "libwpforge.so");
        registry_file = folder / "registry";
        setenv("WPFORGE_REGISTRY", registry_file.c_str(), 1);
        com::Library(folder / "libwpforge.so").register_server();
    }

    std::string run(const std::string& script) {
        return host_test::run_batch(messages, std::make_shared<os::RecordingDesktop>(), registry_file, script);
    }

    fs::path registry_file;
    std::shared_ptr<ui::ScriptedServices> messages = std::make_shared<ui::ScriptedServices>();
};

TEST_F(Moneysheet, WithoutAProjectTheOpenDialogComesFirstAndNoWindowOpensWithoutADatabase) {
    add_project("0001", "甲项目", "甲公司", true);
    const std::string out = run(kCommand);
    EXPECT_EQ(out,
              "message plain \"\" \"没有选择建好的项目，请确定！\"\n"
              "message form \"打开审计项目\" \"fmopendw\"\n"
              "message plain \"\" \"对不起，对应的数据库不存在，无法处理数据，请检查项目建立是否正确！\"\n");
}

TEST_F(Moneysheet, TheProjectChosenInTheOpenDialogGetsTheWindowAndItsFirstStep) {
    add_project("0001", "甲项目", "甲公司", true);
    const std::string out = run(std::string("form \"fmopendw\" select \"dbgrid2\" \"甲项目\"\n"
                                            "form \"fmopendw\" press \"btn1\"\n"
                                            "form \"fmcash\" press \"Button1\"\n") +
                                kCommand);
    EXPECT_EQ(out,
              "message plain \"\" \"没有选择建好的项目，请确定！\"\n"
              "message form \"打开审计项目\" \"fmopendw\"\n"
              "message plain \"\" \"甲项目项目已打开\"\n"
              "message form \"现金流量表生成工具\" \"fmcash\"\n"
              "message form \"现金流量对应关系\" \"fmcashsetup\"\n"
              "message plain \"\" \"记账凭证初始化完毕，可以进行后续现金流量分析！\"\n");
}

}  // namespace
