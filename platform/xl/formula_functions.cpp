// The functions of formulas: sums and counts, logic, rounding, text and
// dates, and the table that names every function the workbooks use.

#include "xl/formula_evaluator.h"
#include "xl/number_format.h"
#include "xl/serial_dates.h"

#include "text/text.h"

#include <algorithm>
#include <cmath>

namespace xl::formula {

namespace {

// --- function helpers ---------------------------------------------------------------

// f(value) for every value the arguments hold, the spreadsheet's way:
// references and arrays give their numbers only (texts, booleans and
// blanks are passed over), values typed as arguments are converted.
template <typename F>
void each_number(Evaluator& e, const Node& call, F f) {
    for (auto& arg : call.args) {
        auto o = e.eval(arg);
        bool held = e.each_held(o, [&](const Value& v) {
            if (v.kind == ValueKind::error) fail(v.text);
            if (v.kind == ValueKind::number) f(v.number);
        });
        if (!held && arg.kind != Node::Kind::missing) f(to_number(e.scalar(o)));
    }
}

Operand fn_sum(Evaluator& e, const Node& call) {
    Sum total;
    each_number(e, call, [&](double x) { total.add(x); });
    return Operand::of(number(total.total()));
}

Operand fn_min_max(Evaluator& e, const Node& call, bool max) {
    std::optional<double> best;
    each_number(e, call, [&](double x) { best = !best ? x : max ? std::max(*best, x) : std::min(*best, x); });
    return Operand::of(number(best.value_or(0)));
}
Operand fn_min(Evaluator& e, const Node& call) { return fn_min_max(e, call, false); }
Operand fn_max(Evaluator& e, const Node& call) { return fn_min_max(e, call, true); }

Operand fn_average(Evaluator& e, const Node& call) {
    Sum total;
    int count = 0;
    each_number(e, call, [&](double x) {
        total.add(x);
        ++count;
    });
    if (count == 0) fail(div_zero);
    return Operand::of(number(total.total() / count));
}

Operand fn_count(Evaluator& e, const Node& call, bool any) {
    int count = 0;
    for (auto& arg : call.args) {
        auto o = e.eval(arg);
        bool held = e.each_held(o, [&](const Value& v) { count += any ? !v.empty() : v.kind == ValueKind::number; });
        if (!held && arg.kind != Node::Kind::missing) {
            auto v = e.scalar(o);
            count += any || v.kind == ValueKind::number || v.kind == ValueKind::boolean ||
                     (v.kind == ValueKind::text && number_in_text(v.text));
        }
    }
    return Operand::of(number(count));
}
Operand fn_count_numbers(Evaluator& e, const Node& call) { return fn_count(e, call, false); }
Operand fn_counta(Evaluator& e, const Node& call) { return fn_count(e, call, true); }

Operand fn_logic(Evaluator& e, const Node& call, bool all) {
    std::optional<bool> result;
    auto take = [&](bool b) { result = !result ? b : all ? (*result && b) : (*result || b); };
    for (auto& arg : call.args) {
        auto o = e.eval(arg);
        bool held = e.each_held(o, [&](const Value& v) {
            if (v.kind == ValueKind::error) fail(v.text);
            if (v.kind == ValueKind::number || v.kind == ValueKind::boolean) take(v.number != 0);
        });
        if (!held) {
            auto v = e.scalar(o);
            if (v.kind == ValueKind::error) fail(v.text);
            take(to_boolean(v));
        }
    }
    if (!result) fail(bad_value);
    return Operand::of(Value::of_boolean(*result));
}
Operand fn_and(Evaluator& e, const Node& call) { return fn_logic(e, call, true); }
Operand fn_or(Evaluator& e, const Node& call) { return fn_logic(e, call, false); }
Operand fn_not(Evaluator& e, const Node& call) { return Operand::of(Value::of_boolean(!e.boolean_arg(call.args[0]))); }
Operand fn_true(Evaluator&, const Node&) { return Operand::of(Value::of_boolean(true)); }
Operand fn_false(Evaluator&, const Node&) { return Operand::of(Value::of_boolean(false)); }

Operand fn_if(Evaluator& e, const Node& call) {
    bool condition = e.boolean_arg(call.args[0]);
    std::size_t branch = condition ? 1 : 2;
    if (branch >= call.args.size()) return Operand::of(Value::of_boolean(false));
    if (call.args[branch].kind == Node::Kind::missing) return Operand::of(number(0));
    return e.eval(call.args[branch]);
}

Operand fn_iferror(Evaluator& e, const Node& call) {
    auto v = e.scalar(e.eval(call.args[0]));
    if (v.kind != ValueKind::error) return Operand::of(v);
    return e.eval(call.args[1]);
}

// --- rounding

// x * 10^digits with the binary noise of the product taken off (2.675 *
// 100 is 267.49999999999997), as the spreadsheet rounds decimal figures.
double scaled(double x, int digits) {
    double y = x * std::pow(10.0, digits);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", y);
    return std::strtod(buffer, nullptr);
}

// Rounded to a count of decimals: a count past the number's fifteenth
// significant digit leaves it as it is, one beyond the largest figure (a
// negative count of more than 308 places) gives 0.
template <typename R>
Operand rounded(Evaluator& e, const Node& call, R round) {
    double x = e.number_arg(call.args[0]);
    double places = std::trunc(e.number_arg(call.args[1]));
    if (x == 0 || places > 308 || places > 15 - std::floor(std::log10(std::abs(x)))) return Operand::of(number(x));
    if (places < -308) return Operand::of(number(0));
    int digits = int(places);
    double y = round(std::abs(scaled(x, digits)));
    double result = std::copysign(y / std::pow(10.0, digits), x);
    return Operand::of(number(result == 0 ? 0 : result));
}
Operand fn_round(Evaluator& e, const Node& call) { return rounded(e, call, [](double y) { return std::floor(y + 0.5); }); }
Operand fn_roundup(Evaluator& e, const Node& call) { return rounded(e, call, [](double y) { return std::ceil(y); }); }
Operand fn_rounddown(Evaluator& e, const Node& call) { return rounded(e, call, [](double y) { return std::floor(y); }); }
Operand fn_int(Evaluator& e, const Node& call) { return Operand::of(number(std::floor(e.number_arg(call.args[0])))); }
Operand fn_abs(Evaluator& e, const Node& call) { return Operand::of(number(std::abs(e.number_arg(call.args[0])))); }

// --- text

// UTF-8 text counted in characters.
std::vector<std::size_t> character_starts(std::string_view s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
    return starts;
}

// Characters first (from 0) .. first + count - 1.
std::string characters(std::string_view s, long long first, long long count) {
    auto starts = character_starts(s);
    long long n = (long long)starts.size();
    first = std::clamp(first, 0LL, n);
    long long last = std::clamp(first + std::max(count, 0LL), first, n);
    auto begin = first < n ? starts[std::size_t(first)] : s.size();
    auto end = last < n ? starts[std::size_t(last)] : s.size();
    return std::string(s.substr(begin, end - begin));
}

long long count_arg(Evaluator& e, const Node& call, std::size_t i, long long fallback) {
    if (i >= call.args.size()) return fallback;
    double n = e.number_arg(call.args[i]);
    if (n < 0) fail(bad_value);
    return (long long)std::trunc(n);
}

Operand fn_left(Evaluator& e, const Node& call) {
    auto s = e.text_arg(call.args[0]);
    return Operand::of(Value::of_text(characters(s, 0, count_arg(e, call, 1, 1))));
}

Operand fn_right(Evaluator& e, const Node& call) {
    auto s = e.text_arg(call.args[0]);
    long long n = count_arg(e, call, 1, 1), length = (long long)character_starts(s).size();
    return Operand::of(Value::of_text(characters(s, std::max(0LL, length - n), n)));
}

Operand fn_mid(Evaluator& e, const Node& call) {
    auto s = e.text_arg(call.args[0]);
    double start = std::trunc(e.number_arg(call.args[1]));
    if (start < 1) fail(bad_value);
    return Operand::of(Value::of_text(characters(s, (long long)start - 1, count_arg(e, call, 2, 0))));
}

Operand fn_len(Evaluator& e, const Node& call) {
    return Operand::of(number(double(character_starts(e.text_arg(call.args[0])).size())));
}

Operand fn_trim(Evaluator& e, const Node& call) {
    std::string out;
    for (char c : e.text_arg(call.args[0]))
        if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return Operand::of(Value::of_text(out));
}

Operand fn_text(Evaluator& e, const Node& call) {
    auto v = e.value(call.args[0]);
    auto format = e.text_arg(call.args[1]);
    if (format.empty() && v.kind != ValueKind::text) return Operand::of(Value::of_text(""));
    try {
        if (v.kind == ValueKind::text) {
            if (auto n = number_in_text(v.text)) return Operand::of(Value::of_text(display_number(*n, format)));
            return Operand::of(Value::of_text(display_text(v.text, format)));
        }
        return Operand::of(Value::of_text(display_number(to_number(v), format)));
    } catch (const Error&) {
        fail(bad_value);
    }
}

// A text read as a number; a number stays, a boolean is not one.
Operand fn_value(Evaluator& e, const Node& call) {
    auto v = e.value(call.args[0]);
    if (v.kind == ValueKind::boolean) fail(bad_value);
    return Operand::of(number(to_number(v)));
}

Operand fn_concatenate(Evaluator& e, const Node& call) {
    std::string out;
    for (auto& arg : call.args) out += e.text_arg(arg);
    return Operand::of(Value::of_text(out));
}

// --- dates

Operand fn_date(Evaluator& e, const Node& call) {
    double year = std::trunc(e.number_arg(call.args[0]));
    double month = std::trunc(e.number_arg(call.args[1]));
    double day = std::trunc(e.number_arg(call.args[2]));
    if (year < 0 || year >= 10000 || std::abs(month) > 1e6) fail(bad_number);
    if (year < 1900) year += 1900;
    // Months and days past their end carry over, as the spreadsheet does.
    long long months = (long long)year * 12 + (long long)month - 1;
    auto first = months < 0 ? std::nullopt
                            : date_serial({.year = int(months / 12), .month = int(months % 12) + 1, .day = 1});
    if (!first) fail(bad_number);
    double serial = *first + day - 1;
    if (serial < 0 || serial > last_serial_day) fail(bad_number);
    return Operand::of(number(serial));
}

template <typename Part>
Operand date_part(Evaluator& e, const Node& call, Part part) {
    double day = std::floor(e.number_arg(call.args[0]));
    if (day < 0 || day > last_serial_day) fail(bad_number);
    return Operand::of(number(part(serial_date(day))));
}
Operand fn_year(Evaluator& e, const Node& call) { return date_part(e, call, [](const text::DateTime& d) { return d.year; }); }
Operand fn_month(Evaluator& e, const Node& call) { return date_part(e, call, [](const text::DateTime& d) { return d.month; }); }
Operand fn_day(Evaluator& e, const Node& call) { return date_part(e, call, [](const text::DateTime& d) { return d.day; }); }
Operand fn_today(Evaluator&, const Node&) { return Operand::of(number(text::today())); }

constexpr std::size_t many = 255;
constexpr bool elementwise = true;  // takes single values (see FunctionEntry)

// Every function the workbooks use, by name.
constexpr FunctionEntry functions[] = {
    {"ABS", fn_abs, 1, 1, elementwise},
    {"AND", fn_and, 1, many},
    {"AVERAGE", fn_average, 1, many},
    {"CONCATENATE", fn_concatenate, 1, many, elementwise},
    {"COUNT", fn_count_numbers, 1, many},
    {"COUNTA", fn_counta, 1, many},
    {"COUNTIF", fn_countif, 2, 2},
    {"COUNTIFS", fn_countifs, 2, many},
    {"DATE", fn_date, 3, 3, elementwise},
    {"DAY", fn_day, 1, 1, elementwise},
    {"FALSE", fn_false, 0, 0},
    {"HLOOKUP", fn_hlookup, 3, 4},
    {"IF", fn_if, 1, 3, elementwise},
    {"IFERROR", fn_iferror, 2, 2, elementwise},
    {"INDEX", fn_index, 2, 3},
    {"INT", fn_int, 1, 1, elementwise},
    {"LEFT", fn_left, 1, 2, elementwise},
    {"LEN", fn_len, 1, 1, elementwise},
    {"MATCH", fn_match, 2, 3},
    {"MAX", fn_max, 1, many},
    {"MID", fn_mid, 3, 3, elementwise},
    {"MIN", fn_min, 1, many},
    {"MONTH", fn_month, 1, 1, elementwise},
    {"NOT", fn_not, 1, 1, elementwise},
    {"OR", fn_or, 1, many},
    {"RIGHT", fn_right, 1, 2, elementwise},
    {"ROUND", fn_round, 2, 2, elementwise},
    {"ROUNDDOWN", fn_rounddown, 2, 2, elementwise},
    {"ROUNDUP", fn_roundup, 2, 2, elementwise},
    {"SUM", fn_sum, 1, many},
    {"SUMIF", fn_sumif, 2, 3},
    {"SUMIFS", fn_sumifs, 3, many},
    {"SUMPRODUCT", fn_sumproduct, 1, many},
    {"TEXT", fn_text, 2, 2, elementwise},
    {"TODAY", fn_today, 0, 0},
    {"TRIM", fn_trim, 1, 1, elementwise},
    {"TRUE", fn_true, 0, 0},
    {"VALUE", fn_value, 1, 1, elementwise},
    {"VLOOKUP", fn_vlookup, 3, 4},
    {"YEAR", fn_year, 1, 1, elementwise},
};

}  // namespace

const FunctionEntry* find_function(std::string_view name) {
    auto it = std::lower_bound(std::begin(functions), std::end(functions), name,
                               [](const FunctionEntry& f, std::string_view n) { return f.name < n; });
    return it != std::end(functions) && it->name == name ? it : nullptr;
}

}  // namespace xl::formula
