#pragma once
// A grid model over one table of a project database: the cursor of
// jet::Table with its filter and sort, shown through Qt's model/view. The
// columns are declared (field, title, width, read-only, background); edits
// write through at once, each committed cell posting its row; yes/no fields
// show as check boxes.

#include "jet/jet.h"

#include <QAbstractTableModel>
#include <QColor>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QTableView;

namespace engine {

// Why a grid's post failed when its row was no longer in the table (the
// rows were read before the table was filled anew): nothing was written.
inline constexpr std::string_view kRowGone = "数据库中已没有这一行，修改未保存。";

struct JetColumn {
    std::string field;
    std::string title;  // empty: the field name
    int width = 0;      // pixels; 0 leaves the view's default
    bool read_only = false;
    QColor background;  // invalid: the view's own
};

class JetTableModel : public QAbstractTableModel {
public:
    using Fields = std::vector<std::pair<std::string, jet::Value>>;

    explicit JetTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // The columns shown; without any, every field of the table in order.
    void set_columns(std::vector<JetColumn> columns);
    const std::vector<JetColumn>& columns() const { return columns_; }
    // Puts the model into the view with the columns' widths.
    void show_in(QTableView& view);

    // Opens the table on the connection; jet::Error when it cannot.
    void open(jet::Connection connection, std::string table);
    // Reads the rows again, keeping filter and sort.
    void reopen();
    bool active() const { return table_.has_value() && table_->active(); }

    // ADO filter text (see jet::Table), in force while filtered is on.
    void set_filter(std::string filter);
    void set_filtered(bool on);
    void set_sort(std::string sort);

    // Any field of a visible row (not only the shown ones); null past the end.
    jet::Value value(int row, std::string_view field) const;
    // Writes the fields into the row and posts it; jet::Error when the
    // write fails or the table no longer has the row (which then leaves
    // the grid).
    void post_row(int row, const Fields& fields);
    // The first row whose field satisfies the test, or -1.
    template <class Test>
    int find_row(std::string_view field, Test test) const {
        for (int row = 0; row < rowCount(); ++row)
            if (test(value(row, field))) return row;
        return -1;
    }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // Applies filter and sort as kept, telling the views.
    void reapply();
    bool is_boolean(int column) const;
    jet::FieldKind kind_of(const std::string& field) const;

    jet::Connection connection_;
    std::string table_name_;
    mutable std::optional<jet::Table> table_;
    std::vector<JetColumn> declared_;  // as set; columns_ adds the defaults
    std::vector<JetColumn> columns_;
    std::string filter_;
    bool filtered_ = false;
    std::string sort_;
};

}  // namespace engine
