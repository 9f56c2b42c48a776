#pragma once
// A1 addresses: column letters, cell references with "$" flags, ranges of
// cells, whole rows ("3:5") and whole columns ("B:D"), and sheet-qualified
// references ('My Sheet'!A1). Parsing throws xl::Error on bad input.

#include "xl/error.h"

#include <optional>
#include <string>
#include <string_view>

namespace xl {

inline constexpr int max_rows = 1048576;
inline constexpr int max_columns = 16384;

// 1 -> "A", 27 -> "AA", 16384 -> "XFD". Throws outside 1..max_columns.
std::string column_letters(int column);
// "A" -> 1, "xfd" -> 16384 (either case). Throws on anything else.
int column_number(std::string_view letters);

struct CellRef {
    int row = 1;
    int column = 1;
    bool row_absolute = false;
    bool column_absolute = false;
    bool operator==(const CellRef&) const = default;
};

// A block of cells. Whole rows and whole columns keep their kind so that they
// format back as "3:5" and "B:D"; their other dimension spans the sheet.
// Corners are normalised: first is the top-left, last the bottom-right (a
// corner's "$" flag travels with its row or column).
struct RangeRef {
    enum class Kind { cells, rows, columns };
    Kind kind = Kind::cells;
    CellRef first;
    CellRef last;
    bool operator==(const RangeRef&) const = default;

    int rows() const { return last.row - first.row + 1; }
    int columns() const { return last.column - first.column + 1; }
    bool single_cell() const { return kind == Kind::cells && first.row == last.row && first.column == last.column; }
};

// A range on a named sheet; sheet is empty when the text named none.
struct Reference {
    std::string sheet;
    RangeRef range;
    bool operator==(const Reference&) const = default;
};

// "A1", "$B$7", "c3" (letters in either case).
CellRef parse_cell(std::string_view text);
// "A1", "A1:C3", "C3:A1" (normalised), "3:5", "$1:$3", "B:D".
RangeRef parse_range(std::string_view text);
// The same, with nullopt for text that is not a range.
std::optional<RangeRef> try_parse_range(std::string_view text);
// A range with an optional sheet: "Sheet1!A1:B2", "'My Sheet'!$1:$3".
Reference parse_reference(std::string_view text);

// "A1", "$A$1" as the flags say.
std::string format_cell(const CellRef& cell);
// "A1" for one cell, "A1:C3", "3:5", "B:D".
std::string format_range(const RangeRef& range);
// The range, prefixed by the (quoted when needed) sheet name and "!".
std::string format_reference(const Reference& reference);

// Builders for the common shapes.
RangeRef cell_range(int row, int column);
RangeRef cell_range(int first_row, int first_column, int last_row, int last_column);
RangeRef row_range(int first_row, int last_row);
RangeRef column_range(int first_column, int last_column);
// The range with first top-left and last bottom-right, each "$" flag kept
// with its row or column.
RangeRef normalised(RangeRef range);
// The same range with every row and column flag set ("$A$1:$C$3").
RangeRef absolute(RangeRef range);

// A sheet name as it stands before "!" in a formula: bare when it is a plain
// name (letters, digits, "_", ".", CJK; not starting with a digit and not
// readable as a cell reference), otherwise in single quotes with inner
// quotes doubled.
std::string quote_sheet_name(std::string_view name);

}  // namespace xl
