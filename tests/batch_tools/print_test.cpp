// The batch window's modes and its printing: the buttons each mode shows,
// the direct and the fitted print of the ticked sheets, the print of the
// visible sheets and of the visible (or coloured) sheets of several files.

#include "addin/fmanysheet.h"
#include "batch_fixture.h"

namespace {

using namespace batch_test;

constexpr const char* kPrinted = "info: 后台打印完毕！";

class BatchPrint : public BatchTest {
protected:
    std::unique_ptr<addin::Tfmmanysheet> window(int mode = 1) {
        auto made = std::make_unique<addin::Tfmmanysheet>();
        made->set_aworkbook(excel);
        made->set_cztype(mode);
        return made;
    }
    // Ticks the sheets, presses the button; whether the window is still open.
    bool ticked_and_pressed(const Names& ticked, const char* button, int mode = 1) {
        auto made = window(mode);
        bool open = false;
        run(*made, [&](QDialog& form) {
            tick(form, ticked);
            press(form, button);
            open = form.isVisible();
        });
        return open;
    }
    static bool fitted(xl::Worksheet& sheet) { return !sheet.page_setup().zoom.has_value(); }
};

TEST_F(BatchPrint, EachModeShowsItsButtonsAndTheSelectionToolsAlways) {
    struct Case {
        int mode;
        Names shown;
    };
    const Names always = {"BitBtn7", "BitBtn8", "btn1", "btn2"};
    const Case cases[] = {
        {0, {}},
        {1, {"BitBtn1", "BitBtn2", "Button3", "Button4"}},
        {2, {"Button6"}},
        {3, {"BitBtn3", "BitBtn4", "BitBtn5", "BitBtn6", "Button1", "Button2"}},
        {4, {"Button5"}},
        {5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto made = window(c.mode);
        EXPECT_EQ(made->cztype(), c.mode);
        Names shown;
        for (QPushButton* button : made->findChildren<QPushButton*>())
            if (!button->isHidden()) shown.push_back(button->objectName().toStdString());
        std::sort(shown.begin(), shown.end());
        Names expected = always;
        expected.insert(expected.end(), c.shown.begin(), c.shown.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
        EXPECT_FALSE(widget<QLineEdit>(*made, "edt1").isHidden());
        EXPECT_EQ(made->pnl1()->height(), 73);
    }
    EXPECT_EQ(widget<QPushButton>(*window(2), "Button6").pos(), QPoint(304, 40));
    EXPECT_EQ(widget<QPushButton>(*window(4), "Button5").pos(), QPoint(304, 8));
    EXPECT_EQ(widget<QPushButton>(*window(1), "Button5").pos(), QPoint(336, 72));
    auto made = window(1);
    EXPECT_EQ(made->size(), QSize(905, 505));
    EXPECT_EQ(made->windowTitle(), "");
    EXPECT_EQ(widget<QPushButton>(*made, "BitBtn1").text(), "直接打印");
    EXPECT_EQ(widget<QPushButton>(*made, "btn1").text(), "多文件打印-标签彩色表");
}

TEST_F(BatchPrint, DirectPrintShowsHiddenSheetsAndPrintsTheTickedWithTheActiveAsOneJob) {
    struct Case {
        Names ticked;
        const char* job;
    };
    const Case cases[] = {
        {{}, "甲"},  // nothing ticked: the active sheet alone
        {{"乙", "丁"}, "甲|乙|丁"},
        {{"丙"}, "甲|丙"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        printer.jobs.clear();
        messages->clear_log();
        xl::Workbook& active = book({"甲", "乙", "丙", "丁"});
        active.sheets()["丙"].set_visible(xl::Visibility::hidden);
        active.sheets()["丁"].set_visible(xl::Visibility::very_hidden);
        EXPECT_FALSE(ticked_and_pressed(c.ticked, "BitBtn1"));
        EXPECT_EQ(printer.jobs, Names{c.job});
        EXPECT_EQ(sheet_names(active), (Names{"甲", "乙", "丙", "丁"}));
        EXPECT_FALSE(fitted(active.sheets()["乙"]));
        EXPECT_EQ(boxes(), Names{kPrinted});
        active.close();
    }
}

TEST_F(BatchPrint, FittedPrintPrintsEachTickedSheetAloneThenTheSelectionOnce) {
    xl::Workbook& active = book({"甲", "乙", "丙", "丁"});
    active.sheets()["乙"].set_visible(xl::Visibility::hidden);
    EXPECT_FALSE(ticked_and_pressed({"乙", "丁"}, "BitBtn2"));
    EXPECT_EQ(printer.jobs, (Names{"乙", "丁", "甲|乙|丁"}));
    EXPECT_EQ(sheet_names(active), (Names{"甲", "乙", "丙", "丁"}));
    EXPECT_TRUE(fitted(active.sheets()["乙"]));
    EXPECT_TRUE(fitted(active.sheets()["丁"]));
    EXPECT_FALSE(fitted(active.sheets()["丙"]));
    EXPECT_EQ(active.active_sheet().name(), "丁");
    EXPECT_EQ(boxes(), Names{kPrinted});
}

TEST_F(BatchPrint, VisibleSheetsPrintFittedAloneThenTogetherWhateverIsTicked) {
    xl::Workbook& active = book({"甲", "乙", "丙"});
    active.sheets()["乙"].set_visible(xl::Visibility::hidden);
    EXPECT_FALSE(ticked_and_pressed({"乙"}, "Button3"));
    EXPECT_EQ(printer.jobs, (Names{"甲", "丙", "甲|丙"}));
    EXPECT_FALSE(fitted(active.sheets()["乙"]));
    EXPECT_EQ(sheet_names(active), (Names{"甲", "[乙]", "丙"}));
    EXPECT_EQ(boxes(), Names{kPrinted});
}

TEST_F(BatchPrint, SeveralFilesPrintTheirVisibleOrColouredSheetsAndCloseUnsaved) {
    const fs::path first = saved_book("一.xlsx", {"甲", "乙", "丙"});
    const fs::path second = saved_book("二.xlsx", {"子", "丑"});
    {
        xl::Application writer;
        xl::Workbook& book = writer.workbooks().open(first);
        book.sheets()["乙"].set_visible(xl::Visibility::hidden);
        book.sheets()["丙"].set_tab_color(255);
        book.sheets()["乙"].set_tab_color(255);
        book.save();
        xl::Workbook& other = writer.workbooks().open(second);
        other.sheets()["子"].set_tab_color(0x00FF00);
        other.save();
    }
    struct Case {
        const char* button;
        Names jobs;
    };
    const Case cases[] = {{"Button4", {"甲", "丙", "子", "丑"}}, {"btn1", {"丙", "子"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        printer.jobs.clear();
        messages->clear_log();
        xl::Workbook& open = book({"本表"});
        messages->answer_files({first, second});
        excel.display_alerts = true;
        EXPECT_FALSE(ticked_and_pressed({}, c.button));
        EXPECT_EQ(printer.jobs, c.jobs);
        EXPECT_EQ(excel.workbooks().count(), 1) << "the printed files are closed";
        EXPECT_TRUE(excel.display_alerts);
        EXPECT_EQ(boxes(), (Names{"open_files: *.xls|*.xlsx;*.xls;*.xlsm", kPrinted}));
        open.close();
    }
    xl::Application reader;
    EXPECT_EQ(reader.workbooks().open(first).sheets()["甲"].page_setup().zoom, 100) << "closed without saving";
}

TEST_F(BatchPrint, AFileTheUserHasOpenIsPrintedAndStaysOpenWithItsChanges) {
    const fs::path file = saved_book("开着.xlsx", {"甲"});
    xl::Workbook& open = excel.workbooks().open(file);
    open.sheets()["甲"].cells(2, 1).set_value("未保存");
    messages->answer_files({file});
    EXPECT_FALSE(ticked_and_pressed({}, "Button4"));
    EXPECT_EQ(printer.jobs, Names{"甲"});
    ASSERT_EQ(excel.workbooks().count(), 1);
    EXPECT_EQ(open.sheets()["甲"].cells(2, 1).value().text, "未保存");
}

TEST_F(BatchPrint, ACancelledFilePickerPrintsNothingAndStillReports) {
    book({"甲"});
    for (const char* button : {"Button4", "btn1"}) {
        SCOPED_TRACE(button);
        messages->clear_log();
        EXPECT_FALSE(ticked_and_pressed({}, button));
        EXPECT_EQ(boxes(), (Names{"open_files: *.xls|*.xlsx;*.xls;*.xlsm", kPrinted}));
    }
    EXPECT_EQ(printer.jobs, Names{});
}

TEST_F(BatchPrint, AFailedPrintShowsTheErrorAndLeavesTheWindowOpen) {
    book({"甲"});
    excel.set_printer(nullptr);
    EXPECT_TRUE(ticked_and_pressed({"甲"}, "BitBtn1"));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].rfind("error: ", 0), 0u);
}

}  // namespace
