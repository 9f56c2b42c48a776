// Formula text into a tree: a lexer that yields tokens (references already
// whole, with their sheet), and a recursive descent over the operators in
// the spreadsheet's order: comparisons, &, + -, * /, ^, %, unary minus, and
// the reference operators: intersection (a space), range (":"), and the
// union ("," inside parentheses).

#include "xl/formula.h"
#include "xl/formula_refs.h"

#include "text/text.h"

#include <algorithm>
#include <charconv>

namespace xl::formula {

namespace {

struct Token {
    enum class Kind { end, number, text, error, reference, word, function, op, open, close, comma };
    Kind kind = Kind::end;
    std::string text;  // operator, word, function (upper case), text, error
    double number = 0;
    std::string sheet;
    bool qualified = false;
    RangeRef range;
    bool spaced = false;  // blanks stand before it: between two references, their intersection
};

struct SyntaxError {};
struct ExternalReference {};

Token token(Token::Kind kind, std::string text = {}) {
    Token t;
    t.kind = kind;
    t.text = std::move(text);
    return t;
}

Node node(Node::Kind kind) {
    Node n;
    n.kind = kind;
    return n;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

class Lexer {
public:
    explicit Lexer(std::string_view s) : s_(s) {}

    std::vector<Token> run() {
        std::vector<Token> tokens;
        for (;;) {
            const std::size_t start = pos_;
            while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
            if (pos_ >= s_.size()) break;
            const bool spaced = pos_ > start;
            tokens.push_back(next());
            tokens.back().spaced = spaced;
        }
        tokens.push_back({});
        return tokens;
    }

private:
    Token next() {
        char c = s_[pos_];
        if (c == '"') return string();
        if (c == '#') return error();
        if (c == '\'') return quoted_sheet();
        if (c == '[') throw ExternalReference{};
        if (c == '(') return simple(Token::Kind::open, 1);
        if (c == ')') return simple(Token::Kind::close, 1);
        if (c == ',') return simple(Token::Kind::comma, 1);
        for (std::string_view op : {"<>", "<=", ">="})
            if (s_.substr(pos_).starts_with(op)) return simple(Token::Kind::op, 2);
        if (std::string_view("+-*/^&=<>%:").find(c) != std::string_view::npos) return simple(Token::Kind::op, 1);
        if (is_digit(c) || c == '.') {
            if (auto row_range = reference(pos_, {}, false)) return *row_range;
            return number();
        }
        if (is_formula_word_char(c)) return word();
        throw SyntaxError{};
    }

    Token simple(Token::Kind kind, std::size_t length) {
        auto t = token(kind, std::string(s_.substr(pos_, length)));
        pos_ += length;
        return t;
    }

    Token string() {
        std::string text;
        for (++pos_;; ++pos_) {
            if (pos_ >= s_.size()) throw SyntaxError{};
            if (s_[pos_] == '"') {
                if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '"') {
                    text += '"';
                    ++pos_;
                    continue;
                }
                ++pos_;
                return token(Token::Kind::text, text);
            }
            text += s_[pos_];
        }
    }

    Token error() {
        for (auto e : error_values)
            if (s_.size() - pos_ >= e.size() && text::iequals(s_.substr(pos_, e.size()), e)) {
                pos_ += e.size();
                return token(Token::Kind::error, std::string(e));
            }
        throw SyntaxError{};
    }

    Token number() {
        std::size_t end = pos_;
        while (end < s_.size() && (is_digit(s_[end]) || s_[end] == '.')) ++end;
        if (end < s_.size() && (s_[end] == 'e' || s_[end] == 'E')) {
            std::size_t exp = end + 1;
            if (exp < s_.size() && (s_[exp] == '+' || s_[exp] == '-')) ++exp;
            if (exp < s_.size() && is_digit(s_[exp])) {
                end = exp;
                while (end < s_.size() && is_digit(s_[end])) ++end;
            }
        }
        auto t = token(Token::Kind::number);
        auto text = s_.substr(pos_, end - pos_);
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), t.number);
        if (ec != std::errc() || ptr != text.data() + text.size()) throw SyntaxError{};
        pos_ = end;
        return t;
    }


    Token quoted_sheet() {
        std::string name;
        std::size_t at = pos_ + 1;
        for (;; ++at) {
            if (at >= s_.size()) throw SyntaxError{};
            if (s_[at] == '\'') {
                if (at + 1 < s_.size() && s_[at + 1] == '\'') {
                    name += '\'';
                    ++at;
                    continue;
                }
                break;
            }
            name += s_[at];
        }
        if (at + 1 >= s_.size() || s_[at + 1] != '!') throw SyntaxError{};
        if (name.find('[') != std::string::npos) throw ExternalReference{};  // 'C:\dir\[book.xlsx]Sheet1'!A1
        return qualified(at + 2, std::move(name));
    }

    Token word() {
        std::size_t end = formula_word_end(s_, pos_);
        if (end < s_.size() && s_[end] == '!') return qualified(end + 1, std::string(s_.substr(pos_, end - pos_)));
        if (end < s_.size() && s_[end] == '(') {
            auto t = token(Token::Kind::function, text::upper_ascii(s_.substr(pos_, end - pos_)));
            // Functions newer than the file format carry a prefix.
            if (t.text.starts_with("_XLFN.")) t.text.erase(0, 6);
            pos_ = end;
            return t;
        }
        if (auto ref = reference(pos_, {}, false)) return *ref;
        auto t = token(Token::Kind::word, std::string(s_.substr(pos_, end - pos_)));
        pos_ = end;
        return t;
    }

    // The reference after "Sheet!"; "Sheet!#REF!" stands for a deleted one.
    Token qualified(std::size_t start, std::string sheet) {
        if (s_.substr(start).starts_with("#REF!")) {
            pos_ = start + 5;
            return token(Token::Kind::error, std::string(bad_ref));
        }
        if (auto ref = reference(start, std::move(sheet), true)) return *ref;
        throw SyntaxError{};
    }

    // A cell, or a range of cells, rows or columns at start.
    std::optional<Token> reference(std::size_t start, std::string sheet, bool is_qualified) {
        const auto found = reference_at(s_, start);
        if (!found) return std::nullopt;
        pos_ = found->end;
        auto t = token(Token::Kind::reference);
        t.sheet = std::move(sheet);
        t.qualified = is_qualified;
        t.range = found->range;
        return t;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    Node run() {
        auto node = comparison();
        if (peek().kind != Token::Kind::end) throw SyntaxError{};
        return node;
    }

private:
    const Token& peek() const { return tokens_[at_]; }
    bool is_op(std::string_view op) const { return peek().kind == Token::Kind::op && peek().text == op; }
    const Token& take() { return tokens_[at_++]; }

    static Node binary(std::string op, Node left, Node right) {
        auto n = node(Node::Kind::binary);
        n.text = std::move(op);
        n.args.push_back(std::move(left));
        n.args.push_back(std::move(right));
        return n;
    }

    // One level of left-associative binary operators.
    template <typename Next>
    Node level(std::initializer_list<std::string_view> ops, Next next) {
        auto left = (this->*next)();
        for (;;) {
            auto op = std::find_if(ops.begin(), ops.end(), [&](auto o) { return is_op(o); });
            if (op == ops.end()) return left;
            take();
            left = binary(std::string(*op), std::move(left), (this->*next)());
        }
    }

    // Nested deeper than the program allows, text is not a formula (and
    // would run the stack out). The formula itself is the first level.
    Node comparison() {
        if (++depth_ > max_nesting + 1) throw SyntaxError{};
        auto n = level({"=", "<>", "<=", ">=", "<", ">"}, &Parser::concatenation);
        --depth_;
        return n;
    }
    Node concatenation() { return level({"&"}, &Parser::additive); }
    Node additive() { return level({"+", "-"}, &Parser::multiplicative); }
    Node multiplicative() { return level({"*", "/"}, &Parser::power); }
    Node power() { return level({"^"}, &Parser::unary); }

    Node unary() {
        int negations = 0;
        for (; is_op("-") || is_op("+"); take())
            if (is_op("-") && ++negations > max_nesting) throw SyntaxError{};
        auto operand = postfix();
        for (; negations > 0; --negations) {
            auto n = node(Node::Kind::negate);
            n.args.push_back(std::move(operand));
            operand = std::move(n);
        }
        return operand;
    }

    Node postfix() {
        auto operand = intersection();
        while (is_op("%")) {
            take();
            auto n = node(Node::Kind::percent);
            n.args.push_back(std::move(operand));
            operand = std::move(n);
        }
        return operand;
    }

    // References separated by blanks: the cells they hold in common.
    Node intersection() {
        auto left = range();
        while (peek().spaced && starts_operand(peek())) left = binary(" ", std::move(left), range());
        return left;
    }

    // A reference without a sheet beside one with a sheet ("S!E1:E2:E4")
    // lies on that sheet.
    Node range() {
        auto left = primary();
        while (is_op(":")) {
            take();
            auto right = primary();
            for (auto [from, to] : {std::pair{&left, &right}, std::pair{&right, &left}})
                if (from->kind == Node::Kind::reference && from->qualified && to->kind == Node::Kind::reference &&
                    !to->qualified) {
                    to->sheet = from->sheet;
                    to->qualified = true;
                }
            left = binary(":", std::move(left), std::move(right));
        }
        return left;
    }

    static bool starts_operand(const Token& t) {
        return t.kind == Token::Kind::reference || t.kind == Token::Kind::word || t.kind == Token::Kind::function ||
               t.kind == Token::Kind::open;
    }

    Node primary() {
        const Token& t = take();
        Node n;
        switch (t.kind) {
        case Token::Kind::number:
            n.kind = Node::Kind::number;
            n.number = t.number;
            return n;
        case Token::Kind::text:
            n.kind = Node::Kind::text;
            n.text = t.text;
            return n;
        case Token::Kind::error:
            n.kind = Node::Kind::error;
            n.text = t.text;
            return n;
        case Token::Kind::reference:
            n.kind = Node::Kind::reference;
            n.sheet = t.sheet;
            n.qualified = t.qualified;
            n.range = t.range;
            return n;
        case Token::Kind::word:
            if (text::iequals(t.text, "TRUE") || text::iequals(t.text, "FALSE")) {
                n.kind = Node::Kind::boolean;
                n.number = text::iequals(t.text, "TRUE");
            } else {
                n.kind = Node::Kind::name;
                n.text = t.text;
            }
            return n;
        case Token::Kind::function: return call(t.text);
        case Token::Kind::open: {
            auto inner = comparison();
            while (peek().kind == Token::Kind::comma) {  // (A1,B2): a union
                take();
                inner = binary(",", std::move(inner), comparison());
            }
            if (take().kind != Token::Kind::close) throw SyntaxError{};
            return inner;
        }
        default: throw SyntaxError{};
        }
    }

    Node call(std::string name) {
        auto n = node(Node::Kind::call);
        n.text = std::move(name);
        if (take().kind != Token::Kind::open) throw SyntaxError{};
        if (peek().kind == Token::Kind::close) {
            take();
            return n;
        }
        for (;;) {
            if (peek().kind == Token::Kind::comma || peek().kind == Token::Kind::close) n.args.push_back(Node{});
            else n.args.push_back(comparison());
            auto& separator = take();
            if (separator.kind == Token::Kind::close) return n;
            if (separator.kind != Token::Kind::comma) throw SyntaxError{};
        }
    }

    // Levels of functions and parentheses inside one another.
    static constexpr int max_nesting = 64;
    std::vector<Token> tokens_;
    std::size_t at_ = 0;
    int depth_ = 0;
};

}  // namespace

std::optional<Node> parse(std::string_view formula) {
    // Longer text than the program takes for a formula is not one (and a
    // chain of operators that long would run the stack out).
    constexpr std::size_t max_length = 8192;
    if (formula.size() > max_length) return std::nullopt;
    if (formula.starts_with("=")) formula.remove_prefix(1);
    try {
        return Parser(Lexer(formula).run()).run();
    } catch (const SyntaxError&) {
        return std::nullopt;
    } catch (const ExternalReference&) {
        return node(Node::Kind::external);
    }
}

}  // namespace xl::formula
