// Pages of a sheet under its page set-up, and the print calls that reach
// the host's printer.

#include "xl/xl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(XlPaginate, SplitsRowsByPageHeightAndRepeatsTitleRows) {
    struct Case {
        const char* what;
        std::vector<double> heights;
        double page;
        int titles;
        std::vector<xl::PageRows> pages;
    };
    for (const Case& c : std::vector<Case>{
             {"empty sheet", {}, 100, 0, {}},
             {"fits on one page", {20, 20, 20}, 100, 0, {{1, 3}}},
             {"exactly full", {50, 50, 50}, 100, 0, {{1, 2}, {3, 3}}},
             {"title rows take room on every page", {20, 20, 20, 20, 20, 20}, 60, 1, {{2, 3}, {4, 5}, {6, 6}}},
             {"a row taller than a page", {150, 10}, 100, 0, {{1, 1}, {2, 2}}},
             {"only title rows", {20, 20}, 100, 2, {{1, 2}}},
         }) {
        EXPECT_EQ(xl::paginate(c.heights, c.page, c.titles), c.pages) << c.what;
    }
}

// Rows of 15 points on A4 portrait with the default margins (54 points top
// and bottom): 733.89 points hold 48 rows.
xl::Worksheet& sheet_of_rows(xl::Application& app, int rows) {
    xl::Worksheet& sheet = app.workbooks().add().sheets().item(1);
    for (int r = 1; r <= rows; ++r) sheet.cells(r, 1).set_value("行" + std::to_string(r));
    return sheet;
}

TEST(XlPageBreaks, FollowThePaperMarginsZoomAndFit) {
    struct Case {
        const char* what;
        void (*setup)(xl::PageSetup&);
        std::vector<int> breaks;
    };
    for (const Case& c : std::vector<Case>{
             {"zoom 100", [](xl::PageSetup&) {}, {49, 97}},
             {"landscape holds fewer rows", [](xl::PageSetup& s) { s.orientation = 2; }, {33, 65, 97}},
             {"zoom 50 holds twice as many", [](xl::PageSetup& s) { s.zoom = 50; }, {98}},
             {"title rows repeat on each page", [](xl::PageSetup& s) { s.print_title_rows = "$1:$2"; }, {49, 95}},
             {"fit to two pages tall", [](xl::PageSetup& s) { s.zoom.reset(); s.fit_to_pages_tall = 2; }, {51}},
             {"fit one wide, no limit tall", [](xl::PageSetup& s) { s.zoom.reset(); s.fit_to_pages_tall = 0; }, {49, 97}},
         }) {
        xl::Application app;
        xl::Worksheet& sheet = sheet_of_rows(app, 100);
        xl::PageSetup setup = sheet.page_setup();
        c.setup(setup);
        sheet.set_page_setup(setup);
        EXPECT_EQ(sheet.horizontal_page_breaks(), c.breaks) << c.what;
    }
}

TEST(XlPageBreaks, AOnePageSheetHasNone) {
    xl::Application app;
    EXPECT_TRUE(sheet_of_rows(app, 10).horizontal_page_breaks().empty());
}

struct Job {
    std::vector<std::string> sheets;
    bool preview = false;
    bool operator==(const Job&) const = default;
};

class RecordingPrinter final : public xl::Printer {
public:
    void print(const std::vector<xl::Worksheet*>& sheets, bool preview) override {
        Job job{{}, preview};
        for (xl::Worksheet* s : sheets) job.sheets.push_back(s->name());
        jobs.push_back(job);
    }
    std::vector<Job> jobs;
};

TEST(XlPrinting, PrintCallsReachTheInstalledPrinterAsJobs) {
    xl::Application app;
    xl::Workbook& book = app.workbooks().add();
    book.sheets().add_after(book.sheets()[1]).set_name("二");
    book.sheets().add_after(book.sheets()[2]).set_name("三");
    RecordingPrinter printer;
    app.set_printer(&printer);
    book.sheets()["二"].print_out();
    book.sheets()["三"].print_preview();
    book.sheets()[1].select();
    book.sheets()["三"].select(false);
    app.print_selected_sheets();
    EXPECT_EQ(printer.jobs, (std::vector<Job>{{{"二"}, false}, {{"三"}, true}, {{"Sheet1", "三"}, false}}));
}

TEST(XlPrinting, WithoutAPrinterPrintingThrows) {
    xl::Application app;
    xl::Worksheet& sheet = app.workbooks().add().sheets().item(1);
    EXPECT_THROW(sheet.print_out(), xl::Error);
    EXPECT_THROW(sheet.print_preview(), xl::Error);
    EXPECT_THROW(app.print_selected_sheets(), xl::Error);
}

}  // namespace
