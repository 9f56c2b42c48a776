#pragma once
// The text a cell shows under its number format code, as the spreadsheet
// program draws it in a column of standard width. Covers General, digit
// placeholders with grouping and scaling, percent, scientific, literal text
// ("..." and \c), "_x" padding (one blank), sections
// (positive;negative;zero;text) with colours and simple [conditions], the
// text placeholder "@", and date/time codes on date serials.
// A "*x" fill repeats nothing: the width of the column is not known here.

#include <optional>
#include <string>
#include <string_view>

namespace xl {

// The code every new cell has.
inline constexpr std::string_view general_format = "General";

// Built-in format ids 0..49 -> their codes; nullopt for an id with no
// built-in code. Id 14 (the system short date) is "yyyy-mm-dd" in this
// build, the same form text::format_date writes; 22 is "yyyy-mm-dd h:mm".
// Ids 27..36 and 50..58 are the Chinese (PRC) date and time forms.
std::optional<std::string> builtin_format_code(int id);

// True when the code shows numbers as dates or times (y, m, d, h, s, AM/PM
// or 上午/下午 outside quotes and brackets, or an elapsed [h], [m], [s]).
bool is_date_format(std::string_view code);

// A number under the code: "1,234.50", "12.5%", "2024-01-31".
// General shows at most 11 characters ("1.23457E+11").
// Throws xl::Error when the code cannot be read (an unclosed quote or
// bracket, a condition without a number).
std::string display_number(double value, std::string_view code);
// A number under a code that shows it as General alone ("General", "", "@")
// in at most width characters besides the sign, as a column narrower than
// the standard one shows it: fewer decimals, then scientific ("3.1416",
// "1.2E+11"). nullopt for any other code. The text may still be longer
// than width when not even the scientific form fits.
std::optional<std::string> display_general(double value, std::string_view code, int width);
// A number as formulas turn it into text (&, CONCATENATE, LEN, LEFT): in
// the General form without a column's width, to 15 significant digits, as
// plain digits while they are at most 20 characters below 1 or the number
// is below 1E+20 ("1000000000000000", "0.000001"), else scientific with a
// signed exponent of at least two digits ("1E+20", "1.5E-21").
std::string number_as_text(double value);
// A text value: the text section of the code (the fourth, or a lone
// section holding "@") with "@" replaced by the text; otherwise the text
// itself. Throws as display_number does.
std::string display_text(std::string_view value, std::string_view code);
// TRUE / FALSE, whatever the code. Error values ("#N/A") show as they are.
std::string display_boolean(bool value);

}  // namespace xl
