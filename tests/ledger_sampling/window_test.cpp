// The sampling page of the ledger window driven through its widgets: the
// three draws on the current detail account, the stratum page, the hand
// pick and the statistics panel.

#include "ledger_fixture.h"

#include <gmock/gmock.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace ledger_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// The column of 抽凭标志 in the voucher list of a detail row.
constexpr int kFlagColumn = 8;

// Account 1001 has three details, and 100103 carries item code K01. The 100101 lines are unflagged
// bank lines; the 100102 lines are a flagged 50 credit and a flagged 20,000 debit.
// ejunkmyebDblClick is called once the window is open, before any test picks a detail row.
class SamplingPageTest : public LedgerWindowTest {
protected:
    void SetUp() override {
        LedgerWindowTest::SetUp();
        account("1001", "库存现金", "借", 0, "ZA货币资金.xlsx");
        sql({"insert into DG7 (xmid, 代码, 科目名称, 一级科目代码) values ('0001', '100101', '工行', '1001')",
             "insert into DG7 (xmid, 代码, 科目名称, 一级科目代码) values ('0001', '100102', '建行', '1001')",
             "insert into DG7 (xmid, 代码, 科目名称, 一级科目代码, 核算项目代码) values ('0001', '100103', '客户', "
             "'1001', 'K01')"});
        // The three debits add up to 600, the debit total the panel shows for row 1.
        bank = {line("100101", 100), line("100101", 200), line("100101", 300)};
        // Both lines are flagged, so row 2's panel shows every share as 100%.
        other = {line("100102", 0, 50, true), line("100102", 20000, 0, true)};
        open_window();
        window->ejunkmyebDblClick();
    }

    // The detail ledger lists 1001, 100101, 100102, 100103: a double click
    // on a row lists its voucher lines.
    void pick_detail(int row) { forms_test::double_click(grid("ejundbgrid2"), row, 0); }
    void set(const char* edit, const char* text) { widget<QLineEdit>(edit).setText(QString::fromUtf8(text)); }
    std::string text(const char* edit) const { return widget<QLineEdit>(edit).text().toStdString(); }
    void press(const char* button) { widget<QPushButton>(button).click(); }
    // The tests rely on this switch to run the window's page handlers. For example, showing ts9
    // fills the stratum counts.
    void page(const char* tabs, const char* page) {
        auto& pages = widget<QTabWidget>(tabs);
        pages.setCurrentWidget(&widget<QWidget>(page));
    }

    // The lines the voucher list shows flagged.
    int listed_flags() const {
        // The model is fetched on each call because the window reads the list again after a draw,
        // as RandomCountDrawsFromTheDetailAccount checks.
        const QAbstractItemModel& list = *grid("ejunpzall").model();
        int flagged = 0;
        for (int row = 0; row < list.rowCount(); ++row)
            flagged += list.index(row, kFlagColumn).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return flagged;
    }

    // The statistics labels: counts, then debit and credit (whole,
    // sampled, share).
    std::vector<std::string> panel() const {
        std::vector<std::string> texts;
        // The order matches the fields of ledger::StatisticsTexts: counts first, then debit and
        // credit.
        for (const char* name : {"lblALLcount", "lblselectCOUNT", "lblpercentcount", "lblJFall", "lblJFselect",
                                 "LBLJFpercent", "lblDFall", "lbldfSELECT", "LBLDFpercent"})
            texts.push_back(label(name));
        return texts;
    }

    std::vector<long long> bank, other;
};

// Row 1 is 100101. The count edit defaults to 30 and is restored to 30 when the statistics are
// refreshed after the draw.
TEST_F(SamplingPageTest, RandomCountDrawsFromTheDetailAccount) {
    pick_detail(1);
    EXPECT_EQ(label("lblALLcount"), "3");
    EXPECT_EQ(text("edtRNDsl"), "30");
    set("edtRNDsl", "2");
    press("btn2");

    EXPECT_THAT(boxes(), ElementsAre("plain: ok"));
    EXPECT_THAT(flagged("100101"), SizeIs(2));
    EXPECT_EQ(flagged("100102"), other);
    EXPECT_EQ(listed_flags(), 2) << "the list is read again";
    EXPECT_EQ(label("lblselectCOUNT"), "2");
    EXPECT_EQ(text("edtRNDsl"), "30") << "the statistics put the edits back";
}

// rb2 switches to a percentage: 50% of 3 lines is 1.5, which rounds half to even to 2.
TEST_F(SamplingPageTest, RandomPercentageRoundsHalfToEven) {
    pick_detail(1);
    widget<QRadioButton>("rb2").setChecked(true);
    set("edtRNDpercent", "50");  // 1.5 of 3 lines
    press("btn2");
    EXPECT_THAT(flagged("100101"), SizeIs(2));
}

// The flags are untouched, so the conversion fails before any flags are cleared.
TEST_F(SamplingPageTest, APercentageThatIsNoNumberStopsBeforeAnyStatement) {
    pick_detail(2);
    widget<QRadioButton>("rb2").setChecked(true);
    set("edtRNDpercent", "一半");
    press("btn2");
    EXPECT_THAT(boxes(), ElementsAre("error: '一半' 不是有效的数值"));
    EXPECT_EQ(flagged("100102"), other);
}

// A count of 1 over 3 lines gives a step of 3. With start 0, only the line numbered 3 is kept.
TEST_F(SamplingPageTest, SystematicStepFromTheCount) {
    pick_detail(1);
    set("edtsystem", "1");  // step 3 over 3 lines
    set("EDTSYSTEMBEGIN", "0");
    press("btn3");
    EXPECT_THAT(boxes(), ElementsAre("plain: ok"));
    EXPECT_THAT(flagged("100101"), SizeIs(1));
    EXPECT_THAT(draw_table(), SizeIs(1));
}

// "abc" falls back to 30, and the edit is rewritten to show it. The step is then 2/30 = 0.07,
// which rounds to 0, so the statement fails with a division by zero only after the flags are
// cleared and both lines are in 抽凭表.
TEST_F(SamplingPageTest, SystematicCountThatIsNoNumberBecomes30AndFailsOnAStepOf0) {
    pick_detail(2);
    set("edtsystem", "abc");
    press("btn3");
    EXPECT_EQ(text("edtsystem"), "30");
    EXPECT_THAT(boxes(), ElementsAre("error: 除数为零"));
    EXPECT_THAT(flagged("100102"), IsEmpty()) << "the flags were cleared before the failing statement";
    EXPECT_THAT(draw_table(), SizeIs(2));
}

// A typed 0 is caught before any statement runs, with the same message as the failing statement.
TEST_F(SamplingPageTest, SystematicCountOf0StopsBeforeAnyStatement) {
    pick_detail(2);
    set("edtsystem", "0");
    press("btn3");
    EXPECT_THAT(boxes(), ElementsAre("error: 除数为零"));
    EXPECT_EQ(flagged("100102"), other) << "the flags stay";
}

// The sizes are typed before the pages are shown. Showing ts9 counts the strata over general
// account 1001, not just 100101. It also lowers 50 to stratum 2's count of 4: the three bank lines
// plus the 50 credit. The 20,000 line is stratum 3's only line.
TEST_F(SamplingPageTest, StratumPageCountsAndClampsTheSizes) {
    pick_detail(1);
    set("edtlev2", "50");
    set("edtlev3", "1");
    page("pgc2", "ts6");
    page("pgc3", "ts9");
    EXPECT_EQ(label("LBLCOUNT1"), "0");
    EXPECT_EQ(label("lblLBLCOUNT2"), "4");
    EXPECT_EQ(label("lblLBLCOUNT3"), "1");
    EXPECT_EQ(text("edtlev2"), "4");
    EXPECT_EQ(text("edtlev3"), "1");

    set("edtlev2", "1.5");  // rounds to 2
    press("btn4");
    EXPECT_THAT(boxes(), ElementsAre("plain: 分层抽样执行完毕！"));
    const auto drawn = draw_table();
    EXPECT_THAT(drawn, SizeIs(3)) << "two of stratum 2 and the one of stratum 3";
    EXPECT_THAT(drawn, ::testing::Contains(other[1]));
    EXPECT_THAT(drawn, ::testing::IsSubsetOf(flagged("1001")));
}

// A double click on the voucher list toggles the flag only while page ts6 is current. It neither
// refreshes the statistics nor shows a box.
TEST_F(SamplingPageTest, HandPickTogglesWhileTheSamplingPageIsShown) {
    pick_detail(1);
    forms_test::double_click(grid("ejunpzall"), 0, 0);
    EXPECT_THAT(flagged("100101"), IsEmpty()) << "only on the page 凭证抽查过程";

    page("pgc2", "ts6");
    forms_test::double_click(grid("ejunpzall"), 0, 0);
    EXPECT_THAT(flagged("100101"), ElementsAre(bank[0]));
    EXPECT_EQ(listed_flags(), 1);
    EXPECT_EQ(label("lblselectCOUNT"), "0") << "the statistics are not refreshed";
    forms_test::double_click(grid("ejunpzall"), 0, 0);
    EXPECT_THAT(flagged("100101"), IsEmpty());
    EXPECT_THAT(boxes(), IsEmpty());
}

// The list was read before the vouchers were imported anew: its line is
// no longer in the table, so the pick records nothing and says so, and the
// list shows no tick.
TEST_F(SamplingPageTest, HandPickOnALineNoLongerInTheTableFailsAndTicksNothing) {
    pick_detail(1);
    page("pgc2", "ts6");
    sql({"delete from 凭证表"});
    // The reimported line gets a fresh id, so the row the list still shows matches no line in the
    // table.
    const long long imported = line("100101", 100);
    forms_test::double_click(grid("ejunpzall"), 0, 0);
    EXPECT_THAT(boxes(), ElementsAre("plain: 加入抽凭失败！"));
    EXPECT_THAT(ids("select id from 凭证表 where 抽凭标志"), IsEmpty());
    EXPECT_THAT(ids("select id from 凭证表"), ElementsAre(imported));
    EXPECT_EQ(listed_flags(), 0);
}

// Row 3 is 100103, an item account, so the pick writes 项目凭证表 and leaves 凭证表 alone.
TEST_F(SamplingPageTest, HandPickOnAnItemListWritesTheItemTable) {
    sql({"insert into 项目凭证表 (xmid, 科目编码, 项目核算代码, 借方, 贷方, 抽凭标志) values ('0001', '100103', 'K01', 5, 0, "
         "false)"});
    pick_detail(3);
    page("pgc2", "ts6");
    forms_test::double_click(grid("ejunpzall"), 0, 0);
    EXPECT_THAT(ids("select id from 项目凭证表 where 抽凭标志"), SizeIs(1));
    EXPECT_THAT(flagged("100103"), IsEmpty());
}

// Row 1 has 3 unflagged lines. Its zero sampled count gives a share of "%", its zero sampled debit
// gives an empty amount, and it has no credit at all.
TEST_F(SamplingPageTest, StatisticsPanelOfTheDetailAccount) {
    pick_detail(2);
    page("pgc2", "ts6");
    EXPECT_THAT(panel(), ElementsAre("2", "2", "100%", "20,000", "20,000", "100%", "50", "50", "100%"));
    pick_detail(1);
    EXPECT_THAT(panel(), ElementsAre("3", "0", "%", "600", "", "%", "", "", ""));
}

// No project marked current, or one without its database: the draws say so
// in the Part's words and touch no file; the statistics stay empty.
TEST_F(LedgerWindowTest, WithoutAProjectTheDrawsSaySoAndTouchNothing) {
    struct Case {
        const char* name;
        const char* busy;  // the xmid marked current, "" for none
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"no project", "", {"plain: 没有选择建好的项目，请确定！"}},
        {"no database", "0001", {"other: 数据库不存在，或者项目建立错误 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row's ISBUSY becomes the truth of xmid equal to the case's value, so "" leaves no
        // row current.
        run_sql(home / "dginfo.mdb", {"update 底稿单位 set ISBUSY=(xmid='" + std::string(c.busy) + "')"});
        const fs::path moved = home / "别处.mdb";
        // Moving the database away keeps project 0001 current while leaving it without its
        // database.
        if (*c.busy) fs::rename(db(), moved);
        open_window();
        // The log is cleared after opening, so only the messages from the page switches and button
        // clicks are compared.
        messages->clear_log();
        // Both files are read before the clicks, so byte equality afterwards shows that nothing
        // was written.
        const std::string list = read_file(home / "dginfo.mdb");
        const std::string books = read_file(*c.busy ? moved : db());
        widget<QTabWidget>("pgc2").setCurrentWidget(&widget<QWidget>("ts6"));
        widget<QTabWidget>("pgc3").setCurrentWidget(&widget<QWidget>("ts9"));
        EXPECT_THAT(boxes(), IsEmpty());
        std::vector<std::string> told;
        for (const char* button : {"btn2", "btn3", "btn4"}) {
            widget<QPushButton>(button).click();
            told.insert(told.end(), c.told.begin(), c.told.end());
        }
        EXPECT_EQ(boxes(), told);
        EXPECT_EQ(label("lblALLcount"), "");
        EXPECT_TRUE(read_file(home / "dginfo.mdb") == list) << "dginfo.mdb changed";
        EXPECT_TRUE(read_file(*c.busy ? moved : db()) == books) << "dg.mdb changed";
        if (*c.busy) {
            EXPECT_FALSE(fs::exists(db())) << "no database made";
            // The database is moved back so the next case and TearDown find it where they expect
            // it.
            fs::rename(moved, db());
        }
        // The window is dropped so that each case's open_window builds a new one on the changed
        // project list.
        window.reset();
    }
}

}  // namespace
}  // namespace ledger_test
