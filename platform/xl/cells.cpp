/*
 * Keeps a workbook's cell storage and the edits made to it. A string pool gives each distinct text
 * a lasting id and stores the texts in growing blocks. A sheet holds its rows sorted by index, and
 * each row holds its cells sorted by column. Lookups use binary search, with fast paths for the
 * last row and a remembered row position. Inserting or deleting rows, columns or part of a block
 * renumbers the stored cells, drops what falls past the sheet's edge and moves or drops merges
 * along with them. The remaining functions write values, formulas and copies into a cell, and
 * refuse edits that cover only part of an array formula.
 */
#include "xl/model_ops.h"

#include <algorithm>

namespace xl {

namespace {

// A slot holds the text's id plus one in its low 32 bits and the hash's upper 32 bits above them,
// so a zero slot means empty and id 0 still gives a nonzero slot.
constexpr std::uint64_t id_bits = 0xffffffff;
// Text blocks start at 4 KiB and double with each block added, up to 1 MiB. A longer text gets a
// block of exactly its own size.
constexpr std::size_t first_block_size = 4 << 10, last_block_size = 1 << 20;

}  // namespace

// Returns the text's id, adding the text if it is new. Ids count up from 0 in the order texts
// first arrive, and a repeat gets the first id. The table grows before probing so at most half its
// slots are used: with 64 slots, adding the 33rd text gives (32+1)*2 = 66 > 64 and doubles it.
// This keeps probes short and makes sure an empty slot ends every probe.
std::uint32_t StringPool::add(std::string_view text) {
    if ((texts_.size() + 1) * 2 > slots_.size()) grow_index();
    // The hash's upper half both places the text and tells most others apart
    // without reading them; growing the table needs no text at all.
    auto tag = std::uint64_t(std::hash<std::string_view>{}(text)) & ~id_bits;
    auto mask = slots_.size() - 1;
    // The table size is a power of two (64, then doubled), so masking the tag's upper bits picks a
    // start slot. The probe then steps one slot at a time and wraps around.
    for (auto i = (tag >> 32) & mask;; i = (i + 1) & mask) {
        auto slot = slots_[i];
        if (slot == 0) {
            auto id = std::uint32_t(texts_.size());
            texts_.push_back(store(text));
            slots_[i] = tag | (id + 1);
            return id;
        }
        auto id = std::uint32_t(slot & id_bits) - 1;
        // The text is compared only when the stored tag matches, so most other texts are passed
        // over without being read.
        if ((slot & ~id_bits) == tag && texts_[id] == text) return id;
    }
}

// Copies the text into the current block and returns a view of the copy. Blocks are only added
// here, and each is its own heap array, so earlier views keep pointing at their text. When the
// text doesn't fit, whatever is left of the current block is abandoned.
std::string_view StringPool::store(std::string_view text) {
    if (text.size() > free_size_) {
        // With two blocks already held, a 10-byte text starts a 16 KiB block, while a 2 MiB text
        // gets a 2 MiB block.
        auto size = std::max(text.size(), std::min(last_block_size, first_block_size << blocks_.size()));
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        free_ = blocks_.back().get();
        free_size_ = size;
    }
    std::copy(text.begin(), text.end(), free_);
    std::string_view stored(free_, text.size());
    free_ += text.size();
    free_size_ -= text.size();
    return stored;
}

// Doubles the slot table (to 64 the first time) and re-places each slot by its stored tag, the
// same bits add starts from, so no text is hashed or read again.
void StringPool::grow_index() {
    std::vector<std::uint64_t> slots(std::max<std::size_t>(64, slots_.size() * 2));
    auto mask = slots.size() - 1;
    for (auto slot : slots_)
        if (slot) {
            auto i = (slot >> 32) & mask;
            while (slots[i]) i = (i + 1) & mask;
            slots[i] = slot;
        }
    slots_ = std::move(slots);
}

namespace {

template <typename Rows>
auto row_position(Rows& rows, int row) {
    // Position of the first row whose index is at least row; rows must be sorted by index.
    return std::lower_bound(rows.begin(), rows.end(), row, [](const RowData& r, int i) { return r.index < i; });
}

template <typename Cells>
auto cell_position(Cells& cells, int column) {
    return std::lower_bound(cells.begin(), cells.end(), column, [](const Cell& c, int i) { return c.column < i; });
}

// A span [first, last] after count lines were inserted (count > 0) before
// `at` or -count deleted from `at`; false when nothing of it remains.
bool shift_span(int& first, int& last, int at, int count) {
    if (count > 0) {
        if (first >= at) first += count;
        if (last >= at) last += count;
        return true;
    }
    int gone_first = at, gone_last = at - count - 1;
    if (first >= gone_first && last <= gone_last) return false;
    first = first < gone_first ? first : first <= gone_last ? gone_first : first + count;
    last = last < gone_first ? last : last <= gone_last ? gone_first - 1 : last + count;
    return first <= last;
}

// Merges lying wholly within lines across_first..across_last of the other
// axis move; the rest stay where they are.
void shift_merges(std::vector<RangeRef>& merges, bool rows, int at, int count, int across_first = 1,
                  int across_last = max_rows) {
    std::vector<RangeRef> kept;
    for (auto merge : merges) {
        int low = rows ? merge.first.column : merge.first.row, high = rows ? merge.last.column : merge.last.row;
        if (low < across_first || high > across_last) {
            kept.push_back(merge);
            continue;
        }
        bool alive = rows ? shift_span(merge.first.row, merge.last.row, at, count)
                          : shift_span(merge.first.column, merge.last.column, at, count);
        if (alive && !merge.single_cell()) kept.push_back(merge);
    }
    merges = std::move(kept);
}

}  // namespace

// Tries the remembered position and the one after it before a binary search. Position i is right
// when its row is at or after the wanted one and the row before it is not, so reading rows in
// order costs one check each.
std::vector<RowData>::const_iterator SheetData::hinted_position(int row) const {
    for (std::size_t i : {row_hint_, row_hint_ + 1})
        if (i < rows.size() && rows[i].index >= row && (i == 0 || rows[i - 1].index < row)) {
            row_hint_ = i;
            return rows.begin() + std::ptrdiff_t(i);
        }
    auto it = row_position(rows, row);
    row_hint_ = std::size_t(it - rows.begin());
    return it;
}

const RowData* SheetData::find_row(int row) const {
    // Sheets are mostly filled downwards: the last row or a new one below it.
    if (rows.empty() || rows.back().index < row) return nullptr;
    if (rows.back().index == row) return &rows.back();
    auto it = hinted_position(row);
    return it != rows.end() && it->index == row ? &*it : nullptr;
}

// Returns the row, inserting an empty one in sorted place when it is absent; a row below the last
// one is appended without searching. The reference lasts only until rows is next grown or erased
// from.
RowData& SheetData::row_at(int row) {
    if (!rows.empty() && rows.back().index == row) return rows.back();
    if (!rows.empty() && rows.back().index < row) {
        rows.push_back({});
        rows.back().index = row;
        return rows.back();
    }
    // hinted_position gives a const iterator, so its distance from the start is used to reach the
    // same place mutably.
    auto it = rows.begin() + (hinted_position(row) - rows.cbegin());
    if (it == rows.end() || it->index != row) {
        it = rows.insert(it, RowData{});
        it->index = row;
    }
    return *it;
}

const Cell* SheetData::find(int row, int column) const {
    auto r = find_row(row);
    if (!r) return nullptr;
    auto it = cell_position(r->cells, column);
    return it != r->cells.end() && it->column == column ? &*it : nullptr;
}

// Finds or inserts the cell at the same sorted place; a column past the row's last cell is
// appended without searching.
Cell& SheetData::at(int row, int column) {
    auto& r = row_at(row);
    if (!r.cells.empty() && r.cells.back().column < column) {
        r.cells.push_back({});
        r.cells.back().column = column;
        return r.cells.back();
    }
    auto it = cell_position(r.cells, column);
    if (it == r.cells.end() || it->column != column) {
        it = r.cells.insert(it, Cell{});
        it->column = column;
    }
    return *it;
}

// Drops the row's blank cells, then the row itself if plain() holds. The row is looked up again by
// index because `row` refers into rows; it must not be used after the call.
void SheetData::prune(RowData& row) {
    std::erase_if(row.cells, [](const Cell& c) { return c.blank(); });
    if (row.plain()) {
        auto it = row_position(rows, row.index);
        if (it != rows.end() && it->index == row.index) rows.erase(it);
    }
}

// For a deletion, rows at..at-count-1 are erased first, so that the renumbering after it moves
// only the rows below them. Deleting 2 rows at 5 erases rows 5 and 6 and renumbers row 7 as 5.
void SheetData::shift_rows(int at, int count) {
    if (count < 0) {
        auto first = row_position(rows, at);
        auto last = row_position(rows, at - count);
        rows.erase(first, last);
    }
    for (auto it = row_position(rows, at); it != rows.end(); ++it) it->index += count;
    // Rows pushed past the sheet's last row by an insertion are lost. Every remaining row moved by
    // the same amount, so the order holds.
    std::erase_if(rows, [](const RowData& r) { return r.index > max_rows; });
    shift_merges(merges, true, at, count);
}

void SheetData::shift_columns(int at, int count) {
    for (auto& row : rows) {
        auto& cells = row.cells;
        if (count < 0) cells.erase(cell_position(cells, at), cell_position(cells, at - count));
        for (auto it = cell_position(cells, at); it != cells.end(); ++it) it->column += count;
        std::erase_if(cells, [](const Cell& c) { return c.column > max_columns; });
    }
    std::erase_if(rows, [](const RowData& r) { return r.plain(); });
    // Column settings are rebuilt into a new map because their keys change. Settings of deleted
    // columns, and of columns pushed past the last one, are dropped.
    std::map<int, ColumnData> moved;
    for (auto& [column, data] : columns) {
        if (count < 0 && column >= at && column < at - count) continue;
        int to = column >= at ? column + count : column;
        if (to <= max_columns) moved[to] = data;
    }
    columns = std::move(moved);
    shift_merges(merges, false, at, count);
}

// Moves the cells of the block's columns, from the block's first row down, by count rows. First
// every cell is copied out and blanked in place, then each is written at its new row, so no cell
// lands on one that has yet to move. A deletion drops rows block.first.row through
// block.first.row-count-1.
void SheetData::shift_cells_down(const RangeRef& block, int count) {
    auto in_block = [&](const Cell& c) { return c.column >= block.first.column && c.column <= block.last.column; };
    std::vector<std::pair<int, Cell>> moving;
    for (auto& row : rows) {
        if (row.index < block.first.row) continue;
        for (auto& cell : row.cells)
            if (in_block(cell)) {
                bool deleted = count < 0 && row.index < block.first.row - count;
                if (!deleted && row.index + count <= max_rows) moving.emplace_back(row.index + count, cell);
                cell = Cell{.number = 0, .column = cell.column};
            }
    }
    for (auto& row : rows) std::erase_if(row.cells, [](const Cell& c) { return c.blank(); });
    for (auto& [row, cell] : moving) at(row, cell.column) = cell;
    std::erase_if(rows, [](const RowData& r) { return r.plain(); });
    shift_merges(merges, true, block.first.row, count, block.first.column, block.last.column);
}

// In each of the block's rows, every cell from the block's first column rightwards is taken out,
// shifted and put back, then the row is sorted again. Deleted columns, and cells pushed past the
// last column, are dropped.
void SheetData::shift_cells_right(const RangeRef& block, int count) {
    for (auto& row : rows) {
        if (row.index < block.first.row || row.index > block.last.row) continue;
        std::vector<Cell> moving;
        std::erase_if(row.cells, [&](const Cell& c) {
            if (c.column < block.first.column) return false;
            bool deleted = count < 0 && c.column < block.first.column - count;
            if (!deleted && c.column + count <= max_columns) {
                moving.push_back(c);
                moving.back().column += count;
            }
            return true;
        });
        row.cells.insert(row.cells.end(), moving.begin(), moving.end());
        std::sort(row.cells.begin(), row.cells.end(), [](const Cell& a, const Cell& b) { return a.column < b.column; });
    }
    std::erase_if(rows, [](const RowData& r) { return r.plain(); });
    shift_merges(merges, false, block.first.column, count, block.first.row, block.last.row);
}

// --- what a cell holds ----------------------------------------------------------------

void store_value_but_text(Cell& cell, const Value& value) {
    // Clears any formula and array size and copies the number whatever the kind, storing dates as
    // numbers. The text id is left for store_value, which needs the book's string pool.
    cell.formula = 0;
    cell.array_rows = cell.array_columns = 0;
    cell.number = value.number;
    switch (value.kind) {
    case ValueKind::empty: cell.kind = CellKind::empty; break;
    case ValueKind::number:
    case ValueKind::date: cell.kind = CellKind::number; break;
    case ValueKind::boolean: cell.kind = CellKind::boolean; break;
    case ValueKind::text: cell.kind = CellKind::text; break;
    case ValueKind::error: cell.kind = CellKind::error; break;
    }
}

void store_value(BookData& book, Cell& cell, const Value& value) {
    store_value_but_text(cell, value);
    if (value.kind == ValueKind::text || value.kind == ValueKind::error) cell.text = book.strings.add(value.text);
}

void empty_contents(Cell& cell) { store_value_but_text(cell, {}); }

// Cells hold the formula as a string-pool id plus one, so 0 means the cell has no formula.
void store_formula(Cell& cell, std::uint32_t formula, ArrayBlock array) {
    empty_contents(cell);
    cell.formula = formula;
    cell.array_rows = array.rows;
    cell.array_columns = array.columns;
}

// An array formula copied with only part of its block keeps only the rows and columns the copy
// reaches. A 5-row array at row 8, copied by a block ending at row 10, keeps 3 rows.
ArrayBlock copied_array(const Cell& cell, int row, const RangeRef& copied) {
    if (!cell.array_formula()) return {};
    return {std::min<std::uint32_t>(cell.array_rows, std::uint32_t(copied.last.row - row + 1)),
            std::uint16_t(std::min<int>(cell.array_columns, copied.last.column - cell.column + 1))};
}

void store_copy(Cell& placed, const Cell& cell, int row, const RangeRef& copied) {
    const auto column = placed.column;
    const ArrayBlock array = copied_array(cell, row, copied);
    // Everything but the column, style included, comes from the source cell.
    placed = cell;
    placed.column = column;
    placed.array_rows = array.rows;
    placed.array_columns = array.columns;
    // Marked again where the pasted cells are, as the calculation takes
    // them in.
    placed.array_part = false;
}

// Both ranges include their end rows and columns.
bool overlaps(const RangeRef& a, const RangeRef& b) {
    return a.first.row <= b.last.row && b.first.row <= a.last.row && a.first.column <= b.last.column &&
           b.first.column <= a.last.column;
}

namespace {

bool holds(const RangeRef& outer, const RangeRef& inner) {
    return outer.first.row <= inner.first.row && inner.last.row <= outer.last.row &&
           outer.first.column <= inner.first.column && inner.last.column <= outer.last.column;
}

}  // namespace

// Throws when some changed block reaches an array formula's block and no single changed block
// holds all of it. Workbooks not flagged as holding array formulas skip the scan. The scan stops
// past the changed blocks' last row and, within a row, past their last column.
void require_whole_arrays(const Worksheet& sheet, std::initializer_list<RangeRef> changed) {
    if (!sheet.workbook().data().holds_array_formulas) return;
    int last_row = 0, last_column = 0;
    for (const RangeRef& block : changed) {
        last_row = std::max(last_row, block.last.row);
        last_column = std::max(last_column, block.last.column);
    }
    // An array formula's block that reaches a changed block starts above
    // and left of its end.
    for (const RowData& row : sheet.data().rows) {
        if (row.index > last_row) break;
        for (const Cell& cell : row.cells) {
            if (cell.column > last_column) break;
            if (!cell.array_formula()) continue;
            // array_rows is added as long long, so a large count can't overflow, and the block's
            // end is cut at the sheet's edges.
            const RangeRef array = cell_range(row.index, cell.column,
                                              int(std::min<long long>(max_rows, row.index + cell.array_rows - 1LL)),
                                              std::min(max_columns, cell.column + cell.array_columns - 1));
            const auto reaches = [&](const RangeRef& block) { return overlaps(block, array); };
            const auto whole = [&](const RangeRef& block) { return holds(block, array); };
            if (std::any_of(changed.begin(), changed.end(), reaches) && std::none_of(changed.begin(), changed.end(), whole))
                throw Error("不能更改数组的某一部分。");
        }
    }
}

}  // namespace xl
