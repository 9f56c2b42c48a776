#pragma once
// Rewriting the references inside formula text: when rows or columns are
// inserted into or deleted from a sheet, when a formula is copied to another
// cell, and when a sheet is renamed. Text in double quotes, function names,
// defined names, numbers and error literals pass through untouched.
// Every function works on a formula with its leading "=" and equally on a
// bare expression such as a defined name's range ('Sheet'!$1:$3).

#include "xl/address.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xl {

// The characters of a word in formula text: names, numbers, cell and
// column parts ("$A$1", "Sheet1", "1.5", Chinese names).
bool is_formula_word_char(char c);
std::size_t formula_word_end(std::string_view formula, std::size_t pos);

// The cell or range reference that starts at pos ("A1", "$B$2:C9", "A:A",
// "3:5"): its end and its cells; none for a function name, a defined name
// or a number.
struct ReferenceAt {
    std::size_t end = 0;
    RangeRef range;
};
std::optional<ReferenceAt> reference_at(std::string_view formula, std::size_t pos);

// Rows or columns inserted into or deleted from one sheet.
// count > 0: count rows (columns) inserted before row (column) at.
// count < 0: -count rows (columns) deleted starting at row (column) at.
struct Shift {
    enum class Axis { rows, columns };
    std::string sheet;
    Axis axis = Axis::rows;
    int at = 1;
    int count = 0;
    // Cells of a block shifted (Insert or Delete of cells): only references
    // lying wholly within lines across_first..across_last of the other axis
    // (the block's columns for a row shift) move. 0: whole lines shift.
    int across_first = 0;
    int across_last = 0;
};

// The formula after the shift, for a formula that lives on sheet
// host_sheet: its unqualified references point into host_sheet, qualified
// ones into the sheet they name (names compared without ASCII case).
// References into the shifted sheet move (absolute and relative alike);
// a range that takes in inserted rows grows, one that loses rows shrinks;
// a reference whose cells are all deleted becomes #REF! (Sheet1!#REF! when
// qualified); one pushed past the sheet's last row or column becomes #REF!.
std::string shift_references(std::string_view formula, std::string_view host_sheet, const Shift& shift);

// False when shift_references certainly leaves the formula as it is, found
// without reading its references: a formula of another sheet that names no
// sheet, or one whose numbers all lie above the shifted rows. A sheet being
// filled row block by row block keeps most of its formulas out of the way.
bool shift_may_change(std::string_view formula, std::string_view host_sheet, const Shift& shift);

// The formula as it reads when copied row_offset rows down and
// column_offset columns right: relative parts move, "$" parts stay. A
// reference moved off the sheet becomes #REF!.
std::string move_relative_references(std::string_view formula, int row_offset, int column_offset);

// Cells of a block cut from one sheet of a workbook and pasted on the same
// or another sheet of it, row_offset rows down and column_offset columns
// right.
struct BlockMove {
    std::string from_sheet;
    RangeRef block;
    std::string to_sheet;
    int row_offset = 0;
    int column_offset = 0;
};

// The formula after the move, for a formula that stood on host_sheet and
// now stands on new_host (another sheet only for a formula that moved with
// the block): a reference lying wholly within the block follows its cells,
// "$" parts too, and names the sheet they now lie on unless that is the
// formula's own; the other unqualified references of a formula that
// changed sheets name the sheet it came from. A reference reaching partly
// out of the block stays as it is, as spreadsheet programs keep it.
std::string move_block_references(std::string_view formula, std::string_view host_sheet, std::string_view new_host,
                                  const BlockMove& move);

// The formula with every reference qualified by old_name (without ASCII
// case) qualified by new_name instead, quoted as needed.
std::string rename_sheet_references(std::string_view formula, std::string_view old_name, std::string_view new_name);

// The same for several sheets renamed at once (old name, new name): each
// reference is rewritten once, by the first pair whose old name it names,
// so that names may trade places.
std::string rename_sheet_references(std::string_view formula,
                                    const std::vector<std::pair<std::string, std::string>>& renames);

// A sheet whose cells from row 1 to row `rows` now lie on another sheet,
// each (row, column) at (row + row_offset, column + column_offset): a block
// of sheets stacked one below the other.
struct Relocation {
    std::string sheet;
    int rows = 0;
    int row_offset = 0;
    int column_offset = 0;
};

// The formula of a cell of host_sheet as it reads on the sheet that holds
// the relocated blocks: every reference points, unqualified and with its
// "$" kept, where the cells it names now lie. nullopt when a reference
// cannot follow its cells: it names a sheet that was not relocated or
// another workbook, or reaches rows outside its sheet's block (whole
// columns too), where other blocks now lie.
std::optional<std::string> relocate_references(std::string_view formula, std::string_view host_sheet,
                                               const std::vector<Relocation>& relocations);

}  // namespace xl
