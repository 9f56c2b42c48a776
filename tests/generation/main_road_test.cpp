// The main road through the host as an auditor walks it, on the
// demonstration company's books: a new project, the 7-column sheets laid
// out and the data pasted in, the import, the mapping confirmed, the sample
// drawn, every working paper generated and the trial balance filled. The
// papers are then read back.

#include "../support/used_cells.h"
#include "batch_fixture.h"
#include "demo_ledger.h"
#include "engine/sheet_fillers.h"
#include "engine/sheet_helpers.h"
#include "shown_number.h"
#include "text/text.h"
#include "xl/xl.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace generation_batch {
namespace {

using engine::AccountColumn;
using engine::VoucherColumn;

// 第四步's header, filled in, and its confirmation.
const std::string kConfirmHeader =
    "form \"fminfo\" set \"cbbbzr\" \"张审计\"\n"
    "form \"fminfo\" set \"edtbzrq\" \"2024-03-10\"\n"
    "form \"fminfo\" set \"cbbfhr\" \"李复核\"\n"
    "form \"fminfo\" set \"edtfhrq\" \"2024-03-15\"\n"
    "form \"fminfo\" press \"Button2\"\n";

constexpr const char* kPlaceholders[] = {"单位单位单位单位单位单位单位单", "pmqpmq", "abcabc", "1999-10-10",
                                         "1999-11-11", "1997年12月31日", "1997年01月—1997年12月"};

// Rows 2.. of a sheet as the auditor pastes them: text cells typed with a
// leading apostrophe so that they stay text, but for the code column, which
// the layout formats as text.
std::string tsv(xl::Worksheet& sheet, int code_column) {
    const xl::Block block = sheet.used_range().values();
    std::string out;
    for (int r = 2; r <= block.rows(); ++r) {
        for (int c = 1; c <= block.columns(); ++c) {
            const xl::Value& v = block.at(r, c);
            out += (c > 1 ? "\t" : "") + (v.is_text() && c != code_column ? "'" + v.text : v.to_string());
        }
        out += "\n";
    }
    return out;
}

class MainRoad : public GenerationBatch {
protected:
    fs::path project() const { return projects() / "演示项目"; }
    fs::path db() const { return project() / "dg.mdb"; }
};

// Every formula cell of the workbook whose value is an error value:
// "sheet!A1 =formula #REF!".
std::vector<std::string> formula_errors(xl::Workbook& book) {
    std::vector<std::string> out;
    test_support::for_each_used_cell(book, [&](xl::Worksheet& sheet, const xl::Range& cell) {
        if (cell.has_formula() && cell.value().kind == xl::ValueKind::error)
            out.push_back(sheet.name() + "!" + cell.address() + " " + cell.formula() + " " + cell.value().text);
    });
    return out;
}

// The rows a filler wrote under the keyword row: from h + 2 while the
// column holds something.
std::vector<std::string> filled(xl::Worksheet& sheet, int column) {
    const int h = engine::pmqEXCEL::FindHeaderRow(sheet);
    std::vector<std::string> values;
    for (int r = h + 2; !sheet.cells(r, column).value().to_string().empty(); ++r)
        values.push_back(sheet.cells(r, column).value().to_string());
    return values;
}

TEST_F(MainRoad, EveryPaperIsGeneratedFromTheDemonstrationBooks) {
    // The trial-balance and statements workbooks of the add-in folder.
    fs::copy(fs::path(WPFORGE_ADDIN_DIR) / "模板", folder / "模板", fs::copy_options::recursive);
    const demo::Ledger ledger = demo::make_ledger({});
    {
        xl::Application scratch;
        xl::Workbook& book = scratch.workbooks().add();
        demo::fill_seven_column(ledger, book.sheets().item(1));
        write_file(folder / "balance.tsv", tsv(book.sheets().item(1), 1));
        xl::Worksheet& vouchers = book.sheets().add();
        demo::fill_vouchers(ledger, vouchers);
        write_file(folder / "vouchers.tsv", tsv(vouchers, 5));
    }
    const std::string tab = "余额表生成审计底稿/";
    const std::string group = tab + kDemoUnit + "/";
    const std::string out = run(
        "form \"fmadddw\" set \"edtxm\" \"演示项目\"\n"
        "form \"fmadddw\" set \"edtdw\" \"" + std::string(kDemoUnit) + "\"\n"
        "form \"fmadddw\" set \"sDateEdit2\" \"2023-01-01\"\n"
        "form \"fmadddw\" set \"sDateEdit1\" \"2023-12-31\"\n"
        "form \"fmadddw\" press \"btn1\"\n"
        "click ribbon \"" + tab + "科目余额表生成审计底稿/建立新项目\"\n"
        "new\n"
        "click ribbon \"" + group + "建立七列科目余额表  及凭证表\"\n"
        "sheet \"科目表样7列\"\ncell \"A2\"\npaste \"" + (folder / "balance.tsv").string() + "\"\n"
        "sheet \"凭证表\"\ncell \"A2\"\npaste \"" + (folder / "vouchers.tsv").string() + "\"\n"
        "answer yes\nanswer yes\n"
        "click ribbon \"" + group + "导入七列科目余额表及凭证表入数据库\"\n"
        + kConfirmHeader +
        "click ribbon \"" + group + "第四步  建立科目与底稿对应关系\"\n"
        "click ribbon \"" + group + "第五步 抽凭\"\n"
        "click ribbon \"" + group + "生成全部科目的底稿\"\n"
        "click ribbon \"" + group + "报表及试算平衡表/试算平衡表\"\n"
        "save\n");
    ASSERT_EQ(out.find("failed:"), std::string::npos) << out;
    for (const char* failure : {"message error", "error:", "出错", "意外错误", "不存在", "失败"})
        EXPECT_EQ(out.find(failure), std::string::npos) << failure << "\n" << out;
    EXPECT_NE(out.find("已经建立了七列科目余额表及凭证表的模板"), std::string::npos) << out;
    ASSERT_EQ(desktop->requests().size(), 1u);
    EXPECT_EQ(desktop->requests()[0].target, project());

    // The balance table's figures by code: the closing balance, and the
    // credit movement that the income-statement papers show.
    std::map<std::string, double> closing;
    std::map<std::string, double> credit;
    for (const demo::Account& a : ledger.accounts) {
        closing[a.code] = double(a.closing()) / 100;
        credit[a.code] = double(a.credit) / 100;
    }

    xl::Application reader;
    {
        // The trial balance balances, its contra accounts deducted from
        // their assets: 差额 is 0 at closing (C) and at opening (I).
        xl::Workbook& trial = reader.workbooks().open(project() / "试算平衡表.xlsm");
        xl::Worksheet& balance = trial.sheets().item("平衡表");
        EXPECT_EQ(balance.cells(73, 2).value().to_string(), "差额（资产总计减负债和所有者权益总计）");
        EXPECT_EQ(shown_number(balance, "C73"), 0);
        EXPECT_EQ(shown_number(balance, "I73"), 0);
        double assets = 0;
        for (const demo::Account& a : ledger.accounts)
            if (a.code.size() == 4 && a.code[0] == '1') assets += (a.debit_side ? 1 : -1) * double(a.closing()) / 100;
        EXPECT_NEAR(shown_number(balance, "C46"), assets, 0.005);
        trial.close();
    }
    const auto papers = rows(db(), "select 底稿名称, 借贷方向 from A对应底稿");
    ASSERT_GE(papers.size(), 20u);
    for (const auto& paper_row : papers) {
        const std::string& paper = paper_row[0];
        const std::string& direction = paper_row[1];
        SCOPED_TRACE(paper);
        ASSERT_TRUE(fs::exists(project() / paper));
        xl::Workbook& book = reader.workbooks().open(project() / paper);

        // 审定表: exactly its accounts' rows, their figures and the totals.
        xl::Worksheet& audited = book.sheets().item("审定表");
        const int h = engine::pmqEXCEL::FindHeaderRow(audited);
        const auto map = engine::MDBto_SDBsheet::MapHeaders(audited, h, engine::LastUsedColumn(audited));
        const bool balance_paper = map[AccountColumn::未审期末数] > 0;
        const int amount_column = map[balance_paper ? AccountColumn::未审期末数 : AccountColumn::未审发生];
        ASSERT_GT(amount_column, 0);
        std::vector<std::string> codes;
        for (const auto& r : rows(db(), "select 代码 from DG7 where is审定表 and 对应底稿文件=:p order by 代码",
                                  {{"p", paper}}))
            codes.push_back(r[0]);
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(filled(audited, map[AccountColumn::科目编号]), codes);
        for (std::size_t i = 0; i < codes.size(); ++i)
            EXPECT_DOUBLE_EQ(audited.cells(h + 2 + int(i), amount_column).value().number,
                             (balance_paper ? closing : credit)[codes[i]])
                << codes[i];
        const int last = h + 1 + int(codes.size());
        const std::string amounts = engine::pmqEXCEL::ColumnLetter(amount_column);
        const std::string total = audited.cells(last + 2, amount_column).formula();
        EXPECT_EQ(total.rfind("=sumif(", 0), 0u) << total;
        EXPECT_NE(total.find("\"" + direction + "\" ," + amounts + std::to_string(h + 1)), std::string::npos) << total;
        EXPECT_EQ(audited.cells(last + 4, amount_column).formula(), "=" + amounts + std::to_string(last + 2));
        EXPECT_EQ(reader.active_workbook().active_sheet().name(), "审定表");
        EXPECT_EQ(formula_errors(book), std::vector<std::string>{});

        // 明细表: the paper's leaf accounts.
        xl::Worksheet& detail = book.sheets().item("明细表");
        const int dh = engine::pmqEXCEL::FindHeaderRow(detail);
        const auto dmap = engine::MDBto_MXBsheet::MapHeaders(detail, dh, engine::LastUsedColumn(detail));
        std::set<std::string> first_level;
        for (const auto& r : rows(db(), "select 代码 from 项目对应关系 where 底稿名称=:p", {{"p", paper}}))
            first_level.insert(r[0]);
        std::multiset<std::string> leaves;
        for (const demo::Account& a : ledger.accounts)
            if (a.leaf && first_level.count(a.code.substr(0, 4)) && (a.opening || a.debit || a.credit))
                leaves.insert(a.code);
        const auto listed = filled(detail, dmap[AccountColumn::科目编号]);
        EXPECT_EQ(std::multiset<std::string>(listed.begin(), listed.end()), leaves);

        const auto code = rows(db(), "select 顺序号 from dgfileinfo where 底稿名称=:p and mbid='001'", {{"p", paper}});
        ASSERT_EQ(code.size(), 1u);
        // 检查情况表: the sampled lines of the paper.
        xl::Worksheet& check = book.sheets().item("检查情况表");
        const auto cmap = engine::MDBto_checksheet::MapHeaders(check, engine::pmqEXCEL::FindHeaderRow(check),
                                                               engine::LastUsedColumn(check));
        std::multiset<std::string> sampled;
        for (const auto& r : rows(db(), "select 摘要 from 凭证表 where 抽凭标志 and dgcode=:c", {{"c", code[0][0]}}))
            sampled.insert(r[0]);
        const auto checked = filled(check, cmap[VoucherColumn::业务说明]);
        EXPECT_EQ(std::multiset<std::string>(checked.begin(), checked.end()), sampled);

        // 截止测试: the latest 15 lines by year, month and voucher number,
        // with every line that ties with the fifteenth.
        std::vector<std::tuple<long long, long long, long long>> keys;
        for (const auto& r : rows(db(), "select 年份, 月份, 凭证编号 from 凭证表 where dgcode=:c", {{"c", code[0][0]}}))
            keys.emplace_back(std::stoll(r[0]), std::stoll(r[1]), text::str_to_int_def(r[2], 0));
        std::sort(keys.rbegin(), keys.rend());
        std::size_t expected = std::min<std::size_t>(keys.size(), 15);
        while (expected > 0 && expected < keys.size() && keys[expected] == keys[expected - 1]) ++expected;
        xl::Worksheet& cutoff = book.sheets().item("截止测试");
        const auto omap = engine::MDBto_checksheet::MapHeaders(cutoff, engine::pmqEXCEL::FindHeaderRow(cutoff),
                                                               engine::LastUsedColumn(cutoff));
        EXPECT_EQ(filled(cutoff, omap[VoucherColumn::凭证编号]).size(), expected);

        // The headers: no placeholder left, the unit's name in place.
        for (int s = 1; s <= book.sheets().count(); ++s)
            for (const char* placeholder : kPlaceholders)
                EXPECT_EQ(book.sheets().item(s).cells().find(placeholder), std::nullopt)
                    << book.sheets().item(s).name() << ": " << placeholder;
        EXPECT_NE(audited.range("A1:Z4").find(kDemoUnit), std::nullopt);
        book.close();
    }

    // The trial balance computes every formula; its totals are the figures
    // LibreOffice computes for the same workbook.
    xl::Workbook& trial = reader.workbooks().open(project() / "试算平衡表.xlsm");
    EXPECT_EQ(formula_errors(trial), std::vector<std::string>{});
    xl::Worksheet& balance = trial.sheets().item("平衡表");
    const struct {
        const char* cell;
        double figure;
    } totals[] = {{"C46", 25067041.02}, {"C64", 8922311.08}, {"C71", 16144729.94}, {"C72", 25067041.02},
                  {"C73", 0},           {"H73", 0},          {"I46", 16322371},    {"I73", 0}};
    for (const auto& t : totals) EXPECT_EQ(balance.range(t.cell).value().number, t.figure) << t.cell;
    // As the auditor reads them: the format leaves a zero 差额 blank.
    EXPECT_EQ(balance.range("C46").text(), "25,067,041.02");
    EXPECT_EQ(balance.range("C73").text(), "");
}

// The total that a filler wrote under a column: the first SUM or SUMIF
// formula below the keyword row, as the sheet shows it.
double written_total(xl::Worksheet& sheet, int column) {
    const int h = engine::pmqEXCEL::FindHeaderRow(sheet);
    const int last = engine::LastUsedRow(sheet);
    for (int r = h + 1; r <= last; ++r)
        if (sheet.cells(r, column).formula().rfind("=sum", 0) == 0) return shown_number(sheet, r, column);
    ADD_FAILURE() << sheet.name() << ": no total in column " << column;
    return 0;
}

// 1122 应收账款 of the demonstration books expanded into its customers in
// 第四步, confirmed with and without 重置对应关系 first: every paper's
// 审定表, 明细表 and the balance table still agree, and the customers'
// voucher lines stay on the paper.
TEST_F(MainRoad, ExpandingAnAccountKeepsEveryPaperInAgreement) {
    const demo::Ledger ledger = demo::make_ledger({});
    demo::write_workbook(ledger, folder / "演示账套.xlsx");
    std::map<std::string, const demo::Account*> first_level;
    for (const demo::Account& a : ledger.accounts)
        if (a.code.size() == 4) first_level[a.code] = &a;
    const std::string tab = "余额表生成审计底稿/";
    const std::string group = tab + kDemoUnit + "/";
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "expanded and reset" : "expanded");
        const std::string name = reset ? "重置项目" : "展开项目";
        const fs::path db = projects() / name / "dg.mdb";
        const std::string out = run(
            "open \"" + (folder / "演示账套.xlsx").string() + "\"\n"
            "form \"fmadddw\" set \"edtxm\" \"" + name + "\"\n"
            "form \"fmadddw\" set \"edtdw\" \"" + std::string(kDemoUnit) + "\"\n"
            "form \"fmadddw\" press \"btn1\"\n"
            "click ribbon \"" + tab + "科目余额表生成审计底稿/建立新项目\"\n"
            "answer yes\nanswer yes\n"
            "click ribbon \"" + group + "导入七列科目余额表及凭证表入数据库\"\n"
            "form \"fminfo\" select \"EjunDBGrid1\" \"1122\"\n"
            "form \"fminfo\" press \"Button1\"\n" +
            std::string(reset ? "form \"fminfo\" press \"btn1\"\n" : "") +
            kConfirmHeader +
            "click ribbon \"" + group + "第四步  建立科目与底稿对应关系\"\n"
            "click ribbon \"" + group + "生成全部科目的底稿\"\n");
        ASSERT_EQ(out.find("failed:"), std::string::npos) << out;
        ASSERT_EQ(rows(db, "select count(*) from 项目对应关系 where 代码='1122' and 明细代码<>''")[0][0], "24") << out;

        xl::Application reader;
        const auto papers = rows(db, "select 底稿名称, 借贷方向 from A对应底稿");
        ASSERT_GE(papers.size(), 20u);
        for (const auto& paper_row : papers) {
            const std::string& paper = paper_row[0];
            SCOPED_TRACE(paper);
            xl::Workbook& book = reader.workbooks().open(projects() / name / paper);
            xl::Worksheet& audited = book.sheets().item("审定表");
            const auto map = engine::MDBto_SDBsheet::MapHeaders(audited, engine::pmqEXCEL::FindHeaderRow(audited),
                                                               engine::LastUsedColumn(audited));
            xl::Worksheet& detail = book.sheets().item("明细表");
            const auto dmap = engine::MDBto_MXBsheet::MapHeaders(detail, engine::pmqEXCEL::FindHeaderRow(detail),
                                                                engine::LastUsedColumn(detail));
            if (map[AccountColumn::未审期末数] > 0) {
                // The balance table: the paper's first-level accounts, signed by the paper's side.
                double balance = 0;
                for (const auto& r : rows(db, "select distinct 代码 from 项目对应关系 where 底稿名称=:p", {{"p", paper}})) {
                    const demo::Account& a = *first_level.at(r[0]);
                    balance += (a.side() == paper_row[1] ? 1 : -1) * double(a.closing()) / 100;
                }
                const double audited_total = written_total(audited, map[AccountColumn::未审期末数]);
                EXPECT_NEAR(audited_total, balance, 0.005);
                ASSERT_GT(dmap[AccountColumn::未审期末数], 0);
                EXPECT_NEAR(written_total(detail, dmap[AccountColumn::未审期末数]), audited_total, 0.005);
            } else {
                ASSERT_GT(dmap[AccountColumn::未审贷方发生], 0);
                EXPECT_NEAR(written_total(detail, dmap[AccountColumn::未审贷方发生]),
                            written_total(audited, map[AccountColumn::未审发生]), 0.005);
            }
            book.close();
        }
        // The customers' lines are still the paper's: its cut-off test is full.
        xl::Workbook& receivables = reader.workbooks().open(projects() / name / "ZD应收账款.xlsx");
        xl::Worksheet& cutoff = receivables.sheets().item("截止测试");
        const auto omap = engine::MDBto_checksheet::MapHeaders(cutoff, engine::pmqEXCEL::FindHeaderRow(cutoff),
                                                               engine::LastUsedColumn(cutoff));
        EXPECT_GE(filled(cutoff, omap[VoucherColumn::凭证编号]).size(), 15u);
        receivables.close();
    }
}

}  // namespace
}  // namespace generation_batch
