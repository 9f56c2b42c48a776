#include "engine/mapping.h"
#include "engine/project_worker.h"
#include "project_fixture.h"

#include <map>

namespace {

using namespace engine_test;
using engine::DgHandle;

using Rows = std::vector<std::string>;

// A trial balance of a project with four-digit first-level codes.
const Rows kTrialBalance = inserts("insert into DG7 (xmid, 代码, 科目名称, 借贷方向, 一级科目代码, 一级科目名称)",
                                   {
                                       "('0001', '1001', '库存现金', '借', '1001', '库存现金')",
                                       "('0001', '100101', '人民币', '借', '1001', '库存现金')",
                                       "('0001', '1002', '银行存款', '借', '1002', '银行存款')",
                                       "('0001', '100201', '工行', '借', '1002', '银行存款')",
                                       "('0001', '100202', '农行', '借', '1002', '银行存款')",
                                       "('0001', '1122', '应收账款', '借', '1122', '应收账款')",
                                       "('0001', '1123', '预付账款', '借', '1123', '预付账款')",
                                       "('0001', '1221', 'O''Neil往来', '借', '1221', 'O''Neil往来')",
                                       "('0001', '1231', '坏账%准备', '贷', '1231', '坏账%准备')",
                                       "('0001', '1901', 'A', '借', '1901', 'A')",
                                       "('0001', '2202', '应付账款', '贷', '2202', '应付账款')",
                                       "('0001', '6001', '主营业务收入', '贷', '6001', '主营业务收入')",
                                   });

// The template mapping of set 001 (and one row of another set), in the
// order the look-up meets them.
const Rows kTemplate = inserts(
    "insert into 科目底稿对应表 (mbid, 科目名称, 底稿名称, 借方现金流量, 贷方现金流量, 借方流量其他, 贷方流量其他, 报表代码, "
    "报表项目)",
    {
        "('001', '库存现金', '货币资金', 'XX', 'XX', '', '', 'A01', '货币资金')",
        "('002', '库存现金', '别家底稿', '', '', '', '', 'B01', '别家')",
        "('001', '银行存款', '货币资金', 'XX', 'XX', '', '', 'A01', '货币资金')",
        "('001', '其中：应收账款', '应收票据及应收账款', '', '', '', '', 'A05', '应收票据及应收账款')",
        "('001', '应收账款', '应收账款', '销售商品收到的现金', '', '', '', 'A04', '应收账款')",
        "('001', '预付账款-甲', '预付款项甲', '', '', '', '', 'A06', '预付款项')",
        "('001', '预付账款-乙', '预付款项乙', '', '', '', '', 'A06', '预付款项')",
        "('001', 'O''Neil往来', '其他应收款', '', '', '', '', 'A08', '其他应收款')",
        "('001', '坏账准备', '坏账准备', '', '', '', '', 'A09', '坏账准备')",
        "('001', '坏账%准备计提', '坏账计提', '', '', '', '', 'A10', '坏账计提')",
        "('001', 'A类资产', 'A类', 'x', 'x', 'x', 'x', 'A11', 'A类')",
        "('001', '其他a', '其他a', 'y', 'y', 'y', 'y', 'A12', '其他a')",
        "('001', '应付账款', '应付账款', '', '购买商品支付的现金', '', '', 'B02', '应付账款')",
    });

const Rows kPapers = inserts("insert into dgfileinfo (底稿名称, 顺序号, mbid)",
                             {"('货币资金', 'ZA', '001')", "('货币资金', 'QQ', '002')", "('应收账款', 'ZE', '001')",
                              "('工行专户', 'ZB', '001')"});

class Mapping : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        sql(kTrialBalance);
        sql(kTemplate);
        sql(kPapers);
        worker = std::make_unique<DgHandle>(project);
    }

    engine::ExecSQLFn exec() {
        return [this](std::string_view statement) { worker->ExecSQLShowingError(statement); };
    }
    void rebuild() { engine::RebuildMapping(worker->Connection(), project, exec()); }

    // "代码 明细代码|底稿名称|借方现金流量|报表代码|dgcode" of every mapping row.
    Rows mapping() const {
        return values(
            "select trim(代码 & ' ' & 明细代码) & '|' & 底稿名称 & '|' & 借方现金流量 & '|' & 报表代码 & '|' & dgcode "
            "from 项目对应关系 order by 代码, 明细代码");
    }
    // Paper of each DG7 row, by code.
    std::map<std::string, std::string> papers_of_dg7() const {
        std::map<std::string, std::string> papers;
        for (const std::string& row : values("select 代码 & '=' & 对应底稿文件 from DG7")) {
            const auto eq = row.find('=');
            papers[row.substr(0, eq)] = row.substr(eq + 1);
        }
        return papers;
    }

    std::unique_ptr<DgHandle> worker;
};

TEST_F(Mapping, RebuildLooksEveryFirstLevelAccountUpInTheTemplateSet) {
    rebuild();
    EXPECT_EQ(mapping(), (Rows{
                             "1001|货币资金|XX|A01|ZA",
                             "1002|货币资金|XX|A01|ZA",
                             // Equal names score 4 and beat the earlier 其中： row.
                             "1122|应收账款|销售商品收到的现金|A04|ZE",
                             // A tie keeps the candidate met first.
                             "1123|预付款项甲||A06|",
                             // A quote in the name maps like any other name.
                             "1221|其他应收款||A08|",
                             // "%" in the name is a character, not a wildcard.
                             "1231|坏账计提||A10|",
                             // One letter scores 0 with every candidate.
                             "1901||||",
                             "2202|应付账款||B02|",
                             // No candidate: the row keeps its empty fields.
                             "6001||||",
                         }));
    EXPECT_TRUE(shown().empty());
    // Another set's rows are passed over, not deleted.
    EXPECT_EQ(values("select count(*) from 科目底稿对应表 where mbid='002'"), Rows{"1"});
}

TEST_F(Mapping, RebuildReplacesTheOldMappingAndSpreadsItOntoTheTrialBalance) {
    sql({"insert into 项目对应关系 (xmid, 代码, 底稿名称) values ('0001', '9999', '旧底稿')",
         "update DG7 set IS现金=true, 对应底稿文件='旧底稿' where 代码='6001'"});
    rebuild();
    EXPECT_EQ(values("select count(*) from 项目对应关系 where 代码='9999'"), Rows{"0"});
    // Only the row whose own code is the cash account's becomes cash.
    EXPECT_EQ(values("select 代码 from DG7 where IS现金 order by 代码"), (Rows{"1001", "1002"}));
    const auto papers = papers_of_dg7();
    EXPECT_EQ(papers.at("100101"), "货币资金");
    EXPECT_EQ(papers.at("100202"), "货币资金");
    EXPECT_EQ(papers.at("1122"), "应收账款");
    EXPECT_EQ(papers.at("6001"), "");
}

TEST_F(Mapping, AnEmptyNameTakesTheOnlyTemplateRowOfItsSetOrNothing) {
    sql({"update DG7 set 一级科目名称='' where 一级科目代码='6001'",
         "insert into 科目底稿对应表 (mbid, 科目名称, 底稿名称, 报表代码) values ('003', '营业收入', '营业收入', 'C01')"});
    const struct {
        const char* mbid;
        const char* row;
    } cases[] = {
        {"001", "6001||||"},             // every row of the set scores 0
        {"003", "6001|营业收入||C01|"},  // the set's one row is the one candidate
    };
    for (const auto& c : cases) {
        project.mbid = c.mbid;
        rebuild();
        EXPECT_EQ(mapping().back(), c.row) << c.mbid;
    }
}

TEST_F(Mapping, RebuildFailsWhenItCannotReadTheTrialBalance) {
    sql({"drop table DG7"});
    EXPECT_THROW(rebuild(), jet::Error);
}

// A second-level row with a paper of its own, as the mapping dialog adds it.
const Rows kDetailRow = {
    "insert into 项目对应关系 (xmid, 代码, 科目名称, 明细代码, 明细名称, 底稿名称) values "
    "('0001', '1002', '银行存款', '100201', '工行', '工行专户')",
};

const Rows kVouchers = inserts(
    "insert into 凭证表 (xmid, 一级编码, 科目编码, 借方, dgcode)",
    {"('0001', '1002', '100201', 1, '')", "('0001', '1002', '100202', 2, '')", "('0001', '1122', '112201', 3, '')",
     "('0001', '6001', '600101', 4, '')", "('0001', '9999', '999901', 5, '旧码')"});

TEST_F(Mapping, ConfirmationSpreadsCodesAndPapersAndADetailRowWins) {
    rebuild();
    sql(kDetailRow);
    sql(kVouchers);
    // A paper the template set does not know keeps the code of the old one.
    sql({"update 项目对应关系 set 底稿名称='改过的底稿' where 代码='1122'"});
    worker->ConfirmMapping();

    EXPECT_EQ(values("select 科目编码 & '=' & dgcode from 凭证表 order by 科目编码"),
              (Rows{"100201=ZB", "100202=ZA", "112201=ZE", "600101=", "999901=旧码"}));
    const auto papers = papers_of_dg7();
    EXPECT_EQ(papers.at("100201"), "工行专户");
    EXPECT_EQ(papers.at("100202"), "货币资金");
    EXPECT_EQ(papers.at("1002"), "货币资金");
    EXPECT_EQ(papers.at("1122"), "改过的底稿");
    EXPECT_EQ(values("select 代码 from DG7 where IS现金 order by 代码"), (Rows{"1001", "1002"}));
    EXPECT_TRUE(shown().empty());
}

TEST_F(Mapping, ConfirmationGivesEveryLineItsPapersCodeToTheLetter) {
    rebuild();  // 1002 goes to ZA, 1122 to ZE, 6001 to no paper
    sql(inserts("insert into 凭证表 (xmid, 一级编码, 科目编码, 借方, dgcode)",
                {"('0001', '1002', '100201', 1, 'za')", "('0001', '1002', '100202', 2, null)",
                 "('0001', '1002', '100203', 3, 'ZA')", "('0001', '1122', '112201', 4, 'ZA')",
                 "('0001', '6001', '600101', 5, 'ZE')"}));
    worker->ConfirmMapping();
    EXPECT_EQ(values("select 科目编码 & '=' & iif(dgcode is null, '(null)', dgcode) from 凭证表 order by 科目编码"),
              (Rows{"100201=ZA", "100202=ZA", "100203=ZA", "112201=ZE", "600101=(null)"}));
    EXPECT_TRUE(shown().empty());
}

TEST_F(Mapping, ConfirmationLearnsTheAddedRowsIntoTheTemplateSet) {
    rebuild();
    sql({"update 项目对应关系 set 底稿名称='营业收入', 报表代码='C01', is增加=true where 代码='6001'",
         "update 项目对应关系 set 底稿名称=null, is增加=true where 代码='1901'"});  // no paper: not learned
    worker->ConfirmMapping();
    EXPECT_EQ(values("select mbid & '|' & 科目名称 & '|' & 底稿名称 & '|' & 报表代码 from 科目底稿对应表 "
                     "where 科目名称 in ('主营业务收入', 'A')"),
              Rows{"001|主营业务收入|营业收入|C01"});
}

TEST_F(Mapping, AFailingConfirmationStatementIsReportedAndTheRestStillRun) {
    rebuild();
    sql(kVouchers);
    sql({"drop table dgfileinfo"});
    worker->ConfirmMapping();
    ASSERT_EQ(messages->log().size(), 1u);
    EXPECT_EQ(messages->log()[0].kind, ui::Kind::plain);
    EXPECT_TRUE(messages->log()[0].text.starts_with("error:update 项目对应关系 a,dgfileinfo B"));
    EXPECT_EQ(values("select dgcode from 凭证表 where 科目编码='112201'"), Rows{"ZE"});
}

TEST_F(Mapping, RemapKeepsEveryRowAndItsCodeAndFillsTheFirstLevelCodeByKmlen) {
    const struct {
        int kmlen;
        const char* code;
    } cases[] = {{4, "1002"}, {3, "100"}};
    for (const auto& c : cases) {
        rebuild();
        sql({"update 项目对应关系 set 底稿名称='手改', dgcode='ZZ' where 代码='1122'",
             "insert into 项目对应关系 (xmid, 科目名称, 明细代码) values ('0001', '银行存款', '100201')"});
        project.kmlen = c.kmlen;
        worker->SetProject(project);
        worker->RemapFromTemplate();
        // The look-up is redone, the code it does not touch.
        EXPECT_EQ(values("select 底稿名称 & '|' & dgcode from 项目对应关系 where 代码='1122'"), Rows{"应收账款|ZZ"});
        // The expansion row looks up its first-level name.
        EXPECT_EQ(values("select 代码 & '|' & 底稿名称 from 项目对应关系 where 明细代码='100201'"),
                  Rows{std::string(c.code) + "|货币资金"})
            << c.kmlen;
    }
    EXPECT_EQ(papers_of_dg7().at("100201"), "货币资金");
}

TEST_F(Mapping, RemapDropsItsErrorsSilently) {
    rebuild();
    sql({"drop table 科目底稿对应表"});
    EXPECT_NO_THROW(worker->RemapFromTemplate());
    EXPECT_TRUE(shown().empty());
}

// Each account once: 1002, whose sub-account 100201 goes to a paper of its
// own, and 2202, whose third-level 22020102 has a report line of its own,
// by their non-auxiliary leaves (the rows their detail sheets list); 1001,
// expanded with its sub-account keeping its paper and report line, by its
// first-level row.
TEST_F(Mapping, AuditedRowsListEachAccountOnceByItsRowOrByItsLeaves) {
    sql({"insert into DG7 (xmid, 代码, 一级科目代码, isxm) values ('0001', '1002.0001', '1002', true)",
         "insert into DG7 (xmid, 代码, 一级科目代码, is审定表) values ('0001', '220201', '2202', true)",
         "insert into DG7 (xmid, 代码, 科目名称, 一级科目代码) values ('0001', '22020101', '甲', '2202')",
         "insert into DG7 (xmid, 代码, 科目名称, 一级科目代码) values ('0001', '22020102', '乙', '2202')"});
    rebuild();
    sql(kDetailRow);
    sql({"update DG7 set 长科目名='\\' & 科目名称 where not (代码 in ('1001', '1002', '2202', '220201'))",
         "insert into 项目对应关系 (xmid, 代码, 科目名称, 明细代码, 明细名称) values ('0001', '1001', '库存现金', '100101', '人民币')",
         "insert into 项目对应关系 (xmid, 代码, 科目名称, 明细代码, 报表代码) values ('0001', '2202', '应付账款', '22020102', 'L99')"});
    engine::InheritExpansionTies(worker->Connection(), project, "1001");
    EXPECT_EQ(values("select 底稿名称 & '|' & 报表代码 from 项目对应关系 where 明细代码='100101'"),
              values("select 底稿名称 & '|' & 报表代码 from 项目对应关系 where 代码='1001' and 明细代码 is null"));
    worker->MarkAuditedRows();
    EXPECT_EQ(values("select 代码 from DG7 where is审定表 order by 代码"),
              (Rows{"1001", "100201", "100202", "1122", "1123", "1221", "1231", "1901", "22020101", "22020102", "6001"}));
}

TEST_F(Mapping, AWorkerWithoutDatabaseDoesNothing) {
    engine::xminfo missing = project;
    missing.path = (home / "无").string();
    DgHandle lost(missing);
    messages->clear_log();
    lost.MarkAuditedRows();
    lost.ConfirmMapping();
    lost.RemapFromTemplate();
    lost.SampleVouchers();
    EXPECT_TRUE(shown().empty());
}

}  // namespace
