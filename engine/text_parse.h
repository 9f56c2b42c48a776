#pragma once
// Date texts as auditors type them into a voucher sheet, and the comma
// lists the sheet builders and the copier take.

#include "text/text.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace communit {

// A date text to an OLE date serial: "2012-3-5", "2012.03.05", "2012/3/5",
// "2012-03" (the first), "2012年3月5日", "20120305". nullopt when the text
// matches no form or names no real day: the caller keeps what was typed.
std::optional<double> TextToDate(std::string_view text);

// The steps of TextToDate, each nullopt on failure.
// Year, month and day separated by ".", "/" or "-" (blanks ignored).
std::optional<double> ParseDateSep(std::string_view text);
// The same with 年 and 月 (and 日) as separators.
std::optional<double> ParseDateCn(std::string_view text);
// yyyymmdd.
std::optional<double> DigitsToDate(std::string_view text);
// Every character a decimal digit (true for the empty text).
bool IsDigits(std::string_view text);

// A text as Jet's trim() and "=" see it: spaces off both ends, ASCII letters
// in one case (upper). The one key of a program's look-up that stands for a
// statement's comparison (UCASE(trim(...)) or a join on trimmed codes):
// paper names, paper codes, account codes.
std::string JetKey(std::string_view text);
// Spaces off both ends (Jet's trim()), a part of text.
std::string_view JetTrim(std::string_view text);

// Maps whose keys compare as JetKey's do, looked up by any text with no key
// made: a bulk import's look-ups, row after row.
struct JetKeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const;
};
struct JetKeyEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return text::iequals(JetTrim(a), JetTrim(b)); }
};
template <class T>
using JetKeyMap = std::unordered_map<std::string, T, JetKeyHash, JetKeyEqual>;

// The first n characters (not bytes) of a text, as Jet's left().
std::string LeftChars(std::string_view text, int n);
std::string_view LeftCharsView(std::string_view text, int n);  // the same, a part of text

// The parts of text between separators: empty parts are skipped, the
// others trimmed, except the last, which is kept as it stands.
std::vector<std::string> SplitText(std::string_view text, std::string_view separator);

}  // namespace communit
