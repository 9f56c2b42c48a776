#include "sheet_view.h"

#include <QHeaderView>
#include <QScrollBar>

#include "sheet_model.h"

namespace host {

SheetView::SheetView(SheetModel* model) : sheet_model_(model) {
    setModel(model);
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

}  // namespace host
