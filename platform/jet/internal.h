#pragma once
// What the layer's own files share: the connection state, the statement
// cache, field kinds from declared types, value conversion to and from
// SQLite, and the Jet LIKE matcher.

#include <sqlite3.h>

#include <chrono>
#include <map>
#include <random>

#include "jet/jet.h"

namespace jet {

struct Connection::State {
    sqlite3* db = nullptr;
    std::string connection_string;
    std::filesystem::path file;
    std::mt19937_64 random{static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())};
    std::map<std::string, sqlite3_stmt*, std::less<>> statements;  // by SQLite text

    ~State();
    void close();
    double draw();  // the next draw of random, in [0, 1)
    sqlite3* handle(std::string_view what) const;  // Error when closed
};

// The kind of failure SQLite's result code rc reports (failure.cpp).
os::FailureKind result_kind(int rc);
// The Error of rc on db: the database's message, the kind of rc and the
// database's file. An error in the statement is of the kind of the first
// table or field it names that the file lacks, if it names one.
Error failure(sqlite3* db, int rc, std::string_view statement);
// Throws failure() when rc is not OK/ROW/DONE.
void check(sqlite3* db, int rc, std::string_view statement);

// A connection's integer setting (0 when it cannot be read), and setting
// one where a setting that does not take costs speed only.
int pragma_value(sqlite3* db, std::string_view name);
void set_pragma(sqlite3* db, std::string_view name, int value);

// A prepared statement taken from the connection's cache and handed back,
// reset and unbound, when released. Error (with the Jet text) when it does
// not prepare.
class Statement {
public:
    Statement(Connection::State& state, const std::string& sqlite_text, std::string_view jet_text);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return stmt_; }
    void bind(int index, const Value& value);  // 1-based
    bool step();                               // true while a row is ready
    long long run();                           // steps to the end: rows changed

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
    std::string jet_text_;
    Connection::State& state_;
    std::string key_;
};

// Declared types: one table both ways (Jet DDL type -> SQLite declared
// type, declared type -> field kind and size).
struct TypeRule {
    std::vector<std::string_view> jet_names;  // the first is how SQLite stores it
    FieldKind kind;
};
const TypeRule* type_rule(std::string_view jet_type);  // nullptr when unknown
FieldInfo field_info(std::string name, std::string_view declared_type, bool autoincrement);
// Fields of a table or view; empty when there is none.
std::vector<FieldInfo> table_fields(sqlite3* db, std::string_view table);

// A column of the current row as a Value of its field's kind.
Value column_value(sqlite3_stmt* stmt, int column, FieldKind kind);
// A function argument as a Value (for the layer's SQL functions).
Value argument_value(sqlite3_value* value);

// "yyyy-mm-dd", "yyyy/mm/dd", optionally with " hh:nn[:ss]": the serial.
std::optional<double> parse_date_text(std::string_view text);

// Jet LIKE, ASCII letters without regard to case. SQL patterns take % and _
// and [set]; ADO filters also take * and ?.
enum class LikeDialect { Sql, Filter };
bool like_match(std::string_view pattern, std::string_view text, LikeDialect dialect);

// Registers the Jet functions (jet_*, like) on a new SQLite handle.
void register_functions(sqlite3* db, Connection::State* state);

// A name quoted for SQLite.
std::string quote_name(std::string_view name);

// The translation of one statement, cached by text.
struct Translation {
    std::string sql;
    std::vector<std::string> params;  // ?1, ?2, ... in this order
};
std::shared_ptr<const Translation> translate_cached(std::string_view jet_sql, bool params);

}  // namespace jet
