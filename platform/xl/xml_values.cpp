/*
 * Turns SpreadsheetML values into numbers, indices, flags and date serials, throwing Malformed for
 * a value that is not wholly of the expected shape. read_number tries std::from_chars on the text
 * as given and, failing that, on the text without surrounding blanks. The *_attribute helpers
 * apply these conversions to pugi attributes and give a fallback when the attribute is absent.
 */
#include "xl/xml_values.h"

#include "text/text.h"
#include "xl/serial_dates.h"
#include "xl/xml_scan.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

namespace xl::xml {

namespace {

[[noreturn]] void not_a_number(std::string_view text) {
    // The message quotes at most 40 bytes of the value.
    throw Malformed("值 \"" + std::string(text.substr(0, 40)) + "\" 不是应有的数字或标志");
}

std::string_view trimmed(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The number text holds as a whole; the plain shape first, as it almost
// always is, then with the blanks and sign the format also allows.
template <typename Number>
bool read_number(std::string_view text, Number& value) {
    auto whole = [&](std::string_view digits) {
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return error == std::errc() && end == digits.data() + digits.size();
    };
    // from_chars accepts no leading blanks or '+', so these are removed only on the second try;
    // '+' only for floating types, so "+5" is refused as an index.
    if (whole(text)) return true;
    auto number = trimmed(text);
    if (std::is_floating_point_v<Number> && number.starts_with('+')) number.remove_prefix(1);
    return !number.empty() && whole(number);
}

}  // namespace

double to_double(std::string_view text) {
    double value = 0;
    // Infinity and NaN, which from_chars can read, are refused too.
    if (!read_number(text, value) || !std::isfinite(value)) not_a_number(text);
    return value;
}

std::uint32_t to_index(std::string_view text) {
    std::uint32_t value = 0;
    // A view with no data gives 0 without a check; an empty view that has data is refused.
    if (text.data() && !read_number(text, value)) not_a_number(text);
    return value;
}

long long to_long(std::string_view text) {
    auto number = trimmed(text);
    long long value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // A value beyond the range of long long gives -1 when it begins with '-' and the largest long
    // long otherwise, instead of an error.
    if (error == std::errc::result_out_of_range) return number.starts_with('-') ? -1 : std::numeric_limits<long long>::max();
    if (error != std::errc() || end != number.data() + number.size()) not_a_number(text);
    return value;
}

bool to_bool(std::string_view text) {
    // Null data counts as false; otherwise only 1, true, 0 and false are accepted, with blanks
    // around them allowed.
    if (!text.data()) return false;
    auto flag = trimmed(text);
    if (flag == "1" || flag == "true") return true;
    if (flag != "0" && flag != "false") not_a_number(text);
    return false;
}

// Reads YYYY-MM-DD, optionally followed by THH:MM:SS, a fraction of a second and a final Z; any
// other ending, such as a zone offset, is refused, and so is a date date_serial gives no value
// for.
double iso_date(std::string_view text) {
    auto digits = [&](std::size_t at, std::size_t size) {
        if (at + size > text.size()) not_a_number(text);
        int value = 0;
        for (auto c : text.substr(at, size)) {
            if (c < '0' || c > '9') not_a_number(text);
            value = value * 10 + (c - '0');
        }
        return value;
    };
    auto expect = [&](std::size_t at, char c) {
        if (at >= text.size() || text[at] != c) not_a_number(text);
    };
    text::DateTime dt;
    dt.year = digits(0, 4);
    expect(4, '-');
    dt.month = digits(5, 2);
    expect(7, '-');
    dt.day = digits(8, 2);
    std::size_t end = 10;
    if (text.size() > end) {
        expect(10, 'T');
        dt.hour = digits(11, 2);
        expect(13, ':');
        dt.minute = digits(14, 2);
        expect(16, ':');
        dt.second = digits(17, 2);
        end = 19;
        // The fraction's digits are passed over, so they do not change the serial.
        if (end < text.size() && text[end] == '.')
            for (++end; end < text.size() && text[end] >= '0' && text[end] <= '9';) ++end;
        if (end < text.size() && text[end] == 'Z') ++end;
    }
    if (end != text.size()) not_a_number(text);
    auto serial = date_serial(dt);
    if (!serial) not_a_number(text);
    return *serial;
}

// A missing attribute converts to false and gives the fallback; a present one must hold a finite
// number.
double number_attribute(pugi::xml_attribute attribute, double fallback) {
    return attribute ? to_double(attribute.value()) : fallback;
}

std::uint32_t index_attribute(pugi::xml_attribute attribute) { return attribute ? to_index(attribute.value()) : 0; }

bool flag_attribute(pugi::xml_attribute attribute) { return attribute && to_bool(attribute.value()); }

}  // namespace xl::xml
