// The letter merge: a list workbook and its template give temp.docx with
// one letter per addressee, the list workbook left as the auditor had it.

#include "addin/letters_xzh.h"
#include "../doc/docx_fixture.h"
#include "engine/debug_trace.h"
#include "letters_fixture.h"
#include "text/text.h"

#include <fstream>
#include <sstream>

namespace {

using addin::xzh;
using letters_test::filled_paragraphs;
using letters_test::LettersTest;
using letters_test::Sheet;
using letters_test::table_rows;
namespace fs = std::filesystem;

constexpr const char* kDone = "函证的WORD文档生成完毕";

// Deposits and loans of two banks; 甲银行 has two deposits and a loan,
// 乙银行 one deposit only.
std::vector<Sheet> bank_list() {
    return {
        {"基本情况", {{"事务所", "甲会计师事务所"}, {" 截止日 ", "2023-12-31"}, {"空白项"}}},
        {"存款",
         {{"银行存款"},
          {"银行", "编号", "账号", "余额"},
          {"甲银行", "'001", "'6222001", "1234.5"},
          {"乙银行", "'002", "'7001", "5"},
          {"甲银行", "'001", "'6222002", "10"}}},
        {"借款", {{"银行借款"}, {"银行", "金额", "到期日"}, {"甲银行", "100000", "2024-06-30"}}},
    };
}

void bank_template(doc::Builder& b) {
    b.paragraph("编号：【存款.编号】 致【存款.银行】")
        .paragraph("【基本情况.事务所】截至【基本情况.截止日】")
        .table({{"账号", "余额"}, {"【存款.账号】", "【存款.余额】"}, {}})
        .paragraph("借款：")
        .table({{"金额", "到期日"}, {"【借款.金额】", "【借款.到期日】"}, {}})
        .paragraph("结束【未知.项】【基本情况.空白项】");
}

// A table for the sheet 存款: its header row, the placeholder row and the
// spare row, as the body of a package written by hand.
std::string one_column_table() {
    const auto cell = [](const std::string& text) {
        return "<w:tc><w:p>" + (text.empty() ? std::string() : "<w:r><w:t>" + text + "</w:t></w:r>") + "</w:p></w:tc>";
    };
    return "<w:tbl><w:tr>" + cell("账号") + "</w:tr><w:tr>" + cell("【存款.账号】") + "</w:tr><w:tr>" + cell("") +
           "</w:tr></w:tbl>";
}

class Letters : public LettersTest {
protected:
    // The bank list with amounts shown with thousands separators.
    xl::Workbook& bank_book() {
        xl::Workbook& book = write_list("银行函证.xlsx", bank_list());
        book.sheets().item("存款").range("D3:D5").set_number_format("#,##0.00");
        book.sheets().item("借款").range("B3").set_number_format("#,##0.00");
        book.save();
        write_template("银行函证.docx", bank_template);
        return book;
    }

    void generate(xl::Workbook& book) {
        xzh letters(app, book.full_name());
        letters.Generate();
    }

    // The body's paragraphs of each letter; the page break that ends
    // each letter splits them.
    static std::vector<std::vector<std::string>> letters_of(const doc::Document& document) {
        std::vector<std::vector<std::string>> letters(1);
        for (const std::string& line : document.paragraphs()) {
            if (line == "\f") letters.emplace_back();
            else if (!line.empty()) letters.back().push_back(line);
        }
        return letters;
    }
};

TEST_F(Letters, OneLetterPerAddresseeWithItsTablesFieldsAndBasicInformation) {
    generate(bank_book());

    ASSERT_TRUE(fs::exists(output()));
    doc::Document letters = doc::Document::open(output());
    const auto written = letters_of(letters);
    // Two letters, each followed by a page break (nothing after the last).
    ASSERT_EQ(written.size(), 3u);
    EXPECT_TRUE(written[2].empty());
    EXPECT_EQ(written[0], (std::vector<std::string>{"编号：001 致甲银行", "甲会计师事务所截至2023-12-31", "借款：", "结束"}));
    EXPECT_EQ(written[1], (std::vector<std::string>{"编号：002 致乙银行", "甲会计师事务所截至2023-12-31", "借款：", "结束"}));
    auto tables = letters.tables();
    ASSERT_EQ(tables.size(), 4u);
    EXPECT_EQ(table_rows(tables[0]), (std::vector<std::string>{"账号|余额", "6222001|1,234.50", "6222002|10.00", "|"}));
    EXPECT_EQ(table_rows(tables[1]), (std::vector<std::string>{"金额|到期日", "100,000.00|2024-06-30", "|"}));
    EXPECT_EQ(table_rows(tables[2]), (std::vector<std::string>{"账号|余额", "7001|5.00", "|"}));
    // 乙银行 has no loan: the loan table's placeholder row is emptied.
    EXPECT_EQ(table_rows(tables[3]), (std::vector<std::string>{"金额|到期日", "|", "|"}));
    EXPECT_EQ(letters.text().find("【"), std::string::npos);
    EXPECT_EQ(message_texts(), std::vector<std::string>{kDone});
    EXPECT_EQ(messages->log()[0].kind, ui::Kind::plain);
    // The letters are opened for the auditor.
    ASSERT_EQ(desk->requests().size(), 1u);
    EXPECT_EQ(desk->requests()[0].target, output());
}

TEST_F(Letters, TheListIsSavedWithoutTheCombinedListAndWithItsBasicInformationAsText) {
    const fs::path file = bank_book().path();
    doc::Document before = doc::Document::open(folder / "银行函证.docx");
    generate(app.active_workbook());

    xl::Application reader;
    xl::Workbook& saved = reader.workbooks().open(file);
    EXPECT_EQ(saved.sheets().find("总表"), nullptr);
    EXPECT_EQ(saved.sheets().count(), 3);
    // The basic information was turned into its displayed text.
    xl::Worksheet& basics = saved.sheets().item("基本情况");
    EXPECT_EQ(basics.range("B2").value(), xl::Value::of_text("2023-12-31"));
    // The list sheets keep their numbers.
    EXPECT_EQ(saved.sheets().item("存款").range("D3").value(), xl::Value::of_number(1234.5));
    EXPECT_TRUE(app.active_workbook().saved());
    // The template is never written.
    EXPECT_EQ(doc::Document::open(folder / "银行函证.docx").text(), before.text());
}

// Frozen cells are trimmed; one whose text starts with a double quote is
// left exactly as it was.
TEST_F(Letters, ABasicValueStartingWithADoubleQuoteIsNotFrozen) {
    xl::Workbook& book = write_list("list.xlsx", {{"基本情况", {{"事务所", "甲所  "}, {"引语", "\"乙\"  "}}},
                                                  {"存款", {{"t"}, {"银行", "账号"}, {"甲银行", "'1"}}}});
    write_template("list.docx", [](doc::Builder& b) {
        b.paragraph("【基本情况.事务所】|【基本情况.引语】|").table({{"账号"}, {"【存款.账号】"}, {}});
    });
    generate(book);
    EXPECT_EQ(filled_paragraphs(doc::Document::open(output()))[0], "甲所|\"乙\"  |");
    xl::Application reader;
    xl::Worksheet& basics = reader.workbooks().open(folder / "list.xlsx").sheets().item("基本情况");
    EXPECT_EQ(basics.range("B1").value(), xl::Value::of_text("甲所"));
    EXPECT_EQ(basics.range("B2").value(), xl::Value::of_text("\"乙\"  "));
}

TEST_F(Letters, ThreeItemsFillThePlaceholderRowTheSpareRowAndOneInsertedRowWithAnEmptyRowAfter) {
    xl::Workbook& book = write_list("list.xlsx", {{"存款",
                                                   {{"t"},
                                                    {"银行", "账号"},
                                                    {"甲银行", "'1"},
                                                    {"甲银行", "'2"},
                                                    {"甲银行", "'3"}}}});
    write_template("list.docx", [](doc::Builder& b) {
        b.table({{"账号"}, {"【存款.账号】"}, {}});
    });
    generate(book);
    doc::Document letters = doc::Document::open(output());
    ASSERT_EQ(letters.tables().size(), 1u);
    EXPECT_EQ(table_rows(letters.tables()[0]), (std::vector<std::string>{"账号", "1", "2", "3", ""}));
}

TEST_F(Letters, ATableWithoutASpareRowGetsOneRowPerFurtherItem) {
    xl::Workbook& book = write_list("list.xlsx",
                                    {{"存款", {{"t"}, {"银行", "账号"}, {"甲银行", "'1"}, {"甲银行", "'2"}}}});
    write_template("list.docx", [](doc::Builder& b) { b.table({{"账号"}, {"【存款.账号】"}}); });
    generate(book);
    doc::Document letters = doc::Document::open(output());
    EXPECT_EQ(table_rows(letters.tables()[0]), (std::vector<std::string>{"账号", "1", "2"}));
}

TEST_F(Letters, TwoTablesOfOneSheetListItsItemsOnce) {
    xl::Workbook& book = write_list("list.xlsx",
                                    {{"存款", {{"t"}, {"银行", "账号", "余额"}, {"甲银行", "'1", "5"}}}});
    write_template("list.docx", [](doc::Builder& b) {
        b.table({{"账号"}, {"【存款.账号】"}, {}}).table({{"余额"}, {"【存款.余额】"}, {}});
    });
    generate(book);
    doc::Document letters = doc::Document::open(output());
    ASSERT_EQ(letters.tables().size(), 2u);
    EXPECT_EQ(table_rows(letters.tables()[0]), (std::vector<std::string>{"账号", "1", ""}));
    EXPECT_EQ(table_rows(letters.tables()[1]), (std::vector<std::string>{"余额", "5", ""}));
}

// Addressees differing only in letter case are one key, written as met
// first; only the rows written exactly that way are filled.
TEST_F(Letters, KeysIgnoreCaseButFillingComparesExactly) {
    xl::Workbook& book = write_list("list.xlsx", {{"存款",
                                                   {{"t"},
                                                    {"银行", "账号"},
                                                    {"ABC银行", "'1"},
                                                    {"abc银行", "'2"},
                                                    {"ABC银行", "'3"}}}});
    write_template("list.docx", [](doc::Builder& b) { b.paragraph("致【存款.银行】").table({{"账号"}, {"【存款.账号】"}, {}}); });
    generate(book);
    doc::Document letters = doc::Document::open(output());
    EXPECT_EQ(filled_paragraphs(letters), (std::vector<std::string>{"致ABC银行", "\f"}));
    EXPECT_EQ(table_rows(letters.tables()[0]), (std::vector<std::string>{"账号", "1", "3", ""}));
}

TEST_F(Letters, AFirstTableWithoutPlaceholdersMakesNoLetterButStillReportsDone) {
    xl::Workbook& book = write_list("list.xlsx", {{"存款", {{"t"}, {"银行", "账号"}, {"甲银行", "'1"}}}});
    write_template("list.docx", [](doc::Builder& b) {
        b.table({{"说明"}}).table({{"账号"}, {"【存款.账号】"}, {}});
    });
    generate(book);
    EXPECT_FALSE(fs::exists(output()));
    EXPECT_EQ(message_texts(), std::vector<std::string>{kDone});
    EXPECT_TRUE(desk->requests().empty());
    // The combined list stays in the saved workbook; a later run starts it afresh.
    xl::Application reader;
    xl::Workbook& saved = reader.workbooks().open(folder / "list.xlsx");
    ASSERT_NE(saved.sheets().find("总表"), nullptr);
    reader.workbooks().close_all();

    write_template("list.docx", [](doc::Builder& b) { b.table({{"账号"}, {"【存款.账号】"}, {}}); });
    generate(app.active_workbook());
    doc::Document letters = doc::Document::open(output());
    EXPECT_EQ(table_rows(letters.tables()[0]), (std::vector<std::string>{"账号", "1", ""}));
}

TEST_F(Letters, AMissingTemplateIsToldAndNothingChanges) {
    xl::Workbook& book = write_list("list.xlsx", {{"存款", {{"t"}, {"银行", "账号"}, {"甲银行", "'1"}}}});
    Udebug::WriteLog("earlier");
    generate(book);
    EXPECT_EQ(message_texts(), std::vector<std::string>{"没有找到对应的WORD模板文件[*.doc]，不能进行后续生成操作！"});
    EXPECT_EQ(messages->log()[0].kind, ui::Kind::info);
    EXPECT_EQ(book.sheets().find("总表"), nullptr);
    EXPECT_TRUE(book.saved());
    EXPECT_FALSE(fs::exists(output()));
    std::ifstream trace(os::trace_path(), std::ios::binary);
    std::stringstream held;
    held << trace.rdbuf();
    EXPECT_NE(held.str().find("earlier"), std::string::npos);
}

// A list named in capitals keeps its name as the template's: the list
// itself, which the word processor cannot open.
TEST_F(Letters, ATemplateThatCannotBeOpenedIsToldAndNothingIsWritten) {
    xl::Workbook& book = write_list("LIST.XLSX", {{"存款", {{"t"}, {"银行", "账号"}, {"甲银行", "'1"}}}});
    Udebug::WriteLog("earlier");
    generate(book);
    ASSERT_EQ(message_texts().size(), 1u);
    EXPECT_EQ(message_texts()[0].rfind("创建word对象失败！\n\r文档“" + (folder / "LIST.XLSX").string() + "”", 0), 0u)
        << message_texts()[0];
    EXPECT_EQ(book.sheets().find("总表"), nullptr);
    EXPECT_FALSE(fs::exists(output()));
    // The trace was started afresh before the documents were opened; it
    // holds the failure's detail only.
    std::ifstream trace(os::trace_path(), std::ios::binary);
    std::stringstream held;
    held << trace.rdbuf();
    EXPECT_EQ(held.str().rfind("test:\r\n", 0), 0u);
    EXPECT_EQ(held.str().find("earlier"), std::string::npos);
}

// A template as other programs write it: a main part and nothing else, no
// styles part (the format does not need one).
TEST_F(Letters, ATemplateWithoutStylesIsAccepted) {
    xl::Workbook& book = write_list("list.xlsx", {{"存款", {{"t"}, {"银行", "账号"}, {"甲银行", "'1"}, {"乙银行", "'2"}}}});
    doc_test::write_docx(folder / "list.docx", "<w:p><w:r><w:t>致【存款.银行】</w:t></w:r></w:p>" + one_column_table());
    ASSERT_FALSE(doc_test::read_zip(folder / "list.docx").contains("word/styles.xml"));
    generate(book);
    EXPECT_EQ(message_texts(), std::vector<std::string>{kDone});
    doc::Document letters = doc::Document::open(output());
    ASSERT_EQ(letters.tables().size(), 2u);
    EXPECT_EQ(table_rows(letters.tables()[0]), (std::vector<std::string>{"账号", "1", ""}));
    EXPECT_EQ(table_rows(letters.tables()[1]), (std::vector<std::string>{"账号", "2", ""}));
    EXPECT_EQ(filled_paragraphs(letters)[0], "致甲银行");
}

// A picture whose part is missing: the body cannot be copied into a letter.
TEST_F(Letters, ATemplateThatCannotBeCopiedIsRefusedBeforeTheListIsWritten) {
    xl::Workbook& book = write_list("list.xlsx", {{"存款", {{"t"}, {"银行", "账号"}, {"甲银行", "'1"}}}});
    doc_test::write_docx(folder / "list.docx",
                         "<w:p><w:r><w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic><pic:blipFill>"
                         "<a:blip r:embed=\"rId9\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline>"
                         "</w:drawing></w:r></w:p>" + one_column_table(),
                         {{"rId9", {"image", "media/gone.png"}}});
    generate(book);
    ASSERT_EQ(message_texts().size(), 1u);
    EXPECT_EQ(message_texts()[0], "创建word对象失败！\n\r文档“" + (folder / "list.docx").string() +
                                      "”已损坏或不是 Word 文档，无法打开。");
    // What is missing is for the trace.
    std::ifstream trace(os::trace_path(), std::ios::binary);
    std::stringstream held;
    held << trace.rdbuf();
    EXPECT_NE(held.str().find(text::to_gbk("文档缺少部件 word/media/gone.png")), std::string::npos);
    EXPECT_EQ(book.sheets().find("总表"), nullptr);
    EXPECT_TRUE(book.saved());
    xl::Application reader;
    EXPECT_EQ(reader.workbooks().open(folder / "list.xlsx").sheets().find("总表"), nullptr);
    EXPECT_FALSE(fs::exists(output()));
}

TEST(LetterTemplatePath, TheListsExtensionBecomesDocxInItsFileNameOnly) {
    const struct {
        const char* list;
        const char* path;
    } cases[] = {
        {"/审计/往来询证函.xlsx", "/审计/往来询证函.docx"},
        {"/审计/交易询证函.xls", "/审计/交易询证函.docx"},
        {"/审计/LIST.XLSX", "/审计/LIST.XLSX"},
        {"/审计/a.xlsx.xlsx", "/审计/a.docx.xlsx"},
        {"/审计/2023.xls资料/银行函证.xlsx", "/审计/2023.xls资料/银行函证.docx"},
    };
    for (const auto& c : cases) EXPECT_EQ(xzh::TemplatePath(c.list), fs::path(c.path)) << c.list;
}

TEST(LetterPlaceholder, SheetBeforeTheFirstDotColumnUpToTheClosingBracket) {
    const struct {
        const char* text;
        const char* sheet;
        const char* column;
    } cases[] = {
        {"【存款.余额】", "存款", "余额"},
        {"前文【存款.利率.年】后文【借款.金额】", "存款", "利率.年"},
        {"1.【 存款 . 余额 】", " 存款 ", " 余额 "},
        {"【存款.余额", "存款", "余额"},
        {"【存款】", "", ""},
        {"存款.余额", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const auto parts = xzh::ParsePlaceholder(c.text);
        EXPECT_EQ(parts.sheet, c.sheet) << c.text;
        EXPECT_EQ(parts.column, c.column) << c.text;
    }
}

TEST(LetterPlaceholderCell, ScansColumnByColumnFromTheLeft) {
    doc::Document document = doc::Document::create();
    doc::Builder(document)
        .table({{"a", "b", "c"}, {"x", "【甲.一】", "【乙.二】"}, {"【丙.三】"}})
        .table({{"a", "【乙.二】"}, {"b", "c"}})
        .table({{"a", "b"}});
    const auto tables = document.tables();
    EXPECT_EQ(xzh::FindPlaceholderCell(tables[0]), std::make_pair(3, 1));
    EXPECT_EQ(xzh::FindPlaceholderCell(tables[1]), std::make_pair(1, 2));
    EXPECT_EQ(xzh::FindPlaceholderCell(tables[2]), std::make_pair(-1, -1));
}

}  // namespace
