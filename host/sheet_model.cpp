#include "sheet_model.h"

#include <algorithm>

#include "ui/failure.h"
#include "ui/ui.h"
#include "xl/xl.h"

namespace host {
namespace {

// Room to type beyond the used range.
constexpr int spare_rows = 100;
constexpr int spare_columns = 26;

}  // namespace

void SheetModel::set_sheet(xl::Worksheet* sheet) {
    int rows = 0;
    int columns = 0;
    if (sheet) {
        const xl::Range used = sheet->used_range();
        rows = used.last_row() + spare_rows;
        columns = std::max(used.last_column() + 1, spare_columns);
    }
    if (sheet == sheet_ && rows == rows_ && columns == columns_) {
        // Same sheet and extent: redraw the cells, keep the view where it is.
        if (rows_ > 0 && columns_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
        return;
    }
    beginResetModel();
    sheet_ = sheet;
    rows_ = rows;
    columns_ = columns;
    endResetModel();
}

int SheetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int SheetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant SheetModel::data(const QModelIndex& index, int role) const {
    if (!sheet_ || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const xl::Range cell = sheet_->cells(index.row() + 1, index.column() + 1);
    const bool formula = role == Qt::EditRole || cell.has_formula();
    return QString::fromStdString(formula ? cell.formula() : cell.text());
}

bool SheetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!sheet_ || !index.isValid() || role != Qt::EditRole) return false;
    try {
        sheet_->cells(index.row() + 1, index.column() + 1).set_value(value.toString().toStdString());
    } catch (const std::exception& e) {
        ui::show_failure(e);
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return QString::fromStdString(xl::column_letters(section + 1));
    return section + 1;
}

Qt::ItemFlags SheetModel::flags(const QModelIndex& index) const {
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

}  // namespace host
