#include "fixture.h"
#include "printing.h"
#include "xl/xl.h"

#include <QImage>
#include <QPainter>

#include <climits>
#include <sstream>

namespace {

TEST(HostPrinting, WritesThePagesOfTheActiveSheetToPdf) {
    host_test::ensure_qt_app();
    xl::Application app;
    xl::Worksheet& sheet = app.workbooks().add().sheets().item(1);
    for (int r = 1; r <= 120; ++r) sheet.cells(r, 1).set_value("行" + std::to_string(r));
    xl::PageSetup setup = sheet.page_setup();
    setup.print_title_rows = "$1:$2";
    sheet.set_page_setup(setup);
    const auto file = std::filesystem::path(testing::TempDir()) / "sheet.pdf";
    std::filesystem::remove(file);
    const int pages = host::print_to_pdf(sheet, file);
    EXPECT_GE(pages, 2);
    EXPECT_GT(std::filesystem::file_size(file), 0u);
}

// A page drawn at 144 dpi: a fill where its cell is, a 20-point text as
// tall as 20 points (not enlarged again by the page's point scale).
TEST(HostPrinting, APageShowsCellsInTheirFillAndFontSize) {
    host_test::ensure_qt_app();
    xl::Application app;
    xl::Worksheet& sheet = app.workbooks().add().sheets().item(1);
    sheet.range("A1").set_interior_color(0x0000FF);
    sheet.range("A3").set_value("田");
    sheet.range("A3").set_font_size(20);
    sheet.rows(3).set_row_height(40);
    const xl::PrintLayout layout = xl::print_layout(sheet);
    QImage image(1200, 1200, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int dots_per_meter = int(144 / 0.0254);
    image.setDotsPerMeterX(dots_per_meter);
    image.setDotsPerMeterY(dots_per_meter);
    {
        QPainter painter(&image);
        host::draw_page(painter, sheet, layout, 0);
    }
    const double dots_per_point = 2 * layout.scale;
    const double column = layout.column_widths[0];
    EXPECT_EQ(image.pixelColor(int(column / 2 * dots_per_point), int(7 * dots_per_point)), QColor(Qt::red));
    int top = INT_MAX;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 100 && c.green() < 100 && c.blue() < 100) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    ASSERT_GE(bottom, 0) << "the text is drawn";
    const double ink = (bottom - top + 1) / dots_per_point;
    EXPECT_GT(ink, 10);
    EXPECT_LT(ink, 24);
    EXPECT_GE(top / dots_per_point, layout.row_heights[0] + layout.row_heights[1]) << "in its own row";
}

TEST(HostPrinting, ABatchRunReportsEachPrintJobWithItsPages) {
    host_test::ensure_qt_app();  // pages are laid out in the fonts as printed
    xl::Application app;
    xl::Workbook& book = app.workbooks().add();
    xl::Worksheet& second = book.sheets().add_after(book.sheets()[1]);
    second.set_name("二");
    book.sheets()[1].cells(1, 1).set_value("一页");
    for (int r = 1; r <= 120; ++r) second.cells(r, 1).set_value(r);
    std::ostringstream out;
    host::ReportingPrinter printer(out);
    app.set_printer(&printer);
    second.print_preview();
    book.sheets()[1].select();
    second.select(false);
    app.print_selected_sheets();
    EXPECT_EQ(out.str(), "preview 二 (3 pages)\nprint Sheet1 (1 pages), 二 (3 pages)\n");
}

}  // namespace
