// Query: statement text in lines, :name parameters, and an opened select
// kept as a static snapshot (rows packed tightly: a million-row read fits)
// or read forward from the statement.

#include <algorithm>
#include <cstring>

#include "jet/internal.h"
#include "jet/sql_tree.h"
#include "text/text.h"

namespace jet {

// Holds a whole result set in row-major order, with fields.size() cells per row. Text lives in one
// shared arena string, and each cell holds only an offset and length into it, so a cell stays a
// fixed small size however long its text is.
struct Query::Rows {
    // One cell: a number in place, text as a slice of the arena.
    struct Cell {
        // Kind decides which union member is live. Length is meaningful only for Text cells.
        Value::Kind kind;
        std::uint32_t length;
        union {
            long long integer;
            double number;
            // An offset rather than a pointer, because the arena reallocates as it grows and would
            // leave pointers dangling.
            std::size_t offset;
        };
    };
    std::vector<FieldInfo> fields;
    std::vector<Cell> cells;
    std::string arena;
    // Number of complete rows read. After open() it equals cells.size() divided by fields.size().
    std::size_t count = 0;

    // Numbers and text go straight from the statement into the cell.
    void add(sqlite3_stmt* st, int column, FieldKind kind) {
        // Value-initialised, so a Null cell (which sets no member) still holds zeros.
        Cell c{};
        int storage = sqlite3_column_type(st, column);
        // Text storage is copied straight into the arena without building a Value. DateTime fields
        // stored as text go through column_value instead, so the field kind decides their
        // conversion.
        if (storage == SQLITE_TEXT && kind != FieldKind::DateTime) {
            c.kind = Value::Kind::Text;
            c.offset = arena.size();
            c.length = static_cast<std::uint32_t>(sqlite3_column_bytes(st, column));
            arena.append(reinterpret_cast<const char*>(sqlite3_column_text(st, column)), c.length);
        } else {
            // The resulting kind can differ from the storage class. A null column leaves the cell
            // at Null with nothing else set.
            Value v = column_value(st, column, kind);
            c.kind = v.kind();
            if (c.kind == Value::Kind::Float || c.kind == Value::Kind::Date)
                c.number = v.as_float();
            else if (c.kind == Value::Kind::Integer || c.kind == Value::Kind::Boolean)
                c.integer = v.as_integer();
            else if (c.kind == Value::Kind::Text)
                return add_text(c, v.raw_text());
        }
        cells.push_back(c);
    }

    void add_text(Cell c, std::string_view s) {
        c.offset = arena.size();
        c.length = static_cast<std::uint32_t>(s.size());
        arena += s;
        cells.push_back(c);
    }

    Value get(std::size_t row, std::size_t column) const {
        // Row-major index. For example, with 3 fields, row 2 and column 1 read cell 2*3+1 = 7.
        const Cell& c = cells[row * fields.size() + column];
        switch (c.kind) {
        case Value::Kind::Null: return {};
        case Value::Kind::Integer: return Value(c.integer);
        case Value::Kind::Boolean: return Value(c.integer != 0);
        case Value::Kind::Float: return Value(c.number);
        case Value::Kind::Date: return Value(Date{c.number});
        case Value::Kind::Text: return Value(std::string_view(arena).substr(c.offset, c.length));
        }
        // Reached only for a kind the switch does not list.
        return {};
    }
};

// The statement itself, on its current row; dropped (and so reset, ending
// its read) past the last row or at an error.
struct Query::Cursor {
    std::vector<FieldInfo> fields;
    std::unique_ptr<Statement> statement;
    // Set by the first next(). After that, first() throws, because a forward statement cannot
    // rewind.
    bool moved = false;

    void step() {
        bool row = false;
        try {
            row = statement->step();
        } catch (const Error&) {
            // The statement is dropped before rethrowing, so eof() reports the end after a failed
            // step.
            statement.reset();
            throw;
        }
        // No row left: a null statement is what eof() reads as the end.
        if (!row) statement.reset();
    }
};

namespace {

// The field of a result column: kind and size from the declared type of the
// table column it comes from.
FieldInfo result_field(sqlite3* db, sqlite3_stmt* st, int i) {
    // Null for expression columns, which then get an empty declared type.
    const char* decl = sqlite3_column_decltype(st, i);
    int autoinc = 0;
    const char* table = sqlite3_column_table_name(st, i);
    const char* origin = sqlite3_column_origin_name(st, i);
    // Table and origin are null for computed columns; autoinc then stays 0.
    if (table && origin)
        sqlite3_table_column_metadata(db, sqlite3_column_database_name(st, i), table, origin, nullptr, nullptr, nullptr, nullptr, &autoinc);
    return field_info(sqlite3_column_name(st, i), decl ? decl : "", autoinc != 0);
}

std::vector<FieldInfo> result_fields(sqlite3* db, sqlite3_stmt* st) {
    std::vector<FieldInfo> fields;
    // One field per result column, in column order.
    for (int i = 0; i < sqlite3_column_count(st); ++i) fields.push_back(result_field(db, st, i));
    return fields;
}

}  // namespace

Query::Query(Connection connection) : connection_(std::move(connection)) {}
Query::~Query() = default;
Query::Query(Query&&) noexcept = default;
Query& Query::operator=(Query&&) noexcept = default;

// Drops both the snapshot and the cursor, so at most one read mode is ever live.
void Query::close() {
    rows_.reset();
    cursor_.reset();
    pos_ = 0;
}

// Also forgets the bound values and the cached parameter names, not just the text.
void Query::clear() {
    close();
    lines_.clear();
    params_.clear();
    parameter_names_.reset();
}

// New text may name different parameters, so any open read is closed and the cached names are
// recomputed on next use.
void Query::add(std::string_view line) {
    close();
    lines_.emplace_back(line);
    parameter_names_.reset();
}

std::string Query::sql() const {
    std::string out;
    // Lines are joined by newlines with no trailing newline; for example, {"a","b"} gives "a\nb".
    for (std::size_t i = 0; i < lines_.size(); ++i) out += (i ? "\n" : "") + lines_[i];
    return out;
}

void Query::set_param_check(bool on) {
    param_check_ = on;
    // The name list depends on the check flag, so the cache is dropped.
    parameter_names_.reset();
}

std::vector<std::string> Query::parameter_names() const {
    // Computed lazily and cached. With checking off, the list is empty.
    if (!parameter_names_) parameter_names_ = param_check_ ? sql::parameter_names(sql()) : std::vector<std::string>{};
    return *parameter_names_;
}

void Query::set_param(std::string_view name, Value value) {
    // Called only to fill the cache, which is then read in place.
    parameter_names();
    const std::vector<std::string>& names = *parameter_names_;
    if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return text::iequals(n, name); }))
        throw Error("no parameter named " + std::string(name), sql());
    // The match is case-insensitive, so setting "Id" after "ID" replaces the value instead of
    // adding a second entry.
    for (auto& [n, v] : params_)
        if (text::iequals(n, name)) {
            v = std::move(value);
            return;
        }
    params_.emplace_back(std::string(name), std::move(value));
}

namespace {

// Prepares the statement and binds the parameters that the translation
// names (unset ones stay null, as an unset parameter reads).
std::unique_ptr<Statement> prepared(Connection& connection, const std::string& text, bool param_check,
                                    const std::vector<std::pair<std::string, Value>>& params) {
    // The translated SQL and its positional parameter order come from translate_cached.
    auto t = translate_cached(text, param_check);
    auto st = std::make_unique<Statement>(*connection.state(), t->sql, text);
    // SQLite positions are 1-based: the name at index i binds position i+1. A name repeated in the
    // translation binds every position it holds, and a name never set is skipped.
    for (std::size_t i = 0; i < t->params.size(); ++i)
        for (const auto& [n, v] : params)
            if (text::iequals(n, t->params[i])) st->bind(static_cast<int>(i) + 1, v);
    return st;
}

}  // namespace

long long Query::exec_sql() {
    close();
    // Returns whatever run() reports. The statement lives only for this call.
    return prepared(connection_, sql(), param_check_, params_)->run();
}

void Query::open() {
    close();
    std::unique_ptr<Statement> st = prepared(connection_, sql(), param_check_, params_);
    auto rows = std::make_unique<Rows>();
    rows->fields = result_fields(connection_.state()->db, st->get());
    const int n = static_cast<int>(rows->fields.size());
    // Each row appends exactly n cells, which keeps get()'s row*fields+column indexing aligned.
    while (st->step()) {
        for (int i = 0; i < n; ++i) rows->add(st->get(), i, rows->fields[static_cast<std::size_t>(i)].kind);
        ++rows->count;
    }
    // Published only after the full read, so a throwing step leaves the query closed.
    rows_ = std::move(rows);
    pos_ = 0;
}

void Query::open_forward() {
    close();
    auto cursor = std::make_unique<Cursor>();
    cursor->statement = prepared(connection_, sql(), param_check_, params_);
    cursor->fields = result_fields(connection_.state()->db, cursor->statement->get());
    // Steps onto the first row before storing the cursor. With no rows, the statement is already
    // null, so eof() holds at once.
    cursor->step();
    cursor_ = std::move(cursor);
}

bool Query::active() const { return rows_ || cursor_; }

void Query::first() {
    if (cursor_ && cursor_->moved) throw Error("a query opened forward cannot go back to its first row", sql());
    // For a snapshot, this simply rewinds to row 0.
    pos_ = 0;
}

void Query::next() {
    if (cursor_) {
        cursor_->moved = true;
        // Once the statement is gone, further next() calls do nothing.
        if (cursor_->statement) cursor_->step();
    } else if (rows_ && pos_ < rows_->count) {
        // The position stops at count, one past the last row, which is where eof() is true.
        ++pos_;
    }
}

bool Query::eof() const {
    if (cursor_) return !cursor_->statement;
    return !rows_ || pos_ >= rows_->count;
}

std::size_t Query::record_count() const {
    if (cursor_) throw Error("a query opened forward has no record count", sql());
    return rows_ ? rows_->count : 0;
}

const std::vector<FieldInfo>& Query::open_fields() const {
    if (cursor_) return cursor_->fields;
    // Neither mode is open, so there are no fields to report.
    if (!rows_) throw Error("the query is not open", sql());
    return rows_->fields;
}

Value Query::field(std::string_view name) const {
    // Names are mostly written as the table has them: try that first.
    const auto& fields = open_fields();
    // The first exact match in column order wins. Only if none matches is a case-insensitive pass
    // made.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name) return field(i);
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (text::iequals(fields[i].name, name)) return field(i);
    throw Error("no field named " + std::string(name), sql());
}

// Past the last row (or with no rows) a field reads as null.
Value Query::field(std::size_t index) const {
    const auto& fields = open_fields();
    if (index >= fields.size()) throw Error("no field number " + std::to_string(index), sql());
    if (eof()) return {};
    // A forward query reads live from the statement's current row, with no copy kept.
    if (cursor_) return column_value(cursor_->statement->get(), static_cast<int>(index), fields[index].kind);
    return rows_->get(pos_, index);
}

// A closed query gives an empty list instead of throwing.
std::vector<FieldInfo> Query::fields() const { return active() ? open_fields() : std::vector<FieldInfo>{}; }

bool Query::has_field_ci(std::string_view name) const {
    if (!active()) return false;
    const auto& fields = open_fields();
    return std::any_of(fields.begin(), fields.end(), [&](const FieldInfo& f) { return text::iequals(f.name, name); });
}

bool query_has_field(const Query& query, std::string_view field) {
    auto fields = query.fields();
    std::string wanted = text::trim(field);
    // Both names are trimmed, then compared case-sensitively, unlike has_field_ci.
    return std::any_of(fields.begin(), fields.end(), [&](const FieldInfo& f) { return text::trim(f.name) == wanted; });
}

}  // namespace jet
