#pragma once
// Text rules the system inherits from its Windows origin: code page 936
// (GBK) byte counting, the old runtime's number and date conversions, and
// paths stored with "\" separators. Everything inside is UTF-8; GBK bytes
// appear only where the rules count or compare them.

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace text {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// --- Code page 936 ------------------------------------------------------

// UTF-8 -> GBK bytes. A character GBK cannot hold becomes "?", as the
// Windows ANSI conversion does.
std::string to_gbk(std::string_view utf8);
// GBK bytes -> UTF-8. A lone lead byte at the end (a cut inside a
// character) is dropped.
std::string from_gbk(std::string_view gbk);

// Byte length of the text in code page 936 (a Chinese character is 2).
std::size_t gbk_length(std::string_view utf8);

// The longest prefix of whole characters whose GBK length is at most
// max_bytes. Never splits a character.
std::string gbk_cut(std::string_view utf8, std::size_t max_bytes);

// The characters max_bytes..: what remains after gbk_cut (whole characters).
std::string gbk_rest(std::string_view utf8, std::size_t max_bytes);

// Lead byte of a double-byte character in code page 936.
inline bool is_gbk_lead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// The similarity walk of the name and header scores: how many bytes of the
// GBK text a belong to characters that occur in the GBK text b (a plain
// byte search, as the old scores did), a double-byte character counting 2.
std::size_t gbk_bytes_found(std::string_view gbk_a, std::string_view gbk_b);

// --- The old runtime's conversions ---------------------------------------

// General number text: up to 15 significant digits, no trailing zeros,
// exponent form ("1E15", "1.5E-5") outside [1E-5, 1E15).
std::string float_to_str(double value);

// Whole text is a number (blanks around allowed, "," not): the value.
std::optional<double> try_str_to_float(std::string_view s);
double str_to_float_def(std::string_view s, double fallback);
std::optional<long long> try_str_to_int(std::string_view s);
long long str_to_int_def(std::string_view s, long long fallback);

// Removes leading and trailing characters <= 0x20 (the old Trim).
std::string trim(std::string_view s);
std::string_view trim_view(std::string_view s);  // the same, a part of s
std::string trim_left(std::string_view s);
std::string trim_right(std::string_view s);

// Upper/lower case of ASCII letters only; other bytes stay.
std::string upper_ascii(std::string_view s);
std::string lower_ascii(std::string_view s);
inline char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// Equal without regard to ASCII case.
bool iequals(std::string_view a, std::string_view b);

// The lines of a text: split at "\n", a "\r" before it dropped; no line
// after a final "\n".
std::vector<std::string_view> split_lines(std::string_view s);

// Replaces every occurrence of from (non-empty) by to.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);

// --- OLE dates: days since 1899-12-30, the fraction is the time of day ----

struct DateTime {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Years 1 to 9999 with a real calendar day and a real time of day; other
// input gives nullopt (the old TryEncodeDate).
std::optional<double> encode_date(int year, int month, int day);
std::optional<double> encode_date_time(const DateTime& dt);
// Serial -> date and time. Negative serials count back from 1899-12-30 with
// the time still after midnight, as OLE does.
DateTime decode_date(double serial);
// Today's date at midnight, local time.
double today();
// Now, local time.
double now();
// "yyyy-mm-dd" (the system short date form of this build).
std::string format_date(double serial);
// "yyyy-mm-dd hh:nn:ss", or just the date when the time is midnight.
std::string format_date_time(double serial);
std::string format_date_time(const DateTime& dt);

// --- Paths -------------------------------------------------------------

// Joins a stored folder text (which may use "\" and may or may not end in a
// separator) with a name: one separator between them, "\" read as "/".
std::filesystem::path join_path(std::string_view folder, std::string_view name);
// A stored path text with "\" turned into "/".
std::filesystem::path stored_path(std::string_view stored);

}  // namespace text
