#pragma once
// The grid over a sheet with the sheet's frozen panes: the rows above and
// the columns left of the split stay where they are while the rest
// scrolls. Three views laid over the grid's top, left and corner draw them;
// they share the grid's model, selection and delegate, and the sizes of
// their rows and columns follow the grid's.

#include <QTableView>

#include <array>

namespace host {

class SheetModel;

class SheetView final : public QTableView {
    Q_OBJECT
public:
    explicit SheetView(SheetModel* model);

    // Puts the sheet's sizes, hidden rows and columns, merges and frozen
    // panes on the grid.
    void lay_out();
    int frozen_rows() const { return frozen_rows_; }
    int frozen_columns() const { return frozen_columns_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

private:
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
