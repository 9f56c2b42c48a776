// Jet SQL -> SQLite. Every difference between the two dialects sits in one
// of the tables below: functions, operators, column types. The statement
// writers only walk the tree.

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "jet/internal.h"
#include "jet/sql_tree.h"
#include "text/text.h"

namespace jet {
namespace {

using sql::Expr;
using sql::ExprPtr;

// --- Functions: Jet name -> SQLite text ({0}, {1}, ... are the arguments;
// {*} is all of them). jet_* are ours (functions.cpp).
struct FunctionRule {
    // Turns a parsed Jet statement into SQLite text. translate_cached parses the text, walks the
    // tree with a Writer and caches the Translation under the text and the params flag. The Writer
    // recurses through each statement kind and maps functions and binary operators through rule
    // tables, whose patterns fill() completes with the translated arguments. It also records
    // parameter names in order of first use, so each :name becomes a numbered ?n. The types table
    // is read both ways: DDL writes the first word of a kind, and field_info maps a declared type
    // back to a FieldKind.
    std::string_view jet;
    // call() checks the argument count against these bounds, so mid accepts 2 or 3 arguments.
    int min_args, max_args;
    std::string_view sqlite;
};
// Call names are matched exactly against these lower-case names.
constexpr FunctionRule functions[] = {
    {"trim", 1, 1, "trim({0}, ' ')"},
    {"ltrim", 1, 1, "ltrim({0}, ' ')"},
    {"rtrim", 1, 1, "rtrim({0}, ' ')"},
    {"left", 2, 2, "jet_left({0}, {1})"},
    {"right", 2, 2, "jet_right({0}, {1})"},
    {"mid", 2, 3, "jet_mid({*})"},
    {"len", 1, 1, "jet_len({0})"},
    {"ucase", 1, 1, "upper({0})"},
    {"lcase", 1, 1, "lower({0})"},
    {"instr", 2, 3, "jet_instr({*})"},
    {"strcomp", 2, 3, "jet_strcomp({*})"},
    {"str", 1, 1, "jet_str({0})"},
    {"val", 1, 1, "jet_val({0})"},
    {"year", 1, 1, "jet_year({0})"},
    {"month", 1, 1, "jet_month({0})"},
    {"day", 1, 1, "jet_day({0})"},
    {"int", 1, 1, "jet_int({0})"},
    {"abs", 1, 1, "abs({0})"},
    {"iif", 3, 3, "(CASE WHEN {0} THEN {1} ELSE {2} END)"},
    {"rnd", 0, 1, "jet_rnd({*})"},
    {"now", 0, 0, "jet_now()"},
    {"date", 0, 0, "jet_date()"},
    {"count", 1, 1, "count({*})"},
    {"sum", 1, 1, "sum({*})"},
    {"avg", 1, 1, "avg({*})"},
    {"min", 1, 1, "min({*})"},
    {"max", 1, 1, "max({*})"},
};

// --- Binary operators: Jet -> SQLite. Comparisons compare text without
// regard to ASCII case, as Jet does; + on text joins with Jet's null rule,
// & joins with null as "", / always divides as floating point.
struct OperatorRule {
    std::string_view jet;
    std::string_view sqlite;
};
// The Binary operator text is matched exactly; a negated expression has its result wrapped in NOT.
constexpr OperatorRule operators[] = {
    {"OR", "({0} OR {1})"},
    {"AND", "({0} AND {1})"},
    {"=", "({0} = {1} COLLATE NOCASE)"},
    {"<>", "({0} <> {1} COLLATE NOCASE)"},
    {"<", "({0} < {1} COLLATE NOCASE)"},
    {">", "({0} > {1} COLLATE NOCASE)"},
    {"<=", "({0} <= {1} COLLATE NOCASE)"},
    {">=", "({0} >= {1} COLLATE NOCASE)"},
    {"LIKE", "({0} LIKE {1})"},
    {"&", "jet_concat({0}, {1})"},
    {"+", "jet_add({0}, {1})"},
    {"-", "({0} - {1})"},
    {"*", "({0} * {1})"},
    {"/", "({0} / CAST({1} AS REAL))"},
    {"\\", "(CAST(round({0}) AS INTEGER) / CAST(round({1}) AS INTEGER))"},
    {"MOD", "(CAST(round({0}) AS INTEGER) % CAST(round({1}) AS INTEGER))"},
    {"^", "pow({0}, {1})"},
};

// --- Column types: the Jet type words of each kind; the first word is the
// declared type SQLite keeps, from which the kind is read back.
const TypeRule types[] = {
    {{"TEXT", "VARCHAR", "CHAR", "NVARCHAR", "NCHAR", "STRING", "ALPHANUMERIC", "CHARACTER"}, FieldKind::Text},
    {{"LONGTEXT", "MEMO", "NOTE", "LONGCHAR", "NTEXT"}, FieldKind::Memo},
    {{"INTEGER", "LONG", "INT", "INTEGER4"}, FieldKind::Integer},
    {{"SMALLINT", "SHORT", "INTEGER2"}, FieldKind::SmallInt},
    {{"TINYINT", "BYTE", "INTEGER1"}, FieldKind::Byte},
    {{"DOUBLE", "FLOAT", "NUMBER", "FLOAT8", "NUMERIC", "DECIMAL"}, FieldKind::Double},
    {{"REAL", "SINGLE", "FLOAT4"}, FieldKind::Single},
    {{"CURRENCY", "MONEY"}, FieldKind::Currency},
    {{"DATETIME", "DATE", "TIME", "TIMESTAMP"}, FieldKind::DateTime},
    {{"YESNO", "BIT", "LOGICAL", "LOGICAL1", "BOOLEAN"}, FieldKind::Boolean},
    {{"COUNTER", "AUTOINCREMENT", "IDENTITY"}, FieldKind::AutoNumber},
};
// Used when a TEXT column is declared without a size, and when a declared type read back has none.
constexpr int default_text_size = 255;

// Fills {0}, {1}, ... and {*} of a rule's text.
std::string fill(std::string_view pattern, const std::vector<std::string>& args) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}') {
            char c = pattern[i + 1];
            if (c == '*') {
                for (std::size_t a = 0; a < args.size(); ++a) out += (a ? ", " : "") + args[a];
            } else {
                out += args.at(static_cast<std::size_t>(c - '0'));
            }
            i += 2;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// O'Brien becomes 'O''Brien'.
std::string quote_text(std::string_view s) { return "'" + text::replace_all(s, "'", "''") + "'"; }

// One Writer serves one statement; params_ grows across every subquery and union in it, so a name
// that appears again anywhere reuses its number.
class Writer {
public:
    explicit Writer(std::string_view jet) : jet_(jet) {}

    Translation statement(const sql::Statement& st) {
        Translation t;
        using K = sql::Statement::Kind;
        switch (st.kind) {
        case K::Select: t.sql = select(*st.select); break;
        case K::Insert: t.sql = insert(*st.insert); break;
        case K::Update: t.sql = update(*st.update); break;
        case K::Delete: t.sql = del(*st.del); break;
        case K::CreateTable: t.sql = create_table(*st.create_table); break;
        case K::CreateView: t.sql = "CREATE VIEW " + quote_name(st.create_view->name) + " AS " + select(*st.create_view->query); break;
        case K::CreateIndex: t.sql = create_index(*st.create_index); break;
        case K::Drop: t.sql = "DROP " + st.drop->what + " " + quote_name(st.drop->name); break;
        case K::Alter: t.sql = alter(*st.alter); break;
        }
        t.params = params_;
        return t;
    }

private:
    [[noreturn]] void fail(const std::string& what) const { throw Error("Jet SQL: " + what, std::string(jet_)); }

    // --- expressions
    std::string expr(const Expr& e) {
        switch (e.kind) {
        case Expr::Kind::Null: return "NULL";
        // Only the text "TRUE" gives 1; anything else gives 0.
        case Expr::Kind::Boolean: return e.text == "TRUE" ? "1" : "0";
        case Expr::Kind::Number: return e.text;
        case Expr::Kind::String: return quote_text(e.text);
        // A date literal is written as its serial number.
        case Expr::Kind::Date: return date_literal(e.text);
        case Expr::Kind::Param: return "?" + std::to_string(param_index(e.text));
        case Expr::Kind::Column: return qualified(e.qualifier, e.text);
        case Expr::Kind::Star: return e.qualifier.empty() ? "*" : quote_name(e.qualifier) + ".*";
        case Expr::Kind::Unary:
            if (e.text == "NOT") return "(NOT " + expr(*e.args[0]) + ")";
            // A sign is glued straight onto its operand: -x becomes (-x).
            return "(" + e.text + expr(*e.args[0]) + ")";
        case Expr::Kind::Binary: return binary(e);
        case Expr::Kind::IsNull: return "(" + expr(*e.args[0]) + (e.negated ? " IS NOT NULL)" : " IS NULL)");
        case Expr::Kind::In: return in(e);
        case Expr::Kind::Between:
            // NOCASE on the tested value makes the range comparison ignore case, so x BETWEEN 'a'
            // AND 'M' also matches 'B'.
            return "(" + expr(*e.args[0]) + " COLLATE NOCASE" + (e.negated ? " NOT" : "") + " BETWEEN " +
                   expr(*e.args[1]) + " AND " + expr(*e.args[2]) + ")";
        case Expr::Kind::Call: return call(e);
        case Expr::Kind::Subquery: return "(" + select(*e.query) + ")";
        case Expr::Kind::Exists: return "(EXISTS (" + select(*e.query) + "))";
        }
        fail("unknown expression");
    }

    std::string binary(const Expr& e) {
        auto rule = std::find_if(std::begin(operators), std::end(operators), [&](const OperatorRule& r) { return r.jet == e.text; });
        if (rule == std::end(operators)) fail("unknown operator " + e.text);
        // a = 'x' gives (a = 'x' COLLATE NOCASE), and NOT LIKE gives (NOT (a LIKE b)).
        std::string out = fill(rule->sqlite, {expr(*e.args[0]), expr(*e.args[1])});
        return e.negated ? "(NOT " + out + ")" : out;
    }

    // args[0] is the tested value and the list runs from args[1]: x IN (1, 2) becomes (x COLLATE
    // NOCASE IN (1, 2)).
    std::string in(const Expr& e) {
        std::string out = "(" + expr(*e.args[0]) + " COLLATE NOCASE" + (e.negated ? " NOT IN (" : " IN (");
        if (e.query) {
            out += select(*e.query);
        } else {
            for (std::size_t i = 1; i < e.args.size(); ++i) out += (i > 1 ? ", " : "") + expr(*e.args[i]);
        }
        return out + "))";
    }

    std::string call(const Expr& e) {
        auto rule = std::find_if(std::begin(functions), std::end(functions), [&](const FunctionRule& r) { return r.jet == e.text; });
        if (rule == std::end(functions)) fail("unknown function " + e.text + "()");
        int n = static_cast<int>(e.args.size());
        if (n < rule->min_args || n > rule->max_args) fail("wrong number of arguments to " + e.text + "()");
        std::vector<std::string> args;
        for (const auto& a : e.args) args.push_back(expr(*a));
        // count(distinct x) becomes count(DISTINCT x).
        if (e.distinct) args[0] = "DISTINCT " + args[0];
        return fill(rule->sqlite, args);
    }

    std::string date_literal(const std::string& s) {
        auto serial = parse_date_text(text::trim(s));
        if (!serial) fail("bad date #" + s + "#");
        char buf[40];
        // %.17g prints enough digits for the double to read back exactly.
        std::snprintf(buf, sizeof buf, "%.17g", *serial);
        return buf;
    }

    // Names match without regard to ASCII case, so :Id and :ID both become ?1.
    int param_index(const std::string& name) {
        for (std::size_t i = 0; i < params_.size(); ++i)
            if (text::iequals(params_[i], name)) return static_cast<int>(i) + 1;
        params_.push_back(name);
        return static_cast<int>(params_.size());
    }

    static std::string qualified(const std::string& qualifier, const std::string& name) {
        return qualifier.empty() ? quote_name(name) : quote_name(qualifier) + "." + quote_name(name);
    }

    // --- SELECT
    std::string select(const sql::Select& s) {
        std::string out = "SELECT ";
        if (s.distinct) out += "DISTINCT ";
        for (std::size_t i = 0; i < s.items.size(); ++i) {
            out += (i ? ", " : "") + expr(*s.items[i].expr);
            if (!s.items[i].alias.empty()) out += " AS " + quote_name(s.items[i].alias);
        }
        // The tail is kept so that top() can run the same FROM through HAVING again.
        std::string tail = select_tail(s);
        out += tail;
        // With a UNION following, this part stops at its tail; ORDER BY and LIMIT come from the
        // selects after it.
        if (s.union_next) return out + (s.union_all ? " UNION ALL " : " UNION ") + select(*s.union_next);
        std::string order = order_terms(s.order_by);
        if (!order.empty()) out += " ORDER BY " + order;
        if (s.top) out += top(s, tail, order);
        return out;
    }

    // FROM ... HAVING: what decides the rows.
    std::string select_tail(const sql::Select& s) {
        std::string out;
        if (!s.from.empty()) out += " FROM " + tables(s.from);
        if (s.where) out += " WHERE " + expr(*s.where);
        for (std::size_t i = 0; i < s.group_by.size(); ++i)
            out += (i ? ", " : " GROUP BY ") + expr(*s.group_by[i]) + " COLLATE NOCASE";
        if (s.having) out += " HAVING " + expr(*s.having);
        return out;
    }

    std::string order_terms(const std::vector<sql::OrderItem>& items) {
        std::string out;
        for (std::size_t i = 0; i < items.size(); ++i)
            out += (i ? ", " : "") + expr(*items[i].expr) + " COLLATE NOCASE" + (items[i].desc ? " DESC" : "");
        return out;
    }

    // TOP n keeps the rows that tie with the n-th on the ORDER BY keys: the
    // limit is the number of rows whose rank is at most n. Without ORDER BY
    // it is a plain limit.
    std::string top(const sql::Select& s, const std::string& tail, const std::string& order) {
        std::string n = std::to_string(*s.top);
        // TOP 0 gives LIMIT 0, so no row is returned.
        if (order.empty() || *s.top == 0) return " LIMIT " + n;
        if (s.distinct) fail("SELECT DISTINCT TOP with ORDER BY is not supported");
        return " LIMIT (SELECT count(*) FROM (SELECT rank() OVER (ORDER BY " + order + ") AS jet_rank" + tail +
               ") WHERE jet_rank <= " + n + ")";
    }

    std::string tables(const std::vector<sql::TableRef>& refs) {
        std::string out;
        for (const auto& r : refs) {
            // The first reference has no join word and is written bare.
            if (r.join.empty())
                out += table(r);
            else if (r.join == ",")
                out += ", " + table(r);
            else
                out += " " + r.join + " JOIN " + table(r) + " ON " + expr(*r.on);
        }
        return out;
    }

    std::string table(const sql::TableRef& r) {
        std::string out;
        if (r.query)
            out = "(" + select(*r.query) + ")";
        else if (!r.group.empty())
            return "(" + tables(r.group) + ")";
        else
            out = quote_name(r.name);
        if (!r.alias.empty()) out += " AS " + quote_name(r.alias);
        return out;
    }

    // --- INSERT. Without a column list Jet matches the selected names to
    // the target's columns, so the names become the column list.
    std::string insert(const sql::Insert& ins) {
        std::vector<std::string> columns = ins.columns;
        if (columns.empty() && ins.query && !ins.query->union_next) {
            for (const auto& item : ins.query->items) {
                std::string n = !item.alias.empty() ? item.alias
                                : item.expr->kind == Expr::Kind::Column ? item.expr->text
                                                                        : std::string();
                if (n.empty()) {
                    columns.clear();
                    break;
                }
                columns.push_back(n);
            }
        }
        std::string out = "INSERT INTO " + quote_name(ins.table);
        for (std::size_t i = 0; i < columns.size(); ++i) out += (i ? ", " : " (") + quote_name(columns[i]);
        if (!columns.empty()) out += ")";
        if (ins.query) return out + " " + select(*ins.query);
        out += " VALUES (";
        for (std::size_t i = 0; i < ins.values.size(); ++i) out += (i ? ", " : "") + expr(*ins.values[i]);
        return out + ")";
    }

    // --- UPDATE over one or more tables: the table whose columns are set is
    // the target, the others join it in FROM, ON conditions join the WHERE.
    std::string update(const sql::Update& up) {
        std::vector<const sql::TableRef*> refs;
        std::vector<const Expr*> conditions;
        flatten(up.tables, refs, conditions);
        const sql::TableRef* target = refs.front();
        const std::string& q = up.set.front().qualifier;
        if (!q.empty()) {
            auto it = std::find_if(refs.begin(), refs.end(), [&](const sql::TableRef* r) {
                return text::iequals(r->alias.empty() ? r->name : r->alias, q);
            });
            if (it == refs.end()) fail("SET names an unknown table " + q);
            target = *it;
        }
        std::string out = "UPDATE " + table(*target) + " SET ";
        for (std::size_t i = 0; i < up.set.size(); ++i) {
            const auto& a = up.set[i];
            // Each qualified assignment must name the first one's table; columns are written bare
            // because SET takes bare names.
            if (!a.qualifier.empty() && !text::iequals(a.qualifier, q)) fail("SET must change one table only");
            out += (i ? ", " : "") + quote_name(a.column) + " = " + expr(*a.value);
        }
        std::string from;
        for (const auto* r : refs)
            if (r != target) from += (from.empty() ? " FROM " : ", ") + table(*r);
        out += from;
        std::string where;
        for (const Expr* c : conditions) where += (where.empty() ? "" : " AND ") + expr(*c);
        if (up.where) where += (where.empty() ? "" : " AND ") + expr(*up.where);
        if (!where.empty()) out += " WHERE " + where;
        return out;
    }

    // Bracketed groups are opened up into one flat list, and their ON conditions are gathered in
    // order.
    void flatten(const std::vector<sql::TableRef>& list, std::vector<const sql::TableRef*>& refs,
                 std::vector<const Expr*>& conditions) {
        for (const auto& r : list) {
            if (r.join == "LEFT" || r.join == "RIGHT") fail("UPDATE over an outer join is not supported");
            if (r.on) conditions.push_back(r.on.get());
            if (!r.group.empty())
                flatten(r.group, refs, conditions);
            else
                refs.push_back(&r);
        }
    }

    std::string del(const sql::Delete& d) {
        if (!d.table.group.empty() || d.table.query) fail("DELETE works on one table");
        std::string out = "DELETE FROM " + table(d.table);
        if (d.where) out += " WHERE " + expr(*d.where);
        return out;
    }

    // --- DDL
    std::string column(const sql::ColumnDef& c) {
        const TypeRule* rule = type_rule(c.type);
        if (!rule) fail("unknown column type " + c.type);
        std::string out = quote_name(c.name) + " ";
        switch (rule->kind) {
        case FieldKind::AutoNumber: return out + "INTEGER PRIMARY KEY AUTOINCREMENT";
        case FieldKind::Text:
            out += "TEXT(" + std::to_string(c.size.value_or(default_text_size)) + ") COLLATE NOCASE";
            break;
        case FieldKind::Memo: out += "LONGTEXT COLLATE NOCASE"; break;
        // Other kinds get the first word of their kind: LONG becomes INTEGER and BIT becomes
        // YESNO.
        default: out += rule->jet_names.front();
        }
        if (c.primary_key) out += " PRIMARY KEY";
        if (c.unique) out += " UNIQUE";
        // A Boolean column is always NOT NULL, and it defaults to 0 unless a default is given.
        if (c.not_null || rule->kind == FieldKind::Boolean) out += " NOT NULL";
        if (c.default_value)
            out += " DEFAULT (" + expr(*c.default_value) + ")";
        else if (rule->kind == FieldKind::Boolean)
            out += " DEFAULT 0";
        return out;
    }

    std::string create_table(const sql::CreateTable& ct) {
        std::string out = "CREATE TABLE " + quote_name(ct.name) + " (";
        bool has_counter = false;
        for (std::size_t i = 0; i < ct.columns.size(); ++i) {
            out += (i ? ", " : "") + column(ct.columns[i]);
            // column() has already failed on unknown types, so the rule here is not null.
            const TypeRule* rule = type_rule(ct.columns[i].type);
            if (rule->kind == FieldKind::AutoNumber) {
                if (has_counter) fail("a table has at most one autonumber column");
                has_counter = true;
            }
        }
        // A key on the autonumber alone is the one it has already.
        bool counter_key = ct.primary_key.size() == 1 &&
                           std::any_of(ct.columns.begin(), ct.columns.end(), [&](const sql::ColumnDef& c) {
                               return text::iequals(c.name, ct.primary_key[0]) &&
                                      type_rule(c.type)->kind == FieldKind::AutoNumber;
                           });
        // Without this check, a key on the autonumber alone would give the table a second primary
        // key, and SQLite rejects that.
        if (!ct.primary_key.empty() && !counter_key) {
            out += ", PRIMARY KEY (";
            for (std::size_t i = 0; i < ct.primary_key.size(); ++i) out += (i ? ", " : "") + quote_name(ct.primary_key[i]);
            out += ")";
        }
        return out + ")";
    }

    // Statements compare, group and order with NOCASE (Jet compares text
    // without regard to case): an index that does the same serves them on
    // every column, numbers included.
    std::string create_index(const sql::CreateIndex& ci) {
        std::string out = std::string("CREATE ") + (ci.unique ? "UNIQUE " : "") + "INDEX " + quote_name(ci.name) +
                          " ON " + quote_name(ci.table) + " (";
        for (std::size_t i = 0; i < ci.columns.size(); ++i) {
            const Expr& e = *ci.columns[i].expr;
            // Only plain column names are accepted in an index.
            if (e.kind != Expr::Kind::Column) fail("an index lists columns");
            out += (i ? ", " : "") + quote_name(e.text) + " COLLATE NOCASE" + (ci.columns[i].desc ? " DESC" : "");
        }
        return out + ")";
    }

    std::string alter(const sql::AlterTable& a) {
        std::string out = "ALTER TABLE " + quote_name(a.table);
        if (a.add) return out + " ADD COLUMN " + column(*a.add);
        return out + " DROP COLUMN " + quote_name(a.drop);
    }

    // Kept only for error messages.
    std::string_view jet_;
    std::vector<std::string> params_;
};

}  // namespace

// Searches every word of every kind without regard to ASCII case; an unknown word gives nullptr.
const TypeRule* type_rule(std::string_view jet_type) {
    for (const auto& r : types)
        for (auto n : r.jet_names)
            if (text::iequals(n, jet_type)) return &r;
    return nullptr;
}

FieldInfo field_info(std::string name, std::string_view declared_type, bool autoincrement) {
    FieldInfo f;
    f.name = std::move(name);
    // The base word ends at the first bracket or space: "VARCHAR(50)" gives VARCHAR and therefore
    // Text.
    std::string_view base = declared_type.substr(0, declared_type.find('('));
    base = base.substr(0, base.find(' '));
    const TypeRule* rule = type_rule(base);
    // An autoincrement column is AutoNumber whatever its type says; an unknown type is Other.
    f.kind = autoincrement ? FieldKind::AutoNumber : rule ? rule->kind : FieldKind::Other;
    if (f.kind == FieldKind::Text) {
        auto open = declared_type.find('(');
        f.size = open == std::string_view::npos
                     ? default_text_size
                     : static_cast<int>(text::str_to_int_def(declared_type.substr(open + 1, declared_type.find(')') - open - 1), default_text_size));
    }
    return f;
}

// Any name is safe in double quotes (an inner quote doubled); the handles
// never take double-quoted text for a string.
std::string quote_name(std::string_view name) { return "\"" + text::replace_all(name, "\"", "\"\"") + "\""; }

std::shared_ptr<const Translation> translate_cached(std::string_view jet_sql, bool params) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::shared_ptr<const Translation>> cache;
    // The flag prefixes the key, so the same text with and without parameters is cached apart.
    std::string key = (params ? "1" : "0") + std::string(jet_sql);
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(key); it != cache.end()) return it->second;
    }
    auto t = std::make_shared<const Translation>(Writer(jet_sql).statement(sql::parse(jet_sql, params)));
    std::lock_guard lock(mutex);
    if (cache.size() > 4096) cache.clear();  // statements built from data never repeat; keep the cache small
    // If another thread stored the same key meanwhile, emplace keeps that entry, and this call
    // still returns its own translation.
    cache.emplace(std::move(key), t);
    return t;
}

// Always parses with parameters on and returns only the SQL text.
std::string translate(std::string_view jet_sql) { return translate_cached(jet_sql, true)->sql; }

}  // namespace jet
