// The voucher-check sheet (检查情况表) and the cut-off test (截止测试)
// filled from a project database into small template sheets.

#include "filler_fixture.h"

#include "engine/voucher_lines_ahead.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>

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

    // Fills the sheet as a run does, on the run's reads (a new run's when
    // none is given).
    template <class Filler>
    void fill(const std::string& paper = kPaper, engine::PaperData* data = nullptr) {
        Filler filler(project, app, data ? *data : new_run());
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

// A line of a cut-off case.
struct CutoffLine {
    int year, month;
    std::string number;
    int day;
    std::string summary;
    std::string code = "ZB";
    bool sampled = false;
};

struct CutoffCase {
    std::string rule;
    std::vector<CutoffLine> lines;  // in the table's order
    std::vector<std::string> written;  // the summaries on the sheet, top down
    std::string then = {};  // a statement run after the lines went in
};

// The numbers of December's vouchers 1 to 26 entered out of order, voucher
// 20 with two lines, as a ledger numbers them: the latest 15 lines are
// vouchers 26 down to 13, both lines of 20 among them.
CutoffCase numbered(const std::string& kind, std::string (*number)(int)) {
    CutoffCase c{"numbers " + kind + " in natural order", {{2013, 11, number(99), 28, "11月99号"}}, {}};
    for (int n : {3, 26, 9, 10, 1, 20, 13, 12, 25, 2, 11, 19, 21, 14, 24, 15, 4, 16, 22, 8, 17, 23, 5, 18, 6, 7})
        c.lines.push_back({2013, 12, number(n), 28, std::to_string(n) + "号"});
    c.lines.push_back({2013, 12, number(20), 28, "20号第二行"});
    for (int n = 26; n >= 13; --n) {
        c.written.push_back(std::to_string(n) + "号");
        if (n == 20) c.written.push_back("20号第二行");
    }
    return c;
}

std::vector<CutoffCase> cutoff_cases() {
    std::vector<CutoffCase> cases;
    {
        CutoffCase c{"the latest voucher comes with all its lines, tied in the table's order", {}, {}};
        c.lines.push_back({2013, 12, "9", 28, "较早", "ZB", true});
        for (int i = 1; i <= 20; ++i) {
            c.lines.push_back({2013, 12, "10", 28, "第" + std::to_string(i) + "行"});
            c.written.push_back("第" + std::to_string(i) + "行");
        }
        c.lines.push_back({2013, 11, "30", 28, "上月", "ZB", true});
        cases.push_back(c);
    }
    {
        CutoffCase c{"by year and month, then the number as a number; other papers' lines stay out", {}, {"次年1月1号"}};
        for (int n = 1; n <= 20; ++n) c.lines.push_back({2013, 12, std::to_string(n), 28, "12月" + std::to_string(n) + "号"});
        c.lines.push_back({2014, 1, "1", 28, "次年1月1号"});
        c.lines.push_back({2014, 2, "1", 28, "别的底稿", "ZX"});
        for (int n = 20; n >= 7; --n) c.written.push_back("12月" + std::to_string(n) + "号");
        cases.push_back(c);
    }
    {
        // The latest fifteen reach back over a year's end into October,
        // never into the months before.
        CutoffCase c{"over the year's end", {}, {}};
        for (int n = 1; n <= 5; ++n) c.lines.push_back({2012, 12, std::to_string(n), 28, "前年12月" + std::to_string(n) + "号"});
        for (int n = 1; n <= 3; ++n) c.lines.push_back({2013, 10, std::to_string(n), 28, "10月" + std::to_string(n) + "号"});
        for (int n = 1; n <= 10; ++n) c.lines.push_back({2013, 11, std::to_string(n), 28, "11月" + std::to_string(n) + "号"});
        for (int n = 1; n <= 4; ++n) c.lines.push_back({2014, 1, std::to_string(n), 28, "1月" + std::to_string(n) + "号"});
        for (int n = 4; n >= 1; --n) c.written.push_back("1月" + std::to_string(n) + "号");
        for (int n = 10; n >= 1; --n) c.written.push_back("11月" + std::to_string(n) + "号");
        c.written.push_back("10月3号");
        cases.push_back(c);
    }
    {
        // A year that is no number (text the import let through) ranks as
        // year 0: here sixteenth, though its voucher number is the highest.
        CutoffCase c{"a line without a year number ranks last", {}, {}, "update 凭证表 set 年份='无' where 凭证编号='16'"};
        for (int n = 1; n <= 16; ++n) c.lines.push_back({2013, 12, std::to_string(n), 28, "12月" + std::to_string(n) + "号"});
        for (int n = 15; n >= 1; --n) c.written.push_back("12月" + std::to_string(n) + "号");
        cases.push_back(c);
    }
    {
        CutoffCase c{"the lines tied with the fifteenth come too", {}, {}};
        for (int n = 1; n <= 14; ++n) c.lines.push_back({2013, 12, std::to_string(100 + n), 28, "单行" + std::to_string(n)});
        for (int i = 1; i <= 3; ++i) c.lines.push_back({2013, 12, "100", 28, "并列" + std::to_string(i)});
        c.lines.push_back({2013, 12, "99", 28, "第十六张"});
        for (int n = 14; n >= 1; --n) c.written.push_back("单行" + std::to_string(n));
        c.written.insert(c.written.end(), {"并列1", "并列2", "并列3"});
        cases.push_back(c);
    }
    cases.push_back(numbered("prefixed", [](int n) { return "记-" + std::string(n < 10 ? "000" : "00") + std::to_string(n); }));
    cases.push_back(numbered("prefixed unpadded", [](int n) { return "转-" + std::to_string(n); }));
    cases.push_back(numbered("plain", [](int n) { return std::to_string(n); }));
    cases.push_back(numbered("padded", [](int n) { return std::string(n < 10 ? "000" : "00") + std::to_string(n); }));
    // "收-" vouchers and "记-" vouchers of a day each keep their own run.
    cases.push_back({"the text before the number ranks first",
                     {{2013, 12, "记-9", 28, "记9"}, {2013, 12, "收-3", 28, "收3"}, {2013, 12, "记-10", 28, "记10"},
                      {2013, 12, "收-12", 28, "收12"}},
                     {"记10", "记9", "收12", "收3"}});
    // Books that number 收, 付 and 转 vouchers apart: the latest day first,
    // whatever the kind; the number orders a day.
    cases.push_back({"the latest day of the month first",
                     {{2013, 12, "收-9", 2, "收9"}, {2013, 12, "付-14", 29, "付14"}, {2013, 12, "转-2", 31, "转2"},
                      {2013, 12, "收-10", 29, "收10"}, {2013, 11, "付-30", 30, "上月"}},
                     {"转2", "收10", "付14", "收9", "上月"}});
    {
        // The fifteenth latest line falls on the 6th, whose two vouchers are
        // ranked by number; the 5th never comes in.
        CutoffCase c{"by number only within the fifteenth's day", {}, {}};
        for (int day = 5; day <= 20; ++day) {
            c.lines.push_back({2013, 12, "记-" + std::to_string(100 - day), day, std::to_string(day) + "日"});
            if (day == 6) c.lines.push_back({2013, 12, "记-500", day, "6日后一张"});
        }
        for (int day = 20; day >= 7; --day) c.written.push_back(std::to_string(day) + "日");
        c.written.push_back("6日后一张");
        cases.push_back(c);
    }
    return cases;
}

TEST_F(VoucherSheet, TheCutOffTestListsTheLatestFifteenLinesAndTheirTies) {
    for (const CutoffCase& c : cutoff_cases()) {
        SCOPED_TRACE(c.rule);
        sql({"delete from 凭证表"});
        for (const CutoffLine& l : c.lines) line(l.code, l.year, l.month, l.number, l.sampled, l.summary, 0, "", l.day);
        if (!c.then.empty()) sql({c.then});
        sheet().rows(1, 100).remove();
        lay_out(kKeywords);
        fill<engine::MDBto_cuteoffsheet>();
        EXPECT_THAT(summaries(), ElementsAreArray(c.written));
        // The voucher number is written as the ledger numbers it.
        const auto first = std::find_if(c.lines.begin(), c.lines.end(),
                                        [&](const CutoffLine& l) { return l.summary == c.written.front(); });
        EXPECT_EQ(text("C8"), first->number);
    }
}

// Lines read ahead, on a connection and thread of their own while earlier
// papers are filled, are those read at the paper; a paper whose lines could
// not be read ahead (the database no longer found by its name) reads them
// itself.
TEST_F(VoucherSheet, LinesReadAheadAreThoseReadAtThePaper) {
    line("ZB", 2013, 3, "1", true, "抽中");
    line("ZB", 2013, 3, "2", false, "未抽");
    line("ZC", 2013, 12, "9", true, "别的底稿");
    std::vector<std::string> latest;
    for (int day = 1; day <= 17; ++day) line("ZB", 2013, 12, std::to_string(day), false, std::to_string(day) + "日", 0, "", day);
    for (int day = 17; day >= 3; --day) latest.push_back(std::to_string(day) + "日");
    {
        engine::VoucherLinesAhead ahead(connection.connection_string(), project.mbid, {"ZC其他.xlsx", kPaper},
                                        engine::MDBto_cuteoffsheet::kLatestLines);
        EXPECT_EQ(ahead.of("未列出.xlsx"), nullptr);
        ASSERT_NE(ahead.of(kPaper), nullptr);
        const engine::VoucherLines at_paper =
            engine::ReadPaperLines(query, kPaper, project.mbid, engine::MDBto_cuteoffsheet::kLatestLines);
        EXPECT_EQ(ahead.of(kPaper)->sampled, at_paper.sampled);
        EXPECT_EQ(ahead.of(kPaper)->latest, at_paper.latest);
    }
    for (const bool renamed : {false, true}) {
        SCOPED_TRACE(renamed ? "file renamed" : "read ahead");
        if (renamed) std::filesystem::rename(home / "dg.mdb", home / "dg2.mdb");
        engine::PaperData& data = new_run();
        data.ReadAhead({"ZC其他.xlsx", kPaper}, engine::MDBto_cuteoffsheet::kLatestLines, false);
        sheet().rows(1, 100).remove();
        lay_out(kKeywords);
        fill<engine::MDBto_checksheet>(kPaper, &data);
        EXPECT_THAT(summaries(), ElementsAre("抽中"));
        sheet().rows(1, 100).remove();
        lay_out(kKeywords);
        fill<engine::MDBto_cuteoffsheet>(kPaper, &data);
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
