#include "printing.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>
#include <string>

#include "cell_look.h"
#include "ui/ui.h"
#include "xl/xl.h"

namespace host {
namespace {

QPageSize page_size(int paper) {
    const xl::PaperSize size = xl::paper_points(paper);
    return QPageSize(QSizeF(size.width, size.height), QPageSize::Point);
}

// Points a screen pixel stands for (96 pixels to the inch).
constexpr double points_per_pixel = 0.75;

// One printed row of cells, drawn in points from y. A merge is drawn whole
// by its top-left cell; texts go last, over the cells they run on over,
// whose gridlines they hide. font_scale undoes the printer's own point size
// (the painter already draws in points).
void draw_row(QPainter& p, xl::Worksheet& sheet, const xl::PrintLayout& l, int row, double y, bool gridlines,
              double font_scale) {
    if (l.row_heights[row - 1] <= 0) return;
    const Surface surface{p.device(), points_per_pixel, font_scale, [&l](int c) { return l.column_widths[c - 1]; },
                          int(l.column_widths.size())};
    const auto each_cell = [&](const auto& draw) {
        double x = 0;
        for (int c = 1; c <= surface.last_column; x += l.column_widths[c - 1], ++c) {
            if (l.column_widths[c - 1] <= 0) continue;
            const xl::Range cell = sheet.cells(row, c);
            const xl::Range area = cell.merge_area();
            if (area.row() != row || area.column() != c) continue;
            double height = 0;
            for (int r = row; r <= area.last_row() && r <= int(l.row_heights.size()); ++r) height += l.row_heights[r - 1];
            draw(c, cell, area, QRectF(x, y, columns_width(surface, c, area.last_column()), height));
        }
    };
    each_cell([&](int c, const xl::Range& cell, const xl::Range& area, const QRectF& rect) {
        if (gridlines) {
            const Span span = text_span(sheet, row, c, surface);
            p.drawLine(rect.topLeft(), rect.topRight());
            p.drawLine(rect.bottomLeft(), rect.bottomRight());
            if (span.first == c) p.drawLine(rect.topLeft(), rect.bottomLeft());
            if (span.last == c) p.drawLine(rect.topRight(), rect.bottomRight());
        }
        if (const std::int32_t fill = cell.interior_color(); fill != xl::no_fill_color) p.fillRect(rect, color_of(fill));
        draw_borders(p, area, rect, points_per_pixel);
    });
    each_cell([&](int c, const xl::Range& cell, const xl::Range&, const QRectF& rect) {
        const Span span = text_span(sheet, row, c, surface);
        if (span.first != c) return;
        const QRectF place = rect.adjusted(0, 0, columns_width(surface, c + 1, span.last), 0);
        draw_text(p, text_of(cell, surface), place, place, surface);
    });
}

}  // namespace

xl::PrintLayout paper_layout(xl::Worksheet& sheet) {
    // Measured at 1200 dots to the inch, where a screen's rounding of
    // glyphs to whole pixels no longer shows.
    constexpr double paper_dpi = 1200;
    QImage paper(1, 1, QImage::Format_Mono);
    paper.setDotsPerMeterX(int(std::lround(paper_dpi / 0.0254)));
    paper.setDotsPerMeterY(int(std::lround(paper_dpi / 0.0254)));
    return xl::print_layout(sheet, digit_width(sheet, paper) * 96 / paper_dpi);
}

void draw_page(QPainter& p, xl::Worksheet& sheet, const xl::PrintLayout& l, std::size_t page) {
    const bool gridlines = sheet.page_setup().print_gridlines;
    // Draw in points, scaled to the sheet's fit.
    const double dots_per_point = p.device()->logicalDpiY() / 72.0;
    p.resetTransform();
    p.scale(dots_per_point * l.scale, dots_per_point * l.scale);
    double y = 0;
    if (l.pages[page].first_row > 1)
        for (int r = 1; r <= l.title_rows; ++r) {
            draw_row(p, sheet, l, r, y, gridlines, dots_per_point);
            y += l.row_heights[r - 1];
        }
    for (int r = l.pages[page].first_row; r <= l.pages[page].last_row; ++r) {
        draw_row(p, sheet, l, r, y, gridlines, dots_per_point);
        y += l.row_heights[r - 1];
    }
}

int render_worksheets(const std::vector<xl::Worksheet*>& sheets, QPrinter& printer) {
    QPainter p;
    int count = 0;
    for (xl::Worksheet* sheet : sheets) {
        const xl::PageSetup setup = sheet->page_setup();
        const QMarginsF margins(setup.left_margin, setup.top_margin, setup.right_margin, setup.bottom_margin);
        printer.setPageLayout(QPageLayout(page_size(setup.paper_size),
                                          setup.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait,
                                          margins, QPageLayout::Point));
        const xl::PrintLayout l = paper_layout(*sheet);
        if (!p.isActive()) {
            if (!p.begin(&printer)) return count;
        } else if (!l.pages.empty()) {
            printer.newPage();
        }
        for (std::size_t i = 0; i < l.pages.size(); ++i) {
            if (i > 0) printer.newPage();
            draw_page(p, *sheet, l, i);
        }
        count += int(l.pages.size());
    }
    return count;
}

int render_worksheet(xl::Worksheet& sheet, QPrinter& printer) { return render_worksheets({&sheet}, printer); }

void print_worksheets(const std::vector<xl::Worksheet*>& sheets, bool preview, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    if (preview) {
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setObjectName("printpreview");
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                         [&sheets](QPrinter* target) { render_worksheets(sheets, *target); });
        ui::run_modal(dialog);
        return;
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName("print");
    if (ui::run_modal(dialog) == QDialog::Accepted) render_worksheets(sheets, printer);
}

void print_worksheet(xl::Worksheet& sheet, bool preview, QWidget* parent) { print_worksheets({&sheet}, preview, parent); }

void print_to_default_printer(const std::vector<xl::Worksheet*>& sheets) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) throw xl::Error("没有可用的打印机");
    QPrinter printer(info, QPrinter::HighResolution);
    render_worksheets(sheets, printer);
}

int print_to_pdf(xl::Worksheet& sheet, const std::filesystem::path& file) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file.string()));
    return render_worksheet(sheet, printer);
}

void ReportingPrinter::print(const std::vector<xl::Worksheet*>& sheets, bool preview) {
    out_ << (preview ? "preview" : "print");
    const char* separator = " ";
    for (xl::Worksheet* sheet : sheets) {
        out_ << separator << sheet->name() << " (" << paper_layout(*sheet).pages.size() << " pages)";
        separator = ", ";
    }
    out_ << '\n';
}

}  // namespace host
