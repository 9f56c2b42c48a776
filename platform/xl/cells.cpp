#include "xl/book_data.h"

#include <algorithm>

namespace xl {

std::uint32_t StringPool::add(std::string_view text) {
    if (auto found = index_.find(text); found != index_.end()) return found->second;
    auto id = std::uint32_t(strings_.size());
    strings_.emplace_back(text);
    index_.emplace(strings_.back(), id);
    return id;
}

namespace {

template <typename Rows>
auto row_position(Rows& rows, int row) {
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

const RowData* SheetData::find_row(int row) const {
    if (!rows.empty() && rows.back().index == row) return &rows.back();
    auto it = row_position(rows, row);
    return it != rows.end() && it->index == row ? &*it : nullptr;
}

RowData& SheetData::row_at(int row) {
    if (!rows.empty() && rows.back().index == row) return rows.back();
    if (!rows.empty() && rows.back().index < row) {
        rows.push_back({});
        rows.back().index = row;
        return rows.back();
    }
    auto it = row_position(rows, row);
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

void SheetData::prune(RowData& row) {
    std::erase_if(row.cells, [](const Cell& c) { return c.blank(); });
    if (row.plain()) {
        auto it = row_position(rows, row.index);
        if (it != rows.end() && it->index == row.index) rows.erase(it);
    }
}

void SheetData::shift_rows(int at, int count) {
    if (count < 0) {
        auto first = row_position(rows, at);
        auto last = row_position(rows, at - count);
        rows.erase(first, last);
    }
    for (auto it = row_position(rows, at); it != rows.end(); ++it) it->index += count;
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
    std::map<int, ColumnData> moved;
    for (auto& [column, data] : columns) {
        if (count < 0 && column >= at && column < at - count) continue;
        int to = column >= at ? column + count : column;
        if (to <= max_columns) moved[to] = data;
    }
    columns = std::move(moved);
    shift_merges(merges, false, at, count);
}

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

}  // namespace xl
