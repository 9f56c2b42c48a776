// The bulk append path: one prepared insert, one transaction. Rows go to
// the database in batches on a thread of their own while the caller makes
// the next ones (a connection is used by one thread at a time: the caller
// leaves it alone until finish()).

#include "jet/internal.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace jet {

namespace {

// Rows handed to the writing thread at a time: with fewer, the caller
// waits for the thread more often.
constexpr std::size_t kBatchRows = 8192;
// Batches sent and not yet in, at most.
constexpr std::size_t kBatchesWaiting = 3;
// Rows per statement: one row a statement costs twice the time (a step
// and an autonumber update each); past 32 nothing more is gained.
constexpr std::size_t kRowsPerInsert = 64;

constexpr std::string_view kRowSize = "an appended row needs one value per column";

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

// The deferred indexes are built with a small page cache. SQLite sorts
// the keys of a new index whole, in memory and on one thread, while they
// fit in the page cache; past that it sorts pieces of them on its helper
// threads and merges them, about twice as fast. The load's pages stay in
// memory all the same: the cache may grow past its size up to the load's
// before pages are written out to make room.
class SortingCache {
public:
    explicit SortingCache(Connection::State& state) : db_(state.db), cache_(pragma_value(db_, "cache_size")) {
        set_pragma(db_, "cache_spill", cache_);
        set_pragma(db_, "cache_size", -kSortCacheKib);
    }
    // 1 is SQLite's own spill threshold: pages go out as soon as the cache
    // is full.
    ~SortingCache() {
        set_pragma(db_, "cache_size", cache_);
        set_pragma(db_, "cache_spill", 1);
    }
    SortingCache(const SortingCache&) = delete;
    SortingCache& operator=(const SortingCache&) = delete;

private:
    // Pieces of 2 MB: smaller ones gain nothing more, and from some tens
    // of megabytes the sort is back on one thread.
    static constexpr int kSortCacheKib = 2048;
    sqlite3* db_;
    int cache_;
};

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

// Rows as the writing thread binds them: each value in the form SQLite
// stores it, texts copied into one buffer. Both are made once and refilled
// batch after batch, so a row costs no allocation, and the writing thread
// reads what it binds in one sweep.
class Batch {
public:
    explicit Batch(std::size_t values) { cells_.reserve(values); }

    void add(const Value& value) {
        Cell cell{value.kind(), 0, {}};
        switch (value.kind()) {
        case Value::Kind::Null: break;
        case Value::Kind::Integer:
        case Value::Kind::Boolean: cell.integer = value.as_integer(); break;
        case Value::Kind::Float:
        case Value::Kind::Date: cell.real = value.as_float(); break;
        case Value::Kind::Text: return add_text(value.raw_text());
        }
        cells_.push_back(cell);
    }
    void add_text(std::string_view text) {
        Cell cell{Value::Kind::Text, static_cast<unsigned>(text.size()), {}};
        cell.offset = texts_.size();
        texts_ += text;
        cells_.push_back(cell);
    }
    std::size_t values() const { return cells_.size(); }
    void clear() {
        cells_.clear();
        texts_.clear();
    }

    // Binds count values from first on to the statement's parameters 1, 2,
    // ...: SQLite's code of the first that fails, else SQLITE_OK. The batch
    // must stay as it is until the statement has run: its texts are not
    // copied.
    int bind(sqlite3_stmt* statement, std::size_t first, std::size_t count) const {
        for (std::size_t i = 0; i < count; ++i) {
            const Cell& cell = cells_[first + i];
            const int index = static_cast<int>(i) + 1;
            int rc = SQLITE_OK;
            switch (cell.kind) {
            case Value::Kind::Null: rc = sqlite3_bind_null(statement, index); break;
            case Value::Kind::Integer:
            case Value::Kind::Boolean: rc = sqlite3_bind_int64(statement, index, cell.integer); break;
            case Value::Kind::Float:
            case Value::Kind::Date: rc = sqlite3_bind_double(statement, index, cell.real); break;
            case Value::Kind::Text:
                rc = sqlite3_bind_text(statement, index, texts_.data() + cell.offset, static_cast<int>(cell.size),
                                       SQLITE_STATIC);
                break;
            }
            if (rc != SQLITE_OK) return rc;
        }
        return SQLITE_OK;
    }

private:
    struct Cell {
        Value::Kind kind;
        unsigned size;  // of a text
        union {
            long long integer;
            double real;
            std::size_t offset;  // of a text in texts_
        };
    };
    std::vector<Cell> cells_;
    std::string texts_;
};

}  // namespace

struct Appender::State {
    Connection connection;
    Transaction transaction;
    std::vector<std::string> deferred_indexes;
    std::size_t columns;
    // Rows go in several to a statement (fewer steps), the last ones one
    // by one.
    std::size_t rows_per_insert;
    std::unique_ptr<Statement> insert, insert_one;
    std::string table;
    std::size_t in_row = 0;  // values given of the row being given

    // The caller fills one batch while the writing thread puts in those
    // sent before, in order. A few may wait their turn: how long a batch
    // takes on either side varies, and with only one sent at a time each
    // side often waited for the other.
    Batch filling;
    std::deque<Batch> sent;    // the front one is going in
    std::vector<Batch> spare;  // put in, to be filled again
    std::mutex mutex;
    std::condition_variable changed;
    bool no_more = false;         // the caller sends no more batches
    std::exception_ptr failure;   // of the writing thread; it sends no more
    std::thread writer;

    State(Connection c, std::string_view table_name, const std::vector<std::string>& names)
        : connection(c),
          transaction(c, true),
          deferred_indexes(defer_indexes(*c.state(), table_name)),
          columns(names.size()),
          rows_per_insert(std::clamp<std::size_t>(
              static_cast<std::size_t>(sqlite3_limit(c.state()->db, SQLITE_LIMIT_VARIABLE_NUMBER, -1)) / columns, 1,
              kRowsPerInsert)),
          insert(std::make_unique<Statement>(*c.state(), insert_text(table_name, names, rows_per_insert), table_name)),
          insert_one(std::make_unique<Statement>(*c.state(), insert_text(table_name, names, 1), table_name)),
          table(table_name),
          filling(kBatchRows * columns) {}

    // On the writing thread: the batches sent, until the caller sends no
    // more or one fails.
    void write_sent() {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return !sent.empty() || no_more; });
            if (sent.empty()) return;
            Batch& batch = sent.front();  // the caller only adds behind it
            lock.unlock();
            try {
                write(batch);
            } catch (...) {
                lock.lock();
                failure = std::current_exception();
                changed.notify_all();
                return;
            }
            lock.lock();
            spare.push_back(std::move(sent.front()));
            sent.pop_front();
            changed.notify_all();
        }
    }
    void write(const Batch& batch) {
        const std::size_t values = batch.values(), per_insert = rows_per_insert * columns;
        std::size_t first = 0;
        for (; values - first >= per_insert; first += per_insert) put(batch, *insert, first, per_insert);
        for (; first < values; first += columns) put(batch, *insert_one, first, columns);
    }
    void put(const Batch& batch, Statement& statement, std::size_t first, std::size_t count) {
        check(connection.state()->db, batch.bind(statement.get(), first, count), table);
        statement.run();
    }

    // Waits until every batch sent is in and the thread is done; its
    // error, if any, is raised here, and the append ends with it: rows
    // refused in part must not be committed.
    void wait() {
        if (!writer.joinable()) return;
        {
            std::lock_guard lock(mutex);
            no_more = true;
        }
        changed.notify_all();
        writer.join();
        if (failure) {
            end();
            std::rethrow_exception(failure);
        }
    }
    // The statements go back to the cache; no row can be added after.
    void end() {
        insert.reset();
        insert_one.reset();
    }

    // Hands the filled rows to the writing thread, waiting while the
    // batches before are too many; the caller goes on with a spare one.
    void send() {
        if (!writer.joinable()) writer = std::thread([this] { write_sent(); });
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return sent.size() < kBatchesWaiting || failure; });
        if (failure) {
            lock.unlock();
            wait();  // raises the thread's error
        }
        sent.push_back(std::move(filling));
        if (spare.empty()) {
            filling = Batch(kBatchRows * columns);
        } else {
            filling = std::move(spare.back());
            spare.pop_back();
        }
        filling.clear();
        changed.notify_all();
    }

    // The batch that takes the next value of the row being given.
    Batch& next_value() {
        if (in_row == columns) refuse_row();
        ++in_row;
        return filling;
    }
    void end_row() {
        if (in_row != columns) refuse_row();
        in_row = 0;
        if (filling.values() == kBatchRows * columns) send();
    }
    // Part of the row stands in the batch already: the append ends here.
    [[noreturn]] void refuse_row() {
        wait();
        end();
        throw Error(std::string(kRowSize), table);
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
    state_->end();
}

Appender::State& Appender::open_state() const {
    if (!state_ || !state_->insert) throw Error("the append is finished", "append");
    return *state_;
}

// A row of the wrong size is refused before any of it is taken: the append
// goes on.
void Appender::append(std::span<const Value> row) {
    if (row.size() != open_state().columns) throw Error(std::string(kRowSize), state_->table);
    for (const Value& value : row) put(value);
    end_row();
}

void Appender::append(std::vector<Value>&& row) { append(std::span<const Value>(row)); }

void Appender::put(const Value& value) { open_state().next_value().add(value); }

void Appender::put_text(std::string_view text) { open_state().next_value().add_text(text); }

void Appender::end_row() {
    open_state().end_row();
    ++rows_;
}

void Appender::finish() {
    if (open_state().in_row > 0) state_->refuse_row();
    if (state_->filling.values() > 0) state_->send();
    state_->wait();
    state_->end();
    if (!state_->deferred_indexes.empty()) {
        Connection::State& connection = *state_->connection.state();
        const SortingCache cache(connection);
        for (const std::string& create : state_->deferred_indexes) Statement(connection, create, state_->table).run();
    }
    state_->transaction.commit();
}

}  // namespace jet
