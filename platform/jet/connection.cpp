// Connections, prepared statements, database files and transactions.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <system_error>
#include <thread>

#include "jet/internal.h"
#include "os/os.h"
#include "text/text.h"

namespace jet {
namespace {

// The add-in and ledgerscope write the same file at once: a writer waits
// this long for the other before it gives up.
constexpr int busy_timeout_ms = 30000;
constexpr std::size_t statement_cache_size = 64;

// The value of "Data Source=" in a connection string. A value may stand in
// double or single quotes, a doubled quote inside standing for one; so
// quoted it may hold ";" (see connection_value). A text without "=" is taken
// as the file name itself.
std::string data_source(std::string_view cs) {
    if (cs.find('=') == std::string_view::npos) return text::trim(cs);
    // Where the part that goes on at `at` ends: its ";" or the end.
    const auto part_end = [&](std::size_t at) { return std::min(cs.find(';', at), cs.size()); };
    std::size_t pos = 0;
    while (pos < cs.size()) {
        const std::size_t eq = cs.find('=', pos);
        if (eq == std::string_view::npos) break;
        // A part without "=" before this one is skipped.
        if (const std::size_t semi = cs.rfind(';', eq); semi != std::string_view::npos && semi >= pos) pos = semi + 1;
        const bool wanted = text::iequals(text::trim(cs.substr(pos, eq - pos)), "Data Source");
        std::size_t at = cs.find_first_not_of(" \t", eq + 1);
        if (at == std::string_view::npos) at = cs.size();
        std::string value;
        if (at < cs.size() && (cs[at] == '"' || cs[at] == '\'')) {
            const char quote = cs[at++];
            for (; at < cs.size(); ++at) {
                if (cs[at] != quote) {
                    value += cs[at];
                } else if (at + 1 < cs.size() && cs[at + 1] == quote) {
                    value += quote;
                    ++at;
                } else {
                    ++at;
                    break;
                }
            }
            pos = part_end(at) + 1;
        } else {
            const std::size_t end = part_end(at);
            value = text::trim(cs.substr(at, end - at));
            pos = end + 1;
        }
        if (wanted) return value;
    }
    return {};
}

void exec_plain(sqlite3* db, const char* sql) { check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), sql); }

// Puts the file in WAL, the mode every connection keeps, so that readers
// never wait for a writer and writers wait for each other. A file still in
// rollback mode while another connection writes it (an older program, a
// journal being rolled back) cannot switch at once, and SQLite does not wait
// for it by itself: the switch is tried again until the busy timeout.
void use_wal(sqlite3* db) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(busy_timeout_ms);
    for (;;) {
        const int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        if ((rc & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= until)
            return check(db, rc, "PRAGMA journal_mode=WAL");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Opens a SQLite handle the way every connection of the layer is set up.
sqlite3* open_handle(const std::filesystem::path& file, int flags, Connection::State* state, std::string_view context) {
    sqlite3* db = nullptr;
    // No lock per call (multi-thread mode): a connection is only ever used
    // by one thread at a time. An append's writing thread has it while the
    // caller fills the next rows, and gives it back before the caller goes
    // on; repaints during long work read snapshots, not the database.
    int rc = sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw Error(result_kind(rc), "could not open '" + file.string() + "': " + msg, std::string(context), file);
    }
    try {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, busy_timeout_ms);
        // Double quotes always mean a name (see quote_name), never text.
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        use_wal(db);
        exec_plain(db, "PRAGMA synchronous=NORMAL");
        // A large import leaves a large log: it is cut back once written
        // into the file.
        exec_plain(db, "PRAGMA journal_size_limit=67108864");
        // No memory-mapped reads: every page of a million-line voucher table
        // that a report touched stayed in the process's resident memory
        // (about 90 MB more over the main road) for no measurable speed; the
        // system's file cache keeps the pages just as well.
        exec_plain(db, "PRAGMA mmap_size=0");
        // Large sorts (an index built after a bulk append, a report's
        // ORDER BY) may use helper threads.
        exec_plain(db, "PRAGMA threads=4");
        if (state) register_functions(db, state);
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    return db;
}

void remove_database_files(const std::filesystem::path& file) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file.string() + suffix, ec);
}

}  // namespace

// --- statements

Statement::Statement(Connection::State& state, const std::string& sqlite_text, std::string_view jet_text)
    : db_(state.handle(jet_text)), stmt_(nullptr), jet_text_(jet_text), state_(state), key_(sqlite_text) {
    if (auto it = state.statements.find(sqlite_text); it != state.statements.end()) {
        stmt_ = it->second;
        state.statements.erase(it);  // in use: a nested use of the same text prepares its own
    } else {
        check(db_, sqlite3_prepare_v2(db_, sqlite_text.c_str(), -1, &stmt_, nullptr), jet_text);
        if (!stmt_) throw Error("empty statement", std::string(jet_text));
    }
    if (state.statements.size() >= statement_cache_size) {
        for (auto& [text, s] : state.statements) sqlite3_finalize(s);
        state.statements.clear();
    }
}

Statement::~Statement() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    // A statement of a handle closed meanwhile is not cached again.
    if (state_.db != db_ || !state_.statements.emplace(key_, stmt_).second) sqlite3_finalize(stmt_);
}

void Statement::bind(int index, const Value& v) {
    int rc = SQLITE_OK;
    switch (v.kind()) {
    case Value::Kind::Null: rc = sqlite3_bind_null(stmt_, index); break;
    case Value::Kind::Integer:
    case Value::Kind::Boolean: rc = sqlite3_bind_int64(stmt_, index, v.as_integer()); break;
    case Value::Kind::Float:
    case Value::Kind::Date: rc = sqlite3_bind_double(stmt_, index, v.as_float()); break;
    case Value::Kind::Text: {
        const std::string& s = v.raw_text();
        rc = sqlite3_bind_text(stmt_, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    check(db_, rc, jet_text_);
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    const Error error = failure(db_, rc, jet_text_);
    sqlite3_reset(stmt_);
    throw error;
}

// Runs to the end and resets, so the statement can be bound again; the
// rows changed (DDL changes none).
long long Statement::run() {
    long long before = sqlite3_total_changes64(db_);
    while (step()) {
    }
    sqlite3_reset(stmt_);
    return sqlite3_total_changes64(db_) - before;
}

// --- connection state

Connection::State::~State() { close(); }

void Connection::State::close() {
    for (auto& [text, s] : statements) sqlite3_finalize(s);
    statements.clear();
    if (db) sqlite3_close_v2(db);
    db = nullptr;
}

double Connection::State::draw() { return std::uniform_real_distribution<double>(0.0, 1.0)(random); }

sqlite3* Connection::State::handle(std::string_view what) const {
    if (!db) throw Error(os::FailureKind::not_open, "the connection is not open", std::string(what), file);
    return db;
}

Connection::Connection() : state_(std::make_shared<State>()) {}

void Connection::open(std::string_view connection_string) {
    // Copied before closing: the text may be this connection's own.
    std::string text(connection_string);
    state_->close();
    state_->connection_string = std::move(text);
    std::string source = data_source(state_->connection_string);
    if (source.empty()) throw Error("the connection string names no Data Source", state_->connection_string);
    state_->file = text::stored_path(source);
    if (!std::filesystem::is_regular_file(state_->file))
        throw Error(os::FailureKind::missing, "could not find file '" + state_->file.string() + "'",
                    state_->connection_string, state_->file);
    state_->db = open_handle(state_->file, SQLITE_OPEN_READWRITE, state_.get(), state_->connection_string);
}

void Connection::close() { state_->close(); }
bool Connection::is_open() const { return state_->db != nullptr; }
const std::string& Connection::connection_string() const { return state_->connection_string; }
const std::filesystem::path& Connection::file() const { return state_->file; }
void Connection::set_busy_timeout(int milliseconds) { sqlite3_busy_timeout(state_->handle("busy timeout"), milliseconds); }
void Connection::seed_random(std::uint64_t seed) { state_->random.seed(seed); }
double Connection::random() { return state_->draw(); }

long long Connection::execute(std::string_view jet_sql) {
    auto t = translate_cached(jet_sql, false);
    Statement st(*state_, t->sql, jet_sql);
    return st.run();
}

std::vector<std::string> Connection::table_names() const {
    Statement st(*state_, "SELECT name FROM sqlite_schema WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid", "table names");
    std::vector<std::string> out;
    while (st.step()) out.push_back(column_value(st.get(), 0, FieldKind::Text).as_string());
    return out;
}

std::vector<FieldInfo> Connection::fields(std::string_view table) const {
    auto f = table_fields(state_->handle(table), table);
    if (f.empty())
        throw Error(os::FailureKind::no_table, "no table or view named " + std::string(table), std::string(table),
                    state_->file, std::string(table));
    return f;
}

std::vector<FieldInfo> table_fields(sqlite3* db, std::string_view table) {
    std::string sql = "PRAGMA table_info(" + quote_name(table) + ")";
    sqlite3_stmt* st = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), sql);
    std::vector<FieldInfo> out;
    std::string tbl(table);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        auto type = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        int autoinc = 0;
        sqlite3_table_column_metadata(db, nullptr, tbl.c_str(), name.c_str(), nullptr, nullptr, nullptr, nullptr, &autoinc);
        out.push_back(field_info(std::move(name), type ? type : "", autoinc != 0));
    }
    sqlite3_finalize(st);
    return out;
}

bool table_has_field(const Connection& connection, std::string_view table, std::string_view field) {
    auto fields = table_fields(connection.state()->handle(table), text::trim(table));
    std::string wanted = text::trim(field);
    return std::any_of(fields.begin(), fields.end(), [&](const FieldInfo& f) { return text::trim(f.name) == wanted; });
}

// --- database files

void create_database(const std::filesystem::path& file) {
    if (std::filesystem::exists(file))
        throw Error(os::FailureKind::exists, "the file exists already", file.string(), file);
    sqlite3_close_v2(open_handle(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr, file.string()));
}

namespace {

// Statements of a script: separated by lines holding only ";" or ended by
// a ";" at the end of a line; "--" lines are comments.
std::vector<std::string> split_script(std::string_view script) {
    std::vector<std::string> out;
    std::string current;
    auto flush = [&] {
        if (!text::trim(current).empty()) out.push_back(text::trim(current));
        current.clear();
    };
    std::size_t pos = 0;
    while (pos <= script.size()) {
        std::size_t end = script.find('\n', pos);
        if (end == std::string_view::npos) end = script.size();
        std::string line = text::trim_right(script.substr(pos, end - pos));
        std::string trimmed = text::trim(line);
        pos = end + 1;
        if (trimmed.starts_with("--")) continue;
        bool ends = !trimmed.empty() && trimmed.back() == ';';
        if (ends) line.pop_back();
        current += line + "\n";
        if (ends) flush();
    }
    flush();
    return out;
}

}  // namespace

namespace {

// A database with a log beside it is open somewhere (the last connection to
// close removes the log); replacing it would let the log be replayed into
// the new file.
bool in_use(const std::filesystem::path& file) { return std::filesystem::exists(file.string() + "-wal"); }

// Writes a new database under a temporary name beside target and renames it
// over target; on any failure the temporary file goes and target stays.
template <class Write>
void replace_through_temporary(const std::filesystem::path& target, Write write) {
    std::filesystem::path temp = os::temp_beside(target);
    try {
        write(temp);
        if (in_use(target)) throw Error(os::FailureKind::busy, "the file is in use", target.string(), target);
        std::filesystem::rename(temp, target);
    } catch (const std::filesystem::filesystem_error& e) {
        remove_database_files(temp);
        throw Error(os::writing_failure_kind(e.code()), e.what(), target.string(), target);
    } catch (...) {
        remove_database_files(temp);
        throw;
    }
}

void run_plain_or_close(sqlite3* db, const std::string& sql) {
    try {
        exec_plain(db, sql.c_str());
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
}

}  // namespace

void create_database_from_script(const std::filesystem::path& file, std::string_view script) {
    replace_through_temporary(file, [&](const std::filesystem::path& temp) {
        create_database(temp);
        Connection c;
        c.open("Data Source=" + connection_value(temp.string()));
        Transaction tx(c);
        for (const std::string& st : split_script(script)) c.execute(st);
        tx.commit();
        c.close();
    });
}

void copy_database(const std::filesystem::path& source, const std::filesystem::path& target) {
    if (!std::filesystem::is_regular_file(source))
        throw Error(os::FailureKind::missing, "could not find file '" + source.string() + "'", "copy", source);
    replace_through_temporary(target, [&](const std::filesystem::path& temp) {
        sqlite3* db = open_handle(source, SQLITE_OPEN_READWRITE, nullptr, "copy");
        run_plain_or_close(db, "VACUUM INTO '" + text::replace_all(temp.string(), "'", "''") + "'");
        sqlite3_close_v2(db);
        // The copy must read back whole before it replaces anything.
        sqlite3* copy = open_handle(temp, SQLITE_OPEN_READWRITE, nullptr, "copy");
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(copy, "PRAGMA quick_check", -1, &st, nullptr);
        bool ok = rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
                  std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
        sqlite3_finalize(st);
        sqlite3_close_v2(copy);
        if (!ok) throw Error(os::FailureKind::damaged, "the copy does not read back", source.string(), source);
    });
}

// The copy that VACUUM INTO writes is compact.
void compact_database(const std::filesystem::path& file) { copy_database(file, file); }

// --- settings of a connection

int pragma_value(sqlite3* db, std::string_view name) {
    const std::string sql = "PRAGMA " + std::string(name);
    sqlite3_stmt* st = nullptr;
    int value = 0;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return value;
}

void set_pragma(sqlite3* db, std::string_view name, int value) {
    const std::string sql = "PRAGMA " + std::string(name) + "=" + std::to_string(value);
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// --- transactions: a savepoint when one is open already

namespace {

// The page cache of a bulk load (in KiB): the load's pages stay in memory
// until it commits instead of being spilled into the log one by one.
constexpr int bulk_cache_kib = 262144;

}  // namespace

Transaction::Transaction(Connection connection, bool bulk) : connection_(std::move(connection)) {
    sqlite3* db = connection_.state()->handle("BEGIN");
    nested_ = !sqlite3_get_autocommit(db);
    // Waits (busy timeout) for another connection's write to end.
    exec_plain(db, nested_ ? "SAVEPOINT jet_transaction" : "BEGIN IMMEDIATE");
    if (bulk && !nested_) {
        cache_before_ = pragma_value(db, "cache_size");
        set_pragma(db, "cache_size", -bulk_cache_kib);
    }
}

Transaction::~Transaction() {
    if (done_ || !connection_.is_open()) return;
    sqlite3* db = connection_.state()->db;
    if (nested_)
        sqlite3_exec(db, "ROLLBACK TO jet_transaction; RELEASE jet_transaction", nullptr, nullptr, nullptr);
    else
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    end_bulk();
}

void Transaction::commit() {
    exec_plain(connection_.state()->handle("COMMIT"), nested_ ? "RELEASE jet_transaction" : "COMMIT");
    done_ = true;
    end_bulk();
}

void Transaction::end_bulk() {
    if (!cache_before_ || !connection_.is_open()) return;
    set_pragma(connection_.state()->db, "cache_size", *cache_before_);
    cache_before_.reset();
}

}  // namespace jet
