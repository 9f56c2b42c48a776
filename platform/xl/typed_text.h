#pragma once
// Text read as a spreadsheet reads what is typed into a cell. This is the one
// rule for every place where a text may stand for a number: typing and
// pasting, VALUE, arithmetic on text, the date functions, criteria, and the
// amounts an import reads from a sheet.
//
// Forms read (blanks around allowed):
//   numbers   "1234.5", ".5", "+7", "-2,000.00", "(300.00)", "1.5E+3";
//             thousands separators only in groups of three
//   currency  "¥1,000", "￥300", "$12.50", "-¥5", "¥-5", "(¥5)"
//   percent   "12%", "-0.5%"
//   dates     "2024-01-15", "2024/1/15", "2024年1月15日", each optionally
//             followed by a blank and a time
//   times     "10:30", "10:30:15"

#include <optional>
#include <string_view>

namespace xl {

struct NumberText {
    double value = 0;
    // The number format the text asks for ("" for General): "#,##0.00" for
    // "1,234.56", "0%" for "12%", "¥#,##0" for "¥1,000", a date or time
    // format for a date or time.
    std::string_view format;
    // The value is a date (or time) serial.
    bool date = false;
};

// The number a text shows, or nullopt when it shows none of the forms above
// (an impossible date such as 2025-02-30 included).
std::optional<NumberText> read_number_text(std::string_view text);

}  // namespace xl
