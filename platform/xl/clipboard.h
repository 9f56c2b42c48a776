#pragma once
// What a user does to blocks of cells, as in a spreadsheet program: typing
// into a cell, clearing a block, copying, cutting and pasting. Inside the
// application a pasted block keeps every cell as it is (its value and kind,
// number format and style, merges, and its formula with the relative
// references moved); between programs a block travels as tab-separated
// text (and HTML), and text from another program is read field by field
// as typing reads it. Each operation is kept as one step of the undo
// history. An operation that would change an array formula's block only in
// part is refused (Error "不能更改数组的某一部分。") and changes nothing,
// the history included.

#include "xl/xl.h"

#include <string>
#include <string_view>

namespace xl {

class UndoHistory;

// Typed input into one cell, as Range::set_value(std::string_view) reads it.
void type_into(const Range& cell, std::string_view input, UndoHistory& undo);

// The contents of a block cleared; formats stay.
void clear_cells(const Range& block, UndoHistory& undo);

// The cells of source pasted with their top-left at destination's top-left
// (whole rows at its row, whole columns at its column); the block filled.
// An array formula stays one over as much of its block as source holds.
Range paste_cells(const Range& source, const Range& destination, UndoHistory& undo);

// The cells of source moved there (cut and paste): the formulas of the
// workbook and its defined names that point into the block follow it, and
// the moved formulas keep pointing where they pointed; the source is left
// empty. Across workbooks the cells are pasted and the source emptied.
Range move_cells(const Range& source, const Range& destination, UndoHistory& undo);

// The block's cells as other programs take them: rows of tab-separated
// displayed texts, each row ending in a line feed; a text holding a tab,
// a line break or a leading double quote is quoted ("a""b").
std::string block_text(const Range& block);
// The same as an HTML table; texts carry the text format, so that a
// spreadsheet program keeps "1122.0010" as it stands.
std::string block_html(const Range& block);

// Tab-separated rows (quoted as block_text writes them) pasted from
// destination's top-left, each field read as typing reads it (a cell or
// column formatted as text keeps the text); the block filled.
Range paste_text(const Range& destination, std::string_view text, UndoHistory& undo);

}  // namespace xl
