#include "fixture.h"
#include "printing.h"
#include "xl/xl.h"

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

TEST(HostPrinting, ABatchRunReportsEachPrintJobWithItsPages) {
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
