// The tool-menu commands: the batch-print window opens in print mode, the
// merge windows open bound to the add-in's Excel.

#include "addin/addin_module.h"
#include "batch_fixture.h"
#include "test_host.h"

namespace {

using namespace batch_test;

// Tests that the tool-menu handlers open their windows through a module connected to a TestHost
// whose application prints to a RecordingPrinter. SetUp connects the module with the system temp
// folder as its folder, and TearDown disconnects, finalizes and closes every workbook left open.
// Each test installs a form script on the host's message double for the window's object name. The
// script runs once the handler shows that window, and it records what the window showed and how it
// did so.
class ToolCommands : public ::testing::Test {
protected:
    void SetUp() override {
        addin_test::ensure_qt_app();
        host.app.set_printer(&printer);
        module = com::make<addin::TAddInModule>(fs::temp_directory_path());
        module->on_connection(host);
    }
    void TearDown() override {
        module->on_disconnection();
        module->on_finalize();
        module = {};
        host.app.workbooks().close_all();
    }
    // ASSERT_TRUE stops the test when the handler name is unknown to the module.
    void click(std::string_view handler) { ASSERT_TRUE(module->invoke(handler)) << handler; }
    const std::vector<ui::Message>& log() const { return host.messages->log(); }

    RecordingPrinter printer;
    addin_test::TestHost host;
    com::Ptr<addin::TAddInModule> module;
};

TEST_F(ToolCommands, BatchPrintOpensTheWindowInPrintModeWithBothPrintButtons) {
    make_book(host.app, {"甲", "乙"});
    Names shown;
    Names listed;
    // The script notes which of the seven buttons are visible and what the list holds, then ticks
    // 乙 and presses BitBtn1.
    host.messages->on_form("fmmanysheet", [&](QDialog& form) {
        for (const char* name : {"BitBtn1", "BitBtn2", "Button3", "Button4", "BitBtn3", "Button5", "Button6"})
            if (!widget<QPushButton>(form, name).isHidden()) shown.push_back(name);
        listed = items(form);
        tick(form, {"乙"});
        press(form, "BitBtn1");
    });
    click("adxRibbonTab1Controls0Controls5Controls4Click");
    EXPECT_EQ(shown, (Names{"BitBtn1", "BitBtn2", "Button3", "Button4"}));
    EXPECT_EQ(listed, (Names{"甲", "乙"}));
    EXPECT_EQ(printer.jobs, Names{"甲|乙"});
    // The log holds the form entry and then the completion message.
    ASSERT_EQ(log().size(), 2u);
    EXPECT_EQ(log()[1].text, "后台打印完毕！");
}

// Off while the window is up, as they were once it is gone: a workbook
// closed later still asks to be saved.
TEST_F(ToolCommands, TheMergeCommandsOpenTheirWindowsWithAlertsOffAndGiveThemBack) {
    struct Case {
        const char* handler;
        const char* window;
    };
    make_book(host.app, {"甲"});
    for (const Case& c : {Case{"adxRibbonTab1Controls0Controls8Controls0Click", "fmbatxlshb"},
                          Case{"adxRibbonTab1Controls0Controls8Controls1Click", "fmbatsheethb"}}) {
        SCOPED_TRACE(c.handler);
        host.messages->clear_log();
        // Alerts are set on before each case, so the script can see the command switch them off.
        host.app.display_alerts = true;
        bool alerts = true;
        Names listed;
        host.messages->on_form(c.window, [&](QDialog& form) {
            // Read inside the script, this is the alert state while the window is up.
            alerts = host.app.display_alerts;
            listed = items(form);
        });
        click(c.handler);
        ASSERT_EQ(log().size(), 1u);
        EXPECT_EQ(log()[0].kind, ui::Kind::form);
        EXPECT_EQ(log()[0].text, c.window);
        EXPECT_FALSE(alerts);
        EXPECT_TRUE(host.app.display_alerts);
        EXPECT_EQ(listed, Names{"甲"});
    }
}

}  // namespace
