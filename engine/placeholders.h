#pragma once
// The header placeholders of the working-paper templates: the template
// builder writes them and generation replaces them with the project's data.
// Their code page 936 lengths decide the padding of the values.

#include <string_view>

namespace engine::placeholder {

inline constexpr std::string_view unit = "单位单位单位单位单位单位单位单";
inline constexpr std::string_view preparer = "pmqpmq  ";
inline constexpr std::string_view prepared = "1999-10-10";
inline constexpr std::string_view prepared_slashed = "1999/10/10";
inline constexpr std::string_view reviewer = "abcabc  ";
inline constexpr std::string_view reviewed = "1999-11-11";
inline constexpr std::string_view reviewed_slashed = "1999/11/11";
inline constexpr std::string_view period_end = "1997年12月31日";
inline constexpr std::string_view period = "1997年01月—1997年12月";

}  // namespace engine::placeholder
