#include "sheet_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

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

}  // namespace

SheetView::SheetView(SheetModel* model) : sheet_model_(model) {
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
    pane->verticalHeader()->setMinimumSectionSize(0);
    pane->horizontalHeader()->setMinimumSectionSize(0);
    pane->hide();
    follow_sizes(pane);
    return pane;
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
    // Ctrl and an arrow moves the selection (with Shift, extends it) as a
    // spreadsheet's does, where a list would only move the current cell.
    if (event && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const int k = key->key();
        if ((key->modifiers() & Qt::ControlModifier) &&
            (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Home ||
             k == Qt::Key_End))
            return key->modifiers() & Qt::ShiftModifier ? QItemSelectionModel::SelectCurrent
                                                        : QItemSelectionModel::ClearAndSelect;
    }
    return QTableView::selectionCommand(index, event);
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
    if (next.isValid()) setCurrentIndex(next);
}

}  // namespace host
