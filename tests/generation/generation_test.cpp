// The generators on a small project: which papers are written, which sheets
// each filler takes, the directions and monthly flags they use, and what
// the user is told when a paper cannot be generated.

#include "generation_fixture.h"

#include "engine/generation.h"
#include "shown_number.h"

#include <algorithm>
#include <fstream>

namespace generation_test {
namespace {

// A template with these sheets has two sheets filled from account rows and two filled from sampled
// voucher lines, following the fixture's naming rule.
const std::vector<std::string> kFourSheets = {"审定表", "明细表", "检查情况表", "截止测试"};

// Joins the shown messages one per line, so a failed expectation prints all of them.
std::string all_shown(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& t : texts) all += t + "\n";
    return all;
}

class Generation : public GenerationTest {
protected:
    // Two papers with vouchers: a debit one and a credit one.
    void two_papers() {
        // The setup is a debit account with a closing balance of 500 and a credit account with
        // 300. Each has one December voucher line, and each has a template with all four sheets.
        account("1122", "应收账款", "借", 500, "ZD应收账款.xlsx");
        account("2202", "应付账款", "贷", 300, "FD应付账款.xlsx");
        voucher("1122", 12, "0001", 500);
        voucher("2202", 12, "0002", 0, 300);
        make_template("ZD应收账款.xlsx", kFourSheets);
        make_template("FD应付账款.xlsx", kFourSheets);
    }
};

TEST_F(Generation, AllPapersAreWrittenWithTheirSheetsFilledAndTheHeaderReplaced) {
    two_papers();
    // Generation must show nothing and leave no workbook open in the generating application.
    worker().GenerateAll();
    EXPECT_TRUE(shown().empty()) << all_shown(shown());
    EXPECT_EQ(app.workbooks().count(), 0);

    // On account sheets, column 1 of row 8 is 科目编号. On voucher sheets, column 4 is 业务说明, which
    // holds the voucher's 摘要.
    EXPECT_EQ(first_cell("ZD应收账款.xlsx", "审定表"), "1122");
    EXPECT_EQ(first_cell("ZD应收账款.xlsx", "明细表"), "1122");
    EXPECT_EQ(first_cell("ZD应收账款.xlsx", "检查情况表", 4), "摘要0001");
    EXPECT_EQ(first_cell("ZD应收账款.xlsx", "截止测试", 4), "摘要0001");
    EXPECT_EQ(first_cell("FD应付账款.xlsx", "审定表"), "2202");
    EXPECT_EQ(first_cell("FD应付账款.xlsx", "检查情况表", 4), "摘要0002");

    xl::Workbook& zd = open_paper("ZD应收账款.xlsx");
    // The template was saved with its last sheet active, yet the paper opens on 审定表.
    EXPECT_EQ(zd.active_sheet().name(), "审定表");
    for (const std::string& sheet : kFourSheets)
        EXPECT_EQ(text::trim(zd.sheets().item(sheet).range("A2").value().to_string()), "测试有限公司") << sheet;
}

TEST_F(Generation, TheAlertSettingsComeBackAsTheyWere) {
    two_papers();
    // Each case sets the application's two settings, and both generators must restore them
    // afterwards.
    const struct {
        bool alerts;
        bool links;
    } cases[] = {{true, true}, {false, true}, {true, false}};
    for (const auto& c : cases) {
        app.display_alerts = c.alerts;
        app.ask_to_update_links = c.links;
        worker().GenerateAll();
        EXPECT_EQ(app.display_alerts, c.alerts);
        EXPECT_EQ(app.ask_to_update_links, c.links);
        // A selected paper is given as a list line: the name, two blanks, >> and the side.
        worker().GenerateSelected({"ZD应收账款.xlsx  >>借"});
        EXPECT_EQ(app.display_alerts, c.alerts);
        EXPECT_EQ(app.ask_to_update_links, c.links);
    }
}

TEST_F(Generation, AMissingTemplateIsToldAndTheNextPapersAreGenerated) {
    two_papers();
    // The third account's paper has no template file.
    account("1001", "库存现金", "借", 100, "ZA货币资金.xlsx");  // no template
    worker().GenerateAll();
    ASSERT_EQ(shown().size(), 1u);
    // Exactly one message names the missing template's path, and the other two papers are still
    // written.
    EXPECT_EQ(shown()[0], "底稿模板不存在，本底稿未生成：" + (templates / "ZA货币资金.xlsx").string());
    EXPECT_TRUE(fs::exists(paper("ZD应收账款.xlsx")));
    EXPECT_TRUE(fs::exists(paper("FD应付账款.xlsx")));
    EXPECT_FALSE(fs::exists(paper("ZA货币资金.xlsx")));

    messages->clear_log();
    // FD is removed so that its regeneration after the failing paper can be seen.
    fs::remove(paper("FD应付账款.xlsx"));
    worker().GenerateSelected({"ZA货币资金.xlsx  >>借", "FD应付账款.xlsx  >>贷"});
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_TRUE(fs::exists(paper("FD应付账款.xlsx")));
}

TEST_F(Generation, ADamagedTemplateIsToldAsDamagedAndTheNextPapersAreGenerated) {
    two_papers();
    account("1001", "库存现金", "借", 100, "ZA货币资金.xlsx");
    // The file exists under the template's name but cannot be opened as a workbook.
    std::ofstream(templates / "ZA货币资金.xlsx", std::ios::binary) << "PK\x03\x04 cut short";
    worker().GenerateAll();
    ASSERT_EQ(shown().size(), 1u);
    const std::string told = shown()[0];
    // Only the text before the first "\n\r" is compared; anything after it is not checked.
    EXPECT_EQ(told.substr(0, told.find("\n\r")), "底稿模板无法打开，本底稿未生成：工作簿“" +
                                                     (templates / "ZA货币资金.xlsx").string() +
                                                     "”已损坏或不是 Excel 工作簿，无法打开。");
    EXPECT_TRUE(fs::exists(paper("ZD应收账款.xlsx")));
    EXPECT_TRUE(fs::exists(paper("FD应付账款.xlsx")));
    EXPECT_FALSE(fs::exists(paper("ZA货币资金.xlsx")));
}

TEST_F(Generation, AWorkbookOfThePapersNameOpenIsToldOnceAndLeftAlone) {
    two_papers();
    // The paper of an earlier run, still open.
    worker().GenerateAll();
    // The earlier run's paper is reopened in the generating application and given an unsaved edit.
    xl::Workbook& open = app.workbooks().open(paper("FD应付账款.xlsx"));
    open.sheets().item(1).range("Z1").set_value(xl::Value::of_text("未保存的修改"));
    messages->clear_log();

    worker().GenerateAll();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0],
              (templates / "FD应付账款.xlsx").string() + "已被打开或同名文件已被打开导到冲突，请检查后单独生成！");
    // The workbook that was already open is the only one left, and its unsaved edit is intact. The
    // other paper is still generated.
    ASSERT_EQ(app.workbooks().count(), 1);
    EXPECT_EQ(app.workbooks().item(1).sheets().item(1).range("Z1").value().to_string(), "未保存的修改");
    EXPECT_TRUE(fs::exists(paper("ZD应收账款.xlsx")));
}

TEST_F(Generation, APaperThatCannotBeSavedIsToldAndClosedUnsaved) {
    two_papers();
    // A directory sitting at the paper's path makes the save fail.
    fs::create_directories(paper("ZD应收账款.xlsx"));  // a folder where the paper goes
    worker().GenerateAll();
    ASSERT_EQ(shown().size(), 1u);
    // rfind at position 0 is a prefix test, so anything the message carries after the path is not
    // checked.
    EXPECT_EQ(shown()[0].rfind("底稿保存失败，已关闭而未保存：" + paper("ZD应收账款.xlsx").string(), 0), 0u)
        << shown()[0];
    EXPECT_EQ(app.workbooks().count(), 0);
    EXPECT_TRUE(fs::is_directory(paper("ZD应收账款.xlsx")));
    EXPECT_TRUE(fs::exists(paper("FD应付账款.xlsx")));
}

TEST_F(Generation, APaperNameThatLeadsOutOfTheProjectFolderIsRefused) {
    account("1122", "应收账款", "借", 500, "../逃出.xlsx");
    // The template lies beside the template folder, so only the check on the name stops the paper.
    // Nothing may be written above the project folder.
    make_template("../逃出.xlsx", kFourSheets);  // beside the template folder
    worker().GenerateAll();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0], "底稿名称不能用作文件名，本底稿未生成：../逃出.xlsx");
    EXPECT_FALSE(fs::exists(fs::path(project.path).parent_path() / "逃出.xlsx"));
}

TEST_F(Generation, GeneratingAgainReplacesThePapersOfTheFirstRun) {
    two_papers();
    worker().GenerateAll();
    // Raising the closing balance between the two runs shows that the second run overwrites the
    // first run's paper.
    sql({"update DG7 set 期末=750 where 代码='1122'"});
    worker().GenerateAll();
    EXPECT_TRUE(shown().empty()) << all_shown(shown());
    // Column 4 is 未审期末数, the fourth account keyword.
    EXPECT_EQ(first_cell("ZD应收账款.xlsx", "审定表", 4), "750");
}

TEST_F(Generation, WithoutVouchersTheVoucherSheetsKeepTheirTemplateContent) {
    // There are no voucher rows, so the voucher sheets' first data row stays as empty as in the
    // template.
    account("1122", "应收账款", "借", 500, "ZD应收账款.xlsx");
    make_template("ZD应收账款.xlsx", kFourSheets);
    worker().GenerateAll();
    EXPECT_EQ(first_cell("ZD应收账款.xlsx", "审定表"), "1122");
    EXPECT_EQ(first_cell("ZD应收账款.xlsx", "检查情况表", 4), "");
    EXPECT_EQ(first_cell("ZD应收账款.xlsx", "截止测试", 4), "");
}

// Each generator's name rules: which sheets it fills.
TEST_F(Generation, EachGeneratorRecognisesItsSheetNames) {
    account("1122", "应收账款", "借", 500, "ZD应收账款.xlsx");
    voucher("1122", 12, "0001", 500);
    // For each sheet name, the table records whether GenerateAll and GenerateSelected fill it. A
    // filled sheet is recognised by a non-empty first cell in the given column.
    const struct {
        std::string sheet;
        int column;  // where a filled sheet has its first value
        bool by_all;
        bool by_selected;
    } cases[] = {
        {"审定表", 1, true, true},          {"应收账款明细表", 1, false, true}, {"账项明细表(1)", 1, true, true},
        {"明细表", 1, true, true},          {"检查情况表(2)", 4, true, false},  {" 检查情况表 ", 4, true, true},
        {"截止测试2", 4, true, true},        {"其他", 1, false, false},
    };
    std::vector<std::string> sheets;
    for (const auto& c : cases) sheets.push_back(c.sheet);
    make_template("ZD应收账款.xlsx", sheets);

    worker().GenerateAll();
    for (const auto& c : cases)
        EXPECT_EQ(first_cell("ZD应收账款.xlsx", c.sheet, c.column).empty(), !c.by_all) << "all: " << c.sheet;
    // The reader releases the paper so GenerateSelected can overwrite it and the test can read it
    // again.
    reader.workbooks().close_all();
    worker().GenerateSelected({"ZD应收账款.xlsx  >>借"});
    for (const auto& c : cases)
        EXPECT_EQ(first_cell("ZD应收账款.xlsx", c.sheet, c.column).empty(), !c.by_selected) << "selected: " << c.sheet;
}

// A Chinese-named debit paper: its totals come out on the debit side from
// both generators, whatever the list line says.
TEST_F(Generation, BothGeneratorsTotalByThePapersStoredDirection) {
    // The list line says 贷, but the totals must follow the 借 stored for the paper.
    account("1122", "应收账款", "借", 500, "应收账款.xlsx");
    make_template("应收账款.xlsx", {"审定表"});
    // One account: data row 8, its total two rows under it in 未审期末数.
    const auto total = [&] { return open_paper("应收账款.xlsx").sheets().item("审定表").range("D10").formula(); };

    worker().GenerateAll();
    // The total formula carries the quoted side followed by a blank and a comma.
    EXPECT_NE(total().find("\"借\" ,"), std::string::npos) << total();
    reader.workbooks().close_all();
    // The paper is removed so the second read sees only GenerateSelected's output.
    fs::remove(paper("应收账款.xlsx"));
    worker().GenerateSelected({"应收账款.xlsx  >>贷"});
    EXPECT_NE(total().find("\"借\" ,"), std::string::npos) << total();
}

TEST_F(Generation, TheMonthlyFlagIsTheProjectsTemplateSets) {
    account("6001", "主营业务收入", "贷", 900, "SA营业收入.xlsx");
    voucher("6001", 12, "0001", 0, 900);
    make_template("SA营业收入.xlsx", {"明细表"}, {"12月发生额"});
    // The five account keywords take columns A to E, so the extra keyword lands in F.
    const std::string twelfth = "F";  // after the five account keywords
    const auto december = [&] {
        return open_paper("SA营业收入.xlsx").sheets().item("明细表").range(twelfth + "8").value().to_string();
    };
    // Another template set lists the paper by month, first.
    sql({"delete from dgfileinfo",
         "insert into dgfileinfo (底稿名称, 顺序号, mbid, iseachmonth) values ('SA营业收入.xlsx', '6001', '002', true)",
         "insert into dgfileinfo (底稿名称, 顺序号, mbid, iseachmonth) values ('SA营业收入.xlsx', '6001', '001', false)"});
    // The test covers both values of set 001's flag with both generators. December's 900 appears
    // in F8 only when set 001 is monthly.
    for (const bool monthly : {false, true}) {
        sql({std::string("update dgfileinfo set iseachmonth=") + (monthly ? "true" : "false") + " where mbid='001'"});
        for (const bool all : {true, false}) {
            reader.workbooks().close_all();
            fs::remove(paper("SA营业收入.xlsx"));
            if (all)
                worker().GenerateAll();
            else
                worker().GenerateSelected({"SA营业收入.xlsx  >>贷"});
            EXPECT_EQ(december(), monthly ? "900" : "") << (all ? "all" : "selected") << ", monthly " << monthly;
        }
    }
}

TEST_F(Generation, ThePaperListShowsEachPapersStoredDirection) {
    account("1122", "应收账款", "借", 500, "应收账款.xlsx");
    account("2202", "应付账款", "贷", 300, "FD应付账款.xlsx");
    account("1231", "坏账准备", "贷", 10, "zz备抵.xlsx");
    // The lines are sorted because their order is not what is tested. Each line carries the
    // paper's stored side.
    std::vector<std::string> lines = worker().PaperList();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"FD应付账款.xlsx  >>贷", "zz备抵.xlsx  >>贷", "应收账款.xlsx  >>借"}));
    EXPECT_EQ(engine::PaperOfLine(lines[2]), "应收账款.xlsx");
    // PaperOfLine drops the side and the blanks around the name.
    EXPECT_EQ(engine::PaperOfLine("  某底稿.xlsx   >>借"), "某底稿.xlsx");
}

// An asset with its contra accounts: the principal account (the lowest
// first-level code) gives the paper its side, however the sides are written.
class ContraAccounts : public Generation {
protected:
    // The sides the mapping rows give the asset and its first contra. The second contra keeps the
    // 贷 that account() writes.
    struct Book {
        const char* side_of_asset;
        const char* side_of_contra;
    };
    // The balance rows say 借 and 贷; the mapping rows as the book says.
    void books(const Book& book) {
        account("1601", "固定资产", "借", 1200, "ZO固定资产.xlsx");
        account("1602", "累计折旧", "贷", 400, "ZO固定资产.xlsx");
        account("1603", "固定资产减值准备", "贷", 50, "ZO固定资产.xlsx");
        account("1701", "无形资产", "借", 500, "ZQ无形资产.xlsx");
        account("1702", "累计摊销", "贷", 150, "ZQ无形资产.xlsx");
        account("1703", "无形资产减值准备", "贷", 10, "ZQ无形资产.xlsx");
        // Only the mapping rows change; the DG7 balance rows keep 借 and 贷.
        sql({"update 项目对应关系 set 借贷方向='" + std::string(book.side_of_asset) + "' where 代码 in ('1601','1701')",
             "update 项目对应关系 set 借贷方向='" + std::string(book.side_of_contra) + "' where 代码 in ('1602','1702')"});
        make_template("ZO固定资产.xlsx", {"审定表"});
        make_template("ZQ无形资产.xlsx", {"审定表"});
    }
    // The unaudited and audited closing totals of a paper's 审定表: three
    // rows from row 8, the totals two rows under the last.
    std::pair<double, double> totals(const std::string& name) {
        xl::Worksheet& audited = open_paper(name).sheets().item("审定表");
        // The three rows are 8 to 10, so the totals are in row 12, under 未审期末数 (column 4) and
        // 审定期末数 (column 5).
        return {shown_number(audited, kFirstRow + 4, 4), shown_number(audited, kFirstRow + 4, 5)};
    }
};

TEST_F(ContraAccounts, BothGeneratorsGiveTheAssetPapersAPositiveTotal) {
    // The cases cover full-word sides, 平 on either account and a blank asset side.
    const Book cases[] = {{"借", "贷"}, {"借方", "贷方"}, {"借", "平"}, {"平", "贷"}, {" ", "贷"}};
    for (const Book& book : cases) {
        SCOPED_TRACE(std::string(book.side_of_asset) + "/" + book.side_of_contra);
        // The three tables are cleared so each case maps its accounts from scratch.
        sql({"delete from DG7", "delete from 项目对应关系", "delete from dgfileinfo"});
        books(book);
        std::vector<std::string> lines = worker().PaperList();
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, (std::vector<std::string>{"ZO固定资产.xlsx  >>借", "ZQ无形资产.xlsx  >>借"}));
        for (const bool all : {true, false}) {
            reader.workbooks().close_all();
            if (all) worker().GenerateAll();
            else worker().GenerateSelected(lines);
            // The contras are deducted from the principal account: 1200 − 400 − 50 = 750 and 500 −
            // 150 − 10 = 340.
            EXPECT_EQ(totals("ZO固定资产.xlsx"), std::pair(750.0, 750.0)) << (all ? "all" : "selected");
            EXPECT_EQ(totals("ZQ无形资产.xlsx"), std::pair(340.0, 340.0)) << (all ? "all" : "selected");
        }
        // The papers are released before the next case regenerates them.
        reader.workbooks().close_all();
    }
}

// A line is a paper's when its code, trimmed and in any letter case, is the
// paper's: a template set whose paper code carries blanks still finds its
// lines, sampled on the check sheet and latest on the cut-off test.
TEST_F(Generation, APaperCodeWithBlanksFindsItsLinesOnTheVoucherSheets) {
    account("1122", "应收账款", "借", 500, "ZD应收账款.xlsx");
    // The template set's paper code is given with blanks and in lower case.
    sql({"update dgfileinfo set 顺序号=' zd ' where 底稿名称='ZD应收账款.xlsx'"});
    voucher("1122", 12, "0001", 500);
    make_template("ZD应收账款.xlsx", kFourSheets);
    // Confirming the mapping and drawing the sample run before generation, in the order the
    // commands take.
    worker().ConfirmMapping();
    worker().SampleVouchers();
    worker().GenerateAll();
    EXPECT_EQ(first_cell("ZD应收账款.xlsx", "检查情况表", 4), "摘要0001");
    EXPECT_EQ(first_cell("ZD应收账款.xlsx", "截止测试", 4), "摘要0001");
}

TEST_F(Generation, SheetExistsComparesTheTrimmedSheetNameExactly) {
    xl::Workbook& book = app.workbooks().add();
    // The name is set on a workbook of the worker's application with blanks around it.
    book.sheets().item(1).set_name(" 审定表 ");
    EXPECT_TRUE(worker().SheetExists("审定表"));
    // Only the sheet's name is trimmed, not the argument, so an argument with a leading blank does
    // not match.
    EXPECT_FALSE(worker().SheetExists(" 审定表"));
    EXPECT_FALSE(worker().SheetExists("明细表"));
}

}  // namespace
}  // namespace generation_test
