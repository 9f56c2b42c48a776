#include "sheet_model.h"

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <utility>

#include "cell_look.h"
#include "xl/book_data.h"
#include "xl/text_measure.h"
#include "xl/xl.h"

namespace host {
namespace {

// Room to type beyond the used range.
constexpr int spare_rows = 100;
constexpr int spare_columns = 26;
// Marks an editor already filled with its cell's formula.
constexpr const char* filled_property = "sheethost_filled";
// How much of the highlight colour tints a selected cell (of 255).
constexpr int selection_tint = 48;

int pixels(double points, const QWidget& view) { return int(std::lround(points * view.logicalDpiY() / 72.0)); }

// The selection as a spreadsheet draws it: the active cell framed, the
// rest of the block tinted, the cells' own fills and texts showing through.
void draw_selection(QPainter& painter, const QStyleOptionViewItem& option, bool active) {
    const QColor mark = option.palette.color(QPalette::Highlight);
    if (active) {
        painter.save();
        painter.setPen(QPen(mark, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
        painter.restore();
    } else if (option.state & QStyle::State_Selected) {
        QColor tint = mark;
        tint.setAlpha(selection_tint);
        painter.fillRect(option.rect, tint);
    }
}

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
    // Widths count in digits of the standard font as this screen draws it,
    // so that a column fitted to its figures shows them whole.
    const double digit = digit_width(*sheet_, view);
    for (int c = 0; c < columns_; ++c) {
        const double width = sheet_->columns(c + 1).column_width();
        view.setColumnHidden(c, width <= 0);
        if (width > 0) view.setColumnWidth(c, xl::column_pixels(width, digit));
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

QRect SheetModel::around_merges(QRect block) const {
    if (!sheet_) return block;
    for (bool grown = true; grown;) {
        grown = false;
        for (const xl::RangeRef& merge : sheet_->data().merges) {
            const QRect area(merge.first.column - 1, merge.first.row - 1, merge.columns(), merge.rows());
            if (!block.intersects(area) || block.contains(area)) continue;
            block = block.united(area);
            grown = true;
        }
    }
    return block;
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
    default: return {};
    }
}

bool SheetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!sheet_ || !index.isValid() || role != Qt::EditRole) return false;
    emit typed(index, value.toString());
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

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // Filled once: the sheet redrawn while the user types (the window
    // redraws on every change) leaves the typing alone.
    if (editor->property(filled_property).toBool()) return;
    editor->setProperty(filled_property, true);
    if (!std::exchange(start_empty_, false)) return QStyledItemDelegate::setEditorData(editor, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->clear();
}

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const SheetModel*>(index.model());
    const auto* view = qobject_cast<const QTableView*>(option.widget);
    if (!model || !model->sheet() || !view) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell's fill as the style draws it; the selection, the text and
    // the gridlines as below.
    QStyleOptionViewItem look = option;
    initStyleOption(&look, index);
    look.text.clear();
    look.features &= ~QStyleOptionViewItem::HasDisplay;
    look.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    // Over whatever the style drew under a selected row.
    if (look.backgroundBrush.style() == Qt::NoBrush) look.backgroundBrush = option.palette.base();
    view->style()->drawControl(QStyle::CE_ItemViewItem, &look, painter, view);

    xl::Worksheet& sheet = *model->sheet();
    const int row = index.row() + 1;
    const int column = index.column() + 1;
    const Surface surface{view, 1, 1,
                          [view](int c) { return view->isColumnHidden(c - 1) ? 0.0 : double(view->columnWidth(c - 1)); },
                          model->columnCount()};
    // Each cell draws its part of a text running on over it, so that a
    // cell repainted alone keeps it.
    const Span span = text_span(sheet, row, column, surface);
    CellText text = text_of(sheet.cells(row, span.first), surface);
    if (!text.color.isValid()) text.color = option.palette.color(QPalette::Text);
    const QRectF rect(option.rect);
    draw_text(*painter, text,
              rect.adjusted(-columns_width(surface, span.first, column - 1), 0,
                            columns_width(surface, column + 1, span.last), 0),
              rect, surface);
    // Gridlines on the cell's right and bottom edges, none under a text
    // running on.
    painter->save();
    painter->setPen(QColor::fromRgba(QRgb(view->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, view))));
    if (span.last == column) painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
    // A merged cell is drawn over its whole area: its edges are those of
    // the merge.
    draw_grid_borders(*painter, model->cell(index).merge_area(), option.rect);
    draw_selection(*painter, option, view->currentIndex() == index);
}

}  // namespace host
