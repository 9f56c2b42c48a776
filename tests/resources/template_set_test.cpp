// The shipped template set as the build lays it out in the add-in folder:
// every paper of dgfileinfo has its workbook, every sheet keeps the layout
// the fillers rely on, the template mapping names only papers that exist,
// and the cash-flow lines carry what the statement computation looks for.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "db_rows.h"
#include "jet/jet.h"
#include "paper_sheets.h"
#include "sample_books.h"
#include "template_sets.h"
#include "text/text.h"
#include "xl/text_measure.h"
#include "xl/xl.h"

namespace {

const std::filesystem::path addin = WPFORGE_ADDIN_DIR;

jet::Connection open_db(const char* file) { return resources_test::open_database((addin / file).string()); }

using resources_test::rows;

// The hidden keyword row as the fillers find it: rows 4 to 10, the row below
// empty (or a single backslash) in column B, the row itself under 1 point.
int find_header_row(xl::Worksheet& sheet) {
    for (int r = 4; r <= 10; ++r) {
        std::string below = text::trim(sheet.cells(r + 1, 2).text());
        if (!below.empty() && below != "\\") continue;
        if (sheet.rows(r).row_height() < 1) return r;
    }
    return -1;
}

std::vector<std::string> keywords(xl::Worksheet& sheet, int row) {
    std::vector<std::string> out;
    int n = sheet.used_range().last_column();
    for (int c = 1; c <= n; ++c) out.push_back(sheet.cells(row, c).value().to_string());
    return out;
}

bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// What each filler looks for in the keyword row of its sheet.
const std::map<std::string, std::vector<std::string>> filler_keywords = {
    {"审定表", {"科目编号", "科目名称", "方向", "期末调整借方", "期末调整贷方", "期末重分类借方", "期末重分类贷方"}},
    {"明细表", {"科目编号", "科目名称", "方向", "未审期初数", "未审期末数", "审定期末数"}},
    {"检查情况表", {"记账时间", "凭证种类", "凭证编号", "业务说明", "科目名称", "对方科目名称", "借方发生额", "贷方发生额"}},
    {"截止测试", {"记账时间", "凭证种类", "凭证编号", "业务说明", "科目名称", "对方科目名称", "借方发生额", "贷方发生额"}},
};

const std::vector<std::string_view> placeholders = {
    paper::unit_placeholder,     paper::preparer_placeholder,   paper::prepared_placeholder,
    paper::reviewer_placeholder, paper::reviewed_placeholder,   paper::period_end_placeholder,
    paper::period_placeholder,
};

std::vector<paper::TemplateSet> sets() { return paper::read_template_sets(addin); }

TEST(TemplateSet, ShipsTheStandardSetInTheRegistry) {
    auto mb = rows(open_db("dginfo.mdb"), "select mbid, MBNAME, MBPATH from mb", 3);
    ASSERT_EQ(mb.size(), 1u);
    EXPECT_EQ(mb[0][0], "001");
    EXPECT_EQ(mb[0][1], "企业会计准则");
    EXPECT_TRUE(std::filesystem::is_directory(addin / text::stored_path(mb[0][2])));
    EXPECT_TRUE(rows(open_db("dginfo.mdb"), "select 审计员姓名 from 编制者", 1).empty());
}

TEST(TemplateSet, EveryPaperHasItsWorkbookAndNoneIsExtra) {
    for (const auto& set : sets()) {
        ASSERT_GE(set.papers.size(), 36u);
        std::set<std::string> listed;
        for (const auto& p : set.papers) {
            EXPECT_TRUE(std::filesystem::is_regular_file(set.folder / p.name)) << p.name;
            EXPECT_TRUE(listed.insert(p.name).second) << "listed twice: " << p.name;
            EXPECT_TRUE(p.name.starts_with(p.index)) << p.name;
        }
        for (const auto& entry : std::filesystem::directory_iterator(set.folder))
            EXPECT_TRUE(listed.count(entry.path().filename().string())) << "not in dgfileinfo: " << entry.path();
    }
}

// Papers of debit accounts begin with Z, so the selection list reads them as
// debit papers; every other paper is a credit paper.
TEST(TemplateSet, PaperDirectionFollowsTheIndexLetter) {
    std::set<std::string> papers;
    for (auto& r : rows(open_db("MB.DAT"), "select 底稿名称 from dgfileinfo", 1)) papers.insert(r[0]);
    const std::map<std::string, std::string> side_of = {
        {"ZA货币资金.xlsx", "借"}, {"ZD应收账款.xlsx", "借"}, {"ZI存货.xlsx", "借"},     {"ZO固定资产.xlsx", "借"},
        {"ZSA营业成本.xlsx", "借"}, {"ZSD管理费用.xlsx", "借"}, {"FD应付账款.xlsx", "贷"}, {"FG应交税费.xlsx", "贷"},
        {"QA实收资本.xlsx", "贷"}, {"SA营业收入.xlsx", "贷"}, {"SC投资收益.xlsx", "贷"}};
    for (const auto& [name, side] : side_of) {
        EXPECT_TRUE(papers.count(name)) << name;
        EXPECT_EQ(text::upper_ascii(name.substr(0, 1)) == "Z" ? "借" : "贷", side) << name;
    }
}

TEST(TemplateSet, EverySheetFollowsTheFillerConventions) {
    const auto description = paper::read_description(std::filesystem::path(WPFORGE_SOURCE_DIR) / "resources/templates/sheets.txt");
    xl::Application app;
    int checked = 0;
    for (const auto& set : sets())
        for (const auto& p : set.papers) {
            xl::Workbook& book = app.workbooks().open(set.folder / p.name);
            ASSERT_EQ(book.sheets().count(), 4) << p.name;
            for (const auto& [name, wanted] : filler_keywords) {
                SCOPED_TRACE(p.name + " / " + name);
                xl::Worksheet* sheet = book.sheets().find(name);
                ASSERT_NE(sheet, nullptr);
                int h = find_header_row(*sheet);
                ASSERT_GE(h, 4);
                auto words = keywords(*sheet, h);
                for (const auto& w : wanted) EXPECT_TRUE(has(words, w)) << w;
                // The paper kind decides between closing balances and movements.
                if (name == "审定表") {
                    EXPECT_TRUE(has(words, paper::is_income(description, p) ? "审定发生" : "审定期末数"));
                }
                int months = 0;
                for (int m = 1; m <= 12; ++m) months += has(words, std::to_string(m) + "月发生额");
                EXPECT_EQ(months, name == "明细表" && p.monthly ? 12 : 0);
                // Placeholders are text cells of the header block.
                for (auto ph : placeholders) {
                    auto found = sheet->range("A1:Z4").find(ph);
                    ASSERT_TRUE(found.has_value()) << ph;
                    EXPECT_EQ(found->value().kind, xl::ValueKind::text) << ph;
                }
                // The table is ruled from its caption row on; the header block is not.
                int captioned = 0;
                for (int c = 1; c <= sheet->used_range().last_column(); ++c)
                    if (!sheet->cells(h - 1, c).text().empty()) captioned = c;
                auto captions = sheet->range(sheet->cells(h - 1, 1), sheet->cells(h - 1, captioned));
                for (auto edge : {xl::BorderEdge::left, xl::BorderEdge::top, xl::BorderEdge::right, xl::BorderEdge::bottom,
                                  xl::BorderEdge::inside_vertical})
                    EXPECT_EQ(captions.border(edge).line, xl::BorderLine::thin) << int(edge);
                EXPECT_EQ(sheet->cells(h - 2, 1).border(xl::BorderEdge::bottom).line, xl::BorderLine::none);
                auto index = sheet->range("A1:Z4").find("索引号：" + p.index);
                EXPECT_TRUE(index.has_value());
                EXPECT_EQ(sheet->page_setup().paper_size, 9);
            }
            // The audited figures' totals land two rows under the filled rows
            // (the first data row when nothing is filled); details one further.
            auto& audited = book.sheets().item("审定表");
            int h = find_header_row(audited);
            EXPECT_EQ(audited.cells(h + 3, 2).value().to_string(), "合计");
            EXPECT_EQ(audited.cells(h + 3, 2).border(xl::BorderEdge::bottom).line, xl::BorderLine::thin);
            EXPECT_EQ(book.sheets().item("明细表").cells(find_header_row(book.sheets().item("明细表")) + 4, 2).value().to_string(), "合计");
            EXPECT_EQ(audited.cells(h + 1, 4).number_format(), "#,##0.00");
            book.close();
            ++checked;
        }
    EXPECT_GE(checked, 36);
}

// The voucher sheets show a long account name (seventeen characters, as a
// customer's under its account) whole in their 科目名称 column.
TEST(TemplateSet, VoucherSheetsShowALongAccountNameWhole) {
    const std::string long_name = "应收账款新程商贸有限公司华东分公司";
    xl::Application app;
    for (const auto& set : sets()) {
        const auto& p = set.papers.front();
        xl::Workbook& book = app.workbooks().open(set.folder / p.name);
        for (const char* name : {"检查情况表", "截止测试"}) {
            SCOPED_TRACE(p.name + " / " + name);
            xl::Worksheet& sheet = book.sheets().item(name);
            const int h = find_header_row(sheet);
            const auto words = keywords(sheet, h);
            const int column = int(std::find(words.begin(), words.end(), "科目名称") - words.begin()) + 1;
            ASSERT_LE(column, int(words.size()));
            const double size = sheet.cells(h + 1, column).font().size;
            EXPECT_GE(sheet.columns(column).column_width(), xl::fit_column_width(long_name, size));
        }
        book.close();
    }
}

TEST(TemplateSet, MappingNamesOnlyPapersThatExist) {
    auto db = open_db("MB.DAT");
    std::set<std::string> papers;
    for (auto& r : rows(db, "select 底稿名称 from dgfileinfo where mbid='001'", 1)) papers.insert(r[0]);
    auto mapping = rows(db, "select 科目名称, 底稿名称, 报表代码, 报表项目 from 科目底稿对应表 where mbid='001'", 4);
    ASSERT_FALSE(mapping.empty());
    std::set<std::string> mapped_papers;
    for (const auto& m : mapping) {
        EXPECT_TRUE(papers.count(m[1])) << m[0] << " -> " << m[1];
        EXPECT_FALSE(m[2].empty() || m[3].empty()) << m[0];
        mapped_papers.insert(m[1]);
    }
    // Every paper covers at least one account.
    EXPECT_EQ(mapped_papers, papers);
}

// First-level accounts of the standard chart find their paper by name.
TEST(TemplateSet, StandardAccountsAreMapped) {
    auto db = open_db("MB.DAT");
    const std::map<std::string, std::string> cases = {
        {"库存现金", "ZA货币资金.xlsx"},    {"银行存款", "ZA货币资金.xlsx"},        {"应收账款", "ZD应收账款.xlsx"},
        {"坏账准备", "ZD应收账款.xlsx"},    {"原材料", "ZI存货.xlsx"},             {"累计折旧", "ZO固定资产.xlsx"},
        {"短期借款", "FA短期借款.xlsx"},    {"应交税费", "FG应交税费.xlsx"},        {"实收资本", "QA实收资本.xlsx"},
        {"利润分配", "QE未分配利润.xlsx"},  {"主营业务收入", "SA营业收入.xlsx"},    {"主营业务成本", "ZSA营业成本.xlsx"},
        {"管理费用", "ZSD管理费用.xlsx"},   {"所得税费用", "ZSH所得税费用.xlsx"},   {"营业外收入", "SF营业外收入.xlsx"},
    };
    for (const auto& [account, paper] : cases) {
        jet::Query q(db);
        q.add("select 底稿名称 from 科目底稿对应表 where trim(科目名称)=:km and mbid='001'");
        q.set_param("km", account);
        q.open();
        ASSERT_FALSE(q.eof()) << account;
        EXPECT_EQ(q.as_string("底稿名称"), paper) << account;
    }
    // Cash accounts are marked XX; the others name statement lines.
    auto cash = rows(db, "select 科目名称 from 科目底稿对应表 where 借方现金流量='XX'", 1);
    EXPECT_EQ(cash.size(), 4u);
    auto items = rows(db, "select 现金流量项目 from 现金流量表项目", 1);
    auto unknown = rows(db,
                        "select 科目名称, 借方现金流量 from 科目底稿对应表 where 借方现金流量<>'XX' and trim(借方现金流量)<>'' "
                        "and not 借方现金流量 in (select 现金流量项目 from 现金流量表项目)",
                        2);
    EXPECT_TRUE(unknown.empty()) << unknown.front()[0];
}

TEST(TemplateSet, CashFlowLinesCarryWhatTheStatementLooksFor) {
    auto db = open_db("MB.DAT");
    auto lines = rows(db, "select 现金流量项目, 现金流量简称, 标识, 公式 from 现金流量表项目 order by ID", 4);
    std::set<std::string> captions;
    for (const auto& l : lines) {
        captions.insert(l[0]);
        bool item = !text::trim(l[1]).empty();
        // An item line reaches the statement through its short name.
        if (item) {
            EXPECT_EQ(text::trim(l[1]), text::trim(l[0]));
            EXPECT_EQ(l[2].size(), 1u);
            EXPECT_NE(std::string("ABCDEFG").find(l[2]), std::string::npos) << l[0];
            EXPECT_NE(l[3].find("现金凭证!"), std::string::npos) << l[0];
        } else {
            EXPECT_TRUE(l[2].empty()) << l[0];
        }
    }
    for (const char* c : {"    购买商品、接受劳务支付的现金", "    销售商品、提供劳务收到的现金", "    支付给职工以及为职工支付的现金",
                          "    收到的其他与经营活动有关的现金", "    分配股利、利润和偿付利息所支付的现金",
                          "五、现金及现金等价物净增加额", "加:期初现金及现金等价物余额", "六、期末现金及现金等价物余额"})
        EXPECT_TRUE(captions.count(c)) << c;
    auto count = [&](auto pred) { return std::count_if(lines.begin(), lines.end(), pred); };
    EXPECT_EQ(count([](auto& l) { return l[0].find("小计") != std::string::npos; }), 6);
    EXPECT_EQ(count([](auto& l) { return l[0].find("现金流量净额") != std::string::npos; }), 3);
    EXPECT_EQ(count([](auto& l) { return l[0].find("■■■") != std::string::npos; }), 1);
    EXPECT_EQ(count([](auto& l) { return l[0].find("净额") != std::string::npos && l[0].find("产生") != std::string::npos; }), 3);
}

TEST(SampleWorkbooks, HoldTheImportLayoutsWithExampleRowsAndNotes) {
    const std::map<std::string, std::vector<std::string>> headers = {
        {"科目表样7列", {"代码", "科目名称", "借贷方向", "期初", "借方发生", "贷方发生", "期末"}},
        {"科目表样9列", {"代码", "科目名称", "借贷方向", "期初借方", "期初贷方", "借方发生", "贷方发生", "期末借方", "期末贷方"}},
        {"凭证表", {"日期", "凭证类型", "凭证号", "摘要", "科目代码", "科目名称", "借方", "贷方", "对方科目"}},
    };
    auto books = samples::read_books(std::filesystem::path(WPFORGE_SOURCE_DIR) / "resources/templates/samples.txt");
    ASSERT_EQ(books.size(), 2u);
    xl::Application app;
    for (const auto& b : books) {
        xl::Workbook& book = app.workbooks().open(addin / b.file);
        for (const auto& name : b.sheets) {
            SCOPED_TRACE(b.file + " / " + name);
            auto& sheet = book.sheets().item(name);
            const auto& wanted = headers.at(name);
            for (int c = 1; c <= int(wanted.size()); ++c) EXPECT_EQ(sheet.cells(1, c).value().to_string(), wanted[c - 1]);
            EXPECT_EQ(sheet.cells(1, 1).interior_color(), 15769326);
            int rows_used = sheet.used_range().last_row();
            EXPECT_GE(rows_used, 5);
            EXPECT_LE(rows_used, 40);
        }
        auto& notes = book.sheets().item(std::string(samples::notes_sheet));
        EXPECT_NE(notes.range("A1:A30").find("粘贴"), std::nullopt);
        book.close();
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(addin / "凭证导入模板.xlsx"));
    EXPECT_TRUE(std::filesystem::is_regular_file(addin / "科目余额表导入模板.xlsx"));
}

TEST(SheetDescription, RejectsWhatItCannotRead) {
    EXPECT_THROW(paper::parse_description("column 科目名称 | 科目名称 | 20 | text\n"), std::runtime_error);
    EXPECT_THROW(paper::parse_description("kind 审定表 | t | 1 | sometimes\n"), std::runtime_error);
    EXPECT_THROW(paper::parse_description("kind 审定表 | t | 1 | all\ncolumn a | b | wide | text\n"), std::runtime_error);
    EXPECT_THROW(paper::parse_description("kind 审定表 | t | 1 | all\nline 2 | 2 | 合计 | bold\n"), std::runtime_error);
    auto d = paper::parse_description("papers income | S\nkind 明细表 | {subject}明细表 | 2 | all\ncolumn 科目名称 | 名称 | 20 | text\nmonths 12\n");
    paper::Paper monthly{"SA营业收入.xlsx", "SA", true}, plain{"ZA货币资金.xlsx", "ZA", false};
    EXPECT_EQ(paper::subject(monthly), "营业收入");
    EXPECT_TRUE(paper::is_income(d, monthly));
    EXPECT_FALSE(paper::is_income(d, plain));
    EXPECT_EQ(paper::columns_for(d.kinds[0], monthly).size(), 13u);
    EXPECT_EQ(paper::columns_for(d.kinds[0], monthly)[12].keyword, "12月发生额");
    EXPECT_EQ(paper::columns_for(d.kinds[0], plain).size(), 1u);
}

}  // namespace
