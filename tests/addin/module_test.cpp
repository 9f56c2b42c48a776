// The add-in module driven in-process by a small host: the start-up
// sequence in its order, the version rule, a missing project list and the
// end of the registry at shut-down.

#include "addin/addin_module.h"
#include "addin/ribbon_layout.h"
#include "addin_fixture.h"
#include "engine/project_info.h"
#include "engine/project_registry.h"
#include "os/os.h"
#include "test_host.h"
#include "ui/scripted.h"
#include "xl/xl.h"

#include <cstdlib>
#include <fstream>
#include <functional>

namespace {

using addin_test::AddinFolderTest;
using addin_test::TestHost;

// Tests drive one TAddInModule in-process through a TestHost, with the host's application, ribbon,
// bars, message log and desktop standing in for the real ones. SetUp clears engine::curxminfo and
// makes a fresh module over the fixture folder. start() connects, parses the module's custom UI
// into the host's ribbon and reports start-up complete. TearDown disconnects and finalizes only
// while `connected` is set, so a test that already let go of the host clears the flag itself.
// TearDown then resets the engine globals curxminfo and apppath, so no project or path carries
// over into the next test.
class AddinModule : public AddinFolderTest {
protected:
    void SetUp() override {
        AddinFolderTest::SetUp();
        // curxminfo is a global, so a project left by another test would otherwise show in this
        // one's checks.
        engine::curxminfo = {};
        module = com::make<addin::TAddInModule>(folder);
    }
    void TearDown() override {
        // on_disconnection and on_finalize are called only after on_connection has run, and in
        // that order.
        if (connected) {
            module->on_disconnection();
            module->on_finalize();
        }
        // The module is released before the engine globals it may still refer to are cleared.
        module = {};
        engine::curxminfo = {};
        engine::apppath.clear();
        AddinFolderTest::TearDown();
    }

    // Connects the module, takes its ribbon and reports start-up complete.
    void start(const std::string& version = "16.0") {
        // The module reads this text during start-up. The default "16.0" takes the branch for
        // versions above eleven.
        host.app.version_text = version;
        module->on_connection(host);
        connected = true;
        // The ribbon is parsed between connection and start-up complete, the point where a host
        // loads the custom UI.
        host.ribbon_ = com::Ribbon::parse(module->custom_ui());
        module->on_startup_complete();
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        // The texts come in log order, so texts()[0] is the first message shown.
        for (const ui::Message& m : host.messages->log()) out.push_back(m.text);
        return out;
    }

    TestHost host;
    com::Ptr<addin::TAddInModule> module;
    bool connected = false;
};

TEST_F(AddinModule, StartupOpensTheRegistryThenAlertsVersionBusyProjectAndAlertsOffAndOn) {
    // Two rows marked busy: loading the first leaves it the only one.
    add_project("0001", "甲项目", "甲公司", true);
    // Both rows start busy. After start-up only the loaded 0001 stays busy, as project_rows shows
    // below.
    add_project("0002", "乙项目", "乙公司", true);
    // Alerts start off so that each snapshot shows when start-up switches them.
    host.app.display_alerts = false;
    std::vector<std::string> seen;
    // Each call to host.application() records one snapshot: whether apppath is the folder, whether
    // the registry exists, the alert state, the loaded xmid and the number of busy rows. The order
    // of the snapshots is the order of the module's steps.
    host.on_application = [&] {
        const bool registry = engine::dgsysobj != nullptr;
        seen.push_back(std::string(engine::apppath == folder ? "apppath " : "") + (registry ? "registry " : "") +
                       "alerts=" + (host.app.display_alerts ? "on" : "off") + " loaded=" +
                       (registry ? engine::dgsysobj->record.xmid : "") +
                       " busy=" + std::to_string(addin_test::rows(dginfo(), "select xmid from 底稿单位 where ISBUSY").size()));
    };
    start();
    // Traced: the registry is already open at the first look. Alerts go on, then the version is
    // read. Project 0001 is loaded, so the busy count drops from 2 to 1. Alerts go off and then on
    // again.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "apppath registry alerts=off loaded= busy=2",  // alerts on next
                        "apppath registry alerts=on loaded= busy=2",   // the version read
                        "apppath registry alerts=on loaded=0001 busy=1",  // alerts off next
                        "apppath registry alerts=off loaded=0001 busy=1",  // and on again
                    }));
    EXPECT_TRUE(host.app.display_alerts);
    EXPECT_EQ(project_rows(), (std::vector<std::string>{"0001|甲项目|True", "0002|乙项目|False"}));
    EXPECT_EQ(engine::curxminfo, engine::xminfo{}) << "the busy project goes into the registry only";
    EXPECT_TRUE(host.messages->log().empty());
}

// The add-in's long work (here reading a workbook) asks the host to repaint
// while it is connected, and no longer once it has let go of the host.
TEST_F(AddinModule, LongWorkTicksReachTheHostWhileConnected) {
    const std::filesystem::path file = folder / "book.xlsx";
    {
        // A separate Application writes the workbook, so host.app starts with none open and only
        // the module's work on it is counted.
        xl::Application other;
        xl::Workbook& book = other.workbooks().add();
        book.sheets().item(1).range("A1").set_value("甲");
        book.save_as(file);
    }
    start();
    // Opening and closing through the host's application is the long work that should tick.
    host.app.workbooks().open(file).close(false);
    EXPECT_GE(host.busy_ticks, 1);
    module->on_disconnection();
    module->on_finalize();
    connected = false;
    // The counter is reset so that only ticks after disconnection are counted.
    host.busy_ticks = 0;
    host.app.workbooks().open(file).close(false);
    EXPECT_EQ(host.busy_ticks, 0);
}

TEST_F(AddinModule, TheVersionRuleShowsTheBarAndClearsTheTabFlagAboveEleven) {
    struct Case {
        const char* version;
        bool bar_visible;
        bool tab_flag;
    };
    // The bar is hidden before start-up so that a change shows.
    for (const Case& c : {Case{"11.0", false, true}, Case{"12.0", true, false}, Case{"16.0", true, false},
                          Case{"9.0", false, true}}) {
        SCOPED_TRACE(c.version);
        // Each case gets a new module and host, so no bar or flag carries over. The fixture's own
        // module was never connected, and TearDown skips it.
        module = com::make<addin::TAddInModule>(folder);
        TestHost fresh;
        fresh.app.version_text = c.version;
        module->on_connection(fresh);
        ASSERT_NE(module->adxCommandBar1, nullptr);
        EXPECT_EQ(module->adxCommandBar1, fresh.bars.find(addin::kBarName));
        module->adxCommandBar1->visible = false;
        module->on_startup_complete();
        EXPECT_EQ(module->adxCommandBar1->visible, c.bar_visible);
        EXPECT_EQ(module->adxRibbonTab1.Visible, c.tab_flag);
        EXPECT_TRUE(fresh.app.display_alerts);
        module->on_disconnection();
        module->on_finalize();
    }
}

TEST_F(AddinModule, AMissingProjectListIsToldAtStartupAndByEveryProjectCommand) {
    // Without dginfo.mdb the registry stays null, yet start-up still completes.
    std::filesystem::remove(dginfo());
    host.app.display_alerts = false;
    start();
    EXPECT_EQ(engine::dgsysobj, nullptr);
    EXPECT_TRUE(host.app.display_alerts) << "start-up still ends with alerts on";
    ASSERT_EQ(host.messages->log().size(), 1u);
    EXPECT_EQ(host.messages->log()[0].kind, ui::Kind::info);
    // rfind(text, 0) == 0 tests that the message begins with this text.
    EXPECT_EQ(texts()[0].rfind("项目列表数据库 dginfo.mdb 无法打开，建立、打开项目等功能暂不能使用，请检查插件文件夹：" +
                                   folder.string(),
                               0),
              0u)
        << texts()[0];
    EXPECT_NE(texts()[0].find("\n\r找不到数据库文件“" + dginfo().string() + "”，请检查文件是否还在。"), std::string::npos)
        << texts()[0];
    // The log is cleared so that each handler's single message is checked on its own.
    host.messages->clear_log();
    for (const char* handler : {"opendw", "newdw", "adxCommandBar1Controls0Controls1Click",
                                "adxCommandBar1Controls0Controls2Click"}) {
        SCOPED_TRACE(handler);
        // invoke returns true because the handler exists, even though it only reports the missing
        // list.
        EXPECT_TRUE(module->invoke(handler));
        ASSERT_EQ(host.messages->log().size(), 1u);
        EXPECT_EQ(texts()[0], "项目列表数据库 dginfo.mdb 没有打开，无法处理项目，请检查插件文件夹后重新启动！");
        host.messages->clear_log();
    }
}

TEST_F(AddinModule, FinalizeFreesTheRegistryAndUnknownHandlersDoNothing) {
    start();
    ASSERT_NE(engine::dgsysobj, nullptr);
    // invoke returns false for a name with no handler, and no message is shown.
    EXPECT_FALSE(module->invoke("nosuchhandler")) << "a control naming an unknown handler does nothing";
    EXPECT_TRUE(host.messages->log().empty());
    module->on_disconnection();
    module->on_finalize();
    connected = false;
    // on_finalize sets the registry back to null.
    EXPECT_EQ(engine::dgsysobj, nullptr);
}

TEST_F(AddinModule, WebItemsOpenTheConfiguredPageAndNothingWithoutOne) {
    start();
    const char* items[] = {"adxCommandBar1Controls0Controls21Click", "adxRibbonTab1Controls2Controls1Click",
                           "adxRibbonTab1Controls2Controls2Click"};
    ::unsetenv("WPFORGE_WEB_PAGE");
    for (const char* item : items) EXPECT_TRUE(module->invoke(item));
    EXPECT_TRUE(host.desk->requests().empty());

    ::setenv("WPFORGE_WEB_PAGE", "https://example.org/下载", 1);
    for (const char* item : items) EXPECT_TRUE(module->invoke(item));
    ::unsetenv("WPFORGE_WEB_PAGE");
    ASSERT_EQ(host.desk->requests().size(), 3u);
    for (const auto& request : host.desk->requests()) {
        EXPECT_EQ(request.kind, os::RecordingDesktop::Request::open);
        EXPECT_EQ(request.target, "https://example.org/下载");
    }
    EXPECT_TRUE(host.messages->log().empty());
}

TEST_F(AddinModule, TheBasicInformationWorkbookThatIsNotShippedIsToldAsMissing) {
    start();
    // These two handlers exist but are bound to no control, and calling them shows nothing.
    EXPECT_TRUE(module->invoke("adxRibbonTab1Controls0Controls0Controls0Click"));
    EXPECT_TRUE(module->invoke("adxRibbonTab1Controls0Controls5Click"));
    EXPECT_TRUE(host.messages->log().empty()) << "the two published handlers without a control do nothing";
    // This handler's workbook is not shipped in the folder. It reports the failure and opens no
    // workbook.
    EXPECT_TRUE(module->invoke("adxRibbonTab1Controls1Controls2Click"));
    EXPECT_EQ(texts(), std::vector<std::string>{"打开文件失败，请检查文件是否存在！"});
    EXPECT_EQ(host.app.workbooks().count(), 0);
}

// A failure no handler catches stops at the add-in's dispatcher: told in the
// error box in Chinese about the current project, never in the layer's words.
TEST_F(AddinModule, AFailureEscapingAHandlerIsToldInChineseAboutTheProject) {
    add_project("0001", "甲项目", "甲公司", true);
    // The project's dg.mdb holds plain text, so opening it as a database fails inside the handler.
    std::ofstream(projects() / "甲项目" / "dg.mdb", std::ios::binary) << "not a database at all";
    start();
    for (const char* handler : {"selecttoexcel", "fitkm"}) {
        SCOPED_TRACE(handler);
        host.messages->clear_log();
        // The failure must not reach the caller. It ends as the last, error-kind message.
        EXPECT_NO_THROW(module->invoke(handler));
        ASSERT_FALSE(host.messages->log().empty());
        EXPECT_EQ(host.messages->log().back().kind, ui::Kind::error);
        EXPECT_EQ(host.messages->log().back().text, "项目“甲项目”的数据库已损坏，无法打开。");
    }
}

}  // namespace
