// "试算平衡表": the project's trial-balance workbook copied on first use and
// its sheet 平衡表 filled per report code from the audited-figures rows.

#include "addin/addin_module.h"
#include "addin/trial_balance.h"
#include "forms_fixture.h"
#include "sheet_sums.h"
#include "test_host.h"
#include "os/os.h"
#include "text/text.h"
#include "xl/xl.h"

#include <cmath>

namespace {

using namespace forms_test;

constexpr const char* kNotInstalled = "plain: 试算平衡表没被正确安装或已被打开 ，请检查！";

class TrialBalance : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        fs::create_directories(home / "模板");
        for (const char* book : {"3-试算平衡表.xlsm", "4-会计报表.xlsx"})
            fs::copy_file(fs::path(WPFORGE_ADDIN_DIR) / "模板" / book, home / "模板" / book);
        // The audited-figures rows carry the amounts; 100201 is a detail row
        // that does not count.
        sql({"update DG7 set 期初=100, 期末=150, is审定表=true where 代码='1001'",
             "update DG7 set 期初=1000, 期末=2000, is审定表=true where 代码='1002'",
             "update DG7 set 期初=600, 期末=1200, is审定表=false where 代码='100201'",
             "update DG7 set 期初=400, 期末=500, is审定表=true where 代码='1122'",
             "update DG7 set 期初=300, 期末=350, is审定表=true where 代码='2202'"});
        sql(inserts("insert into DG7 (xmid, 代码, 科目名称, 一级科目代码, 期初, 贷方发生, 期末, is审定表)",
                    {"('0001', '112201', '其他', '1122', 0, 0, -80, true)",
                     "('0001', '1012', '其他货币资金', '1012', 3, 0, 7, true)",
                     "('0001', '6001', '主营业务收入', '6001', 0, 1000, 0, true)",
                     "('0001', '6051', '其他业务收入', '6051', 0, 70, 50, true)",
                     "('0001', '6602', '管理费用', '6602', 0, 300, null, true)"}));
        // Report codes of the mapping; 2202's carries trailing blanks and an
        // expansion row gives 112201 its own.
        sql({"update 项目对应关系 set 报表代码='A01' where 代码 in ('1001', '1002')",
             "update 项目对应关系 set 报表代码='A04' where 代码='1122'",
             "update 项目对应关系 set 报表代码='L04  ' where 代码='2202'"});
        sql(inserts("insert into 项目对应关系 (xmid, 代码, 明细代码, 科目名称, 报表代码)",
                    {"('0001', '1122', '112201', '应收账款', 'A08')", "('0001', '1012', null, '其他货币资金', '1001')",
                     "('0001', '6001', null, '主营业务收入', 'P01')", "('0001', '6051', null, '其他业务收入', 'P01')",
                     "('0001', '6602', null, '管理费用', 'P05')"}));
    }

    fs::path book() const { return folder / "试算平衡表.xlsm"; }
    xl::Worksheet& sheet() { return excel.workbooks().open(book()).sheets().item("平衡表"); }
    // What a cell of 平衡表 shows: its formula, or its value as text.
    std::string cell(int row, int column) { return sheet().cells(row, column).formula(); }

    xl::Application excel;
};

TEST_F(TrialBalance, EachRowTakesTheTotalsOfItsReportCode) {
    addin::copy_report_books(folder.string());
    addin::filltrialbalance(excel);
    const struct {
        int row;
        const char* closing;  // column C
        const char* opening;  // column I
    } rows[] = {
        {5, "0", "0"},                         // a heading: no code
        {6, "2150", "1100"},                   // A01: two accounts add up
        {7, "0", "0"},                         // A02: no account carries it
        {9, "500", "400"},                     // A04
        {15, "-80", "0"},                      // A08: from the expansion row
        {11, "=C9-C10", "=I9-I10"},            // the net of 应收账款 keeps its formula
        {64, "=SUM(C48:C63)", "=SUM(I48:I63)"},  // totals keep their formulas
        {51, "0", "0"},                        // L04: stored as "L04  " it matches no cell
        {114, "1000", "0"},                    // P01: the credit of the closed-out account only
        {118, "300", "0"},                     // P05: no closing balance counts as closed out
        {152, "0", "0"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(cell(r.row, 3), r.closing);
        EXPECT_EQ(cell(r.row, 9), r.opening);
    }
    EXPECT_EQ(cell(6, 8), "=C6+D6-E6+F6-G6");
    EXPECT_EQ(cell(4, 3), "期末未审数");
    // The workbook stays open and unsaved with the sheet active.
    EXPECT_EQ(&excel.active_sheet(), &sheet());
    EXPECT_FALSE(excel.workbooks().open(book()).saved());
    EXPECT_TRUE(boxes().empty());
}

TEST_F(TrialBalance, TheShippedWorkbookCarriesTheSheetsOfTheCashFlowExport) {
    addin::copy_report_books(folder.string());
    xl::Workbook& workbook = excel.workbooks().open(book());
    const struct {
        const char* sheet;
        Rows titles;
    } sheets[] = {
        {"现金流量表底稿", {"顺序号", "项目名称", "金额", "凭证表汇总金额"}},
        {"现金凭证",
         {"全凭证号", "科目编码", "一级名称", "科目名称", "现金流量", "经营其他", "借方", "贷方", "fitnum", "摘要", "id", "现金否"}},
    };
    for (const auto& s : sheets) {
        SCOPED_TRACE(s.sheet);
        xl::Worksheet* sheet = workbook.sheets().find(s.sheet);
        ASSERT_NE(sheet, nullptr);
        Rows titles;
        for (int column = 1; column <= int(s.titles.size()); ++column) titles.push_back(sheet->cells(1, column).formula());
        EXPECT_EQ(titles, s.titles);
    }
    xl::Worksheet& draft = workbook.sheets().item("现金流量表底稿");
    EXPECT_EQ(draft.cells(2, 3).number_format(), "#,##0.00_ ");
    EXPECT_EQ(draft.cells(2, 2).font().name, "Times New Roman");
    EXPECT_EQ(draft.columns(2).column_width(), 40);
}

TEST_F(TrialBalance, CellsTheAuditorChangedAreReadAsTheyStand) {
    addin::copy_report_books(folder.string());
    xl::Worksheet& balance = sheet();
    balance.cells(6, 3).set_formula("=1+1");
    balance.cells(60, 1).set_value(1001);  // a code typed as a number
    balance.cells(113, 1).set_value("P01");
    balance.cells(152, 1).set_value("P05");
    addin::filltrialbalance(excel);
    EXPECT_EQ(cell(6, 3), "=1+1");
    EXPECT_EQ(cell(6, 9), "1100");
    EXPECT_EQ(cell(60, 3), "7");
    EXPECT_EQ(cell(60, 9), "3");
    // Row 113 still takes the closing total, row 114 on the credit movement.
    EXPECT_EQ(cell(113, 3), "50");
    EXPECT_EQ(cell(152, 3), "300");
}

TEST_F(TrialBalance, WithoutAuditedRowsEveryWrittenCellIsZero) {
    sql({"update DG7 set is审定表=false"});
    addin::copy_report_books(folder.string());
    addin::filltrialbalance(excel);
    for (const int row : {6, 9, 15, 114, 118}) {
        EXPECT_EQ(cell(row, 3), "0") << row;
        EXPECT_EQ(cell(row, 9), "0") << row;
    }
}

TEST_F(TrialBalance, AMissingWorkbookIsTold) {
    // No template to copy from, or a sheet 平衡表 renamed.
    for (const bool renamed : {false, true}) {
        SCOPED_TRACE(renamed);
        messages->clear_log();
        fs::remove(book());
        fs::remove(home / "模板" / "3-试算平衡表.xlsm");
        if (renamed) {
            xl::Application maker;
            xl::Workbook& wb = maker.workbooks().add();
            wb.sheets().item(1).set_name("平衡");
            wb.save_as(book());
        }
        addin::copy_report_books(folder.string());
        addin::filltrialbalance(excel);
        EXPECT_EQ(boxes(), Rows{kNotInstalled});
        EXPECT_EQ(fs::exists(folder / "会计报表.xlsx"), true);
        excel.workbooks().close_all();
    }
}

TEST_F(TrialBalance, AFailingStatementEndsTheFillWithTheDatabaseError) {
    sql({"drop table 项目对应关系"});
    addin::copy_report_books(folder.string());
    EXPECT_THROW(addin::filltrialbalance(excel), jet::Error);
    EXPECT_EQ(excel.workbooks().count(), 0);
}

// 1122 is listed by its sub-accounts; 112202 has no mapping row of its
// own and counts under 应收账款's code, not nowhere.
TEST_F(TrialBalance, AListedSubAccountWithoutACodeCountsUnderItsAccounts) {
    sql({"insert into DG7 (xmid, 代码, 科目名称, 一级科目代码, 期初, 期末, is审定表) values ('0001', '112202', '乙', '1122', 5, "
         "30, true)"});
    addin::copy_report_books(folder.string());
    addin::filltrialbalance(excel);
    EXPECT_EQ(cell(9, 3), "530");
    EXPECT_EQ(cell(9, 9), "405");
    EXPECT_EQ(cell(15, 3), "-80");  // 112201 keeps its own code
}

// Two accounts of one code, 0.1 and 0.2: the line shows 0.3, not the
// float sum 0.30000000000000004.
TEST_F(TrialBalance, TotalsAreWrittenToTheCent) {
    sql({"update DG7 set 期末=0.1, 期初=1.1 where 代码='1001'", "update DG7 set 期末=0.2, 期初=2.2 where 代码='1002'"});
    ASSERT_NE(0.1 + 0.2, 0.3);
    addin::copy_report_books(folder.string());
    addin::filltrialbalance(excel);
    EXPECT_EQ(sheet().cells(6, 3).value(), xl::Value::of_number(0.3));
    EXPECT_EQ(sheet().cells(6, 9).value(), xl::Value::of_number(3.3));
}

// Books with every contra account the shipped mapping knows, each beside
// its asset, and liabilities and equity that balance them: mapped by the
// shipped template set, the 差额 line is 0 at closing and at opening.
TEST_F(TrialBalance, BooksWithEveryContraAccountBalance) {
    const struct {
        const char* code;
        const char* name;
        bool debit;  // else a credit balance: a contra account, a liability or the capital
        double closing;
        double opening;
    } accounts[] = {
        {"1122", "应收账款", true, 1000.10, 900.20},        {"1231", "坏账准备", false, 50.05, 40.30},
        {"1405", "库存商品", true, 800, 700},                {"1471", "存货跌价准备", false, 30.01, 20},
        {"1407", "商品进销差价", false, 20, 10},             {"1511", "长期股权投资", true, 600, 600},
        {"1512", "长期股权投资减值准备", false, 60, 50},     {"1521", "投资性房地产", true, 900, 900},
        {"1522", "投资性房地产累计折旧", false, 100, 70},    {"1523", "投资性房地产累计摊销", false, 40, 30},
        {"1601", "固定资产", true, 1200.33, 1100},           {"1602", "累计折旧", false, 400.11, 300},
        {"1603", "固定资产减值准备", false, 50, 40},         {"1604", "在建工程", true, 300, 200},
        {"1605", "在建工程减值准备", false, 10, 5},          {"1701", "无形资产", true, 500, 500},
        {"1702", "累计摊销", false, 150.07, 100},            {"1703", "无形资产减值准备", false, 10, 10},
        {"2202", "应付账款", false, 1000, 900},              {"4001", "实收资本", false, 0, 0},
    };
    // The debit balances less the credit ones, to the cent, make the capital.
    long long capital[2] = {0, 0};
    for (const auto& a : accounts) {
        capital[0] += (a.debit ? 1 : -1) * std::llround(a.closing * 100);
        capital[1] += (a.debit ? 1 : -1) * std::llround(a.opening * 100);
    }
    sql({"delete from DG7", "delete from 项目对应关系"});
    for (const auto& a : accounts) {
        const std::string code = column(fs::path(WPFORGE_ADDIN_DIR) / "MB.DAT",
                                        "select 报表代码 from 科目底稿对应表 where mbid='001' and 科目名称='" +
                                            std::string(a.name) + "'")
                                     .at(0);
        const bool is_capital = std::string(a.code) == "4001";
        const double closing = is_capital ? double(capital[0]) / 100 : a.closing;
        const double opening = is_capital ? double(capital[1]) / 100 : a.opening;
        sql({"insert into DG7 (xmid, 代码, 科目名称, 一级科目代码, 期初, 期末, is审定表) values ('0001', '" +
                 std::string(a.code) + "', '" + a.name + "', '" + a.code + "', " + text::float_to_str(opening) + ", " +
                 text::float_to_str(closing) + ", true)",
             "insert into 项目对应关系 (xmid, 代码, 科目名称, 报表代码) values ('0001', '" + std::string(a.code) +
                 "', '" + a.name + "', '" + code + "')"});
    }
    addin::copy_report_books(folder.string());
    addin::filltrialbalance(excel);
    sheet_sums::Evaluator sums(sheet());
    EXPECT_EQ(sums.cell("C73"), 0);
    EXPECT_EQ(sums.cell("I73"), 0);
    EXPECT_NEAR(sums.cell("C46"), double(capital[0]) / 100 + 1000, 1e-6);
    EXPECT_NEAR(sums.cell("C33"), 1200.33 - 400.11 - 50, 1e-6);  // 固定资产净额
    EXPECT_EQ(cell(31, 1), "A151");
    EXPECT_EQ(cell(31, 3), "400.11");
}

class TrialBalanceCommand : public TrialBalance {
protected:
    void SetUp() override {
        TrialBalance::SetUp();
        module = com::make<addin::TAddInModule>(home);
        module->on_connection(host);
        module->on_startup_complete();
    }
    void TearDown() override {
        module->on_disconnection();
        module->on_finalize();
        module = {};
        engine::dgsysobj.reset();
        TrialBalance::TearDown();
    }
    void click() { ASSERT_TRUE(module->invoke("adxRibbonTab1Controls0Controls6Controls0Click")); }

    addin_test::TestHost host{excel, messages};
    com::Ptr<addin::TAddInModule> module;
};

TEST_F(TrialBalanceCommand, CopiesTheWorkbooksOnFirstUseOnly) {
    ASSERT_FALSE(fs::exists(book()));
    click();
    EXPECT_TRUE(fs::exists(book()));
    EXPECT_EQ(cell(6, 3), "2150");
    // The project's own statements workbook is not replaced.
    EXPECT_EQ(read_file(folder / "会计报表.xlsx"), read_file(home / "模板" / "4-会计报表.xlsx"));
    write_file(folder / "会计报表.xlsx", "the auditor's own");
    excel.workbooks().close_all();
    sql({"update DG7 set 期末=2500 where 代码='1002'"});
    click();
    EXPECT_EQ(read_file(folder / "会计报表.xlsx"), "the auditor's own");
    EXPECT_EQ(cell(6, 3), "2650");
    EXPECT_TRUE(boxes().empty());
}

TEST_F(TrialBalanceCommand, WithoutTheProjectDatabaseTheWorkbooksAreCopiedButNotFilled) {
    fs::remove(db());
    click();
    // The project check, the open-project dialog (closed) and the worker.
    const Rows shown = boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "plain: 不存在对应的项目数据库文件，请重新建立！");
    EXPECT_EQ(shown[1], "plain: 对不起，对应的数据库不存在，无法处理数据，请检查项目建立是否正确！");
    EXPECT_TRUE(fs::exists(book()));
    EXPECT_EQ(excel.workbooks().count(), 0);
}

}  // namespace
