// The add-in's "第三步  总账系统及抽凭": ledgerscope started from the add-in
// folder, without waiting.

#include "addin/addin_module.h"
#include "addin/commands.h"
#include "com/unknown.h"
#include "engine/project_info.h"
#include "os/os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The ribbon's handler of "第三步  总账系统及抽凭".
void run_pzb_toexcel(addin::TAddInModule& module) {
    const auto& table = addin::commands();
    const auto command = std::find_if(table.begin(), table.end(), [](const addin::Command& c) { return c.name == "pzb_toexcel"; });
    ASSERT_NE(command, table.end());
    (module.*(command->run))();
}

// A desktop that cannot start the program, as when it is missing.
class NoProgramDesktop : public os::Desktop {
public:
    void open(const std::filesystem::path&) override {}
    void start(const std::filesystem::path& program, const std::vector<std::string>&) override {
        ++starts;
        throw os::Error("cannot start " + program.string());
    }
    int starts = 0;
};

TEST(LedgerLaunch, StartsLedgerscopeFromTheAddinFolder) {
    const std::filesystem::path folder = "/opt/审计/wpforge";
    engine::apppath = folder;
    auto desktop = std::make_shared<os::RecordingDesktop>();
    os::DesktopScope scope(desktop);
    auto module = com::make<addin::TAddInModule>(folder);
    run_pzb_toexcel(*module);
    ASSERT_EQ(desktop->requests().size(), 1u);
    EXPECT_EQ(desktop->requests()[0].kind, os::RecordingDesktop::Request::start);
    EXPECT_EQ(desktop->requests()[0].target, folder / "ledgerscope");
    EXPECT_TRUE(desktop->requests()[0].args.empty());
    engine::apppath.clear();
}

TEST(LedgerLaunch, AProgramThatCannotStartFailsSilently) {
    engine::apppath = "/opt/审计/wpforge";
    auto desktop = std::make_shared<NoProgramDesktop>();
    os::DesktopScope scope(desktop);
    auto module = com::make<addin::TAddInModule>(engine::apppath);
    EXPECT_NO_THROW(run_pzb_toexcel(*module));
    EXPECT_EQ(desktop->starts, 1);
    engine::apppath.clear();
}

}  // namespace
