#include "engine/jet_table_model.h"

#include "engine/failure_text.h"
#include "text/text.h"
#include "ui/ui.h"

#include <QTableView>

#include <algorithm>
#include <map>

namespace engine {

void JetTableModel::set_columns(std::vector<JetColumn> columns) {
    beginResetModel();
    declared_ = std::move(columns);
    columns_ = declared_;
    endResetModel();
}

void JetTableModel::show_in(QTableView& view) {
    view.setModel(this);
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].width > 0) view.setColumnWidth(int(i), columns_[i].width);
}

void JetTableModel::open(jet::Connection connection, std::string table) {
    connection_ = std::move(connection);
    table_name_ = std::move(table);
    reopen();
}

void JetTableModel::reopen() {
    beginResetModel();
    try {
        table_.emplace(connection_);
        table_->open(table_name_);
        columns_ = declared_;
        if (columns_.empty())
            for (const jet::FieldInfo& f : table_->fields()) columns_.push_back({f.name, {}, 0, false, {}});
        if (!sort_.empty()) table_->set_sort(sort_);
        if (!filter_.empty()) table_->set_filter(filter_);
        table_->set_filtered(filtered_);
    } catch (...) {
        table_.reset();
        endResetModel();
        throw;
    }
    endResetModel();
}

void JetTableModel::reapply() {
    if (!active()) return;
    beginResetModel();
    try {
        table_->set_sort(sort_);
        table_->set_filter(filter_);
        table_->set_filtered(filtered_);
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

void JetTableModel::set_filter(std::string filter) {
    filter_ = std::move(filter);
    reapply();
}

void JetTableModel::set_filtered(bool on) {
    filtered_ = on;
    reapply();
}

void JetTableModel::set_sort(std::string sort) {
    sort_ = std::move(sort);
    reapply();
}

jet::Value JetTableModel::value(int row, std::string_view field) const {
    if (!active() || row < 0 || row >= rowCount()) return {};
    table_->move_to(std::size_t(row));
    return table_->field(field);
}

void JetTableModel::post_row(int row, const Fields& fields) {
    if (!active() || row < 0 || row >= rowCount()) return;
    // The row may move (its sort field changed): the views keep their
    // places by key.
    std::vector<long long> keys;
    for (std::size_t i = 0; i < table_->record_count(); ++i) {
        table_->move_to(i);
        keys.push_back(table_->key());
    }
    table_->move_to(std::size_t(row));
    table_->edit();
    try {
        for (const auto& [name, value] : fields) table_->set(name, value);
    } catch (...) {
        table_->cancel();
        throw;
    }
    emit layoutAboutToBeChanged();
    try {
        table_->post();
    } catch (...) {
        table_->cancel();
        emit layoutChanged();
        throw;
    }
    std::map<long long, int> now;
    for (std::size_t i = 0; i < table_->record_count(); ++i) {
        table_->move_to(i);
        now[table_->key()] = int(i);
    }
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& index : before) {
        const auto at = now.find(keys[std::size_t(index.row())]);
        after.push_back(at == now.end() ? QModelIndex() : createIndex(at->second, index.column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
    const auto moved = now.find(keys[std::size_t(row)]);
    if (moved == now.end()) throw jet::Error(os::FailureKind::stated, std::string(kRowGone), table_name_);
    emit dataChanged(index(moved->second, 0), index(moved->second, columnCount() - 1));
}

int JetTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !active() ? 0 : int(table_->record_count());
}

int JetTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

jet::FieldKind JetTableModel::kind_of(const std::string& field) const {
    if (!active()) return jet::FieldKind::Other;
    const auto& fields = table_->fields();
    const auto f = std::find_if(fields.begin(), fields.end(), [&](const jet::FieldInfo& i) { return text::iequals(i.name, field); });
    return f == fields.end() ? jet::FieldKind::Other : f->kind;
}

bool JetTableModel::is_boolean(int column) const {
    return kind_of(columns_[std::size_t(column)].field) == jet::FieldKind::Boolean;
}

QVariant JetTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const JetColumn& column = columns_[std::size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (is_boolean(index.column())) return {};
        return QString::fromStdString(value(index.row(), column.field).as_string());
    case Qt::CheckStateRole:
        if (!is_boolean(index.column())) return {};
        return value(index.row(), column.field).as_boolean() ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole:
        return column.background.isValid() ? QVariant(column.background) : QVariant();
    default:
        return {};
    }
}

bool JetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
    const JetColumn& column = columns_[std::size_t(index.column())];
    jet::Value stored;
    if (role == Qt::CheckStateRole && is_boolean(index.column())) {
        stored = jet::Value(value.toInt() == Qt::Checked);
    } else if (role == Qt::EditRole && !is_boolean(index.column())) {
        // A cleared cell holds no value, as the data grid left it.
        const std::string typed = value.toString().toStdString();
        if (!typed.empty()) stored = jet::Value(typed);
    } else {
        return false;
    }
    try {
        post_row(index.row(), {{column.field, stored}});
    } catch (const std::exception& e) {
        // No exception may cross the view's edit.
        show_failure(e);
        return false;
    }
    return true;
}

Qt::ItemFlags JetTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (columns_[std::size_t(index.column())].read_only) return flags;
    return flags | (is_boolean(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

QVariant JetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return {};
    const JetColumn& column = columns_[std::size_t(section)];
    return QString::fromStdString(column.title.empty() ? column.field : column.title);
}

}  // namespace engine
