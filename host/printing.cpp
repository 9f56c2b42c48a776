#include "printing.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <string>

#include "ui/ui.h"
#include "xl/xl.h"

namespace host {
namespace {

QPageSize page_size(int paper) {
    const xl::PaperSize size = xl::paper_points(paper);
    return QPageSize(QSizeF(size.width, size.height), QPageSize::Point);
}

void draw_row(QPainter& p, xl::Worksheet& sheet, const xl::PrintLayout& l, int row, double y, bool gridlines) {
    double x = 0;
    const double h = l.row_heights[row - 1];
    for (int c = 1; c <= int(l.column_widths.size()); ++c) {
        const double w = l.column_widths[c - 1];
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
        // Draw in points, scaled to the sheet's fit.
        const double dots_per_point = printer.resolution() / 72.0;
        p.resetTransform();
        p.scale(dots_per_point * l.scale, dots_per_point * l.scale);
        QFont font("Noto Sans CJK SC");
        font.setPointSizeF(10);
        p.setFont(font);
        p.setPen(Qt::black);
        for (std::size_t i = 0; i < l.pages.size(); ++i) {
            if (i > 0) printer.newPage();
            double y = 0;
            if (l.pages[i].first_row > 1)
                for (int r = 1; r <= l.title_rows; ++r) {
                    draw_row(p, *sheet, l, r, y, setup.print_gridlines);
                    y += l.row_heights[r - 1];
                }
            for (int r = l.pages[i].first_row; r <= l.pages[i].last_row; ++r) {
                draw_row(p, *sheet, l, r, y, setup.print_gridlines);
                y += l.row_heights[r - 1];
            }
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
