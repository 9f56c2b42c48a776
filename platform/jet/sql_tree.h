#pragma once
// Jet SQL read into a small tree: tokens, expressions and the statement
// kinds the system uses. translate.cpp writes the tree out as SQLite.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jet::sql {

// --- Tokens ----------------------------------------------------------------

enum class Tok {
    Word,     // a name or keyword (text as written)
    Quoted,   // a [bracketed] or `quoted` name
    Number,
    String,   // text literal, quotes removed and "" / '' undone
    Date,     // #...#, the text between the hashes
    Param,    // :name (text without the colon)
    Symbol,   // ( ) , . ; = <> < > <= >= + - * / \ & ^
    End,
};

struct Token {
    Tok kind = Tok::End;
    std::string text;
    std::size_t offset = 0;  // byte offset in the statement
};

// Splits a statement into tokens. With params off, ":" is not special
// (it is an error outside literals, as it would be in Jet).
std::vector<Token> tokenize(std::string_view sql, bool params);

// Parameter names in order of first appearance, literals skipped; the
// same name in another letter case counts once.
std::vector<std::string> parameter_names(std::string_view sql);

// --- Expressions -----------------------------------------------------------

struct Select;

struct Expr {
    enum class Kind {
        Null, Boolean, Number, String, Date, Param,
        Column,      // qualifier.name or name
        Star,        // * or qualifier.*
        Unary,       // op: "-", "+", "NOT"
        Binary,      // op: OR AND = <> < > <= >= LIKE & + - * / \ MOD ^
        IsNull,      // negated: IS NOT NULL
        In,          // args: the list, or subquery
        Between,     // args: low, high
        Call,        // name(args); star: count(*); distinct: count(distinct x)
        Subquery,    // (select ...)
        Exists,
    };
    Kind kind = Kind::Null;
    std::string text;       // literal text, name, function name, operator
    std::string qualifier;  // Column / Star
    bool negated = false;   // NOT IN, NOT LIKE, IS NOT NULL, NOT BETWEEN
    bool distinct = false;
    std::vector<std::unique_ptr<Expr>> args;  // operands
    std::unique_ptr<Select> query;            // Subquery, Exists, In (select)
};
using ExprPtr = std::unique_ptr<Expr>;

// --- Statements --------------------------------------------------------------

struct TableRef {
    std::string name;                 // table or view (empty for a subquery/group)
    std::string alias;
    std::unique_ptr<Select> query;    // (select ...) alias
    std::vector<TableRef> group;      // ( a INNER JOIN b ON ... ) in brackets
    std::string join;                 // how it joins the previous one: "," or "INNER"/"LEFT"/"RIGHT"
    ExprPtr on;
};

struct SelectItem {
    ExprPtr expr;
    std::string alias;
};

struct OrderItem {
    ExprPtr expr;
    bool desc = false;
};

struct Select {
    bool distinct = false;
    std::optional<long long> top;
    std::vector<SelectItem> items;
    std::vector<TableRef> from;
    ExprPtr where;
    std::vector<ExprPtr> group_by;
    ExprPtr having;
    std::vector<OrderItem> order_by;
    std::unique_ptr<Select> union_next;  // UNION [ALL] select
    bool union_all = false;
};

struct Assignment {
    std::string qualifier, column;
    ExprPtr value;
};

struct Update {
    std::vector<TableRef> tables;  // joined by "," or INNER JOIN ... ON
    std::vector<Assignment> set;
    ExprPtr where;
};

struct Insert {
    std::string table;
    std::vector<std::string> columns;
    std::vector<ExprPtr> values;      // VALUES (...)
    std::unique_ptr<Select> query;    // or INSERT ... SELECT
};

struct Delete {
    TableRef table;
    ExprPtr where;
};

struct ColumnDef {
    std::string name;
    std::string type;  // the Jet type word, upper case
    std::optional<int> size;
    bool not_null = false;
    bool primary_key = false;
    bool unique = false;
    ExprPtr default_value;
};

struct CreateTable {
    std::string name;
    std::vector<ColumnDef> columns;
    std::vector<std::string> primary_key;  // CONSTRAINT x PRIMARY KEY (a, b)
};

struct CreateView {
    std::string name;
    std::unique_ptr<Select> query;
};

struct CreateIndex {
    std::string name, table;
    bool unique = false;
    std::vector<OrderItem> columns;
};

struct Drop {
    std::string what;  // TABLE, VIEW or INDEX
    std::string name;
    std::string table;  // DROP INDEX name ON table
};

struct AlterTable {
    std::string table;
    std::optional<ColumnDef> add;
    std::string drop;  // DROP COLUMN name
};

struct Statement {
    enum class Kind { Select, Insert, Update, Delete, CreateTable, CreateView, CreateIndex, Drop, Alter };
    Kind kind = Kind::Select;
    std::unique_ptr<Select> select;
    std::unique_ptr<Insert> insert;
    std::unique_ptr<Update> update;
    std::unique_ptr<Delete> del;
    std::unique_ptr<CreateTable> create_table;
    std::unique_ptr<CreateView> create_view;
    std::unique_ptr<CreateIndex> create_index;
    std::unique_ptr<Drop> drop;
    std::unique_ptr<AlterTable> alter;
};

// Parses one statement (a trailing ";" allowed). Throws jet::Error.
Statement parse(std::string_view sql, bool params);

}  // namespace jet::sql
