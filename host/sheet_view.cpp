#include "sheet_view.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <optional>

#include "sheet_model.h"
#include "xl/xl.h"

namespace host {
namespace {

// One block at a time, as a spreadsheet selects; scrolled row by row and
// column by column.
void select_as_a_sheet(QTableView& view) {
    view.setSelectionMode(QAbstractItemView::ContiguousSelection);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view.setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
}

// How often a drag beyond the grid's edge scrolls it by a row or column.
constexpr int drag_scroll_ms = 50;

QPoint cell_point(const QModelIndex& index) { return {index.column(), index.row()}; }

}  // namespace

SheetView::SheetView(SheetModel* model) : sheet_model_(model), drag_scroll_(new QTimer(this)) {
    setModel(model);
    select_as_a_sheet(*this);
    setItemDelegate(new CellDelegate(this));
    // Only cells formatted to wrap do; the others are cut as on paper.
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    // The cells draw the gridlines, leaving out those under running text.
    setShowGrid(false);
    verticalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setMinimumSectionSize(0);
    follow_sizes(this);
    top_ = make_pane();
    left_ = make_pane();
    corner_ = make_pane();
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, top_->horizontalScrollBar(), &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, left_->verticalScrollBar(), &QScrollBar::setValue);
    for (QTableView* view : {static_cast<QTableView*>(this), top_, left_, corner_}) take_header_presses(view);
    drag_scroll_->setInterval(drag_scroll_ms);
    connect(drag_scroll_, &QTimer::timeout, this, &SheetView::scroll_toward_drag);
}

std::optional<QAbstractItemView::CursorAction> SheetView::cursor_action(int key) {
    switch (key) {
    case Qt::Key_Up: return MoveUp;
    case Qt::Key_Down: return MoveDown;
    case Qt::Key_Left: return MoveLeft;
    case Qt::Key_Right: return MoveRight;
    case Qt::Key_Home: return MoveHome;
    case Qt::Key_End: return MoveEnd;
    case Qt::Key_PageUp: return MovePageUp;
    case Qt::Key_PageDown: return MovePageDown;
    default: return std::nullopt;
    }
}

QTableView* SheetView::make_pane() {
    auto* pane = new QTableView(this);
    pane->setModel(model());
    pane->setSelectionModel(selectionModel());
    select_as_a_sheet(*pane);
    pane->setItemDelegate(itemDelegate());
    pane->setWordWrap(false);
    pane->setTextElideMode(Qt::ElideNone);
    pane->setShowGrid(false);
    pane->setFrameShape(QFrame::NoFrame);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setFocusPolicy(Qt::NoFocus);
    // The grid scrolls the panes; a pane scrolled to the current cell would
    // show rows (columns) other than the frozen ones.
    pane->setAutoScroll(false);
    pane->verticalHeader()->setMinimumSectionSize(0);
    pane->horizontalHeader()->setMinimumSectionSize(0);
    pane->hide();
    follow_sizes(pane);
    pane->viewport()->installEventFilter(this);
    return pane;
}

void SheetView::take_header_presses(QTableView* view) {
    for (QHeaderView* header : {view->horizontalHeader(), view->verticalHeader()}) {
        const Qt::Orientation orientation = header->orientation();
        disconnect(header, &QHeaderView::sectionPressed, view, nullptr);
        disconnect(header, &QHeaderView::sectionEntered, view, nullptr);
        connect(header, &QHeaderView::sectionPressed, this, [this, orientation](int section) {
            if (QGuiApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
                return extend_to_line(orientation, section);
            if (orientation == Qt::Horizontal) selectColumn(section);
            else selectRow(section);
        });
        connect(header, &QHeaderView::sectionEntered, this,
                [this, orientation](int section) { extend_to_line(orientation, section); });
    }
}

void SheetView::follow_sizes(QTableView* view) {
    // Equal sizes signal nothing, so the views settle at once.
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        for (QTableView* v : {static_cast<QTableView*>(this), top_, left_, corner_})
            if (v && v->columnWidth(column) != size) v->setColumnWidth(column, size);
        if (column < frozen_columns_) place_panes();
    });
    connect(view->verticalHeader(), &QHeaderView::sectionResized, this, [this](int row, int, int size) {
        for (QTableView* v : {static_cast<QTableView*>(this), top_, left_, corner_})
            if (v && v->rowHeight(row) != size) v->setRowHeight(row, size);
        if (row < frozen_rows_) place_panes();
    });
}

void SheetView::lay_out() {
    for (QTableView* v : {static_cast<QTableView*>(this), top_, left_, corner_}) sheet_model_->lay_out(*v);
    const QPoint frozen = sheet_model_->frozen();
    frozen_rows_ = std::min(frozen.y(), sheet_model_->rowCount());
    frozen_columns_ = std::min(frozen.x(), sheet_model_->columnCount());
    place_panes();
}

void SheetView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    place_panes();
}

void SheetView::updateGeometries() {
    QTableView::updateGeometries();
    place_panes();
}

void SheetView::place_panes() {
    if (!top_ || !left_ || !corner_) return;  // still being built
    const int header_height = horizontalHeader()->height();
    const int header_width = verticalHeader()->width();
    int rows_height = 0;
    for (int r = 0; r < frozen_rows_; ++r) rows_height += rowHeight(r);
    int columns_width = 0;
    for (int c = 0; c < frozen_columns_; ++c) columns_width += columnWidth(c);
    const int frame = frameWidth();
    const int width = header_width + viewport()->width();
    const int height = header_height + viewport()->height();
    const struct {
        QTableView* pane;
        bool shown;
        QRect place;
    } panes[] = {
        {top_, frozen_rows_ > 0, QRect(frame, frame, width, header_height + rows_height)},
        {left_, frozen_columns_ > 0, QRect(frame, frame, header_width + columns_width, height)},
        {corner_, frozen_rows_ > 0 && frozen_columns_ > 0,
         QRect(frame, frame, header_width + columns_width, header_height + rows_height)},
    };
    for (const auto& p : panes) {
        p.pane->setVisible(p.shown);
        if (!p.shown) continue;
        p.pane->setGeometry(p.place);
        p.pane->verticalHeader()->setFixedWidth(header_width);
        p.pane->horizontalHeader()->setFixedHeight(header_height);
        p.pane->raise();
    }
    top_->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    left_->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

QPoint SheetView::top_left() const { return {horizontalScrollBar()->value(), verticalScrollBar()->value()}; }

QRect SheetView::selected_block() const {
    const QModelIndex current = currentIndex();
    QRect block(current.column(), current.row(), 1, 1);
    for (const QItemSelectionRange& range : selectionModel()->selection())
        block = block.united(QRect(range.left(), range.top(), range.width(), range.height()));
    return block;
}

SheetView::Corners SheetView::corners() const {
    const QRect block = selected_block();
    const QPoint active = cell_point(currentIndex());
    if (block == extended_ && active == extended_from_) return corners_;
    const bool top = active.y() - block.top() <= block.bottom() - active.y();
    const bool left = active.x() - block.left() <= block.right() - active.x();
    return {QPoint(left ? block.left() : block.right(), top ? block.top() : block.bottom()),
            QPoint(left ? block.right() : block.left(), top ? block.bottom() : block.top())};
}

void SheetView::select_block(const Corners& corners) {
    const QPoint top_left(std::min(corners.held.x(), corners.moved.x()), std::min(corners.held.y(), corners.moved.y()));
    const QPoint bottom_right(std::max(corners.held.x(), corners.moved.x()), std::max(corners.held.y(), corners.moved.y()));
    const QRect block = sheet_model_->around_merges(QRect(top_left, bottom_right));
    corners_ = corners;
    extended_ = block;
    extended_from_ = cell_point(currentIndex());
    selectionModel()->select(QItemSelection(model()->index(block.top(), block.left()),
                                            model()->index(block.bottom(), block.right())),
                             QItemSelectionModel::ClearAndSelect);
}

void SheetView::extend_to(const QModelIndex& cell) {
    if (!cell.isValid() || !currentIndex().isValid()) return;
    Corners block = corners();
    block.moved = cell_point(cell);
    select_block(block);
}

void SheetView::extend_to_line(Qt::Orientation orientation, int section) {
    if (!currentIndex().isValid() || section < 0) return;
    Corners block = corners();
    if (orientation == Qt::Horizontal) {
        block.held.setY(0);
        block.moved = QPoint(section, model()->rowCount() - 1);
    } else {
        block.held.setX(0);
        block.moved = QPoint(model()->columnCount() - 1, section);
    }
    select_block(block);
}

QModelIndex SheetView::moved_from(QPoint cell, CursorAction action, Qt::KeyboardModifiers modifiers) {
    // The grid moves from its current cell: the cell stands in for it a
    // moment, unannounced, so that nothing follows it there.
    QItemSelectionModel* selection = selectionModel();
    const QModelIndex active = currentIndex();
    const QSignalBlocker quiet(selection);
    selection->setCurrentIndex(model()->index(cell.y(), cell.x()), QItemSelectionModel::NoUpdate);
    const QModelIndex to = moveCursor(action, modifiers);
    selection->setCurrentIndex(active, QItemSelectionModel::NoUpdate);
    return to;
}

void SheetView::show_from(QPoint top_left) {
    updateGeometries();  // the scroll ranges of the sheet just laid out
    horizontalScrollBar()->setValue(top_left.x());
    verticalScrollBar()->setValue(top_left.y());
}

void SheetView::keyPressEvent(QKeyEvent* event) {
    const std::pair<QKeySequence::StandardKey, Command> shortcuts[] = {
        {QKeySequence::Copy, Command::copy}, {QKeySequence::Cut, Command::cut}, {QKeySequence::Paste, Command::paste},
        {QKeySequence::Undo, Command::undo}, {QKeySequence::Redo, Command::redo},
    };
    for (const auto& [key, action] : shortcuts)
        if (event->matches(key)) {
            emit command(action);
            return;
        }
    if (event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y)) {
        emit command(Command::redo);
        return;
    }
    keep_view_ = false;
    if (event->modifiers() & Qt::ShiftModifier)
        if (const auto action = cursor_action(event->key())) {
            const QModelIndex to = moved_from(corners().moved, *action, event->modifiers());
            extend_to(to);
            if (to.isValid()) scrollTo(to);
            return;
        }
    if (event->modifiers() & ~Qt::KeypadModifier) return QTableView::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Delete: emit command(Command::clear); return;
    case Qt::Key_Backspace:
        if (auto* delegate = qobject_cast<CellDelegate*>(itemDelegate())) delegate->start_empty();
        edit(currentIndex(), EditKeyPressed, event);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // While editing, the editor's commit moves (closeEditor).
        if (state() != EditingState) step(MoveDown);
        return;
    default: return QTableView::keyPressEvent(event);
    }
}

QModelIndex SheetView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = currentIndex();
    std::optional<xl::Direction> direction;
    switch (action) {
    case MoveUp: direction = xl::Direction::up; break;
    case MoveDown: direction = xl::Direction::down; break;
    case MoveLeft: direction = xl::Direction::left; break;
    case MoveRight: direction = xl::Direction::right; break;
    default: break;
    }
    if (!(modifiers & Qt::ControlModifier) || !direction || !current.isValid() || !sheet_model_->sheet())
        return QTableView::moveCursor(action, modifiers);
    // To the edge of the data, within the rows and columns the grid has.
    const xl::Range edge = sheet_model_->cell(current).end(*direction);
    return model()->index(std::min(edge.row(), model()->rowCount()) - 1,
                          std::min(edge.column(), model()->columnCount()) - 1);
}

QItemSelectionModel::SelectionFlags SheetView::selectionCommand(const QModelIndex& index, const QEvent* event) const {
    // Ctrl and a cursor key moves the selection as a spreadsheet's does,
    // where a list would only move the current cell.
    if (event && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if ((key->modifiers() & Qt::ControlModifier) && cursor_action(key->key()))
            return QItemSelectionModel::ClearAndSelect;
    }
    return QTableView::selectionCommand(index, event);
}

void SheetView::mousePressEvent(QMouseEvent* event) {
    keep_view_ = false;
    if (!take_press(*event, indexAt(event->position().toPoint()))) QTableView::mousePressEvent(event);
}

void SheetView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return QTableView::mouseMoveEvent(event);
    drag_to(event->globalPosition().toPoint());
}

void SheetView::mouseReleaseEvent(QMouseEvent* event) {
    pressed_ = false;
    drag_scroll_->stop();
    // A drag made the selection; the release has nothing to add (Qt's own
    // would select the released cell, or nothing beyond the grid).
    if (!std::exchange(dragged_, false)) QTableView::mouseReleaseEvent(event);
}

bool SheetView::eventFilter(QObject* watched, QEvent* event) {
    QTableView* pane = nullptr;
    for (QTableView* p : {top_, left_, corner_})
        if (p && watched == p->viewport()) pane = p;
    if (!pane) return QTableView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        keep_view_ = false;
        return take_press(*mouse, pane->indexAt(mouse->position().toPoint()));
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (!pressed_ || !(mouse->buttons() & Qt::LeftButton)) return false;
        drag_to(mouse->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseButtonRelease:
        pressed_ = false;
        drag_scroll_->stop();
        return std::exchange(dragged_, false);
    default: return false;
    }
}

bool SheetView::take_press(const QMouseEvent& event, const QModelIndex& cell) {
    pressed_ = event.button() == Qt::LeftButton && cell.isValid();
    dragged_ = false;
    if (!pressed_) return false;
    if (event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
        extend_to(cell);
        return true;
    }
    // The block starts afresh at the cell, which the view's own press then
    // makes current (a press on a selected cell would otherwise leave the
    // old block until the release).
    select_block({cell_point(cell), cell_point(cell)});
    return false;
}

void SheetView::drag_to(QPoint global) {
    dragged_ = true;
    keep_view_ = true;
    drag_point_ = global;
    extend_to(cell_at(global));
    if (!viewport()->rect().contains(viewport()->mapFromGlobal(global)) && !drag_scroll_->isActive())
        drag_scroll_->start();
}

void SheetView::scroll_toward_drag() {
    const QPoint at = viewport()->mapFromGlobal(drag_point_);
    const QRect area = viewport()->rect();
    bool scrolled = false;
    for (auto [bar, step] : {std::pair(verticalScrollBar(), at.y() < area.top() ? -1 : at.y() > area.bottom() ? 1 : 0),
                             std::pair(horizontalScrollBar(), at.x() < area.left() ? -1 : at.x() > area.right() ? 1 : 0)}) {
        const int before = bar->value();
        bar->setValue(before + step);
        scrolled = scrolled || bar->value() != before;
    }
    if (!pressed_ || !scrolled) return drag_scroll_->stop();
    extend_to(cell_at(drag_point_));
}

QModelIndex SheetView::cell_at(QPoint global) const {
    for (const QTableView* pane : {corner_, top_, left_})
        if (pane && pane->isVisible()) {
            const QPoint at = pane->viewport()->mapFromGlobal(global);
            if (pane->viewport()->rect().contains(at)) return pane->indexAt(at);
        }
    const QRect area = viewport()->rect();
    const QPoint at = viewport()->mapFromGlobal(global);
    return indexAt(QPoint(std::clamp(at.x(), area.left(), area.right()), std::clamp(at.y(), area.top(), area.bottom())));
}

void SheetView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (keep_view_ && index == currentIndex()) return;
    // A cell of the frozen rows (columns) is in view whatever the grid's
    // scroll up and down (sideways), which stays.
    const int vertical = verticalScrollBar()->value(), horizontal = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (index.row() < frozen_rows_) verticalScrollBar()->setValue(vertical);
    if (index.column() < frozen_columns_) horizontalScrollBar()->setValue(horizontal);
}

void SheetView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    keep_view_ = false;
    QTableView::currentChanged(current, previous);
}

void SheetView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Committing moves as a spreadsheet does (Enter down, Tab right); it
    // never opens the next cell's editor.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (hint == QAbstractItemDelegate::SubmitModelCache) step(MoveDown);
    else if (hint == QAbstractItemDelegate::EditNextItem) step(MoveRight);
    else if (hint == QAbstractItemDelegate::EditPreviousItem) step(MoveLeft);
}

void SheetView::step(CursorAction action) {
    const QModelIndex next = QTableView::moveCursor(action, Qt::NoModifier);
    if (next.isValid()) selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
}

}  // namespace host
