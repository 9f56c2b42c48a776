#pragma once
// Printing a worksheet through Qt: the sheet's page set-up (paper,
// orientation, margins, fit to one page wide, title rows repeated) laid
// onto a QPrinter, the used range drawn page by page.

#include <filesystem>
#include <vector>

class QPrinter;
class QWidget;

namespace xl {
class Worksheet;
}

namespace host {

// The body rows of one printed page (title rows come on top of each).
struct PageRows {
    int first_row = 0;
    int last_row = 0;
    bool operator==(const PageRows&) const = default;
};

// Rows title_rows+1 .. row_heights.size() (row_heights[0] is row 1) split
// into pages of at most page_height points, each page also carrying the
// title rows' height; a row taller than a page gets a page of its own.
std::vector<PageRows> paginate(const std::vector<double>& row_heights, double page_height, int title_rows);

// Lays the sheet out on the printer and draws it; returns the page count.
int render_worksheet(xl::Worksheet& sheet, QPrinter& printer);

// The print dialog (or the preview) and the print, for the window.
void print_worksheet(xl::Worksheet& sheet, bool preview, QWidget* parent);

// The sheet as a PDF file (batch runs and tests); returns the page count.
int print_to_pdf(xl::Worksheet& sheet, const std::filesystem::path& file);

}  // namespace host
