// Cells, ranges, rows and columns of one sheet.

#include "xl/xl.h"
#include "xl/xml_values.h"
#include "text/text.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a new application, one new workbook and that workbook's first sheet. book and ws
// are bound in declaration order after app.
struct Sheet : ::testing::Test {
    xl::Application app;
    xl::Workbook& book = app.workbooks().add();
    xl::Worksheet& ws = book.sheets()[1];
};

TEST_F(Sheet, TypedInputIsReadAsTheProgramReadsIt) {
    struct Case {
        std::string typed;
        xl::Value value;
        std::string shown;
    };
    // Typed text is read as a user's entry would be. Spaces, leading zeros and group separators
    // go; a percent sign divides by 100; parentheses make the number negative; currency and
    // exponent input set the shown format; several date forms become day serials. Anything that
    // fails a rule stays text: 2024-13-01 has month 13, 1,23 has a misplaced separator and 12 34
    // has an inner space. A leading apostrophe forces text and is dropped.
    const Case cases[] = {
        {"123", xl::Value::of_number(123), "123"},
        {" 12.50 ", xl::Value::of_number(12.5), "12.5"},
        {"-0.5", xl::Value::of_number(-0.5), "-0.5"},
        {"007", xl::Value::of_number(7), "7"},
        {"15%", xl::Value::of_number(0.15), "15%"},
        {"2024-01-31", xl::Value::of_date(45322), "2024-01-31"},
        {"2024/1/31", xl::Value::of_date(45322), "2024-01-31"},
        {"2024-13-01", xl::Value::of_text("2024-13-01"), "2024-13-01"},
        {"1,234.56", xl::Value::of_number(1234.56), "1,234.56"},
        {"-2,000.00", xl::Value::of_number(-2000), "-2,000.00"},
        {"(300.00)", xl::Value::of_number(-300), "-300"},
        {"¥1,000", xl::Value::of_number(1000), "¥1,000"},
        {"1.5E+3", xl::Value::of_number(1500), "1.50E+03"},
        {"2024年1月15日", xl::Value::of_date(45306), "2024年1月15日"},
        {"10:30", xl::Value::of_date(0.4375), "10:30"},
        {"1,23", xl::Value::of_text("1,23"), "1,23"},
        {"'00123", xl::Value::of_text("00123"), "00123"},
        {"'2024-01-31", xl::Value::of_text("2024-01-31"), "2024-01-31"},
        {"true", xl::Value::of_boolean(true), "TRUE"},
        {"科目", xl::Value::of_text("科目"), "科目"},
        {"12 34", xl::Value::of_text("12 34"), "12 34"},
        {"", xl::Value{}, ""},
    };
    // A cell formatted as text keeps what is typed as text.
    const std::pair<std::string, std::string> as_text[] = {
        {"00123", "00123"}, {"1122.0010", "1122.0010"}, {"'1001", "1001"}, {"=1+1", "=1+1"}, {"1,234.56", "1,234.56"}};
    // Under number format @, the typed string is stored as text, formulas included; only a leading
    // apostrophe is still removed, so '1001 becomes 1001. Row 20 is reused for every entry.
    for (const auto& [typed, stored] : as_text) {
        ws.cells(20, 1).set_number_format("@");
        ws.cells(20, 1).set_value(typed);
        EXPECT_EQ(ws.cells(20, 1).value(), xl::Value::of_text(stored)) << typed;
        EXPECT_FALSE(ws.cells(20, 1).has_formula()) << typed;
    }
    // Each case gets its own row, so a format picked up from one entry, such as 15% or ¥1,000,
    // cannot affect another.
    int row = 1;
    for (auto& c : cases) {
        auto cell = ws.cells(row++, 1);
        cell.set_value(c.typed);
        EXPECT_EQ(cell.value(), c.value) << c.typed;
        EXPECT_EQ(cell.text(), c.shown) << c.typed;
        EXPECT_FALSE(cell.has_formula());
    }
}

// Days are numbered as a spreadsheet numbers them wherever a date meets its
// serial: typed and shown again, in the formula bar and the automation
// model's text, given by DATE, read from a text in a formula, written by
// TEXT and read from a file's date cell. Day 60 is the 1900-02-29 the first
// spreadsheet programs counted.
TEST_F(Sheet, DatesAreTheSpreadsheetsDaysWhereverTheyAreRead) {
    struct Case {
        std::string date;  // as typed and as shown under yyyy-mm-dd
        int year, month, day;
        double serial;
        std::string formula_bar;
    };
    // Serials 59, 60 and 61 straddle the counted 1900-02-29: day 60 round-trips as a date, and
    // 1900-03-01 is 61.
    const Case cases[] = {
        {"1900-01-01", 1900, 1, 1, 1, "1900/1/1"},
        {"1900-02-28", 1900, 2, 28, 59, "1900/2/28"},
        {"1900-02-29", 1900, 2, 29, 60, "1900/2/29"},
        {"1900-03-01", 1900, 3, 1, 61, "1900/3/1"},
        {"2024-01-15", 2024, 1, 15, 45306, "2024/1/15"},
    };
    int row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        const xl::Range typed = ws.cells(row, 1);
        typed.set_value(c.date);
        EXPECT_EQ(typed.value(), xl::Value::of_date(c.serial));
        EXPECT_EQ(typed.text(), c.date);
        // The formula bar shows dates as year/month/day without zero padding, for example
        // 1900/2/28.
        EXPECT_EQ(typed.formula(), c.formula_bar);
        EXPECT_EQ(typed.value().to_string(), c.date);
        // Writes the serial as formula text, for example 45306 for 2024-01-15, so that TEXT can
        // format that number back into the date.
        const std::string serial = text::float_to_str(c.serial);
        // DATE and a date string plus 0 both give plain numbers, not date values; TEXT gives the
        // date string. They go to columns B, C and D.
        const std::pair<std::string, xl::Value> formulas[] = {
            {"=DATE(" + std::to_string(c.year) + "," + std::to_string(c.month) + "," + std::to_string(c.day) + ")",
             xl::Value::of_number(c.serial)},
            {"=\"" + c.date + "\"+0", xl::Value::of_number(c.serial)},
            {"=TEXT(" + serial + ",\"yyyy-mm-dd\")", xl::Value::of_text(c.date)},
        };
        int column = 2;
        for (const auto& [formula, value] : formulas) {
            const xl::Range cell = ws.cells(row, column++);
            cell.set_formula(formula);
            EXPECT_EQ(cell.value(), value) << formula;
        }
        // iso_date reads the yyyy-mm-dd form stored in a file's date cell into the same serial.
        EXPECT_EQ(xl::xml::iso_date(c.date), c.serial);
        ++row;
    }
}

// A Value with an explicit kind skips the rules for typed input. Date-like text stays text, an
// apostrophe is kept as a character, a fractional date keeps its time part, and integer 0 becomes
// a number shown as 0.
TEST_F(Sheet, ExplicitKindsAreStoredAsGiven) {
    ws.cells(1, 1).set_value(xl::Value::of_text("2024-01-31"));
    ws.cells(1, 2).set_value(xl::Value::of_text("'x"));
    ws.cells(1, 3).set_value(xl::Value::of_date(45322.5));
    ws.cells(1, 4).set_value(0);
    EXPECT_EQ(ws.cells(1, 1).value(), xl::Value::of_text("2024-01-31"));
    EXPECT_EQ(ws.cells(1, 2).value().text, "'x");
    EXPECT_EQ(ws.cells(1, 3).value(), xl::Value::of_date(45322.5));
    EXPECT_EQ(ws.cells(1, 4).value(), xl::Value::of_number(0));
    EXPECT_EQ(ws.cells(1, 4).text(), "0");
}

TEST_F(Sheet, FormulasAreKeptAsText) {
    ws.cells(1, 1).set_value("=SUM(B1:B3)");
    EXPECT_TRUE(ws.cells(1, 1).has_formula());
    EXPECT_EQ(ws.cells(1, 1).formula(), "=SUM(B1:B3)");
    // A formula set on a range is rebased for each cell, so =B1*2 on C1:C3 reads =B3*2 in C3, two
    // rows down. The formula of a non-formula cell is its value as text.
    ws.range("C1:C3").set_formula("=B1*2");
    EXPECT_EQ(ws.cells(3, 3).formula(), "=B3*2");
    ws.cells(2, 2).set_value(5);
    EXPECT_EQ(ws.cells(2, 2).formula(), "5");
}

TEST_F(Sheet, ValuesReadAndWriteAsBlocks) {
    // Block indices start at 1. Written at one cell, the block fills as many rows and columns as
    // it has, here B2:D3, and its unset entries read back empty. at() past the block's two rows
    // throws xl::Error. 45000 shows as 2023-03-15, so written dates get a date format.
    xl::Block block(2, 3);
    block.at(1, 1) = xl::Value::of_text("借");
    block.at(1, 3) = xl::Value::of_number(3);
    block.at(2, 2) = xl::Value::of_date(45000);
    ws.range("B2").set_values(block);
    auto read = ws.range("B2:D3").values();
    EXPECT_EQ(read, block);
    EXPECT_EQ(ws.cells(3, 3).text(), "2023-03-15");
    EXPECT_THROW(read.at(3, 1), xl::Error);
}

// A block over cells and formats already there: rows with cells take the
// block cell by cell, empty rows at once; both keep row and column formats.
TEST_F(Sheet, BlocksMergeWithCellsAndFormatsAlreadyThere) {
    // Row 2 already holds C2 and F2, so the block merges into that row cell by cell and F2,
    // outside the block, stays. Rows 3 and 4 start empty.
    ws.cells(2, 3).set_value("旧");
    ws.cells(2, 6).set_value(7);
    ws.rows(3).set_number_format("0.00");
    ws.columns(4).set_bold(true);
    std::string long_text;
    // 3000 repeats of a three-character word make a 9000-character text, which must come back
    // whole.
    for (int i = 0; i < 3000; ++i) long_text += "长摘要";
    xl::Block block(3, 3);
    block.at(1, 1) = xl::Value::of_text("新");
    block.at(1, 3) = xl::Value::of_date(45000);
    block.at(2, 1) = xl::Value::of_number(2.5);
    block.at(2, 3) = xl::Value::of_date(45001);
    block.at(3, 2) = xl::Value::of_text(long_text);
    block.at(3, 3) = xl::Value::of_number(3);
    ws.range("B2").set_values(block);

    EXPECT_EQ(ws.range("B2:D4").values(), block);
    EXPECT_EQ(ws.cells(2, 6).value(), xl::Value::of_number(7));
    // B3 lies in row 3, whose format is 0.00, so 2.5 shows as 2.50. D2 and D3 still show as dates
    // in the bold column D, and D4 keeps that bold while C4 does not.
    EXPECT_EQ(ws.cells(3, 2).text(), "2.50");
    EXPECT_EQ(ws.cells(2, 4).text(), "2023-03-15");
    EXPECT_EQ(ws.cells(3, 4).text(), "2023-03-16");
    EXPECT_TRUE(ws.cells(4, 4).font().bold);
    EXPECT_FALSE(ws.cells(4, 3).font().bold);
    // The used range spans the block and the earlier F2, from B2 to F4.
    EXPECT_EQ(ws.used_range().address(), "$B$2:$F$4");
}

TEST_F(Sheet, UsedRangeCountsFormattedCells) {
    // An empty sheet reports $A$1. A cell with only an interior colour still widens the range to
    // E7: five rows (3 to 7) and four columns (B to E). Clearing E7 removes its format too, so the
    // range shrinks back to B3.
    EXPECT_EQ(ws.used_range().address(), "$A$1");
    ws.cells(3, 2).set_value("x");
    ws.cells(7, 5).set_interior_color(255);
    auto used = ws.used_range();
    EXPECT_EQ(used.address(), "$B$3:$E$7");
    EXPECT_EQ(used.row_count(), 5);
    EXPECT_EQ(used.column_count(), 4);
    ws.cells(7, 5).clear();
    EXPECT_EQ(ws.used_range().address(), "$B$3");
}

TEST_F(Sheet, RangeCornersAreNormalised) {
    // Corners given in either order come back top-left first. cells(2, 3) on a range counts from
    // that range's own top-left. Whole rows and columns use the $3:$3 and $B:$B forms.
    auto r = ws.range(ws.cells(5, 4), ws.cells(2, 2));
    EXPECT_EQ(r.address(), "$B$2:$D$5");
    EXPECT_EQ(ws.range("D5:B2").address(), "$B$2:$D$5");
    EXPECT_EQ(ws.range("A1:C3").cells(2, 3).address(), "$C$2");
    EXPECT_EQ(ws.rows(3).address(), "$3:$3");
    EXPECT_EQ(ws.columns(2).address(), "$B:$B");
}

TEST_F(Sheet, InsertingRowsShiftsEverything) {
    auto& other = book.sheets().add_after(ws);
    ws.cells(5, 1).set_value(10);
    ws.cells(6, 1).set_value(20);
    ws.cells(8, 1).set_formula("=SUM(A5:A6)");
    ws.cells(9, 1).set_formula("=$A$6+A2");
    other.cells(1, 1).set_formula("=Sheet1!A6*2");
    ws.range("B5:C6").merge();
    ws.rows(6).set_row_height(30);
    auto setup = ws.page_setup();
    setup.print_title_rows = "$5:$6";
    ws.set_page_setup(setup);

    // Inserting row 6 moves A6 to A7 and grows everything that spans or points at row 6: relative
    // and absolute references, the reference from the other sheet, the merge B5:C6, row 6's height
    // and the print title rows. A2 is untouched.
    ws.rows(6).insert();

    EXPECT_EQ(ws.cells(7, 1).value(), xl::Value::of_number(20));
    EXPECT_EQ(ws.cells(9, 1).formula(), "=SUM(A5:A7)");
    EXPECT_EQ(ws.cells(10, 1).formula(), "=$A$7+A2");
    EXPECT_EQ(other.cells(1, 1).formula(), "=Sheet1!A7*2");
    EXPECT_EQ(ws.cells(5, 2).merge_area().address(), "$B$5:$C$7");
    EXPECT_EQ(ws.rows(7).row_height(), 30);
    EXPECT_EQ(ws.page_setup().print_title_rows, "$5:$7");
}

TEST_F(Sheet, DeletingRowsShiftsAndShrinks) {
    struct Case {
        int first, last;
        std::string formula;
        std::string merge;
    };
    // Row 8 holds =SUM(A1:A5) and B2:B4 is merged. Removing row 3 shrinks both; removing row 1
    // shifts the merge up; removing rows 6-7 leaves both alone. Removing rows 1-5 deletes the
    // whole summed range, giving #REF!, and the whole merge.
    const Case cases[] = {
        {3, 3, "=SUM(A1:A4)", "$B$2:$B$3"},
        {1, 1, "=SUM(A1:A4)", "$B$1:$B$3"},
        {6, 7, "=SUM(A1:A5)", "$B$2:$B$4"},
        {1, 5, "=SUM(#REF!)", "$B$1"},
    };
    for (auto& c : cases) {
        xl::Application local;
        auto& s = local.workbooks().add().sheets()[1];
        s.cells(8, 1).set_formula("=SUM(A1:A5)");
        s.range("B2:B4").merge();
        s.rows(c.first, c.last).remove();
        // The formula moves up by the number of removed rows; removing rows 6 to 7, for example,
        // moves it from row 8 to row 6.
        int formula_row = 8 - (c.last - c.first + 1);
        EXPECT_EQ(s.cells(formula_row, 1).formula(), c.formula) << c.first << ":" << c.last;
        // The merge is looked up from both B1 and B2, since it may now start in either row. A cell
        // that is not merged has itself as its merge area, $B$1.
        EXPECT_EQ(s.cells(1, 2).merge_area().address() == c.merge || s.cells(2, 2).merge_area().address() == c.merge, true)
            << c.first << ":" << c.last;
    }
}

TEST_F(Sheet, InsertingAndDeletingColumns) {
    ws.cells(1, 2).set_value(1);
    ws.cells(1, 4).set_formula("=B1+C1");
    ws.columns(3).set_column_width(20);
    // Inserting before column B moves B1 to C1 and D1's formula to E1, rebased to =C1+D1, and
    // column C's width moves to D.
    ws.columns(2).insert();
    EXPECT_EQ(ws.cells(1, 3).value(), xl::Value::of_number(1));
    EXPECT_EQ(ws.cells(1, 5).formula(), "=C1+D1");
    EXPECT_EQ(ws.columns(4).column_width(), 20);
    ws.columns(3).remove();
    // Removing column C deletes the cell the first reference points at, so it becomes #REF!, while
    // D1 shifts to C1 and the formula itself moves to D1.
    EXPECT_EQ(ws.cells(1, 4).formula(), "=#REF!+C1");
}

TEST_F(Sheet, InsertingAndDeletingABlockShiftsOnlyItsRowsOrColumns) {
    // A1:C3 holds 11 12 13 / 21 22 23 / 31 32 33; B2 is the block. E1:H1
    // point at B3, C2, A1:C3 and B2; B4:B5 is merged.
    struct Case {
        bool insert;
        xl::ShiftDirection shift;
        std::vector<std::string> cells;     // A1:D4 afterwards, row by row, "" for empty
        std::vector<std::string> formulas;  // E1:H1 afterwards
        std::string merge;                  // the merge afterwards
    };
    // Shifting down moves B2 and B3 one row, so 32 ends up in B4 and references to B3 and B2
    // follow. Shifting right moves only row 2. Deleting B2 turns the reference to it into #REF!.
    // SUM(A1:C3) is kept in every case, and the merge in column B moves only with a vertical
    // shift.
    const Case cases[] = {
        {true, xl::ShiftDirection::down,
         {"11", "12", "13", "", "21", "", "23", "", "31", "22", "33", "", "", "32", "", ""},
         {"=B4", "=C2", "=SUM(A1:C3)", "=B3"}, "$B$5:$B$6"},
        {true, xl::ShiftDirection::right,
         {"11", "12", "13", "", "21", "", "22", "23", "31", "32", "33", "", "", "", "", ""},
         {"=B3", "=D2", "=SUM(A1:C3)", "=C2"}, "$B$4:$B$5"},
        {false, xl::ShiftDirection::up,
         {"11", "12", "13", "", "21", "32", "23", "", "31", "", "33", "", "", "", "", ""},
         {"=B2", "=C2", "=SUM(A1:C3)", "=#REF!"}, "$B$3:$B$4"},
        {false, xl::ShiftDirection::left,
         {"11", "12", "13", "", "21", "23", "", "", "31", "32", "33", "", "", "", "", ""},
         {"=B3", "=B2", "=SUM(A1:C3)", "=#REF!"}, "$B$4:$B$5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.insert ? "insert " : "delete ") + std::to_string(int(c.shift)));
        xl::Application local;
        auto& s = local.workbooks().add().sheets()[1];
        for (int r = 1; r <= 3; ++r)
            for (int col = 1; col <= 3; ++col) s.cells(r, col).set_value(r * 10 + col);
        const char* formulas[] = {"=B3", "=C2", "=SUM(A1:C3)", "=B2"};
        for (int i = 0; i < 4; ++i) s.cells(1, 5 + i).set_formula(formulas[i]);
        s.range("B4:B5").merge();
        if (c.insert)
            s.range("B2").insert(c.shift);
        else
            s.range("B2").remove(c.shift);
        // Shown texts of A1:D4 row by row, compared with the sixteen entries of the case.
        std::vector<std::string> shown;
        for (int r = 1; r <= 4; ++r)
            for (int col = 1; col <= 4; ++col) shown.push_back(s.cells(r, col).text());
        EXPECT_EQ(shown, c.cells);
        std::vector<std::string> moved;
        for (int i = 0; i < 4; ++i) moved.push_back(s.cells(1, 5 + i).formula());
        EXPECT_EQ(moved, c.formulas);
        // Looked up from the expected merge's top-left cell, so a missing or different merge
        // fails.
        EXPECT_EQ(s.range(c.merge).cells(1, 1).merge_area().address(), c.merge);
    }
}

TEST_F(Sheet, InsertedRowsTakeTheFormatOfTheRowAbove) {
    ws.cells(3, 2).set_interior_color(255);
    ws.cells(3, 2).set_value("x");
    ws.rows(3).set_row_height(24);
    // The new row 4 copies row 3's fill and height but not its value.
    ws.rows(4).insert();
    EXPECT_EQ(ws.cells(4, 2).interior_color(), 255);
    EXPECT_TRUE(ws.cells(4, 2).value().empty());
    EXPECT_EQ(ws.rows(4).row_height(), 24);
    // Below a hidden keyword row the new row shows at the standard height.
    ws.rows(8).set_row_height(0.5);
    ws.rows(9).insert();
    // The row above is hidden, so the new row takes the standard height 15 rather than copying the
    // hidden height, and row 8 itself reads 0.
    EXPECT_EQ(ws.rows(9).row_height(), 15);
    EXPECT_EQ(ws.rows(8).row_height(), 0);
}

TEST_F(Sheet, CellsDeleteEmptiesTheSheet) {
    ws.cells(2, 2).set_value("x");
    ws.range("C3:D4").merge();
    // Removing all cells clears both values and merges, leaving the used range at $A$1.
    ws.cells().remove();
    EXPECT_EQ(ws.used_range().address(), "$A$1");
    EXPECT_FALSE(ws.cells(3, 3).merge_cells());
}

TEST_F(Sheet, HiddenRowsAndColumns) {
    struct Case {
        double height;
        double reads;
    };
    // Heights below 1, here 0 and 0.5, hide the row and read as 0; heights from 1 up are kept. A
    // cell reports its row's height, and an untouched row reads 15.
    const Case cases[] = {{0, 0}, {0.5, 0}, {1, 1}, {20.25, 20.25}};
    int row = 1;
    for (auto& c : cases) {
        ws.rows(row).set_row_height(c.height);
        EXPECT_EQ(ws.rows(row).row_height(), c.reads) << c.height;
        EXPECT_EQ(ws.cells(row, 3).row_height(), c.reads) << c.height;
        ++row;
    }
    EXPECT_EQ(ws.rows(9).row_height(), 15);
    ws.columns(2).set_column_width(0);
    EXPECT_TRUE(ws.columns(2).hidden());
    EXPECT_EQ(ws.range("B1:B2").width(), 0);
    // Width 0 hides a column. A range's width counts each of its columns once, not once per row,
    // so A1:A2 is as wide as column A, 48.
    EXPECT_EQ(ws.range("A1:A2").width(), 48);
}

TEST_F(Sheet, AutoFitMeasuresTextWithWideCharactersDouble) {
    ws.cells(1, 1).set_value("abcdefghijklmnopqrst");   // 20 narrow
    ws.cells(1, 2).set_value("一二三四五六七八九十");     // 10 wide
    ws.cells(2, 3).set_value("x");
    // Wide characters count double, so ten of them need the same width as twenty narrow ones. A
    // column holding only x fits under 3, and an empty column keeps the default 8.43.
    ws.columns(1, 3).autofit();
    EXPECT_GT(ws.columns(1).column_width(), 20);
    EXPECT_DOUBLE_EQ(ws.columns(1).column_width(), ws.columns(2).column_width());
    EXPECT_LT(ws.columns(3).column_width(), 3);
    ws.columns(4).autofit();
    EXPECT_EQ(ws.columns(4).column_width(), 8.43);
}

TEST_F(Sheet, MergeKeepsTheTopLeftValue) {
    ws.cells(1, 1).set_value("期初余额");
    ws.cells(1, 2).set_value("x");
    // Merging clears every cell except the top-left, so B1's x is gone. After unmerge, A1's merge
    // area is the cell alone.
    ws.range("A1:B1").merge();
    EXPECT_TRUE(ws.cells(1, 2).merge_cells());
    EXPECT_EQ(ws.cells(1, 2).merge_area().address(), "$A$1:$B$1");
    EXPECT_TRUE(ws.cells(1, 2).value().empty());
    ws.cells(1, 1).merge_area().unmerge();
    EXPECT_FALSE(ws.cells(1, 1).merge_cells());
    EXPECT_EQ(ws.cells(1, 1).merge_area().address(), "$A$1");
}

TEST_F(Sheet, ReplaceMatchesPartsOfCells) {
    ws.cells(1, 1).set_value("被审计单位：单位单位单位单位单位单位单位单");
    ws.cells(2, 1).set_value("编制日期：1999-10-10");
    ws.cells(3, 1).set_value(xl::Value::of_date(*text::encode_date(1999, 10, 10)));
    ws.cells(4, 1).set_formula("=\"pmq\"&B1");
    ws.cells(5, 1).set_value("PMQ");
    // replace matches parts of texts, a date cell through its formula-bar form 1999/10/10, and
    // text inside a formula, ignoring case, so pmq also matches PMQ. It returns whether anything
    // changed. The date replacement is read back as a date with its trailing spaces dropped:
    // 45323, the day after 45322 (2024-01-31).
    EXPECT_TRUE(ws.cells().replace("单位单位单位单位单位单位单位单", "某公司"));
    EXPECT_TRUE(ws.cells().replace("1999-10-10", "2024-01-31"));
    EXPECT_TRUE(ws.cells().replace("1999/10/10", "2024-02-01  "));
    EXPECT_TRUE(ws.cells().replace("pmq", "张三"));
    EXPECT_FALSE(ws.cells().replace("没有", "x"));
    EXPECT_EQ(ws.cells(1, 1).value().text, "被审计单位：某公司");
    EXPECT_EQ(ws.cells(2, 1).value().text, "编制日期：2024-01-31");
    EXPECT_EQ(ws.cells(3, 1).value(), xl::Value::of_date(45323));
    EXPECT_EQ(ws.cells(4, 1).formula(), "=\"张三\"&B1");
    EXPECT_EQ(ws.cells(5, 1).value().text, "张三");
    // With LookAt::whole the search must match the whole cell, as 张三 in A5 does.
    EXPECT_TRUE(ws.cells().replace("张三", "李四", xl::LookAt::whole));
    EXPECT_EQ(ws.cells(5, 1).value().text, "李四");
}

TEST_F(Sheet, FindReadsNumbersAndDatesAsTheFormulaBarShowsThem) {
    // find searches the formula-bar text. -1.5e-7 reads as -1.5E-7, so parts such as 5e-7, E-7 or
    // -1 match regardless of case. 1999.1010 reads as 1999.101. The date reads as 1999/10/10, so
    // 0/1 matches while the dash form and 5-0 do not. true reads as TRUE.
    ws.cells(1, 1).set_value(-1.5e-7);  // -1.5E-7
    ws.cells(2, 1).set_value(1999.1010);
    ws.cells(3, 1).set_value(xl::Value::of_date(*text::encode_date(1999, 10, 10)));
    ws.cells(4, 1).set_value(xl::Value::of_boolean(true));
    const struct {
        const char* word;
        const char* found;  // "" for none
    } cases[] = {
        {"-1.5E-7", "$A$1"}, {"5e-7", "$A$1"}, {"E-7", "$A$1"}, {"-1", "$A$1"}, {"1999.101", "$A$2"},
        {"1999/10/10", "$A$3"}, {"0/1", "$A$3"}, {"1999-10-10", ""}, {"5-0", ""}, {"TRUE", "$A$4"},
    };
    for (const auto& c : cases) {
        const auto found = ws.cells().find(c.word);
        EXPECT_EQ(found ? found->address() : "", c.found) << c.word;
    }
}

TEST_F(Sheet, FindReturnsTheFirstCellByRows) {
    ws.cells(3, 2).set_value("科目编码");
    ws.cells(2, 5).set_value("编码");
    // The search goes row by row, so E2 in row 2 is found before B3 even though column B comes
    // first. No match gives an empty optional.
    auto found = ws.cells().find("编码");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->address(), "$E$2");
    EXPECT_FALSE(ws.cells().find("无").has_value());
}

TEST_F(Sheet, FormatsOfCellsRowsAndColumns) {
    // Formats set on a range reach each of its cells and not their neighbours, so A2 stays without
    // fill. A column's number format applies to a value typed later, and a row's bold reaches any
    // cell of that row, such as I6.
    auto header = ws.range("A1:C1");
    header.set_interior_color(15769326);
    header.set_font_size(9);
    header.set_horizontal_alignment(xl::HAlign::center);
    header.set_vertical_alignment(xl::VAlign::center);
    EXPECT_EQ(ws.cells(1, 3).interior_color(), 15769326);
    EXPECT_EQ(ws.cells(1, 3).font().size, 9);
    EXPECT_EQ(ws.cells(1, 2).horizontal_alignment(), xl::HAlign::center);
    EXPECT_EQ(ws.cells(2, 1).interior_color(), xl::no_fill_color);
    ws.columns(5).set_number_format("#,##0.00");
    ws.cells(4, 5).set_value(1234.5);
    EXPECT_EQ(ws.cells(4, 5).text(), "1,234.50");
    EXPECT_EQ(ws.cells(4, 5).number_format_local(), "#,##0.00");
    ws.rows(6).set_bold(true);
    EXPECT_TRUE(ws.cells(6, 9).font().bold);
    ws.cells(7, 1).set_font_color(255);
    ws.cells(7, 1).set_font_name("宋体");
    EXPECT_EQ(ws.cells(7, 1).font().color, 255);
    EXPECT_EQ(ws.cells(7, 1).font().name, "宋体");
}

TEST_F(Sheet, CopyRebasesFormulasAndCarriesWidths) {
    ws.cells(1, 1).set_value(1);
    ws.cells(1, 2).set_formula("=A1+$A$1");
    ws.columns(2).set_column_width(30);
    // Copying rebases relative references by the move, so from B1 to D5 A1 becomes C5 while $A$1
    // stays. Copying a whole column carries its width and rebases its formulas: from column B to
    // F, =A1 becomes =E1.
    ws.range("A1:B1").copy(ws.range("C5"));
    EXPECT_EQ(ws.cells(5, 4).formula(), "=C5+$A$1");
    ws.columns(2).copy(ws.columns(6));
    EXPECT_EQ(ws.columns(6).column_width(), 30);
    EXPECT_EQ(ws.cells(1, 6).formula(), "=E1+$A$1");
}

TEST_F(Sheet, PageSetupKeepsEverySetting) {
    xl::PageSetup setup;
    setup.paper_size = 9;
    setup.orientation = 2;
    setup.left_margin = 56.7;
    setup.right_margin = 39.69;
    setup.top_margin = 51.03;
    setup.bottom_margin = 39.69;
    setup.header_margin = 36.855;
    setup.footer_margin = 36.855;
    setup.print_headings = false;
    setup.print_gridlines = false;
    setup.print_comments = -4142;
    setup.black_and_white = true;
    setup.center_horizontally = true;
    setup.center_vertically = false;
    setup.draft = false;
    setup.first_page_number = -4105;
    setup.order = 1;
    setup.zoom = std::nullopt;
    setup.fit_to_pages_wide = 1;
    setup.fit_to_pages_tall = 0;
    setup.print_title_rows = "$1:$4";
    ws.set_page_setup(setup);
    // Every field is set and must read back equal. The second round changes four fields, including
    // zoom from none to 80, so values stuck at the first setting would fail.
    EXPECT_EQ(ws.page_setup(), setup);
    setup.print_title_columns = "$A:$B";
    setup.first_page_number = 3;
    setup.print_comments = 1;
    setup.zoom = 80;
    ws.set_page_setup(setup);
    EXPECT_EQ(ws.page_setup(), setup);
}

}  // namespace
