#include "engine/fit_to_page.h"

#include <cmath>
#include <exception>
#include <string>
#include <vector>

namespace communit {

namespace {

constexpr double kPointsPerCm = 28.35;

// The house style's margins, in centimetres.
constexpr double kLeftCm = 2.0;
constexpr double kRightCm = 1.4;
constexpr double kTopCm = 1.8;
constexpr double kBottomCm = 1.4;
constexpr double kHeaderFooterCm = 1.3;

constexpr int kPaperA4 = 9;
constexpr int kPortrait = 1;
constexpr int kLandscape = 2;
constexpr int kNoComments = -4142;
constexpr int kAutomaticPageNumber = -4105;
constexpr int kDownThenOver = 1;

// Wider than this (summed whole points of the columns) prints landscape.
constexpr float kLandscapeWidth = 700;
// The heading rows are found among the first rows of column A.
constexpr int kHeadingSearchRows = 10;
// A last page holding fewer rows than this is folded into the others.
constexpr int kShortLastPage = 3;

// Each column's width in points, its fraction dropped, summed as the
// original summed them (single precision).
float printed_width(xl::Worksheet& sheet, int last_column) {
    float total = 0;
    for (int c = 1; c <= last_column; ++c)
        total += static_cast<float>(std::trunc(sheet.range(sheet.cells(1, c), sheet.cells(2, c)).width()));
    return total;
}

// The first of rows 1..10 whose cell in column A is filled, 0 when none is.
int first_filled_row(xl::Worksheet& sheet) {
    for (int n = 1; n <= kHeadingSearchRows; ++n)
        if (sheet.cells(n, 1).interior_color() != xl::no_fill_color) return n;
    return 0;
}

// A last page of only a few rows goes into the pages before it: as many
// pages tall as there are breaks.
void fold_short_last_page(xl::Worksheet& sheet, int last_row) {
    const std::vector<int> breaks = sheet.horizontal_page_breaks();
    if (breaks.empty() || last_row - breaks.back() >= kShortLastPage) return;
    xl::PageSetup setup = sheet.page_setup();
    setup.fit_to_pages_wide = 1;
    setup.fit_to_pages_tall = static_cast<int>(breaks.size());
    sheet.set_page_setup(setup);
}

}  // namespace

double CmToPoints(double cm) { return cm * kPointsPerCm; }

void FitToPaper(xl::Worksheet& sheet) {
    const xl::Range used = sheet.used_range();
    const int last_column = used.last_column();
    const int last_row = used.last_row();

    xl::PageSetup setup = sheet.page_setup();
    setup.paper_size = kPaperA4;
    setup.orientation = printed_width(sheet, last_column) > kLandscapeWidth ? kLandscape : kPortrait;
    setup.left_margin = CmToPoints(kLeftCm);
    setup.right_margin = CmToPoints(kRightCm);
    setup.top_margin = CmToPoints(kTopCm);
    setup.bottom_margin = CmToPoints(kBottomCm);
    setup.header_margin = CmToPoints(kHeaderFooterCm);
    setup.footer_margin = CmToPoints(kHeaderFooterCm);
    setup.print_headings = false;
    setup.print_gridlines = false;
    setup.print_comments = kNoComments;
    setup.black_and_white = true;
    setup.center_horizontally = true;
    setup.center_vertically = false;
    setup.draft = false;
    setup.first_page_number = kAutomaticPageNumber;
    setup.order = kDownThenOver;
    // One page wide, as many pages tall as needed.
    setup.zoom.reset();
    setup.fit_to_pages_wide = 1;
    setup.fit_to_pages_tall = 0;
    // The rows down to the first coloured one head every page; a sheet
    // coloured from row 1, or not at all, keeps its titles.
    if (const int heading = first_filled_row(sheet); heading > 1) {
        setup.print_title_rows = "$1:$" + std::to_string(heading);
        setup.print_title_columns.clear();
    }
    sheet.set_page_setup(setup);

    // The automatic breaks laid out afresh for the new set-up.
    sheet.set_display_automatic_page_breaks(false);
    sheet.set_display_automatic_page_breaks(true);
    try {
        fold_short_last_page(sheet, last_row);
    } catch (const std::exception&) {
        // The fold is a refinement: the sheet prints without it.
    }
    sheet.set_display_automatic_page_breaks(false);
}

void FitAndPrint(xl::Worksheet& sheet) {
    try {
        FitToPaper(sheet);
        sheet.print_out();
    } catch (const std::exception&) {
        // Printing several sheets goes on with the next one: nothing is told.
    }
}

void FitAndPreview(xl::Worksheet& sheet) {
    FitToPaper(sheet);
    sheet.print_preview();
}

}  // namespace communit
