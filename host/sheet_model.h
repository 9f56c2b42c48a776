#pragma once
// The grid's model over one worksheet, drawn as the sheet prints: every
// cell shows its displayed text under its number format (a formula cell its
// value), in its font, fill, alignment and borders; an edit starts from the
// formula and is handed to the window, which types it into the sheet as a
// user types it. lay_out gives a view the sheet's column widths, row
// heights, hidden rows and columns and merged cells.

#include <QAbstractTableModel>
#include <QPoint>
#include <QStyledItemDelegate>

class QTableView;

namespace xl {
class Range;
class Worksheet;
}  // namespace xl

namespace host {

class SheetModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // nullptr shows an empty grid. Setting the same sheet again redraws it
    // (and re-reads its extent).
    void set_sheet(xl::Worksheet* sheet);
    xl::Worksheet* sheet() const { return sheet_; }
    // The cell at a model index (the sheet must be set).
    xl::Range cell(const QModelIndex& index) const;
    // The sheet's sizes, hidden rows and columns and merges on the view.
    void lay_out(QTableView& view) const;
    // The frozen panes: columns (x) left of and rows (y) above the split.
    QPoint frozen() const;
    // A block of cells (rows and columns from 0) grown until every merged
    // area it reaches lies wholly in it.
    QRect around_merges(QRect block) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // An edit committed into the cell at index.
    void typed(const QModelIndex& index, const QString& input);

private:
    xl::Worksheet* sheet_ = nullptr;
    int rows_ = 0;
    int columns_ = 0;
};

// Draws a cell of a SheetModel as a page draws it: its text (a number too
// wide as "#"s, a text running on over empty cells to its right),
// gridlines and borders; and the selection as a spreadsheet draws it, a
// frame around the active cell and the rest of the block tinted. The view
// draws no grid of its own.
class CellDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The next editor opens empty instead of with the cell's formula.
    void start_empty() { start_empty_ = true; }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;

private:
    mutable bool start_empty_ = false;
};

}  // namespace host
