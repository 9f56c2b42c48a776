#pragma once
// Operations shared by the object model's classes: change notification,
// sheet-wide reference updates, and values of stored cells.

#include "xl/book_data.h"
#include "xl/formula_refs.h"

#include <algorithm>
#include <initializer_list>

namespace xl {

// Whether two blocks share a cell.
bool overlaps(const RangeRef& a, const RangeRef& b);

// Calls f(row, cell) for every stored cell of the block.
template <typename F>
void for_stored(SheetData& sheet, const RangeRef& ref, F f) {
    auto row = std::lower_bound(sheet.rows.begin(), sheet.rows.end(), ref.first.row,
                                [](const RowData& r, int i) { return r.index < i; });
    for (; row != sheet.rows.end() && row->index <= ref.last.row; ++row) {
        auto cell = std::lower_bound(row->cells.begin(), row->cells.end(), ref.first.column,
                                     [](const Cell& c, int i) { return c.column < i; });
        for (; cell != row->cells.end() && cell->column <= ref.last.column; ++cell) f(*row, *cell);
    }
}

// Marks the workbook changed and tells the application.
void touch(Workbook& book);
// The same after the values or formulas of a block changed: formulas that
// read them are due again.
void touch_cells(Worksheet& sheet, const RangeRef& block);
// The same after sheets were added, removed or renamed, or rows or columns
// moved: every formula is due again.
void touch_structure(Workbook& book);
// The formula cells of a block worked out where due, before they are read.
void calculate(Worksheet& sheet, const RangeRef& block);

// Rows or columns inserted into or deleted from a sheet, with every formula
// of the workbook and every defined name following.
void shift_sheet(Worksheet& sheet, Shift::Axis axis, int at, int count);
// The cells of a block and those below it (axis rows) or right of it
// (columns) shifted by count, as Insert and Delete of cells do: only the
// block's columns (rows) move, with the merges and references into them.
void shift_block(Worksheet& sheet, const RangeRef& block, Shift::Axis axis, int count);

// Typed input into many cells, row after row, each field read as
// Range::set_value(std::string_view) reads it (a formula, a number with the
// format it asks for, text in a cell formatted as text), from one column
// on. Rows holding cells are typed into in place; rows below the sheet's
// last one are worked out apart from the sheet, on any thread, and then
// stored in order. finish drops the cells left empty and marks the block
// changed, once for all its rows.
class TypedRows {
public:
    // Rows of at most `columns` fields typed from `column` on.
    TypedRows(Worksheet& sheet, int column, int columns);
    // The fields into a row of the sheet.
    void type(int row, const std::vector<std::string_view>& fields);

    // Rows worked out apart: their cells, and what the workbook has still to
    // take in (texts, number formats, formulas).
    struct Prepared {
        struct Pending {
            std::size_t row;
            std::size_t cell;
            std::string text;
        };
        std::vector<RowData> rows;
        std::vector<Pending> texts;
        std::vector<Pending> formats;
        std::vector<std::pair<CellRef, std::string>> formulas;
    };
    // The fields of a row below the sheet's last one, into `into`; reads
    // nothing the sheet may change meanwhile.
    void prepare(Prepared& into, int row, const std::vector<std::string_view>& fields) const;
    // Prepared rows put below the sheet's last row.
    void store(Prepared& prepared);
    void finish(const RangeRef& block);

private:
    // The style with that number format, found once per style and format.
    std::uint32_t formatted(std::uint32_t style, std::string_view format);
    // What a column gives the cells of rows without formats of their own.
    struct ColumnStyle {
        std::uint32_t style;
        bool text;  // formatted as text
        bool date;
    };
    struct Formatted {
        std::uint32_t style;
        std::string format;
        std::uint32_t formatted;
    };
    Worksheet& sheet_;
    int column_;
    std::vector<ColumnStyle> columns_;
    std::vector<Formatted> formats_;
};

// A stored cell as a value (a number under a date format reads as a date),
// and the same with its text a view into the workbook's strings.
Value cell_value(const BookData& book, const Cell* cell);
ValueView cell_view(const BookData& book, const Cell* cell);
// What a cell holds is set through these alone, so that an array
// formula's block lives and dies with its formula: a cell that takes a
// value, another formula or nothing no longer heads a block.
//
// Stores a value of that kind into the cell (formula removed).
void store_value(BookData& book, Cell& cell, const Value& value);
// The same but for the text of a text or error value, which the caller
// takes into the workbook's strings.
void store_value_but_text(Cell& cell, const Value& value);
// The cell's value and formula gone; its style stays.
void empty_contents(Cell& cell);
// An array formula's block from its cell (0 rows: a formula of one value).
struct ArrayBlock {
    std::uint32_t rows = 0;
    std::uint16_t columns = 0;
};
// Stores a formula (pool index + 1) into the cell, its value to be worked
// out; an array formula's over the block given.
void store_formula(Cell& cell, std::uint32_t formula, ArrayBlock array = {});
// The block a copy of the cell keeps when the block `copied` (whose row
// `row` holds the cell) is copied: as much of its array formula's block as
// the copy holds, so that no copy claims cells it did not bring.
ArrayBlock copied_array(const Cell& cell, int row, const RangeRef& copied);
// A cell of the block `copied` put in place as it was (value, style,
// formula; pool indexes still the source workbook's), keeping its place's
// column, its array formula's block cut as copied_array cuts it.
void store_copy(Cell& placed, const Cell& cell, int row, const RangeRef& copied);
// A spreadsheet changes an array formula's block whole or not at all: an
// edit about to change the blocks given (a move its source and its target)
// throws Error "不能更改数组的某一部分。", having changed nothing, when an
// array formula's block of the sheet that one of them reaches lies wholly
// within none of them.
void require_whole_arrays(const Worksheet& sheet, std::initializer_list<RangeRef> changed);

// The formula bar text of a cell: its formula, or its value as typed.
std::string cell_formula_text(const BookData& book, const Cell* cell);
// The displayed text of a cell.
std::string cell_text(const BookData& book, const Cell* cell);

}  // namespace xl
