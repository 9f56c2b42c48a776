// "生成底稿" of the ledger window: the paper of the current general-ledger
// account from its template into the project folder, opened for the
// auditor; and the work area's preparation of dg7.

#include "ledger_fixture.h"

#include "os/os.h"
#include "sheet_sums.h"

#include <gmock/gmock.h>

#include <QPushButton>

namespace ledger_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kPaper = "ZA货币资金.xlsx";

class LedgerGenerationTest : public LedgerWindowTest {
protected:
    void SetUp() override {
        LedgerWindowTest::SetUp();
        make_template(kPaper, {"审定表", "明细表", "检查情况表", "截止测试"});
        account("1001", "库存现金", "借", 1500, kPaper);
    }

    // "生成底稿" on the general-ledger row.
    void generate(int row = 0) {
        if (!window) open_window();
        grid("ejunkmyeb").setCurrentIndex(grid("ejunkmyeb").model()->index(row, 0));
        widget<QPushButton>("btnok").click();
    }

    std::vector<fs::path> opened() const {
        std::vector<fs::path> files;
        for (const auto& request : desktop->requests()) files.push_back(request.target);
        return files;
    }

    std::shared_ptr<os::RecordingDesktop> desktop = std::make_shared<os::RecordingDesktop>();
    os::DesktopScope desktop_scope{desktop};
};

TEST_F(LedgerGenerationTest, ThePaperOfTheAccountLandsInTheProjectFolderAndIsOpened) {
    voucher("1001", 3, "7", 500);
    generate();

    EXPECT_THAT(boxes(), IsEmpty());
    EXPECT_THAT(opened(), ElementsAre(paper(kPaper)));
    EXPECT_EQ(first_cell(kPaper, "审定表"), "1001");
    EXPECT_EQ(first_cell(kPaper, "审定表", 4), "1500");
    EXPECT_EQ(first_cell(kPaper, "明细表", 2), "库存现金");
    EXPECT_EQ(first_cell(kPaper, "检查情况表", 4), "摘要7");
    EXPECT_EQ(text::trim(open_paper(kPaper).sheets().item("审定表").range("A2").value().to_string()), "测试有限公司");
}

// Generated from the contra account's own row, the asset paper keeps the
// side of its principal account: 1200 - 400 - 50.
TEST_F(LedgerGenerationTest, AContraAccountsPaperTotalsOnItsAssetsSide) {
    make_template("ZO固定资产.xlsx", {"审定表"});
    account("1601", "固定资产", "借", 1200, "ZO固定资产.xlsx");
    account("1602", "累计折旧", "贷", 400, "ZO固定资产.xlsx");
    account("1603", "固定资产减值准备", "贷", 50, "ZO固定资产.xlsx");
    generate(2);
    EXPECT_THAT(boxes(), IsEmpty());
    sheet_sums::Evaluator sums(open_paper("ZO固定资产.xlsx").sheets().item("审定表"));
    EXPECT_EQ(sums.cell(kFirstRow + 4, 4), 750);
    EXPECT_EQ(sums.cell(kFirstRow + 4, 5), 750);
}

TEST_F(LedgerGenerationTest, AMonthlyPaperGetsTheCreditOfEachMonth) {
    make_template("ZB应付账款.xlsx", {"明细表"}, {"1月发生额", "2月发生额", "3月发生额"});
    account("2202", "应付账款", "贷", 800, "ZB应付账款.xlsx", true);
    voucher("2202", 3, "9", 0, 800);
    generate(1);
    EXPECT_THAT(boxes(), IsEmpty());
    const int march = int(kAccountKeywords.size()) + 3;
    EXPECT_EQ(first_cell("ZB应付账款.xlsx", "明细表", 2), "应付账款");
    EXPECT_EQ(first_cell("ZB应付账款.xlsx", "明细表", march), "800");
    EXPECT_EQ(first_cell("ZB应付账款.xlsx", "明细表", march - 1), "0");
}

TEST_F(LedgerGenerationTest, WithoutVouchersTheVoucherSheetsAreStillLaidOut) {
    generate();
    xl::Worksheet& check = open_paper(kPaper).sheets().item("检查情况表");
    EXPECT_EQ(check.columns(5).column_width(), 25);
    EXPECT_EQ(check.columns(14).column_width(), 0);
    EXPECT_EQ(check.columns(18).column_width(), 17);
}

TEST_F(LedgerGenerationTest, AnAccountWithoutMappingGeneratesNothing) {
    sql({"insert into DG7 (xmid, 代码, 科目名称, 一级科目代码) values ('0001', '2202', '应付账款', '2202')"});
    generate(1);
    EXPECT_THAT(boxes(), ElementsAre("plain: 未发现对应底稿"));
    EXPECT_FALSE(fs::exists(paper(kPaper)));
    EXPECT_THAT(opened(), IsEmpty());
}

TEST_F(LedgerGenerationTest, OnlyTheFirstMappedPaperIsGenerated) {
    make_template("ZB其他.xlsx", {"审定表"});
    sql({"insert into 项目对应关系 (xmid, 代码, 借贷方向, 底稿名称) values ('0001', '1001', '借', 'ZB其他.xlsx')"});
    generate();
    EXPECT_TRUE(fs::exists(paper(kPaper)));
    EXPECT_FALSE(fs::exists(paper("ZB其他.xlsx")));
}

TEST_F(LedgerGenerationTest, AStoredNameWithBlanksIsSavedAndOpenedTrimmed) {
    sql({"update 项目对应关系 set 底稿名称=' " + std::string(kPaper) + " '"});
    generate();
    EXPECT_TRUE(fs::exists(paper(kPaper)));
    EXPECT_THAT(opened(), ElementsAre(paper(kPaper)));
}

TEST_F(LedgerGenerationTest, AMissingTemplateStopsWithTheError) {
    fs::remove(templates / kPaper);
    generate();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_THAT(boxes()[0], ::testing::StartsWith("error: "));
    EXPECT_THAT(opened(), IsEmpty());
}

TEST_F(LedgerGenerationTest, APaperNameThatLeavesTheFolderIsRefused) {
    sql({"update 项目对应关系 set 底稿名称='../ZA货币资金.xlsx'"});
    generate();
    EXPECT_THAT(boxes(), ElementsAre("error: 底稿名称不能用作文件名：../ZA货币资金.xlsx"));
    EXPECT_FALSE(fs::exists(fs::path(project.path).parent_path() / kPaper));
}

TEST_F(LedgerGenerationTest, RowsWithoutACodeAreDroppedAndTheShortestCodeMarksTheAuditedRows) {
    sql({"insert into DG7 (xmid, 代码, 科目名称, 一级科目代码) values ('0002', '  ', '空', '')",
         "insert into DG7 (xmid, 代码, 科目名称, 一级科目代码) values ('0001', '', '空', '')",
         "insert into DG7 (xmid, 代码, 科目名称, 一级科目代码) values ('0001', '100101', '工行', '1001')"});
    ledger::dgWorkArea area;
    area.SetProject(project);
    EXPECT_EQ(area.FirstLevelLength(), 4);
    EXPECT_THAT(column(db(), "select count(*) from DG7 where len(trim(代码))=0"), ElementsAre("0"));

    sql({"update DG7 set is审定表=true"});
    area.MarkAuditedRows();
    EXPECT_THAT(column(db(), "select 代码 from DG7 where is审定表"), ElementsAre("1001"));
    EXPECT_EQ(area.project().kmlen, 4);
}

}  // namespace
}  // namespace ledger_test
