/*
 * Converts UTF-8 to and from code page 936 through one iconv converter per direction and thread,
 * and measures or cuts UTF-8 text by the byte count its GBK form would have. Each character is
 * converted on its own to learn its width, in gbk_length and in gbk_cut_position, which both
 * gbk_cut and gbk_rest use. It also formats and parses numbers in the old runtime's manner, trims,
 * cases, splits and replaces bytes, and joins stored paths. Dates go from DateTime to an OLE
 * serial through era-based day arithmetic shifted to 1899-12-30, and back through decode_date into
 * the formatters.
 */
#include "text/text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

namespace text {

namespace {

// One iconv descriptor per direction and thread; iconv state is not shared.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        // iconv_open reports an unsupported pair as (iconv_t)-1; throwing here means no Converter
        // ever holds an invalid descriptor for the destructor to close.
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw Error(std::string("no code page conversion ") + from + " -> " + to);
        }
    }
    ~Converter() { iconv_close(cd_); }
    // Copies are forbidden because two objects would close the same descriptor.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as it can; on a character it cannot take, calls
    // on_bad(input, output) which must consume input and may append output.
    template <typename OnBad>
    std::string run(std::string_view in, OnBad on_bad) {
        // Resets the shift state so a run interrupted by a bad character or an exception cannot
        // leak state into this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        out.reserve(in.size() * 2 + 4);
        char buf[4096];
        char* src = const_cast<char*>(in.data());
        size_t left = in.size();
        while (left > 0) {
            char* dst = buf;
            size_t room = sizeof buf;
            // iconv advances src and dst and lowers left and room; whatever it produced is
            // appended even when it stopped early.
            size_t rc = iconv(cd_, &src, &left, &dst, &room);
            out.append(buf, dst - buf);
            // E2BIG only means the 4096-byte buffer is full, so the loop just drains it again; any
            // other error leaves src at a bad or truncated sequence, and on_bad must consume at
            // least one byte or the loop never ends.
            if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
                on_bad(src, left, out);
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

private:
    iconv_t cd_;
};

Converter& to_gbk_converter() {
    // thread_local gives each thread its own descriptor, built on first use and closed when that
    // thread ends.
    thread_local Converter c("CP936", "UTF-8");
    return c;
}

Converter& from_gbk_converter() {
    thread_local Converter c("UTF-8", "CP936");
    return c;
}

// Width of a UTF-8 character from its lead byte; a continuation byte or invalid lead counts as 1
// so walks always move forward. Example: 0xE4 gives 3.
std::size_t utf8_char_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

std::size_t gbk_char_length(std::string_view one_char) {
    // Single bytes are taken as 1 without converting; a longer character GBK cannot hold becomes
    // "?" and so counts 1. Example: "中" (3 UTF-8 bytes) gives 2.
    if (one_char.size() == 1) return 1;
    return to_gbk(one_char).size();
}

// Covers space and every control byte; the unsigned cast keeps bytes 0x80 and above from counting
// as blank.
bool is_blank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Days from 1899-12-30 to the civil date (proleptic Gregorian).
long long days_from_civil(int y, int m, int d) {
    // Shifts to a March-based year so the leap day falls at the year's end; an era is 400 years of
    // 146097 days, and 719468 moves day 0 from 0000-03-01 to 1970-01-01. Traced: 1970-01-01 gives
    // 0 + 25569 = 25569, and 1899-12-30 gives 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    constexpr long long unix_to_ole = 25569;  // 1970-01-01 as an OLE serial
    return era * 146097 + static_cast<long long>(doe) - 719468 + unix_to_ole;
}

void civil_from_days(long long ole_days, int& y, int& m, int& d) {
    // The inverse of days_from_civil: z counts days from 0000-03-01. Serial 0 comes back as
    // 1899-12-30.
    long long z = ole_days - 25569 + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Expects month 1 to 12; callers check the month first.
int days_in_month(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

double local_now(bool date_only) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    DateTime dt{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, 0, 0, 0};
    if (!date_only) {
        dt.hour = tm.tm_hour;
        dt.minute = tm.tm_min;
        // A leap second (60) is held at 59 because encode_date_time rejects seconds above 59.
        dt.second = tm.tm_sec < 60 ? tm.tm_sec : 59;
    }
    return *encode_date_time(dt);
}

std::string date_text(const DateTime& dt) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", dt.year, dt.month, dt.day);
    return buf;
}

}  // namespace

// --- Code page 936 ------------------------------------------------------

std::string to_gbk(std::string_view utf8) {
    return to_gbk_converter().run(utf8, [](char*& src, size_t& left, std::string& out) {
        // Skips one whole UTF-8 character, clipped to the bytes left, and writes a single "?" for
        // it; a 4-byte emoji becomes one "?".
        std::size_t n = std::min(utf8_char_length(static_cast<unsigned char>(*src)), left);
        src += n;
        left -= n;
        out += '?';
    });
}

std::string from_gbk(std::string_view gbk) {
    return from_gbk_converter().run(gbk, [](char*& src, size_t& left, std::string& out) {
        // A lone lead byte at the end is half a character: drop it. Any
        // other undecodable byte shows as "?".
        if (left == 1 && is_gbk_lead(static_cast<unsigned char>(*src))) {
            ++src;
            --left;
            return;
        }
        ++src;
        --left;
        out += '?';
    });
}

// Sums per-character widths; "a中" gives 1 + 2 = 3.
std::size_t gbk_length(std::string_view utf8) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t len = std::min(utf8_char_length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        n += gbk_char_length(utf8.substr(i, len));
        i += len;
    }
    return n;
}

namespace {
// Position in utf8 where the whole characters within max_bytes end.
std::size_t gbk_cut_position(std::string_view utf8, std::size_t max_bytes) {
    // Returns a UTF-8 byte offset, stopping before the first character that would pass max_bytes.
    // Example "a中b" with max 2: "a" takes 1, "中" would make 3, so the offset is 1; gbk_cut gives
    // "a" and gbk_rest gives "中b". A max of 0 gives 0.
    std::size_t bytes = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t len = std::min(utf8_char_length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        std::size_t w = gbk_char_length(utf8.substr(i, len));
        if (bytes + w > max_bytes) break;
        bytes += w;
        i += len;
    }
    return i;
}
}  // namespace

std::string gbk_cut(std::string_view utf8, std::size_t max_bytes) {
    return std::string(utf8.substr(0, gbk_cut_position(utf8, max_bytes)));
}

std::string gbk_rest(std::string_view utf8, std::size_t max_bytes) {
    return std::string(utf8.substr(gbk_cut_position(utf8, max_bytes)));
}

std::size_t gbk_bytes_found(std::string_view gbk_a, std::string_view gbk_b) {
    std::size_t found = 0;
    // Steps through a by GBK characters, two bytes after a lead byte; each occurrence in a counts,
    // so a = "AA" and b = "A" give 2.
    for (std::size_t p = 0; p < gbk_a.size();) {
        const std::size_t width = is_gbk_lead(static_cast<unsigned char>(gbk_a[p])) ? 2 : 1;
        if (gbk_b.find(gbk_a.substr(p, width)) != std::string_view::npos) found += width;
        p += width;
    }
    return found;
}

// --- The old runtime's conversions ---------------------------------------

std::string float_to_str(double value) {
    // Handled first because %e would print "nan" or "inf".
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (value == 0) return "0";

    // 15 significant digits, rounded once; the exponent comes from the
    // rounded digits so 999999999999999.9 becomes 1E15.
    char buf[40];
    // %.14e rounds to 15 significant digits once, and the exponent is read after rounding:
    // 999999999999999.9 prints as 1.00000000000000e+15, so the digits shrink to "1" and the text
    // is "1E15".
    std::snprintf(buf, sizeof buf, "%.14e", value);
    std::string s(buf);
    const bool negative = s[0] == '-';
    if (negative) s.erase(0, 1);
    const std::size_t e = s.find('e');
    const int exponent = std::stoi(s.substr(e + 1));
    std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out;
    // Traced: 1234.5 has exponent 3 and digits "12345", giving "1234.5"; 100 gives digits "1"
    // padded to "100"; 0.000123 (exponent -4) gives "0.000123"; 1.5e-6 (exponent -6) gives
    // "1.5E-6".
    if (exponent >= 15 || exponent < -5) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += "E" + std::to_string(exponent);
    } else if (exponent < 0) {
        out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        const std::size_t int_digits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= int_digits) {
            out = digits + std::string(int_digits - digits.size(), '0');
        } else {
            out = digits.substr(0, int_digits) + "." + digits.substr(int_digits);
        }
    }
    return negative ? "-" + out : out;
}

std::optional<double> try_str_to_float(std::string_view s) {
    std::string t = trim(s);
    std::string_view v = t;
    // from_chars rejects a leading "+", so one is removed here; text that is only blanks is then
    // empty and gives nullopt.
    if (!v.empty() && v[0] == '+') v.remove_prefix(1);
    if (v.empty()) return std::nullopt;
    // The character filter also rejects "inf", "nan" and similar words that from_chars would
    // accept.
    for (char c : v) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' ||
              c == 'E')) {
            return std::nullopt;
        }
    }
    double value = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // Out-of-range values and trailing text both give nullopt.
    if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    return value;
}

double str_to_float_def(std::string_view s, double fallback) {
    return try_str_to_float(s).value_or(fallback);
}

std::optional<long long> try_str_to_int(std::string_view s) {
    std::string t = trim(s);
    std::string_view v = t;
    if (!v.empty() && v[0] == '+') v.remove_prefix(1);
    if (v.empty()) return std::nullopt;
    long long value = 0;
    // Base 10 only; "1.5" stops at the point and so fails the end check, and overflow gives
    // nullopt.
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    return value;
}

long long str_to_int_def(std::string_view s, long long fallback) {
    return try_str_to_int(s).value_or(fallback);
}

std::string trim_left(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size() && is_blank(s[b])) ++b;
    return std::string(s.substr(b));
}

std::string trim_right(std::string_view s) {
    std::size_t e = s.size();
    while (e > 0 && is_blank(s[e - 1])) --e;
    return std::string(s.substr(0, e));
}

std::string trim(std::string_view s) { return std::string(trim_view(s)); }

// Returns a view into s, valid only while the caller's text lives.
std::string_view trim_view(std::string_view s) {
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    return s;
}

std::string upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper_ascii(c);
    return out;
}

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool iequals(std::string_view a, std::string_view b) {
    // The four-iterator form also requires equal lengths.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return upper_ascii(x) == upper_ascii(y); });
}

// Empty input gives no lines; "a\n\nb" gives "a", "", "b"; "a\n" gives only "a".
std::vector<std::string_view> split_lines(std::string_view s) {
    std::vector<std::string_view> lines;
    while (!s.empty()) {
        const std::size_t end = s.find('\n');
        std::string_view line = s.substr(0, end);
        s = end == std::string_view::npos ? std::string_view{} : s.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(s);
    std::string out;
    std::size_t pos = 0;
    // Matches do not overlap and the search resumes after each hit: replacing "aa" in "aaa" by "b"
    // gives "ba".
    for (std::size_t hit; (hit = s.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
        out.append(s.substr(pos, hit - pos));
        out.append(to);
    }
    out.append(s.substr(pos));
    return out;
}

// --- OLE dates ------------------------------------------------------------

std::optional<double> encode_date(int year, int month, int day) {
    // The month is checked before days_in_month so its table is never indexed out of range.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) {
        return std::nullopt;
    }
    return static_cast<double>(days_from_civil(year, month, day));
}

std::optional<double> encode_date_time(const DateTime& dt) {
    auto date = encode_date(dt.year, dt.month, dt.day);
    if (!date) return std::nullopt;
    if (dt.hour < 0 || dt.hour > 23 || dt.minute < 0 || dt.minute > 59 || dt.second < 0 || dt.second > 59 ||
        dt.millisecond < 0 || dt.millisecond > 999) {
        return std::nullopt;
    }
    // The time as a fraction of a day: 12:00 gives 0.5.
    double time = (((dt.hour * 60.0 + dt.minute) * 60.0 + dt.second) * 1000.0 + dt.millisecond) / 86400000.0;
    // Before 1899-12-30 the time of day still counts forward from midnight.
    return *date < 0 ? *date - time : *date + time;
}

DateTime decode_date(double serial) {
    // trunc goes toward zero, so -1.25 splits into day -1 and 0.25 of a day, which is 06:00.
    long long days = static_cast<long long>(std::trunc(serial));
    long long ms = std::llround(std::fabs(serial - static_cast<double>(days)) * 86400000.0);
    // Rounding to milliseconds can reach a whole day (0.9999999999 gives 86400000 ms); that
    // becomes midnight of the next day, or of the day before for negative serials.
    if (ms >= 86400000) {
        ms -= 86400000;
        days += serial < 0 ? -1 : 1;
    }
    DateTime dt;
    civil_from_days(days, dt.year, dt.month, dt.day);
    dt.hour = static_cast<int>(ms / 3600000);
    dt.minute = static_cast<int>(ms / 60000 % 60);
    dt.second = static_cast<int>(ms / 1000 % 60);
    dt.millisecond = static_cast<int>(ms % 1000);
    return dt;
}

double today() { return local_now(true); }

double now() { return local_now(false); }

std::string format_date(double serial) { return date_text(decode_date(serial)); }

std::string format_date_time(double serial) { return format_date_time(decode_date(serial)); }

std::string format_date_time(const DateTime& dt) {
    // Milliseconds are neither checked here nor printed.
    if (dt.hour == 0 && dt.minute == 0 && dt.second == 0) return date_text(dt);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", dt.year, dt.month, dt.day, dt.hour, dt.minute,
                  dt.second);
    return buf;
}

// --- Paths -------------------------------------------------------------

std::filesystem::path stored_path(std::string_view stored) {
    return std::filesystem::path(replace_all(stored, "\\", "/"));
}

// Name's leading separators are dropped so it cannot turn the result into an absolute path. Folder
// keeps a lone "/" as the root. Example "C:\data\" and "\a.xls" give "C:/data/a.xls", and "/" with
// "a" gives "/a".
std::filesystem::path join_path(std::string_view folder, std::string_view name) {
    std::string f = replace_all(folder, "\\", "/");
    std::string n = replace_all(name, "\\", "/");
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    while (!n.empty() && n.front() == '/') n.erase(0, 1);
    if (f.empty()) return std::filesystem::path(n);
    if (n.empty()) return std::filesystem::path(f);
    return std::filesystem::path(f == "/" ? f + n : f + "/" + n);
}

}  // namespace text
