// Jet's functions and operators as SQLite functions, registered on every
// handle. Null handling follows Jet: most functions give null for a null
// argument; & reads null as "".

#include <cmath>
#include <cstdint>
#include <cstring>

#include "jet/internal.h"
#include "text/text.h"

namespace jet {
namespace {

// --- UTF-8 characters: Jet counts characters, not bytes.
std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}
// Byte offset of character index i (clamped to the end).
std::size_t char_offset(std::string_view s, std::size_t i) {
    std::size_t pos = 0;
    while (pos < s.size() && i > 0) {
        ++pos;
        while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) ++pos;
        --i;
    }
    return pos;
}
char32_t next_char(std::string_view s, std::size_t& pos) {
    unsigned char c = static_cast<unsigned char>(s[pos++]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra ? c & (0x3F >> extra) : c;
    while (extra-- > 0 && pos < s.size()) cp = (cp << 6) | (static_cast<unsigned char>(s[pos++]) & 0x3F);
    return cp;
}
char32_t fold(char32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// --- reading arguments
bool is_null(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }
std::string_view text_of(sqlite3_value* v) {
    auto p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string_view();
}
// Jet's text of a value: numbers in general form.
std::string as_text(sqlite3_value* v) { return argument_value(v).as_string(); }
// A number, or nullopt when the value is text that is not one.
std::optional<double> as_number(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return static_cast<double>(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_NULL: return 0.0;
    default: return text::try_str_to_float(text_of(v));
    }
}
// A count or position argument ('4' and 4 alike); Jet rounds half to even.
std::optional<long long> as_count(sqlite3_value* v) {
    auto n = as_number(v);
    if (!n) return std::nullopt;
    return std::llrint(*n);
}

void result_text(sqlite3_context* ctx, std::string_view s) {
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}
void mismatch(sqlite3_context* ctx, const char* fn) {
    sqlite3_result_error(ctx, (std::string("Data type mismatch in ") + fn).c_str(), -1);
}

// Function bodies: (context, argc, argv).
using Body = void (*)(sqlite3_context*, int, sqlite3_value**);

// a & b: null reads as "".
void concat(sqlite3_context* ctx, int, sqlite3_value** a) {
    result_text(ctx, (is_null(a[0]) ? std::string() : as_text(a[0])) + (is_null(a[1]) ? std::string() : as_text(a[1])));
}

// a + b: null if either is null; two texts join; otherwise numbers add.
void add(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (is_null(a[0]) || is_null(a[1])) return sqlite3_result_null(ctx);
    bool text0 = sqlite3_value_type(a[0]) == SQLITE_TEXT, text1 = sqlite3_value_type(a[1]) == SQLITE_TEXT;
    if (text0 && text1) return result_text(ctx, std::string(text_of(a[0])) + std::string(text_of(a[1])));
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER && sqlite3_value_type(a[1]) == SQLITE_INTEGER) {
        long long r;
        if (!__builtin_add_overflow(sqlite3_value_int64(a[0]), sqlite3_value_int64(a[1]), &r))
            return sqlite3_result_int64(ctx, r);
    }
    auto x = as_number(a[0]), y = as_number(a[1]);
    if (!x || !y) return mismatch(ctx, "+");
    sqlite3_result_double(ctx, *x + *y);
}

// str(x): the number's text with a leading blank when it is not negative;
// like the old runtime, no zero before the decimal point (" .5").
void str(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (is_null(a[0])) return sqlite3_result_null(ctx);
    auto n = as_number(a[0]);
    if (!n) return mismatch(ctx, "str()");
    std::string s = text::float_to_str(*n);
    if (s.starts_with("0.")) s.erase(0, 1);
    if (s.starts_with("-0.")) s.erase(1, 1);
    result_text(ctx, *n >= 0 ? " " + s : s);
}

void left(sqlite3_context* ctx, int, sqlite3_value** a) {
    auto n = as_count(a[1]);
    if (!n || *n < 0) return mismatch(ctx, "left()");
    if (is_null(a[0])) return sqlite3_result_null(ctx);
    std::string s = as_text(a[0]);
    result_text(ctx, std::string_view(s).substr(0, char_offset(s, static_cast<std::size_t>(*n))));
}

void right(sqlite3_context* ctx, int, sqlite3_value** a) {
    auto n = as_count(a[1]);
    if (!n || *n < 0) return mismatch(ctx, "right()");
    if (is_null(a[0])) return sqlite3_result_null(ctx);
    std::string s = as_text(a[0]);
    std::size_t count = char_count(s), keep = std::min(count, static_cast<std::size_t>(*n));
    result_text(ctx, std::string_view(s).substr(char_offset(s, count - keep)));
}

// mid(s, start[, length]), start 1-based.
void mid(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    auto start = as_count(a[1]);
    auto length = argc > 2 ? as_count(a[2]) : std::optional<long long>(-1);
    if (!start || *start < 1 || !length || (argc > 2 && *length < 0)) return mismatch(ctx, "mid()");
    if (is_null(a[0])) return sqlite3_result_null(ctx);
    std::string s = as_text(a[0]);
    std::size_t from = char_offset(s, static_cast<std::size_t>(*start - 1));
    std::size_t to = *length < 0 ? s.size() : from + char_offset(std::string_view(s).substr(from), static_cast<std::size_t>(*length));
    result_text(ctx, std::string_view(s).substr(from, to - from));
}

void len(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (is_null(a[0])) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, static_cast<long long>(char_count(as_text(a[0]))));
}

// instr([start,] text, sought): 1-based character position, 0 when absent;
// an empty sought text is found at start. ASCII letters match either case.
void instr(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    long long start = 1;
    if (argc == 3) {
        auto s = as_count(a[0]);
        if (!s || *s < 1) return mismatch(ctx, "instr()");
        start = *s;
        ++a;
    }
    if (is_null(a[0]) || is_null(a[1])) return sqlite3_result_null(ctx);
    std::string hay = text::upper_ascii(as_text(a[0])), needle = text::upper_ascii(as_text(a[1]));
    std::size_t from = char_offset(hay, static_cast<std::size_t>(start - 1));
    if (needle.empty()) return sqlite3_result_int64(ctx, start);
    std::size_t found = hay.find(needle, from);
    sqlite3_result_int64(ctx, found == std::string::npos ? 0 : static_cast<long long>(char_count(std::string_view(hay).substr(0, found))) + 1);
}

// val(text): the number at the start of the text ("12abc" gives 12).
void val(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (is_null(a[0])) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(a[0]) != SQLITE_TEXT) return sqlite3_result_value(ctx, a[0]);
    std::string s = text::trim_left(text_of(a[0]));
    std::size_t end = 0;
    auto digits = [&] { while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end; };
    if (end < s.size() && (s[end] == '+' || s[end] == '-')) ++end;
    digits();
    if (end < s.size() && s[end] == '.') ++end, digits();
    std::optional<double> v = text::try_str_to_float(s.substr(0, end));
    sqlite3_result_double(ctx, v.value_or(0));
}

template <int text::DateTime::*part>
void date_part(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (is_null(a[0])) return sqlite3_result_null(ctx);
    Value v = argument_value(a[0]);
    if (v.kind() == Value::Kind::Text && !parse_date_text(text::trim(v.as_string())) && !text::try_str_to_float(v.as_string()))
        return mismatch(ctx, "a date function");
    sqlite3_result_int(ctx, text::decode_date(v.as_date_time()).*part);
}

void int_part(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (is_null(a[0])) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER) return sqlite3_result_value(ctx, a[0]);
    auto n = as_number(a[0]);
    if (!n) return mismatch(ctx, "int()");
    sqlite3_result_double(ctx, std::floor(*n));
}

// strcomp(a, b[, compare]): -1, 0 or 1 as a sorts before, with or after b;
// compare 1 (the default in a query) ignores the case of ASCII letters, as
// the comparisons do, 0 compares the bytes. Null when a or b is null.
void strcomp(sqlite3_context* ctx, int argc, sqlite3_value** a) {
    long long compare = 1;
    if (argc == 3) {
        auto c = as_count(a[2]);
        if (!c || (*c != 0 && *c != 1)) return mismatch(ctx, "strcomp()");
        compare = *c;
    }
    if (is_null(a[0]) || is_null(a[1])) return sqlite3_result_null(ctx);
    std::string x = as_text(a[0]), y = as_text(a[1]);
    if (compare == 1) {
        x = text::lower_ascii(x);
        y = text::lower_ascii(y);
    }
    const int order = x.compare(y);
    sqlite3_result_int(ctx, order < 0 ? -1 : order > 0 ? 1 : 0);
}

// rnd([x]): a draw in [0, 1) from the connection's source, per call, so a
// column argument gives every row its own draw.
void rnd(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_double(ctx, static_cast<Connection::State*>(sqlite3_user_data(ctx))->draw());
}

void now(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_double(ctx, text::now()); }
void today(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_double(ctx, text::today()); }

void like(sqlite3_context* ctx, int, sqlite3_value** a) {
    if (is_null(a[0]) || is_null(a[1])) return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, like_match(as_text(a[0]), as_text(a[1]), LikeDialect::Sql));
}

struct Registration {
    const char* name;
    int args;  // -1: any number
    Body body;
    bool deterministic;
};
const Registration registrations[] = {
    {"jet_concat", 2, concat, true}, {"jet_add", 2, add, true},         {"jet_str", 1, str, true},
    {"jet_left", 2, left, true},     {"jet_right", 2, right, true},     {"jet_mid", -1, mid, true},
    {"jet_len", 1, len, true},       {"jet_instr", -1, instr, true},    {"jet_strcomp", -1, strcomp, true},    {"jet_val", 1, val, true},
    {"jet_year", 1, date_part<&text::DateTime::year>, true},
    {"jet_month", 1, date_part<&text::DateTime::month>, true},
    {"jet_day", 1, date_part<&text::DateTime::day>, true},
    {"jet_int", 1, int_part, true},  {"jet_rnd", -1, rnd, false},       {"jet_now", 0, now, false},
    {"jet_date", 0, today, false},   {"like", 2, like, true},
};

}  // namespace

// Iterative matcher: the last % (or *) is the only backtrack point needed.
bool like_match(std::string_view pattern, std::string_view text, LikeDialect dialect) {
    std::u32string p, t;
    for (std::size_t i = 0; i < pattern.size();) p += next_char(pattern, i);
    for (std::size_t i = 0; i < text.size();) t += fold(next_char(text, i));
    bool filter = dialect == LikeDialect::Filter;
    auto any_run = [&](char32_t c) { return c == U'%' || (filter && c == U'*'); };
    auto any_one = [&](char32_t c) { return c == U'_' || (filter && c == U'?'); };
    // Matches one text character at pattern position pi; sets the width.
    auto one = [&](std::size_t pi, char32_t c, std::size_t& width) {
        width = 1;
        if (any_one(p[pi])) return true;
        if (p[pi] != U'[') return fold(p[pi]) == c;
        std::size_t close = p.find(U']', pi + 1);
        if (close == std::u32string::npos) return fold(p[pi]) == c;
        width = close - pi + 1;
        std::size_t k = pi + 1;
        bool negate = k < close && (p[k] == U'!' || p[k] == U'^') && close > k + 1;
        if (negate) ++k;
        bool hit = false;
        for (; k < close; ++k) {
            if (k + 2 < close && p[k + 1] == U'-') {
                hit |= c >= fold(p[k]) && c <= fold(p[k + 2]);
                k += 2;
            } else {
                hit |= fold(p[k]) == c;
            }
        }
        return hit != negate;
    };
    std::size_t pi = 0, ti = 0, star_p = std::u32string::npos, star_t = 0;
    while (ti < t.size()) {
        std::size_t width = 1;
        if (pi < p.size() && any_run(p[pi])) {
            star_p = ++pi;
            star_t = ti;
        } else if (pi < p.size() && one(pi, t[ti], width)) {
            pi += width;
            ++ti;
        } else if (star_p != std::u32string::npos) {
            pi = star_p;
            ti = ++star_t;
        } else {
            return false;
        }
    }
    while (pi < p.size() && any_run(p[pi])) ++pi;
    return pi == p.size();
}

void register_functions(sqlite3* db, Connection::State* state) {
    for (const auto& r : registrations) {
        int flags = SQLITE_UTF8 | (r.deterministic ? SQLITE_DETERMINISTIC : 0);
        int rc = sqlite3_create_function_v2(db, r.name, r.args, flags, state, r.body, nullptr, nullptr, nullptr);
        check(db, rc, r.name);
    }
}

}  // namespace jet
