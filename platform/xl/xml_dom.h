#pragma once
// Helpers for the parts we keep as documents.

#include <pugixml.hpp>

#include <initializer_list>
#include <string>
#include <string_view>

namespace xl::xml {

// Parses a part into doc once xml_scan's check_document found it
// well-formed (so no document deeper than max_depth is ever built); throws
// Malformed otherwise.
void load(pugi::xml_document& doc, std::string_view text);

// The child `name` of parent, created when missing at the place the
// schema's sequence `order` gives it.
pugi::xml_node ordered_child(pugi::xml_node parent, std::string_view name, std::initializer_list<std::string_view> order);

// Sets (creating) an attribute.
template <typename T>
void set_attribute(pugi::xml_node node, const char* name, T value) {
    auto attribute = node.attribute(name);
    if (!attribute) attribute = node.append_attribute(name);
    attribute.set_value(value);
}

std::string to_string(const pugi::xml_node& node);
std::string to_string(const pugi::xml_document& doc);

}  // namespace xl::xml
