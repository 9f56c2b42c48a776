// The bulk append path: one prepared insert, one transaction.

#include "jet/internal.h"

namespace jet {

struct Appender::State {
    Transaction transaction;
    std::unique_ptr<Statement> insert;
    std::size_t columns;
    std::string table;

    State(Connection connection, const std::string& sql, std::string_view table_name, std::size_t n)
        : transaction(connection),
          insert(std::make_unique<Statement>(*connection.state(), sql, table_name)),
          columns(n),
          table(table_name) {}
};

Appender::Appender(Connection connection, std::string_view table, std::vector<std::string> columns) {
    if (columns.empty()) throw Error("an append needs columns", std::string(table));
    std::string names, marks;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        names += (i ? ", " : "") + quote_name(columns[i]);
        marks += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    std::string sql = "INSERT INTO " + quote_name(table) + " (" + names + ") VALUES (" + marks + ")";
    state_ = std::make_unique<State>(std::move(connection), sql, table, columns.size());
}

// The statement goes back to the cache before the transaction ends.
Appender::~Appender() {
    if (state_) state_->insert.reset();
}

void Appender::append(std::span<const Value> row) {
    if (!state_ || !state_->insert) throw Error("the append is finished", "append");
    if (row.size() != state_->columns) throw Error("an appended row needs one value per column", state_->table);
    // The row outlives the insert: its texts need no copy.
    for (std::size_t i = 0; i < row.size(); ++i) state_->insert->bind(static_cast<int>(i) + 1, row[i], true);
    state_->insert->run();
    ++rows_;
}

void Appender::finish() {
    if (!state_ || !state_->insert) throw Error("the append is finished", "append");
    state_->insert.reset();
    state_->transaction.commit();
}

}  // namespace jet
