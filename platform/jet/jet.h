#pragma once
// The desktop database: SQLite files reached through the Jet SQL the system
// is written in. A Connection opens from the Jet connection-string text; a
// Query runs statement text with :name parameters and reads fields by name;
// a Table is the static cursor with filter, sort, append, edit and post.
// Every statement passes through the Jet -> SQLite translator (translate.h).

#include "os/failure.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace jet {

// A failure of the database: the database's own message plus the statement
// (or file) it was about, both for developers. What the user is told comes
// from the kind: from SQLite's result code, or from the layer that found
// the failure. A message and statement alone are of no known kind.
class Error : public os::Failure {
public:
    Error(std::string message, std::string statement);
    Error(os::FailureKind kind, std::string message, std::string statement, std::filesystem::path file = {},
          std::string item = {});
    const std::string& message() const { return message_; }
    const std::string& statement() const { return statement_; }

private:
    std::string message_;
    std::string statement_;
};

// --- Values --------------------------------------------------------------

// A date-time as an OLE serial (days since 1899-12-30, see text/text.h).
struct Date {
    double serial = 0;
};

// One field value. Reading converts as the old data-access layer did: null
// reads as 0, 0.0, false or "".
class Value {
public:
    enum class Kind { Null, Integer, Float, Text, Date, Boolean };

    Value() = default;  // null
    Value(std::nullptr_t) {}
    Value(int v) : kind_(Kind::Integer), integer_(v) {}
    Value(long v) : kind_(Kind::Integer), integer_(v) {}
    Value(long long v) : kind_(Kind::Integer), integer_(v) {}
    Value(unsigned v) : kind_(Kind::Integer), integer_(v) {}
    Value(unsigned long v) : kind_(Kind::Integer), integer_(static_cast<long long>(v)) {}
    Value(unsigned long long v) : kind_(Kind::Integer), integer_(static_cast<long long>(v)) {}
    Value(double v) : kind_(Kind::Float), float_(v) {}
    Value(bool v) : kind_(Kind::Boolean), integer_(v ? 1 : 0) {}
    Value(Date d) : kind_(Kind::Date), float_(d.serial) {}
    Value(const char* s) : kind_(Kind::Text), text_(s) {}
    Value(std::string s) : kind_(Kind::Text), text_(std::move(s)) {}
    Value(std::string_view s) : kind_(Kind::Text), text_(s) {}

    Kind kind() const { return kind_; }
    bool is_null() const { return kind_ == Kind::Null; }

    // Text: integers in decimal, floats as general number text (15
    // significant digits), dates as "yyyy-mm-dd[ hh:nn:ss]", booleans as
    // "True"/"False", null as "".
    std::string as_string() const;
    // Floats round to the nearest whole number; text is parsed (blank or
    // not a number gives 0).
    long long as_integer() const;
    double as_float() const;
    // The OLE serial; text in "yyyy-mm-dd[ hh:nn[:ss]]" form is parsed.
    double as_date_time() const;
    bool as_boolean() const;
    // The text of a Text value without a copy (empty for other kinds).
    const std::string& raw_text() const { return text_; }

    bool operator==(const Value&) const = default;

private:
    Kind kind_ = Kind::Null;
    long long integer_ = 0;
    double float_ = 0;
    std::string text_;
};

// --- Field kinds ---------------------------------------------------------

// The Jet kind of a column, read back from its declared type.
enum class FieldKind {
    Text,        // TEXT(n), VARCHAR(n), CHAR(n): size = n (255 when not given)
    Memo,        // MEMO, LONGTEXT
    Integer,     // INTEGER, LONG, INT
    SmallInt,    // SMALLINT, SHORT
    Byte,        // BYTE
    Double,      // DOUBLE, FLOAT
    Single,      // SINGLE, REAL
    Currency,    // CURRENCY, MONEY
    DateTime,    // DATETIME, DATE
    Boolean,     // YESNO, BIT, LOGICAL
    AutoNumber,  // COUNTER, AUTOINCREMENT
    Other,       // a computed column of a query, or a type Jet lacks
};

struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::Other;
    int size = 0;  // text fields: the maximum length in characters; else 0
};

// --- Connection ----------------------------------------------------------

// A connection object. Copies share it (a worker's connection can outlive
// the worker): opening or closing through one copy does it for all. A
// connection is used from one thread at a time.
class Connection {
public:
    Connection();  // a new connection object, closed

    // (Re)opens on the file named by "Data Source=" in the connection text.
    // The whole text is kept for messages. A missing file fails with Error
    // and creates nothing. Every open uses WAL and a busy timeout.
    void open(std::string_view connection_string);
    void close();
    bool is_open() const;

    const std::string& connection_string() const;
    // The file named by Data Source= (empty when never opened).
    const std::filesystem::path& file() const;

    // Runs one Jet statement with no parameters and no rows: rows affected.
    long long execute(std::string_view jet_sql);

    // Names of the tables (not views) in creation order.
    std::vector<std::string> table_names() const;
    // The fields of a table or view in column order, with kind and size.
    // Error when there is no such table.
    std::vector<FieldInfo> fields(std::string_view table) const;

    // How long a statement waits while another connection writes the file
    // before it fails with "database is locked" (30 s from open).
    void set_busy_timeout(int milliseconds);

    // Rnd(x) draws from this connection's source, seeded from the clock at
    // open; tests reseed it to get a repeatable draw.
    void seed_random(std::uint64_t seed);
    // The source's next draw, in [0, 1): the one Rnd(x) would give the next
    // row.
    double random();

    // For the layer's own classes.
    struct State;
    std::shared_ptr<State> state() const { return state_; }

private:
    std::shared_ptr<State> state_;
};

// Creates a new, empty database file (Error when the file exists already).
void create_database(const std::filesystem::path& file);

// Builds a new database from a script of Jet statements and puts it in
// place of file (replacing one there) once the whole script has run. The
// statements are separated by lines holding only ";" (a ";" at the end of a
// line also ends one); "--" lines are comments. On failure nothing changes
// and Error names the failing statement.
void create_database_from_script(const std::filesystem::path& file, std::string_view script);

// Writes a consistent copy of a database (what is committed, also while
// others have it open) under a unique temporary name beside target, checks
// that it reads back and renames it over target. Any failure leaves target
// as it was and raises Error, as does a target that is open somewhere.
// A byte copy of a file in use can miss its latest commits; this cannot.
void copy_database(const std::filesystem::path& source, const std::filesystem::path& target);

// Compacts the file in place: a copy onto itself. The file must not be
// open anywhere (Error when it is; the original stays).
void compact_database(const std::filesystem::path& file);

// All-or-nothing work on one connection: rolls back unless committed.
class Transaction {
public:
    // Waits (busy timeout) while another connection writes the file;
    // readers on other connections go on reading what was committed.
    // bulk: a large load, kept in a large page cache until it commits.
    explicit Transaction(Connection connection, bool bulk = false);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    void end_bulk();

    Connection connection_;
    bool nested_ = false;
    bool done_ = false;
    std::optional<int> cache_before_;  // a bulk load's: the cache size to go back to
};

// Shorthands of field(name).as_...() for the classes that read fields.
template <class Reader>
class FieldShorthands {
public:
    std::string as_string(std::string_view name) const { return reader().field(name).as_string(); }
    long long as_integer(std::string_view name) const { return reader().field(name).as_integer(); }
    double as_float(std::string_view name) const { return reader().field(name).as_float(); }
    double as_date_time(std::string_view name) const { return reader().field(name).as_date_time(); }
    bool as_boolean(std::string_view name) const { return reader().field(name).as_boolean(); }

private:
    const Reader& reader() const { return static_cast<const Reader&>(*this); }
};

// --- Query ---------------------------------------------------------------

// Statement text in lines, run or opened. An opened select is a static
// snapshot: changes made after Open do not show in its rows. A select
// opened forward is read from the database as next() walks it, once from
// first to last, and keeps no rows: for large results walked once.
class Query : public FieldShorthands<Query> {
public:
    explicit Query(Connection connection);
    ~Query();
    Query(Query&&) noexcept;
    Query& operator=(Query&&) noexcept;

    Connection& connection() { return connection_; }

    // The statement text.
    void close();                  // drops the rows; keeps text and parameters
    void clear();                  // empties the text (and parameter list)
    void add(std::string_view line);  // appends one line
    std::string sql() const;       // the lines joined by "\n"

    // Parameter parsing (on by default): ":name" outside quoted literals is
    // a parameter. Off, the text runs as it stands (":" stays literal).
    void set_param_check(bool on);
    // Names in order of first appearance, as written.
    std::vector<std::string> parameter_names() const;
    // Sets a parameter (name without ":", any case). Error when the text
    // has no such parameter.
    void set_param(std::string_view name, Value value);

    // Runs a statement without rows: rows affected.
    long long exec_sql();
    // Runs a select and keeps its rows.
    void open();
    // Runs a select forward only: on its first row (or eof), each next()
    // reads the following one, and an error of the database is raised by
    // the next() that meets it. The statement holds the connection's read
    // until eof or close. There first() is an Error once next() was called,
    // and record_count() always is.
    void open_forward();
    bool active() const;

    void first();
    void next();
    bool eof() const;
    std::size_t record_count() const;

    // Fields of the open query, by name without regard to case. Error when
    // there is none.
    Value field(std::string_view name) const;
    Value field(std::size_t index) const;
    std::vector<FieldInfo> fields() const;
    bool has_field_ci(std::string_view name) const;


private:
    struct Rows;
    struct Cursor;
    const std::vector<FieldInfo>& open_fields() const;  // Error when not open
    Connection connection_;
    std::vector<std::string> lines_;
    bool param_check_ = true;
    std::vector<std::pair<std::string, Value>> params_;
    // parameter_names() of the statement as it stands (a statement run row
    // by row sets its parameters again and again).
    mutable std::optional<std::vector<std::string>> parameter_names_;
    std::unique_ptr<Rows> rows_;
    std::unique_ptr<Cursor> cursor_;  // instead of rows_ when opened forward
    std::size_t pos_ = 0;
};

// True when one of the table's field names, trimmed, equals the trimmed
// field name (exact, case-sensitive). A missing table gives false.
bool table_has_field(const Connection& connection, std::string_view table, std::string_view field);
// The same test over an open query's fields.
bool query_has_field(const Query& query, std::string_view field);

// --- Table ---------------------------------------------------------------

// A static cursor over one table: its rows are read at open; filter and
// sort work on those rows; Append/Edit + Post and Delete write through at
// once, by the row's key (SQLite rowid).
class Table : public FieldShorthands<Table> {
public:
    explicit Table(Connection connection);
    ~Table();
    Table(Table&&) noexcept;
    Table& operator=(Table&&) noexcept;

    void open(std::string_view table_name);
    void close();
    bool active() const;
    const std::string& table_name() const { return name_; }

    // ADO filter text: comparisons (= <> < > <= >= LIKE) of a field with a
    // quoted text, a number or a #date#, joined by AND / OR, in brackets.
    // LIKE takes % and * for any run and _ and ? for one character. Takes
    // effect while filtered is on.
    void set_filter(std::string_view filter);
    void set_filtered(bool on);
    // "a,b" or "a DESC, b ASC": a stable sort; empty restores key order.
    void set_sort(std::string_view sort);

    void first();
    void next();
    bool eof() const;
    std::size_t record_count() const;
    // Position among the visible rows (0-based), and moving to one.
    std::size_t position() const;
    void move_to(std::size_t position);
    // The current row's key; moving to a key (false when not visible).
    long long key() const;
    bool locate_key(long long key);

    const std::vector<FieldInfo>& fields() const;
    Value field(std::string_view name) const;
    Value field(std::size_t index) const;

    // Editing: Append or Edit, set fields, Post (Cancel drops the edit).
    void append();
    void edit();
    void set(std::string_view name, Value value);
    void post();
    void cancel();
    bool editing() const;
    void delete_record();  // the current row; the cursor moves to the next

private:
    struct State;
    State& need() const;
    Connection connection_;
    std::string name_;
    std::unique_ptr<State> state_;
};

// --- Bulk append ---------------------------------------------------------

// A prepared insert into fixed columns for bulk import, all inside one
// transaction: finish() commits; dropped without finish(), nothing of it
// stays. Rows go in by batches while the next are appended: an error of the
// database is raised by a later append(), end_row() or finish(), and the
// connection is not used otherwise until then.
class Appender {
public:
    Appender(Connection connection, std::string_view table, std::vector<std::string> columns);
    ~Appender();
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;

    void append(std::span<const Value> row);  // one value per column
    void append(std::vector<Value>&& row);     // the same

    // A row given value by value, in the order of the columns, then
    // end_row(): no row of Values is made, and a text is copied once, into
    // the batch. A row given too many or too few values is refused with
    // Error and ends the append: nothing of it stays.
    void put(const Value& value);
    void put_text(std::string_view text);
    void end_row();

    void finish();
    long long rows() const { return rows_; }

private:
    struct State;
    State& open_state() const;  // Error once the append is finished
    std::unique_ptr<State> state_;
    long long rows_ = 0;
};

// Outside text placed inside Jet text, where a parameter cannot stand (an
// ADO filter, a statement run with parameter parsing off): a literal in the
// given quote with inner quotes doubled, and a LIKE pattern piece that
// matches the text as it stands (% _ * ? and [ in brackets).
std::string quoted_literal(std::string_view text, char quote = '\'');
std::string like_literal(std::string_view text);
// A value of connection text ("Data Source=" + value + ";"): as it stands,
// or in double quotes with inner ones doubled when it holds ; ' or " or
// begins or ends with a blank, so that any file name reads back whole.
std::string connection_value(std::string_view value);

// The SQLite text of one Jet statement (cached per statement text). Error
// for text the translator does not understand.
std::string translate(std::string_view jet_sql);

}  // namespace jet
