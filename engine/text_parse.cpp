#include "engine/text_parse.h"

#include "text/text.h"

#include <algorithm>
#include <cstdint>

namespace communit {

namespace {

std::size_t count_of(std::string_view s, char c) { return std::size_t(std::count(s.begin(), s.end(), c)); }

// "y-m-d" with the missing day made the first of the month.
std::optional<double> split_date(std::string s, std::size_t dashes, bool given_ends_in_dash) {
    if (dashes == 2 && given_ends_in_dash) s += "1";
    if (dashes == 1) s += "-1";
    const std::vector<std::string> parts = SplitText(s, "-");
    if (parts.size() < 3) return std::nullopt;
    const auto year = text::try_str_to_int(parts[0]);
    const auto month = text::try_str_to_int(parts[1]);
    const auto day = text::try_str_to_int(parts[2]);
    if (!year || !month || !day) return std::nullopt;
    return text::encode_date(int(*year), int(*month), int(*day));
}

}  // namespace

std::optional<double> TextToDate(std::string_view s) {
    if (s.find_first_of("./-") != std::string_view::npos) return ParseDateSep(s);
    if (s.find("年") != std::string_view::npos && s.find("月") != std::string_view::npos) return ParseDateCn(s);
    if (IsDigits(s) && s.size() == 8) return DigitsToDate(s);
    return std::nullopt;
}

std::optional<double> ParseDateSep(std::string_view given) {
    std::string s = text::replace_all(text::replace_all(given, ".", "-"), "/", "-");
    std::erase(s, ' ');
    const std::size_t dashes = count_of(s, '-');
    return split_date(s, dashes, !s.empty() && s.back() == '-');
}

std::optional<double> ParseDateCn(std::string_view given) {
    std::string s(given);
    std::erase(s, ' ');
    for (std::string_view sep : {"/", ".", "年", "月"}) s = text::replace_all(s, sep, "-");
    s = text::replace_all(s, "日", "");
    std::string bare = s;
    std::erase(bare, '-');
    // Counted in code page 936 bytes: 年, 月 and 日 are two each.
    const std::size_t removed = text::gbk_length(given) - text::gbk_length(bare);
    return split_date(s, removed, !given.empty() && given.back() == '-');
}

std::optional<double> DigitsToDate(std::string_view s) {
    if (s.size() < 8 || !IsDigits(s.substr(0, 8))) return std::nullopt;
    const auto part = [&](std::size_t at, std::size_t n) { return int(*text::try_str_to_int(s.substr(at, n))); };
    return text::encode_date(part(0, 4), part(4, 2), part(6, 2));
}

bool IsDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string JetKey(std::string_view text) { return text::upper_ascii(JetTrim(text)); }

std::string_view JetTrim(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// FNV-1a over the trimmed bytes in upper case.
std::size_t JetKeyHash::operator()(std::string_view text) const {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : JetTrim(text)) hash = (hash ^ static_cast<unsigned char>(text::upper_ascii(c))) * 1099511628211ull;
    return static_cast<std::size_t>(hash);
}

std::string LeftChars(std::string_view s, int n) { return std::string(LeftCharsView(s, n)); }

std::string_view LeftCharsView(std::string_view s, int n) {
    std::size_t at = 0;
    for (int i = 0; i < n && at < s.size(); ++i) {
        ++at;
        while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;
    }
    return s.substr(0, at);
}

std::vector<std::string> SplitText(std::string_view s, std::string_view separator) {
    std::vector<std::string> parts;
    for (std::size_t at; !separator.empty() && (at = s.find(separator)) != std::string_view::npos;) {
        if (at > 0) parts.push_back(text::trim(s.substr(0, at)));
        s.remove_prefix(at + separator.size());
    }
    if (!s.empty()) parts.emplace_back(s);
    return parts;
}

}  // namespace communit
