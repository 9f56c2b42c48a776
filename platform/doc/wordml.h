#pragma once
// WordprocessingML pieces shared by the document, the find and the copy:
// a paragraph's text runs, writing text into a run, the body.
// Parts use the conventional prefixes (w:, r:, wp:), checked on open.

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace doc::wordml {

bool named(pugi::xml_node node, std::string_view name);

// The w:t elements that make up paragraph p's own text, in order: not
// those of nested paragraphs (text boxes) nor of deleted revisions.
std::vector<pugi::xml_node> text_nodes(pugi::xml_node p);
// p's own text with tabs as "\t", line breaks as "\n", page breaks as "\f".
std::string paragraph_text(pugi::xml_node p);
// Every paragraph under node that is not inside a text box, in order.
std::vector<pugi::xml_node> paragraphs_under(pugi::xml_node node);

// Sets the text of the w:t element t; "\t" and "\n" in text become tab
// and break elements beside it in the same run. Returns the last element
// written.
pugi::xml_node set_text(pugi::xml_node t, std::string_view text);
// Appends a run holding text to paragraph p, formatted by a copy of rpr
// (when not empty).
void append_run(pugi::xml_node p, std::string_view text, pugi::xml_node rpr);

// Removes the children of parent for which drop(child) is true.
template <class Drop>
void remove_children_if(pugi::xml_node parent, Drop&& drop) {
    for (auto child = parent.first_child(); child;) {
        auto next = child.next_sibling();
        if (drop(child)) parent.remove_child(child);
        child = next;
    }
}

// The w:body of a main document part.
pugi::xml_node body(pugi::xml_document& document);
// The body's final section properties (the page setup), or an empty node.
pugi::xml_node final_section(pugi::xml_node body);
// Adds a new child, or a copy of one, to the body before its final
// section properties.
pugi::xml_node append_block(pugi::xml_node body, const char* name);
pugi::xml_node append_block(pugi::xml_node body, pugi::xml_node copy);

}  // namespace doc::wordml
