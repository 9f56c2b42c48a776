// The worksheet helpers the working-paper fillers write with: placeholders,
// direction signs, column letters, typed cell writes, formulas and the
// hidden header row.

#include "engine/sheet_helpers.h"

#include "text/text.h"
#include "xl/xl.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using engine::pmqEXCEL;

// Members are initialised in declaration order, so app must come before book and book before
// sheet, which refer to it. Each test gets a new application whose one new workbook's active sheet
// is the sheet under test.
class Helpers : public ::testing::Test {
protected:
    xl::Application app;
    xl::Workbook& book = app.workbooks().add();
    xl::Worksheet& sheet = book.active_sheet();

    std::string cell(const std::string& address) { return sheet.range(address).value().to_string(); }
    std::string formula(const std::string& address) { return sheet.range(address).formula(); }
};

// With no zero digit, 26 is "Z" rather than "A0" and 27 rolls over to "AA". 702 = 26×26 + 26 gives
// "ZZ", and 703 = 1×676 + 1×26 + 1 gives "AAA".
TEST(ColumnLetter, CountsInBijectiveBase26) {
    const struct {
        int column;
        const char* letters;
    } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
    for (const auto& c : cases) EXPECT_EQ(pmqEXCEL::ColumnLetter(c.column), c.letters) << c.column;
}

// Only 借 or 贷, after trimming, count as a side; "借方", "平" and the empty string give empty strings
// and false. SignByDirection gives "-" for 借 and "+" for 贷, and the Rev form swaps them.
TEST(Directions, GiveTheOppositeSideAndBothSigns) {
    const struct {
        const char* direction;
        const char* opposite;
        const char* sign;
        const char* sign_rev;
        bool is_direction;
    } cases[] = {
        {"借", "贷", "-", "+", true},
        {" 贷 ", "借", "+", "-", true},  // trimmed first
        {"", "", "", "", false},
        {"借方", "", "", "", false},
        {"平", "", "", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pmqEXCEL::OppositeSide(c.direction), c.opposite) << c.direction;
        EXPECT_EQ(pmqEXCEL::SignByDirection(c.direction), c.sign) << c.direction;
        EXPECT_EQ(pmqEXCEL::SignByDirectionRev(c.direction), c.sign_rev) << c.direction;
        EXPECT_EQ(pmqEXCEL::IsDirection(c.direction), c.is_direction) << c.direction;
    }
}

// Row 8 is fixed; each column number turns into its letter at that row, and a zero column is left
// out. Each adjustment slot keeps its own sign, so the 借 case with only c3 still gives "-G8".
// Without a side, a formula comes back only when there is nothing to sign.
TEST(CellFormula, SignsTheAdjustmentsByTheDirection) {
    const struct {
        int base, c2, c3, c4, c5;
        const char* direction;
        std::optional<std::string> formula;
    } cases[] = {
        {5, 6, 7, 8, 9, "借", "=E8+F8-G8+H8-I8"},
        {5, 6, 7, 8, 9, "贷", "=E8-F8+G8-H8+I8"},
        {5, 0, 0, 0, 0, "借", "=E8"},
        {5, 0, 0, 0, 0, "", "=E8"},  // nothing to sign: valid without a side
        {5, 0, 7, 0, 0, "借", "=E8-G8"},
        {0, 0, 0, 0, 0, "借", "="},
        {5, 6, 7, 8, 9, "", std::nullopt},  // "=E8F8G8H8I8" would not be a formula
        {5, 0, 0, 0, 9, "平", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pmqEXCEL::CellFormula(c.base, c.c2, c.c3, c.c4, c.c5, 8, c.direction), c.formula)
            << c.base << c.c2 << c.c3 << c.c4 << c.c5 << c.direction;
}

// --- Placeholders

TEST_F(Helpers, PlaceholdersArePaddedToTheirCodePage936Length) {
    const std::string unit = "单位单位单位单位单位单位单位单";  // 30 bytes
    const struct {
        std::string placeholder;
        std::string value;
        std::string result;
    } cases[] = {
        {unit, "甲乙丙丁戊己庚辛壬癸", "甲乙丙丁戊己庚辛壬癸" + std::string(10, ' ')},  // 20 bytes
        {unit, "甲乙丙丁戊己庚辛壬癸子丑寅卯A", "甲乙丙丁戊己庚辛壬癸子丑寅卯A"},  // 29: one short, no blank
        {unit, "甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳", "甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳"},  // 32: not cut
        {"pmqpmq  ", "王小明A", "王小明A"},  // 7 of 8 bytes
        {"pmqpmq  ", "李A", "李A" + std::string(5, ' ')},
        {"pmqpmq  ", "  李A  ", "李A" + std::string(5, ' ')},  // the value is trimmed
        {"1997年12月31日", "2013-12-31", "2013-12-31    "},
    };
    // The value is trimmed, then padded with blanks to the placeholder's byte length, taking two
    // bytes for each Chinese character; a longer value is kept whole. For example "1997年12月31日" is
    // 14 bytes and "2013-12-31" is 10, so four blanks follow.
    for (const auto& c : cases) {
        sheet.range("A2").set_value(xl::Value::of_text("编制人：" + c.placeholder + "。"));
        // The book has one sheet, so sheet 1 is the one written at A2.
        pmqEXCEL::ReplaceInSheet(book, 1, c.placeholder, c.value);
        EXPECT_EQ(cell("A2"), "编制人：" + c.result + "。") << c.value;
    }
}

// Both sheets hold the same placeholder texts: unit, preparer, reviewer, dates in "-" and "/"
// form, cut-off date and period. SetUp fills the project record that replaces them.
class Placeholders : public Helpers {
protected:
    void SetUp() override {
        second = &book.sheets().add_after(sheet);
        for (xl::Worksheet* s : {&sheet, second}) {
            s->range("A2").set_value(xl::Value::of_text("被审计单位：单位单位单位单位单位单位单位单"));
            s->range("A3").set_value(xl::Value::of_text("编制人：pmqpmq    日期：1999-10-10"));
            s->range("A4").set_value(xl::Value::of_text("复核人：abcabc    日期：1999/11/11"));
            s->range("B3").set_value(xl::Value::of_text("1999/10/10"));
            s->range("B4").set_value(xl::Value::of_text("1999-11-11"));
            s->range("C2").set_value(xl::Value::of_text("截止日：1997年12月31日"));
            s->range("C3").set_value(xl::Value::of_text("会计期间：1997年01月—1997年12月"));
        }
        project.dwmc = "甲公司";
        project.编制人 = "王五";
        project.审核人 = "赵六";
        project.编制日期 = *text::encode_date(2014, 2, 1);
        project.审核日期 = *text::encode_date(2014, 2, 8);
        project.endrq = *text::encode_date(2013, 12, 31);
        project.起止时间 = "2013年度";
    }

    xl::Worksheet* second = nullptr;
    engine::xminfo project;
};

TEST_F(Placeholders, EverySheetGetsTheRecordPassedIn) {
    // The current project is another one: the record passed decides.
    engine::curxminfo.dwmc = "别的公司";
    // curxminfo is reset right after the call so that later tests don't see the other unit.
    pmqEXCEL::FillPlaceholders(book, project);
    engine::curxminfo = {};
    for (xl::Worksheet* s : {&sheet, second}) {
        // Padding keeps each text's width. "甲公司" is 6 of the 30 bytes, which leaves 24 blanks. 王五
        // plus six blanks take the ten bytes of "pmqpmq    ", so 日期 stays in place. Both date
        // forms come back as yyyy-mm-dd.
        EXPECT_EQ(s->range("A2").value().to_string(), "被审计单位：甲公司" + std::string(24, ' '));
        EXPECT_EQ(s->range("A3").value().to_string(), "编制人：王五      日期：2014-02-01");
        EXPECT_EQ(s->range("A4").value().to_string(), "复核人：赵六      日期：2014-02-08");
        EXPECT_EQ(s->range("B3").value().to_string(), "2014-02-01");
        EXPECT_EQ(s->range("B4").value().to_string(), "2014-02-08");
        EXPECT_EQ(s->range("C2").value().to_string(), "截止日：2013-12-31    ");
        // "1997年01月—1997年12月" is 22 bytes and "2013年度" is 8, which gives 14 blanks.
        EXPECT_EQ(s->range("C3").value().to_string(), "会计期间：2013年度" + std::string(14, ' '));
    }
}

TEST_F(Placeholders, AnEmptyUnitReplacesNothingNotEvenTheDates) {
    // An empty unit name makes FillPlaceholders replace nothing at all, the date cells included.
    project.dwmc.clear();
    pmqEXCEL::FillPlaceholders(book, project);
    EXPECT_EQ(cell("A2"), "被审计单位：单位单位单位单位单位单位单位单");
    EXPECT_EQ(cell("B3"), "1999/10/10");
    EXPECT_EQ(cell("C2"), "截止日：1997年12月31日");
}

TEST_F(Placeholders, AnUnsetDateLeavesItsPlaceEmpty) {
    // A zero 编制日期 counts as unset. A cell that held only that date is emptied, while inside a
    // longer text the date becomes ten blanks; the review date is still filled.
    project.编制日期 = 0;
    pmqEXCEL::FillPlaceholders(book, project);
    EXPECT_TRUE(sheet.range("B3").value().empty());  // held the placeholder alone
    EXPECT_EQ(cell("A3"), "编制人：王五      日期：" + std::string(10, ' '));
    EXPECT_EQ(cell("B4"), "2014-02-08");
}

// --- Cells and totals

TEST_F(Helpers, WriteCellKeepsEachValuesKind) {
    // The second argument is the column and the third the row, so (1, 2) lands in A2. Leading
    // zeros and a 20-digit code stay text, zero stays a number, and a date keeps its date kind.
    pmqEXCEL::WriteCell(sheet, 1, 1, xl::Value::of_text("000123"));
    pmqEXCEL::WriteCell(sheet, 1, 2, xl::Value::of_text("10010100200300400500"));
    pmqEXCEL::WriteCell(sheet, 1, 3, xl::Value::of_number(0));
    pmqEXCEL::WriteCell(sheet, 1, 4, xl::Value::of_date(*text::encode_date(2013, 12, 31)));
    EXPECT_EQ(sheet.range("A1").value(), xl::Value::of_text("000123"));
    EXPECT_EQ(sheet.range("A2").value(), xl::Value::of_text("10010100200300400500"));
    EXPECT_EQ(sheet.range("A3").value(), xl::Value::of_number(0));
    EXPECT_EQ(sheet.range("A4").value().kind, xl::ValueKind::date);
    EXPECT_EQ(sheet.range("A4").text(), "2013-12-31");
}

// Blank text, an empty value and column 0 each write nothing. A used range of just $A$1 shows that
// no other cell was touched either.
TEST_F(Helpers, WriteCellLeavesTheCellForBlanksEmptyValuesAndNoColumn) {
    sheet.range("A1").set_value(xl::Value::of_text("模板"));
    pmqEXCEL::WriteCell(sheet, 1, 1, xl::Value::of_text("   "));
    pmqEXCEL::WriteCell(sheet, 1, 1, xl::Value());
    pmqEXCEL::WriteCell(sheet, 0, 1, xl::Value::of_text("x"));
    EXPECT_EQ(cell("A1"), "模板");
    EXPECT_EQ(sheet.used_range().address(), "$A$1");
}

// The arguments are last row 20, amount column 6, direction column 3 and header row 5. The sums
// run over rows 6 to 20, with the given side added and its opposite subtracted. The total goes at
// row 22 and a reference to it at row 24; the Pair form writes only the total.
TEST_F(Helpers, SumifTotalsLandTwoRowsUnderTheLastRow) {
    // Direction column C, amount column F, header row 5, last row 20.
    pmqEXCEL::SumifFormula(sheet, 20, 6, 3, 5, "借");
    EXPECT_EQ(formula("F22"), "=sumif(C6:C20,\"借\" ,F6:F20)-sumif(C6:C20,\"贷\",F6:F20)");
    EXPECT_EQ(formula("F24"), "=F22");
    pmqEXCEL::SumifFormulaPair(sheet, 20, 7, 3, 5, "贷");
    EXPECT_EQ(formula("G22"), "=sumif(C6:C20,\"贷\" ,G6:G20)-sumif(C6:C20,\"借\",G6:G20)");
    EXPECT_TRUE(sheet.range("G24").value().empty());
}

// A zero direction or amount column, or a side that is neither 借 nor 贷, leaves both total rows
// empty.
TEST_F(Helpers, SumifWritesNothingWithoutBothColumnsOrASide) {
    pmqEXCEL::SumifFormula(sheet, 20, 6, 0, 5, "借");
    pmqEXCEL::SumifFormula(sheet, 20, 0, 3, 5, "借");
    pmqEXCEL::SumifFormula(sheet, 20, 6, 3, 5, "");
    pmqEXCEL::SumifFormulaPair(sheet, 20, 6, 3, 5, "平");
    EXPECT_FALSE(sheet.range("F22").has_formula());
    EXPECT_TRUE(sheet.range("F22").value().empty());
    EXPECT_TRUE(sheet.range("F24").value().empty());
}

// --- Header row

TEST_F(Helpers, TheHeaderRowIsTheFirstHiddenRowOf4To10WithAnEmptyRowBelow) {
    const struct {
        const char* name;
        int hidden_row;
        const char* below;  // column B of the row under it
        int header_row;
    } cases[] = {
        {"row 6, empty below", 6, "", 6},
        {"row 4", 4, "", 4},
        {"row 10", 10, "", 10},
        {"a backslash below", 7, "\\", 7},
        {"blanks and a backslash below", 7, "  \\ ", 7},
        {"row 3 is too high", 3, "", -1},
        {"row 11 is too low", 11, "", -1},
        {"text below", 6, "科目", -1},
        {"no hidden row", 0, "", -1},
    };
    // Each case gets a new sheet with a title in column A of rows 1 to 12. A row height of 0.5
    // already counts as hidden. FindHeaderRow returns -1 when no row qualifies.
    for (const auto& c : cases) {
        xl::Worksheet& s = book.sheets().add();
        for (int row = 1; row <= 12; ++row) s.cells(row, 1).set_value(xl::Value::of_text("标题"));
        if (c.hidden_row > 0) {
            s.rows(c.hidden_row).set_row_height(0.5);
            s.cells(c.hidden_row + 1, 2).set_value(xl::Value::of_text(c.below));
        }
        EXPECT_EQ(pmqEXCEL::FindHeaderRow(s), c.header_row) << c.name;
    }
}

TEST_F(Helpers, AVisibleRowIsNeverTheHeaderRowAndAHiddenOneWithTextBelowIsSkipped) {
    // Row 5 is hidden but skipped because B6 holds text. Visible rows never qualify, so the first
    // qualifying row is 8.
    sheet.rows(5).set_row_height(0);
    sheet.range("B6").set_value(xl::Value::of_text("1001"));
    sheet.rows(8).set_row_height(0);
    EXPECT_EQ(pmqEXCEL::FindHeaderRow(sheet), 8);  // rows 4, 6, 7 are visible with nothing below
}

}  // namespace
