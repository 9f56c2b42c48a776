#include "fixture.h"
#include "printing.h"
#include "xl/xl.h"

namespace {

TEST(HostPaginate, SplitsRowsByPageHeightAndRepeatsTitleRows) {
    struct Case {
        const char* what;
        std::vector<double> heights;
        double page;
        int titles;
        std::vector<host::PageRows> pages;
    };
    for (const Case& c : std::vector<Case>{
             {"empty sheet", {}, 100, 0, {}},
             {"fits on one page", {20, 20, 20}, 100, 0, {{1, 3}}},
             {"exactly full", {50, 50, 50}, 100, 0, {{1, 2}, {3, 3}}},
             {"title rows take room on every page", {20, 20, 20, 20, 20, 20}, 60, 1, {{2, 3}, {4, 5}, {6, 6}}},
             {"a row taller than a page", {150, 10}, 100, 0, {{1, 1}, {2, 2}}},
             {"only title rows", {20, 20}, 100, 2, {{1, 2}}},
         }) {
        EXPECT_EQ(host::paginate(c.heights, c.page, c.titles), c.pages) << c.what;
    }
}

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

}  // namespace
