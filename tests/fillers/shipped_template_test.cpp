// A shipped working-paper template filled the way generation fills it: every
// sheet by its filler, then the header placeholders, saved and read back.
// Needs the add-in folder that the build lays out (resources built).

#include "filler_fixture.h"

#include "engine/sheet_helpers.h"

#include <gmock/gmock.h>

namespace {

using namespace fillers_test;

constexpr const char* kPaper = "FD应付账款.xlsx";

// The fixture's database is swapped for a copy of the shipped MB.DAT, so the paper list and
// template set come from the shipped files. The inserted rows then add one account, its
// sub-account and one sampled December voucher line.
class ShippedTemplate : public FillerTest {
protected:
    void SetUp() override {
        FillerTest::SetUp();
        const fs::path addin(WPFORGE_ADDIN_DIR);
        source = addin / "底稿模板" / "企业会计准则" / kPaper;
        if (!fs::exists(source) || !fs::exists(addin / "MB.DAT")) GTEST_SKIP() << "the add-in folder is not built";
        // The shipped empty project database, with its paper list.
        connection.close();
        fs::copy_file(addin / "MB.DAT", home / "dg.mdb", fs::copy_options::overwrite_existing);
        connection.open("Data Source=" + (home / "dg.mdb").string() + ";");
        sql({"insert into DG7 (xmid, 代码, 科目名称, 借贷方向, 期初, 借方发生, 贷方发生, 期末, 对应底稿文件, is审定表, 长科目名)"
             " values ('0001', '2202', '应付账款', '贷', 500, 300, 200, 400, 'FD应付账款.xlsx', true, '')",
             "insert into DG7 (xmid, 代码, 科目名称, 借贷方向, 期初, 借方发生, 贷方发生, 期末, 对应底稿文件, 长科目名)"
             " values ('0001', '220201', '甲公司', '贷', 500, 300, 200, 400, 'FD应付账款.xlsx', '\\应付账款\\甲公司')",
             "insert into 凭证表 (xmid, 日期, 年份, 月份, 凭证类型, 凭证编号, 科目名称, 摘要, 贷方, dgcode, 抽凭标志)"
             " values ('0001', 41639, 2013, 12, '记', '0088', '应付账款', '采购材料', 200, 'FD', true)"});
        project.dwmc = "甲有限公司";
        project.编制人 = "王五";
        project.endrq = date(2013, 12, 31);
        project.起止时间 = "2013年度";
    }

    fs::path source;
};

TEST_F(ShippedTemplate, EveryKindOfSheetIsFilledWhereItsTemplateExpects) {
    xl::Workbook& paper = app.workbooks().open(source);
    engine::PaperData& data = new_run();
    engine::MDBto_SDBsheet audited(project, app, data);
    engine::MDBto_MXBsheet detail(project, app, data);
    engine::MDBto_checksheet check(project, app, data);
    engine::MDBto_cuteoffsheet cutoff(project, app, data);
    const std::pair<const char*, engine::MDBto_sheet*> fillers[] = {
        {"审定表", &audited}, {"明细表", &detail}, {"检查情况表", &check}, {"截止测试", &cutoff}};
    // Every filler shares one run's PaperData and is called in the order SetPaper, OpenData,
    // FillSheet on its activated sheet.
    for (auto [name, filler] : fillers) {
        paper.sheets().item(name).activate();
        filler->SetPaper(kPaper, "贷");
        filler->OpenData();
        filler->FillSheet();
    }
    engine::pmqEXCEL::FillPlaceholders(paper, project);
    paper.save_as(home / kPaper);
    paper.close();

    // The workbook is reopened so the checks read what was saved, not what is in memory.
    xl::Workbook& saved = app.workbooks().open(home / kPaper);
    xl::Worksheet& sdb = saved.sheets().item("审定表");
    EXPECT_EQ(sdb.range("A8").value(), xl::Value::of_text("2202"));
    EXPECT_EQ(sdb.range("D8").value(), xl::Value::of_number(400));
    // Column D is the base and E to H are adjustments, signed as CellFormula signs a 贷 account.
    EXPECT_EQ(sdb.range("I8").formula(), "=D8-E8+F8-G8+H8");
    // The total sits two rows under the last data row, and row 12 refers back to it, the same
    // layout SumifFormula writes.
    EXPECT_EQ(sdb.range("B10").value().to_string(), "合计");
    EXPECT_TRUE(sdb.range("I10").has_formula());
    EXPECT_EQ(sdb.range("I12").formula(), "=I10");
    // "甲有限公司" takes 10 of the placeholder's 30 bytes, leaving 20 blanks; the unset reviewer and
    // review date become blanks as well.
    EXPECT_EQ(sdb.range("A2").value().to_string(), "被审计单位：甲有限公司" + std::string(20, ' '));
    EXPECT_EQ(sdb.range("I4").value().to_string(), "复核人：" + std::string(10, ' ') + "日期：" + std::string(10, ' '));

    xl::Worksheet& mxb = saved.sheets().item("明细表");
    EXPECT_EQ(mxb.range("B8").value().to_string(), "\\应付账款\\甲公司");
    EXPECT_EQ(mxb.range("B11").value().to_string(), "合计");
    EXPECT_TRUE(mxb.range("G11").has_formula());

    for (const char* name : {"检查情况表", "截止测试"}) {
        xl::Worksheet& lines = saved.sheets().item(name);
        EXPECT_EQ(lines.range("A8").text(), "2013-12-31") << name;
        EXPECT_EQ(lines.range("C8").value(), xl::Value::of_text("0088")) << name;
        EXPECT_EQ(lines.range("E8").value().to_string(), "采购材料") << name;
        EXPECT_EQ(lines.range("H8").value(), xl::Value::of_number(200)) << name;
        // Row 7 is the hidden header row that the fillers located.
        EXPECT_TRUE(lines.rows(7).hidden()) << name;
    }
    EXPECT_TRUE(shown().empty());
}

// Every paper the shipped set lists has its workbook, and on each of its
// sheets the fillers find the hidden keyword row.
TEST_F(ShippedTemplate, EveryListedPaperHasTheKeywordRowTheFillersLookFor) {
    // The papers listed for template set 001, read in 顺序号 order.
    const fs::path folder = source.parent_path();
    std::vector<std::string> papers;
    query.add("select 底稿名称 from dgfileinfo where mbid='001' order by 顺序号");
    for (query.open(); !query.eof(); query.next()) papers.push_back(query.as_string("底稿名称"));
    ASSERT_GE(papers.size(), 36u);
    for (const std::string& name : papers) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::is_regular_file(folder / name));
        xl::Workbook& book = app.workbooks().open(folder / name);
        for (const char* kind : {"审定表", "明细表", "检查情况表", "截止测试"}) {
            xl::Worksheet& sheet = book.sheets().item(kind);
            const int row = engine::pmqEXCEL::FindHeaderRow(sheet);
            // FindHeaderRow gives -1 when it finds no row, so anything from 4 up means the keyword
            // row was found.
            ASSERT_GE(row, 4) << kind;
            EXPECT_TRUE(sheet.rows(row).find("科目名称", xl::LookAt::whole).has_value()) << kind;
        }
        book.close();
    }
}

}  // namespace
