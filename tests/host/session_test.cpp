#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "batch.h"
#include "batch_run.h"
#include "fixture.h"
#include "os/os.h"
#include "session.h"
#include "ui/scripted.h"

namespace {

using host_test::HostTest;
namespace fs = std::filesystem;

class HostBatch : public HostTest {
protected:
    // What a script printed, without the add-in's messages.
    std::string printed_cells(const std::string& script) {
        std::istringstream lines(run(script));
        std::string out;
        for (std::string line; std::getline(lines, line);)
            if (!line.starts_with("message ")) out += line + "\n";
        return out;
    }

    // Runs a script in a fresh session, start-up and shut-down included, and
    // returns what it printed.
    std::string run(const std::string& script) {
        return host_test::run_batch(messages, std::make_shared<os::RecordingDesktop>(), registry_file, script);
    }

    std::shared_ptr<ui::ScriptedServices> messages = std::make_shared<ui::ScriptedServices>();
};

TEST_F(HostBatch, RunsTheAddinEventsInOrderAndClicksReachHandlers) {
    EXPECT_EQ(run("click ribbon \"测试/第一组/菜单  一 /甲\"\n"
                  "click ribbon \"测试/第一组/甲\"\n"
                  "click ribbon \"测试/第一组/未知\"\n"
                  "click ribbon \"测试/第一组/菜单  一 /乙\"\n"
                  "click bar \"Custom 1/弹出/    第一项\"\n"
                  "click bar \"Custom 1/弹出/无处理\"\n"),
              "message plain \"\" \"connect\"\n"
              "message plain \"\" \"startup complete\"\n"
              "message info \"提示\" \"你好\"\n"
              "message info \"提示\" \"你好\"\n"
              "message info \"提示\" \"你好\"\n"
              "message plain \"\" \"begin shutdown\"\n"
              "message plain \"\" \"disconnect\"\n"
              "message plain \"\" \"finalize\"\n");
}

TEST_F(HostBatch, AGroupCaptionChangeShowsInTheDump) {
    const std::string out = run("click ribbon \"测试/第一组/改名\"\ndump ribbon\ndump bars\n");
    EXPECT_NE(out.find("tab \"测试\"\n"
                       "  group \"  新名字  \"\n"
                       "    menu \"菜单  一 \" large\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("bar \"Custom 1\"\n  popup \"弹出\"\n    button \"    第一项\" -> hello\n"), std::string::npos) << out;
    // The host's own tab comes first.
    EXPECT_LT(out.find("tab \"文件\""), out.find("tab \"测试\""));
}

TEST_F(HostBatch, AClickThatFindsNoVisibleControlStopsTheScriptAtItsLine) {
    struct Case {
        const char* line;
        const char* failure;
    };
    for (const Case& c : {
             Case{"click ribbon \"测试/第一组/隐藏\"", "failed: line 2: the ribbon control at 测试/第一组/隐藏 is hidden"},
             Case{"click ribbon \"测试/第一组/菜单 一/甲\"", "failed: line 2: no ribbon control at 测试/第一组/菜单 一/甲"},
             Case{"click bar \"Custom 1/弹出\"", "failed: line 2: the command-bar control at Custom 1/弹出 is a pop-up"},
             Case{"dump everything", "failed: line 2: dump ribbon or dump bars"},
             Case{"frobnicate", "failed: line 2: unknown command frobnicate"},
         }) {
        messages->clear_log();
        const std::string out = run(std::string("new\n") + c.line + "\nclick ribbon \"测试/第一组/甲\"\n");
        EXPECT_NE(out.find(c.failure), std::string::npos) << out;
        EXPECT_EQ(out.find("你好"), std::string::npos) << out;
    }
}

TEST_F(HostBatch, AddinsWhoseLoadBehaviorIsNotThreeStayUnloaded) {
    com::Registry reg = com::Registry::load(registry_file);
    reg.set("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Office\\Excel\\Addins\\testaddin.testaddins", "LoadBehavior",
            std::uint32_t{2});
    reg.save(registry_file);
    EXPECT_EQ(run("dump bars\n"), "");
}

// An add-in whose library is gone is told in Chinese; the loader's words
// go to the trace.
TEST_F(HostBatch, AnAddinThatCannotBeLoadedIsToldInChinese) {
    com::Registry reg = com::Registry::load(registry_file);
    const std::string clsid = *reg.get_string("HKEY_CLASSES_ROOT\\testaddin.testaddins\\CLSID", "");
    const fs::path gone = dir / "gone.so";
    reg.set("HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "\\InprocServer32", "", gone.string());
    reg.save(registry_file);
    const std::string out = run("dump bars\n");
    EXPECT_EQ(out, "message error \"\" \"无法加载加载项 testaddin.testaddins。\\n\\r找不到文件“" + gone.string() +
                       "”，请检查文件是否还在。\"\n");
}

TEST_F(HostBatch, PastesTabSeparatedTextAtTheActiveCellAndSavesIt) {
    write("rows.tsv", "科目\t金额\t合计\r\n1001\t12.5\t=B2*2\n");
    const fs::path saved = dir / "out.xlsx";
    const std::string out = run("new\ncell \"B2\"\npaste \"" + (dir / "rows.tsv").string() +
                                "\"\ncells \"B2:D3\"\nsave-as \"" + saved.string() + "\"\n");
    EXPECT_NE(out.find("科目\t金额\t合计\n1001\t12.5\t=B2*2\n"), std::string::npos) << out;

    // What landed on disk, read back by a fresh application.
    xl::Application app;
    xl::Worksheet& sheet = app.workbooks().open(saved).sheets().item(1);
    EXPECT_EQ(sheet.range("B2").value(), xl::Value::of_text("科目"));
    EXPECT_EQ(sheet.range("B3").value(), xl::Value::of_number(1001));
    EXPECT_EQ(sheet.range("C3").value(), xl::Value::of_number(12.5));
    EXPECT_EQ(sheet.range("D3").formula(), "=B2*2");
    EXPECT_TRUE(sheet.range("A1").value().empty());
}

// The batch runs the grid's operations: a block copied into another
// workbook keeps a text code and a formula; clear, undo and redo follow;
// an add-in's command clears the undo history.
TEST_F(HostBatch, CopiesPastesClearsUndoesAndRedoesAsTheGridDoes) {
    const std::string out = printed_cells(
        "new\ntype \"A1\" \"'1122.0010\"\ntype \"B1\" \"12.5\"\ntype \"B2\" \"=B1*2\"\n"
        "cell \"A1:B2\"\ncopy\nnew\ncell \"C3\"\npaste\ncells \"C3:D4\"\n"
        "clear\ncells \"C3:D4\"\nundo\ncells \"C3:D4\"\nredo\ncells \"C3:D4\"\nundo\n"
        "click ribbon \"测试/第一组/甲\"\nundo\ncells \"C3:D4\"\n");
    EXPECT_EQ(out,
              "1122.0010\t12.5\n\t=D3*2\n"  // pasted
              "\t\n\t\n"                    // cleared
              "1122.0010\t12.5\n\t=D3*2\n"  // undone
              "\t\n\t\n"                    // redone
              "1122.0010\t12.5\n\t=D3*2\n")  // undone again; the command left nothing to undo
        << out;
}

// A cut pastes once: the cells move, and a second paste has nothing to
// paste.
TEST_F(HostBatch, ACutMovesTheCellsOnce) {
    const std::string out = printed_cells(
        "new\ntype \"A1\" \"5\"\ntype \"B1\" \"=A1+1\"\ncell \"A1\"\ncut\ncell \"C2\"\npaste\n"
        "cell \"D5\"\npaste\ncells \"A1:D5\"\n");
    EXPECT_EQ(out, "\t=C2+1\t\t\n\t\t5\t\n\t\t\t\n\t\t\t\n\t\t\t\n") << out;
}

// Typing into, Delete, a paste over and a cut of part of an array
// formula's block are refused in the error box, as a spreadsheet refuses
// them; the script goes on, the block is as it was, and undo undoes the
// edit before them.
TEST_F(HostBatch, AnEditOfPartOfAnArrayFormulaIsRefusedInABox) {
    const fs::path book = dir / "arrays.xlsx";
    {
        xl::Application app;
        xl::Worksheet& sheet = app.workbooks().add().sheets().item(1);
        for (int r = 1; r <= 3; ++r) {
            sheet.cells(r, 1).set_value(double(r));
            sheet.cells(r, 5).set_value(2.0 * r);
        }
        sheet.range("E1").set_formula("=$A1:$A3*2");
        sheet.workbook().save_as(book);
    }
    // The second reader makes it an array formula over E1:E3.
    ASSERT_EQ(std::system(("/usr/bin/python3 " WPFORGE_SOURCE_DIR "/tests/xl/openpyxl_check.py arrays \"" +
                           book.string() + "\" E1:E3")
                              .c_str()),
              0);
    const std::string out = run("open \"" + book.string() +
                                "\"\ntype \"H1\" \"x\"\n"
                                "cell \"E2\"\nclear\n"
                                "type \"E3\" \"5\"\n"
                                "cell \"G1\"\ncopy\ncell \"E2\"\npaste\n"
                                "cell \"E2:E3\"\ncut\ncell \"H5\"\npaste\n"
                                "cells \"E1:E3\"\nundo\ncells \"E1:H1\"\n");
    const std::string refused = "message error \"\" \"不能更改数组的某一部分。\"\n";
    EXPECT_NE(out.find(refused + refused + refused + refused + "=$A1:$A3*2\n4\n6\n=$A1:$A3*2\t\t\t\n"),
              std::string::npos)
        << out;
}

TEST_F(HostBatch, FileCommandsAskThroughTheQueuedAnswers) {
    const fs::path saved = dir / "book.xlsx";
    const std::string out = run("new\ntype \"A1\" \"x\"\nanswer yes\nanswer save \"" + saved.string() +
                                "\"\nclick ribbon \"文件/文件/关闭\"\n");
    EXPECT_NE(out.find("message save_changes \"sheethost\" \"是否保存对“Book1”的更改？\"\n"
                       "message save_file"),
              std::string::npos)
        << out;
    EXPECT_TRUE(fs::exists(saved));
}

// The host's own file commands tell their failures in Chinese, in the
// error box.
TEST_F(HostBatch, AWorkbookThatCannotBeOpenedIsToldInChinese) {
    const fs::path damaged = dir / "FD应付账款.xlsx";
    std::ofstream(damaged, std::ios::binary) << "PK\x03\x04 cut short";
    const std::string out = run("answer open \"" + damaged.string() + "\"\nclick ribbon \"文件/文件/打开\"\n");
    EXPECT_NE(out.find("message error \"\" \"工作簿“" + damaged.string() + "”已损坏或不是 Excel 工作簿，无法打开。\""),
              std::string::npos)
        << out;
}

// Quitting asks 保存 / 不保存 / 取消 for every changed workbook, even with
// DisplayAlerts off (an add-in may leave it so), and a cancel keeps the
// workbook open with its edit.
TEST_F(HostBatch, QuittingAsksForEachChangedWorkbook) {
    struct Case {
        const char* answer;
        bool file_written;
        bool stays_open;
    };
    const Case cases[] = {
        {"answer yes", true, false},
        {"answer no", false, false},
        {"answer cancel", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const fs::path saved = dir / "book.xlsx";
        fs::remove(saved);
        std::ostringstream out;
        {
            host::Session session(messages, nullptr);
            host::Batch batch(session, *messages, out);
            session.application().display_alerts = false;
            batch.run(host::parse_script("new\nnew\ntype \"A1\" \"记账\"\n" + std::string(c.answer) + "\nanswer save \"" +
                                         saved.string() + "\"\nquit\n"));
            EXPECT_EQ(session.application().workbooks().count(), c.stays_open ? 1 : 0);
            if (c.stays_open) {
                EXPECT_EQ(session.application().active_sheet().range("A1").value(), xl::Value::of_text("记账"));
            }
        }
        // Only the edited workbook was asked about; the untouched one closed quietly.
        const std::string printed = out.str();
        EXPECT_NE(printed.find("message save_changes \"sheethost\" \"是否保存对“Book2”的更改？\""), std::string::npos)
            << printed;
        EXPECT_EQ(printed.find("Book1”"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("quit cancelled") != std::string::npos, c.stays_open) << printed;
        ASSERT_EQ(fs::exists(saved), c.file_written);
        if (c.file_written) {
            xl::Application app;
            EXPECT_EQ(app.workbooks().open(saved).sheets().item(1).range("A1").value(), xl::Value::of_text("记账"));
        }
        messages = std::make_shared<ui::ScriptedServices>();
    }
}

TEST_F(HostBatch, FillsAFormByObjectNamesAndPressesItsButton) {
    std::ostringstream out;
    host::Session session(messages, nullptr);
    host::Batch batch(session, *messages, out);
    batch.run(host::parse_script("form \"fmadddw\" set \"edtxm\" \"项目一\"\n"
                                 "form \"fmadddw\" select \"list\" \"乙\"\n"
                                 "form \"fmadddw\" set \"nosuch\" \"x\"\n"
                                 "form \"fmadddw\" press \"btnok\"\n"));
    QDialog form;
    form.setObjectName("fmadddw");
    auto* edit = new QLineEdit(&form);
    edit->setObjectName("edtxm");
    auto* list = new QListWidget(&form);
    list->setObjectName("list");
    list->addItems({"甲", "乙"});
    auto* ok = new QPushButton(&form);
    ok->setObjectName("btnok");
    QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);

    EXPECT_EQ(ui::run_modal(form), QDialog::Accepted);
    EXPECT_EQ(edit->text(), "项目一");
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(out.str(), "message form \"\" \"fmadddw\"\nform \"fmadddw\": form fmadddw has no widget nosuch\n");
    // The steps were for one showing: the next one is closed by the user.
    EXPECT_EQ(ui::run_modal(form), QDialog::Rejected);
}

}  // namespace
