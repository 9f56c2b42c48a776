#include "printing.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <string>

#include "ui/ui.h"
#include "xl/xl.h"

namespace host {
namespace {

// Excel paper numbers we know; anything else prints on A4.
QPageSize page_size(int paper) {
    switch (paper) {
    case 1: return QPageSize(QPageSize::Letter);
    case 8: return QPageSize(QPageSize::A3);
    case 11: return QPageSize(QPageSize::A5);
    default: return QPageSize(QPageSize::A4);
    }
}

// "$1:$4" -> 4; title rows that do not start at row 1 are not repeated.
int title_row_count(const std::string& rows) {
    const std::optional<xl::RangeRef> ref = xl::try_parse_range(rows);
    if (!ref || ref->first.row != 1) return 0;
    return ref->last.row;
}

struct Layout {
    xl::Range used;
    std::vector<double> widths;   // points, column 1 first
    std::vector<double> heights;  // points, row 1 first
    double scale = 1;
    int titles = 0;
};

Layout measure(xl::Worksheet& sheet, const xl::PageSetup& setup, const QRectF& page) {
    Layout l{sheet.used_range(), {}, {}, 1, title_row_count(setup.print_title_rows)};
    for (int c = 1; c <= l.used.last_column(); ++c) l.widths.push_back(sheet.cells(1, c).width());
    for (int r = 1; r <= l.used.last_row(); ++r) l.heights.push_back(sheet.cells(r, 1).height());
    double total = 0;
    for (double w : l.widths) total += w;
    if (!setup.zoom) {
        if (setup.fit_to_pages_wide > 0 && total > 0) l.scale = std::min(1.0, page.width() * setup.fit_to_pages_wide / total);
    } else {
        l.scale = *setup.zoom / 100.0;
    }
    l.titles = std::min<int>(l.titles, int(l.heights.size()));
    return l;
}

void draw_row(QPainter& p, xl::Worksheet& sheet, const Layout& l, int row, double y, bool gridlines) {
    double x = 0;
    const double h = l.heights[row - 1];
    for (int c = 1; c <= int(l.widths.size()); ++c) {
        const double w = l.widths[c - 1];
        if (w > 0 && h > 0) {
            const QRectF cell(x, y, w, h);
            if (gridlines) p.drawRect(cell);
            const xl::Range r = sheet.cells(row, c);
            const std::string text = r.has_formula() ? r.formula() : r.text();
            if (!text.empty()) {
                const bool numeric = !r.has_formula() && r.value().is_numeric();
                p.drawText(cell.adjusted(2, 0, -2, 0), Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft),
                           QString::fromStdString(text));
            }
        }
        x += w;
    }
}

}  // namespace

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

int render_worksheet(xl::Worksheet& sheet, QPrinter& printer) {
    const xl::PageSetup setup = sheet.page_setup();
    const QMarginsF margins(setup.left_margin, setup.top_margin, setup.right_margin, setup.bottom_margin);
    printer.setPageLayout(QPageLayout(page_size(setup.paper_size),
                                      setup.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait, margins,
                                      QPageLayout::Point));
    const QRectF page = printer.pageLayout().paintRect(QPageLayout::Point);
    const Layout l = measure(sheet, setup, page);
    const std::vector<PageRows> pages = paginate(l.heights, page.height() / l.scale, l.titles);

    QPainter p(&printer);
    // Draw in points, scaled to the sheet's fit.
    const double dots_per_point = printer.resolution() / 72.0;
    p.scale(dots_per_point * l.scale, dots_per_point * l.scale);
    QFont font("Noto Sans CJK SC");
    font.setPointSizeF(10);
    p.setFont(font);
    p.setPen(Qt::black);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) printer.newPage();
        double y = 0;
        if (pages[i].first_row > 1)
            for (int r = 1; r <= l.titles; ++r) {
                draw_row(p, sheet, l, r, y, setup.print_gridlines);
                y += l.heights[r - 1];
            }
        for (int r = pages[i].first_row; r <= pages[i].last_row; ++r) {
            draw_row(p, sheet, l, r, y, setup.print_gridlines);
            y += l.heights[r - 1];
        }
    }
    return int(pages.size());
}

void print_worksheet(xl::Worksheet& sheet, bool preview, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    if (preview) {
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setObjectName("printpreview");
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                         [&sheet](QPrinter* target) { render_worksheet(sheet, *target); });
        ui::run_modal(dialog);
        return;
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName("print");
    if (ui::run_modal(dialog) == QDialog::Accepted) render_worksheet(sheet, printer);
}

int print_to_pdf(xl::Worksheet& sheet, const std::filesystem::path& file) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file.string()));
    return render_worksheet(sheet, printer);
}

}  // namespace host
