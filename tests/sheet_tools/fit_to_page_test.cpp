// The house-style page set-up: its values, the orientation by width, the
// heading rows and the fold of a short last page.

#include "engine/fit_to_page.h"
#include "sheet_fixture.h"

#include <cmath>

namespace {

using namespace sheet_tools_test;

// Runs FitToPaper and returns the sheet's page setup afterwards, so each check sees what was
// written to the sheet.
class FitToPaper : public SheetTest {
protected:
    xl::PageSetup fitted(xl::Worksheet& s) {
        communit::FitToPaper(s);
        return s.page_setup();
    }
};

TEST(CmToPoints, TwentyEightPointThirtyFiveToTheCentimetre) {
    EXPECT_DOUBLE_EQ(communit::CmToPoints(1), 28.35);
    EXPECT_DOUBLE_EQ(communit::CmToPoints(2.0), 56.7);
    EXPECT_DOUBLE_EQ(communit::CmToPoints(0), 0);
}

TEST_F(FitToPaper, WritesTheHouseStyleSetup) {
    fill(sheet(), {{"科目", "金额"}, {"现金", "1"}});
    // The starting setup differs from the house style in zoom, colour, gridlines and paper size,
    // so each of those checks proves a value was written and not merely left as it was.
    xl::PageSetup before = sheet().page_setup();
    before.zoom = 80;
    before.black_and_white = false;
    before.print_gridlines = true;
    before.paper_size = 8;
    sheet().set_page_setup(before);
    const xl::PageSetup s = fitted(sheet());
    EXPECT_EQ(s.paper_size, 9);
    EXPECT_EQ(s.orientation, 1);
    // The margins are whole or tenth centimetres at 28.35 points each: left 2 cm is 56.7, right
    // and bottom 1.4 cm are 39.69, top 1.8 cm is 51.03, and header and footer 1.3 cm are 36.855.
    EXPECT_NEAR(s.left_margin, 56.7, 1e-6);
    EXPECT_NEAR(s.right_margin, 39.69, 1e-6);
    EXPECT_NEAR(s.top_margin, 51.03, 1e-6);
    EXPECT_NEAR(s.bottom_margin, 39.69, 1e-6);
    EXPECT_NEAR(s.header_margin, 36.855, 1e-6);
    EXPECT_NEAR(s.footer_margin, 36.855, 1e-6);
    EXPECT_FALSE(s.print_headings);
    EXPECT_FALSE(s.print_gridlines);
    EXPECT_EQ(s.print_comments, -4142);
    EXPECT_TRUE(s.black_and_white);
    EXPECT_TRUE(s.center_horizontally);
    EXPECT_FALSE(s.center_vertically);
    EXPECT_FALSE(s.draft);
    EXPECT_EQ(s.first_page_number, -4105);
    EXPECT_EQ(s.order, 1);
    // Zoom is cleared in favour of fitting one page wide, and 0 pages tall lets the height run as
    // long as needed.
    EXPECT_FALSE(s.zoom.has_value());
    EXPECT_EQ(s.fit_to_pages_wide, 1);
    EXPECT_EQ(s.fit_to_pages_tall, 0);
    EXPECT_FALSE(sheet().display_automatic_page_breaks());
}

// Columns of 72 points (13 characters) and one whose width has a fraction:
// only whole points count, and only more than 700 is landscape.
TEST_F(FitToPaper, LandscapeOnlyAboveSevenHundredWholePoints) {
    struct Case {
        double last_width;  // characters: 9.29 is 52.5 points, 9.43 is 53.25
        int orientation;
    };
    // Nine columns of 72 points make 648. Adding 52.5 gives 700.5, which is 700 whole points, so
    // the page stays portrait. Adding 53.25 gives 701.25, which is 701, so the page turns
    // landscape.
    for (const Case& c : {Case{9.29, 1}, Case{9.43, 2}}) {
        xl::Worksheet& s = book->sheets().add();
        for (int col = 1; col <= 9; ++col) s.columns(col).set_column_width(13);
        s.columns(10).set_column_width(c.last_width);
        s.cells(1, 10).set_value("末列");
        EXPECT_EQ(fitted(s).orientation, c.orientation) << c.last_width;
    }
}

// Columns 11 and 12 are wide but hold no data, so they are ignored. Of columns 1 to 10, column 3
// is hidden, which leaves nine of 72 points, 648 in all.
TEST_F(FitToPaper, HiddenAndUnusedColumnsDoNotCount) {
    for (int col = 1; col <= 12; ++col) sheet().columns(col).set_column_width(13);
    sheet().columns(3).set_hidden(true);
    sheet().cells(1, 10).set_value("末列");  // ten columns, one hidden: 648 points
    EXPECT_EQ(fitted(sheet()).orientation, 1);
}

// When a cell in column A is coloured on rows 2 to 10, the rows down to it become the title rows
// and the title columns are cleared. With no colour, colour on row 1, or colour first on row 11,
// the earlier "$1:$2" and "$A:$A" are kept.
TEST_F(FitToPaper, RowsDownToTheFirstColouredOneInColumnAHeadEveryPage) {
    struct Case {
        const char* what;
        int coloured_row;  // 0: none
        std::string rows;
        std::string columns;
    };
    for (const Case& c : std::vector<Case>{
             {"row 4 coloured", 4, "$1:$4", ""},
             {"row 10 coloured", 10, "$1:$10", ""},
             {"row 1 coloured: as before", 1, "$1:$2", "$A:$A"},
             {"row 11 is not looked at", 11, "$1:$2", "$A:$A"},
             {"nothing coloured: as before", 0, "$1:$2", "$A:$A"},
         }) {
        xl::Worksheet& s = book->sheets().add();
        fill(s, {{"标题"}, {"单位"}, {"科目", "金额"}});
        xl::PageSetup before = s.page_setup();
        before.print_title_rows = "$1:$2";
        before.print_title_columns = "$A:$A";
        s.set_page_setup(before);
        if (c.coloured_row) s.cells(c.coloured_row, 1).set_interior_color(0xCCFFFF);
        const xl::PageSetup after = fitted(s);
        EXPECT_EQ(after.print_title_rows, c.rows) << c.what;
        EXPECT_EQ(after.print_title_columns, c.columns) << c.what;
    }
}

// Rows of 15 points: an A4 portrait page between the house margins
// (751.17 points) holds 50 of them.
TEST_F(FitToPaper, AShortLastPageIsFoldedIntoThePagesBeforeIt) {
    struct Case {
        int rows;
        int pages_tall;  // 0: as many as needed
        std::size_t breaks_after;
    };
    // At 50 rows a page: 40 rows need no break. 100 rows fill two pages with one break. 102 and
    // 103 leave 2 or 3 rows on a third page, which are folded in by fitting to 2 pages tall. 104
    // leaves 4 rows, which get a page of their own, so there are 2 breaks and the height stays
    // free.
    for (const Case& c : {Case{40, 0, 0}, Case{100, 0, 1}, Case{102, 2, 1}, Case{103, 2, 1}, Case{104, 0, 2}}) {
        xl::Worksheet& s = book->sheets().add();
        for (int r = 1; r <= c.rows; ++r) s.cells(r, 1).set_value(r);
        const xl::PageSetup after = fitted(s);
        EXPECT_EQ(after.fit_to_pages_wide, 1) << c.rows;
        EXPECT_EQ(after.fit_to_pages_tall, c.pages_tall) << c.rows;
        EXPECT_EQ(s.horizontal_page_breaks().size(), c.breaks_after) << c.rows;
        EXPECT_FALSE(s.display_automatic_page_breaks());
    }
}

// With no printer set, FitAndPrint returns silently but FitAndPreview throws xl::Error. Once a
// printer is set, both send their job. The paper size shows the sheet was fitted first. The
// recorder names only the first sheet of each job.
TEST_F(FitToPaper, PrintAndPreviewGoToThePrinterAndPrintDropsItsErrors) {
    struct Recorder final : xl::Printer {
        void print(const std::vector<xl::Worksheet*>& sheets, bool preview) override {
            jobs.push_back((preview ? "preview " : "print ") + sheets.front()->name());
        }
        std::vector<std::string> jobs;
    } recorder;
    fill(sheet(), {{"科目"}});
    communit::FitAndPrint(sheet());  // no printer: nothing, silently
    EXPECT_THROW(communit::FitAndPreview(sheet()), xl::Error);
    app.set_printer(&recorder);
    communit::FitAndPrint(sheet());
    communit::FitAndPreview(sheet());
    EXPECT_EQ(recorder.jobs, (std::vector<std::string>{"print Sheet1", "preview Sheet1"}));
    EXPECT_EQ(sheet().page_setup().paper_size, 9);
}

}  // namespace
