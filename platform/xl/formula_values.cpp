#include "xl/formula_values.h"

#include "xl/formula.h"
#include "xl/number_format.h"
#include "xl/typed_text.h"

#include "text/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace xl::formula {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

int compare_text(std::string_view a, std::string_view b) {
    auto [pa, pb] = std::mismatch(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return lower(x) == lower(y); });
    if (pa == a.end()) return pb == b.end() ? 0 : -1;
    if (pb == b.end()) return 1;
    return static_cast<unsigned char>(lower(*pa)) < static_cast<unsigned char>(lower(*pb)) ? -1 : 1;
}

std::size_t character_end(std::string_view s, std::size_t i) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

// Wildcard match, without regard to ASCII case: * any run, ? one
// character, ~ takes the next character as it is.
bool wildcard_match(std::string_view pattern, std::string_view s) {
    std::size_t p = 0, i = 0, star = std::string_view::npos, resume = 0;
    while (i < s.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = ++p;
            resume = i;
            continue;
        }
        if (p < pattern.size()) {
            if (pattern[p] == '?') {
                p = character_end(pattern, p);
                i = character_end(s, i);
                continue;
            }
            std::size_t q = pattern[p] == '~' && p + 1 < pattern.size() ? p + 1 : p;
            std::size_t q_end = character_end(pattern, q), i_end = character_end(s, i);
            if (compare_text(pattern.substr(q, q_end - q), s.substr(i, i_end - i)) == 0) {
                p = q_end;
                i = i_end;
                continue;
            }
        }
        if (star == std::string_view::npos) return false;
        p = star;
        i = resume = character_end(s, resume);
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

int rank(ValueKind kind) { return kind == ValueKind::text ? 1 : kind == ValueKind::boolean ? 2 : 0; }

}  // namespace

void fail(std::string_view error) { throw Failure{std::string(error)}; }

bool about_equal(double a, double b) {
    if (a == b) return true;
    return std::abs(a - b) <= std::max(std::abs(a), std::abs(b)) * 0x1p-48;
}

void Sum::add(double x) {
    double t = sum_ + x;
    carried_ += std::abs(sum_) >= std::abs(x) ? (sum_ - t) + x : (x - t) + sum_;
    sum_ = t;
    largest_ = std::max(largest_, std::abs(x));
}

double Sum::total() const {
    double t = sum_ + carried_;
    return std::abs(t) <= largest_ * 0x1p-48 ? 0 : snapped(t);
}

double snapped(double x) {
    if (x == 0 || !std::isfinite(x)) return x;
    // 15 significant digits; a decimal of 12 or fewer is what the figures meant.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::abs(x));
    std::string_view mantissa(buffer, std::string_view(buffer).find('e'));  // d.dddddddddddddd
    std::size_t significant = mantissa.find_last_not_of('0');               // the point counts for the first digit
    return significant <= 12 ? std::copysign(std::strtod(buffer, nullptr), x) : x;
}

std::optional<double> number_in_text(std::string_view text) {
    if (auto number = read_number_text(text)) return number->value;
    return std::nullopt;
}

double to_number(const Value& value) {
    switch (value.kind) {
    case ValueKind::empty: return 0;
    case ValueKind::number:
    case ValueKind::date:
    case ValueKind::boolean: return value.number;
    case ValueKind::text:
        if (auto n = number_in_text(value.text)) return *n;
        fail(bad_value);
    case ValueKind::error: fail(value.text);
    }
    fail(bad_value);
}

std::string to_text(const Value& value) {
    switch (value.kind) {
    case ValueKind::empty: return "";
    case ValueKind::number:
    case ValueKind::date: return number_as_text(value.number);
    case ValueKind::boolean: return value.number != 0 ? "TRUE" : "FALSE";
    case ValueKind::text: return value.text;
    case ValueKind::error: fail(value.text);
    }
    return "";
}

bool to_boolean(const Value& value) {
    switch (value.kind) {
    case ValueKind::empty: return false;
    case ValueKind::number:
    case ValueKind::date:
    case ValueKind::boolean: return value.number != 0;
    case ValueKind::text:
        if (text::iequals(value.text, "TRUE")) return true;
        if (text::iequals(value.text, "FALSE")) return false;
        fail(bad_value);
    case ValueKind::error: fail(value.text);
    }
    return false;
}

int compare(const Value& a, const Value& b) {
    if (a.empty() && b.empty()) return 0;
    if (a.empty()) return -compare(b, a);
    Value other = b;
    if (b.empty()) {
        other.kind = a.kind == ValueKind::date ? ValueKind::number : a.kind;
        other.number = 0;
    }
    int ra = rank(a.kind), rb = rank(other.kind);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 1) return compare_text(a.text, other.text);
    if (about_equal(a.number, other.number)) return 0;
    return a.number < other.number ? -1 : 1;
}

Criterion Criterion::of(const Value& criterion) {
    Criterion c;
    if (criterion.kind != ValueKind::text) {
        // A blank criterion cell stands for 0.
        c.operand_ = criterion.empty() ? Value::of_number(0) : criterion;
        return c;
    }
    std::string_view rest = criterion.text;
    static constexpr std::pair<std::string_view, Op> prefixes[] = {
        {"<=", Op::le}, {">=", Op::ge}, {"<>", Op::ne}, {"<", Op::lt}, {">", Op::gt}, {"=", Op::eq}};
    for (auto [prefix, op] : prefixes)
        if (rest.starts_with(prefix)) {
            c.op_ = op;
            rest.remove_prefix(prefix.size());
            break;
        }
    if (rest.empty()) {
        // "" takes a blank cell or empty text; "=" only a blank, "<>" all others.
        c.empty_text_blank_ = criterion.text.empty();
        return c;
    }
    auto error = std::find_if(error_values.begin(), error_values.end(), [&](auto e) { return text::iequals(e, rest); });
    if (error != error_values.end()) c.operand_ = Value::of_error(std::string(*error));
    else if (auto n = number_in_text(rest)) c.operand_ = Value::of_number(*n);
    else if (text::iequals(rest, "TRUE") || text::iequals(rest, "FALSE")) c.operand_ = Value::of_boolean(text::iequals(rest, "TRUE"));
    else {
        c.operand_ = Value::of_text(std::string(rest));
        c.wildcard_ = (c.op_ == Op::eq || c.op_ == Op::ne) && rest.find_first_of("*?~") != std::string_view::npos;
    }
    return c;
}

Criterion Criterion::exactly(const Value& value) {
    Criterion c;
    c.operand_ = value;
    c.wildcard_ = value.kind == ValueKind::text && value.text.find_first_of("*?~") != std::string::npos;
    c.number_text_ = false;
    return c;
}

bool Criterion::equal(const Value& cell) const {
    switch (operand_.kind) {
    case ValueKind::empty: return cell.empty() || (empty_text_blank_ && cell.kind == ValueKind::text && cell.text.empty());
    case ValueKind::number:
    case ValueKind::date:
        if (cell.kind == ValueKind::number || cell.kind == ValueKind::date) return about_equal(cell.number, operand_.number);
        if (cell.kind == ValueKind::text && number_text_)
            if (auto n = number_in_text(cell.text)) return about_equal(*n, operand_.number);
        return false;
    case ValueKind::boolean: return cell.kind == ValueKind::boolean && cell.number == operand_.number;
    case ValueKind::text:
        if (cell.kind != ValueKind::text) return false;
        return wildcard_ ? wildcard_match(operand_.text, cell.text) : compare_text(operand_.text, cell.text) == 0;
    case ValueKind::error: return cell.kind == ValueKind::error && cell.text == operand_.text;
    }
    return false;
}

namespace {

std::string number_key(double n) { return "n" + text::float_to_str(n); }
std::string text_key(std::string_view s) { return "t" + text::lower_ascii(s); }
std::string boolean_key(bool b) { return b ? "b1" : "b0"; }

}  // namespace

std::optional<std::string> Criterion::key() const {
    if (op_ != Op::eq || wildcard_) return std::nullopt;
    switch (operand_.kind) {
    case ValueKind::number:
    case ValueKind::date: return number_key(operand_.number);
    case ValueKind::text: return text_key(operand_.text);
    case ValueKind::boolean: return boolean_key(operand_.number != 0);
    default: return std::nullopt;
    }
}

std::vector<std::string> Criterion::cell_keys(const Value& cell) {
    switch (cell.kind) {
    case ValueKind::number:
    case ValueKind::date: return {number_key(cell.number)};
    case ValueKind::boolean: return {boolean_key(cell.number != 0)};
    case ValueKind::text:
        if (auto n = number_in_text(cell.text)) return {text_key(cell.text), number_key(*n)};
        return {text_key(cell.text)};
    default: return {};
    }
}

bool Criterion::matches(const Value& cell) const {
    if (op_ == Op::eq) return equal(cell);
    if (op_ == Op::ne) return !equal(cell);
    // Order: only values of the criterion's own kind take part.
    if (operand_.empty() || cell.empty() || rank(cell.kind) != rank(operand_.kind) || cell.kind == ValueKind::error) return false;
    int c = compare(cell, operand_);
    switch (op_) {
    case Op::lt: return c < 0;
    case Op::le: return c <= 0;
    case Op::gt: return c > 0;
    case Op::ge: return c >= 0;
    default: return false;
    }
}

}  // namespace xl::formula
