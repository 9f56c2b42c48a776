#include "sheet_model.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

#include <algorithm>
#include <cmath>

#include "cell_look.h"
#include "ui/failure.h"
#include "ui/ui.h"
#include "xl/book_data.h"
#include "xl/xl.h"

namespace host {
namespace {

// Room to type beyond the used range.
constexpr int spare_rows = 100;
constexpr int spare_columns = 26;

// The role a cell's wrapping is read through by the delegate.
constexpr int wrap_role = Qt::UserRole + 1;

int pixels(double points, const QWidget& view) { return int(std::lround(points * view.logicalDpiY() / 72.0)); }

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

xl::Range SheetModel::cell(const QModelIndex& index) const { return sheet_->cells(index.row() + 1, index.column() + 1); }

void SheetModel::lay_out(QTableView& view) const {
    view.clearSpans();
    if (!sheet_) return;
    const xl::SheetData& data = sheet_->data();
    view.verticalHeader()->setDefaultSectionSize(pixels(data.default_row_height, view));
    for (int c = 0; c < columns_; ++c) {
        const double points = sheet_->columns(c + 1).width();
        view.setColumnHidden(c, points <= 0);
        if (points > 0) view.setColumnWidth(c, pixels(points, view));
    }
    // Rows without settings of their own keep the default height; a row
    // hidden or sized before stays so only while it is stored.
    for (int r = 0; r < rows_; ++r)
        if (view.isRowHidden(r)) view.setRowHidden(r, false);
    const int default_height = pixels(data.default_row_height, view);
    for (const xl::RowData& row : data.rows) {
        if (row.index > rows_) break;
        if (row.hidden) view.setRowHidden(row.index - 1, true);
        // A big sheet stores a million rows, nearly all of the default height.
        const int height = row.height >= 0 ? pixels(row.height, view) : default_height;
        if (view.rowHeight(row.index - 1) != height) view.setRowHeight(row.index - 1, height);
    }
    for (const xl::RangeRef& merge : data.merges)
        if (merge.last.row <= rows_ && merge.last.column <= columns_)
            view.setSpan(merge.first.row - 1, merge.first.column - 1, merge.rows(), merge.columns());
}

QPoint SheetModel::frozen() const {
    if (!sheet_) return {};
    return {sheet_->data().frozen_columns, sheet_->data().frozen_rows};
}

int SheetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int SheetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant SheetModel::data(const QModelIndex& index, int role) const {
    if (!sheet_ || !index.isValid()) return {};
    const xl::Range at = cell(index);
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(at.text());
    case Qt::EditRole: return QString::fromStdString(at.formula());
    case Qt::FontRole: return font_of(at.font());
    case Qt::ForegroundRole: {
        const std::int32_t color = at.font().color;
        return color == xl::automatic_color ? QVariant() : QVariant(color_of(color));
    }
    case Qt::BackgroundRole: {
        const std::int32_t fill = at.interior_color();
        return fill == xl::no_fill_color ? QVariant() : QVariant(color_of(fill));
    }
    case Qt::TextAlignmentRole: return QVariant::fromValue(alignment_of(at));
    case wrap_role: return at.wrap_text();
    default: return {};
    }
}

bool SheetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!sheet_ || !index.isValid() || role != Qt::EditRole) return false;
    try {
        cell(index).set_value(value.toString().toStdString());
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

void CellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(wrap_role).toBool()) option->features |= QStyleOptionViewItem::WrapText;
}

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const SheetModel*>(index.model());
    const auto* view = qobject_cast<const QTableView*>(option.widget);
    if (!model || !model->sheet() || !view) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem look = option;
    initStyleOption(&look, index);
    QStyleOptionViewItem wider = option;
    if (!(look.features & QStyleOptionViewItem::WrapText) && (look.displayAlignment & Qt::AlignLeft) &&
        view->columnSpan(index.row(), index.column()) == 1) {
        // The text margins of the item view's style on either side.
        const int text_width = QFontMetrics(look.font).horizontalAdvance(look.text) + 8;
        const auto empty = [&](int c) { return model->index(index.row(), c).data().toString().isEmpty(); };
        const auto width = [&](int c) { return view->isColumnHidden(c) ? 0.0 : double(view->columnWidth(c)); };
        wider.rect.setWidth(option.rect.width() + int(run_on_width(text_width, option.rect.width(), index.column(),
                                                                   model->columnCount() - 1, empty, width)));
    }
    QStyledItemDelegate::paint(painter, wider, index);
    // A merged cell is drawn over its whole area: its edges are those of
    // the merge.
    draw_borders(*painter, model->cell(index).merge_area(), QRectF(option.rect.adjusted(0, 0, -1, -1)), 1);
}

}  // namespace host
