// What a user does to blocks of cells: copy, cut and paste inside the
// application and as text with other programs, typing, clearing, undo and
// redo, and the selection the window works on.

#include "fixtures.h"
#include "xl/book_data.h"
#include "xl/clipboard.h"
#include "xl/undo.h"
#include "xl/xl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

class Clipboard : public testing::Test {
protected:
    xl::Application app;
    xl::UndoHistory undo{app};
    xl::Workbook& book = app.workbooks().add();
    xl::Worksheet& sheet = book.sheets().item(1);

    // What the formula bar shows for each cell of a block, row by row.
    std::vector<std::string> formulas(xl::Worksheet& on, const std::string& address) {
        std::vector<std::string> out;
        const xl::Range block = on.range(address);
        for (int r = 1; r <= block.row_count(); ++r)
            for (int c = 1; c <= block.column_count(); ++c) out.push_back(block.cells(r, c).formula());
        return out;
    }
};

// A block pasted into another workbook keeps each cell as it is: a text
// that looks like a number stays that text, a number keeps its format, a
// cell its fill and font, merges stay merged, and relative references
// move with the formula while "$" parts stay.
TEST_F(Clipboard, PastedCellsKeepTheirValuesKindsFormatsStylesAndMergesInAnotherWorkbook) {
    sheet.range("A1").set_value(xl::Value::of_text("1122.0010"));
    sheet.range("B1").set_value(1234.5);
    sheet.range("B1").set_number_format("#,##0.00");
    sheet.range("B1").set_interior_color(15769326);
    sheet.range("B1").set_bold(true);
    sheet.range("A2").set_formula("=B1*2+$B$1");
    sheet.range("B2").set_value(xl::Value::of_date(45306));
    sheet.range("A3:B3").merge();
    sheet.range("A3").set_value("合计");
    xl::Worksheet& other = app.workbooks().add().sheets().item(1);

    const xl::Range pasted = xl::paste_cells(sheet.range("A1:B3"), other.range("C5"), undo);

    EXPECT_EQ(pasted.address(), "$C$5:$D$7");
    EXPECT_EQ(other.range("C5").value(), xl::Value::of_text("1122.0010"));
    EXPECT_EQ(other.range("D5").value(), xl::Value::of_number(1234.5));
    EXPECT_EQ(other.range("D5").text(), "1,234.50");
    EXPECT_EQ(other.range("D5").interior_color(), 15769326);
    EXPECT_TRUE(other.range("D5").font().bold);
    EXPECT_EQ(other.range("C6").formula(), "=D5*2+$B$1");
    EXPECT_EQ(other.range("C6").value(), xl::Value::of_number(2469));
    EXPECT_EQ(other.range("D6").value(), xl::Value::of_date(45306));
    EXPECT_EQ(other.range("C7").merge_area().address(), "$C$7:$D$7");
    EXPECT_EQ(other.range("C7").value().text, "合计");
}

// References move as a spreadsheet moves them when a formula is copied
// from B2 to D5, three rows down and two columns right.
TEST_F(Clipboard, PastedFormulasMoveTheirRelativeReferences) {
    struct Case {
        const char* formula;
        const char* at_d5;
    };
    const Case cases[] = {
        {"=A1+1", "=C4+1"},
        {"=$A1", "=$A4"},
        {"=A$1", "=C$1"},
        {"=$A$1", "=$A$1"},
        {"=SUM(A1:B2)", "=SUM(C4:D5)"},
        {"=SUM(A:A)", "=SUM(C:C)"},
        {"=Sheet2!A1", "=Sheet2!C4"},
        {"=\"A1\"&A1", "=\"A1\"&C4"},
    };
    for (const Case& c : cases) {
        sheet.range("B2").set_formula(c.formula);
        xl::paste_cells(sheet.range("B2"), sheet.range("D5"), undo);
        EXPECT_EQ(sheet.range("D5").formula(), c.at_d5) << c.formula;
    }
    // Moved off the sheet's top.
    sheet.range("B2").set_formula("=A1");
    xl::paste_cells(sheet.range("B2"), sheet.range("A1"), undo);
    EXPECT_EQ(sheet.range("A1").formula(), "=#REF!");
}

// Cut and paste moves the cells: whatever pointed at them points where
// they went (formulas on this and other sheets, defined names), the moved
// formulas keep pointing where they pointed, and the source is empty. One
// undo puts all of it back; redo moves it again.
TEST_F(Clipboard, CutMovesTheCellsAndWhatPointsAtThemFollowsUntilUndone) {
    xl::Worksheet& other = book.sheets().add_after(sheet);
    sheet.range("A1").set_value(10.0);
    sheet.range("A2").set_formula("=A1*2+D1");
    sheet.range("D1").set_value(1.0);
    sheet.range("B1").set_formula("=SUM(A1:A2)");
    sheet.range("B2").set_formula("=A1:A3");
    other.range("A1").set_formula("=Sheet1!A1");
    book.data().names.push_back({"期初", -1, "Sheet1!$A$1", false});

    const xl::Range moved = xl::move_cells(sheet.range("A1:A2"), sheet.range("C5"), undo);

    EXPECT_EQ(moved.address(), "$C$5:$C$6");
    EXPECT_EQ(formulas(sheet, "A1:A2"), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(sheet.range("C5").value(), xl::Value::of_number(10));
    EXPECT_EQ(sheet.range("C6").formula(), "=C5*2+D1");
    EXPECT_EQ(sheet.range("B1").formula(), "=SUM(C5:C6)");
    EXPECT_EQ(sheet.range("B1").value(), xl::Value::of_number(31));
    EXPECT_EQ(sheet.range("B2").formula(), "=A1:A3") << "a reference reaching out of the block stays";
    EXPECT_EQ(other.range("A1").formula(), "=Sheet1!C5");
    EXPECT_EQ(book.data().names[0].formula, "Sheet1!$C$5");

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(formulas(sheet, "A1:A2"), (std::vector<std::string>{"10", "=A1*2+D1"}));
    EXPECT_EQ(sheet.range("C5").formula(), "");
    EXPECT_EQ(sheet.range("B1").formula(), "=SUM(A1:A2)");
    EXPECT_EQ(sheet.range("B1").value(), xl::Value::of_number(31));
    EXPECT_EQ(other.range("A1").formula(), "=Sheet1!A1");
    EXPECT_EQ(book.data().names[0].formula, "Sheet1!$A$1");

    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(sheet.range("C6").formula(), "=C5*2+D1");
    EXPECT_EQ(other.range("A1").formula(), "=Sheet1!C5");
    EXPECT_EQ(sheet.range("A1").formula(), "");
}

// Cut to another sheet: the moved formulas name the sheet they came from
// for the cells that stayed, and the formulas left behind name the sheet
// the cells went to.
TEST_F(Clipboard, CutToAnotherSheetQualifiesTheReferencesThatCrossSheets) {
    xl::Worksheet& other = book.sheets().add_after(sheet);
    sheet.range("A1").set_value(3.0);
    sheet.range("A2").set_formula("=A1*2+D1");
    sheet.range("D1").set_value(1.0);
    sheet.range("B1").set_formula("=A1+1");

    xl::move_cells(sheet.range("A1:A2"), other.range("B2"), undo);

    EXPECT_EQ(other.range("B3").formula(), "=B2*2+Sheet1!D1");
    EXPECT_EQ(other.range("B3").value(), xl::Value::of_number(7));
    EXPECT_EQ(sheet.range("B1").formula(), "=Sheet2!B2+1");
    EXPECT_EQ(sheet.range("B1").value(), xl::Value::of_number(4));
}

// Text from another program is read field by field as typing reads it; a
// column formatted as text keeps its codes with their zeros; quoted fields
// carry tabs and line breaks; an empty field empties its cell; the block
// filled starts at the destination and is as wide as the longest row.
TEST_F(Clipboard, PastedTextIsReadAsTypedInput) {
    sheet.range("A:A").set_number_format("@");
    sheet.range("C3").set_value("旧值");
    const xl::Range block = xl::paste_text(sheet.range("A2"),
                                           "1122.0010\t1,234.56\t\t2024-01-15\n"
                                           "001\t(500)\t=B2*2\t\"多\t行\n文本\"\r\n"
                                           "\"说\"\"明\"\n"
                                           "0088\t2024年1月15日\n",
                                           undo);
    EXPECT_EQ(block.address(), "$A$2:$D$5");
    EXPECT_EQ(sheet.range("A2").value(), xl::Value::of_text("1122.0010"));
    EXPECT_EQ(sheet.range("A3").value(), xl::Value::of_text("001"));
    EXPECT_EQ(sheet.range("B2").value(), xl::Value::of_number(1234.56));
    EXPECT_EQ(sheet.range("B2").number_format(), "#,##0.00");
    EXPECT_EQ(sheet.range("B3").value(), xl::Value::of_number(-500));
    EXPECT_EQ(sheet.range("C2").formula(), "");
    EXPECT_EQ(sheet.range("C3").formula(), "=B2*2");
    EXPECT_EQ(sheet.range("C3").value(), xl::Value::of_number(2469.12));
    EXPECT_EQ(sheet.range("D2").value().kind, xl::ValueKind::date);
    EXPECT_EQ(sheet.range("D3").value(), xl::Value::of_text("多\t行\n文本"));
    EXPECT_EQ(sheet.range("A4").value(), xl::Value::of_text("说\"明"));
    // Below the sheet's cells as among them.
    EXPECT_EQ(sheet.range("A5").value(), xl::Value::of_text("0088"));
    EXPECT_EQ(sheet.range("B5").value(), sheet.range("D2").value());
    EXPECT_EQ(sheet.range("B5").text(), "2024年1月15日");

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(formulas(sheet, "A2:D5"),
              (std::vector<std::string>{"", "", "", "", "", "", "旧值", "", "", "", "", "", "", "", "", ""}));
}

// Many rows land in order, each where it belongs, formulas and values alike.
TEST_F(Clipboard, ManyPastedRowsLandInOrder) {
    sheet.range("B1").set_value("表头");
    std::string text;
    const int rows = 50000;
    for (int i = 1; i <= rows; ++i) text += std::to_string(i) + "\t=A" + std::to_string(i) + "*2\t行" + std::to_string(i) + "\n";
    const xl::Range block = xl::paste_text(sheet.range("A1"), text, undo);
    EXPECT_EQ(block.address(), "$A$1:$C$50000");
    for (int i : {1, 2, 19999, 20000, 20001, 40001, rows}) {
        EXPECT_EQ(sheet.cells(i, 1).value(), xl::Value::of_number(i)) << i;
        EXPECT_EQ(sheet.cells(i, 2).formula(), "=A" + std::to_string(i) + "*2") << i;
        EXPECT_EQ(sheet.cells(i, 2).value(), xl::Value::of_number(2.0 * i)) << i;
        EXPECT_EQ(sheet.cells(i, 3).value(), xl::Value::of_text("行" + std::to_string(i))) << i;
    }
    const auto& stored = sheet.data().rows;
    EXPECT_EQ(stored.size(), std::size_t(rows));
    EXPECT_TRUE(std::is_sorted(stored.begin(), stored.end(),
                               [](const xl::RowData& a, const xl::RowData& b) { return a.index < b.index; }));
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(sheet.range("B1").value(), xl::Value::of_text("表头"));
    EXPECT_EQ(sheet.used_range().address(), "$B$1");
}

// What other programs take: displayed texts, tab-separated, every row as
// wide as the block, quoted where a text holds a tab or line break; the
// HTML marks texts as text.
TEST_F(Clipboard, CopiedTextIsTheDisplayedTextOfEveryCell) {
    sheet.range("A1").set_value(xl::Value::of_text("1122.0010"));
    sheet.range("B1").set_value(1234.5);
    sheet.range("B1").set_number_format("#,##0.00");
    sheet.range("C2").set_formula("=B1*2");
    sheet.range("A3").set_value(xl::Value::of_text("a\tb"));
    EXPECT_EQ(xl::block_text(sheet.range("A1:C3")), "1122.0010\t1,234.50\t\n\t\t2469\n\"a\tb\"\t\t\n");
    // Whole columns end at the last row holding data.
    EXPECT_EQ(xl::block_text(sheet.range("B:B")), "1,234.50\n\n\n");
    const std::string html = xl::block_html(sheet.range("A1:B1"));
    EXPECT_NE(html.find("<td style=\"mso-number-format:'\\@'\">1122.0010</td><td>1,234.50</td>"), std::string::npos)
        << html;
    // What is copied pastes back the same.
    xl::Worksheet& other = app.workbooks().add().sheets().item(1);
    xl::paste_text(other.range("A1"), xl::block_text(sheet.range("A1:C3")), undo);
    EXPECT_EQ(other.range("B1").value(), xl::Value::of_number(1234.5));
    EXPECT_EQ(other.range("A3").value(), xl::Value::of_text("a\tb"));
}

// Each edit is a step: undo puts the cells back and the formulas that read
// them recalculate; redo does it again; a new edit drops what was undone.
TEST_F(Clipboard, UndoAndRedoEditsClearsAndPastesRecalculating) {
    sheet.range("B1").set_formula("=A1*10");
    xl::type_into(sheet.range("A1"), "1", undo);
    xl::type_into(sheet.range("A1"), "50%", undo);
    EXPECT_EQ(sheet.range("B1").value(), xl::Value::of_number(5));
    xl::clear_cells(sheet.range("A1:B1"), undo);
    EXPECT_EQ(sheet.range("B1").formula(), "");

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(sheet.range("B1").value(), xl::Value::of_number(5));
    EXPECT_EQ(sheet.range("A1").text(), "50%");
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(sheet.range("A1").number_format(), "General");
    EXPECT_EQ(sheet.range("B1").value(), xl::Value::of_number(10));
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(sheet.range("B1").value(), xl::Value::of_number(5));
    xl::type_into(sheet.range("A1"), "2", undo);
    EXPECT_FALSE(undo.can_redo());
    EXPECT_EQ(undo.redo(), std::nullopt);
    ASSERT_TRUE(undo.undo());
    ASSERT_TRUE(undo.undo());
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(undo.undo(), std::nullopt);
    EXPECT_EQ(sheet.range("A1").formula(), "");
    EXPECT_EQ(sheet.range("B1").value(), xl::Value::of_number(0));
}

// The history holds the last hundred steps.
TEST_F(Clipboard, UndoReachesBackAHundredSteps) {
    for (int i = 1; i <= int(xl::UndoHistory::depth) + 1; ++i) xl::type_into(sheet.range("A1"), std::to_string(i), undo);
    int undone = 0;
    while (undo.undo()) ++undone;
    EXPECT_EQ(undone, 100);
    EXPECT_EQ(sheet.range("A1").value(), xl::Value::of_number(1));
}

// Undo puts back every kind of cell exactly: values of every kind and
// size, formulas with their values, formats, merges, and the heights of
// whole rows pasted over.
TEST_F(Clipboard, UndoPutsBackEveryKindOfCellExactly) {
    const std::vector<xl::Value> values = {
        xl::Value::of_number(42),       xl::Value::of_number(-1234.56),        xl::Value::of_number(3.14159265358979),
        xl::Value::of_number(-0.0),     xl::Value::of_number(1e300),           xl::Value::of_number(-9007199254740993.0),
        xl::Value::of_boolean(true),    xl::Value::of_error("#N/A"),           xl::Value::of_text("摘要"),
        xl::Value::of_date(45306.5),    xl::Value::of_number(0.01),            xl::Value::of_number(-7),
    };
    for (std::size_t i = 0; i < values.size(); ++i) sheet.cells(int(i) + 1, 1).set_value(values[i]);
    sheet.range("B1").set_formula("=A1+1");
    sheet.range("B2").set_number_format("0.000");
    sheet.range("C1:D2").merge();
    sheet.rows(3).set_row_height(30);
    xl::Worksheet& blank = book.sheets().add_after(sheet);
    blank.rows(3).set_row_height(20);

    xl::paste_cells(blank.range("1:20"), sheet.range("A1"), undo);
    EXPECT_EQ(sheet.range("A1").formula(), "");
    EXPECT_EQ(sheet.rows(3).row_height(), 20);
    ASSERT_TRUE(undo.undo());

    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(sheet.cells(int(i) + 1, 1).value(), values[i]) << i;
    EXPECT_TRUE(std::signbit(sheet.range("A4").value().number));
    EXPECT_EQ(sheet.range("B1").formula(), "=A1+1");
    EXPECT_EQ(sheet.range("B1").value(), xl::Value::of_number(43));
    EXPECT_EQ(sheet.range("B2").number_format(), "0.000");
    EXPECT_EQ(sheet.range("C1").merge_area().address(), "$C$1:$D$2");
    EXPECT_EQ(sheet.rows(3).row_height(), 30);
}

// A step whose workbook was closed is not undone: the history is dropped.
TEST_F(Clipboard, UndoAfterItsWorkbookClosedDropsTheHistory) {
    xl::Workbook& other = app.workbooks().add();
    xl::type_into(sheet.range("A1"), "1", undo);
    xl::type_into(other.sheets().item(1).range("A1"), "2", undo);
    other.close(false);
    EXPECT_EQ(undo.undo(), std::nullopt);
    EXPECT_FALSE(undo.can_undo());
    EXPECT_EQ(sheet.range("A1").value(), xl::Value::of_number(1));
}

// A workbook as another program writes array formulas: 1, 2, 3 in A1:A3,
// {=SUM($A1:$A3*2)} alone in C1 and {=$A1:$A3*2} over E1:E3, their cells
// formatted (so that a cleared cell stays stored).
std::filesystem::path array_book(const std::string& test) {
    const auto path = xltest::scratch_dir(test) / "arrays.xlsx";
    xl::Application app;
    xl::Worksheet& sheet = app.workbooks().add().sheets().item(1);
    for (int r = 1; r <= 3; ++r) sheet.cells(r, 1).set_value(double(r));
    sheet.range("C1").set_formula("=SUM($A1:$A3*2)");
    sheet.range("E1:E3").set_value("0");
    sheet.range("E1").set_formula("=$A1:$A3*2");
    sheet.range("C1:E3").set_number_format("0.00");
    sheet.workbook().save_as(path);
    xltest::openpyxl("arrays " + path.string() + " C1 E1:E3");
    return path;
}

// A workbook opened in an application of its own, with an undo history.
struct Opened {
    explicit Opened(const std::filesystem::path& path) : book(app.workbooks().open(path)) {}
    xl::Application app;
    xl::UndoHistory undo{app};
    xl::Workbook& book;
    xl::Worksheet& sheet = book.sheets().item(1);
};

// The array formulas of a saved workbook as the second reader lists them:
// "cell block formula" lines.
std::string saved_arrays(xl::Workbook& book, const std::string& name) {
    const auto path = book.path().parent_path() / name;
    book.save_as(path);
    std::string listed;
    const std::string lines = xltest::openpyxl("array_formulas " + path.string());
    for (std::size_t at = 0; at < lines.size();) {
        const std::size_t end = lines.find('\n', at);
        std::string line = lines.substr(at, end - at);
        line = line.substr(line.find('\t', line.find('\t') + 1) + 1);  // without "array" and the sheet
        std::replace(line.begin(), line.end(), '\t', ' ');
        listed += line + "\n";
        at = end + 1;
    }
    return listed;
}

// An array formula cleared is gone: whatever then puts a plain formula
// into its cells (the host's paste, text from another program, a paste of
// formulas only, typing) gives a formula of one value, saved as one.
TEST(ClipboardArrays, AClearedArrayFormulaStaysGoneWhenAFormulaIsPastedThere) {
    const auto path = array_book("array_cleared");
    using Paste = std::function<void(const xl::Range& from, const xl::Range& to, xl::UndoHistory& undo)>;
    const std::pair<const char*, Paste> pastes[] = {
        {"cells", [](const xl::Range& from, const xl::Range& to, xl::UndoHistory& undo) { xl::paste_cells(from, to, undo); }},
        {"text", [](const xl::Range&, const xl::Range& to, xl::UndoHistory& undo) { xl::paste_text(to, "=$A1+10", undo); }},
        {"formulas",
         [](const xl::Range& from, const xl::Range& to, xl::UndoHistory&) {
             from.copy();
             to.paste_special(xl::PasteType::formulas);
         }},
        {"typing", [](const xl::Range&, const xl::Range& to, xl::UndoHistory& undo) { xl::type_into(to, "=$A1+10", undo); }},
    };
    for (const auto& [how, paste] : pastes) {
        Opened opened(path);
        xl::Worksheet& sheet = opened.sheet;
        sheet.range("G1").set_formula("=$A1+10");
        xl::clear_cells(sheet.range("C1:E3"), opened.undo);
        paste(sheet.range("G1"), sheet.range("C1"), opened.undo);
        paste(sheet.range("G1"), sheet.range("E1"), opened.undo);
        EXPECT_EQ(sheet.range("C1").formula(), "=$A1+10") << how;
        EXPECT_EQ(sheet.range("E1").value(), xl::Value::of_number(11)) << how;
        EXPECT_EQ(saved_arrays(opened.book, std::string(how) + ".xlsx"), "") << how;
    }
}

// Undoing a clear puts an array formula back whole, block and all.
TEST(ClipboardArrays, UndoPutsBackAnArrayFormulaWithItsBlock) {
    Opened opened(array_book("array_undo"));
    xl::Worksheet& sheet = opened.sheet;
    xl::clear_cells(sheet.range("C1:E3"), opened.undo);
    ASSERT_TRUE(opened.undo.undo());
    EXPECT_EQ(sheet.range("C1").value(), xl::Value::of_number(12));
    EXPECT_EQ(sheet.range("E3").value(), xl::Value::of_number(6));
    EXPECT_EQ(saved_arrays(opened.book, "undone.xlsx"), "C1 C1 =SUM($A1:$A3*2)\nE1 E1:E3 =$A1:$A3*2\n");
}

// A copied array formula stays one where it lands, over as much of its
// block as the copy brings: copied whole it keeps its block, copied in
// part the block is cut to the part; cut and pasted, it moves whole.
TEST(ClipboardArrays, APastedArrayFormulaKeepsTheBlockTheCopyBrings) {
    Opened opened(array_book("array_copied"));
    xl::Worksheet& sheet = opened.sheet;
    xl::UndoHistory& undo = opened.undo;
    // As the window shows the sheet: its formulas worked out first.
    ASSERT_EQ(sheet.range("E1:E3").values().at(3, 1), xl::Value::of_number(6));
    xl::paste_cells(sheet.range("E1:E3"), sheet.range("G1"), undo);
    xl::paste_cells(sheet.range("E1:E2"), sheet.range("H1"), undo);
    xl::paste_cells(sheet.range("C1"), sheet.range("I1"), undo);
    xl::move_cells(sheet.range("E1:E3"), sheet.range("J2"), undo);
    EXPECT_EQ(sheet.range("G3").value(), xl::Value::of_number(6));
    EXPECT_EQ(sheet.range("H2").value(), xl::Value::of_number(4));
    EXPECT_EQ(sheet.range("I1").value(), xl::Value::of_number(12)) << "still summed as an array";
    EXPECT_EQ(sheet.range("J4").value(), xl::Value::of_number(6));
    EXPECT_EQ(saved_arrays(opened.book, "copied.xlsx"), "C1 C1 =SUM($A1:$A3*2)\n"
                                                        "G1 G1:G3 =$A1:$A3*2\n"
                                                        "H1 H1:H2 =$A1:$A3*2\n"
                                                        "I1 I1 =SUM($A1:$A3*2)\n"
                                                        "J2 J2:J4 =$A1:$A3*2\n");
}

// An edit that would change an array formula's block in part is refused,
// as a spreadsheet refuses it, and changes nothing: typing into a cell of
// the block, Delete, a paste or a cut over part of it, a cut of part of
// it, and the automation model's writes alike. The undo history gains no
// step.
TEST(ClipboardArrays, AnEditOfPartOfAnArrayFormulasBlockIsRefusedAndChangesNothing) {
    const auto path = array_book("array_refused");
    using Edit = std::function<void(xl::Worksheet& sheet, xl::UndoHistory& undo)>;
    const std::pair<const char*, Edit> edits[] = {
        {"typing into a cell", [](xl::Worksheet& s, xl::UndoHistory& u) { xl::type_into(s.range("E2"), "5", u); }},
        {"typing over its formula", [](xl::Worksheet& s, xl::UndoHistory& u) { xl::type_into(s.range("E1"), "=1", u); }},
        {"clearing part", [](xl::Worksheet& s, xl::UndoHistory& u) { xl::clear_cells(s.range("E2:E3"), u); }},
        {"clearing across its edge", [](xl::Worksheet& s, xl::UndoHistory& u) { xl::clear_cells(s.range("D2:F2"), u); }},
        {"pasting over part", [](xl::Worksheet& s, xl::UndoHistory& u) { xl::paste_cells(s.range("G1:G2"), s.range("E2"), u); }},
        {"pasting the block one row down", [](xl::Worksheet& s, xl::UndoHistory& u) { xl::paste_cells(s.range("E1:E3"), s.range("E2"), u); }},
        {"pasting text over part", [](xl::Worksheet& s, xl::UndoHistory& u) { xl::paste_text(s.range("E3"), "1\n2\n", u); }},
        {"cutting part", [](xl::Worksheet& s, xl::UndoHistory& u) { xl::move_cells(s.range("E2:E3"), s.range("H1"), u); }},
        {"cutting onto part", [](xl::Worksheet& s, xl::UndoHistory& u) { xl::move_cells(s.range("G1"), s.range("E3"), u); }},
        {"cutting the head onto the block", [](xl::Worksheet& s, xl::UndoHistory& u) { xl::move_cells(s.range("E1"), s.range("E2"), u); }},
        {"writing a value", [](xl::Worksheet& s, xl::UndoHistory&) { s.range("E2").set_value(5.0); }},
        {"writing a formula", [](xl::Worksheet& s, xl::UndoHistory&) { s.range("E1").set_formula("=1"); }},
        {"writing values", [](xl::Worksheet& s, xl::UndoHistory&) { s.range("E1").set_values(xl::Block(2, 1)); }},
        {"clearing contents", [](xl::Worksheet& s, xl::UndoHistory&) { s.range("E3").clear_contents(); }},
        {"copying over part", [](xl::Worksheet& s, xl::UndoHistory&) { s.range("G1").copy(s.range("E2")); }},
        {"pasting values over part",
         [](xl::Worksheet& s, xl::UndoHistory&) {
             s.range("G1").copy();
             s.range("E2").paste_special(xl::PasteType::values);
         }},
        {"merging part", [](xl::Worksheet& s, xl::UndoHistory&) { s.range("E2:F2").merge(); }},
    };
    for (const auto& [how, edit] : edits) {
        Opened opened(path);
        xl::Worksheet& sheet = opened.sheet;
        sheet.range("G1:G2").set_value("7");
        try {
            edit(sheet, opened.undo);
            ADD_FAILURE() << how << ": not refused";
        } catch (const xl::Error& e) {
            EXPECT_STREQ(e.what(), "不能更改数组的某一部分。") << how;
        }
        EXPECT_FALSE(opened.undo.can_undo()) << how;
        EXPECT_EQ(sheet.range("E1").formula(), "=$A1:$A3*2") << how;
        const xl::Block values = sheet.range("E1:F3").values();
        for (int r = 1; r <= 3; ++r) {
            EXPECT_EQ(values.at(r, 1), xl::Value::of_number(2.0 * r)) << how;
            EXPECT_TRUE(values.at(r, 2).empty()) << how;
        }
        EXPECT_EQ(sheet.range("H1").formula(), "") << how;
        EXPECT_FALSE(sheet.range("E2").merge_cells()) << how;
    }
}

// An edit over the whole of an array formula's block changes it whole: a
// formula typed over one alone in its cell, a cut that lands the block
// over itself, a paste or a write over it and beyond.
TEST(ClipboardArrays, AnEditOverAWholeBlockChangesItWhole) {
    const auto path = array_book("array_whole");
    using Edit = std::function<void(xl::Worksheet& sheet, xl::UndoHistory& undo)>;
    struct Case {
        const char* how;
        Edit edit;
        const char* arrays;  // as saved
    };
    const Case cases[] = {
        {"typing over a formula alone in its block",
         [](xl::Worksheet& s, xl::UndoHistory& u) { xl::type_into(s.range("C1"), "=1+1", u); }, "E1 E1:E3 =$A1:$A3*2\n"},
        {"cutting the block one row down",
         [](xl::Worksheet& s, xl::UndoHistory& u) { xl::move_cells(s.range("E1:E3"), s.range("E2"), u); },
         "C1 C1 =SUM($A1:$A3*2)\nE2 E2:E4 =$A1:$A3*2\n"},
        {"pasting over it and beyond",
         [](xl::Worksheet& s, xl::UndoHistory& u) { xl::paste_cells(s.range("G1:G4"), s.range("E1"), u); },
         "C1 C1 =SUM($A1:$A3*2)\n"},
        {"writing over it and beyond", [](xl::Worksheet& s, xl::UndoHistory&) { s.range("C1:E4").set_value(0.0); }, ""},
    };
    for (const Case& c : cases) {
        Opened opened(path);
        c.edit(opened.sheet, opened.undo);
        EXPECT_EQ(saved_arrays(opened.book, "whole.xlsx"), c.arrays) << c.how;
    }
}

// Every cell of an array formula's block shows the formula's value from
// the first read on, whichever of its cells is read first: once its
// workbook is opened, once the block is pasted into another workbook, and
// once it is pasted over the same formula in a workbook already worked out.
TEST(ClipboardArrays, EveryCellOfAnArrayFormulasBlockShowsItsValueAtTheFirstRead) {
    const auto path = array_book("array_first_read");
    const auto same_path = path.parent_path() / "same.xlsx";
    std::filesystem::copy_file(path, same_path);
    xl::Application app;
    xl::UndoHistory undo{app};
    xl::Worksheet& opened = app.workbooks().open(path).sheets().item(1);
    EXPECT_EQ(opened.range("E3").value(), xl::Value::of_number(6)) << "opened";

    xl::Worksheet& fresh = app.workbooks().add().sheets().item(1);
    xl::Worksheet& same = app.workbooks().open(same_path).sheets().item(1);
    for (int r = 1; r <= 3; ++r) {
        fresh.cells(r, 1).set_value(10.0 * r);
        same.cells(r, 1).set_value(10.0 * r);
    }
    ASSERT_EQ(same.range("E1:E3").values().at(3, 1), xl::Value::of_number(60));
    xl::paste_cells(opened.range("E1:E3"), fresh.range("E1"), undo);
    xl::paste_cells(opened.range("E1:E3"), same.range("E1"), undo);
    EXPECT_EQ(fresh.range("E3").value(), xl::Value::of_number(60)) << "pasted into a new workbook";
    EXPECT_EQ(same.range("E3").value(), xl::Value::of_number(60)) << "pasted over the same formula";
}

// Ctrl and an arrow: to the end of a run of filled cells, else to the next
// filled cell, else to the sheet's edge.
TEST_F(Clipboard, EndGoesToTheEdgeOfTheData) {
    for (const char* filled : {"B2", "B3", "B4", "B8", "D2", "F2"}) sheet.range(filled).set_value("x");
    struct Case {
        const char* from;
        xl::Direction direction;
        const char* to;
    };
    const Case cases[] = {
        {"B2", xl::Direction::down, "$B$4"},  {"B4", xl::Direction::down, "$B$8"},
        {"B8", xl::Direction::down, "$B$1048576"}, {"B1", xl::Direction::down, "$B$2"},
        {"B8", xl::Direction::up, "$B$4"},    {"B2", xl::Direction::up, "$B$1"},
        {"B2", xl::Direction::right, "$D$2"}, {"D2", xl::Direction::right, "$F$2"},
        {"F2", xl::Direction::right, "$XFD$2"}, {"F2", xl::Direction::left, "$D$2"},
        {"A1", xl::Direction::left, "$A$1"},
    };
    for (const Case& c : cases) EXPECT_EQ(sheet.range(c.from).end(c.direction).address(), c.to) << c.from;
}

// The selection is a block holding the active cell; activating a cell
// inside it keeps it, outside it selects that cell alone.
TEST_F(Clipboard, TheSelectionHoldsTheActiveCell) {
    sheet.range("B2:D5").select();
    EXPECT_EQ(sheet.selection().address(), "$B$2:$D$5");
    EXPECT_EQ(app.active_cell().address(), "$B$2");
    sheet.range("C4").activate();
    EXPECT_EQ(sheet.selection().address(), "$B$2:$D$5");
    EXPECT_EQ(app.active_cell().address(), "$C$4");
    sheet.range("F9").activate();
    EXPECT_EQ(sheet.selection().address(), "$F$9");
}

}  // namespace
