#include "engine/query_model.h"

#include "engine/jet_table_model.h"
#include "text/text.h"
#include "ui/ui.h"
#include "xl/number_format.h"

#include <QApplication>
#include <QHeaderView>
#include <QPalette>
#include <QTableView>

#include <algorithm>

namespace engine {

namespace {

constexpr std::string_view kAmountFormat = "#,##0.00";

bool is_number(const jet::Value& v) {
    using K = jet::Value::Kind;
    return v.kind() == K::Integer || v.kind() == K::Float || v.kind() == K::Boolean;
}

// Grid order: empty cells first, numbers by value, texts and dates by their
// text in the code page's byte order (how the old grid compared them).
bool less(const jet::Value& a, const jet::Value& b) {
    if (a.is_null() || b.is_null()) return a.is_null() && !b.is_null();
    if (is_number(a) && is_number(b)) return a.as_float() < b.as_float();
    return text::to_gbk(a.as_string()) < text::to_gbk(b.as_string());
}

}  // namespace

void QueryModel::open(std::string sql, Params params, std::string table) {
    jet::Query query(connection_);
    query.add(sql);
    for (const auto& [name, value] : params) query.set_param(name, value);
    query.open();
    std::vector<jet::FieldInfo> fields = query.fields();
    std::vector<std::vector<jet::Value>> rows;
    for (; !query.eof(); query.next()) {
        std::vector<jet::Value> row;
        row.reserve(fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) row.push_back(query.field(i));
        rows.push_back(std::move(row));
    }
    beginResetModel();
    sql_ = std::move(sql);
    params_ = std::move(params);
    table_ = std::move(table);
    fields_ = std::move(fields);
    rows_ = std::move(rows);
    active_ = true;
    endResetModel();
}

void QueryModel::requery() { open(sql_, params_, table_); }

void QueryModel::set_columns(std::vector<QueryColumn> columns) {
    beginResetModel();
    if (columns_.size() < columns.size()) columns_.resize(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) columns_[i].declared = std::move(columns[i]);
    endResetModel();
}

void QueryModel::set_columns(std::string_view list, const std::vector<int>& widths, const std::vector<int>& amounts) {
    std::vector<QueryColumn> columns;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::size_t i = columns.size();
        QueryColumn column{text::trim(list.substr(start, comma - start))};
        if (i < widths.size()) {
            column.width = widths[i];
            column.hidden = widths[i] == 0;
        }
        column.amount = std::find(amounts.begin(), amounts.end(), int(i)) != amounts.end();
        columns.push_back(std::move(column));
        start = comma + 1;
    }
    set_columns(std::move(columns));
}

void QueryModel::show_in(QTableView& view) {
    if (view.model() != this) view.setModel(this);
    const int size = view.horizontalHeader()->defaultSectionSize();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const QueryColumn& column = columns_[i].declared;
        view.setColumnHidden(int(i), column.hidden);
        if (!column.hidden) view.setColumnWidth(int(i), column.width > 0 ? column.width : size);
    }
}

void QueryModel::header_sort(int column) {
    if (column < 0 || column >= columnCount()) return;
    Column& c = columns_[std::size_t(column)];
    const bool ascending = c.mark != 'Z';
    c.mark = ascending ? 'Z' : 'A';
    const int field = field_index(c.declared.field);
    if (field < 0) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The rows move; the views keep their current row by its place in the
    // new order.
    std::vector<int> order(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const jet::Value& x = rows_[std::size_t(a)][std::size_t(field)];
        const jet::Value& y = rows_[std::size_t(b)][std::size_t(field)];
        return ascending ? less(x, y) : less(y, x);
    });
    std::vector<std::vector<jet::Value>> sorted;
    sorted.reserve(rows_.size());
    std::vector<int> place(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(std::move(rows_[std::size_t(order[i])]));
        place[std::size_t(order[i])] = int(i);
    }
    rows_ = std::move(sorted);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& i : before)
        after.push_back(i.isValid() ? index(place[std::size_t(i.row())], i.column()) : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int QueryModel::field_index(std::string_view field) const {
    const std::string name = text::trim(field);
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (text::iequals(fields_[i].name, name)) return int(i);
    return -1;
}

bool QueryModel::editable(std::string_view field) const {
    return std::any_of(editable_.begin(), editable_.end(), [&](const std::string& name) { return text::iequals(name, field); });
}

jet::Value QueryModel::value(int row, std::string_view field) const {
    const int index = field_index(field);
    if (row < 0 || row >= rowCount() || index < 0) return {};
    return rows_[std::size_t(row)][std::size_t(index)];
}

void QueryModel::post(int row, std::string_view field, jet::Value value) {
    const int index = field_index(field);
    if (row < 0 || row >= rowCount() || index < 0 || table_.empty())
        throw jet::Error("no row or field to post", sql_);
    // Table and field come from the program's own statements and the rows
    // they returned, never from outside text.
    jet::Query update(connection_);
    update.add("update " + table_ + " set " + fields_[std::size_t(index)].name + "=:value where id=:id");
    update.set_param("value", value);
    update.set_param("id", this->value(row, "id"));
    if (update.exec_sql() == 0) throw jet::Error(os::FailureKind::stated, std::string(kRowGone), sql_);
    rows_[std::size_t(row)][std::size_t(index)] = std::move(value);
    emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
}

int QueryModel::find_row(std::string_view field, const std::function<bool(const jet::Value&)>& test) const {
    for (int row = 0; row < rowCount(); ++row)
        if (test(value(row, field))) return row;
    return -1;
}

int QueryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int QueryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant QueryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const QueryColumn& column = columns_[std::size_t(index.column())].declared;
    const jet::Value v = value(index.row(), column.field);
    const bool boolean = v.kind() == jet::Value::Kind::Boolean;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (boolean || v.is_null()) return {};
        if (column.amount && is_number(v)) return QString::fromStdString(xl::display_number(v.as_float(), kAmountFormat));
        return QString::fromStdString(v.as_string());
    case Qt::CheckStateRole:
        if (!boolean) return {};
        return v.as_boolean() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        // Numbers right, texts left: an amount column may also hold a text
        // (the one-voucher grid formats its 摘要 column too).
        return is_number(v) && !boolean ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::BackgroundRole:
        if (!shade_) return {};
        return QApplication::palette().color(shade_(*this, index.row()) ? QPalette::Midlight : QPalette::Base);
    default:
        return {};
    }
}

bool QueryModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    // A cleared cell holds no value, as the data grid left it.
    const std::string typed = value.toString().toStdString();
    try {
        post(index.row(), columns_[std::size_t(index.column())].declared.field,
             typed.empty() ? jet::Value() : jet::Value(typed));
    } catch (const std::exception&) {
        // No exception may cross the view's edit.
        ui::show_plain(edit_failed_);
        return false;
    }
    return true;
}

Qt::ItemFlags QueryModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return editable(columns_[std::size_t(index.column())].declared.field) ? flags | Qt::ItemIsEditable : flags;
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // The fixed first column numbers the rows.
    if (orientation == Qt::Vertical) return row_numbers_ ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= columnCount()) return {};
    return QString::fromStdString(columns_[std::size_t(section)].declared.field);
}

}  // namespace engine
