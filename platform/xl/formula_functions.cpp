// The functions of formulas: sums and counts, logic, rounding, text and
// dates, and the table that names every function the workbooks use.

#include "xl/formula_evaluator.h"
#include "xl/number_format.h"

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
        auto take = [&](const Value& v) {
            if (v.kind == ValueKind::error) fail(v.text);
            if (v.kind == ValueKind::number) f(v.number);
        };
        if (o.area) e.each(*o.area, [&](int, int, const Value& v) { take(v); });
        else if (o.array) for (auto& v : o.array->cells) take(v);
        else if (arg.kind != Node::Kind::missing) f(to_number(e.scalar(o)));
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
        auto counts = [&](const Value& v) { return any ? !v.empty() : v.kind == ValueKind::number; };
        if (o.area) e.each(*o.area, [&](int, int, const Value& v) { count += counts(v); });
        else if (o.array) for (auto& v : o.array->cells) count += counts(v);
        else if (arg.kind != Node::Kind::missing) {
            auto v = e.scalar(o);
            count += any || v.kind == ValueKind::number || v.kind == ValueKind::boolean ||
                     (v.kind == ValueKind::text && text::try_str_to_float(v.text));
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
        auto from_block = [&](const Value& v) {
            if (v.kind == ValueKind::error) fail(v.text);
            if (v.kind == ValueKind::number || v.kind == ValueKind::boolean) take(v.number != 0);
        };
        if (o.area) e.each(*o.area, [&](int, int, const Value& v) { from_block(v); });
        else if (o.array) for (auto& v : o.array->cells) from_block(v);
        else {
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

template <typename R>
Operand rounded(Evaluator& e, const Node& call, R round) {
    double x = e.number_arg(call.args[0]);
    int digits = call.args.size() > 1 ? int(std::trunc(e.number_arg(call.args[1]))) : 0;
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
    try {
        if (v.kind == ValueKind::text) {
            if (auto n = text::try_str_to_float(v.text)) return Operand::of(Value::of_text(display_number(*n, format)));
            return Operand::of(Value::of_text(display_text(v.text, format)));
        }
        return Operand::of(Value::of_text(display_number(to_number(v), format)));
    } catch (const Error&) {
        fail(bad_value);
    }
}

Operand fn_value(Evaluator& e, const Node& call) {
    auto v = e.value(call.args[0]);
    if (v.kind == ValueKind::text) {
        auto n = text::try_str_to_float(v.text);
        if (!n) fail(bad_value);
        return Operand::of(number(*n));
    }
    return Operand::of(number(to_number(v)));
}

Operand fn_concatenate(Evaluator& e, const Node& call) {
    std::string out;
    for (auto& arg : call.args) out += e.text_arg(arg);
    return Operand::of(Value::of_text(out));
}

// --- dates

Operand fn_date(Evaluator& e, const Node& call) {
    long long year = (long long)std::trunc(e.number_arg(call.args[0]));
    long long month = (long long)std::trunc(e.number_arg(call.args[1]));
    double day = std::trunc(e.number_arg(call.args[2]));
    if (year < 1900) year += 1900;
    // Months and days past their end carry over, as the spreadsheet does.
    long long months = year * 12 + month - 1;
    auto first = text::encode_date(int(months / 12), int(months % 12) + 1, 1);
    if (!first || months < 0) fail(bad_number);
    double serial = *first + day - 1;
    if (serial < 0) fail(bad_number);
    return Operand::of(number(serial));
}

template <typename Part>
Operand date_part(Evaluator& e, const Node& call, Part part) {
    double serial = e.number_arg(call.args[0]);
    if (serial < 0) fail(bad_number);
    return Operand::of(number(part(text::decode_date(std::floor(serial)))));
}
Operand fn_year(Evaluator& e, const Node& call) { return date_part(e, call, [](const text::DateTime& d) { return d.year; }); }
Operand fn_month(Evaluator& e, const Node& call) { return date_part(e, call, [](const text::DateTime& d) { return d.month; }); }
Operand fn_day(Evaluator& e, const Node& call) { return date_part(e, call, [](const text::DateTime& d) { return d.day; }); }
Operand fn_today(Evaluator&, const Node&) { return Operand::of(number(text::today())); }

constexpr std::size_t many = 255;

// Every function the workbooks use, by name.
constexpr FunctionEntry functions[] = {
    {"ABS", fn_abs, 1, 1},
    {"AND", fn_and, 1, many},
    {"AVERAGE", fn_average, 1, many},
    {"CONCATENATE", fn_concatenate, 1, many},
    {"COUNT", fn_count_numbers, 1, many},
    {"COUNTA", fn_counta, 1, many},
    {"COUNTIF", fn_countif, 2, 2},
    {"COUNTIFS", fn_countifs, 2, many},
    {"DATE", fn_date, 3, 3},
    {"DAY", fn_day, 1, 1},
    {"HLOOKUP", fn_hlookup, 3, 4},
    {"IF", fn_if, 1, 3},
    {"IFERROR", fn_iferror, 2, 2},
    {"INDEX", fn_index, 2, 3},
    {"INT", fn_int, 1, 1},
    {"LEFT", fn_left, 1, 2},
    {"LEN", fn_len, 1, 1},
    {"MATCH", fn_match, 2, 3},
    {"MAX", fn_max, 1, many},
    {"MID", fn_mid, 3, 3},
    {"MIN", fn_min, 1, many},
    {"MONTH", fn_month, 1, 1},
    {"NOT", fn_not, 1, 1},
    {"OR", fn_or, 1, many},
    {"RIGHT", fn_right, 1, 2},
    {"ROUND", fn_round, 2, 2},
    {"ROUNDDOWN", fn_rounddown, 2, 2},
    {"ROUNDUP", fn_roundup, 2, 2},
    {"SUM", fn_sum, 1, many},
    {"SUMIF", fn_sumif, 2, 3},
    {"SUMIFS", fn_sumifs, 3, many},
    {"SUMPRODUCT", fn_sumproduct, 1, many},
    {"TEXT", fn_text, 2, 2},
    {"TODAY", fn_today, 0, 0},
    {"TRIM", fn_trim, 1, 1},
    {"VALUE", fn_value, 1, 1},
    {"VLOOKUP", fn_vlookup, 3, 4},
    {"YEAR", fn_year, 1, 1},
};

}  // namespace

const FunctionEntry* find_function(std::string_view name) {
    auto it = std::lower_bound(std::begin(functions), std::end(functions), name,
                               [](const FunctionEntry& f, std::string_view n) { return f.name < n; });
    return it != std::end(functions) && it->name == name ? it : nullptr;
}

}  // namespace xl::formula
