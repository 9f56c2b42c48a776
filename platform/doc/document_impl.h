#pragma once
// What a Document holds: its package and the name of its main part.

#include "doc/doc.h"
#include "doc/package.h"

namespace doc {

struct Document::Impl {
    Package package;
    std::string main;  // the main document part, e.g. "word/document.xml"
    std::filesystem::path path;

    pugi::xml_document& main_xml() { return package.xml(main); }
    pugi::xml_node body();
};

// Brings the relationships, styles and numbering that copied body content
// refers to from one package into another and rewrites the references.
void carry_references(Document::Impl& from, Document::Impl& to, const std::vector<pugi::xml_node>& copied);

// The parts of a new blank document.
Package blank_package();

}  // namespace doc
