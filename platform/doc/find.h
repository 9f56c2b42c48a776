#pragma once
// Matching find text in a paragraph's text and replacing the matches in
// the runs that hold them.

#include "doc/doc.h"

#include <pugixml.hpp>

#include <string_view>
#include <vector>

namespace doc {

struct Match {
    std::size_t begin = 0, end = 0;  // byte offsets, end exclusive
};

// Non-overlapping, non-empty matches of find in text, left to right.
// Throws Error for wildcard syntax outside the supported subset.
std::vector<Match> find_all(std::string_view text, std::string_view find, Find how);

// Replaces the matches in paragraph p's runs; returns how many.
int replace_in_paragraph(pugi::xml_node p, std::string_view find, std::string_view replacement, Find how);

}  // namespace doc
