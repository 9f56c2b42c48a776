#pragma once
// The values a workbook's XML writes in its attributes and cells: numbers,
// indexes, flags and dates, read as the format writes them (blanks around
// them allowed). A value that is not one ("abc", an index past 32 bits, a
// 13th month) is refused as xml::Malformed, never read as another value.

#include <pugixml.hpp>

#include <cstdint>
#include <string_view>

namespace xl::xml {

double to_double(std::string_view text);
// An index or count; 0 for an attribute a tag lacks (a null view).
std::uint32_t to_index(std::string_view text);
// A row or column number; digits beyond the range read as out of range
// (the largest value, or -1 negative), never as a wrapped number.
long long to_long(std::string_view text);
// "1", "true", "0", "false"; false for an attribute a tag lacks (a null
// view).
bool to_bool(std::string_view text);
// "2024-01-31" or "2024-01-31T10:00:00[.fff][Z]" (a t="d" cell) -> date
// serial.
double iso_date(std::string_view text);

// The same for the attributes of a part read as a document.
double number_attribute(pugi::xml_attribute attribute, double fallback);
std::uint32_t index_attribute(pugi::xml_attribute attribute);
bool flag_attribute(pugi::xml_attribute attribute);

}  // namespace xl::xml
