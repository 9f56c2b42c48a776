/*
 * Exercises the functions that rewrite formula text. shift_references follows inserted or deleted
 * rows and columns, and shift_may_change is a quick pre-check for it. move_relative_references
 * rebases a copied formula, rename_sheet_references follows sheet renames, and relocate_references
 * maps references into blocks stacked on one sheet. String literals, references into other
 * workbooks, sheet spans such as Sheet1:Sheet3 and table references pass through untouched. A
 * reference whose cells vanish or leave the sheet becomes #REF!, or makes relocation give no
 * formula at all.
 */
#include "xl/formula_refs.h"

#include "xl/error.h"

#include <gtest/gtest.h>

namespace {

using Axis = xl::Shift::Axis;

// One formula before a shift and the exact text expected after it.
struct ShiftCase {
    const char* before;
    const char* after;
};

// host is the sheet that holds the formula, and its unqualified references belong to that sheet. A
// failure prints the count and position of the shift.
void expect_shift(const char* host, const xl::Shift& shift, std::initializer_list<ShiftCase> cases) {
    for (const auto& c : cases)
        EXPECT_EQ(xl::shift_references(c.before, host, shift), c.after)
            << c.before << " on " << host << ", " << shift.count << " at " << shift.at;
}

// A Shift gives the sheet, the axis, the first row or column affected and a signed count. Here
// rows 3 and later move down two. A range that straddles the insertion grows, one that starts at
// it moves whole, and one that ends above it stays. Sheet names match without regard to case.
// Names such as LOG10, ATAN2 and Q1_total are not read as cells, and a column range running from
// row 1 to 1048576 stays whole.
TEST(ShiftReferences, InsertRows) {
    // Two rows inserted before row 3 of Sheet1.
    expect_shift("Sheet1", {"Sheet1", Axis::rows, 3, 2},
                 {
                     {"=A1", "=A1"},
                     {"=A2", "=A2"},
                     {"=A3", "=A5"},
                     {"=$A$3+B$10+$C7", "=$A$5+B$12+$C9"},  // absolute and relative alike
                     {"=SUM(A2:A3)", "=SUM(A2:A5)"},          // takes in the new rows
                     {"=SUM(A3:B4)", "=SUM(A5:B6)"},          // starts at the insertion: moves whole
                     {"=SUM(A1:A2)", "=SUM(A1:A2)"},
                     {"=SUM(B:B)", "=SUM(B:B)"},
                     {"=SUM(3:4)", "=SUM(5:6)"},
                     {"=SUM($2:$3)", "=SUM($2:$5)"},
                     {"=Sheet1!A5", "=Sheet1!A7"},
                     {"=sheet1!A5", "=sheet1!A7"},
                     {"=Sheet2!A5", "=Sheet2!A5"},
                     {"=\"A3\"&A3", "=\"A3\"&A5"},
                     {"=\"say \"\"A3\"\"\"&A3", "=\"say \"\"A3\"\"\"&A5"},
                     {"=LOG10(A3)+ATAN2(A3,B3)", "=LOG10(A5)+ATAN2(A5,B5)"},
                     {"=Rate*A3+Q1_total", "=Rate*A5+Q1_total"},
                     {"=IF(A3>1.5E+3,TRUE,#REF!)", "=IF(A5>1.5E+3,TRUE,#REF!)"},
                     {"=a3", "=A5"},
                     {"=A1048576", "=#REF!"},  // pushed off the sheet
                     {"=SUM(A5:A1048575)", "=SUM(A7:A1048576)"},
                     {"=SUM(A1:A1048576)", "=SUM(A1:A1048576)"},  // a whole column stays whole
                     {"=[1]Sheet1!A5", "=[1]Sheet1!A5"},          // another workbook
                     {"=SUM(Sheet1:Sheet3!A5)", "=SUM(Sheet1:Sheet3!A5)"},
                     {"=Table1[Amount]+A3", "=Table1[Amount]+A5"},
                 });
}

// A qualified reference to the shifted sheet moves even when another sheet holds the formula, and
// that sheet's own unqualified references stay. Quoted and non-ASCII names behave the same.
TEST(ShiftReferences, FromAnotherSheet) {
    expect_shift("Sheet2", {"Sheet1", Axis::rows, 3, 2},
                 {
                     {"=A3+Sheet1!A3", "=A3+Sheet1!A5"},
                     {"='Sheet1'!A3", "='Sheet1'!A5"},
                     {"=SUM(Sheet1!A1:A3)", "=SUM(Sheet1!A1:A5)"},
                 });
    // A bare reference without "=", as a defined name holds, is shifted too.
    expect_shift("审定表", {"My Sheet", Axis::rows, 1, 1},
                 {
                     {"='My Sheet'!B2*A1", "='My Sheet'!B3*A1"},
                     {"'My Sheet'!$1:$3", "'My Sheet'!$2:$4"},  // a defined name's range
                 });
    expect_shift("Sheet1", {"审定表", Axis::columns, 2, 1}, {{"=审定表!B2+B2", "=审定表!C2+B2"}});
}

// Two more Shift fields bound the block on the other axis: here rows shift only within columns 2
// to 3. A range moves only when it lies within those bounds, and one reaching past them, or a
// whole row, stays. The second call deletes column C within rows 2 and 3, so D2 becomes C2 and C2
// itself is gone.
TEST(ShiftReferences, CellsOfABlock) {
    // Cells B3:C3 inserted with shift down: only columns B and C move.
    expect_shift("Sheet1", {"Sheet1", Axis::rows, 3, 1, 2, 3},
                 {
                     {"=B3+C5+D3+A3", "=B4+C6+D3+A3"},
                     {"=SUM(B1:C9)", "=SUM(B1:C10)"},
                     {"=SUM(B3:D3)", "=SUM(B3:D3)"},  // reaches beyond the block: stays
                     {"=SUM(3:3)", "=SUM(3:3)"},
                     {"=B2", "=B2"},
                 });
    // Cells C2:C3 deleted with shift left: rows 2 and 3 close up.
    expect_shift("Sheet1", {"Sheet1", Axis::columns, 3, -1, 2, 3},
                 {
                     {"=D2+D3+D4", "=C2+C3+D4"},
                     {"=C2", "=#REF!"},
                     {"=SUM(B2:E3)", "=SUM(B2:D3)"},
                 });
}

// A negative count deletes rows, here rows 3 and 4. References into them become #REF! and keep any
// sheet prefix, and later rows move up two. A range loses only its deleted rows, so A4:A6 becomes
// A3:A4. A range that is wholly deleted becomes a single #REF!.
TEST(ShiftReferences, DeleteRows) {
    // Rows 3 and 4 of Sheet1 deleted.
    expect_shift("Sheet1", {"Sheet1", Axis::rows, 3, -2},
                 {
                     {"=A2", "=A2"},
                     {"=A3", "=#REF!"},
                     {"=A4+1", "=#REF!+1"},
                     {"=Sheet1!A4", "=Sheet1!#REF!"},
                     {"=A5", "=A3"},
                     {"=$A$7", "=$A$5"},
                     {"=SUM(A1:A10)", "=SUM(A1:A8)"},  // shrinks
                     {"=SUM(A3:A4)", "=SUM(#REF!)"},   // all of it gone
                     {"=SUM(A4:A6)", "=SUM(A3:A4)"},
                     {"=SUM(A1:A3)", "=SUM(A1:A2)"},
                     {"=SUM($3:$5)", "=SUM($3:$3)"},
                     {"=SUM(C:C)", "=SUM(C:C)"},
                     {"=Sheet2!A5", "=Sheet2!A5"},
                 });
}

// Column shifts mirror row shifts. Inserting one column at B pushes B and later columns right, and
// XFD falls off the sheet. Deleting B and C moves D to B.
TEST(ShiftReferences, InsertAndDeleteColumns) {
    expect_shift("Sheet1", {"Sheet1", Axis::columns, 2, 1},
                 {
                     {"=A1+B1+C1", "=A1+C1+D1"},
                     {"=SUM(A1:C1)", "=SUM(A1:D1)"},
                     {"=SUM(B:D)", "=SUM(C:E)"},
                     {"=SUM($A:$B)", "=SUM($A:$C)"},
                     {"=SUM(1:1)", "=SUM(1:1)"},
                     {"=XFD1", "=#REF!"},
                 });
    expect_shift("Sheet1", {"Sheet1", Axis::columns, 2, -2},
                 {
                     {"=A1+B1+C1+D1", "=A1+#REF!+#REF!+B1"},
                     {"=SUM(A1:E1)", "=SUM(A1:C1)"},
                     {"=SUM(B:C)", "=SUM(#REF!)"},
                     {"=SUM(1:2)", "=SUM(1:2)"},
                 });
}

// A zero count leaves the formula as it is, while position 0 throws xl::Error.
TEST(ShiftReferences, NothingToShiftOrABadPosition) {
    EXPECT_EQ(xl::shift_references("=A3", "Sheet1", {"Sheet1", Axis::rows, 3, 0}), "=A3");
    EXPECT_THROW(xl::shift_references("=A3", "Sheet1", {"Sheet1", Axis::rows, 0, 1}), xl::Error);
}

// The quick test may pass a formula over only when the shift would leave
// it as it is, whichever sheet holds it and wherever the shift falls.
TEST(ShiftMayChange, PassesOverOnlyFormulasTheShiftLeaves) {
    // The formulas include edge forms such as A010, a number with an exponent, a lower-case sheet
    // name, a quoted name with a space and a call with no references.
    const char* formulas[] = {"=A1",          "=$A$3+B$10+$C7",       "=SUM(A2:A3)",      "=SUM(B:B)",
                              "=SUM(3:4)",    "=Sheet1!A5",           "=sheet1!A5",       "=Sheet2!A12",
                              "='Sheet 1'!B2", "=\"A3\"&A3",           "=A1048576",        "=SUM(A1:A1048576)",
                              "=[1]Sheet1!A5", "=SUM(Sheet1:Sheet3!A5)", "=A010+B2",         "=B2*1.5E+3",
                              "=Sheet2!A1+A9", "=TODAY()",             "=审定表!D12-D3"};
    const char* hosts[] = {"Sheet1", "Sheet2", "审定表"};
    // "sheet 1" differs from Sheet1 and can only match the quoted 'Sheet 1' reference, ignoring
    // case.
    const char* shifted[] = {"Sheet1", "sheet 1", "审定表"};
    // This runs every combination of 19 formulas, 3 hosts, 3 shifted sheets, 2 axes, positions 1
    // to 13 and 4 counts, which is 17784 in all.
    for (const char* formula : formulas)
        for (const char* host : hosts)
            for (const char* sheet : shifted)
                for (Axis axis : {Axis::rows, Axis::columns})
                    for (int at = 1; at <= 13; ++at)
                        for (int count : {-2, -1, 1, 3}) {
                            const xl::Shift shift{sheet, axis, at, count};
                            // Only a false answer is checked: true may be given even when nothing
                            // would change, but false must mean shift_references returns the
                            // formula unchanged.
                            if (xl::shift_may_change(formula, host, shift)) continue;
                            EXPECT_EQ(xl::shift_references(formula, host, shift), formula)
                                << formula << " on " << host << ", " << count << " at " << at << " of " << sheet;
                        }
}

// The shift inserts five rows at row 20 of Sheet1. References wholly above row 20, another sheet's
// own cells, whole columns and a zero count report no change. A range reaching row 20, a qualified
// reference from another host and any column shift at column 1 report one.
TEST(ShiftMayChange, FormulasOutOfTheWay) {
    const xl::Shift rows{"Sheet1", Axis::rows, 20, 5};
    EXPECT_FALSE(xl::shift_may_change("=SUM(A1:A19)*B3", "Sheet1", rows));  // above the insertion
    EXPECT_FALSE(xl::shift_may_change("=A20+B300", "Sheet2", rows));        // another sheet's own cells
    EXPECT_FALSE(xl::shift_may_change("=SUM(B:B)", "Sheet1", rows));         // a whole column stays whole
    EXPECT_FALSE(xl::shift_may_change("=A30", "Sheet1", {"Sheet1", Axis::rows, 20, 0}));
    EXPECT_TRUE(xl::shift_may_change("=SUM(A1:A20)", "Sheet1", rows));
    EXPECT_TRUE(xl::shift_may_change("=Sheet1!A25", "Sheet2", rows));
    EXPECT_TRUE(xl::shift_may_change("=A1", "Sheet1", {"Sheet1", Axis::columns, 1, 1}));
}

// A copy by rows and columns moves only the parts without a dollar, and a part moved above row 1
// or left of column A becomes #REF!. When the moved corners cross they are reordered: in A$5:A6
// moved up three, A6 becomes A3 while A$5 stays, giving A3:A$5. A row range moves only by rows and
// a column range only by columns.
TEST(MoveRelativeReferences, CopyRebasesRelativeParts) {
    struct Case {
        const char* formula;
        int rows, columns;
        const char* copied;
    } cases[] = {
        {"=A1+$B$2+C$3+$D4", 2, 1, "=B3+$B$2+D$3+$D6"},
        {"=SUM(A1:A3)", 1, 0, "=SUM(A2:A4)"},
        {"=E8+F8-G8", 1, 0, "=E9+F9-G9"},
        {"=A1", -1, 0, "=#REF!"},
        {"=B2", 0, -2, "=#REF!"},
        {"=Sheet2!A1", 1, 1, "=Sheet2!B2"},
        {"=SUM(A$5:A6)", -3, 0, "=SUM(A3:A$5)"},  // the corners trade places
        {"=\"A1\"&A1", 1, 0, "=\"A1\"&A2"},
        {"=SUM(B:B)", 5, 1, "=SUM(C:C)"},
        {"=SUM($B:$B)", 5, 1, "=SUM($B:$B)"},
        {"=SUM(2:3)", 2, 7, "=SUM(4:5)"},
        {"=SUMIF(C6:C20,\"借\",F6:F20)-SUMIF(C6:C20,\"贷\",F6:F20)", 0, 1,
         "=SUMIF(D6:D20,\"借\",G6:G20)-SUMIF(D6:D20,\"贷\",G6:G20)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xl::move_relative_references(c.formula, c.rows, c.columns), c.copied) << c.formula;
}

// Only references qualified with the old name change, whether quoted or not and in any case.
// Sheet10, string literals and other workbooks are left alone, and the new name is quoted where it
// needs to be.
TEST(RenameSheetReferences, QualifiedReferencesFollowTheName) {
    struct Case {
        const char* formula;
        const char* renamed;
    } cases[] = {
        {"=Sheet1!A1+sheet1!B2+Sheet10!C3+'Sheet1'!D4+E5",
         "='My Sheet'!A1+'My Sheet'!B2+Sheet10!C3+'My Sheet'!D4+E5"},
        {"=\"Sheet1!A1\"", "=\"Sheet1!A1\""},
        {"=[1]Sheet1!A1", "=[1]Sheet1!A1"},
        {"Sheet1!$1:$3", "'My Sheet'!$1:$3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xl::rename_sheet_references(c.formula, "Sheet1", "My Sheet"), c.renamed) << c.formula;
    // A new name that needs no quotes is written bare, and the old quoted name is matched ignoring
    // case.
    EXPECT_EQ(xl::rename_sheet_references("='My Sheet'!A1", "my sheet", "审定表"), "=审定表!A1");
}

// Several sheets renamed at once: each reference follows its own sheet only
// once, so two sheets may trade names.
TEST(RenameSheetReferences, SeveralAtOnceEachReferenceOnce) {
    // Two of these sheets swap names, so each reference must be renamed once against the whole
    // list, not once per rename in turn.
    const std::vector<std::pair<std::string, std::string>> renames = {
        {"甲", "乙"}, {"乙", "甲"}, {"成本 明细", "三_成本 明细"}, {"Sheet2", "负债"}};
    struct Case {
        const char* formula;
        const char* renamed;
    } cases[] = {
        {"=甲!A1+乙!B2", "=乙!A1+甲!B2"},
        {"=SUM('成本 明细'!B1:B3)&Sheet2!A1&sheet2!$C$4", "=SUM('三_成本 明细'!B1:B3)&负债!A1&负债!$C$4"},
        {"=丙!A1+[1]甲!A1+\"甲!A1\"", "=丙!A1+[1]甲!A1+\"甲!A1\""},
    };
    for (const auto& c : cases) EXPECT_EQ(xl::rename_sheet_references(c.formula, renames), c.renamed) << c.formula;
}

// Sheets stacked onto one sheet: 甲 (rows 1..10) from row 1 and 乙 (rows
// 1..5) from row 11, each one column to the right. A reference follows its
// cells, "$" or not; one that cannot gives no formula.
TEST(RelocateReferences, ReferencesFollowTheirCellsIntoTheBlocks) {
    // Going by the cases, each Relocation gives a sheet, its row count, and the row and column
    // offsets of its block. So 乙!B2 lands at row 2+10 and column 2+1, which is C12. References
    // come out unqualified because every block sits on one sheet.
    const std::vector<xl::Relocation> blocks = {{"甲", 10, 0, 1}, {"乙", 5, 10, 1}};
    struct Case {
        const char* host;
        const char* formula;
        std::optional<std::string> relocated;
    } cases[] = {
        {"甲", "=乙!B2*2", "=C12*2"},
        {"甲", "=SUM(乙!B2:B3)", "=SUM(C12:C13)"},
        {"甲", "=SUM('乙'!$B$2:B5)+甲!A1", "=SUM($C$12:C15)+B1"},
        {"乙", "=B2+$A$1", "=C12+$B$11"},  // the host's own cells, absolute ones too
        {"乙", "=B2&\"乙!B2\"", "=C12&\"乙!B2\""},
        {"甲", "=SUM(乙!B2:B6)", std::nullopt},  // row 6 lies in no block of 乙
        {"甲", "=SUM(乙!B:B)", std::nullopt},
        {"甲", "=SUM(乙!2:2)", std::nullopt},
        {"甲", "=丙!B2+乙!B2", std::nullopt},  // 丙 was not stacked
        {"甲", "=[1]乙!B2", std::nullopt},
        {"甲", "=乙!XFD1", std::nullopt},  // pushed off the sheet
        {"甲", "=ROUND(1.5,0)", "=ROUND(1.5,0)"},
    };
    // std::nullopt means the formula cannot be carried over. This happens for a range running past
    // its sheet's block, a whole row or column, a sheet that was not stacked, another workbook, or
    // a cell pushed off the sheet.
    for (const auto& c : cases)
        EXPECT_EQ(xl::relocate_references(c.formula, c.host, blocks), c.relocated) << c.host << " " << c.formula;
}

}  // namespace
