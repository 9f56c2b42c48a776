#include "printing.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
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
// by its top-left cell. font_scale undoes the printer's own point size (the
// painter already draws in points).
void draw_row(QPainter& p, xl::Worksheet& sheet, const xl::PrintLayout& l, int row, double y, bool gridlines,
              double font_scale) {
    const int columns = int(l.column_widths.size());
    const auto sum = [](const std::vector<double>& sizes, int first, int last) {
        double total = 0;
        for (int i = first; i <= last && i <= int(sizes.size()); ++i) total += sizes[i - 1];
        return total;
    };
    if (l.row_heights[row - 1] <= 0) return;
    double x = 0;
    for (int c = 1; c <= columns; x += l.column_widths[c - 1], ++c) {
        if (l.column_widths[c - 1] <= 0) continue;
        const xl::Range cell = sheet.cells(row, c);
        const xl::Range area = cell.merge_area();
        if (area.row() != row || area.column() != c) continue;
        const QRectF rect(x, y, sum(l.column_widths, c, area.last_column()), sum(l.row_heights, row, area.last_row()));
        if (gridlines) p.drawRect(rect);
        if (const std::int32_t fill = cell.interior_color(); fill != xl::no_fill_color) p.fillRect(rect, color_of(fill));
        draw_borders(p, area, rect, points_per_pixel);
        const std::string text = cell.text();
        if (text.empty()) continue;
        const xl::Font font = cell.font();
        QFont qfont = font_of(font);
        qfont.setPointSizeF(font.size / font_scale);
        p.setFont(qfont);
        p.setPen(color_of(font.color));
        const Qt::Alignment align = alignment_of(cell);
        const bool wrap = cell.wrap_text();
        const QString shown = QString::fromStdString(text);
        QRectF place = rect.adjusted(2, 0, -2, 0);
        if (!wrap && (align & Qt::AlignLeft) && area.column_count() == 1) {
            const double text_width = p.fontMetrics().horizontalAdvance(shown) + 4;
            const auto empty = [&](int column) { return sheet.cells(row, column).text().empty(); };
            const auto width = [&](int column) { return l.column_widths[column - 1]; };
            place.setWidth(place.width() + run_on_width(text_width, rect.width(), c, columns, empty, width));
        }
        p.save();
        p.setClipRect(place);
        p.drawText(place, int(align) | (wrap ? Qt::TextWordWrap : 0), shown);
        p.restore();
    }
}

}  // namespace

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
        const xl::PrintLayout l = xl::print_layout(*sheet);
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
        out_ << separator << sheet->name() << " (" << xl::print_layout(*sheet).pages.size() << " pages)";
        separator = ", ";
    }
    out_ << '\n';
}

}  // namespace host
