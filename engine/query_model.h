#pragma once
// A grid model over the rows of one select of a project database, as the
// data grids of the ledger and cash-flow windows show them: the rows are
// kept as read (a static cursor), the columns are declared (field as title,
// width, hidden, amounts in "#,##0.00"), a header sort reorders the rows
// held, a row colour rule may shade rows, and a field of a row is written
// back to the table the rows came from, by the row's id. yes/no fields show
// as check boxes. (engine/jet_table_model.h is the model over a whole
// table.)

#include "jet/jet.h"

#include <QAbstractTableModel>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QTableView;

namespace engine {

struct QueryColumn {
    std::string field;  // also the column's title
    int width = 0;      // pixels; 0 leaves the view's default
    bool hidden = false;
    bool amount = false;  // numbers shown as "#,##0.00"
};

class QueryModel : public QAbstractTableModel {
public:
    using Params = std::vector<std::pair<std::string, jet::Value>>;
    // True for the rows painted in the 3D-light colour.
    using Shade = std::function<bool(const QueryModel&, int row)>;

    explicit QueryModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // The connection the next open runs on.
    void set_connection(jet::Connection connection) { connection_ = std::move(connection); }

    // Runs the select with its parameters and holds its rows; table is the
    // table they come from (where post writes). jet::Error when the
    // statement fails; the rows, statement and table held before then stay.
    void open(std::string sql, Params params = {}, std::string table = {});
    // Runs the last statement again.
    void requery();
    // Whether a select was opened.
    bool active() const { return active_; }

    // The grid's columns, in order. As in the data grid, the grid only gains
    // columns: a shorter set leaves the columns after it as they were, and
    // each column keeps its sort mark.
    void set_columns(std::vector<QueryColumn> columns);
    // The same from a comma-separated list, each name (blanks and tabs
    // around it dropped) both field and title; widths in column order (a
    // width of 0 hides the column, columns past the list keep the view's
    // default) and the 0-based columns shown as amounts.
    void set_columns(std::string_view list, const std::vector<int>& widths = {}, const std::vector<int>& amounts = {});
    void set_shade(Shade shade) { shade_ = std::move(shade); }
    // The fields the user may type into in the grid; each edit is posted.
    // An edit that cannot be posted shows failed in a plain box and the
    // cell keeps its value.
    void set_editable(std::vector<std::string> fields, std::string failed) {
        editable_ = std::move(fields);
        edit_failed_ = std::move(failed);
    }
    // Number the rows in the view's row header (the data grid's fixed
    // first column); on by default.
    void set_row_numbers(bool on) { row_numbers_ = on; }

    // Puts the model into the view: widths and hidden columns.
    void show_in(QTableView& view);
    // Header sort on the column: ascending unless the column's last header
    // sort was ascending, then descending; alternating per column. The
    // views keep their current row.
    void header_sort(int column);

    // Any field of a held row (not only the shown ones); null past the end
    // or for a field the rows lack.
    jet::Value value(int row, std::string_view field) const;
    // Writes the field of the row into its table (by the row's id) and
    // keeps the new value; jet::Error when there is no such row or field,
    // when the table no longer has a row of that id (the rows were read
    // before the table was filled anew) or the write fails (the row keeps
    // its old value).
    void post(int row, std::string_view field, jet::Value value);
    // The first row whose field satisfies the test, or -1.
    int find_row(std::string_view field, const std::function<bool(const jet::Value&)>& test) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Column {
        QueryColumn declared;
        char mark = 0;  // 'Z' after an ascending sort, 'A' after a descending one
    };
    // Index of a field in the held rows, or -1.
    int field_index(std::string_view field) const;
    bool editable(std::string_view field) const;

    jet::Connection connection_;
    std::string sql_;
    Params params_;
    std::string table_;
    bool active_ = false;
    std::vector<jet::FieldInfo> fields_;
    std::vector<std::vector<jet::Value>> rows_;
    std::vector<Column> columns_;
    Shade shade_;
    std::vector<std::string> editable_;
    std::string edit_failed_;
    bool row_numbers_ = true;
};

}  // namespace engine
