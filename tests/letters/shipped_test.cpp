// The four lists and templates of the add-in folder: every placeholder of a
// template names a row of 基本情况 or a header of a list sheet, and a filled
// bank list gives complete letters.

#include "addin/letters_xzh.h"
#include "letters_fixture.h"
#include "text/text.h"

#include <algorithm>
#include <set>

namespace {

using addin::xzh;
using letters_test::LettersTest;
namespace fs = std::filesystem;

const fs::path kAddin = WPFORGE_ADDIN_DIR;
const char* const kLists[] = {"银行函证", "往来询证函", "交易询证函", "信件封面"};

// The texts of column 1 from row first on, up to the first empty one.
std::set<std::string> column_texts(xl::Worksheet& sheet, int row, bool across) {
    std::set<std::string> out;
    for (int i = 1;; ++i) {
        const std::string t = text::trim((across ? sheet.cells(row, i) : sheet.cells(i, 1)).text());
        if (t.empty()) return out;
        out.insert(t);
    }
}

TEST(ShippedLetters, EveryPlaceholderNamesABasicRowOrAListHeaderAndTheFirstTableReceivesItems) {
    for (const char* name : kLists) {
        SCOPED_TRACE(name);
        xl::Application app;
        xl::Workbook& book = app.workbooks().open(kAddin / (std::string(name) + ".xlsx"));
        doc::Document letter = doc::Document::open(kAddin / (std::string(name) + ".docx"));

        auto tables = letter.tables();
        ASSERT_FALSE(tables.empty());
        EXPECT_NE(xzh::FindPlaceholderCell(tables[0]).first, -1);

        const std::string body = letter.text();
        int checked = 0;
        for (auto at = body.find("【"); at != std::string::npos; at = body.find("【", at + 1)) {
            const auto parts = xzh::ParsePlaceholder(body.substr(at));
            SCOPED_TRACE(parts.sheet + "." + parts.column);
            xl::Worksheet* sheet = book.sheets().find(parts.sheet);
            ASSERT_NE(sheet, nullptr);
            const bool basic = parts.sheet == "基本情况";
            EXPECT_TRUE(column_texts(*sheet, basic ? 1 : 2, !basic).count(parts.column));
            ++checked;
        }
        EXPECT_GT(checked, 3);
        book.close();
    }
}

class ShippedBankList : public LettersTest {};

TEST_F(ShippedBankList, FilledListGivesOneCompleteLetterPerBank) {
    for (const char* ext : {".xlsx", ".docx"})
        fs::copy_file(kAddin / (std::string("银行函证") + ext), folder / (std::string("银行函证") + ext));
    xl::Workbook& book = app.workbooks().open(folder / "银行函证.xlsx");
    xl::Worksheet& basics = book.sheets().item("基本情况");
    for (int row = 1; row <= 9; ++row) basics.cells(row, 2).set_value("值" + std::to_string(row));
    basics.range("B1").set_value("某某会计师事务所");
    xl::Worksheet& banks = book.sheets().item("银行");
    banks.range("A3:D3").set_values([] {
        xl::Block b(2, 4);
        const char* cells[2][4] = {{"甲银行", "Y-001", "甲路1号", "100001"}, {"乙银行", "Y-002", "乙路2号", "200002"}};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c) b.at(r + 1, c + 1) = xl::Value::of_text(cells[r][c]);
        return b;
    }());
    xl::Worksheet& deposits = book.sheets().item("银行存款");
    deposits.range("A3").set_value("甲银行");
    deposits.range("C3").set_value("622200001234567890");
    deposits.range("G3").set_value(1234567.8);
    deposits.range("A4").set_value("乙银行");
    deposits.range("G4").set_value(5);
    xl::Worksheet& loans = book.sheets().item("银行借款");
    loans.range("A3").set_value("甲银行");
    loans.range("D3").set_value(500000);
    book.save();

    xzh(app, book.full_name()).Generate();

    doc::Document letters = doc::Document::open(output());
    const std::string all = letters.text();
    EXPECT_EQ(all.find("【"), std::string::npos);
    const auto paragraphs = letters_test::filled_paragraphs(letters);
    EXPECT_EQ(std::count(paragraphs.begin(), paragraphs.end(), "\f"), 2);
    EXPECT_EQ(std::count(paragraphs.begin(), paragraphs.end(), "甲银行："), 1);
    EXPECT_EQ(std::count(paragraphs.begin(), paragraphs.end(), "乙银行："), 1);
    EXPECT_NE(all.find("本公司聘请的某某会计师事务所正在对本公司值3的财务报表进行审计"), std::string::npos);
    const auto tables = letters.tables();
    ASSERT_EQ(tables.size(), 6u);
    EXPECT_EQ(tables[0].cell_text(1, 2), "甲银行");
    EXPECT_EQ(tables[0].cell_text(1, 4), "Y-001");
    EXPECT_EQ(tables[1].cell_text(2, 2), "622200001234567890");
    EXPECT_EQ(tables[1].cell_text(2, 6), "1,234,567.80");
    EXPECT_EQ(tables[2].cell_text(2, 3), "500,000.00");
    EXPECT_EQ(tables[3].cell_text(1, 2), "乙银行");
    EXPECT_EQ(tables[4].cell_text(2, 6), "5.00");
    EXPECT_EQ(tables[5].cell_text(2, 3), "");
}

}  // namespace
