#include "xl/typed_text.h"

#include "text/text.h"
#include "xl/serial_dates.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace xl {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool take(std::string_view& s, std::string_view prefix) {
    if (!s.starts_with(prefix)) return false;
    s.remove_prefix(prefix.size());
    return true;
}

bool take_back(std::string_view& s, std::string_view suffix) {
    if (!s.ends_with(suffix)) return false;
    s.remove_suffix(suffix.size());
    return true;
}

// --- amounts ----------------------------------------------------------------

struct Currency {
    std::string_view sign;
    std::string_view whole;     // format of an amount typed without decimals
    std::string_view decimals;  // and with them
};

constexpr std::array<Currency, 3> kCurrencies{{
    {"\xC2\xA5", "\"\xC2\xA5\"#,##0", "\"\xC2\xA5\"#,##0.00"},              // ¥
    {"\xEF\xBF\xA5", "\"\xEF\xBF\xA5\"#,##0", "\"\xEF\xBF\xA5\"#,##0.00"},  // ￥
    {"$", "$#,##0", "$#,##0.00"},
}};

const Currency* take_currency(std::string_view& s) {
    for (const Currency& currency : kCurrencies)
        if (take(s, currency.sign)) return &currency;
    return nullptr;
}

// Digits with thousands separators in groups of three, a fraction and an
// exponent: "1,234.56", ".5", "1.5E+3".
struct Digits {
    double value = 0;
    bool grouped = false;
    bool decimals = false;
    bool exponent = false;
};

std::optional<Digits> read_digits(std::string_view s) {
    Digits digits;
    std::string plain;
    std::size_t at = 0;
    while (at < s.size() && is_digit(s[at])) plain += s[at++];
    if (at < s.size() && s[at] == ',') {
        if (at == 0 || at > 3) return std::nullopt;
        while (at < s.size() && s[at] == ',') {
            for (std::size_t k = 1; k <= 3; ++k)
                if (at + k >= s.size() || !is_digit(s[at + k])) return std::nullopt;
            plain.append(s.substr(at + 1, 3));
            at += 4;
        }
        if (at < s.size() && is_digit(s[at])) return std::nullopt;
        digits.grouped = true;
    }
    const bool whole = !plain.empty();
    if (at < s.size() && s[at] == '.') {
        plain += s[at++];
        while (at < s.size() && is_digit(s[at])) {
            plain += s[at++];
            digits.decimals = true;
        }
    }
    if (!whole && !digits.decimals) return std::nullopt;
    if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
        if (digits.grouped) return std::nullopt;
        plain += 'e';
        ++at;
        if (at < s.size() && (s[at] == '+' || s[at] == '-')) plain += s[at++];
        const std::size_t first = at;
        while (at < s.size() && is_digit(s[at])) plain += s[at++];
        if (at == first) return std::nullopt;
        digits.exponent = true;
    }
    if (at != s.size()) return std::nullopt;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), digits.value);
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(digits.value))
        return std::nullopt;
    return digits;
}

// A sign, parentheses, a currency sign and a percent around the digits.
std::optional<NumberText> read_amount(std::string_view s) {
    bool negative = false;
    const bool parenthesized = s.size() > 2 && s.front() == '(' && s.back() == ')';
    if (parenthesized) {
        s = s.substr(1, s.size() - 2);
        negative = true;
    }
    auto take_sign = [&] {
        if (parenthesized || s.empty() || (s.front() != '+' && s.front() != '-')) return false;
        negative = s.front() == '-';
        s.remove_prefix(1);
        return true;
    };
    const bool signed_first = take_sign();
    const Currency* currency = take_currency(s);
    if (currency && !signed_first) take_sign();
    const bool percent = !currency && take_back(s, "%");
    const auto digits = read_digits(s);
    if (!digits) return std::nullopt;

    NumberText number;
    number.value = (negative ? -digits->value : digits->value) / (percent ? 100 : 1);
    if (percent)
        number.format = digits->decimals ? "0.00%" : "0%";
    else if (currency)
        number.format = digits->decimals ? currency->decimals : currency->whole;
    else if (digits->exponent)
        number.format = "0.00E+00";
    else if (digits->grouped)
        number.format = digits->decimals ? "#,##0.00" : "#,##0";
    return number;
}

// --- dates and times --------------------------------------------------------

// Up to max_digits digits (at least one) as a number.
std::optional<int> take_number(std::string_view& s, std::size_t max_digits) {
    std::size_t length = 0;
    int value = 0;
    while (length < s.size() && length < max_digits && is_digit(s[length])) value = value * 10 + (s[length++] - '0');
    if (length == 0) return std::nullopt;
    s.remove_prefix(length);
    return value;
}

// "10:30" or "10:30:15" as a fraction of a day.
std::optional<double> read_time(std::string_view s, bool& with_seconds) {
    const auto hour = take_number(s, 2);
    if (!hour || !take(s, ":")) return std::nullopt;
    const auto minute = take_number(s, 2);
    if (!minute) return std::nullopt;
    std::optional<int> second = 0;
    with_seconds = take(s, ":");
    if (with_seconds) second = take_number(s, 2);
    if (!second || !s.empty() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    return (*hour * 3600.0 + *minute * 60.0 + *second) / 86400.0;
}

constexpr std::string_view kDate = "yyyy-mm-dd";
constexpr std::string_view kDateTime = "yyyy-mm-dd h:mm";
constexpr std::string_view kChineseDate = "yyyy\"\xE5\xB9\xB4\"m\"\xE6\x9C\x88\"d\"\xE6\x97\xA5\"";  // yyyy"年"m"月"d"日"
constexpr std::string_view kTime = "h:mm";
constexpr std::string_view kTimeSeconds = "h:mm:ss";

// "2024-01-15", "2024/1/15" or "2024年1月15日", optionally with a time.
std::optional<NumberText> read_date(std::string_view s) {
    const auto year = take_number(s, 4);
    if (!year || *year < 1000) return std::nullopt;
    const bool chinese = s.starts_with("\xE5\xB9\xB4");  // 年
    std::string_view after_year = chinese ? "\xE5\xB9\xB4" : (s.starts_with("/") ? "/" : "-");
    std::string_view after_month = chinese ? "\xE6\x9C\x88" : after_year;  // 月
    if (!take(s, after_year)) return std::nullopt;
    const auto month = take_number(s, 2);
    if (!month || !take(s, after_month)) return std::nullopt;
    const auto day = take_number(s, 2);
    if (!day || (chinese && !take(s, "\xE6\x97\xA5"))) return std::nullopt;  // 日
    // A day before 1900 is none a spreadsheet holds: such a text stays text.
    const auto date = date_serial({.year = *year, .month = *month, .day = *day});
    if (!date || *date < 1) return std::nullopt;
    if (s.empty()) return NumberText{*date, chinese ? kChineseDate : kDate, true};
    bool with_seconds = false;
    if (!take(s, " ")) return std::nullopt;
    const auto time = read_time(s, with_seconds);
    if (!time) return std::nullopt;
    return NumberText{*date + *time, kDateTime, true};
}

}  // namespace

std::optional<NumberText> read_number_text(std::string_view typed) {
    const std::string_view s = text::trim_view(typed);
    if (s.empty()) return std::nullopt;
    if (auto amount = read_amount(s)) return amount;
    if (auto date = read_date(s)) return date;
    bool with_seconds = false;
    if (const auto time = read_time(s, with_seconds)) return NumberText{*time, with_seconds ? kTimeSeconds : kTime, true};
    return std::nullopt;
}

}  // namespace xl
