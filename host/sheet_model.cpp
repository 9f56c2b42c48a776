#include "sheet_model.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

#include <algorithm>
#include <cmath>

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

QColor color_of(std::int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

Qt::Alignment alignment_of(const xl::Range& cell) {
    Qt::Alignment align;
    switch (cell.horizontal_alignment()) {
    case xl::HAlign::left: align = Qt::AlignLeft; break;
    case xl::HAlign::center: align = Qt::AlignHCenter; break;
    case xl::HAlign::right: align = Qt::AlignRight; break;
    case xl::HAlign::justify: align = Qt::AlignJustify; break;
    default: align = cell.value().is_numeric() ? Qt::AlignRight : Qt::AlignLeft; break;
    }
    switch (cell.vertical_alignment()) {
    case xl::VAlign::top: return align | Qt::AlignTop;
    case xl::VAlign::center: return align | Qt::AlignVCenter;
    default: return align | Qt::AlignBottom;
    }
}

int pixels(double points, const QWidget& view) { return int(std::lround(points * view.logicalDpiY() / 72.0)); }

// Pen width and style of a border line on screen.
struct Stroke {
    xl::BorderLine line;
    int width;
    Qt::PenStyle style;
};
constexpr Stroke strokes[] = {
    {xl::BorderLine::hair, 1, Qt::DotLine},          {xl::BorderLine::thin, 1, Qt::SolidLine},
    {xl::BorderLine::medium, 2, Qt::SolidLine},      {xl::BorderLine::thick, 3, Qt::SolidLine},
    {xl::BorderLine::double_line, 3, Qt::SolidLine}, {xl::BorderLine::dotted, 1, Qt::DotLine},
    {xl::BorderLine::dashed, 1, Qt::DashLine},       {xl::BorderLine::medium_dashed, 2, Qt::DashLine},
    {xl::BorderLine::dash_dot, 1, Qt::DashDotLine},  {xl::BorderLine::medium_dash_dot, 2, Qt::DashDotLine},
    {xl::BorderLine::dash_dot_dot, 1, Qt::DashDotDotLine},
    {xl::BorderLine::medium_dash_dot_dot, 2, Qt::DashDotDotLine},
    {xl::BorderLine::slant_dash_dot, 2, Qt::DashDotLine},
};

void draw_border(QPainter& painter, const xl::Border& border, QLine line) {
    for (const Stroke& s : strokes) {
        if (s.line != border.line) continue;
        QPen pen(border.color == xl::automatic_color ? QColor(Qt::black) : color_of(border.color), s.width, s.style);
        painter.setPen(pen);
        painter.drawLine(line);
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
    case Qt::FontRole: {
        const xl::Font font = at.font();
        QFont qfont(QString::fromStdString(font.name));
        qfont.setPointSizeF(font.size);
        qfont.setBold(font.bold);
        qfont.setItalic(font.italic);
        return qfont;
    }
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
        ui::show_error(e.what());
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
    // A text wider than its cell runs on over the empty cells to its right,
    // as on paper (unless it wraps or stands right or centred).
    QStyleOptionViewItem spill = option;
    initStyleOption(&spill, index);
    const bool runs_on = !(spill.features & QStyleOptionViewItem::WrapText) &&
                         (spill.displayAlignment & Qt::AlignLeft) && view->columnSpan(index.row(), index.column()) == 1;
    const int needed = QFontMetrics(spill.font).horizontalAdvance(spill.text) + 8;
    for (int c = index.column() + 1; runs_on && spill.rect.width() < needed && c < model->columnCount(); ++c) {
        if (!model->index(index.row(), c).data().toString().isEmpty()) break;
        if (!view->isColumnHidden(c)) spill.rect.setWidth(spill.rect.width() + view->columnWidth(c));
    }
    QStyleOptionViewItem wider = option;
    wider.rect = spill.rect;
    QStyledItemDelegate::paint(painter, wider, index);
    // A merged cell is drawn over its whole area: its edges are those of
    // the merge.
    const xl::Range area = model->cell(index).merge_area();
    const QRect r = option.rect.adjusted(0, 0, -1, -1);
    painter->save();
    draw_border(*painter, area.border(xl::BorderEdge::left), QLine(r.topLeft(), r.bottomLeft()));
    draw_border(*painter, area.border(xl::BorderEdge::top), QLine(r.topLeft(), r.topRight()));
    draw_border(*painter, area.border(xl::BorderEdge::right), QLine(r.topRight(), r.bottomRight()));
    draw_border(*painter, area.border(xl::BorderEdge::bottom), QLine(r.bottomLeft(), r.bottomRight()));
    painter->restore();
}

}  // namespace host
