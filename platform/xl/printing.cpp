// Pages of a sheet and the print hook: how the page set-up lays a sheet
// onto paper (the host draws these pages; HPageBreaks reads them) and the
// print calls that go to the host's printer.

#include "xl/book_data.h"
#include "xl/text_measure.h"
#include "xl/xl.h"

#include <algorithm>

namespace xl {
namespace {

struct Paper {
    int number;
    PaperSize size;
};
// Excel's paper numbers we know, portrait, in points.
constexpr Paper papers[] = {
    {1, {612, 792}},           // Letter
    {5, {612, 1008}},          // Legal
    {8, {841.89, 1190.55}},    // A3
    {9, {595.28, 841.89}},     // A4
    {11, {419.53, 595.28}},    // A5
};

// Excel's smallest zoom: a fit never shrinks below it.
constexpr double min_scale = 0.1;

// "$1:$4" -> 4; title rows that do not start at row 1 are not repeated.
int title_row_count(const std::string& rows) {
    const std::optional<RangeRef> ref = try_parse_range(rows);
    if (!ref || ref->first.row != 1) return 0;
    return ref->last.row;
}

double sum(const std::vector<double>& points) {
    double total = 0;
    for (double p : points) total += p;
    return total;
}

Printer& printer_of(Application& app) {
    if (!app.printer()) throw Error("没有可用的打印机");
    return *app.printer();
}

}  // namespace

PaperSize paper_points(int paper_size) {
    for (const Paper& p : papers)
        if (p.number == paper_size) return p.size;
    return papers[3].size;
}

std::vector<PageRows> paginate(const std::vector<double>& row_heights, double page_height, int title_rows) {
    double titles = 0;
    for (int r = 0; r < title_rows && r < int(row_heights.size()); ++r) titles += row_heights[r];
    std::vector<PageRows> pages;
    const int last = int(row_heights.size());
    int first = std::min(title_rows, last) + 1;
    if (first > last) return last > 0 ? std::vector<PageRows>{{1, last}} : std::vector<PageRows>{};
    double used = titles;
    for (int r = first; r <= last; ++r) {
        const double h = row_heights[r - 1];
        if (r > first && used + h > page_height) {
            pages.push_back({first, r - 1});
            first = r;
            used = titles;
        }
        used += h;
    }
    pages.push_back({first, last});
    return pages;
}

PrintLayout print_layout(Worksheet& sheet, double digit_pixels) {
    const PageSetup setup = sheet.page_setup();
    const Range used = sheet.used_range();
    PrintLayout l;
    // Pixels of 0.75 points.
    for (int c = 1; c <= used.last_column(); ++c)
        l.column_widths.push_back(column_pixels(sheet.columns(c).column_width(), digit_pixels) * 0.75);
    for (int r = 1; r <= used.last_row(); ++r) l.row_heights.push_back(sheet.cells(r, 1).height());
    PaperSize paper = paper_points(setup.paper_size);
    if (setup.orientation == 2) std::swap(paper.width, paper.height);
    l.page_width = std::max(1.0, paper.width - setup.left_margin - setup.right_margin);
    l.page_height = std::max(1.0, paper.height - setup.top_margin - setup.bottom_margin);
    l.title_rows = std::min<int>(title_row_count(setup.print_title_rows), int(l.row_heights.size()));

    const auto lay_out = [&] { l.pages = paginate(l.row_heights, l.page_height / l.scale, l.title_rows); };
    if (setup.zoom) {
        l.scale = *setup.zoom / 100.0;
        lay_out();
        return l;
    }
    const double width = sum(l.column_widths);
    if (setup.fit_to_pages_wide > 0 && width > 0)
        l.scale = std::min(1.0, setup.fit_to_pages_wide * l.page_width / width);
    const double height = sum(l.row_heights);
    if (setup.fit_to_pages_tall > 0 && height > 0)
        l.scale = std::min(l.scale, setup.fit_to_pages_tall * l.page_height / height);
    l.scale = std::max(l.scale, min_scale);
    lay_out();
    // Rows do not split across pages: shrink on until the pages fit.
    while (setup.fit_to_pages_tall > 0 && int(l.pages.size()) > setup.fit_to_pages_tall && l.scale > min_scale) {
        l.scale = std::max(min_scale, l.scale * 0.98);
        lay_out();
    }
    return l;
}

bool Worksheet::display_automatic_page_breaks() const { return data_->display_page_breaks; }
void Worksheet::set_display_automatic_page_breaks(bool on) { data_->display_page_breaks = on; }

std::vector<int> Worksheet::horizontal_page_breaks() {
    const PrintLayout layout = print_layout(*this);
    std::vector<int> breaks;
    for (std::size_t i = 1; i < layout.pages.size(); ++i) breaks.push_back(layout.pages[i].first_row);
    return breaks;
}

void Worksheet::print_out() { printer_of(book_->application()).print({this}, false); }
void Worksheet::print_preview() { printer_of(book_->application()).print({this}, true); }

void Application::print_selected_sheets() {
    Printer& printer = printer_of(*this);
    printer.print(active_workbook().sheets().selected(), false);
}

}  // namespace xl
