#pragma once
// The grid's model over one worksheet: every cell shows its formula when it
// has one (values are computed by whoever opens the saved file) and its
// displayed text otherwise; editing types into the cell as a user types.

#include <QAbstractTableModel>

namespace xl {
class Worksheet;
}

namespace host {

class SheetModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // nullptr shows an empty grid. Setting the same sheet again redraws it
    // (and re-reads its extent).
    void set_sheet(xl::Worksheet* sheet);
    xl::Worksheet* sheet() const { return sheet_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    xl::Worksheet* sheet_ = nullptr;
    int rows_ = 0;
    int columns_ = 0;
};

}  // namespace host
