// The audited-figures sheet (审定表) and the detail sheet (明细表) filled
// from a project database into small template sheets.

#include "filler_fixture.h"

#include "engine/generation.h"
#include "engine/sheet_helpers.h"

#include <gmock/gmock.h>

namespace {

using namespace fillers_test;
using engine::AccountColumn;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

constexpr const char* kPaper = "ZB应收账款.xlsx";
constexpr const char* kNoRows = "项目对应关系表中无内容，请重新设置！！";

// Columns A to K of a balance-sheet paper's 审定表.
const std::vector<std::string> kBalanceKeywords = {"科目编号",     "科目名称",     "方向",       "未审期末数",
                                                   "期末调整借方", "期末调整贷方", "期末重分类借方", "期末重分类贷方",
                                                   "审定期末数",   "未审期初数",   "审定期初数"};
// Columns A to J of a profit-and-loss paper's 审定表: the previous year's
// column stands right of 审定发生 and would win if it were taken for it.
const std::vector<std::string> kIncomeKeywords = {"科目编号",     "科目名称",     "方向",       "未审发生",
                                                  "期末调整借方", "期末调整贷方", "期末重分类借方", "期末重分类贷方",
                                                  "审定发生额",   "上期审定发生额"};

std::string sumif(const std::string& d, const std::string& s, int first, int last, const std::string& side,
                  const std::string& opposite) {
    const std::string sides = d + std::to_string(first) + ":" + d + std::to_string(last);
    const std::string amounts = s + std::to_string(first) + ":" + s + std::to_string(last);
    return "=sumif(" + sides + ",\"" + side + "\" ," + amounts + ")-sumif(" + sides + ",\"" + opposite + "\"," +
           amounts + ")";
}

class AuditedSheet : public FillerTest {
protected:
    void SetUp() override {
        FillerTest::SetUp();
        sql({"insert into DG7 (xmid, 代码, 科目名称, 借贷方向, 期初, 借方发生, 贷方发生, 期末, 对应底稿文件, is审定表)"
             " values ('0001', '1231', '坏账准备', '贷', 10, 0, 5, 15, 'ZB应收账款.xlsx', true)",
             "insert into DG7 (xmid, 代码, 科目名称, 借贷方向, 期初, 借方发生, 贷方发生, 期末, 对应底稿文件, is审定表)"
             " values ('0001', '1122', '应收账款', '借', 100, 50, 30, 120, 'zb应收账款.xlsx ', true)",
             // Not on this sheet: another paper, and a row not marked.
             "insert into DG7 (xmid, 代码, 科目名称, 借贷方向, 期初, 借方发生, 贷方发生, 期末, 对应底稿文件, is审定表)"
             " values ('0001', '1001', '库存现金', '借', 1, 1, 1, 1, 'ZA货币资金.xlsx', true)",
             "insert into DG7 (xmid, 代码, 科目名称, 借贷方向, 期初, 借方发生, 贷方发生, 期末, 对应底稿文件, is审定表)"
             " values ('0001', '1122.01', '甲', '借', 1, 1, 1, 1, 'ZB应收账款.xlsx', false)"});
    }

    void fill(const std::string& direction) {
        engine::MDBto_SDBsheet filler(project, app, new_run());
        filler.SetPaper(kPaper, direction);
        filler.OpenData();
        filler.FillSheet();
    }
};

TEST_F(AuditedSheet, WritesTheMarkedRowsByCodeWithAuditedFormulasAndTotals) {
    lay_out(kBalanceKeywords);
    fill("借");
    // Rows 8 and 9 inserted under the hidden keyword row and the first data row.
    EXPECT_THAT(column_texts(1, 7, 10), ElementsAre("", "1122", "1231", ""));
    EXPECT_EQ(value("A8"), xl::Value::of_text("1122"));
    EXPECT_EQ(text("B8"), "应收账款");
    EXPECT_EQ(text("C9"), "贷");
    EXPECT_EQ(value("D8"), xl::Value::of_number(120));
    EXPECT_EQ(value("J8"), xl::Value::of_number(100));
    EXPECT_EQ(value("K8"), xl::Value::of_number(100));
    // Each row adjusts by its own side: 1231 is a credit row.
    EXPECT_EQ(formula("I8"), "=D8+E8-F8+G8-H8");
    EXPECT_EQ(formula("I9"), "=D9-E9+F9-G9+H9");
    // The totals stand on the template's 合计 row, which moved down.
    EXPECT_EQ(text("B11"), "合计");
    for (const char* c : {"D", "I", "J", "K"}) {
        EXPECT_EQ(formula(std::string(c) + "11"), sumif("C", c, 7, 9, "借", "贷")) << c;
        EXPECT_EQ(formula(std::string(c) + "13"), "=" + std::string(c) + "11") << c;
    }
    EXPECT_TRUE(hidden(6));
    EXPECT_TRUE(hidden(7));
    EXPECT_EQ(sheet().rows(8).row_height(), 15.75);
    EXPECT_TRUE(shown().empty());
}

// A contra account on its asset's paper: a debit adjustment lowers the
// allowance's audited balance and so raises the paper's net total, as the
// workbook calculates the written formulas.
TEST_F(AuditedSheet, ADebitAdjustmentOnAContraRowLowersItAndRaisesThePapersTotal) {
    lay_out(kBalanceKeywords);
    fill("借");
    ASSERT_EQ(text("A9"), "1231");
    const auto shown = [&](const char* address) { return value(address).number; };
    EXPECT_EQ(shown("I9"), 15);
    EXPECT_EQ(shown("I11"), 120 - 15);
    sheet().range("E9").set_value(xl::Value::of_number(5));  // 期末调整借方 of 坏账准备
    EXPECT_EQ(shown("I9"), 15 - 5);
    EXPECT_EQ(shown("I11"), 120 - 10);
    sheet().range("E8").set_value(xl::Value::of_number(7));  // the same on the asset raises it
    EXPECT_EQ(shown("I8"), 120 + 7);
    EXPECT_EQ(shown("I11"), 127 - 10);
}

TEST_F(AuditedSheet, MovementFormulasFollowEachRowsOwnDirection) {
    lay_out(kIncomeKeywords);
    fill("借");
    EXPECT_EQ(value("D8"), xl::Value::of_number(30));
    EXPECT_EQ(formula("I8"), "=D8+E8-F8+G8-H8");  // 1122 借
    EXPECT_EQ(formula("I9"), "=D9-E9+F9-G9+H9");  // 1231 贷
    EXPECT_TRUE(value("J8").empty());             // 上期审定发生额 is not 审定发生
    EXPECT_EQ(formula("I11"), sumif("C", "I", 7, 9, "借", "贷"));
    EXPECT_EQ(formula("D11"), sumif("C", "D", 7, 9, "借", "贷"));
}

TEST_F(AuditedSheet, WithoutAClosingColumnNoClosingFormulaOrTotalIsWritten) {
    std::vector<std::string> keywords = kBalanceKeywords;
    keywords[8] = "审定数";
    lay_out(keywords);
    fill("借");
    EXPECT_EQ(value("D8"), xl::Value::of_number(120));
    EXPECT_EQ(value("J9"), xl::Value::of_number(10));
    for (const char* c : {"D", "I", "J", "K"}) EXPECT_FALSE(sheet().range(std::string(c) + "11").has_formula()) << c;
}

TEST_F(AuditedSheet, APaperWithoutRowsIsToldAndLeftAsItWas) {
    lay_out(kBalanceKeywords);
    sql({"delete from DG7"});
    fill("借");
    EXPECT_THAT(shown(), ElementsAre(kNoRows));
    EXPECT_EQ(text("B9"), "合计");
    EXPECT_FALSE(hidden(7));
}

TEST_F(AuditedSheet, APaperWithoutADirectionGetsItsRowsButNoTotalsAndIsReported) {
    lay_out(kBalanceKeywords);
    fill("");
    EXPECT_EQ(value("D8"), xl::Value::of_number(120));
    EXPECT_EQ(formula("I8"), "=D8+E8-F8+G8-H8");  // by the row's own side
    EXPECT_FALSE(sheet().range("D11").has_formula());
    EXPECT_EQ(text("B11"), "合计");
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_THAT(shown()[0], HasSubstr("底稿“ZB应收账款.xlsx”没有借贷方向"));
}

// A row without a side gets no audited formula; it is told once, by its
// code, whichever audited columns the template has.
TEST_F(AuditedSheet, ARowWithoutADirectionKeepsItsValuesAndIsReportedOnceByCode) {
    sql({"update DG7 set 借贷方向='' where 代码='1231'"});
    std::vector<std::string> both = kBalanceKeywords;
    both.push_back("审定发生额");  // column L
    const struct {
        std::vector<std::string> keywords;
        std::vector<std::pair<std::string, xl::Value>> audited;  // the row's 审定 columns, what stays in them
    } cases[] = {
        {kIncomeKeywords, {{"I", xl::Value::of_number(5)}}},
        {kBalanceKeywords, {{"I", xl::Value()}}},
        {both, {{"I", xl::Value()}, {"L", xl::Value::of_number(5)}}},
    };
    for (const auto& c : cases) {
        app.workbooks().add();
        lay_out(c.keywords);
        fill("借");
        for (const auto& [column, stays] : c.audited) {
            EXPECT_TRUE(sheet().range(column + "8").has_formula()) << column;
            EXPECT_FALSE(sheet().range(column + "9").has_formula()) << column;
            EXPECT_EQ(value(column + "9"), stays) << column;
            EXPECT_EQ(formula(column + "11"), sumif("C", column, 7, 9, "借", "贷")) << column;
        }
    }
    ASSERT_EQ(shown().size(), std::size(cases));
    for (const std::string& told : shown()) {
        EXPECT_THAT(told, HasSubstr("以下科目没有借贷方向"));
        EXPECT_NE(told.find("1231"), std::string::npos);
        EXPECT_EQ(told.find("1231"), told.rfind("1231")) << told;
    }
}

TEST_F(AuditedSheet, ATemplateWithoutTheHiddenRowIsLeftUnfilled) {
    lay_out(kBalanceKeywords);
    sheet().rows(kHeaderRow).set_row_height(15);
    fill("借");
    EXPECT_EQ(text("B9"), "合计");
    EXPECT_TRUE(value("A8").empty());
}

// --- Detail sheet

std::vector<std::string> detail_keywords() {
    std::vector<std::string> k = {"科目编号", "科目名称", "方向", "未审期初数", "账面借方", "账面贷方"};
    for (int m = 1; m <= 12; ++m) k.push_back(std::to_string(m) + "月发生额");  // G to R
    k.insert(k.end(), {"未审期末数", "审定期末数"});                         // S, T
    return k;
}

class DetailSheet : public FillerTest {
protected:
    void SetUp() override {
        FillerTest::SetUp();
        sql({"insert into DG7 (xmid, 代码, 科目名称, 借贷方向, 期初, 借方发生, 贷方发生, 期末, 对应底稿文件, 长科目名)"
             " values ('0001', '1122', '应收账款', '借', 100, 50, 55, 95, 'ZB应收账款.xlsx', '')",
             "insert into DG7 (xmid, 代码, 科目名称, 借贷方向, 期初, 借方发生, 贷方发生, 期末, 对应底稿文件, 长科目名)"
             " values ('0001', '1122.01', '甲', ' 借 ', 60, 50, 50, 60, 'ZB应收账款.xlsx', ' \\应收账款\\甲 ')",
             "insert into DG7 (xmid, 代码, 科目名称, 借贷方向, 期初, 借方发生, 贷方发生, 期末, 对应底稿文件, 长科目名)"
             " values ('0001', '1122.02', '乙', '借', 40, 0, 5, 35, 'ZB应收账款.xlsx', '\\应收账款\\乙')",
             "insert into 凭证表 (xmid, 年份, 月份, 科目编码, 贷方) values ('0001', 2013, 1, '1122.01', 30)",
             "insert into 凭证表 (xmid, 年份, 月份, 科目编码, 贷方) values ('0001', 2013, 11, '1122.01', 20)",
             "insert into 凭证表 (xmid, 年份, 月份, 科目编码, 贷方) values ('0001', 2013, 12, '1122.02', 5)"});
    }

    void fill(bool monthly, const std::string& direction = "借") {
        engine::MDBto_MXBsheet filler(project, app, new_run());
        filler.SetPaper(kPaper, direction);
        if (monthly)
            filler.OpenMonthlyData();
        else
            filler.OpenData();
        filler.FillSheet();
    }
};

TEST_F(DetailSheet, WritesTheLeafAccountsWithTheirMonthsAndPairTotals) {
    lay_out(detail_keywords());
    fill(true);
    EXPECT_THAT(column_texts(1, 7, 10), ElementsAre("", "1122.01", "1122.02", ""));
    EXPECT_EQ(text("B8"), "\\应收账款\\甲");
    EXPECT_EQ(text("C8"), "借");
    EXPECT_EQ(value("D8"), xl::Value::of_number(60));
    EXPECT_EQ(value("E8"), xl::Value::of_number(50));
    EXPECT_EQ(value("F9"), xl::Value::of_number(5));
    EXPECT_EQ(value("G8"), xl::Value::of_number(30));  // 1月
    EXPECT_EQ(value("Q8"), xl::Value::of_number(20));  // 11月
    EXPECT_EQ(value("R9"), xl::Value::of_number(5));   // 12月
    EXPECT_EQ(value("S9"), xl::Value::of_number(35));
    EXPECT_EQ(value("T9"), xl::Value::of_number(35));
    EXPECT_FALSE(sheet().range("T8").has_formula());  // no formula per row
    // Totals two rows under row 10 (the row below the written ones), over 7 to 10.
    for (const char* c : {"D", "G", "R", "S", "T"})
        EXPECT_EQ(formula(std::string(c) + "12"), sumif("C", c, 7, 10, "借", "贷")) << c;
    // The debit and credit movements add up whatever each row's side.
    EXPECT_EQ(formula("E12"), "=sum(E7:E10)");
    EXPECT_EQ(formula("F12"), "=sum(F7:F10)");
    EXPECT_TRUE(value("D14").empty());  // no reference under a pair total
    EXPECT_TRUE(hidden(7));
    EXPECT_EQ(sheet().rows(10).row_height(), 15.75);
}

// A contra account on its asset's paper: the balances net by side, and its
// credit movement counts as a credit, so opening + debits - credits gives
// the closing total.
TEST_F(DetailSheet, AContraAccountsMovementsKeepTheTotalsRollingForward) {
    sql({"insert into DG7 (xmid, 代码, 科目名称, 借贷方向, 期初, 借方发生, 贷方发生, 期末, 对应底稿文件, 长科目名)"
         " values ('0001', '1231', '坏账准备', '贷', 10, 0, 4, 14, 'ZB应收账款.xlsx', '\\坏账准备')"});
    lay_out(detail_keywords());
    fill(false);
    ASSERT_EQ(text("A10"), "1231");
    const auto shown = [&](const char* address) { return value(address).number; };
    EXPECT_EQ(shown("D13"), 100 - 10);     // opening
    EXPECT_EQ(shown("E13"), 50);           // debits
    EXPECT_EQ(shown("F13"), 55 + 4);       // credits
    EXPECT_EQ(shown("S13"), 95 - 14);      // closing
    EXPECT_EQ(shown("D13") + shown("E13") - shown("F13"), shown("S13"));
}

// Sums of the books reach the paper to the cent: 0.1 + 0.2 of February's
// lines is 0.3, and a balance summed with dust is shown without it.
TEST_F(DetailSheet, AmountsAreWrittenToTheCent) {
    sql({"update DG7 set 期末=60.1+0.2 where 代码='1122.01'",
         "insert into 凭证表 (xmid, 年份, 月份, 科目编码, 贷方) values ('0001', 2013, 2, '1122.01', 0.1)",
         "insert into 凭证表 (xmid, 年份, 月份, 科目编码, 贷方) values ('0001', 2013, 2, '1122.01', 0.2)"});
    ASSERT_NE(60.1 + 0.2, 60.3);
    ASSERT_NE(0.1 + 0.2, 0.3);
    lay_out(detail_keywords());
    fill(true);
    EXPECT_EQ(value("S8"), xl::Value::of_number(60.3));
    EXPECT_EQ(value("H8"), xl::Value::of_number(0.3));  // 2月
}

TEST_F(DetailSheet, EachMonthlyPaperOfARunGetsItsOwnAccountsMonths) {
    sql({"insert into DG7 (xmid, 代码, 科目名称, 借贷方向, 对应底稿文件, 长科目名)"
         " values ('0001', 'ab1', '其他', '借', 'ZC其他.xlsx', '\\其他')",
         "insert into 凭证表 (xmid, 年份, 月份, 科目编码, 贷方) values ('0001', 2013, 3, 'AB1', 7)"});
    engine::MDBto_MXBsheet filler(project, app, new_run());
    const auto fill_paper = [&](const char* paper) {
        lay_out(detail_keywords());
        filler.SetPaper(paper, "借");
        filler.OpenMonthlyData();
        filler.FillSheet();
    };
    fill_paper(kPaper);
    EXPECT_THAT(column_texts(1, 8, 9), ElementsAre("1122.01", "1122.02"));
    EXPECT_EQ(value("G8"), xl::Value::of_number(30));
    EXPECT_EQ(value("R9"), xl::Value::of_number(5));
    // The next paper of the run: its one account, with its code's months
    // found without regard to letter case.
    app.workbooks().add();
    fill_paper("ZC其他.xlsx");
    EXPECT_THAT(column_texts(1, 8, 9), ElementsAre("ab1", ""));
    EXPECT_EQ(value("I8"), xl::Value::of_number(7));  // 3月
    EXPECT_EQ(value("G8"), xl::Value::of_number(0));  // a month without lines
}

// Months read ahead, on connections of their own while other papers are
// generated, are those read at the paper; when no connection can be had
// (the file renamed meanwhile), the paper reads them on its own. Read
// ahead, the table is summed in stretches: a code's month and a code
// stored in two ways come from lines far apart.
TEST_F(DetailSheet, MonthsReadAheadAreThoseReadAtThePaper) {
    sql({"insert into 凭证表 (xmid, 年份, 月份, 科目编码, 贷方) values ('0001', 2013, 12, ' 1122.02', 1)",
         "insert into 凭证表 (xmid, 年份, 月份, 科目编码, 贷方) values ('0001', 2013, 1, '1122.01', null)",
         "insert into 凭证表 (xmid, 年份, 月份, 科目编码, 贷方) values ('0001', 2013, 1, '1122.01', 12.5)"});
    for (const bool renamed : {false, true}) {
        SCOPED_TRACE(renamed ? "file renamed" : "read ahead");
        if (renamed) std::filesystem::rename(home / "dg.mdb", home / "dg2.mdb");
        engine::PaperData& data = new_run();
        engine::MDBto_MXBsheet filler(project, app, data);
        filler.SetPaper(kPaper, "借");
        data.ReadAhead({}, engine::MDBto_cuteoffsheet::kLatestLines, true);
        app.workbooks().add();
        lay_out(detail_keywords());
        filler.OpenMonthlyData();
        filler.FillSheet();
        EXPECT_THAT(column_texts(1, 8, 9), ElementsAre("1122.01", "1122.02"));
        EXPECT_EQ(value("G8"), xl::Value::of_number(42.5));  // 1月
        EXPECT_EQ(value("Q8"), xl::Value::of_number(20));    // 11月
        EXPECT_EQ(value("R9"), xl::Value::of_number(6));     // 12月
    }
}

// A paper's accounts are found by its name trimmed and in any letter case,
// in the table's order among other papers' accounts; an account without a
// code meets no month and is listed only when opened without months.
TEST_F(DetailSheet, APapersAccountsComeByItsNameInAnyCaseInTheTablesOrder) {
    sql({"insert into DG7 (xmid, 代码, 科目名称, 借贷方向, 对应底稿文件, 长科目名)"
         " values ('0001', 'ab1', '其他', '借', 'ZC其他.xlsx', '\\其他')",
         "insert into DG7 (xmid, 代码, 科目名称, 借贷方向, 对应底稿文件, 长科目名)"
         " values ('0001', '1122.03', '丙', '借', ' zb应收账款.XLSX ', '\\应收账款\\丙')",
         "insert into DG7 (xmid, 科目名称, 借贷方向, 对应底稿文件, 长科目名)"
         " values ('0001', '丁', '借', 'ZB应收账款.xlsx', '\\应收账款\\丁')"});
    const struct {
        bool monthly;
        std::vector<std::string> names;
    } cases[] = {
        {true, {"\\应收账款\\甲", "\\应收账款\\乙", "\\应收账款\\丙", ""}},
        {false, {"\\应收账款\\甲", "\\应收账款\\乙", "\\应收账款\\丙", "\\应收账款\\丁"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.monthly ? "by month" : "without months");
        app.workbooks().add();
        lay_out(detail_keywords());
        fill(c.monthly);
        EXPECT_THAT(column_texts(2, 8, 11), ElementsAreArray(c.names));
        EXPECT_THAT(column_texts(1, 8, 11), ElementsAre("1122.01", "1122.02", "1122.03", ""));
    }
}

TEST_F(DetailSheet, DataOpenedWithoutMonthsLeavesTheMonthColumnsEmptyButTotalled) {
    lay_out(detail_keywords());
    fill(false);
    EXPECT_EQ(text("A8"), "1122.01");
    EXPECT_TRUE(value("G8").empty());
    EXPECT_TRUE(value("Q8").empty());
    EXPECT_EQ(formula("G12"), sumif("C", "G", 7, 10, "借", "贷"));
}

TEST_F(DetailSheet, APaperWithoutRowsStillGetsItsTotalsOverTheTwoTemplateRows) {
    lay_out(detail_keywords());
    sql({"delete from DG7"});
    fill(false, "贷");
    EXPECT_TRUE(value("A8").empty());
    EXPECT_EQ(text("B9"), "合计");  // nothing inserted
    EXPECT_EQ(formula("D10"), sumif("C", "D", 7, 8, "贷", "借"));
    EXPECT_EQ(formula("R10"), sumif("C", "R", 7, 8, "贷", "借"));
    EXPECT_TRUE(hidden(7));
    EXPECT_FALSE(hidden(8));
}

TEST_F(DetailSheet, APaperWithoutADirectionGetsNoTotalsAndIsReported) {
    lay_out(detail_keywords());
    fill(false, "");
    EXPECT_EQ(text("A9"), "1122.02");
    EXPECT_FALSE(sheet().range("D12").has_formula());
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_THAT(shown()[0], HasSubstr("没有借贷方向"));
}

TEST_F(DetailSheet, ATemplateWithoutAnAccountNameKeywordIsLeftUnfilled) {
    std::vector<std::string> keywords = detail_keywords();
    keywords[1] = "名称";
    lay_out(keywords);
    fill(true);
    EXPECT_TRUE(value("A8").empty());
    EXPECT_FALSE(hidden(7));
    EXPECT_FALSE(sheet().range("D12").has_formula());
}

// --- Keyword rules

TEST_F(FillerTest, DetailKeywordsMapEachMonthToItsOwnColumn) {
    xl::Worksheet& s = lay_out({"1月发生额", "11月发生额", " 12月发生额 ", "2月发生额", "账面借方", "未审贷方发生额",
                                "审定发生额", "上期审定发生额", "科目名称", "科目名称"});
    const engine::AccountColumns map = engine::MDBto_MXBsheet::MapHeaders(s, kHeaderRow, 10);
    EXPECT_EQ(map[AccountColumn::月1], 1);
    EXPECT_EQ(map[AccountColumn::月11], 2);
    EXPECT_EQ(map[AccountColumn::月12], 3);
    EXPECT_EQ(map[AccountColumn::月2], 4);
    EXPECT_EQ(map[AccountColumn::月3], 0);
    EXPECT_EQ(map[AccountColumn::未审借方发生], 5);
    EXPECT_EQ(map[AccountColumn::未审贷方发生], 6);
    EXPECT_EQ(map[AccountColumn::审定发生], 7);
    EXPECT_EQ(map[AccountColumn::科目名称], 10);  // the right-hand one of two
    EXPECT_EQ(engine::MDBto_MXBsheet::MapHeaders(s, 0, 10)[AccountColumn::科目名称], 0);
}

TEST_F(FillerTest, AuditedKeywordsLeaveTheBookColumnsAndMonthsUnmapped) {
    xl::Worksheet& s = lay_out({"科目名称", "账面借方", "1月发生额", "审定期初数", "未审发生额"});
    const engine::AccountColumns map = engine::MDBto_SDBsheet::MapHeaders(s, kHeaderRow, 5);
    EXPECT_EQ(map[AccountColumn::科目名称], 1);
    EXPECT_EQ(map[AccountColumn::未审借方发生], 0);
    EXPECT_EQ(map[AccountColumn::月1], 0);
    EXPECT_EQ(map[AccountColumn::审定期初数], 4);
    EXPECT_EQ(map[AccountColumn::未审发生], 5);
}

// --- The stored direction

TEST_F(FillerTest, APapersDirectionIsItsStoredOneWhateverItsInitial) {
    sql({"insert into 项目对应关系 (xmid, 代码, 借贷方向, 底稿名称) values ('0001', '1122', '借', '应收账款.xlsx')",
         "insert into 项目对应关系 (xmid, 代码, 借贷方向, 底稿名称) values ('0001', '2202', '贷', 'ZP应付账款.xlsx')"});
    EXPECT_EQ(engine::StoredPaperDirection(connection, "应收账款.xlsx"), "借");
    EXPECT_EQ(engine::StoredPaperDirection(connection, " zp应付账款.xlsx"), "贷");
    EXPECT_EQ(engine::StoredPaperDirection(connection, "ZQ其他.xlsx"), "");
}

}  // namespace
