// Tokenizer and recursive-descent parser for the Jet SQL the system writes.
// Operator precedence follows Jet: arithmetic, then &, then comparisons,
// then NOT, AND, OR.

#include "jet/jet.h"
#include "jet/sql_tree.h"

#include <algorithm>
#include <array>

#include "text/text.h"

namespace jet::sql {
namespace {

bool name_char(unsigned char c) {
    return c >= 0x80 || c == '_' || c == '$' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z');
}
bool digit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void fail(std::string_view what, std::string_view sql, os::FailureKind kind = os::FailureKind::other,
                       const std::string& item = {}) {
    throw Error(kind, "Jet SQL: " + std::string(what), std::string(sql), {}, item);
}

class Lexer {
public:
    Lexer(std::string_view sql, bool params) : s_(sql), params_(params) {}

    std::vector<Token> run() {
        std::vector<Token> out;
        while (true) {
            while (i_ < s_.size() && static_cast<unsigned char>(s_[i_]) <= 0x20) ++i_;
            Token t;
            t.offset = i_;
            if (i_ >= s_.size()) {
                out.push_back(t);
                return out;
            }
            char c = s_[i_];
            Tok prev = out.empty() ? Tok::End : out.back().kind;
            bool after_name = prev == Tok::Word || prev == Tok::Quoted ||
                              (prev == Tok::Symbol && out.back().text == ")");
            if (digit(c) || (c == '.' && !after_name && i_ + 1 < s_.size() && digit(s_[i_ + 1]))) {
                t.kind = Tok::Number;
                t.text = number();
            } else if (name_char(static_cast<unsigned char>(c))) {
                t.kind = Tok::Word;
                t.text = word();
            } else if (c == '\'' || c == '"') {
                t.kind = Tok::String;
                t.text = quoted(c, c);
            } else if (c == '[') {
                t.kind = Tok::Quoted;
                t.text = quoted('[', ']');
            } else if (c == '`') {
                t.kind = Tok::Quoted;
                t.text = quoted('`', '`');
            } else if (c == '#') {
                t.kind = Tok::Date;
                t.text = quoted('#', '#');
            } else if (c == ':' && params_) {
                ++i_;
                t.kind = Tok::Param;
                t.text = word();
                if (t.text.empty()) fail("a parameter name must follow ':'", s_);
            } else {
                t.kind = Tok::Symbol;
                t.text = symbol();
            }
            out.push_back(std::move(t));
        }
    }

private:
    std::string word() {
        std::size_t start = i_;
        while (i_ < s_.size() && name_char(static_cast<unsigned char>(s_[i_]))) ++i_;
        return std::string(s_.substr(start, i_ - start));
    }

    std::string number() {
        std::size_t start = i_;
        while (i_ < s_.size() && digit(s_[i_])) ++i_;
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            while (i_ < s_.size() && digit(s_[i_])) ++i_;
        }
        if (i_ + 1 < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            std::size_t j = i_ + 1;
            if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
            if (j < s_.size() && digit(s_[j])) {
                i_ = j;
                while (i_ < s_.size() && digit(s_[i_])) ++i_;
            }
        }
        return std::string(s_.substr(start, i_ - start));
    }

    // Text up to the closing character; a doubled closing quote inside a
    // text literal stands for one.
    std::string quoted(char open, char close) {
        std::string out;
        ++i_;
        while (i_ < s_.size()) {
            char c = s_[i_++];
            if (c == close) {
                if ((open == '\'' || open == '"') && i_ < s_.size() && s_[i_] == close) {
                    out += close;
                    ++i_;
                    continue;
                }
                return out;
            }
            out += c;
        }
        fail(std::string("missing closing ") + close, s_);
    }

    std::string symbol() {
        static constexpr std::array<std::string_view, 3> two{"<>", "<=", ">="};
        for (auto t : two)
            if (s_.substr(i_, 2) == t) {
                i_ += 2;
                return std::string(t);
            }
        static constexpr std::string_view one = "(),.;=<>+-*/\\&^";
        char c = s_[i_];
        if (one.find(c) == std::string_view::npos)
            fail(std::string("unexpected character '") + c + "'", s_);
        ++i_;
        return std::string(1, c);
    }

    std::string_view s_;
    bool params_;
    std::size_t i_ = 0;
};

// Words that end an expression or a table list, so they are never taken
// as an alias written without AS.
constexpr std::array<std::string_view, 26> reserved{
    "SELECT", "FROM",  "WHERE", "GROUP", "HAVING", "ORDER",  "UNION", "INNER", "LEFT",
    "RIGHT",  "JOIN",  "ON",    "SET",   "INTO",   "VALUES", "AS",    "AND",   "OR",
    "NOT",    "OUTER", "BY",    "LIKE",  "IN",     "IS",     "BETWEEN", "MOD"};

bool is_reserved(std::string_view w) {
    return std::any_of(reserved.begin(), reserved.end(), [&](auto r) { return text::iequals(r, w); });
}

class Parser {
public:
    Parser(std::string_view sql, bool params) : sql_(sql), toks_(Lexer(sql, params).run()) {}

    Statement statement() {
        Statement st;
        if (word_is("SELECT")) {
            st.kind = Statement::Kind::Select;
            st.select = select();
        } else if (accept("INSERT")) {
            st.kind = Statement::Kind::Insert;
            st.insert = insert();
        } else if (accept("UPDATE")) {
            st.kind = Statement::Kind::Update;
            st.update = update();
        } else if (accept("DELETE")) {
            st.kind = Statement::Kind::Delete;
            st.del = del();
        } else if (accept("CREATE")) {
            create(st);
        } else if (accept("DROP")) {
            st.kind = Statement::Kind::Drop;
            st.drop = drop();
        } else if (accept("ALTER")) {
            st.kind = Statement::Kind::Alter;
            st.alter = alter();
        } else {
            error("a statement must begin with SELECT, INSERT, UPDATE, DELETE, CREATE, DROP or ALTER");
        }
        accept_symbol(";");
        if (peek().kind != Tok::End) error("unexpected text");
        return st;
    }

private:
    // --- token helpers
    const Token& peek(std::size_t ahead = 0) const { return toks_[std::min(pos_ + ahead, toks_.size() - 1)]; }
    const Token& take() { return toks_[std::min(pos_++, toks_.size() - 1)]; }
    bool word_is(std::string_view w, std::size_t ahead = 0) const {
        return peek(ahead).kind == Tok::Word && text::iequals(peek(ahead).text, w);
    }
    bool symbol_is(std::string_view s, std::size_t ahead = 0) const {
        return peek(ahead).kind == Tok::Symbol && peek(ahead).text == s;
    }
    bool accept(std::string_view w) {
        if (!word_is(w)) return false;
        ++pos_;
        return true;
    }
    bool accept_symbol(std::string_view s) {
        if (!symbol_is(s)) return false;
        ++pos_;
        return true;
    }
    void expect(std::string_view w) {
        if (!accept(w)) error("expected " + std::string(w));
    }
    void expect_symbol(std::string_view s) {
        if (!accept_symbol(s)) error("expected '" + std::string(s) + "'");
    }
    [[noreturn]] void error(const std::string& what, os::FailureKind kind = os::FailureKind::other,
                            const std::string& item = {}) const {
        const Token& t = peek();
        std::string near = t.kind == Tok::End ? "end of statement" : "'" + t.text + "'";
        fail(what + " near " + near, sql_, kind, item);
    }
    std::string name() {
        const Token& t = peek();
        if (t.kind == Tok::Quoted || (t.kind == Tok::Word && !is_reserved(t.text))) return take().text;
        error("expected a name");
    }
    std::optional<std::string> alias() {
        if (accept("AS")) return name();
        const Token& t = peek();
        if (t.kind == Tok::Quoted || (t.kind == Tok::Word && !is_reserved(t.text))) return take().text;
        return std::nullopt;
    }
    long long integer() {
        const Token& t = peek();
        if (t.kind == Tok::End) error("expected a number");
        if (t.kind != Tok::Number) error("expected a number", os::FailureKind::bad_number, t.text);
        return text::str_to_int_def(take().text, 0);
    }

    // --- SELECT
    std::unique_ptr<Select> select() {
        expect("SELECT");
        auto s = std::make_unique<Select>();
        if (accept("DISTINCT") || accept("DISTINCTROW"))
            s->distinct = true;
        else
            accept("ALL");
        if (accept("TOP")) {
            s->top = integer();
            if (word_is("PERCENT")) error("TOP ... PERCENT is not supported");
        }
        do {
            SelectItem item;
            item.expr = expr();
            if (auto a = alias()) item.alias = *a;
            s->items.push_back(std::move(item));
        } while (accept_symbol(","));
        if (accept("FROM")) s->from = table_list();
        if (accept("WHERE")) s->where = expr();
        if (accept("GROUP")) {
            expect("BY");
            do s->group_by.push_back(expr());
            while (accept_symbol(","));
        }
        if (accept("HAVING")) s->having = expr();
        if (accept("UNION")) {
            s->union_all = accept("ALL");
            s->union_next = select();
            return s;
        }
        if (accept("ORDER")) {
            expect("BY");
            s->order_by = order_list();
        }
        return s;
    }

    std::vector<OrderItem> order_list() {
        std::vector<OrderItem> out;
        do {
            OrderItem o;
            o.expr = expr();
            if (accept("DESC"))
                o.desc = true;
            else
                accept("ASC");
            out.push_back(std::move(o));
        } while (accept_symbol(","));
        return out;
    }

    std::vector<TableRef> table_list() {
        std::vector<TableRef> out;
        out.push_back(table_ref());
        while (true) {
            std::string join;
            if (accept_symbol(","))
                join = ",";
            else if (accept("INNER"))
                join = "INNER";
            else if (accept("LEFT"))
                join = "LEFT";
            else if (accept("RIGHT"))
                join = "RIGHT";
            else
                break;
            if (join != ",") {
                accept("OUTER");
                expect("JOIN");
            }
            TableRef r = table_ref();
            r.join = join;
            if (join != ",") {
                expect("ON");
                r.on = expr();
            }
            out.push_back(std::move(r));
        }
        return out;
    }

    TableRef table_ref() {
        TableRef r;
        if (accept_symbol("(")) {
            if (word_is("SELECT")) {
                r.query = select();
                expect_symbol(")");
                if (auto a = alias()) r.alias = *a;
            } else {
                r.group = table_list();
                expect_symbol(")");
            }
            return r;
        }
        r.name = name();
        if (auto a = alias()) r.alias = *a;
        return r;
    }

    // --- statements that change data
    std::unique_ptr<Insert> insert() {
        expect("INTO");
        auto ins = std::make_unique<Insert>();
        ins->table = name();
        if (accept_symbol("(")) {
            do ins->columns.push_back(name());
            while (accept_symbol(","));
            expect_symbol(")");
        }
        if (accept("VALUES")) {
            expect_symbol("(");
            do ins->values.push_back(expr());
            while (accept_symbol(","));
            expect_symbol(")");
        } else {
            ins->query = select();
        }
        return ins;
    }

    std::unique_ptr<Update> update() {
        auto up = std::make_unique<Update>();
        up->tables = table_list();
        expect("SET");
        do {
            Assignment a;
            a.column = name();
            if (accept_symbol(".")) {
                a.qualifier = a.column;
                a.column = name();
            }
            expect_symbol("=");
            a.value = expr();
            up->set.push_back(std::move(a));
        } while (accept_symbol(","));
        if (accept("WHERE")) up->where = expr();
        return up;
    }

    std::unique_ptr<Delete> del() {
        // DELETE [t.*|*] FROM t
        if (!word_is("FROM")) {
            if (!accept_symbol("*")) {
                name();
                expect_symbol(".");
                expect_symbol("*");
            }
        }
        expect("FROM");
        auto d = std::make_unique<Delete>();
        d->table = table_ref();
        if (accept("WHERE")) d->where = expr();
        return d;
    }

    // --- DDL
    void create(Statement& st) {
        if (accept("TABLE")) {
            st.kind = Statement::Kind::CreateTable;
            st.create_table = create_table();
        } else if (accept("VIEW")) {
            st.kind = Statement::Kind::CreateView;
            st.create_view = std::make_unique<CreateView>();
            st.create_view->name = name();
            expect("AS");
            st.create_view->query = select();
        } else {
            st.kind = Statement::Kind::CreateIndex;
            st.create_index = std::make_unique<CreateIndex>();
            st.create_index->unique = accept("UNIQUE");
            expect("INDEX");
            st.create_index->name = name();
            expect("ON");
            st.create_index->table = name();
            expect_symbol("(");
            st.create_index->columns = order_list();
            expect_symbol(")");
        }
    }

    std::unique_ptr<CreateTable> create_table() {
        auto ct = std::make_unique<CreateTable>();
        ct->name = name();
        expect_symbol("(");
        do {
            if (accept("CONSTRAINT")) {
                name();
                expect("PRIMARY");
                expect("KEY");
                expect_symbol("(");
                do ct->primary_key.push_back(name());
                while (accept_symbol(","));
                expect_symbol(")");
            } else {
                ct->columns.push_back(column_def());
            }
        } while (accept_symbol(","));
        expect_symbol(")");
        return ct;
    }

    ColumnDef column_def() {
        ColumnDef c;
        c.name = name();
        if (peek().kind != Tok::Word) error("expected a type");
        c.type = text::upper_ascii(take().text);
        if (accept_symbol("(")) {
            c.size = static_cast<int>(integer());
            if (accept_symbol(",")) integer();
            expect_symbol(")");
        }
        while (true) {
            if (accept("NOT")) {
                expect("NULL");
                c.not_null = true;
            } else if (accept("NULL")) {
            } else if (accept("DEFAULT")) {
                c.default_value = unary();
            } else if (accept("CONSTRAINT")) {
                name();
            } else if (accept("PRIMARY")) {
                expect("KEY");
                c.primary_key = true;
            } else if (accept("UNIQUE")) {
                c.unique = true;
            } else {
                return c;
            }
        }
    }

    std::unique_ptr<Drop> drop() {
        auto d = std::make_unique<Drop>();
        if (accept("TABLE"))
            d->what = "TABLE";
        else if (accept("VIEW"))
            d->what = "VIEW";
        else if (accept("INDEX"))
            d->what = "INDEX";
        else
            error("expected TABLE, VIEW or INDEX");
        d->name = name();
        if (d->what == "INDEX" && accept("ON")) d->table = name();
        return d;
    }

    std::unique_ptr<AlterTable> alter() {
        expect("TABLE");
        auto a = std::make_unique<AlterTable>();
        a->table = name();
        if (accept("ADD")) {
            accept("COLUMN");
            a->add = column_def();
        } else {
            expect("DROP");
            accept("COLUMN");
            a->drop = name();
        }
        return a;
    }

    // --- expressions, lowest precedence first
    static ExprPtr node(Expr::Kind k, std::string text = {}) {
        auto e = std::make_unique<Expr>();
        e->kind = k;
        e->text = std::move(text);
        return e;
    }
    static ExprPtr binary(std::string op, ExprPtr l, ExprPtr r) {
        auto e = node(Expr::Kind::Binary, std::move(op));
        e->args.push_back(std::move(l));
        e->args.push_back(std::move(r));
        return e;
    }

    // One level of left-associative operators: symbols or words.
    ExprPtr chain(ExprPtr (Parser::*next)(), std::initializer_list<std::string_view> ops) {
        ExprPtr l = (this->*next)();
        while (true) {
            auto op = std::find_if(ops.begin(), ops.end(), [&](std::string_view o) { return symbol_is(o) || word_is(o); });
            if (op == ops.end()) return l;
            ++pos_;
            l = binary(std::string(*op), std::move(l), (this->*next)());
        }
    }

    ExprPtr expr() { return chain(&Parser::and_expr, {"OR"}); }
    ExprPtr and_expr() { return chain(&Parser::not_expr, {"AND"}); }
    ExprPtr not_expr() {
        if (accept("NOT")) {
            auto e = node(Expr::Kind::Unary, "NOT");
            e->args.push_back(not_expr());
            return e;
        }
        return comparison();
    }
    ExprPtr comparison() {
        ExprPtr l = concat();
        while (true) {
            static constexpr std::array<std::string_view, 6> ops{"=", "<>", "<", ">", "<=", ">="};
            auto op = std::find_if(ops.begin(), ops.end(), [&](auto o) { return symbol_is(o); });
            if (op != ops.end()) {
                ++pos_;
                l = binary(std::string(*op), std::move(l), concat());
                continue;
            }
            if (accept("IS")) {
                auto e = node(Expr::Kind::IsNull);
                e->negated = accept("NOT");
                expect("NULL");
                e->args.push_back(std::move(l));
                l = std::move(e);
                continue;
            }
            bool negated = word_is("NOT") && (word_is("LIKE", 1) || word_is("IN", 1) || word_is("BETWEEN", 1));
            if (negated) ++pos_;
            if (accept("LIKE")) {
                l = binary("LIKE", std::move(l), concat());
                l->negated = negated;
            } else if (accept("IN")) {
                auto e = node(Expr::Kind::In);
                e->negated = negated;
                e->args.push_back(std::move(l));
                expect_symbol("(");
                if (word_is("SELECT")) {
                    e->query = select();
                } else {
                    do e->args.push_back(expr());
                    while (accept_symbol(","));
                }
                expect_symbol(")");
                l = std::move(e);
            } else if (accept("BETWEEN")) {
                auto e = node(Expr::Kind::Between);
                e->negated = negated;
                e->args.push_back(std::move(l));
                e->args.push_back(concat());
                expect("AND");
                e->args.push_back(concat());
                l = std::move(e);
            } else {
                return l;
            }
        }
    }
    ExprPtr concat() { return chain(&Parser::additive, {"&"}); }
    ExprPtr additive() { return chain(&Parser::modulo, {"+", "-"}); }
    ExprPtr modulo() { return chain(&Parser::int_division, {"MOD"}); }
    ExprPtr int_division() { return chain(&Parser::multiplicative, {"\\"}); }
    ExprPtr multiplicative() { return chain(&Parser::unary, {"*", "/"}); }
    ExprPtr unary() {
        if (symbol_is("-") || symbol_is("+")) {
            auto e = node(Expr::Kind::Unary, take().text);
            e->args.push_back(unary());
            return e;
        }
        return chain(&Parser::primary, {"^"});
    }

    ExprPtr primary() {
        const Token& t = peek();
        switch (t.kind) {
        case Tok::Number: return node(Expr::Kind::Number, take().text);
        case Tok::String: return node(Expr::Kind::String, take().text);
        case Tok::Date: return node(Expr::Kind::Date, take().text);
        case Tok::Param: return node(Expr::Kind::Param, take().text);
        case Tok::Quoted: return column(take().text);
        case Tok::End: error("expected a value");
        case Tok::Symbol:
            if (accept_symbol("*")) return node(Expr::Kind::Star);
            if (accept_symbol("(")) {
                ExprPtr e;
                if (word_is("SELECT")) {
                    e = node(Expr::Kind::Subquery);
                    e->query = select();
                } else {
                    e = expr();
                }
                expect_symbol(")");
                return e;
            }
            error("expected a value");
        case Tok::Word: break;
        }
        if (accept("NULL")) return node(Expr::Kind::Null);
        if (word_is("TRUE") || word_is("FALSE")) return node(Expr::Kind::Boolean, text::upper_ascii(take().text));
        if (word_is("EXISTS") && symbol_is("(", 1)) {
            pos_ += 2;
            auto e = node(Expr::Kind::Exists);
            e->query = select();
            expect_symbol(")");
            return e;
        }
        // left( and right( are calls, not joins
        if (symbol_is("(", 1)) {
            std::string fn = take().text;
            ++pos_;
            return call(std::move(fn));
        }
        if (is_reserved(t.text)) error("expected a value");
        return column(take().text);
    }

    ExprPtr call(std::string fn) {
        auto e = node(Expr::Kind::Call, text::lower_ascii(fn));
        if (accept_symbol(")")) return e;
        if (symbol_is("*") && symbol_is(")", 1)) {
            pos_ += 2;
            e->args.push_back(node(Expr::Kind::Star));
            return e;
        }
        e->distinct = accept("DISTINCT");
        do e->args.push_back(expr());
        while (accept_symbol(","));
        expect_symbol(")");
        return e;
    }

    ExprPtr column(std::string first) {
        if (!accept_symbol(".")) return node(Expr::Kind::Column, std::move(first));
        if (accept_symbol("*")) {
            auto e = node(Expr::Kind::Star);
            e->qualifier = std::move(first);
            return e;
        }
        auto e = node(Expr::Kind::Column, name());
        e->qualifier = std::move(first);
        return e;
    }

    std::string_view sql_;
    std::vector<Token> toks_;
    std::size_t pos_ = 0;
};

}  // namespace

std::vector<Token> tokenize(std::string_view sql, bool params) { return Lexer(sql, params).run(); }

std::vector<std::string> parameter_names(std::string_view sql) {
    std::vector<std::string> out;
    for (const Token& t : tokenize(sql, true)) {
        if (t.kind != Tok::Param) continue;
        bool seen = std::any_of(out.begin(), out.end(), [&](const std::string& n) { return text::iequals(n, t.text); });
        if (!seen) out.push_back(t.text);
    }
    return out;
}

Statement parse(std::string_view sql, bool params) { return Parser(sql, params).statement(); }

}  // namespace jet::sql
