/*
 * Turns a number or a text into what a cell shows under a spreadsheet number format code. A code
 * is parsed into ;-separated sections of tokens, and Sections sets the text section apart from up
 * to three numeric ones. choose picks a numeric section by its condition or by the value's sign,
 * and display_number sends it to render_date, the General path, render_fraction or render_number.
 * Numbers are first made into a Decimal of 15 significant digits, so scaling and rounding work on
 * decimal digits. Parsed codes are cached per thread by sections_of, and number_as_text and
 * general_text give forms that need no code.
 */
#include "xl/number_format.h"

#include "text/text.h"
#include "xl/error.h"
#include "xl/serial_dates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace xl {

namespace {

// --- Built-in codes --------------------------------------------------------

// Ids 5-8 and 41-44 are the PRC currency and accounting forms.
const std::map<int, std::string_view> builtin_codes = {
    {0, "General"},
    {1, "0"},
    {2, "0.00"},
    {3, "#,##0"},
    {4, "#,##0.00"},
    {5, "¥#,##0;¥-#,##0"},
    {6, "¥#,##0;[Red]¥-#,##0"},
    {7, "¥#,##0.00;¥-#,##0.00"},
    {8, "¥#,##0.00;[Red]¥-#,##0.00"},
    {9, "0%"},
    {10, "0.00%"},
    {11, "0.00E+00"},
    {12, "# ?/?"},
    {13, "# ?" "?/??"},  // split: "?" "?/" would read as a trigraph,
    {14, "yyyy-mm-dd"},
    {15, "d-mmm-yy"},
    {16, "d-mmm"},
    {17, "mmm-yy"},
    {18, "h:mm AM/PM"},
    {19, "h:mm:ss AM/PM"},
    {20, "h:mm"},
    {21, "h:mm:ss"},
    {22, "yyyy-mm-dd h:mm"},
    {27, "yyyy\"年\"m\"月\""},
    {28, "m\"月\"d\"日\""},
    {29, "m\"月\"d\"日\""},
    {30, "m-d-yy"},
    {31, "yyyy\"年\"m\"月\"d\"日\""},
    {32, "h\"时\"mm\"分\""},
    {33, "h\"时\"mm\"分\"ss\"秒\""},
    {34, "上午/下午h\"时\"mm\"分\""},
    {35, "上午/下午h\"时\"mm\"分\"ss\"秒\""},
    {36, "yyyy\"年\"m\"月\""},
    {37, "#,##0 ;(#,##0)"},
    {38, "#,##0 ;[Red](#,##0)"},
    {39, "#,##0.00;(#,##0.00)"},
    {40, "#,##0.00;[Red](#,##0.00)"},
    {41, "_ * #,##0_ ;_ * -#,##0_ ;_ * \"-\"_ ;_ @_ "},
    {42, "_ ¥* #,##0_ ;_ ¥* -#,##0_ ;_ ¥* \"-\"_ ;_ @_ "},
    {43, "_ * #,##0.00_ ;_ * -#,##0.00_ ;_ * \"-\"??_ ;_ @_ "},
    {44, "_ ¥* #,##0.00_ ;_ ¥* -#,##0.00_ ;_ ¥* \"-\"??_ ;_ @_ "},
    {45, "mm:ss"},
    {46, "[h]:mm:ss"},
    {47, "mmss.0"},
    {48, "##0.0E+0"},
    {49, "@"},
    {50, "yyyy\"年\"m\"月\""},
    {51, "m\"月\"d\"日\""},
    {52, "yyyy\"年\"m\"月\""},
    {53, "m\"月\"d\"日\""},
    {54, "m\"月\"d\"日\""},
    {55, "上午/下午h\"时\"mm\"分\""},
    {56, "上午/下午h\"时\"mm\"分\"ss\"秒\""},
    {57, "yyyy\"年\"m\"月\""},
    {58, "m\"月\"d\"日\""},
};

// --- Decimal digits ----------------------------------------------------------

// A non-negative number as decimal digits: value = 0.digits x 10^point.
// Built from the 15 significant digits the program keeps, so rounding works
// on what the user typed (2.675 rounds to 2.68) rather than on binary noise.
struct Decimal {
    std::string digits;  // no leading or trailing zeros; empty for zero
    // Where the decimal point falls relative to digits: 123.4 is digits "1234" with point 3, and
    // 0.005 is digits "5" with point -2.
    int point = 0;

    // Prints the magnitude with %.14e, which gives one digit before the point and 14 after, 15
    // significant in all. It keeps those digits without the point and takes point as the printed
    // exponent plus one: 2.675 prints as 2.67500000000000e+00 and becomes digits "2675", point 1
    // after trim. The sign is dropped, so callers write it.
    static Decimal of(double value) {
        Decimal d;
        // Zero keeps empty digits and point 0, the form zero() tests.
        if (value == 0) return d;
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
        std::string s(buf);
        std::size_t e = s.find('e');
        d.digits = s.substr(0, 1) + s.substr(2, e - 2);
        // stoi reads the exponent with its sign: 0.00012 prints with e-04, so point is -3 (0.12 x
        // 10^-3).
        d.point = std::stoi(s.substr(e + 1)) + 1;
        d.trim();
        return d;
    }

    bool zero() const { return digits.empty(); }

    // Drops trailing zeros, then leading ones, lowering point once for each leading zero removed
    // so the value stays the same. All zeros become the canonical zero with point 0.
    void trim() {
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        std::size_t lead = digits.find_first_not_of('0');
        if (lead == std::string::npos) {
            digits.clear();
            point = 0;
        } else {
            digits.erase(0, lead);
            point -= static_cast<int>(lead);
        }
    }

    // Rounds half away from zero to the given number of decimals.
    void round(int decimals) {
        // keep is the number of digits left of the cut. For 2.675 (digits "2675", point 1) at 2
        // decimals, keep is 3, and the dropped '5' rounds "267" up to "268", which is 2.68.
        int keep = point + decimals;
        if (keep >= static_cast<int>(digits.size())) return;
        // The cut lies left of the first digit, so the value is under half a unit of the last
        // decimal: 0.0004 (point -3) at 2 decimals gives keep -1 and becomes zero.
        if (keep < 0) {
            *this = {};
            return;
        }
        // The first dropped digit alone decides, and 5 goes up. Since digits hold a magnitude,
        // this rounds half away from zero.
        bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            int i = keep - 1;
            for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                // Every kept digit was 9, or none was kept, so the carry adds a leading 1 one
                // place up. 9.96 at 1 decimal becomes "100", point 2, which trims to 10. 0.006 at
                // 2 decimals (keep 0) becomes "1", point -1, which is 0.01.
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
        trim();
    }

    // The digits left of the point, with zeros for places past the last stored digit: digits "12"
    // with point 4 gives "1200".
    std::string integer_digits() const {  // "" for a value below 1
        if (point <= 0) return "";
        std::string s = digits.substr(0, std::min<std::size_t>(digits.size(), point));
        return s + std::string(point - s.size(), '0');
    }

    // The first count digits right of the point, with '0' where the value has no digit: 0.05
    // (digits "5", point -1) with count 3 gives "050".
    std::string fraction_digits(int count) const {
        std::string s;
        for (int i = 0; i < count; ++i) {
            int at = point + i;
            s += at >= 0 && at < static_cast<int>(digits.size()) ? digits[at] : '0';
        }
        return s;
    }

    // Plain decimal text: "1234.5", "0.00012".
    std::string plain() const {
        if (zero()) return "0";
        std::string whole = integer_digits();
        // decimals counts the stored digits right of the point, so every stored digit is written
        // and no zero is added after them.
        int decimals = static_cast<int>(digits.size()) - point;
        return (whole.empty() ? "0" : whole) + (decimals > 0 ? "." + fraction_digits(decimals) : "");
    }
};

// The exponent's magnitude is padded with zeros to min_digits. A negative exponent gets "-" and a
// positive one gets "+" only when always_sign is set: exponent_text(5, true, 2) gives "+05".
std::string exponent_text(int exponent, bool always_sign, std::size_t min_digits) {
    std::string digits = std::to_string(std::abs(exponent));
    if (digits.size() < min_digits) digits.insert(0, min_digits - digits.size(), '0');
    return (exponent < 0 ? "-" : always_sign ? "+" : "") + digits;
}

constexpr int kGeneralWidth = 11;

// Scientific text with as many mantissa digits as the budget allows:
// "1.23457E+11".
std::string general_scientific(const Decimal& value, int budget) {
    Decimal mantissa = value;
    // point 12 means the value is 0.d x 10^12, so the scientific exponent is 11.
    int exponent = mantissa.point - 1;
    std::string tail = "E" + exponent_text(exponent, true, 2);
    mantissa.point = 1;
    // The mantissa gets the decimals left after the tail and two characters for its leading digit
    // and point. For 123456789012 with budget 11, the tail "E+11" leaves 11-4-2 = 5 decimals,
    // which gives "1.23457E+11".
    mantissa.round(std::max(0, budget - static_cast<int>(tail.size()) - 2));
    if (mantissa.point > 1) {  // 9.99999 rounded up to 10
        mantissa.point = 1;
        tail = "E" + exponent_text(exponent + 1, true, 2);
    }
    return mantissa.plain() + tail;
}

// General in width characters besides the sign (11 in a standard-width
// column). Whole numbers of up to width digits show in full; larger ones go
// scientific. Fractions round to what fits; below 0.0001 a number that does
// not fit exactly goes scientific rather than losing its digits.
std::string general_text(double magnitude, int width = kGeneralWidth) {
    Decimal d = Decimal::of(magnitude);
    if (d.zero()) return "0";
    // More whole digits than the width can hold goes scientific at once.
    if (d.point > width) return general_scientific(d, width);
    // point -3 means the first digit is the fourth decimal, so this branch covers values from
    // 0.0001 up. They are rounded to the decimals left after the whole digits and the point: 2/3
    // in width 11 keeps 9 decimals and shows 0.666666667.
    if (d.point >= -3) {
        Decimal shown = d;
        int whole_digits = std::max(d.point, 1);
        shown.round(std::max(0, width - whole_digits - 1));
        // Rounding can carry width whole digits into one more: 99999999999.6 rounds to
        // 100000000000, which has point 12 and goes scientific from the unrounded digits.
        if (shown.point > width) return general_scientific(d, width);
        return shown.plain();
    }
    // Below 0.0001 the plain text is kept only if it fits whole, as 0.00001 does in 7 characters.
    // Otherwise the number goes scientific, so no digits are silently cut.
    std::string plain = d.plain();
    return static_cast<int>(plain.size()) <= width ? plain : general_scientific(d, width);
}

// --- Parsing codes -----------------------------------------------------------

enum class Kind {
    literal,
    digit,     // 0 # ?
    point,
    comma,
    percent,
    exponent,  // E+ E- (text holds which)
    general,
    at,
    // The kinds from year to ampm are the date and time parts. is_date and resolve_minutes test
    // them as ranges, so this order matters.
    year,
    month,
    minute,
    day,
    weekday,  // aaa aaaa: 一, 星期一
    hour,
    second,
    subsecond,
    elapsed_hour,
    elapsed_minute,
    elapsed_second,
    ampm,  // text holds "AM/PM", "A/P" or "上午/下午"
};

// One unit of a parsed section. text holds a literal's text, the placeholder character or the
// AM/PM form, and width holds the repeat count of a date letter or the digit count of an elapsed
// or subsecond part.
struct Token {
    Kind kind;
    std::string text;
    int width = 1;  // letters in a date part
};

struct Condition {
    std::string op;
    double operand = 0;

    bool holds(double v) const {
        if (op == "<") return v < operand;
        if (op == "<=") return v <= operand;
        if (op == ">") return v > operand;
        if (op == ">=") return v >= operand;
        if (op == "<>") return v != operand;
        // Any op not matched above, "=" included, tests equality.
        return v == operand;
    }
};

// The tokens of one ;-separated part of a code, with the bracketed condition that picks it, if the
// part has one.
struct Section {
    std::vector<Token> tokens;
    std::optional<Condition> condition;

    bool has(Kind k) const {
        return std::any_of(tokens.begin(), tokens.end(), [k](const Token& t) { return t.kind == k; });
    }
    // A single token from year to ampm, elapsed units included, makes the whole section render as
    // a date.
    bool is_date() const {
        return std::any_of(tokens.begin(), tokens.end(), [](const Token& t) {
            return t.kind >= Kind::year && t.kind <= Kind::ampm;
        });
    }
};

// The byte length of the UTF-8 sequence whose lead byte is at pos, capped at the end of s so that
// a cut sequence stays within s.
std::size_t utf8_length(std::string_view s, std::size_t pos) {
    unsigned char c = static_cast<unsigned char>(s[pos]);
    std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return std::min(n, s.size() - pos);
}

// The size check comes first, so substr never reaches past s.
bool starts_with_nocase(std::string_view s, std::size_t pos, std::string_view word) {
    return s.size() - pos >= word.size() && text::iequals(s.substr(pos, word.size()), word);
}

// Lowers ASCII letters only, so the bytes of multi-byte characters pass through unchanged.
char lower(char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

// Runs of literal text join into one token. This is what lets "?/8" become a digit token followed
// by the single literal "/8", which fraction_slash and render_fraction read as a fixed
// denominator.
void add_literal(Section& section, std::string_view s) {
    if (!section.tokens.empty() && section.tokens.back().kind == Kind::literal)
        section.tokens.back().text += s;
    else
        section.tokens.push_back({Kind::literal, std::string(s)});
}

// A bracketed part: a colour, a condition, a currency or locale, or an
// elapsed time unit.
void read_bracket(Section& section, std::string_view inside) {
    if (inside.empty()) return;
    // A currency or locale part shows the text between '$' and the first '-'. With no '-', find
    // gives npos and the whole rest is taken.
    if (inside[0] == '$') {
        add_literal(section, inside.substr(1, inside.find('-') - 1));
        return;
    }
    // The operator is the leading run of <, > and =, and the rest must parse as a number or the
    // code is rejected: [<=0] gives op "<=" and operand 0.
    if (inside[0] == '<' || inside[0] == '>' || inside[0] == '=') {
        std::size_t n = std::min(inside.find_first_not_of("<>="), inside.size());
        auto operand = text::try_str_to_float(inside.substr(n));
        if (!operand) throw Error(os::FailureKind::other, "bad number format condition: [" + std::string(inside) + "]");
        section.condition = Condition{std::string(inside.substr(0, n)), *operand};
        return;
    }
    // One letter repeated in any case, as in [h], [mm] or [ss], is an elapsed unit whose width is
    // the letter count. Any other bracket adds nothing.
    char c = lower(inside[0]);
    if ((c == 'h' || c == 'm' || c == 's') &&
        std::all_of(inside.begin(), inside.end(), [c](char x) { return lower(x) == c; })) {
        Kind kind = c == 'h' ? Kind::elapsed_hour : c == 'm' ? Kind::elapsed_minute : Kind::elapsed_second;
        section.tokens.push_back({kind, "", static_cast<int>(inside.size())});
    }
    // Colours ([Red]), [DBNum1] and the like do not change the text.
}

// Called only with y, e, m, d, h or s, so s takes the default.
Kind date_kind(char c) {
    switch (c) {
    case 'y':
    case 'e':
        return Kind::year;
    case 'm':
        return Kind::month;
    case 'd':
        return Kind::day;
    case 'h':
        return Kind::hour;
    default:
        return Kind::second;
    }
}

// "m" next to an hour or a second means minutes.
void resolve_minutes(Section& section) {
    auto& t = section.tokens;
    auto is_time_part = [](Kind k) { return k >= Kind::year && k <= Kind::elapsed_second; };
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Only m and mm can be minutes; mmm and longer stay month names.
        if (t[i].kind != Kind::month || t[i].width > 2) continue;
        // p and n step over literals and non-date tokens to the nearest date part on each side, so
        // "h:mm" and "mm:ss" both see past the colon.
        std::size_t p = i, n = i + 1;
        while (p > 0 && !is_time_part(t[p - 1].kind)) --p;
        while (n < t.size() && !is_time_part(t[n].kind)) ++n;
        bool after_hour = p > 0 && (t[p - 1].kind == Kind::hour || t[p - 1].kind == Kind::elapsed_hour);
        bool before_second = n < t.size() && (t[n].kind == Kind::second || t[n].kind == Kind::elapsed_second);
        if (after_hour || before_second) t[i].kind = Kind::minute;
    }
}

// ".0", ".00" after seconds are tenths and hundredths.
void resolve_subseconds(Section& section) {
    auto& t = section.tokens;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        // In a date section, each point followed by a placeholder becomes one subsecond token. Its
        // width is the count of "0" placeholders that follow, and those are erased: "ss.00"
        // becomes second, then subsecond of width 2.
        if (t[i].kind != Kind::point || t[i + 1].kind != Kind::digit) continue;
        std::size_t n = i + 1;
        while (n < t.size() && t[n].kind == Kind::digit && t[n].text == "0") ++n;
        t[i] = {Kind::subsecond, "", static_cast<int>(n - i - 1)};
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(i) + 1, t.begin() + static_cast<std::ptrdiff_t>(n));
    }
}

// Reads a code left to right, starting a new section at each ';' and making tokens or extending
// the current literal. A quote or bracket that never closes throws Error. Minutes and subseconds
// are resolved only once a section is read whole, since both look at tokens on either side.
std::vector<Section> parse(std::string_view code) {
    std::vector<Section> sections(1);
    for (std::size_t i = 0; i < code.size();) {
        Section& s = sections.back();
        char c = code[i];
        char lc = lower(c);
        // The whole UTF-8 character at `at`, or empty at the end of the code, so that \, _ and *
        // take a multi-byte character whole.
        auto next_char = [&](std::size_t at) { return at < code.size() ? code.substr(at, utf8_length(code, at)) : ""; };
        if (c == ';') {
            sections.emplace_back();
            ++i;
        } else if (c == '"' || c == '[') {
            // Everything up to the matching quote or bracket is taken as it is; no escape is read
            // inside.
            std::size_t end = code.find(c == '"' ? '"' : ']', i + 1);
            if (end == std::string_view::npos)
                throw Error(os::FailureKind::other,
                            "unclosed " + std::string(1, c) + " in number format: " + std::string(code));
            std::string_view inside = code.substr(i + 1, end - i - 1);
            if (c == '"')
                add_literal(s, inside);
            else
                read_bracket(s, inside);
            i = end + 1;
        } else if (c == '\\') {
            std::string_view ch = next_char(i + 1);
            add_literal(s, ch);
            i += 1 + ch.size();
        } else if (c == '_') {  // a blank as wide as the next character
            add_literal(s, " ");
            // The character after _ only sets how wide the blank is, and one space stands for it
            // here, so the character itself is skipped.
            i += 1 + next_char(i + 1).size();
        } else if (c == '*') {  // fill: repeats to the column's width, unknown here
            i += 1 + next_char(i + 1).size();
        } else if (c == '0' || c == '#' || c == '?') {
            s.tokens.push_back({Kind::digit, std::string(1, c)});
            ++i;
        } else if (c == '.' || c == ',' || c == '%' || c == '@') {
            s.tokens.push_back({c == '.' ? Kind::point : c == ',' ? Kind::comma : c == '%' ? Kind::percent : Kind::at,
                                std::string(1, c)});
            ++i;
        } else if (lc == 'e' && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
            // E followed by + or - marks scientific notation; a lone e falls through to the year
            // letters below.
            s.tokens.push_back({Kind::exponent, std::string(code.substr(i, 2))});
            i += 2;
        } else if (starts_with_nocase(code, i, "General")) {
            // General is matched as a word before single letters, so its letters are not read as
            // date parts or literals.
            s.tokens.push_back({Kind::general, ""});
            i += 7;
        } else if (starts_with_nocase(code, i, "AM/PM") || starts_with_nocase(code, i, "A/P")) {
            // n is 5 for AM/PM and 3 for A/P, told apart by the second character in any case; the
            // match above ensures that character exists.
            std::size_t n = lc == 'a' && lower(code[i + 1]) == 'm' ? 5 : 3;
            s.tokens.push_back({Kind::ampm, std::string(code.substr(i, n))});
            i += n;
        } else if (code.substr(i).starts_with("上午/下午")) {
            // The Chinese AM/PM form, matched on its bytes.
            s.tokens.push_back({Kind::ampm, "上午/下午"});
            i += std::string_view("上午/下午").size();
        } else if (lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 's' || lc == 'e' || lc == 'a') {
            // A run of one date letter, in any case, makes one token whose width is the run's
            // length.
            std::size_t n = i;
            while (n < code.size() && lower(code[n]) == lc) ++n;
            int width = static_cast<int>(n - i);
            // aaa and aaaa are weekday names, while a and aa stay text.
            if (lc == 'a' && width >= 3)
                s.tokens.push_back({Kind::weekday, "", width});
            else if (lc == 'a')
                add_literal(s, code.substr(i, n - i));
            else  // "e" is the year in full
                s.tokens.push_back({date_kind(lc), "", lc == 'e' ? 4 : width});
            i = n;
        } else {
            // Any other character is literal text, taken whole if it is multi-byte.
            std::size_t n = utf8_length(code, i);
            add_literal(s, code.substr(i, n));
            i += n;
        }
    }
    // Only date sections are resolved, so in a number section "m" stays a month token and ".0"
    // stays a point and a placeholder.
    for (Section& s : sections) {
        if (!s.is_date()) continue;
        resolve_minutes(s);
        resolve_subseconds(s);
    }
    return sections;
}

// --- Dates ---------------------------------------------------------------------

constexpr std::array<std::string_view, 12> month_names = {"January", "February", "March",     "April",
                                                          "May",     "June",     "July",      "August",
                                                          "September", "October", "November", "December"};
// Indexed by (days + 6) % 7 in render_date, so day 1 reaches index 0, "Sunday".
constexpr std::array<std::string_view, 7> day_names = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                        "Thursday", "Friday", "Saturday"};
// Indexed the same way as day_names, so index 0 is 日.
constexpr std::array<std::string_view, 7> chinese_day_names = {"日", "一", "二", "三", "四", "五", "六"};

// Zero-padded to at least width digits. Wider values keep every digit, so padded(2024, 2) stays
// "2024".
std::string padded(long long value, int width) {
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
    return s;
}

std::string render_date(const Section& section, double serial) {
    // A negative serial or one past 9999 has no date: the cell shows #.
    if (serial < 0 || serial >= last_serial_day + 1) return std::string(11, '#');
    // decimals is the most subsecond digits any token asks for, capped at 3, and per_second is
    // 10^decimals ticks to a second.
    int decimals = 0;
    for (const Token& t : section.tokens)
        if (t.kind == Kind::subsecond) decimals = std::max(decimals, std::min(t.width, 3));
    const long long per_second = decimals == 0 ? 1 : decimals == 1 ? 10 : decimals == 2 ? 100 : 1000;
    // The serial is rounded once, to whole ticks, before it is split into day and time. So
    // 0.999999999 with no subsecond part rounds to 86400 seconds and shows 00:00:00 of day 1, not
    // 24:00:00.
    const long long ticks = std::llround(serial * 86400.0 * static_cast<double>(per_second));
    const long long days = ticks / (86400 * per_second);
    const long long in_day = ticks % (86400 * per_second);
    const long long seconds = in_day / per_second;
    // The date comes from the whole day count alone, and the time from in_day.
    const text::DateTime date = serial_date(static_cast<double>(days));
    // One AM/PM token anywhere makes every hour token use the 12-hour clock.
    const bool twelve_hour = section.has(Kind::ampm);
    const long long hour = seconds / 3600;

    std::string out;
    for (const Token& t : section.tokens) {
        switch (t.kind) {
        case Kind::year:
            // One or two letters show the year's last two digits; more show four.
            out += t.width <= 2 ? padded(date.year % 100, 2) : padded(date.year, 4);
            break;
        case Kind::month:
            // m and mm are numbers, mmm is the name's first three letters, mmmm the full name, and
            // five or more only its initial.
            if (t.width <= 2)
                out += padded(date.month, t.width);
            else if (t.width == 3)
                out += month_names[date.month - 1].substr(0, 3);
            else if (t.width == 4)
                out += month_names[date.month - 1];
            else
                out += month_names[date.month - 1].substr(0, 1);
            break;
        case Kind::day:
            // d and dd are numbers, ddd the first three letters of the day's name, and dddd or
            // more the full name.
            if (t.width <= 2)
                out += padded(date.day, t.width);
            else
                out += t.width == 3 ? day_names[(days + 6) % 7].substr(0, 3) : day_names[(days + 6) % 7];
            break;
        case Kind::weekday:
            // aaaa puts 星期 before the one-character day name; aaa shows the name alone.
            out += (t.width >= 4 ? "星期" : "") + std::string(chinese_day_names[(days + 6) % 7]);
            break;
        case Kind::hour:
            // On the 12-hour clock, hours 0 and 12 both show as 12. Hour, minute and second tokens
            // pad to at most two digits.
            out += padded(twelve_hour ? (hour % 12 == 0 ? 12 : hour % 12) : hour, std::min(t.width, 2));
            break;
        case Kind::minute:
            out += padded(seconds / 60 % 60, std::min(t.width, 2));
            break;
        case Kind::second:
            out += padded(seconds % 60, std::min(t.width, 2));
            break;
        case Kind::subsecond: {
            // The ticks within the second, padded to the largest subsecond width, then cut to this
            // token's own width, so every subsecond token shows the same rounding.
            std::string fraction = padded(in_day % per_second, decimals);
            out += "." + fraction.substr(0, t.width);
            break;
        }
        case Kind::elapsed_hour:
            // Elapsed units count from serial 0, not within the day: serial 1.5 under [h] gives 24
            // + 12 = 36.
            out += padded(days * 24 + hour, t.width);
            break;
        case Kind::elapsed_minute:
            out += padded((days * 86400 + seconds) / 60, t.width);
            break;
        case Kind::elapsed_second:
            out += padded(days * 86400 + seconds, t.width);
            break;
        case Kind::ampm: {
            std::size_t slash = t.text.find('/');
            // Before noon the text before '/' shows, and from noon on the text after it: AM or PM,
            // A or P, 上午 or 下午.
            out += hour < 12 ? t.text.substr(0, slash) : t.text.substr(slash + 1);
            break;
        }
        default:  // literals, and "," "." "%" and the like, which are plain text in a date
            out += t.text;
            break;
        }
    }
    return out;
}

// --- Numbers ------------------------------------------------------------------

// Where the placeholders of a number section are and what they ask for.
struct Layout {
    // Placeholders of any kind before the first point; step in render_number is this count.
    std::size_t integer_placeholders = 0;
    std::size_t integer_zeros = 0;  // "0" placeholders: the digits always shown
    std::size_t fraction_placeholders = 0;
    std::size_t exponent_placeholders = 0;
    bool grouping = false;
    // Each comma after the last integer placeholder divides by 1000. "#,##0," shows 12345678 as
    // 12,346, and "0,," divides by a million.
    int scale_thousands = 0;
    // Each % multiplies by 100.
    int percents = 0;
    bool has_exponent = false;
    bool exponent_hashes = false;  // "##0.0E+0": exponents in steps of the integer width

    explicit Layout(const Section& s) {
        // part moves from integer to fraction at the first point and to exponent at E, so
        // placeholders are counted by where they stand.
        enum { integer, fraction, exponent } part = integer;
        const auto& t = s.tokens;
        for (std::size_t i = 0; i < t.size(); ++i) {
            switch (t[i].kind) {
            case Kind::digit:
                if (part == integer) {
                    ++integer_placeholders;
                    integer_zeros += t[i].text == "0" ? 1 : 0;
                    exponent_hashes = exponent_hashes || t[i].text == "#";
                } else {
                    ++(part == fraction ? fraction_placeholders : exponent_placeholders);
                }
                break;
            case Kind::point:
                // Only the first point starts the fraction; placeholders after a later point still
                // count as fraction.
                if (part == integer) part = fraction;
                break;
            case Kind::exponent:
                part = exponent;
                has_exponent = true;
                break;
            case Kind::percent:
                ++percents;
                break;
            case Kind::comma:
                if (part == integer) {
                    // Between placeholders it groups thousands; after the
                    // last one it divides by a thousand.
                    auto next = std::find_if(t.begin() + static_cast<std::ptrdiff_t>(i) + 1, t.end(),
                                             [](const Token& x) { return x.kind != Kind::comma; });
                    // next skips further commas, so each comma of a trailing run adds a thousand.
                    // A comma before any placeholder, or in the fraction, does neither.
                    if (integer_placeholders > 0 && next != t.end() && next->kind == Kind::digit)
                        grouping = true;
                    else if (integer_placeholders > 0)
                        ++scale_thousands;
                }
                break;
            default:
                break;
            }
        }
    }
};

// Puts a comma before each digit whose distance from the right end is a multiple of three:
// "1234567" gives "1,234,567".
std::string group_thousands(const std::string& digits) {
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// The text a placeholder shows where it has no digit.
std::string placeholder_fill(const std::string& placeholder) {
    return placeholder == "0" ? "0" : placeholder == "?" ? " " : "";
}

// Pads digits on the left (right_align) or right to the width of the
// placeholders they fill: "?" pads a blank, "0" a zero, "#" nothing.
std::string pad_to(std::string digits, const std::vector<Token>& tokens, std::size_t from, std::size_t to,
                   bool right_align) {
    std::string fill;
    for (std::size_t i = from + std::min(digits.size(), to - from); i < to; ++i)
        fill += placeholder_fill(tokens[i].text);
    return right_align ? fill + digits : digits + fill;
}

// The literal "/" of a fraction ("# ?/?", "?/8"), when the section has one.
std::optional<std::size_t> fraction_slash(const Section& section) {
    // The slash must directly follow a placeholder. Because literals join, the token may also hold
    // a fixed denominator and the text after it, as in "/8".
    const auto& t = section.tokens;
    for (std::size_t i = 1; i < t.size(); ++i)
        if (t[i].kind == Kind::literal && t[i].text.starts_with("/") && t[i - 1].kind == Kind::digit) return i;
    return std::nullopt;
}

// A whole part (when the code has placeholders for one) and the fraction
// nearest to the rest that the denominator's digits allow, or over the
// code's fixed denominator.
std::string render_fraction(const Section& section, std::size_t slash, double magnitude) {
    const auto& t = section.tokens;
    // The numerator's placeholders are the run of digit tokens just before the slash.
    std::size_t numerator_begin = slash;
    while (numerator_begin > 0 && t[numerator_begin - 1].kind == Kind::digit) --numerator_begin;
    // Any placeholder before that run asks for a whole part. "?/?" has none and shows improper
    // fractions, so 1.75 gives 7/4.
    const bool has_whole = std::any_of(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(numerator_begin),
                                       [](const Token& x) { return x.kind == Kind::digit; });
    const std::string_view after = std::string_view(t[slash].text).substr(1);
    // Digits right after "/" in the same literal are a fixed denominator: "?/8" gives 8.
    const std::size_t fixed_digits = std::min(after.find_first_not_of("0123456789"), after.size());
    // Without a fixed denominator, the digit tokens after the slash are the denominator's
    // placeholders.
    std::size_t denominator_end = slash + 1;
    while (fixed_digits == 0 && denominator_end < t.size() && t[denominator_end].kind == Kind::digit) ++denominator_end;

    double whole = has_whole ? std::floor(magnitude) : 0;
    const double rest = magnitude - whole;
    long long numerator = 0, denominator = 1;
    if (fixed_digits > 0) {
        // The nearest count of that fraction, with a fixed 0 taken as 1.
        denominator = std::max(1LL, std::stoll(std::string(after.substr(0, fixed_digits))));
        numerator = std::llround(rest * static_cast<double>(denominator));
    } else {
        // Each denominator below 10^placeholders is tried, so one placeholder allows 1 to 9 and
        // none allows only 1.
        long long max_denominator = 1;
        for (std::size_t i = slash + 1; i < denominator_end; ++i) max_denominator *= 10;
        double best = 2;
        for (long long d = 1; d < std::max(2LL, max_denominator); ++d) {
            long long n = std::llround(rest * static_cast<double>(d));
            double error = std::fabs(rest - static_cast<double>(n) / static_cast<double>(d));
            // The 1e-12 margin keeps the smaller denominator when fits tie, so 0.5 is 1/2, not
            // 2/4. Under "# ?/?", 0.3 gives 2/7, whose error of 0.014 beats 1/3.
            if (error < best - 1e-12) {
                best = error;
                numerator = n;
                denominator = d;
            }
        }
    }
    // The nearest fraction can be a whole one: 2.97 under "# ?/?" finds 1/1 for 0.97 and becomes
    // 3.
    if (has_whole && numerator == denominator) {
        whole += 1;
        numerator = 0;
    }

    std::string out, fraction;
    bool whole_written = false;
    for (std::size_t i = 0; i < numerator_begin; ++i) {
        if (t[i].kind == Kind::digit && !whole_written) {
            std::size_t end = i;
            while (end < numerator_begin && t[end].kind == Kind::digit) ++end;
            // The whole number shows when it is non-zero or when there is no fraction. 0.5 under
            // "# ?/?" leaves "#" empty and gives " 1/2".
            bool show = whole > 0 || numerator == 0;
            out += pad_to(show ? std::to_string(static_cast<long long>(whole)) : "", t, i, end, true);
            whole_written = true;
            i = end - 1;
        } else if (t[i].kind != Kind::digit) {
            out += t[i].text;
        }
    }
    fraction = pad_to(std::to_string(numerator), t, numerator_begin, slash, true) + "/" +
               (fixed_digits > 0 ? std::to_string(denominator)
                                 : pad_to(std::to_string(denominator), t, slash + 1, denominator_end, false));
    // A whole number leaves the fraction's place blank.
    out += has_whole && numerator == 0 ? std::string(fraction.size(), ' ') : fraction;
    // Text after the fixed denominator in the same literal comes next, then literals after the
    // denominator's placeholders; other tokens after the slash are not shown.
    out += after.substr(fixed_digits);
    for (std::size_t i = denominator_end; i < t.size(); ++i)
        if (t[i].kind == Kind::literal) out += t[i].text;
    return out;
}

std::string render_number(const Section& section, double magnitude) {
    // Works on the magnitude; display_number writes any sign.
    const Layout layout(section);
    Decimal d = Decimal::of(magnitude);
    // Percent and thousands scaling move the point instead of multiplying, so no binary error
    // enters: 0.125 under "0%" gets point 2, i.e. 12.5, which rounds to 13%.
    d.point += 2 * layout.percents - 3 * layout.scale_thousands;
    // A scaled zero keeps the canonical point 0.
    if (d.zero()) d.point = 0;

    int exponent = 0;
    if (layout.has_exponent && !d.zero()) {
        const int step = std::max<int>(1, static_cast<int>(layout.integer_placeholders));
        const int magnitude_exponent = d.point - 1;
        // With a # among the integer placeholders, the exponent is a multiple of their count:
        // "##0.0E+0" shows 12345 as 12.3E+3. Otherwise one digit stands per placeholder before the
        // point: "0.00E+00" shows 12345 as 1.23E+04.
        auto choose = [&](int e) {
            return layout.exponent_hashes ? static_cast<int>(std::floor(static_cast<double>(e) / step)) * step
                                          : e - (step - 1);
        };
        exponent = choose(magnitude_exponent);
        Decimal mantissa = d;
        mantissa.point -= exponent;
        mantissa.round(static_cast<int>(layout.fraction_placeholders));
        // 9.99 under "0.0E+0" first rounds to 10.0 at exponent 0, so the exponent is chosen again
        // at 1, and the mantissa 0.999 rounds to 1.0, giving 1.0E+1.
        if (mantissa.point - 1 + exponent > magnitude_exponent) {  // rounding carried into a new digit
            exponent = choose(magnitude_exponent + 1);
            mantissa = d;
            mantissa.point -= exponent;
            mantissa.round(static_cast<int>(layout.fraction_placeholders));
        }
        d = mantissa;
    } else {
        d.round(static_cast<int>(layout.fraction_placeholders));
    }

    // Integer digits, right-aligned on the placeholders; extra digits go to
    // the leftmost one.
    const std::string whole = d.integer_digits();
    const std::string fraction = d.fraction_digits(static_cast<int>(layout.fraction_placeholders));
    // Fraction digits past the last non-zero one fall to their placeholders' fill: 1.5 shows as
    // "1.5" under "0.0#" and as "1.50" under "0.00".
    std::size_t last_fraction_digit = fraction.find_last_not_of('0');
    std::size_t significant_fraction = last_fraction_digit == std::string::npos ? 0 : last_fraction_digit + 1;

    std::string out;
    std::size_t integer_index = 0, fraction_index = 0, exponent_index = 0;
    enum { integer, fractional, exponential } part = integer;
    for (const Token& t : section.tokens) {
        switch (t.kind) {
        case Kind::digit:
            if (part == integer) {
                std::size_t from_right = layout.integer_placeholders - 1 - integer_index;
                // With grouping, the first integer placeholder writes every whole digit,
                // zero-padded to the count of "0" placeholders and grouped; the others add
                // nothing.
                if (layout.grouping) {
                    if (integer_index == 0) {
                        std::string digits = whole;
                        if (digits.size() < layout.integer_zeros)
                            digits.insert(0, layout.integer_zeros - digits.size(), '0');
                        out += group_thousands(digits);
                    }
                } else if (integer_index == 0 && whole.size() > layout.integer_placeholders) {
                    // More whole digits than placeholders: the leftmost one takes the surplus, so
                    // "00" shows 12345 in full.
                    out += whole.substr(0, whole.size() - layout.integer_placeholders + 1);
                } else if (from_right < whole.size()) {
                    // A digit stands at this place counted from the right; otherwise the
                    // placeholder's fill shows: "000" shows 7 as 007 and "##0" shows 0.4 as 0.
                    out += whole[whole.size() - 1 - from_right];
                } else {
                    out += placeholder_fill(t.text);
                }
                ++integer_index;
            } else if (part == fractional) {
                out += fraction_index < significant_fraction ? std::string(1, fraction[fraction_index])
                                                             : placeholder_fill(t.text);
                ++fraction_index;
            } else {
                // The exponent's digits are all written at its first placeholder, padded to the
                // placeholder count. The sign was written with the E, so it is cut here.
                if (exponent_index == 0)
                    out += exponent_text(exponent, false, layout.exponent_placeholders).substr(exponent < 0 ? 1 : 0);
                ++exponent_index;
            }
            break;
        case Kind::point:
            if (part == integer) part = fractional;
            out += '.';
            break;
        case Kind::exponent:
            part = exponential;
            // A negative exponent always shows its minus, and a positive one shows a plus only
            // under E+.
            out += std::string(1, 'E') + (exponent < 0 ? "-" : t.text[1] == '+' ? "+" : "");
            break;
        case Kind::percent:
            out += '%';
            break;
        case Kind::general:
            // General inside a larger code shows the magnitude at the standard width, among the
            // code's other literals.
            out += general_text(magnitude);
            break;
        case Kind::literal:
            out += t.text;
            break;
        default:
            break;
        }
    }
    return out;
}

// --- Choosing a section ---------------------------------------------------------

struct Sections {
    std::vector<Section> numeric;
    std::optional<Section> text;

    explicit Sections(std::string_view code) : numeric(parse(code)) {
        // A fourth section, or a last section with @ after others, is the text section and leaves
        // the numeric list. A lone section with @ serves both numbers and text.
        if (numeric.size() >= 4 || (numeric.size() > 1 && numeric.back().has(Kind::at))) {
            text = numeric.back();
            numeric.pop_back();
        } else if (numeric.size() == 1 && numeric[0].has(Kind::at)) {
            text = numeric[0];
        }
        // Only three numeric sections are kept; any further ones are dropped.
        if (numeric.size() > 3) numeric.resize(3);
    }

    // The section for the value, and whether the value keeps its sign
    // (a negative section shows the magnitude and writes its own sign).
    std::pair<const Section*, bool> choose(double value) const {
        const auto& n = numeric;
        // With a condition on the first section, the first section whose condition holds wins,
        // else the next one, capped at the last present. Each keeps the value's sign: under
        // "[<1]0.00;0", 0.5 takes the first section and 5 the second.
        if (n[0].condition) {
            if (n[0].condition->holds(value)) return {&n[0], true};
            if (n.size() > 1 && n[1].condition) {
                if (n[1].condition->holds(value)) return {&n[1], true};
                return {&n[std::min<std::size_t>(2, n.size() - 1)], true};
            }
            return {&n[std::min<std::size_t>(1, n.size() - 1)], true};
        }
        // Without conditions, a single section serves every value, and positives take the first.
        // Zero takes the first of two sections but the third of three. Negatives take the second
        // without their sign, so "0;(0)" shows -5 as (5).
        if (n.size() == 1 || (value > 0) || (value == 0 && n.size() == 2)) return {&n[0], true};
        if (value < 0) return {&n[1], false};
        return {&n[2], true};
    }
};

// The sections of a code, read once per thread for the last few codes in
// use: a sheet shows millions of cells under a handful of formats. The
// reference holds until the next call.
const Sections& sections_of(std::string_view code) {
    // Up to 16 codes are kept per thread. A hit returns the stored entry where it is.
    constexpr std::size_t kept = 16;
    thread_local std::vector<std::pair<std::string, Sections>> read;
    thread_local std::size_t next = 0;
    for (const auto& [known, sections] : read)
        if (known == code) return sections;
    // Parsing happens before any slot changes, so a code that throws leaves the cache as it was.
    Sections sections(code);
    // Below 16 entries a new one is appended; after that, next % 16 picks the slot, replacing
    // entries in the order they were stored.
    if (read.size() < kept) return read.emplace_back(std::string(code), std::move(sections)).second;
    auto& slot = read[next++ % kept];
    slot = {std::string(code), std::move(sections)};
    return slot.second;
}

}  // namespace

std::optional<std::string> builtin_format_code(int id) {
    // Ids missing from the table, such as 23 to 26, give nullopt.
    auto it = builtin_codes.find(id);
    if (it == builtin_codes.end()) return std::nullopt;
    return std::string(it->second);
}

bool is_date_format(std::string_view code) {
    // Only the first section decides, and a code that fails to parse counts as not a date.
    try {
        return parse(code)[0].is_date();
    } catch (const Error&) {
        return false;
    }
}

namespace {

// An empty code and a lone "@" show numbers as General, as "General" does.
bool shows_general_alone(const Sections& sections, const Section& section) {
    // Any section holding @ shows numbers as General. So does a sole section that is empty or only
    // General; General among other tokens goes through render_number instead.
    if (section.has(Kind::at)) return true;
    if (sections.numeric.size() != 1) return false;
    return section.tokens.empty() || (section.tokens.size() == 1 && section.tokens[0].kind == Kind::general);
}

std::string general_number(double value, int width) {
    return (value < 0 ? "-" : "") + general_text(std::fabs(value), width);
}

}  // namespace

std::string display_number(double value, std::string_view code) {
    // Infinities and NaN show as #NUM! under any code.
    if (!std::isfinite(value)) return "#NUM!";
    const Sections& sections = sections_of(code);
    // signed_value is false only for the negative section, whose literals carry the sign. A
    // fraction is recognised by its slash before ordinary placeholders are laid out.
    auto [section, signed_value] = sections.choose(value);
    if (section->is_date()) return render_date(*section, value);
    if (shows_general_alone(sections, *section)) return general_number(value, kGeneralWidth);
    auto slash = fraction_slash(*section);
    std::string shown =
        slash ? render_fraction(*section, *slash, std::fabs(value)) : render_number(*section, std::fabs(value));
    return (signed_value && value < 0 ? "-" : "") + shown;
}

std::optional<std::string> display_general(double value, std::string_view code, int width) {
    // Gives the General text at the width asked for, or nullopt for a non-finite value, a width
    // below 1, or a section that is a date or asks for more than General.
    if (!std::isfinite(value) || width < 1) return std::nullopt;
    const Sections& sections = sections_of(code);
    const Section* section = sections.choose(value).first;
    if (section->is_date() || !shows_general_alone(sections, *section)) return std::nullopt;
    return general_number(value, width);
}

std::string number_as_text(double value) {
    constexpr int plain_length = 20;      // characters of a number below 1
    constexpr int plain_exponent = 19;    // the last power of ten written in full
    if (!std::isfinite(value)) return "#NUM!";
    const Decimal d = Decimal::of(value);
    if (d.zero()) return "0";
    const std::string sign = value < 0 ? "-" : "";
    const int exponent = d.point - 1;
    std::string plain = d.plain();
    // Negative exponents stay plain while the text fits in 20 characters, and positive ones up to
    // 10^19. Past that the number is scientific with every kept digit: 1.5e25 gives 1.5E+25 and
    // 1e-30 gives 1E-30.
    if (exponent < 0 ? static_cast<int>(plain.size()) <= plain_length : exponent <= plain_exponent) return sign + plain;
    std::string mantissa = d.digits.substr(0, 1) + (d.digits.size() > 1 ? "." + d.digits.substr(1) : "");
    return sign + mantissa + "E" + exponent_text(exponent, true, 2);
}

std::string display_text(std::string_view value, std::string_view code) {
    const Sections& sections = sections_of(code);
    // Without a text section the text shows as it is. Otherwise only @, replaced by the text, and
    // the literals of that section are written, so placeholders there show nothing.
    if (!sections.text) return std::string(value);
    std::string out;
    for (const Token& t : sections.text->tokens) {
        if (t.kind == Kind::at) out += value;
        if (t.kind == Kind::literal) out += t.text;
    }
    return out;
}

// Booleans show in upper case whatever the code.
std::string display_boolean(bool value) { return value ? "TRUE" : "FALSE"; }

}  // namespace xl
