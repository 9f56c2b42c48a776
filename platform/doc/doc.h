#pragma once
// The word-processor model the letters are merged with: a .docx package
// opened or created, its body's paragraphs and tables, find and replace
// over the body, copying one body into another, page breaks, saving.
// Parts of the package we do not model (headers, footers, media, settings)
// are written back as they were read.

#include "os/failure.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_node;
struct xml_node_struct;
}

namespace doc {

// Like the word processor, the layer words most of its messages for the
// user, in Chinese: a message on its own is such a text (kind stated). A
// document that cannot be read or written says the kind instead (damaged,
// read-only, disk full, ...), and its text is for the trace.
struct Error : os::Failure {
    explicit Error(const std::string& message) : Failure(os::FailureKind::stated, message) {}
    Error(os::FailureKind kind, const std::string& message, std::filesystem::path file = {})
        : Failure(kind, message, std::move(file)) {}
};

class Document;

// One table of a document's body. A handle: it stays valid while its
// document lives and the table is not removed from the body.
// Rows and cells count from 1, cells by their place in the row as the
// word processor counts them (a cell spanning columns is one cell).
class Table {
public:
    int row_count() const;
    // The widest row's cell count (or the grid's column count if larger).
    int column_count() const;
    // False for places no cell occupies: beyond a short row, or under a
    // cell merged down from above.
    bool has_cell(int row, int column) const;
    // The cell's paragraphs joined with "\n"; throws for a missing cell.
    std::string cell_text(int row, int column) const;
    // Replaces the cell's content by text; "\n" starts a new paragraph. The
    // first paragraph's and first run's formatting stay.
    void set_cell_text(int row, int column, std::string_view text);
    // Inserts one empty row below row, formatted as that row.
    void insert_row_below(int row);

private:
    friend class Document;
    explicit Table(pugi::xml_node_struct* node) : node_(node) {}
    pugi::xml_node tr(int row) const;
    pugi::xml_node tc(int row, int column) const;

    pugi::xml_node_struct* node_;  // the table element, owned by the document
};

// How find text is matched. Literal text ignores ASCII letter case unless
// match_case is set. Wildcards: "*" any run of characters (as few as
// possible), "?" one character, "\" takes the next character literally,
// everything else literal; wildcard matching respects case.
struct Find {
    bool match_case = false;
    bool wildcards = false;
};

class Document {
public:
    // Opens a .docx; throws Error naming the file when it is not one.
    static Document open(const std::filesystem::path& path);
    // A new blank document: A4 portrait, default styles, no path yet.
    static Document create();
    // A new document with an empty body that shares the package of model:
    // its styles, numbering, headers, footers, media and page setup. Bodies
    // copied between such documents keep all their references.
    static Document blank_like(const Document& model);

    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    // Where the document was opened from or last saved to (empty if never).
    const std::filesystem::path& path() const;

    // Texts of the paragraphs directly in the body (not in tables), tabs as
    // "\t", line breaks as "\n", page breaks as "\f".
    std::vector<std::string> paragraphs() const;
    // The body's tables in order (top level only).
    std::vector<Table> tables();
    // Every paragraph of the body, tables included, one per line.
    std::string text() const;

    // Replaces every match of find in the body's paragraphs by replacement,
    // left to right, and returns how many were replaced. A match may span
    // runs of different formatting; the replacement takes the formatting of
    // the match's first run. Matches never span paragraphs. Both texts are
    // literal (no special codes); "\n" in the replacement is a line break
    // and "\t" a tab.
    int replace_all(std::string_view find, std::string_view replacement, Find how = {});

    // Appends a copy of from's body (without its page setup). References
    // the copy needs (pictures, links, styles, numbering) are brought along.
    void append_body(const Document& from);
    // Empties the body, keeping the page setup.
    void clear_body();
    // Appends a page break at the end of the body.
    void insert_page_break();

    // Writes the package to a temporary file beside the target and renames
    // it over the target, so a failed save leaves the old file whole.
    void save();
    void save_as(const std::filesystem::path& path);

    struct Impl;

private:
    friend class Table;
    friend class Builder;
    explicit Document(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace doc
