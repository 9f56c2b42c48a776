// Start-up on the project marked current and the project switch.

#include "child_program.h"
#include "ledger_fixture.h"
#include "ui/design_width.h"
#include "xl/xl.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using namespace ledger_test;

constexpr const char* kNoDatabase = "info: 数据库不存在，或者项目建立错误 ";

using LedgerStartUp = LedgerTest;

TEST_F(LedgerStartUp, ShowsTheBusyProjectsGeneralLedgerMemoAndWorkbooks) {
    write_file(folder / "货币资金.xlsx", "x");
    write_file(folder / "旧底稿.xls", "x");
    write_file(folder / "说明.txt", "x");
    open_window();
    EXPECT_EQ(window->windowTitle().toStdString(), "总账-明细账-凭证系统");
    EXPECT_EQ(text("lblid"), "0001");
    EXPECT_EQ(text("lblname"), "测试项目");
    QTableView& gl = grid("ejunkmyeb");
    EXPECT_EQ(column_texts(gl, 0), (Rows{"1001", "1002", "1122", "2202"}));
    EXPECT_EQ(column_texts(gl, 1), (Rows{"库存现金", "银行存款", "应收账款", "应付账款"}));
    EXPECT_EQ(column_texts(gl, 3), (Rows{"-20.00", "1,234.50", "", ""}));
    EXPECT_EQ(column_texts(gl, 6), (Rows{"", "1,934.50", "", ""}));
    EXPECT_EQ(gl.model()->headerData(4, Qt::Horizontal).toString().toStdString(), "借方发生");
    EXPECT_EQ(gl.columnWidth(1), ui::design_width(gl, 200));
    EXPECT_EQ(gl.currentIndex().row(), 0);
    EXPECT_EQ(visible_pages(), (Rows{"总    账  ", "项目备忘录"}));
    EXPECT_EQ(text("lblTITLE2BZ"), "");
    EXPECT_EQ(w<QPlainTextEdit>("mmo1").toPlainText().toStdString(), "第一行");
    auto& files = w<QListWidget>("fllst1");
    ASSERT_EQ(files.count(), 2);
    EXPECT_EQ(files.item(0)->text().toStdString(), "旧底稿.xls");
    EXPECT_EQ(files.item(1)->text().toStdString(), "货币资金.xlsx");
    EXPECT_TRUE(w<QPushButton>("btnok").isEnabled());
    EXPECT_EQ(boxes(), Rows{});
}

TEST_F(LedgerStartUp, TheFileListHidesLockFilesAndWhatUnfinishedSavesLeft) {
    for (const char* name : {"货币资金.xlsx", ".~lock.货币资金.xlsx#", "~$货币资金.xlsx", "FD应付账款.xlsx.~3678160275",
                             "FD应付账款.xlsx.~3678160275.xlsQ1w", "底稿.xls"})
        write_file(folder / name, "x");
    open_window();
    auto& files = w<QListWidget>("fllst1");
    Rows listed;
    for (int i = 0; i < files.count(); ++i) listed.push_back(files.item(i)->text().toStdString());
    EXPECT_EQ(listed, (Rows{"底稿.xls", "货币资金.xlsx"}));
}

// Started while the add-in imports into its project, the program shows the
// books as they were and no lock error; the import then ends as usual.
TEST_F(LedgerStartUp, StartedDuringAnImportShowsTheBooksAsTheyWere) {
    const fs::path workbook = home / "新账.xlsx";
    {
        xl::Application excel;
        xl::Workbook& book = excel.workbooks().add();
        xl::Block accounts(10, 7), lines(1, 9);
        for (int r = 1; r <= 10; ++r) {
            accounts.at(r, 1) = xl::Value::of_text(std::to_string(3000 + r));
            accounts.at(r, 2) = xl::Value::of_text("新科目");
            accounts.at(r, 3) = xl::Value::of_text("借");
            for (int c = 4; c <= 7; ++c) accounts.at(r, c) = xl::Value::of_number(r);
        }
        // A line dated, with a debit and a credit, and 新 in every text.
        for (int c = 1; c <= 9; ++c)
            lines.at(1, c) = xl::Value::of_text(c == 1 ? "2023-3-5" : c == 7 ? "5" : c == 8 ? "0" : "新");
        book.sheets().item(1).set_name("科目表样7列");
        book.sheets().item(1).cells(2, 1).set_values(accounts);
        xl::Worksheet& vouchers = book.sheets().add();
        vouchers.set_name("凭证表");
        vouchers.cells(2, 1).set_values(lines);
        book.save_as(workbook);
    }
    test_support::ChildProgram import({IMPORT_CHILD, home, workbook, "INSERT INTO \"凭证表\"", "pause"});
    ASSERT_EQ(import.read_line(), "importing");
    open_window();
    EXPECT_EQ(text("lblid"), "0001");
    EXPECT_EQ(column_texts(grid("ejunkmyeb"), 0), (Rows{"1001", "1002", "1122", "2202"}));
    EXPECT_EQ(boxes(), Rows{});
    import.send_line();
    const int status = import.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(values("select count(*) from DG7 where 科目名称='新科目'"), Rows{"10"});
}

TEST_F(LedgerStartUp, OfTwoBusyRowsTheFirstWinsAndTheOtherLosesItsMark) {
    run_sql(home / "dginfo.mdb", {"update 底稿单位 set ISBUSY=true"});
    open_window();
    EXPECT_EQ(window->project_id(), "0001");
    EXPECT_EQ(busy(), Rows{"0001"});
}

TEST_F(LedgerStartUp, WithoutABusyProjectOrItsDatabaseTheViewsStayEmpty) {
    struct Case {
        const char* name;
        const char* busy_row;  // the xmid marked busy, "" for none
        bool database;
    };
    for (const Case& c : {Case{"no busy row", "", true}, Case{"no database", "0002", false}}) {
        SCOPED_TRACE(c.name);
        messages->clear_log();
        if (!c.database) fs::remove(second / "dg.mdb");
        run_sql(home / "dginfo.mdb", {"update 底稿单位 set ISBUSY=(xmid='" + std::string(c.busy_row) + "')"});
        open_window();
        EXPECT_EQ(boxes(), Rows{kNoDatabase});
        EXPECT_EQ(grid("ejunkmyeb").model()->rowCount(), 0);
    }
}

TEST_F(LedgerStartUp, AMissingProjectListReachesTheErrorBox) {
    registry.reset();
    fs::remove(home / "dginfo.mdb");
    open_window();
    ASSERT_FALSE(messages->log().empty());
    EXPECT_EQ(messages->log().front().kind, ui::Kind::error);
    EXPECT_EQ(messages->log().front().text, "找不到数据库文件“" + (home / "dginfo.mdb").string() + "”，请检查文件是否还在。");
    EXPECT_EQ(grid("ejunkmyeb").model()->rowCount(), 0);
    EXPECT_EQ(text("lblid"), "");
}

TEST_F(LedgerStartUp, AProjectWithoutCodeLengthListsNothingUntilItIsSwitchedTo) {
    struct Case {
        const char* name;
        Rows statements;  // on project 0002's dg.mdb
        const char* kmlen;
        Rows listed;
    };
    for (const Case& c : {Case{"measured", {}, "4", {"2202"}},
                          // A row without a code makes the shortest code 0.
                          Case{"empty code", {"insert into DG7 (xmid, 代码, 科目名称) values ('0002', '', '无码')"}, "0", {}}}) {
        SCOPED_TRACE(c.name);
        run_sql(second / "dg.mdb", c.statements);
        run_sql(home / "dginfo.mdb", {"update 底稿单位 set ISBUSY=(xmid='0002')", "update 底稿单位 set kmlen=0 where xmid='0002'"});
        open_window();
        EXPECT_EQ(window->project_id(), "0002");
        EXPECT_EQ(grid("ejunkmyeb").model()->rowCount(), 0);
        // Cancelling the dialog keeps the project and measures its codes.
        messages->on_form("fmopendw", [](QDialog& form) { form.reject(); });
        window->btn8Click();
        EXPECT_EQ(registry_values("select kmlen from 底稿单位 where xmid='0002'"), Rows{c.kmlen});
        EXPECT_EQ(column_texts(grid("ejunkmyeb"), 0), c.listed);
        EXPECT_EQ(w<QPlainTextEdit>("mmo1").toPlainText().toStdString(), "乙的备忘");
    }
}

using LedgerProjectSwitch = LedgerTest;

TEST_F(LedgerProjectSwitch, ChoosingAProjectMovesTheMarkAndTheViews) {
    open_window();
    double_click(grid("ejunkmyeb"), 1, 0);
    messages->on_form("fmopendw", [](QDialog& form) {
        auto& list = child<QTableView>(form, "dbgrid2");
        list.setCurrentIndex(list.model()->index(1, 0));
        child<QPushButton>(form, "btn1").click();
    });
    w<QPushButton>("btn8").click();
    EXPECT_EQ(busy(), Rows{"0002"});
    EXPECT_EQ(engine::curxminfo.xmid, "0002");
    EXPECT_EQ(text("lblid"), "0002");
    EXPECT_EQ(text("lblname"), "项目二");
    EXPECT_EQ(column_texts(grid("ejunkmyeb"), 0), Rows{"2202"});
    EXPECT_EQ(visible_pages(), (Rows{"总    账  ", "项目备忘录"}));
    EXPECT_EQ(page("pgc1"), "总    账  ");
    // The detail grid keeps the columns it had.
    EXPECT_EQ(grid("ejundbgrid2").model()->columnCount(), 11);
}

TEST_F(LedgerProjectSwitch, CancellingTakesTheProjectTheAddinMadeCurrent) {
    open_window();
    run_sql(home / "dginfo.mdb", {"update 底稿单位 set ISBUSY=(xmid='0002')"});
    messages->on_form("fmopendw", [](QDialog& form) { form.reject(); });
    window->btn8Click();
    EXPECT_EQ(window->project_id(), "0002");
    EXPECT_EQ(column_texts(grid("ejunkmyeb"), 0), Rows{"2202"});
}

// A switch that cannot finish says why and leaves the project on show, its
// memo (with what the user typed) and the busy mark as they were, so 保存
// still writes the memo to the project it belongs to.
TEST_F(LedgerProjectSwitch, AFailedSwitchLeavesWindowMarkAndMemoAsTheyWere) {
    const struct {
        const char* name;
        const char* database;  // project 0002's dg.mdb, none: missing
        ui::Kind kind;
        std::string told;
    } cases[] = {
        {"no database", nullptr, ui::Kind::info, "数据库不存在，或者项目建立错误 "},
        {"damaged database", "not a database at all", ui::Kind::error,
         "切换账套没有完成，仍显示项目“测试项目”。\n\r项目“项目二”的数据库已损坏，无法打开。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(second / "dg.mdb");
        if (c.database) write_file(second / "dg.mdb", c.database);
        run_sql(home / "dginfo.mdb", {"update 底稿单位 set kmlen=4 where xmid='0002'"});
        open_window();
        messages->clear_log();
        w<QPlainTextEdit>("mmo1").setPlainText("甲的新备忘");
        messages->on_form("fmopendw", [](QDialog& form) {
            auto& list = child<QTableView>(form, "dbgrid2");
            list.setCurrentIndex(list.model()->index(1, 0));
            child<QPushButton>(form, "btn1").click();
        });
        w<QPushButton>("btn8").click();
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(messages->log().back().kind, c.kind);
        EXPECT_EQ(messages->log().back().text, c.told);
        EXPECT_EQ(busy(), Rows{"0001"});
        EXPECT_EQ(engine::curxminfo.xmid, "0001");
        EXPECT_EQ(text("lblid"), "0001");
        EXPECT_EQ(text("lblname"), "测试项目");
        EXPECT_EQ(column_texts(grid("ejunkmyeb"), 0), (Rows{"1001", "1002", "1122", "2202"}));
        EXPECT_EQ(w<QPlainTextEdit>("mmo1").toPlainText().toStdString(), "甲的新备忘");
        w<QPushButton>("btn1").click();
        EXPECT_EQ(registry_values("select 项目备注 from 底稿单位 order by xmid"), (Rows{"甲的新备忘", "乙的备忘"}));
        run_sql(home / "dginfo.mdb", {"update 底稿单位 set 项目备注='第一行' where xmid='0001'"});
    }
}

}  // namespace
