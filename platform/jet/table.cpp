// Table: a static cursor over one table. Rows are read at open; filter and
// sort only choose and order the visible rows; edits write through by key.

#include <algorithm>
#include <numeric>

#include "jet/internal.h"
#include "jet/sql_tree.h"
#include "text/text.h"

namespace jet {
namespace {

// Reads every row of one SQLite table into memory at open, keyed by rowid, and shows them through
// a list of visible row indexes chosen by an ADO-style filter and ordered by a sort list. The
// cursor position indexes that visible list, not the rows. append and edit copy a row into a
// buffer and mark the fields set; post writes only the marked columns by rowid, reads the row back
// and rebuilds the visible list with the cursor kept on that row. Moving the cursor posts a
// pending edit first, and most members throw through need() while no table is open.
struct Row {
    // The SQLite rowid; a fresh append buffer holds 0 here until post takes the real key from the
    // insert.
    long long key = 0;
    std::vector<Value> values;
};

// Jet compares text without regard to ASCII case; null sorts first.
int compare(const Value& a, const Value& b) {
    // Two nulls are equal and a null ranks before any value, so compare(null, 5) is -1 and
    // compare(5, null) is 1.
    if (a.is_null() || b.is_null()) return a.is_null() == b.is_null() ? 0 : a.is_null() ? -1 : 1;
    // If either side is text, both are compared as upper-cased strings, so "abc" against "ABD"
    // gives -1, and a number against text is compared as text too.
    if (a.kind() == Value::Kind::Text || b.kind() == Value::Kind::Text) {
        std::string x = text::upper_ascii(a.as_string()), y = text::upper_ascii(b.as_string());
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // Every other kind is compared through as_float.
    double x = a.as_float(), y = b.as_float();
    return x < y ? -1 : x > y ? 1 : 0;
}

// --- The ADO filter: comparisons of a field with a constant, joined by
// AND / OR, in brackets.
struct Condition {
    // A condition tree: a Compare leaf tests one field against a constant, while And and Or
    // combine their parts.
    enum class Kind { Compare, And, Or } kind = Kind::Compare;
    // Index into the table's fields, which is also the index into Row::values.
    std::size_t field = 0;
    std::string op;  // = <> < > <= >= LIKE
    Value constant;
    std::vector<Condition> parts;

    // The parser never builds an And or Or with fewer than two parts, so the empty cases of all_of
    // and any_of do not arise from parsed filters.
    bool holds(const Row& row) const {
        switch (kind) {
        case Kind::And: return std::all_of(parts.begin(), parts.end(), [&](const Condition& c) { return c.holds(row); });
        case Kind::Or: return std::any_of(parts.begin(), parts.end(), [&](const Condition& c) { return c.holds(row); });
        case Kind::Compare: break;
        }
        const Value& v = row.values[field];
        // A null constant only tests for null: "x = NULL" holds for null fields, and any other
        // operator, "<" included, holds for every non-null field.
        if (constant.is_null()) return (op == "=") == v.is_null();
        // Against a non-null constant a null field never matches, not even with "<>".
        if (v.is_null()) return false;
        // The constant is the pattern and the field's text is what it is matched against, using
        // the filter dialect of LIKE.
        if (op == "LIKE") return like_match(constant.as_string(), v.as_string(), LikeDialect::Filter);
        int c = compare(v, constant);
        if (op == "=") return c == 0;
        if (op == "<>") return c != 0;
        if (op == "<") return c < 0;
        if (op == ">") return c > 0;
        if (op == "<=") return c <= 0;
        // The parser admits only = <> < > <= >= and LIKE, so what is left here is ">=".
        return c >= 0;
    }
};

// Recursive descent over tokens read with parameters off: any is ORs of all, all is ANDs of term,
// and term is either a bracketed any or a field, an operator and a constant.
class FilterParser {
public:
    // fields_ is a reference, so the field list has to outlive the parser; set_filter keeps it
    // only for the length of one parse.
    FilterParser(std::string_view filter, const std::vector<FieldInfo>& fields)
        : filter_(filter), fields_(fields), toks_(sql::tokenize(filter, false)) {}

    Condition parse() {
        Condition c = any();
        // Text left over after a complete condition is an error, for example the "b" in "a = 1 b".
        if (toks_[pos_].kind != sql::Tok::End) fail("unexpected text");
        return c;
    }

private:
    [[noreturn]] void fail(const std::string& what) const { throw Error("filter: " + what, std::string(filter_)); }
    const sql::Token& peek() const { return toks_[pos_]; }
    bool word(std::string_view w) {
        if (peek().kind != sql::Tok::Word || !text::iequals(peek().text, w)) return false;
        ++pos_;
        return true;
    }
    bool symbol(std::string_view s) {
        if (peek().kind != sql::Tok::Symbol || peek().text != s) return false;
        ++pos_;
        return true;
    }

    // Terms joined by one word (AND binds closer than OR).
    Condition joined(Condition::Kind kind, std::string_view joiner, Condition (FilterParser::*next)()) {
        // When no joiner follows, the single part comes back unwrapped, so "a = 1" stays a Compare
        // leaf. "a=1 AND b=2 OR c=3" becomes Or[And[a=1, b=2], c=3].
        Condition c = (this->*next)();
        if (!(peek().kind == sql::Tok::Word && text::iequals(peek().text, joiner))) return c;
        Condition out;
        out.kind = kind;
        out.parts.push_back(std::move(c));
        while (word(joiner)) out.parts.push_back((this->*next)());
        return out;
    }
    Condition any() { return joined(Condition::Kind::Or, "OR", &FilterParser::all); }
    Condition all() { return joined(Condition::Kind::And, "AND", &FilterParser::term); }

    Condition term() {
        // A bracket starts a whole OR expression again, which is how the default precedence can be
        // overridden.
        if (symbol("(")) {
            Condition c = any();
            if (!symbol(")")) fail("missing ')'");
            return c;
        }
        Condition c;
        const sql::Token& name = peek();
        // A Quoted token lets a bracketed name hold spaces, as in [Last Name].
        if (name.kind != sql::Tok::Word && name.kind != sql::Tok::Quoted) fail("expected a field name");
        // Field names match without regard to ASCII case; if two fields differ only in case, the
        // first one wins.
        auto f = std::find_if(fields_.begin(), fields_.end(), [&](const FieldInfo& fi) { return text::iequals(fi.name, name.text); });
        if (f == fields_.end()) fail("no field named " + name.text);
        c.field = static_cast<std::size_t>(f - fields_.begin());
        ++pos_;
        if (word("LIKE")) {
            c.op = "LIKE";
        } else if (peek().kind == sql::Tok::Symbol && peek().text.find_first_of("=<>") == 0) {
            c.op = toks_[pos_++].text;
        } else {
            fail("expected a comparison");
        }
        c.constant = constant();
        return c;
    }

    // Each branch consumes the token it reads; a lone "-" takes the number after it as well.
    Value constant() {
        const sql::Token& t = toks_[pos_++];
        switch (t.kind) {
        case sql::Tok::String: return Value(t.text);
        // A number the float parser rejects becomes 0 rather than an error.
        case sql::Tok::Number: return Value(text::str_to_float_def(t.text, 0));
        case sql::Tok::Date:
            // The text between the hashes is trimmed and turned into a date serial.
            if (auto d = parse_date_text(text::trim(t.text))) return Value(Date{*d});
            fail("bad date #" + t.text + "#");
        case sql::Tok::Symbol:
            // "-5" gives -5.0; a minus sign with no number after it falls through to the error.
            if (t.text == "-" && peek().kind == sql::Tok::Number) return Value(-text::str_to_float_def(toks_[pos_++].text, 0));
            break;
        case sql::Tok::Word:
            // The default Value is null, the same value an empty field reads as.
            if (text::iequals(t.text, "NULL")) return {};
            if (text::iequals(t.text, "TRUE")) return Value(true);
            if (text::iequals(t.text, "FALSE")) return Value(false);
            break;
        default: break;
        }
        fail("expected a value");
    }

    std::string_view filter_;
    const std::vector<FieldInfo>& fields_;
    std::vector<sql::Token> toks_;
    std::size_t pos_ = 0;
};

struct SortKey {
    std::size_t field;
    bool desc;
};

// Values as the column's kind stores them.
Value stored(const Value& v, FieldKind kind) {
    if (v.is_null()) return v;
    switch (kind) {
    case FieldKind::Boolean: return Value(v.as_boolean());
    case FieldKind::DateTime: return Value(Date{v.as_date_time()});
    default: return v;
    }
}

}  // namespace

// Every piece of cursor, filter, sort and edit state is held here, so closing the table or opening
// another drops all of it at once.
struct Table::State {
    std::vector<FieldInfo> fields;
    // Filled in rowid order at open; refresh never reorders it, and sorting only permutes visible.
    std::vector<Row> rows;               // in key order
    std::vector<std::size_t> visible;    // indexes into rows
    // Equal to visible.size() when past the last row, which is what eof tests.
    std::size_t pos = 0;                 // index into visible
    std::string filter_text;
    // Empty when the filter text is empty.
    std::optional<Condition> filter;
    // The filter hides rows only when this flag is also on, so set_filter by itself changes
    // nothing until set_filtered(true).
    bool filtered = false;
    std::vector<SortKey> sort;
    enum class Mode { Browse, Append, Edit } mode = Mode::Browse;
    // The row under edit or being appended; field() reads from here while not browsing.
    Row buffer;
    // One flag per field, set by set(); post writes only the flagged columns.
    std::vector<bool> changed;

    // The first field whose name matches without regard to ASCII case; the error names the table.
    std::size_t field_index(std::string_view name, const std::string& table) const {
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (text::iequals(fields[i].name, name)) return i;
        throw Error("no field named " + std::string(name), table);
    }

    // Recomputes the visible rows; keeps the cursor on the given key when
    // it is still visible.
    void refresh(std::optional<long long> keep) {
        visible.clear();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!filtered || !filter || filter->holds(rows[i])) visible.push_back(i);
        if (!sort.empty())
            std::stable_sort(visible.begin(), visible.end(), [&](std::size_t a, std::size_t b) {
                for (const SortKey& k : sort) {
                    int c = compare(rows[a].values[k.field], rows[b].values[k.field]);
                    // A later key is looked at only when every earlier one ties; DESC inverts the
                    // result.
                    if (c) return k.desc ? c > 0 : c < 0;
                }
                return false;
            });
        // Without a key to keep, or when that row is no longer visible, the cursor lands on the
        // first visible row.
        pos = 0;
        if (keep)
            for (std::size_t i = 0; i < visible.size(); ++i)
                if (rows[visible[i]].key == *keep) pos = i;
    }

    // Null at end of file and when no rows are visible.
    const Row* current() const { return pos < visible.size() ? &rows[visible[pos]] : nullptr; }
};

Table::Table(Connection connection) : connection_(std::move(connection)) {}
Table::~Table() = default;
Table::Table(Table&&) noexcept = default;
Table& Table::operator=(Table&&) noexcept = default;

namespace {

// Reads rows of the table: all of them, or the one with the given key.
std::vector<Row> read_rows(Connection::State& cs, const std::string& table, const std::vector<FieldInfo>& fields,
                           std::optional<long long> key) {
    // rowid comes first and each field follows in field order, so result column i + 1 holds field
    // i.
    std::string sql = "SELECT rowid";
    for (const auto& f : fields) sql += ", " + quote_name(f.name);
    // With a key only that row is read, and none when it has gone; otherwise every row is read in
    // rowid order.
    sql += " FROM " + quote_name(table) + (key ? " WHERE rowid = ?1" : " ORDER BY rowid");
    Statement st(cs, sql, table);
    if (key) st.bind(1, Value(*key));
    std::vector<Row> out;
    while (st.step()) {
        Row r;
        r.key = sqlite3_column_int64(st.get(), 0);
        // column_value converts each column to the kind its field declares.
        for (std::size_t i = 0; i < fields.size(); ++i) r.values.push_back(column_value(st.get(), static_cast<int>(i) + 1, fields[i].kind));
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace

// The new state is built in a local and moved in only at the end, so a throw partway through
// leaves the table closed.
void Table::open(std::string_view table_name) {
    close();
    auto& cs = *connection_.state();
    auto s = std::make_unique<State>();
    s->fields = table_fields(cs.handle(table_name), table_name);
    // An empty field list is taken to mean the table does not exist and raises a no_table failure.
    if (s->fields.empty())
        throw Error(os::FailureKind::no_table, "no table named " + std::string(table_name), std::string(table_name),
                    cs.file, std::string(table_name));
    name_ = std::string(table_name);
    s->rows = read_rows(cs, name_, s->fields, std::nullopt);
    // At open there is no filter and no sort yet, so every row is visible in rowid order.
    s->refresh(std::nullopt);
    state_ = std::move(s);
}

void Table::close() {
    // A pending edit is thrown away, not posted.
    state_.reset();
}

bool Table::active() const { return state_ != nullptr; }

Table::State& Table::need() const {
    if (!state_) throw Error("the table is not open", name_);
    return *state_;
}

// The filter is parsed before anything is assigned, so a bad filter throws and keeps the previous
// one; after a good one the cursor moves to the first visible row.
void Table::set_filter(std::string_view filter) {
    auto& s = need();
    std::string f = text::trim(filter);
    s.filter = f.empty() ? std::nullopt : std::optional<Condition>(FilterParser(f, s.fields).parse());
    s.filter_text = f;
    s.refresh(std::nullopt);
}

void Table::set_filtered(bool on) {
    auto& s = need();
    s.filtered = on;
    s.refresh(std::nullopt);
}

// Reads a comma list of field names, each optionally followed by ASC or DESC: "[Last Name] DESC,
// First" gives Last Name descending, then First ascending. Empty text clears the sort and brings
// back rowid order.
void Table::set_sort(std::string_view sort) {
    auto& s = need();
    std::vector<SortKey> keys;
    std::size_t pos = 0;
    std::string text(sort);
    // Using <= lets the piece after the last comma be read; empty pieces such as a trailing comma
    // are skipped.
    while (pos <= text.size()) {
        std::size_t end = text.find(',', pos);
        if (end == std::string::npos) end = text.size();
        std::string part = text::trim(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        if (part.empty()) continue;
        bool desc = false;
        // Only a final ASC or DESC is taken as a direction; any other last word stays part of the
        // name.
        std::size_t blank = part.find_last_of(' ');
        if (blank != std::string::npos) {
            std::string dir = text::trim(part.substr(blank));
            if (text::iequals(dir, "DESC") || text::iequals(dir, "ASC")) {
                desc = text::iequals(dir, "DESC");
                part = text::trim(part.substr(0, blank));
            }
        }
        // The brackets are removed only around a non-empty name: "[a]" gives "a".
        if (part.size() > 2 && part.front() == '[' && part.back() == ']') part = part.substr(1, part.size() - 2);
        // An unknown name throws before sort is replaced, so the previous order stays.
        keys.push_back({s.field_index(part, name_), desc});
    }
    s.sort = std::move(keys);
    s.refresh(std::nullopt);
}

// Moving posts a pending edit, as the old cursor did.
void Table::first() {
    // Posting may move the cursor to the posted row; it is then set to 0 anyway.
    if (editing()) post();
    need().pos = 0;
}
void Table::next() {
    if (editing()) post();
    auto& s = need();
    // Stops at the end of file and does not wrap.
    if (s.pos < s.visible.size()) ++s.pos;
}
bool Table::eof() const { return !state_ || state_->pos >= state_->visible.size(); }
std::size_t Table::record_count() const { return state_ ? state_->visible.size() : 0; }
std::size_t Table::position() const { return state_ ? state_->pos : 0; }

// A position past the end is clamped to the end of file.
void Table::move_to(std::size_t position) {
    if (editing()) post();
    auto& s = need();
    s.pos = std::min(position, s.visible.size());
}

long long Table::key() const {
    const Row* r = need().current();
    // Throws at the end of file, and when no rows are visible.
    if (!r) throw Error("no current record", name_);
    return r->key;
}

// Searches only the visible rows; on a miss the cursor does not move.
bool Table::locate_key(long long key) {
    if (editing()) post();
    auto& s = need();
    for (std::size_t i = 0; i < s.visible.size(); ++i)
        if (s.rows[s.visible[i]].key == key) {
            s.pos = i;
            return true;
        }
    return false;
}

const std::vector<FieldInfo>& Table::fields() const { return need().fields; }

Value Table::field(std::string_view name) const { return field(need().field_index(name, name_)); }

// While editing, fields read the edit buffer; past the end they read null.
Value Table::field(std::size_t index) const {
    auto& s = need();
    if (index >= s.fields.size()) throw Error("no field number " + std::to_string(index), name_);
    if (s.mode != State::Mode::Browse) return s.buffer.values[index];
    const Row* r = s.current();
    return r ? r->values[index] : Value();
}

// Booleans start false and every other field starts null; with nothing set, post inserts DEFAULT
// VALUES. The cursor itself does not move.
void Table::append() {
    if (editing()) post();
    auto& s = need();
    s.mode = State::Mode::Append;
    s.buffer = Row{0, std::vector<Value>(s.fields.size())};
    for (std::size_t i = 0; i < s.fields.size(); ++i)
        if (s.fields[i].kind == FieldKind::Boolean) s.buffer.values[i] = Value(false);
    s.changed.assign(s.fields.size(), false);
}

// A second call while editing keeps the buffer as it is; edit needs a current row.
void Table::edit() {
    if (editing()) return;
    auto& s = need();
    const Row* r = s.current();
    if (!r) throw Error("no current record to edit", name_);
    s.mode = State::Mode::Edit;
    s.buffer = *r;
    s.changed.assign(s.fields.size(), false);
}

// set() throws unless edit or append is active.
void Table::set(std::string_view name, Value value) {
    auto& s = need();
    if (s.mode == State::Mode::Browse) throw Error("the table is not in edit or append mode", name_);
    std::size_t i = s.field_index(name, name_);
    s.buffer.values[i] = stored(value, s.fields[i].kind);
    s.changed[i] = true;
}

bool Table::editing() const { return state_ && state_->mode != State::Mode::Browse; }

// Only the mode changes; the buffer and the flags stay until the next append or edit resets them.
void Table::cancel() {
    if (state_) state_->mode = State::Mode::Browse;
}

// Only the changed columns are bound, numbered in field order: with B and D changed, an edit
// writes UPDATE "t" SET "B" = ?1, "D" = ?2 WHERE rowid = ?3.
void Table::post() {
    auto& s = need();
    if (s.mode == State::Mode::Browse) return;
    auto& cs = *connection_.state();
    std::vector<std::size_t> cols;
    for (std::size_t i = 0; i < s.fields.size(); ++i)
        if (s.changed[i]) cols.push_back(i);
    long long key = s.buffer.key;
    std::string sql;
    if (s.mode == State::Mode::Append) {
        if (cols.empty()) {
            sql = "INSERT INTO " + quote_name(name_) + " DEFAULT VALUES";
        } else {
            std::string names, marks;
            for (std::size_t k = 0; k < cols.size(); ++k) {
                names += (k ? ", " : "") + quote_name(s.fields[cols[k]].name);
                marks += (k ? ", ?" : "?") + std::to_string(k + 1);
            }
            sql = "INSERT INTO " + quote_name(name_) + " (" + names + ") VALUES (" + marks + ")";
        }
    } else {
        // An edit with no changes sends no statement and leaves the cursor where it was.
        if (cols.empty()) {
            s.mode = State::Mode::Browse;
            return;
        }
        sql = "UPDATE " + quote_name(name_) + " SET ";
        for (std::size_t k = 0; k < cols.size(); ++k) sql += (k ? ", " : "") + quote_name(s.fields[cols[k]].name) + " = ?" + std::to_string(k + 1);
        sql += " WHERE rowid = ?" + std::to_string(cols.size() + 1);
    }
    {
        // The statement is scoped so that it is gone before the insert's rowid and the row are
        // read back.
        Statement st(cs, sql, name_);
        for (std::size_t k = 0; k < cols.size(); ++k) st.bind(static_cast<int>(k) + 1, s.buffer.values[cols[k]]);
        if (s.mode == State::Mode::Edit) st.bind(static_cast<int>(cols.size()) + 1, Value(key));
        st.run();
    }
    // The rowid of the row just inserted becomes the key that is looked up.
    if (s.mode == State::Mode::Append) key = sqlite3_last_insert_rowid(cs.db);
    // Read the row back: defaults and the autonumber come from the database.
    auto fresh = read_rows(cs, name_, s.fields, key);
    // This is reached only after the write ran; if it throws, edit or append mode and the buffer
    // stay for the caller to fix or cancel.
    s.mode = State::Mode::Browse;
    auto at = std::find_if(s.rows.begin(), s.rows.end(), [&](const Row& r) { return r.key == key; });
    // When the row cannot be read back, its cached copy is dropped as well.
    if (fresh.empty()) {
        if (at != s.rows.end()) s.rows.erase(at);
    } else if (at != s.rows.end()) {
        *at = std::move(fresh.front());
    } else {
        // A new row joins the end of rows.
        s.rows.push_back(std::move(fresh.front()));
    }
    // The cursor follows the posted row while it stays visible; when the filter hides it, the
    // cursor goes to the first row.
    s.refresh(key);
}

void Table::delete_record() {
    // A pending edit is cancelled rather than posted.
    if (editing()) cancel();
    auto& s = need();
    const Row* r = s.current();
    if (!r) throw Error("no current record to delete", name_);
    long long key = r->key;
    {
        Statement st(*connection_.state(), "DELETE FROM " + quote_name(name_) + " WHERE rowid = ?1", name_);
        st.bind(1, Value(key));
        st.run();
    }
    // The cursor keeps its index, so it now rests on the next visible row, or at the end of file
    // when the last one was deleted.
    std::size_t pos = s.pos;
    s.rows.erase(std::find_if(s.rows.begin(), s.rows.end(), [&](const Row& row) { return row.key == key; }));
    s.refresh(std::nullopt);
    s.pos = std::min(pos, s.visible.size());
}

}  // namespace jet
