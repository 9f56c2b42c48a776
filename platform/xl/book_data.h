#pragma once
// What the object model keeps of a workbook and its sheets. Cells are
// stored compactly (a large voucher sheet has millions): rows in order,
// each with its cells in column order; texts are indices into the
// workbook's string pool.

#include "xl/styles.h"
#include "xl/text_measure.h"
#include "xl/xl.h"

#include <pugixml.hpp>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

namespace xl {

// Every distinct text of a workbook once. A big sheet adds millions of
// texts, so the texts live in large blocks that never move (a text's view
// stays valid while the pool lives) and the index is one flat open-addressed
// table.
class StringPool {
public:
    std::uint32_t add(std::string_view text);
    std::string_view at(std::uint32_t id) const { return texts_[id]; }

private:
    std::string_view store(std::string_view text);
    void grow_index();

    std::vector<std::string_view> texts_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;  // the unused end of the last block
    std::size_t free_size_ = 0;
    // A slot holds a text's hash (upper half) and its id + 1 (lower half); 0 is empty.
    std::vector<std::uint64_t> slots_;
};

enum class CellKind : std::uint8_t { empty, number, text, boolean, error };

struct Cell {
    double number = 0;              // number, date serial, boolean
    std::int32_t column = 0;
    std::uint32_t style = 0;
    std::uint32_t text = 0;         // pool index of a text or error value
    std::uint32_t formula = 0;      // pool index + 1 of the formula; 0 none
    CellKind kind = CellKind::empty;
    // One of the other cells of an array formula's block: it holds a value
    // the formula gives (marked once formulas are calculated).
    bool array_part = false;
    // An array formula's block, from this cell on: its columns and rows
    // (0 rows: the formula is not an array formula).
    std::uint16_t array_columns = 0;
    std::uint32_t array_rows = 0;
    // A cell with nothing of its own is not stored.
    bool blank() const { return kind == CellKind::empty && formula == 0 && style == 0; }
    bool array_formula() const { return formula != 0 && array_rows > 0; }
};

struct RowData {
    std::int32_t index = 0;
    double height = -1;  // points; -1 the default height
    bool hidden = false;
    std::uint32_t style = 0;
    bool has_style = false;
    std::vector<Cell> cells;
    bool plain() const { return height < 0 && !hidden && !has_style && cells.empty(); }
};

// Column widths: the model counts characters of the standard font as the
// program shows them (8.43); the file stores them with the cell padding
// (9.140625). Characters are 7 pixels, the padding 5.
inline double width_from_file(double stored) {
    double pixels = std::round(stored * 7);
    return pixels <= 5 ? 0 : std::round((pixels - 5) / 7 * 100) / 100;
}
inline double width_to_file(double width) { return width <= 0 ? 0 : std::trunc((width * 7 + 5) / 7 * 256) / 256; }

struct ColumnData {
    double width = -1;  // characters; -1 the default width
    bool hidden = false;
    std::uint32_t style = 0;
    bool plain() const { return width < 0 && !hidden && style == 0; }
    bool operator==(const ColumnData&) const = default;
};

// A sheet's part as read: the XML around sheetData (kept to carry what we do
// not model) and the part's relationships.
struct SheetData {
    std::string name;
    Visibility visibility = Visibility::visible;
    std::string part;        // "xl/worksheets/sheet1.xml"; empty until saved
    int sheet_id = 0;        // the workbook's sheetId; 0 until saved
    pugi::xml_document xml;  // <worksheet> with an empty <sheetData/>
    std::string rels;        // the part's relationships, as read
    std::vector<RowData> rows;
    std::map<int, ColumnData> columns;
    std::vector<RangeRef> merges;
    double default_row_height = 15;
    double default_column_width = standard_column_width;
    CellRef active_cell;
    RangeRef selection;  // the selected block, holding the active cell
    // The window's first row and column shown (not saved).
    CellRef top_left;
    // The window's frozen panes: the rows above and the columns left of the
    // split (0: none). The view's XML, saved as read, keeps them on disk.
    int frozen_rows = 0;
    int frozen_columns = 0;
    bool selected = false;
    bool display_page_breaks = false;  // a window setting, not saved

    // Cells
    const Cell* find(int row, int column) const;
    Cell* find(int row, int column) { return const_cast<Cell*>(std::as_const(*this).find(row, column)); }
    Cell& at(int row, int column);  // created when missing
    const RowData* find_row(int row) const;
    RowData& row_at(int row);
    void prune(RowData& row);
    // Shifting whole rows or columns (count > 0 insert before at, < 0 delete).
    void shift_rows(int at, int count);
    void shift_columns(int at, int count);
    // Cells of a block moving down / right (count > 0) or up / left.
    void shift_cells_down(const RangeRef& block, int count);
    void shift_cells_right(const RangeRef& block, int count);
    int last_row() const { return rows.empty() ? 0 : rows.back().index; }

private:
    // Where the last row looked up stands (only a guess, checked before use):
    // cells are mostly read and written row after row.
    mutable std::size_t row_hint_ = 0;
    // The position of the row, or of where it would go.
    std::vector<RowData>::const_iterator hinted_position(int row) const;
};

struct BookData {
    std::filesystem::path path;   // empty for a workbook never saved
    std::string name;             // "Book1" until saved
    bool macro_enabled = false;
    bool saved = true;
    // An array formula was read into the workbook or pasted into it from
    // another one (never cleared). Array formulas come from nowhere else:
    // while it is unset, no cell belongs to an array formula's block.
    bool holds_array_formulas = false;
    StringPool strings;
    StyleTable styles;
    std::vector<std::unique_ptr<Worksheet>> sheets;
    int active = 0;  // 0-based index of the active sheet
    // Defined names: name, sheet index (0-based; -1 global), formula text.
    struct Name {
        std::string name;
        int sheet = -1;
        std::string formula;
        bool hidden = false;
        bool operator==(const Name&) const = default;
    };
    std::vector<Name> names;
    // Parts carried untouched, by zip name.
    std::map<std::string, std::string> parts;
    std::string workbook_part = "xl/workbook.xml";
    pugi::xml_document workbook_xml;  // without <sheets> and <definedNames> content
    std::string workbook_rels;        // as read (sheets' entries are rewritten)
    std::string content_types;        // as read
};

}  // namespace xl
