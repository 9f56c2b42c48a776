#pragma once
// Worksheet helpers (unit clspmq): column conversions that prepare an input
// sheet's column before it is read, and what the working-paper fillers use:
// header placeholders, direction signs, column letters, typed cell writes,
// the audited-figure and SUMIF total formulas and the hidden header row.

#include "engine/project_info.h"

#include <optional>
#include <string>
#include <string_view>

namespace xl {
class Workbook;
class Worksheet;
struct Value;
}

namespace engine {

class pmqEXCEL {
public:
    // The interior colour that marks a text found in an amount column.
    static constexpr int kTextInNumberColour = 15773696;

    // Every cell of the column from row 2 becomes text, exactly as it was
    // displayed.
    static void ColumnToText(xl::Worksheet& sheet, int column);
    // Blank and "-" cells of the column from row 2 become 0; other texts
    // stay and their cells are coloured kTextInNumberColour.
    static void ColumnToNumber(xl::Worksheet& sheet, int column);
    // Number (20120305) and text cells of the column from row 2 that read
    // as dates become dates; the others keep what was typed.
    static bool ColumnIsDate(xl::Worksheet& sheet, int column);
    // TextToDate of the trimmed text; a date followed by a time of day
    // ("2012-03-05 10:30:00", "2023/2/1 0:00:00") gives its date.
    static std::optional<double> TextToDate(std::string_view text);

    // --- Working-paper headers.
    // Replaces the header placeholders of every sheet with the record's
    // data; nothing at all when the record has no audited unit.
    static void FillPlaceholders(xl::Workbook& book, const xminfo& project);
    static void FillSheetPlaceholders(xl::Workbook& book, int index, const xminfo& project);
    // The placeholder becomes the trimmed value padded with blanks to the
    // placeholder's code page 936 length (a difference of one byte adds
    // none; a longer value is not cut), wherever a cell holds it. An empty
    // value empties the cells that hold only the placeholder. A sheet that
    // refuses (no cells, protected) is left as it is.
    static void ReplaceInSheet(xl::Workbook& book, int index, std::string_view placeholder, std::string_view value);

    // --- Directions: "借" or "贷" after trimming; any other text is neither.
    static bool IsDirection(std::string_view direction);
    // "贷" for "借", "借" for "贷", else empty.
    static std::string OppositeSide(std::string_view direction);
    // "-" for "借", "+" for "贷", else empty.
    static std::string SignByDirection(std::string_view direction);
    // "+" for "借", "-" for "贷", else empty.
    static std::string SignByDirectionRev(std::string_view direction);

    // 1 -> "A", 27 -> "AA".
    static std::string ColumnLetter(int column);

    // Writes the value with its kind into Cells(row, column); nothing for a
    // column below 1 or a value that is not IsWritten.
    static void WriteCell(xl::Worksheet& sheet, int column, int row, const xl::Value& value);
    // False for an empty value or a text of blanks: WriteCell leaves the cell.
    static bool IsWritten(const xl::Value& value);

    // The audited figure of one row: base + c2 - c3 + c4 - c5 for "借",
    // base - c2 + c3 - c4 + c5 for "贷"; columns below 1 are left out.
    // nullopt when a signed column is present and the direction is
    // neither: such a formula would not be valid.
    static std::optional<std::string> CellFormula(int base, int c2, int c3, int c4, int c5, int row,
                                                  std::string_view direction);

    // Two rows under the last row, the amounts of the rows f..last (f =
    // header row + 1) whose direction column holds the direction minus
    // those holding the opposite one; SumifFormula also puts a reference to
    // that total two rows further down. Nothing when either column is below
    // 1 or the direction is neither (a total needs a side).
    static void SumifFormula(xl::Worksheet& sheet, int last_row, int amount_column, int direction_column,
                             int header_row, std::string_view direction);
    static void SumifFormulaPair(xl::Worksheet& sheet, int last_row, int amount_column, int direction_column,
                                 int header_row, std::string_view direction);
    // Two rows under the last row, the plain sum of the rows f..last: a
    // debit or credit movement column adds up whatever the rows' sides, so
    // that opening + debits - credits still gives the closing total when a
    // contra account shares the paper.
    static void SumFormula(xl::Worksheet& sheet, int last_row, int amount_column, int header_row);

    // The template's hidden keyword row: the first row r of 4..10 whose
    // height is below 1 point and whose next row is empty in column B or
    // holds a single backslash there; -1 when there is none.
    static int FindHeaderRow(xl::Worksheet& sheet);
};

// The bodies of ColumnToNumber (mark_text) and ColumnIsDate, shared with
// the export copier; DateTextsToDates is false when the sheet has no row
// below its header.
void BlankAmountsToZero(xl::Worksheet& sheet, int column, bool mark_text);
bool DateTextsToDates(xl::Worksheet& sheet, int column);
// Their rule on one value, for an import that reads the cells itself: true
// when the value changed.
bool BlankAmountToZero(xl::Value& value);
bool DateTextToDate(xl::Value& value);

// The last row of the sheet's used range (a used range may start below
// row 1); 0 on a sheet without any cell.
int LastUsedRow(xl::Worksheet& sheet);
int LastUsedColumn(xl::Worksheet& sheet);

}  // namespace engine
