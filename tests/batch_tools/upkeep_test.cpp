// The batch window's sheet upkeep: hiding and showing, deleting, saving the
// ticked sheets as a new workbook and turning formulas into values.

#include "addin/fmanysheet.h"
#include "batch_fixture.h"
#include "fixtures.h"

namespace {

using namespace batch_test;

constexpr const char* kAskDelete = "ok_cancel: 确定要删除选定的文件吗，按确定将开始删除？\n\r";
constexpr const char* kAskValues = "ok_cancel: 确定要继续将所选表格内的所有公式转化为值吗》";

class SheetUpkeep : public BatchTest {
protected:
    // Ticks the sheets and presses the buttons in turn; the list and whether
    // the window is still open afterwards.
    struct After {
        Names items;
        bool open = false;
    };
    After press_all(const Names& ticked, const std::vector<const char*>& buttons) {
        addin::Tfmmanysheet window;
        window.set_aworkbook(excel);
        window.set_cztype(3);
        After after;
        run(window, [&](QDialog& form) {
            tick(form, ticked);
            for (const char* button : buttons) press(form, button);
            after.items = items(form);
            after.open = form.isVisible();
        });
        return after;
    }
};

TEST_F(SheetUpkeep, HideAndShowTheTickedSheetsAndStayOpen) {
    xl::Workbook& active = book({"甲", "乙", "丙"});
    After after = press_all({"乙", "丙"}, {"BitBtn3"});
    EXPECT_TRUE(after.open);
    EXPECT_EQ(sheet_names(active), (Names{"甲", "[乙]", "[丙]"}));
    after = press_all({"丙"}, {"BitBtn4"});
    EXPECT_EQ(sheet_names(active), (Names{"甲", "[乙]", "丙"}));
    EXPECT_TRUE(after.open);
    EXPECT_EQ(boxes(), Names{});
}

TEST_F(SheetUpkeep, HidingEverySheetStopsSilentlyAtTheLastVisibleOne) {
    xl::Workbook& active = book({"甲", "乙", "丙"});
    press_all({"甲", "乙", "丙"}, {"BitBtn3"});
    EXPECT_EQ(sheet_names(active), (Names{"[甲]", "[乙]", "丙"}));
    EXPECT_EQ(boxes(), Names{});
}

TEST_F(SheetUpkeep, DeleteAsksFirstAndCancelKeepsEverything) {
    xl::Workbook& active = book({"甲", "乙"});
    messages->answer_ok_cancel(false);
    const After after = press_all({"乙"}, {"BitBtn5"});
    EXPECT_EQ(sheet_names(active), (Names{"甲", "乙"}));
    EXPECT_EQ(after.items, (Names{"甲", "乙✓"}));
    EXPECT_EQ(boxes(), Names{kAskDelete});
    EXPECT_EQ(messages->log()[1].icon, ui::Icon::question);
}

TEST_F(SheetUpkeep, DeleteRemovesTheTickedSheetsAndListsAfresh) {
    struct Case {
        Names ticked;
        Names left;
    };
    const Case cases[] = {
        {{"乙", "丁"}, {"甲", "丙"}},
        {{"甲", "乙", "丙", "丁"}, {"甲"}},  // Excel keeps one; deleting goes from the last
    };
    for (const Case& c : cases) {
        messages->clear_log();
        xl::Workbook& active = book({"甲", "乙", "丙", "丁"});
        excel.display_alerts = true;
        messages->answer_ok_cancel(true);
        const After after = press_all(c.ticked, {"BitBtn5"});
        EXPECT_EQ(sheet_names(active), c.left);
        EXPECT_EQ(after.items, c.left) << "listed again, nothing ticked";
        EXPECT_TRUE(after.open);
        EXPECT_TRUE(excel.display_alerts);
        EXPECT_EQ(boxes(), Names{kAskDelete});
        active.close();
    }
}

TEST_F(SheetUpkeep, SaveAsCopiesTheTickedSheetsIntoANewWorkbook) {
    struct Case {
        fs::path chosen;
        fs::path written;
    };
    fs::create_directories(folder / "年报.2023");
    const Case cases[] = {
        {folder / "选出", folder / "选出.xlsx"},                            // no dot: ".xlsx" added
        {folder / "年报.2023" / "选出", folder / "年报.2023" / "选出.xlsx"},  // a dot in a folder does not count
        {folder / "选出.2023", folder / "选出.2023"},                       // a dot in the name: used as it is
        {folder / "选出的表.xlsx", folder / "选出的表.xlsx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.string());
        excel.workbooks().close_all();
        xl::Workbook& source = book({"资产", "负债", "损益"});
        source.sheets()["负债"].cells(3, 2).set_value(12.5);
        source.sheets()["负债"].cells(3, 2).set_bold(true);
        messages->answer_path(ui::Kind::save_file, c.chosen);
        const After after = press_all({"负债", "损益"}, {"BitBtn6"});
        EXPECT_FALSE(after.open);
        ASSERT_EQ(excel.workbooks().count(), 2) << "the new workbook stays open";
        EXPECT_EQ(excel.active_workbook().full_name(), c.written.string());
        xl::Application reader;
        xl::Workbook& written = reader.workbooks().open(c.written);
        // Each copy goes before the new workbook's active sheet, the last one made.
        EXPECT_EQ(sheet_names(written), (Names{"损益", "负债", "Sheet1"}));
        EXPECT_EQ(written.sheets()["负债"].cells(3, 2).value(), xl::Value::of_number(12.5));
        EXPECT_TRUE(written.sheets()["负债"].cells(3, 2).font().bold);
        EXPECT_EQ(written.sheets()["损益"].cells(1, 1).value().text, "损益");
        EXPECT_EQ(boxes(), Names{"save_file: *.xlsx|*.xlsx"});
        messages->clear_log();
    }
}

// A formula naming another ticked sheet names that sheet's copy in the new
// workbook, also when the name it gives is the one the new workbook lent a
// later copy for a moment (Sheet2 here, before it became 负债).
TEST_F(SheetUpkeep, SaveAsKeepsFormulasNamingTheOtherCopiedSheets) {
    xl::Workbook& source = book({"资产", "负债", "Sheet2", "损益 表"});
    source.sheets()["资产"].cells(2, 2).set_formula("=Sheet2!A1&'损益 表'!A1");
    source.sheets()["损益 表"].cells(2, 2).set_formula("=资产!B2&负债!A1");
    messages->answer_path(ui::Kind::save_file, folder / "选出.xlsx");
    press_all({"资产", "负债", "Sheet2", "损益 表"}, {"BitBtn6"});
    xl::Application reader;
    xl::Workbook& written = reader.workbooks().open(folder / "选出.xlsx");
    EXPECT_EQ(sheet_names(written), (Names{"损益 表", "Sheet2", "负债", "资产", "Sheet1"}));
    EXPECT_EQ(written.sheets()["资产"].cells(2, 2).formula(), "=Sheet2!A1&'损益 表'!A1");
    EXPECT_EQ(written.sheets()["损益 表"].cells(2, 2).formula(), "=资产!B2&负债!A1");
}

// A formula naming a sheet left out keeps the figure its source shows, as a
// copy into a new workbook would through a link back to its source; one
// naming only copied sheets goes on following them.
TEST_F(SheetUpkeep, SaveAsKeepsTheFiguresOfFormulasNamingSheetsLeftOut) {
    xl::Workbook& source = book({"甲", "乙", "丙"});
    source.sheets()["乙"].cells(1, 1).set_value(5);
    source.sheets()["丙"].cells(1, 1).set_value(7);
    xl::Worksheet& first = source.sheets()["甲"];
    first.cells(2, 1).set_formula("=乙!A1*10");
    first.cells(3, 1).set_formula("=丙!A1+1");
    first.cells(4, 1).set_formula("=IFERROR(乙!A1,0)+丙!A1");
    first.cells(5, 1).set_formula("=SUM(A2:A3)");
    messages->answer_path(ui::Kind::save_file, folder / "选出.xlsx");
    press_all({"甲", "丙"}, {"BitBtn6"});
    xl::Application reader;
    xl::Worksheet& copy = reader.workbooks().open(folder / "选出.xlsx").sheets()["甲"];
    Names formulas, values;
    for (int r = 2; r <= 5; ++r) {
        formulas.push_back(copy.cells(r, 1).formula());
        values.push_back(copy.cells(r, 1).value().to_string());
    }
    EXPECT_EQ(formulas, (Names{"50", "=丙!A1+1", "12", "=SUM(A2:A3)"}));
    EXPECT_EQ(values, (Names{"50", "8", "12", "58"}));
    // A second reader sees the same figures, and no error.
    const std::string read = xltest::openpyxl("values '" + (folder / "选出.xlsx").string() + "'");
    for (const char* line : {"cell\tA2\tnum\t50\n", "cell\tA3\tnum\t8\n", "cell\tA4\tnum\t12\n"})
        EXPECT_NE(read.find(line), std::string::npos) << line << read;
    EXPECT_EQ(read.find("#"), std::string::npos) << read;
}

// A name only the source workbook defines: the formula on it keeps its
// figure, whether or not the sheet the name points into is copied.
TEST_F(SheetUpkeep, SaveAsKeepsTheFigureOfAFormulaOnANameOfTheSource) {
    xltest::openpyxl("named '" + (folder / "源.xlsx").string() + "'");
    for (const Names& ticked : {Names{"甲"}, Names{"甲", "乙"}}) {
        SCOPED_TRACE(ticked.size());
        excel.workbooks().close_all();
        excel.workbooks().open(folder / "源.xlsx");
        messages->answer_path(ui::Kind::save_file, folder / "选出.xlsx");
        press_all(ticked, {"BitBtn6"});
        xl::Application reader;
        xl::Worksheet& copy = reader.workbooks().open(folder / "选出.xlsx").sheets()["甲"];
        EXPECT_EQ(copy.cells(1, 1).value().number, 13);
        EXPECT_FALSE(copy.cells(1, 1).has_formula());
    }
}

TEST_F(SheetUpkeep, SaveAsCancelledDoesNothing) {
    book({"甲"});
    const After after = press_all({"甲"}, {"BitBtn6"});
    EXPECT_TRUE(after.open);
    EXPECT_EQ(excel.workbooks().count(), 1);
}

TEST_F(SheetUpkeep, SaveAsStopsAtASheetNamedLikeTheNewWorkbooksOwn) {
    book({"甲", "Sheet1"});
    messages->answer_path(ui::Kind::save_file, folder / "out.xlsx");
    const After after = press_all({"甲", "Sheet1"}, {"BitBtn6"});
    EXPECT_TRUE(after.open);
    ASSERT_EQ(excel.workbooks().count(), 2);
    EXPECT_FALSE(excel.active_workbook().saved());
    EXPECT_FALSE(fs::exists(folder / "out.xlsx"));
    const Names shown = boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].rfind("error: ", 0), 0u);
}

TEST_F(SheetUpkeep, FormulasBecomeTheirValuesInTheTickedSheets) {
    // Sheet 数据's used range begins at C5.
    const fs::path file = folder / "公式.xlsx";
    {
        xl::Workbook& made = book({"链接", "其他"});
        xl::Worksheet& data = made.sheets().add_before(made.sheets()[1]);
        data.set_name("数据");
        data.cells(5, 3).set_value(2);
        data.cells(6, 3).set_formula("=C5*2");
        data.cells(7, 4).set_formula("=SUM(C5:C6)");
        xl::Worksheet& links = made.sheets()["链接"];
        links.cells(2, 1).set_formula("=数据!C5+1");
        links.cells(3, 1).set_formula("=SUM(A1:A2)");
        made.sheets()["其他"].cells(2, 1).set_formula("=数据!C6");
        made.save_as(file);
        made.close();
    }
    struct Case {
        const char* button;
        const char* done;
        Names formulas_left;  // sheet!cell of the formulas still there
    };
    const Case cases[] = {
        {"Button1", "info: 所选文件中所有公式已全部转化为值了", {"其他!A2"}},
        {"Button2", "info: 所选文件中的所有含表外链接的公式已全部转化为值了", {"数据!C6", "数据!D7", "链接!A3", "其他!A2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        messages->clear_log();
        xl::Workbook& book = excel.workbooks().open(file);
        messages->answer_ok_cancel(true);
        EXPECT_FALSE(press_all({"数据", "链接"}, {c.button}).open);
        EXPECT_EQ(boxes(), (Names{kAskValues, c.done}));
        Names left;
        for (const char* at : {"数据!C6", "数据!D7", "链接!A2", "链接!A3", "其他!A2"}) {
            const std::string where(at);
            xl::Worksheet& sheet = book.sheets()[where.substr(0, where.find('!'))];
            if (sheet.range(where.substr(where.find('!') + 1)).has_formula()) left.push_back(where);
        }
        EXPECT_EQ(left, c.formulas_left);
        EXPECT_EQ(book.sheets()["链接"].cells(2, 1).value(), xl::Value::of_number(3));
        if (std::string(c.button) == "Button1") {
            EXPECT_EQ(book.sheets()["数据"].cells(6, 3).value(), xl::Value::of_number(4));
            EXPECT_EQ(book.sheets()["数据"].cells(7, 4).value(), xl::Value::of_number(6));
        }
        book.close();
    }
}

TEST_F(SheetUpkeep, AFormulaMadeInTheHostBecomesTheValueItComputes) {
    xl::Workbook& active = book({"甲"});
    xl::Worksheet& sheet = active.sheets()[1];
    sheet.cells(2, 1).set_formula("=A1&\"!\"");
    sheet.cells(3, 1).set_formula("=1+1");
    sheet.cells(4, 1).set_formula("=A3/0");
    messages->answer_ok_cancel(true);
    EXPECT_FALSE(press_all({"甲"}, {"Button1"}).open);
    for (int row : {2, 3, 4}) EXPECT_FALSE(sheet.cells(row, 1).has_formula()) << row;
    EXPECT_EQ(sheet.cells(2, 1).value(), xl::Value::of_text("甲!"));
    EXPECT_EQ(sheet.cells(3, 1).value(), xl::Value::of_number(2));
    EXPECT_EQ(sheet.cells(4, 1).value(), xl::Value::of_error("#DIV/0!"));
    EXPECT_EQ(boxes(), (Names{kAskValues, "info: 所选文件中所有公式已全部转化为值了"}));
}

TEST_F(SheetUpkeep, FormulasStayWhenTheQuestionIsCancelled) {
    xl::Workbook& active = book({"甲"});
    active.sheets()[1].cells(2, 1).set_formula("=A1");
    messages->answer_ok_cancel(false);
    EXPECT_TRUE(press_all({"甲"}, {"Button1"}).open);
    EXPECT_TRUE(active.sheets()[1].cells(2, 1).has_formula());
    EXPECT_EQ(boxes(), Names{kAskValues});
}

}  // namespace
