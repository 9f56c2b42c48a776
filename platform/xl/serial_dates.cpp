#include "xl/serial_dates.h"

#include <cmath>

namespace xl {

namespace {

constexpr double day_zero = 0;           // 1900-01-00
constexpr double leap_day = 60;          // 1900-02-29
constexpr double first_common_day = 61;  // 1900-03-01: from here on serials and OLE serials agree
constexpr double ms_per_day = 86400000.0;

}  // namespace

std::optional<double> date_serial(const text::DateTime& date) {
    const bool is_leap_day = date.year == 1900 && date.month == 2 && date.day == 29;
    text::DateTime calendar_day = date;
    // OLE numbers 1900-02-28 as 60, the serial of the day after it.
    if (is_leap_day) calendar_day.day = 28;
    const auto ole = text::encode_date_time(calendar_day);
    if (!ole) return std::nullopt;
    return is_leap_day || *ole >= first_common_day ? *ole : *ole - 1;
}

text::DateTime serial_date(double serial) {
    // Rounded to the millisecond first, as decoding rounds it: a time a
    // hair before midnight belongs to the next day.
    const double rounded = std::round(serial * ms_per_day) / ms_per_day;
    const double day = std::floor(rounded);
    if (day != day_zero && day != leap_day) return text::decode_date(day < first_common_day ? rounded + 1 : rounded);
    text::DateTime date = text::decode_date(rounded - day);  // the time of day
    date.year = 1900;
    date.month = day == leap_day ? 2 : 1;
    date.day = day == leap_day ? 29 : 0;
    return date;
}

}  // namespace xl
