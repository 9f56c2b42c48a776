// The demonstration workbook goes through the 7-column and voucher imports
// into a fresh copy of the shipped MB.DAT without a message, every
// first-level account of the demonstration chart finds its working paper in
// the shipped template mapping, and the shipped templates take the fillers'
// rows and totals where their layout says.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "db_rows.h"
#include "demo_ledger.h"
#include "engine/importer.h"
#include "engine/project_info.h"
#include "engine/project_worker.h"
#include "engine/generation.h"
#include "engine/sheet_helpers.h"
#include "jet/jet.h"
#include "paper_sheets.h"
#include "text/text.h"
#include "ui/scripted.h"
#include "xl/xl.h"

namespace {

namespace fs = std::filesystem;

class DemoImport : public ::testing::Test {
protected:
    void SetUp() override {
        home = fs::temp_directory_path() / ("wpforge-demo-import-" + std::to_string(::getpid()));
        fs::remove_all(home);
        fs::create_directories(home / "项目文件夹" / "演示");
        fs::copy_file(fs::path(WPFORGE_ADDIN_DIR) / "dginfo.mdb", home / "dginfo.mdb");
        fs::copy_file(fs::path(WPFORGE_ADDIN_DIR) / "MB.DAT", home / "项目文件夹" / "演示" / "dg.mdb");
        engine::apppath = home;
        project.xmid = "0001";
        project.xmmc = "演示";
        project.path = (home / "项目文件夹" / "演示").string();
        project.dbpath = project.path + "/dg.mdb";
        project.mbid = "001";
    }
    void TearDown() override {
        engine::apppath.clear();
        fs::remove_all(home);
    }

    std::vector<std::vector<std::string>> rows(const std::string& sql, int columns) {
        return resources_test::rows(resources_test::open_database(project.dbpath), sql, columns);
    }

    // The demonstration books imported into the project.
    demo::Ledger import_demo() {
        auto ledger = demo::make_ledger({});
        demo::write_workbook(ledger, home / "演示账套.xlsx");
        xl::Application app;
        app.workbooks().open(home / "演示账套.xlsx");
        engine::DGImport balances(project, &app);
        EXPECT_TRUE(balances.ImportSevenColumn());
        project = balances.GetProject();
        engine::DGImport vouchers(project, &app);
        EXPECT_TRUE(vouchers.ImportVouchers());
        return ledger;
    }

    fs::path home;
    engine::xminfo project;
    std::shared_ptr<ui::ScriptedServices> messages = std::make_shared<ui::ScriptedServices>();
    ui::ServicesScope scope{messages};
};

TEST_F(DemoImport, SevenColumnsAndVouchersImportAndAgree) {
    const auto ledger = import_demo();
    EXPECT_EQ(project.kmlen, 4);
    EXPECT_TRUE(messages->log().empty()) << messages->log().front().text;

    // Rows without amounts are dropped by the import; every other row is there.
    std::size_t with_amounts = 0;
    for (const auto& a : ledger.accounts) with_amounts += a.opening || a.debit || a.credit;
    EXPECT_EQ(rows("select 代码 from DG7", 1).size(), with_amounts);
    EXPECT_EQ(rows("select id from 凭证表", 1).size(), ledger.lines.size());

    // The voucher lines sum to the movements of the balance table.
    auto disagree = rows(
        "select a.代码 from DG7 a where not a.代码 in (select 科目编码 from 凭证表) and (a.借方发生<>0 or a.贷方发生<>0) "
        "and trim(a.长科目名)<>''",
        1);
    EXPECT_TRUE(disagree.empty()) << disagree.front()[0];
    auto sums = rows("select 科目编码, sum(借方), sum(贷方) from 凭证表 group by 科目编码", 3);
    std::map<std::string, std::pair<std::string, std::string>> table;
    for (auto& r : rows("select 代码, 借方发生, 贷方发生 from DG7", 3)) table[r[0]] = {r[1], r[2]};
    for (const auto& s : sums) {
        ASSERT_TRUE(table.count(s[0])) << s[0];
        EXPECT_DOUBLE_EQ(std::stod(table[s[0]].first), std::stod(s[1])) << s[0];
        EXPECT_DOUBLE_EQ(std::stod(table[s[0]].second), std::stod(s[2])) << s[0];
    }

    // Every first-level account is mapped to a paper of the template set.
    auto unmapped = rows("select 科目名称 from 项目对应关系 where trim(底稿名称)='' or 底稿名称 is null or dgcode is null", 1);
    EXPECT_TRUE(unmapped.empty()) << unmapped.front()[0];
    std::size_t first_level = 0;
    for (const auto& a : ledger.accounts) first_level += a.code.size() == 4 && (a.opening || a.debit || a.credit);
    EXPECT_EQ(rows("select 代码 from 项目对应关系", 1).size(), first_level);
    EXPECT_EQ(rows("select 代码 from DG7 where IS现金", 1).size(), 2u);  // 库存现金, 银行存款
}

// Fills the four sheets of a shipped template as generation does.
void fill_paper(xl::Application& app, jet::Query& query, const engine::xminfo& project, const std::string& name,
                bool monthly) {
    xl::Workbook& book = app.workbooks().open(fs::path(WPFORGE_ADDIN_DIR) / "底稿模板" / "企业会计准则" / name);
    const std::string direction = engine::StoredPaperDirection(query.connection(), name);
    engine::PaperData data(project, query);
    engine::MDBto_SDBsheet audited(project, app, data);
    engine::MDBto_MXBsheet detail(project, app, data);
    engine::MDBto_checksheet check(project, app, data);
    engine::MDBto_cuteoffsheet cutoff(project, app, data);
    std::vector<std::pair<std::string, engine::IMDBtoSheet*>> fillers = {
        {"审定表", &audited}, {"明细表", &detail}, {"检查情况表", &check}, {"截止测试", &cutoff}};
    for (auto& [sheet, filler] : fillers) {
        book.sheets().item(sheet).activate();
        static_cast<engine::MDBto_sheet*>(filler)->SetPaper(name, direction);
        if (filler == &detail && monthly) detail.OpenMonthlyData();
        else filler->OpenData();
        filler->FillSheet();
    }
}

int rows_of(const resources_test::Rows& r) { return int(r.size()); }

TEST_F(DemoImport, ShippedTemplatesTakeTheFillersRowsAndTotals) {
    import_demo();
    engine::DgHandle worker(project);
    worker.MarkAuditedRows();
    worker.SampleVouchers();
    messages->clear_log();
    jet::Query query(worker.Connection());
    xl::Application app;
    const int h = paper::keyword_row;

    // A balance-sheet paper: 应收账款 has its first-level row on the
    // audited figures, its customers on the detail.
    fill_paper(app, query, project, "ZD应收账款.xlsx", false);
    xl::Workbook& zd = app.workbooks().item("ZD应收账款.xlsx");
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(engine::pmqEXCEL::FindHeaderRow(zd.sheets().item(i)), h);
    int audited = rows_of(rows("select 代码 from DG7 where is审定表 and 对应底稿文件='ZD应收账款.xlsx'", 1));
    ASSERT_GE(audited, 2);  // 应收账款, 坏账准备
    auto& sd = zd.sheets().item("审定表");
    EXPECT_EQ(sd.cells(h + 2, 1).value().to_string(), "1122");
    EXPECT_EQ(sd.cells(h + 3 + audited, 2).value().to_string(), "合计");
    EXPECT_EQ(text::lower_ascii(sd.cells(h + 3 + audited, 9).formula().substr(0, 7)), "=sumif(");
    EXPECT_EQ(sd.cells(h + 5 + audited, 9).formula(), "=I" + std::to_string(h + 3 + audited));
    // Inserted rows take the amount format of the first data row.
    EXPECT_EQ(sd.cells(h + 2, 4).number_format(), "#,##0.00");
    EXPECT_EQ(sd.cells(h + 3 + audited, 9).number_format(), "#,##0.00");
    int details = rows_of(rows("select 代码 from DG7 where 对应底稿文件='ZD应收账款.xlsx' and trim(长科目名)<>''", 1));
    auto& mx = zd.sheets().item("明细表");
    EXPECT_EQ(mx.cells(h + 4 + details, 2).value().to_string(), "合计");
    EXPECT_EQ(text::lower_ascii(mx.cells(h + 4 + details, 4).formula().substr(0, 7)), "=sumif(");
    auto& check = zd.sheets().item("检查情况表");
    EXPECT_FALSE(check.cells(h + 2, 4).value().to_string().empty());
    EXPECT_FALSE(zd.sheets().item("截止测试").cells(h + 2, 5).value().to_string().empty());

    // An income paper by month: the month columns get their totals.
    fill_paper(app, query, project, "SA营业收入.xlsx", true);
    auto& sa = app.workbooks().item("SA营业收入.xlsx").sheets().item("明细表");
    int sa_rows = rows_of(rows("select 代码 from DG7 where 对应底稿文件='SA营业收入.xlsx' and trim(长科目名)<>''", 1));
    EXPECT_EQ(sa.cells(h + 4 + sa_rows, 2).value().to_string(), "合计");
    EXPECT_EQ(sa.cells(h + 2, 6 + 12).value().kind, xl::ValueKind::number);  // 12月发生额 of the first row
    EXPECT_EQ(text::lower_ascii(sa.cells(h + 4 + sa_rows, 7).formula().substr(0, 7)), "=sumif(");

    // Generation's header replacement finds every placeholder.
    project.dwmc = "演示精密机械有限公司";
    engine::curxminfo = project;
    engine::pmqEXCEL::FillPlaceholders(app.workbooks().item("ZD应收账款.xlsx"), project);
    EXPECT_EQ(sd.range("A1:Z4").find(std::string(paper::unit_placeholder)), std::nullopt);
    EXPECT_NE(sd.range("A1:Z4").find("演示精密机械有限公司"), std::nullopt);
    EXPECT_EQ(sd.range("A1:Z4").find(std::string(paper::period_end_placeholder)), std::nullopt);
    engine::curxminfo = {};
    EXPECT_TRUE(messages->log().empty()) << messages->log().front().text;
}

}  // namespace
