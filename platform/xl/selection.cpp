// What a window selects on a sheet: the selected block and the active cell
// in it, and where Ctrl and an arrow go from a cell.

#include "xl/book_data.h"

namespace xl {

namespace {

bool holds(const RangeRef& block, int row, int column) {
    return row >= block.first.row && row <= block.last.row && column >= block.first.column && column <= block.last.column;
}

bool filled(const Cell* cell) { return cell && (cell->kind != CellKind::empty || cell->formula); }

}  // namespace

void Range::select() const {
    sheet_->activate();
    sheet_->data().selection = cell_range(ref_.first.row, ref_.first.column, ref_.last.row, ref_.last.column);
    sheet_->data().active_cell = CellRef{ref_.first.row, ref_.first.column};
    sheet_->workbook().application().changed();
}

void Range::activate() const {
    auto& data = sheet_->data();
    if (!holds(data.selection, row(), column())) return cells(1, 1).select();
    sheet_->activate();
    data.active_cell = CellRef{row(), column()};
    sheet_->workbook().application().changed();
}

Range Worksheet::selection() {
    const auto& active = data_->active_cell;
    if (!holds(data_->selection, active.row, active.column)) return cells(active.row, active.column);
    return Range(*this, data_->selection);
}

Range Range::end(Direction direction) const {
    const auto& sheet = sheet_->data();
    const bool vertical = direction == Direction::up || direction == Direction::down;
    const int step = direction == Direction::down || direction == Direction::right ? 1 : -1;
    const int edge = step < 0 ? 1 : vertical ? max_rows : max_columns;
    int r = row(), c = column();
    int& at = vertical ? r : c;
    auto filled_next = [&] { return filled(vertical ? sheet.find(r + step, c) : sheet.find(r, c + step)); };
    if (filled(sheet.find(r, c)) && at != edge && filled_next()) {
        // Along the run of filled cells to its last one.
        while (at != edge && filled_next()) at += step;
    } else {
        // To the next filled cell, else to the sheet's edge.
        while (at != edge && !filled_next()) at += step;
        if (at != edge) at += step;
    }
    return sheet_->cells(r, c);
}

}  // namespace xl
