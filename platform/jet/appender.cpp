// The bulk append path: one prepared insert, one transaction. Rows go to
// the database in batches on a thread of their own while the caller makes
// the next ones (a connection is used by one thread at a time: the caller
// leaves it alone until finish()).

#include "jet/internal.h"

#include <algorithm>
#include <future>

namespace jet {

namespace {

constexpr std::size_t kBatchRows = 4096;
constexpr std::size_t kRowsPerInsert = 32;
constexpr std::size_t kParametersPerInsert = 999;  // the least limit SQLite builds have had

using Rows = std::vector<std::vector<Value>>;

// Rows going into an empty table: its indexes are dropped and built again
// once the rows are in (inside the transaction, so a dropped append leaves
// them as they were). Building an index once is much cheaper than keeping
// it up to date row by row. Gives the statements that build them again.
std::vector<std::string> defer_indexes(Connection::State& state, std::string_view table) {
    {
        Statement any(state, "SELECT 1 FROM " + quote_name(table) + " LIMIT 1", table);
        if (any.step()) return {};
    }
    std::vector<std::string> creates, names;
    {
        // Indexes SQLite makes for a key have no statement and stay.
        Statement indexes(state,
                          "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL",
                          table);
        indexes.bind(1, Value(std::string(table)));
        while (indexes.step()) {
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(indexes.get(), 0)));
            creates.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(indexes.get(), 1)));
        }
    }
    for (const std::string& name : names) Statement(state, "DROP INDEX " + quote_name(name), table).run();
    return creates;
}

// "INSERT INTO table (columns) VALUES (?1, ...), ..." for the given rows.
std::string insert_text(std::string_view table, const std::vector<std::string>& columns, std::size_t rows) {
    std::string names, marks;
    for (std::size_t i = 0; i < columns.size(); ++i) names += (i ? ", " : "") + quote_name(columns[i]);
    for (std::size_t r = 0, mark = 1; r < rows; ++r) {
        marks += r ? ", (" : "(";
        for (std::size_t i = 0; i < columns.size(); ++i, ++mark) marks += (i ? ", ?" : "?") + std::to_string(mark);
        marks += ")";
    }
    return "INSERT INTO " + quote_name(table) + " (" + names + ") VALUES " + marks;
}

}  // namespace

struct Appender::State {
    Connection connection;
    Transaction transaction;
    std::vector<std::string> deferred_indexes;
    // Rows go in several to a statement (fewer steps), the last ones one
    // by one.
    std::size_t rows_per_insert;
    std::unique_ptr<Statement> insert, insert_one;
    std::size_t columns;
    std::string table;
    Rows batch;                  // being filled by the caller
    std::future<void> writing;   // the batch before it, going in

    State(Connection c, std::string_view table_name, const std::vector<std::string>& names)
        : connection(c),
          transaction(c),
          deferred_indexes(defer_indexes(*c.state(), table_name)),
          rows_per_insert(std::clamp<std::size_t>(kParametersPerInsert / names.size(), 1, kRowsPerInsert)),
          insert(std::make_unique<Statement>(*c.state(), insert_text(table_name, names, rows_per_insert), table_name)),
          insert_one(std::make_unique<Statement>(*c.state(), insert_text(table_name, names, 1), table_name)),
          columns(names.size()),
          table(table_name) {}

    // Binds the rows to the statement and runs it.
    static void put(Statement& statement, std::span<const std::vector<Value>> rows) {
        int mark = 1;
        // The rows outlive the insert: their texts need no copy.
        for (const std::vector<Value>& row : rows)
            for (const Value& value : row) statement.bind(mark++, value, true);
        statement.run();
    }

    // Waits for the batch going in; its error, if any, is raised here.
    void wait() {
        if (writing.valid()) writing.get();
    }

    // Hands the filled batch to the writing thread once the one before is in.
    void send() {
        wait();
        writing = std::async(std::launch::async, [this, rows = std::move(batch)] {
            std::span<const std::vector<Value>> left(rows);
            for (; left.size() >= rows_per_insert; left = left.subspan(rows_per_insert))
                put(*insert, left.first(rows_per_insert));
            for (; !left.empty(); left = left.subspan(1)) put(*insert_one, left.first(1));
        });
        batch.clear();
        batch.reserve(kBatchRows);
    }
};

Appender::Appender(Connection connection, std::string_view table, std::vector<std::string> columns) {
    if (columns.empty()) throw Error("an append needs columns", std::string(table));
    state_ = std::make_unique<State>(std::move(connection), table, columns);
}

// The thread is done and the statement back in the cache before the
// transaction ends.
Appender::~Appender() {
    if (!state_) return;
    try {
        state_->wait();
    } catch (const std::exception&) {
        // The append is dropped: its rows go with the transaction.
    }
    state_->insert.reset();
    state_->insert_one.reset();
}

void Appender::append(std::span<const Value> row) { append(std::vector<Value>(row.begin(), row.end())); }

void Appender::append(std::vector<Value>&& row) {
    if (!state_ || !state_->insert) throw Error("the append is finished", "append");
    if (row.size() != state_->columns) throw Error("an appended row needs one value per column", state_->table);
    state_->batch.push_back(std::move(row));
    if (state_->batch.size() == kBatchRows) state_->send();
    ++rows_;
}

void Appender::finish() {
    if (!state_ || !state_->insert) throw Error("the append is finished", "append");
    state_->send();
    state_->wait();
    state_->insert.reset();
    state_->insert_one.reset();
    for (const std::string& create : state_->deferred_indexes)
        Statement(*state_->connection.state(), create, state_->table).run();
    state_->transaction.commit();
}

}  // namespace jet
