// Application, workbooks and sheets.

#include "xl/xl.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> sheet_names(xl::Workbook& book) {
    std::vector<std::string> names;
    for (int i = 1; i <= book.sheets().count(); ++i) names.push_back(book.sheets()[i].name());
    return names;
}

TEST(XlWorkbook, NewWorkbookHasOneActiveSheet) {
    xl::Application app;
    auto& book = app.workbooks().add();
    EXPECT_EQ(app.workbooks().count(), 1);
    EXPECT_EQ(book.name(), "Book1");
    EXPECT_EQ(&app.active_workbook(), &book);
    EXPECT_EQ(sheet_names(book), (std::vector<std::string>{"Sheet1"}));
    EXPECT_EQ(app.active_sheet().name(), "Sheet1");
    EXPECT_EQ(app.active_cell().address(), "$A$1");
    EXPECT_EQ(app.workbooks().add().name(), "Book2");
    EXPECT_EQ(&app.workbooks().item("book1"), &book);
}

TEST(XlWorkbook, SheetsAddGoesBeforeTheActiveSheetAndBecomesActive) {
    xl::Application app;
    auto& book = app.workbooks().add();
    auto& second = book.sheets().add();
    EXPECT_EQ(sheet_names(book), (std::vector<std::string>{"Sheet2", "Sheet1"}));
    EXPECT_EQ(&book.active_sheet(), &second);
    auto& last = book.sheets().add_after(book.sheets()[book.sheets().count()]);
    EXPECT_EQ(sheet_names(book), (std::vector<std::string>{"Sheet2", "Sheet1", "Sheet3"}));
    EXPECT_EQ(last.index(), 3);
    EXPECT_EQ(&book.active_sheet(), &last);
    EXPECT_EQ(book.sheets().selected(), (std::vector<xl::Worksheet*>{&last}));
    second.select(false);
    EXPECT_EQ(book.sheets().selected(), (std::vector<xl::Worksheet*>{&second, &last}));
    book.sheets()[2].select();
    EXPECT_EQ(book.sheets().selected(), (std::vector<xl::Worksheet*>{&book.sheets()[2]}));
}

TEST(XlWorkbook, SheetsByNameIgnoreCaseButNotBlanks) {
    xl::Application app;
    auto& book = app.workbooks().add();
    book.sheets()[1].set_name("科目余额表 Data");
    EXPECT_EQ(book.sheets().find("科目余额表 DATA"), &book.sheets()[1]);
    EXPECT_EQ(book.sheets().find(" 科目余额表 Data"), nullptr);
    EXPECT_THROW(book.sheets().item("nope"), xl::Error);
    EXPECT_THROW(book.sheets().item(2), xl::Error);
}

TEST(XlWorkbook, SheetNamesAreChecked) {
    struct Case {
        std::string name;
        bool accepted;
    };
    const Case cases[] = {
        {"资产负债表", true},
        {"1234567890123456789012345678901", true},   // 31 characters
        {"12345678901234567890123456789012", false}, // 32
        {"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一", true},
        {"", false},
        {"a:b", false},
        {"a\\b", false},
        {"a/b", false},
        {"a?b", false},
        {"a*b", false},
        {"a[b", false},
        {"a]b", false},
        {"'quoted", false},
        {"other", false},  // taken, in another case
    };
    for (auto& c : cases) {
        xl::Application app;
        auto& book = app.workbooks().add();
        book.sheets().add().set_name("OTHER");
        auto& sheet = book.sheets()[2];
        if (c.accepted) {
            EXPECT_NO_THROW(sheet.set_name(c.name)) << c.name;
            EXPECT_EQ(sheet.name(), c.name);
        } else {
            EXPECT_THROW(sheet.set_name(c.name), xl::Error) << c.name;
            EXPECT_EQ(sheet.name(), "Sheet1");
        }
    }
}

TEST(XlWorkbook, RenamingASheetRewritesFormulasThatPointToIt) {
    xl::Application app;
    auto& book = app.workbooks().add();
    auto& data = book.sheets()[1];
    auto& summary = book.sheets().add();
    summary.cells(1, 1).set_formula("=SUM(Sheet1!A1:A3)+Sheet1!$B$2");
    data.set_name("明细 表");
    EXPECT_EQ(summary.cells(1, 1).formula(), "=SUM('明细 表'!A1:A3)+'明细 表'!$B$2");
}

TEST(XlWorkbook, VisibilityAndLastVisibleSheet) {
    xl::Application app;
    auto& book = app.workbooks().add();
    auto& a = book.sheets()[1];
    auto& b = book.sheets().add_after(a);
    b.set_visible(xl::Visibility::very_hidden);
    EXPECT_EQ(b.visible(), xl::Visibility::very_hidden);
    EXPECT_THROW(a.set_visible(xl::Visibility::hidden), xl::Error);
    EXPECT_THROW(a.remove(), xl::Error);
    EXPECT_EQ(&book.active_sheet(), &a);
    EXPECT_THROW(b.activate(), xl::Error);
}

TEST(XlWorkbook, CopyMoveAndDeleteKeepOrderAndActiveSheet) {
    xl::Application app;
    auto& book = app.workbooks().add();
    auto& one = book.sheets()[1];
    one.cells(2, 2).set_value("数据");
    auto& two = book.sheets().add_after(one);
    auto& copy = one.copy_after(two);
    EXPECT_EQ(sheet_names(book), (std::vector<std::string>{"Sheet1", "Sheet2", "Sheet1 (2)"}));
    EXPECT_EQ(copy.cells(2, 2).value().text, "数据");
    EXPECT_EQ(&book.active_sheet(), &copy);
    copy.move_before(one);
    EXPECT_EQ(sheet_names(book), (std::vector<std::string>{"Sheet1 (2)", "Sheet1", "Sheet2"}));
    EXPECT_EQ(&book.active_sheet(), &copy);
    copy.remove();
    EXPECT_EQ(sheet_names(book), (std::vector<std::string>{"Sheet1", "Sheet2"}));
    EXPECT_EQ(book.active_sheet().name(), "Sheet1");
}

TEST(XlWorkbook, CopyToAnotherWorkbookRemapsStylesAndTexts) {
    xl::Application app;
    auto& source = app.workbooks().add();
    auto& sheet = source.sheets()[1];
    sheet.cells(1, 1).set_value("标题");
    sheet.cells(1, 1).set_interior_color(15769326);
    sheet.cells(1, 1).set_bold(true);
    sheet.cells(2, 1).set_value(xl::Value::of_date(45322));
    auto& target = app.workbooks().add();
    auto& copy = sheet.copy_before(target.sheets()[1]);
    EXPECT_EQ(&copy.workbook(), &target);
    EXPECT_EQ(copy.cells(1, 1).value().text, "标题");
    EXPECT_EQ(copy.cells(1, 1).interior_color(), 15769326);
    EXPECT_TRUE(copy.cells(1, 1).font().bold);
    EXPECT_EQ(copy.cells(2, 1).value(), xl::Value::of_date(45322));
    EXPECT_EQ(copy.cells(2, 1).text(), "2024-01-31");
}

TEST(XlWorkbook, RangeCopyToAnotherWorkbookCarriesValuesFormulasAndStyles) {
    xl::Application app;
    auto& source = app.workbooks().add();
    auto& from = source.sheets()[1];
    from.cells(1, 1).set_value("期末余额");
    from.cells(1, 1).set_interior_color(15769326);
    from.cells(1, 1).set_bold(true);
    from.cells(2, 1).set_value(1234.5);
    from.cells(2, 1).set_number_format("#,##0.00");
    from.cells(2, 2).set_formula("=A2*2+$A$2");
    from.range("A3:B3").merge();
    auto& target = app.workbooks().add();
    auto& to = target.sheets()[1];

    from.range("A1:B3").copy(to.range("C5"));

    EXPECT_EQ(to.cells(5, 3).value().text, "期末余额");
    EXPECT_EQ(to.cells(5, 3).interior_color(), 15769326);
    EXPECT_TRUE(to.cells(5, 3).font().bold);
    EXPECT_EQ(to.cells(6, 3).text(), "1,234.50");
    EXPECT_EQ(to.cells(6, 4).formula(), "=C6*2+$A$2");
    EXPECT_EQ(to.cells(7, 3).merge_area().address(), "$C$7:$D$7");
    // The source is untouched.
    EXPECT_EQ(from.cells(2, 2).formula(), "=A2*2+$A$2");
    EXPECT_EQ(from.cells(2, 1).text(), "1,234.50");
}

TEST(XlApplication, RevisionCountsChangesAndObserversHearThem) {
    xl::Application app;
    int heard = 0;
    app.on_change([&] { ++heard; });
    auto before = app.revision();
    auto& book = app.workbooks().add();
    book.sheets()[1].cells(1, 1).set_value(1.0);
    EXPECT_GT(app.revision(), before);
    EXPECT_EQ(heard, int(app.revision() - before));
    EXPECT_FALSE(book.saved());
    book.close(false);
    EXPECT_EQ(app.workbooks().count(), 0);
    EXPECT_FALSE(app.has_active_workbook());
    EXPECT_THROW(app.active_workbook(), xl::Error);
    EXPECT_EQ(app.version(), "16.0");
}

TEST(XlApplication, ClipboardCopyAndPaste) {
    xl::Application app;
    auto& book = app.workbooks().add();
    auto& sheet = book.sheets()[1];
    sheet.cells(1, 1).set_value(2.0);
    sheet.cells(1, 2).set_formula("=A1*3");
    sheet.cells().copy();
    EXPECT_TRUE(app.cut_copy_mode());
    auto& other = book.sheets().add();
    other.paste();
    EXPECT_EQ(other.cells(1, 1).value(), xl::Value::of_number(2));
    EXPECT_EQ(other.cells(1, 2).formula(), "=A1*3");
    other.cells(5, 1).paste_special(xl::PasteType::values);
    EXPECT_EQ(other.cells(5, 1).value(), xl::Value::of_number(2));
    EXPECT_FALSE(other.cells(5, 2).has_formula());
    app.set_cut_copy_mode(false);
    EXPECT_FALSE(app.cut_copy_mode());
    EXPECT_THROW(other.cells(9, 1).paste_special(), xl::Error);
}

}  // namespace
