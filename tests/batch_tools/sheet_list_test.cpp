// The sheet lists every batch and merge window shares: listing by position,
// tick all and none, the keyword box, the coloured-tab pick and the double
// click, the same in each window.

#include "addin/fbatsheethb.h"
#include "addin/fbatxlshb.h"
#include "addin/fmanysheet.h"
#include "batch_fixture.h"

namespace {

using namespace batch_test;

struct Window {
    const char* name;
    std::function<std::unique_ptr<QDialog>(xl::Application&)> make;
    const char* all;
    const char* none;
    const char* coloured;
};

const std::vector<Window>& windows() {
    static const std::vector<Window> table = {
        {"batch window",
         [](xl::Application& excel) {
             auto window = std::make_unique<addin::Tfmmanysheet>();
             window->set_aworkbook(excel);
             window->set_cztype(3);
             return std::unique_ptr<QDialog>(std::move(window));
         },
         "BitBtn7", "BitBtn8", "btn2"},
        {"sheet stack",
         [](xl::Application& excel) {
             auto window = std::make_unique<addin::Tfmbatsheethb>();
             window->setbook(excel);
             return std::unique_ptr<QDialog>(std::move(window));
         },
         "btn1", "btn3", "btn2"},
        {"file merge",
         [](xl::Application& excel) {
             auto window = std::make_unique<addin::Tfmbatxlshb>();
             window->setbook(excel);
             return std::unique_ptr<QDialog>(std::move(window));
         },
         "btn1", "btn3", "btn2"},
    };
    return table;
}

using SheetList = BatchTest;

TEST_F(SheetList, ListsEveryWorksheetOfTheActiveWorkbookByPositionUnticked) {
    book({"其他"});
    xl::Workbook& active = book({"资产负债表", "利润表", "附注"});
    active.sheets()["利润表"].set_visible(xl::Visibility::hidden);
    for (const Window& w : windows()) {
        SCOPED_TRACE(w.name);
        auto window = w.make(excel);
        Names seen;
        run(*window, [&](QDialog& form) { seen = items(form); });
        EXPECT_EQ(seen, (Names{"资产负债表", "利润表", "附注"}));
    }
}

TEST_F(SheetList, WithoutAWorkbookTheListStaysEmpty) {
    for (const Window& w : windows()) {
        SCOPED_TRACE(w.name);
        auto window = w.make(excel);
        Names seen{"not run"};
        run(*window, [&](QDialog& form) { seen = items(form); });
        EXPECT_EQ(seen, Names{});
    }
    EXPECT_EQ(boxes(), Names{});
}

TEST_F(SheetList, TickAllTickNoneAndTheKeywordBox) {
    book({"应收明细", "应付明细", "Total", "汇总"});
    for (const Window& w : windows()) {
        SCOPED_TRACE(w.name);
        auto window = w.make(excel);
        std::vector<Names> seen;
        bool open_after_enter = false;
        run(*window, [&](QDialog& form) {
            press(form, w.all);
            seen.push_back(items(form));
            press(form, w.none);
            seen.push_back(items(form));
            type_keyword(form, "  明细 ");
            open_after_enter = form.isVisible();
            seen.push_back(items(form));
            tick(form, {"汇总"});
            type_keyword(form, "total");  // case counts
            seen.push_back(items(form));
            tick(form, {"Total"});
            type_keyword(form, "");
            seen.push_back(items(form));
        });
        EXPECT_EQ(seen, (std::vector<Names>{{"应收明细✓", "应付明细✓", "Total✓", "汇总✓"},
                                            {"应收明细", "应付明细", "Total", "汇总"},
                                            {"应收明细✓", "应付明细✓", "Total", "汇总"},
                                            {"应收明细", "应付明细", "Total", "汇总"},
                                            {"应收明细", "应付明细", "Total", "汇总"}}));
        EXPECT_TRUE(open_after_enter) << "Enter in the keyword box presses no button";
    }
    EXPECT_EQ(printer.jobs, Names{});
    EXPECT_EQ(boxes(), Names{});
}

TEST_F(SheetList, TheColouredPickTicksColouredTabsAndUnticksNothing) {
    xl::Workbook& active = book({"甲", "乙", "丙", "丁"});
    active.sheets()["乙"].set_tab_color(255);
    active.sheets()["丁"].set_tab_color(0xFF0000);
    for (const Window& w : windows()) {
        SCOPED_TRACE(w.name);
        auto window = w.make(excel);
        Names seen;
        run(*window, [&](QDialog& form) {
            tick(form, {"甲"});
            press(form, w.coloured);
            seen = items(form);
        });
        EXPECT_EQ(seen, (Names{"甲✓", "乙✓", "丙", "丁✓"}));
    }
}

TEST_F(SheetList, ADoubleClickTicksTheItemAndNeverUnticksIt) {
    book({"甲", "乙", "丙"});
    for (const Window& w : windows()) {
        SCOPED_TRACE(w.name);
        auto window = w.make(excel);
        Names seen;
        run(*window, [&](QDialog& form) {
            QListWidget& list = sheet_list(form);
            emit list.itemDoubleClicked(list.item(1));
            emit list.itemDoubleClicked(list.item(1));
            seen = items(form);
        });
        EXPECT_EQ(seen, (Names{"甲", "乙✓", "丙"}));
    }
}

TEST_F(SheetList, TheMergeWindowsInvertTheTicks) {
    book({"甲", "乙", "丙"});
    for (const Window& w : windows()) {
        if (std::string(w.name) == "batch window") continue;
        SCOPED_TRACE(w.name);
        auto window = w.make(excel);
        Names seen;
        run(*window, [&](QDialog& form) {
            tick(form, {"乙"});
            press(form, "btn7");
            seen = items(form);
        });
        EXPECT_EQ(seen, (Names{"甲✓", "乙", "丙✓"}));
    }
}

TEST_F(SheetList, TheMergeWindowsSwitchAlertsOffWhileTheyLiveAndTheBatchWindowLeavesThemAsTheyWere) {
    struct Case {
        const char* window;
        bool after_binding;
        bool after_colour_pick;
    };
    book({"甲"});
    const Case cases[] = {{"batch window", true, true}, {"sheet stack", false, false}, {"file merge", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        excel.display_alerts = true;
        const Window& w = *std::find_if(windows().begin(), windows().end(),
                                        [&](const Window& each) { return std::string(each.name) == c.window; });
        auto window = w.make(excel);
        EXPECT_EQ(excel.display_alerts, c.after_binding);
        run(*window, [&](QDialog& form) { press(form, w.coloured); });
        EXPECT_EQ(excel.display_alerts, c.after_colour_pick);
        window.reset();
        EXPECT_TRUE(excel.display_alerts) << "as they were before the window";
    }
}

}  // namespace
