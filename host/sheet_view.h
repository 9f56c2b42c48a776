#pragma once
// The grid over a sheet with the sheet's frozen panes: the rows above and
// the columns left of the split stay where they are while the rest
// scrolls. Three views laid over the grid's top, left and corner draw them;
// they share the grid's model, selection and delegate, and the sizes of
// their rows and columns follow the grid's.
//
// It moves and selects as a spreadsheet does: one block at a time (drag,
// Shift+click, Shift+arrows, a header, Ctrl+A), Ctrl+arrows to the edge of
// the data, Enter down and Tab right (committing an edit), Backspace
// editing the cell afresh, Escape cancelling the edit. The keys that act
// on the selection are handed on as commands.

#include <QTableView>

#include <array>

namespace host {

class SheetModel;

class SheetView final : public QTableView {
    Q_OBJECT
public:
    enum class Command { copy, cut, paste, clear, undo, redo };

    explicit SheetView(SheetModel* model);

    // Puts the sheet's sizes, hidden rows and columns, merges and frozen
    // panes on the grid.
    void lay_out();
    int frozen_rows() const { return frozen_rows_; }
    int frozen_columns() const { return frozen_columns_; }
    // The first row and column shown (from 0), and scrolling to show them.
    QPoint top_left() const;
    void show_from(QPoint top_left);

signals:
    void command(host::SheetView::Command command);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // The current cell moves one cell that way, the selection with it.
    void step(CursorAction action);
    QTableView* make_pane();
    void place_panes();
    // A section resized in one view is resized in every other.
    void follow_sizes(QTableView* view);

    SheetModel* sheet_model_;
    QTableView* top_ = nullptr;  // the frozen rows, scrolling sideways with the grid
    QTableView* left_ = nullptr;  // the frozen columns, scrolling up and down with it
    QTableView* corner_ = nullptr;  // where both meet, never scrolling
    int frozen_rows_ = 0;
    int frozen_columns_ = 0;
};

}  // namespace host
