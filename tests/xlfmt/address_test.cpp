/*
 * Checks the xl address helpers that turn column numbers into letters and back, read and write
 * single cells, ranges (cell blocks, whole rows, whole columns) and sheet-qualified references,
 * and quote sheet names. Most table cases are run both ways, parsing and then formatting, so the
 * round trip is pinned down. Bad input must throw xl::Error. The limits tested are 16384 columns
 * (XFD) and 1048576 rows.
 */
#include "xl/address.h"

#include <gtest/gtest.h>

namespace {

// Letters count in base 26 with no zero digit: 27 is one full alphabet plus one, so AA; 702 is
// 26*26+26, so ZZ; and 16384 is 24*676+6*26+4, so XFD, the last column.
TEST(ColumnLetters, BothWaysAndTheEdges) {
    struct Case {
        int number;
        const char* letters;
    } cases[] = {
        {1, "A"}, {2, "B"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xl::column_letters(c.number), c.letters);
        EXPECT_EQ(xl::column_number(c.letters), c.number);
    }
    // Lower-case letters are accepted when reading, while every letter written in the cases above
    // is a capital.
    EXPECT_EQ(xl::column_number("xfd"), 16384);
}

TEST(ColumnLetters, OutOfRangeIsAnError) {
    // Zero, negatives and anything past 16384 throw. On the text side, so do empty text, a column
    // past XFD, four letters, digits, a dollar sign and a non-ASCII letter.
    for (int bad : {0, -1, 16385}) EXPECT_THROW(xl::column_letters(bad), xl::Error) << bad;
    for (const char* bad : {"", "XFE", "AAAA", "A1", "$A", "1", "Ä"})
        EXPECT_THROW(xl::column_number(bad), xl::Error) << bad;
}

// The row and the column each keep their own dollar flag, so "$C5" is absolute in its column only.
// Reading ignores case, and writing gives capitals.
TEST(CellRef, ParseAndFormatKeepTheDollarFlags) {
    struct Case {
        const char* text;
        int row, column;
        bool row_abs, column_abs;
        const char* formatted;
    } cases[] = {
        {"A1", 1, 1, false, false, "A1"},
        {"$B$7", 7, 2, true, true, "$B$7"},
        {"$C5", 5, 3, false, true, "$C5"},
        {"C$5", 5, 3, true, false, "C$5"},
        {"xfd1048576", 1048576, 16384, false, false, "XFD1048576"},
    };
    for (const auto& c : cases) {
        xl::CellRef cell = xl::parse_cell(c.text);
        // CellRef compares as an aggregate of row, column, row flag and column flag, in that
        // order.
        EXPECT_EQ(cell, (xl::CellRef{c.row, c.column, c.row_abs, c.column_abs})) << c.text;
        EXPECT_EQ(xl::format_cell(cell), c.formatted);
    }
}

TEST(CellRef, BadTextIsAnError) {
    // Row 0 and rows past 1048576 are rejected. So are doubled dollars, inner spaces, trailing
    // text, a sign, and a range where one cell is wanted.
    for (const char* bad : {"", "A", "1", "A0", "A1048577", "XFE1", "1A", "A1B", "A 1", "$$A1", "A$$1", "A1:B2", "A-1"})
        EXPECT_THROW(xl::parse_cell(bad), xl::Error) << bad;
}

// Parsing puts the smaller row and the smaller column first, whichever corners are given, so C3:A1
// and A3:C1 both become A1:C3. A one-cell range is written as a single cell. A row range counts
// all 16384 columns, and a column range counts all 1048576 rows.
TEST(RangeRef, ParseNormalisesAndFormatsBack) {
    struct Case {
        const char* text;
        const char* formatted;
        xl::RangeRef::Kind kind;
        int rows, columns;
    } cases[] = {
        {"A1", "A1", xl::RangeRef::Kind::cells, 1, 1},
        {"A1:C3", "A1:C3", xl::RangeRef::Kind::cells, 3, 3},
        {"C3:A1", "A1:C3", xl::RangeRef::Kind::cells, 3, 3},
        {"A3:C1", "A1:C3", xl::RangeRef::Kind::cells, 3, 3},
        {"$C3:A$1", "A$1:$C3", xl::RangeRef::Kind::cells, 3, 3},  // flags travel with their row or column
        {"B2:B2", "B2", xl::RangeRef::Kind::cells, 1, 1},
        {"3:5", "3:5", xl::RangeRef::Kind::rows, 3, 16384},
        {"$5:$3", "$3:$5", xl::RangeRef::Kind::rows, 3, 16384},
        {"4:4", "4:4", xl::RangeRef::Kind::rows, 1, 16384},
        {"B:D", "B:D", xl::RangeRef::Kind::columns, 1048576, 3},
        {"$d:$b", "$B:$D", xl::RangeRef::Kind::columns, 1048576, 3},
    };
    for (const auto& c : cases) {
        xl::RangeRef range = xl::parse_range(c.text);
        EXPECT_EQ(xl::format_range(range), c.formatted) << c.text;
        EXPECT_EQ(range.kind, c.kind) << c.text;
        EXPECT_EQ(range.rows(), c.rows) << c.text;
        EXPECT_EQ(range.columns(), c.columns) << c.text;
    }
}

TEST(RangeRef, BadTextIsAnError) {
    // A lone row number or column letter is not a range. Both ends must be of the same kind, and
    // only one colon is allowed.
    for (const char* bad : {"", ":", "A1:", ":B2", "3", "B", "A1:3", "A:3", "A1:B2:C3", "0:3", "A1:XFE2", "A1;B2"})
        EXPECT_THROW(xl::parse_range(bad), xl::Error) << bad;
}

// The builders take the row before the column and sort their ends, as parsing does: cell_range(5,
// 4, 2, 1) spans rows 2 to 5 and columns 1 to 4, so A2:D5. absolute() sets every dollar flag.
// single_cell() holds for a one-cell block but not for a one-row range.
TEST(RangeRef, Builders) {
    EXPECT_EQ(xl::format_range(xl::cell_range(3, 2)), "B3");
    EXPECT_EQ(xl::format_range(xl::cell_range(5, 4, 2, 1)), "A2:D5");
    EXPECT_EQ(xl::format_range(xl::row_range(4, 2)), "2:4");
    EXPECT_EQ(xl::format_range(xl::column_range(3, 3)), "C:C");
    EXPECT_EQ(xl::format_range(xl::absolute(xl::cell_range(1, 1, 3, 3))), "$A$1:$C$3");
    EXPECT_EQ(xl::format_range(xl::absolute(xl::row_range(1, 3))), "$1:$3");
    EXPECT_TRUE(xl::cell_range(7, 7).single_cell());
    EXPECT_FALSE(xl::row_range(7, 7).single_cell());
    EXPECT_THROW(xl::cell_range(0, 1), xl::Error);
    EXPECT_THROW(xl::cell_range(1, 1, 1048577, 1), xl::Error);
}

// Going by the cases, a name stays bare when it is only letters, digits, underscores and dots. It
// is quoted when it has other characters, starts with a digit, reads as an A1 or R1C1 cell, is R
// alone, or is a boolean. An apostrophe inside a quoted name is doubled.
TEST(Reference, SheetNamesQuotedWhenNeeded) {
    struct Case {
        const char* sheet;
        const char* quoted;
    } cases[] = {
        {"Sheet1", "Sheet1"},
        {"审定表", "审定表"},
        {"data_2024.v1", "data_2024.v1"},
        {"My Sheet", "'My Sheet'"},
        {"a-b", "'a-b'"},
        {"2024", "'2024'"},
        {"1月", "'1月'"},
        {"A1", "'A1'"},     // would read as a cell
        {"xfd10", "'xfd10'"},
        {"R1C1", "'R1C1'"},  // would read as an R1C1 cell
        {"R", "'R'"},
        {"TRUE", "'TRUE'"},
        {"O'Brien", "'O''Brien'"},
        {"资产(1)", "'资产(1)'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xl::quote_sheet_name(c.sheet), c.quoted) << c.sheet;
        // Each quoted form is read back with a range attached. The sheet must come out unquoted,
        // and the whole text must format back unchanged.
        xl::Reference ref = xl::parse_reference(std::string(c.quoted) + "!$A$1:B2");
        EXPECT_EQ(ref.sheet, c.sheet);
        EXPECT_EQ(xl::format_reference(ref), std::string(c.quoted) + "!$A$1:B2");
    }
}

TEST(Reference, ParseWithAndWithoutSheet) {
    xl::Reference plain = xl::parse_reference("B2:C3");
    EXPECT_EQ(plain.sheet, "");
    EXPECT_EQ(xl::format_reference(plain), "B2:C3");
    xl::Reference titles = xl::parse_reference("'My Sheet'!$1:$3");
    EXPECT_EQ(titles.sheet, "My Sheet");
    EXPECT_EQ(titles.range, xl::absolute(xl::row_range(1, 3)));
    // An empty or unquoted spaced name, unbalanced or stray apostrophes, and a missing or bad
    // range after the ! all throw.
    for (const char* bad : {"!A1", "''!A1", "My Sheet!A1", "'abc!A1", "'a'b'!A1", "Sheet1!", "Sheet1!A0"})
        EXPECT_THROW(xl::parse_reference(bad), xl::Error) << bad;
}

}  // namespace
