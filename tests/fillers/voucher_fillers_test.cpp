// The voucher-check sheet (检查情况表) and the cut-off test (截止测试)
// filled from a project database into small template sheets.

#include "filler_fixture.h"

#include <gmock/gmock.h>

namespace {

using namespace fillers_test;
using engine::VoucherColumn;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr const char* kPaper = "ZB应收账款.xlsx";

// Columns A to H.
const std::vector<std::string> kKeywords = {"记账时间", "凭证种类", "凭证编号",   "业务说明",
                                            "科目名称", "对方科目名称", "借方发生额", "贷方发生额"};

class VoucherSheet : public FillerTest {
protected:
    void SetUp() override {
        FillerTest::SetUp();
        sql({"insert into dgfileinfo (底稿名称, 顺序号, mbid) values ('ZB应收账款.xlsx', 'ZB', '001')",
             "insert into dgfileinfo (底稿名称, 顺序号, mbid) values ('ZB应收账款.xlsx', 'ZX', '002')",
             "insert into dgfileinfo (底稿名称, 顺序号, mbid) values ('ZC其他.xlsx', 'ZC', '002')"});
    }

    // One voucher line of a paper code.
    void line(const std::string& code, int year, int month, const std::string& number, bool sampled,
              const std::string& summary, double debit = 0, const std::string& counter = "", int day = 28) {
        sql({"insert into 凭证表 (xmid, 日期, 年份, 月份, 凭证类型, 凭证编号, 科目名称, 摘要, 借方, 贷方, 对方科目, "
             "dgcode, 抽凭标志) values ('0001', " +
             text::float_to_str(date(year, month, day)) + ", " + std::to_string(year) + ", " + std::to_string(month) +
             ", '记', '" + number + "', '应收账款', '" + summary + "', " + text::float_to_str(debit) + ", 0, '" +
             counter + "', '" + code + "', " + (sampled ? "true" : "false") + ")"});
    }

    template <class Filler>
    void fill(const std::string& paper = kPaper, engine::VoucherLinesAhead* ahead = nullptr) {
        Filler filler(project, app, query);
        filler.TakeLinesFrom(ahead);
        filler.SetPaper(paper, "借");
        filler.OpenData();
        filler.FillSheet();
    }

    // The 业务说明 column of the written rows, from row 8 down.
    std::vector<std::string> summaries() {
        std::vector<std::string> texts;
        for (int row = 8; !sheet().cells(row, 4).value().empty(); ++row) texts.push_back(text("D" + std::to_string(row)));
        return texts;
    }
};

TEST_F(VoucherSheet, TheCheckSheetGetsThePapersSampledLinesWithTheirKinds) {
    line("ZB", 2013, 3, "0012", true, "销售甲", 1500.5, "主营业务收入");
    line("ZB", 2013, 3, "13", false, "未抽");
    line("ZX", 2013, 4, "1", true, "别的模板");
    line("ZB", 2013, 7, "5", true, "销售乙", 80);
    lay_out(kKeywords);
    fill<engine::MDBto_checksheet>();
    EXPECT_THAT(summaries(), ElementsAre("销售甲", "销售乙"));
    EXPECT_EQ(value("A8").kind, xl::ValueKind::date);
    EXPECT_EQ(sheet().range("A8").text(), "2013-03-28");
    EXPECT_EQ(value("B8"), xl::Value::of_text("记"));
    EXPECT_EQ(value("C8"), xl::Value::of_text("0012"));
    EXPECT_EQ(value("E8"), xl::Value::of_text("应收账款"));
    EXPECT_EQ(value("F8"), xl::Value::of_text("主营业务收入"));
    EXPECT_EQ(value("G8"), xl::Value::of_number(1500.5));
    EXPECT_EQ(value("H8"), xl::Value::of_number(0));
    EXPECT_TRUE(value("F9").empty());  // an empty counter account writes nothing
    EXPECT_TRUE(hidden(7));
    EXPECT_EQ(text("B11"), "合计");  // the template's rows moved down by two
}

TEST_F(VoucherSheet, EveryVoucherSheetGetsTheFixedColumnLayout) {
    std::vector<std::string> keywords = kKeywords;
    keywords.resize(18);
    keywords[14] = "借方发生额";  // column O: mapped, and still hidden
    lay_out(keywords);
    line("ZB", 2013, 3, "1", true, "销售甲", 9);
    fill<engine::MDBto_checksheet>();
    EXPECT_EQ(value("O8"), xl::Value::of_number(9));
    for (int c = 14; c <= 17; ++c) EXPECT_TRUE(sheet().columns(c).hidden()) << c;
    EXPECT_EQ(sheet().columns(5).column_width(), 25);
    EXPECT_EQ(sheet().columns(18).column_width(), 17);
}

TEST_F(VoucherSheet, ACheckTemplateWithoutAnAccountNameKeywordGetsOnlyTheLayout) {
    std::vector<std::string> keywords = kKeywords;
    keywords[4] = "科目";
    keywords[5] = "对方";
    lay_out(keywords);
    line("ZB", 2013, 3, "1", true, "销售甲");
    fill<engine::MDBto_checksheet>();
    EXPECT_TRUE(summaries().empty());
    EXPECT_FALSE(hidden(7));
    EXPECT_EQ(sheet().columns(5).column_width(), 25);
}

TEST_F(VoucherSheet, APaperMissingFromItsTemplateSetGetsNoLines) {
    line("ZB", 2013, 3, "1", true, "销售甲");
    line("ZC", 2013, 3, "2", true, "别的模板的代码");
    lay_out(kKeywords);
    fill<engine::MDBto_checksheet>("ZC其他.xlsx");
    EXPECT_TRUE(summaries().empty());
}

TEST_F(VoucherSheet, APaperNameWithAQuoteFindsItsCode) {
    sql({"insert into dgfileinfo (底稿名称, 顺序号, mbid) values ('Z''Q其他.xlsx', 'ZQ', '001')"});
    line("ZQ", 2013, 3, "1", true, "有引号");
    lay_out(kKeywords);
    fill<engine::MDBto_checksheet>("Z'Q其他.xlsx");
    EXPECT_THAT(summaries(), ElementsAre("有引号"));
}

TEST_F(VoucherSheet, HeadersNamingTheCounterAccountAreNotTakenForTheAccount) {
    xl::Worksheet& s = lay_out({"对方科目名称", "科目名称", "对方科目名称和科目名称"});
    const engine::VoucherColumns map = engine::MDBto_checksheet::MapHeaders(s, kHeaderRow, 3);
    EXPECT_EQ(map[VoucherColumn::科目名称], 2);
    EXPECT_EQ(map[VoucherColumn::对方科目名称], 3);
}

// --- Cut-off test

TEST_F(VoucherSheet, TheCutOffTestTakesTheLatestVoucherWithAllItsLines) {
    line("ZB", 2013, 12, "9", true, "较早");
    std::vector<std::string> expected;
    for (int i = 1; i <= 20; ++i) {
        line("ZB", 2013, 12, "10", false, "第" + std::to_string(i) + "行");
        expected.push_back("第" + std::to_string(i) + "行");
    }
    line("ZB", 2013, 11, "30", true, "上月");
    lay_out(kKeywords);
    fill<engine::MDBto_cuteoffsheet>();
    // Voucher 10 comes after voucher 9; its 20 lines tie on the order.
    EXPECT_THAT(summaries(), ::testing::UnorderedElementsAreArray(expected));
}

TEST_F(VoucherSheet, TheCutOffTestOrdersByYearMonthAndNumberAsNumbers) {
    for (int n = 1; n <= 20; ++n) line("ZB", 2013, 12, std::to_string(n), false, "12月" + std::to_string(n) + "号");
    line("ZB", 2014, 1, "1", false, "次年1月1号");
    line("ZX", 2014, 2, "1", false, "别的底稿");
    lay_out(kKeywords);
    fill<engine::MDBto_cuteoffsheet>();
    std::vector<std::string> expected = {"次年1月1号"};
    for (int n = 20; n >= 7; --n) expected.push_back("12月" + std::to_string(n) + "号");
    EXPECT_THAT(summaries(), ElementsAreArray(expected));
}

// The fifteen latest lines reach back over a year's end into October: the
// later year, November and October's latest line, never the months before.
TEST_F(VoucherSheet, TheCutOffTestReachesBackOverTheYearsEnd) {
    for (int n = 1; n <= 5; ++n) line("ZB", 2012, 12, std::to_string(n), false, "前年12月" + std::to_string(n) + "号");
    for (int n = 1; n <= 3; ++n) line("ZB", 2013, 10, std::to_string(n), false, "10月" + std::to_string(n) + "号");
    for (int n = 1; n <= 10; ++n) line("ZB", 2013, 11, std::to_string(n), false, "11月" + std::to_string(n) + "号");
    for (int n = 1; n <= 4; ++n) line("ZB", 2014, 1, std::to_string(n), false, "1月" + std::to_string(n) + "号");
    lay_out(kKeywords);
    fill<engine::MDBto_cuteoffsheet>();
    std::vector<std::string> expected;
    for (int n = 4; n >= 1; --n) expected.push_back("1月" + std::to_string(n) + "号");
    for (int n = 10; n >= 1; --n) expected.push_back("11月" + std::to_string(n) + "号");
    expected.push_back("10月3号");
    EXPECT_THAT(summaries(), ElementsAreArray(expected));
}

// A year that is no number (text the import let through) ranks as year 0:
// the paper's lines are all read and ranked, and that line comes last, here
// sixteenth and so not written, though its voucher number is the highest.
TEST_F(VoucherSheet, TheCutOffTestRanksALineWithoutAYearNumberLast) {
    for (int n = 1; n <= 16; ++n) line("ZB", 2013, 12, std::to_string(n), false, "12月" + std::to_string(n) + "号");
    sql({"update 凭证表 set 年份='无' where 凭证编号='16'"});
    lay_out(kKeywords);
    fill<engine::MDBto_cuteoffsheet>();
    std::vector<std::string> expected;
    for (int n = 15; n >= 1; --n) expected.push_back("12月" + std::to_string(n) + "号");
    EXPECT_THAT(summaries(), ElementsAreArray(expected));
}

TEST_F(VoucherSheet, TheCutOffTestKeepsTheLinesThatTieWithTheFifteenth) {
    for (int n = 1; n <= 14; ++n) line("ZB", 2013, 12, std::to_string(100 + n), false, "单行" + std::to_string(n));
    for (int i = 1; i <= 3; ++i) line("ZB", 2013, 12, "100", false, "并列" + std::to_string(i));
    line("ZB", 2013, 12, "99", false, "第十六张");
    lay_out(kKeywords);
    fill<engine::MDBto_cuteoffsheet>();
    const std::vector<std::string> written = summaries();
    ASSERT_EQ(written.size(), 17u);
    EXPECT_EQ(written.front(), "单行14");
    EXPECT_THAT(std::vector<std::string>(written.begin() + 14, written.end()),
                ::testing::UnorderedElementsAre("并列1", "并列2", "并列3"));
}

// December's vouchers 1 to 26 numbered as exported ledgers number them,
// entered out of order, voucher 20 with two lines: the latest 15 lines are
// vouchers 26 down to 13, both lines of 20 among them, and a November
// voucher never comes in.
TEST_F(VoucherSheet, TheCutOffTestOrdersPrefixedPlainAndPaddedNumbersNaturally) {
    const struct {
        const char* kind;
        std::string (*number)(int);
    } cases[] = {
        {"prefixed", [](int n) { return "记-" + std::string(n < 10 ? "000" : "00") + std::to_string(n); }},
        {"prefixed unpadded", [](int n) { return "转-" + std::to_string(n); }},
        {"plain", [](int n) { return std::to_string(n); }},
        {"padded", [](int n) { return std::string(n < 10 ? "000" : "00") + std::to_string(n); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        sql({"delete from 凭证表"});
        line("ZB", 2013, 11, c.number(99), false, "11月99号");
        for (int n : {3, 26, 9, 10, 1, 20, 13, 12, 25, 2, 11, 19, 21, 14, 24, 15, 4, 16, 22, 8, 17, 23, 5, 18, 6, 7})
            line("ZB", 2013, 12, c.number(n), false, std::to_string(n) + "号");
        line("ZB", 2013, 12, c.number(20), false, "20号第二行");
        sheet().rows(1, 100).remove();
        lay_out(kKeywords);
        fill<engine::MDBto_cuteoffsheet>();
        std::vector<std::string> expected;
        for (int n = 26; n >= 13; --n) {
            expected.push_back(std::to_string(n) + "号");
            if (n == 20) expected.push_back("20号第二行");
        }
        EXPECT_THAT(summaries(), ElementsAreArray(expected));
        EXPECT_EQ(text("C8"), c.number(26));
    }
}

// A prefix is ordered before the number: "收-" vouchers and "记-" vouchers
// of the month each keep their own run.
TEST_F(VoucherSheet, TheCutOffTestRanksTheTextBeforeTheNumberFirst) {
    line("ZB", 2013, 12, "记-9", false, "记9");
    line("ZB", 2013, 12, "收-3", false, "收3");
    line("ZB", 2013, 12, "记-10", false, "记10");
    line("ZB", 2013, 12, "收-12", false, "收12");
    lay_out(kKeywords);
    fill<engine::MDBto_cuteoffsheet>();
    EXPECT_THAT(summaries(), ElementsAre("记10", "记9", "收12", "收3"));
}

// Books that number 收, 付 and 转 vouchers apart: within the month the
// latest day comes first, whatever the kind, and the number orders a day.
TEST_F(VoucherSheet, TheCutOffTestRanksTheLatestDayOfTheMonthFirst) {
    line("ZB", 2013, 12, "收-9", false, "收9", 0, "", 2);
    line("ZB", 2013, 12, "付-14", false, "付14", 0, "", 29);
    line("ZB", 2013, 12, "转-2", false, "转2", 0, "", 31);
    line("ZB", 2013, 12, "收-10", false, "收10", 0, "", 29);
    line("ZB", 2013, 11, "付-30", false, "上月", 0, "", 30);
    lay_out(kKeywords);
    fill<engine::MDBto_cuteoffsheet>();
    EXPECT_THAT(summaries(), ElementsAre("转2", "收10", "付14", "收9", "上月"));
}

// A month of many days: the fifteenth latest line falls on the 6th, whose
// two vouchers are ranked by number; the 5th never comes in.
TEST_F(VoucherSheet, TheCutOffTestRanksByNumberOnlyWithinTheFifteenthsDay) {
    for (int day = 5; day <= 20; ++day) {
        line("ZB", 2013, 12, "记-" + std::to_string(100 - day), false, std::to_string(day) + "日", 0, "", day);
        if (day == 6) line("ZB", 2013, 12, "记-500", false, "6日后一张", 0, "", day);
    }
    lay_out(kKeywords);
    fill<engine::MDBto_cuteoffsheet>();
    std::vector<std::string> expected;
    for (int day = 20; day >= 7; --day) expected.push_back(std::to_string(day) + "日");
    expected.push_back("6日后一张");
    EXPECT_THAT(summaries(), ElementsAreArray(expected));
}

// Lines read ahead, on a connection and thread of their own while earlier
// papers are filled, are those read at the paper; a paper whose lines could
// not be read ahead (the database not found) reads them itself.
TEST_F(VoucherSheet, LinesReadAheadAreThoseReadAtThePaper) {
    line("ZB", 2013, 3, "1", true, "抽中");
    line("ZB", 2013, 3, "2", false, "未抽");
    line("ZC", 2013, 12, "9", true, "别的底稿");
    std::vector<std::string> latest;
    for (int day = 1; day <= 17; ++day) line("ZB", 2013, 12, std::to_string(day), false, std::to_string(day) + "日", 0, "", day);
    for (int day = 17; day >= 3; --day) latest.push_back(std::to_string(day) + "日");
    const std::string found = connection.connection_string();
    for (const std::string& source : {found, "Data Source=" + (home / "无此目录" / "dg.mdb").string() + ";"}) {
        SCOPED_TRACE(source);
        engine::VoucherLinesAhead ahead(source, project.mbid, {"ZC其他.xlsx", kPaper});
        EXPECT_EQ(ahead.of("未列出.xlsx"), nullptr);
        EXPECT_EQ(ahead.of(kPaper) != nullptr, source == found);
        sheet().rows(1, 100).remove();
        lay_out(kKeywords);
        fill<engine::MDBto_checksheet>(kPaper, &ahead);
        EXPECT_THAT(summaries(), ElementsAre("抽中"));
        sheet().rows(1, 100).remove();
        lay_out(kKeywords);
        fill<engine::MDBto_cuteoffsheet>(kPaper, &ahead);
        EXPECT_THAT(summaries(), ElementsAreArray(latest));
    }
}

TEST_F(VoucherSheet, ACutOffTemplateWithoutAnAccountNameKeywordStillGetsItsLines) {
    std::vector<std::string> keywords = kKeywords;
    keywords[4] = "科目";
    lay_out(keywords);
    line("ZB", 2013, 12, "1", false, "最后");
    fill<engine::MDBto_cuteoffsheet>();
    EXPECT_THAT(summaries(), ElementsAre("最后"));
    EXPECT_TRUE(value("E8").empty());
}

}  // namespace
