#pragma once
// Authoring a simple document from text: paragraphs with bold, size and
// alignment, tables with a header row, A4 page setup. The letter
// templates are built with it.

#include "doc/doc.h"

#include <string>
#include <string_view>
#include <vector>

namespace doc {

enum class Align { left, center, right, justify };

struct Format {
    bool bold = false;
    double size = 0;  // points; 0 keeps the document's default
    Align align = Align::left;
};

struct TableFormat {
    bool header_row = true;         // the first row bold and repeated on each page
    std::vector<double> widths_mm;  // per column; empty: the text width shared equally
    Format cells;                   // size and alignment of every cell
};

struct PageSetup {
    bool landscape = false;  // A4 either way
    double top_mm = 25.4, bottom_mm = 25.4, left_mm = 31.7, right_mm = 31.7;
};

// Appends to the end of a document's body.
class Builder {
public:
    explicit Builder(Document& target) : target_(target) {}

    Builder& page(const PageSetup& setup);
    // "\n" in text is a line break inside the paragraph.
    Builder& paragraph(std::string_view text, const Format& format = {});
    // Rows of cell texts; short rows are filled up with empty cells.
    Builder& table(const std::vector<std::vector<std::string>>& rows, const TableFormat& format = {});
    Builder& page_break();

private:
    Document& target_;
};

}  // namespace doc
