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
// editing the cell afresh, Escape cancelling the edit. The active cell
// (the view's current index) stays where the block began: a drag, a
// Shift+click and Shift with the cursor keys move the block's other
// corner, while a plain click or arrow moves the active cell and leaves it
// alone in the block. The keys that act on the selection are handed on as
// commands.

#include <QTableView>

#include <optional>

class QTimer;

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
    // The block selected (rows and columns from 0), which holds the active
    // cell.
    QRect selected_block() const;

signals:
    void command(host::SheetView::Command command);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The frozen panes' presses and drags, taken as the grid's own.
    bool eventFilter(QObject* watched, QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    // A block from the corner it is held at to the corner that moves (x the
    // column, y the row, from 0).
    struct Corners {
        QPoint held;
        QPoint moved;
    };

    // The move a cursor key makes, for the keys that Shift turns into an
    // extension of the block.
    static std::optional<CursorAction> cursor_action(int key);
    // The current cell moves one cell that way and is alone selected.
    void step(CursorAction action);
    QTableView* make_pane();
    void place_panes();
    // A section resized in one view is resized in every other.
    void follow_sizes(QTableView* view);
    // A header press selects its line, with Shift (or Ctrl) extends the
    // block to it; a drag over the headers extends the block line by line.
    void take_header_presses(QTableView* view);

    // The block's corners as the last extension left them, else (the block
    // came otherwise: a click, a header, the workbook) held at the corner
    // nearest the active cell.
    Corners corners() const;
    // Selects the block between the corners, grown over the merged cells it
    // cuts; the active cell stays.
    void select_block(const Corners& corners);
    // The block's moving corner to that cell (to those whole columns or rows).
    void extend_to(const QModelIndex& cell);
    void extend_to_line(Qt::Orientation orientation, int section);
    // Where a cursor key leads from a cell, by the grid's own moves.
    QModelIndex moved_from(QPoint cell, CursorAction action, Qt::KeyboardModifiers modifiers);

    // A press of the left button on a cell (in the grid or a pane) starts a
    // drag; with Shift or Ctrl it extends the block, and is taken (true).
    bool take_press(const QMouseEvent& event, const QModelIndex& cell);
    // The mouse held down at a point of the screen; beyond the grid's edge
    // the grid scrolls on toward it.
    void drag_to(QPoint global);
    void scroll_toward_drag();
    // The cell under a point of the screen, in whichever pane shows it; the
    // cell at the grid's edge for a point beyond it.
    QModelIndex cell_at(QPoint global) const;

    SheetModel* sheet_model_;
    QTableView* top_ = nullptr;  // the frozen rows, scrolling sideways with the grid
    QTableView* left_ = nullptr;  // the frozen columns, scrolling up and down with it
    QTableView* corner_ = nullptr;  // where both meet, never scrolling
    int frozen_rows_ = 0;
    int frozen_columns_ = 0;
    Corners corners_;
    QRect extended_{0, 0, -1, -1};  // the block corners_ gave, from the active cell at extended_from_
    QPoint extended_from_;
    bool pressed_ = false;  // the left button is down on a cell
    bool dragged_ = false;  // and has moved since
    // A drag leaves the view where it is (Qt shows the pressed cell again a
    // moment after a press) until the active cell moves.
    bool keep_view_ = false;
    QPoint drag_point_;
    QTimer* drag_scroll_;
};

}  // namespace host
