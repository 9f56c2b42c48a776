// Tables of a body: cells as the word processor counts them, text in and
// out, rows inserted below a row in its format.

#include "doc/doc.h"
#include "docx_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using doc_test::Folder;
using doc_test::write_docx;
using testing::HasSubstr;

std::string cell(const std::string& text, const std::string& tcpr = "", const std::string& rpr = "") {
    return "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/>" + tcpr +
           "</w:tcPr><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>" +
           (text.empty() ? "" : "<w:r>" + (rpr.empty() ? "" : "<w:rPr>" + rpr + "</w:rPr>") + "<w:t>" + text + "</w:t></w:r>") +
           "</w:p></w:tc>";
}

// Title row, placeholder row, spare row; the first column of the last two
// merged down.
const std::string letter_table =
    "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>"
    "<w:tr>" + cell("开户行") + cell("账号") + cell("余额") + "</w:tr>"
    "<w:tr><w:trPr><w:trHeight w:val=\"400\"/></w:trPr>" + cell("【存款.开户行】", "", "<w:b/>") +
    cell("【存款.账号】", "", "<w:sz w:val=\"18\"/>") + cell("【存款.余额】") + "</w:tr>"
    "<w:tr>" + cell("") + cell("") + cell("") + "</w:tr></w:tbl>";

doc::Table only_table(doc::Document& document) {
    auto tables = document.tables();
    EXPECT_EQ(tables.size(), 1u);
    return tables.at(0);
}

TEST(Table, ReadsCellsByRowAndColumn) {
    Folder folder;
    write_docx(folder / "t.docx", "<w:p/>" + letter_table + "<w:p/>");
    auto document = doc::Document::open(folder / "t.docx");
    auto table = only_table(document);

    EXPECT_EQ(table.row_count(), 3);
    EXPECT_EQ(table.column_count(), 3);
    EXPECT_EQ(table.cell_text(1, 2), "账号");
    EXPECT_EQ(table.cell_text(2, 3), "【存款.余额】");
    EXPECT_EQ(table.cell_text(3, 1), "");
    EXPECT_FALSE(table.has_cell(4, 1));
    EXPECT_FALSE(table.has_cell(1, 4));
    EXPECT_THROW(table.cell_text(1, 4), doc::Error);
}

TEST(Table, CellsMergedAcrossOrDownAreCountedAsTheWordProcessorDoes) {
    Folder folder;
    write_docx(folder / "t.docx",
               "<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/><w:gridCol/></w:tblGrid>"
               "<w:tr>" + cell("跨两列", "<w:gridSpan w:val=\"2\"/>") + cell("右") + "</w:tr>"
               "<w:tr>" + cell("上", "<w:vMerge w:val=\"restart\"/>") + cell("中") + cell("右") + "</w:tr>"
               "<w:tr>" + cell("", "<w:vMerge/>") + cell("下") + cell("右") + "</w:tr></w:tbl>");
    auto document = doc::Document::open(folder / "t.docx");
    auto table = only_table(document);

    EXPECT_EQ(table.column_count(), 3);
    EXPECT_EQ(table.cell_text(1, 2), "右");
    EXPECT_FALSE(table.has_cell(1, 3));
    EXPECT_TRUE(table.has_cell(2, 1));
    EXPECT_FALSE(table.has_cell(3, 1));
    EXPECT_EQ(table.cell_text(3, 2), "下");
}

TEST(Table, SetTextKeepsTheCellsFormatAndSplitsLinesIntoParagraphs) {
    Folder folder;
    write_docx(folder / "t.docx", letter_table);
    auto document = doc::Document::open(folder / "t.docx");
    auto table = only_table(document);

    table.set_cell_text(2, 1, "中国银行\n北京分行");
    table.set_cell_text(2, 2, "6217 0000");
    EXPECT_EQ(table.cell_text(2, 1), "中国银行\n北京分行");
    document.save();

    auto xml = doc_test::read_zip(folder / "t.docx").at("word/document.xml");
    EXPECT_THAT(xml, HasSubstr(R"(<w:jc w:val="center"/><w:rPr><w:b/></w:rPr></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">北京分行</w:t>)"));
    EXPECT_THAT(xml, HasSubstr(R"(<w:rPr><w:sz w:val="18"/></w:rPr><w:t xml:space="preserve">6217 0000</w:t>)"));
}

TEST(Table, InsertedRowTakesTheRowsFormatWithEmptyCells) {
    Folder folder;
    write_docx(folder / "t.docx", letter_table);
    auto document = doc::Document::open(folder / "t.docx");
    auto table = only_table(document);

    table.insert_row_below(2);
    ASSERT_EQ(table.row_count(), 4);
    for (int column = 1; column <= 3; ++column) EXPECT_EQ(table.cell_text(3, column), "") << column;
    EXPECT_EQ(table.cell_text(2, 1), "【存款.开户行】");
    table.set_cell_text(3, 1, "工商银行");
    document.save();

    auto reopened = doc::Document::open(folder / "t.docx");
    auto row = only_table(reopened);
    EXPECT_EQ(row.row_count(), 4);
    EXPECT_EQ(row.cell_text(3, 1), "工商银行");
    auto xml = doc_test::read_zip(folder / "t.docx").at("word/document.xml");
    EXPECT_THAT(xml, HasSubstr(R"(<w:tr><w:trPr><w:trHeight w:val="400"/></w:trPr><w:tc><w:tcPr><w:tcW w:w="2000" w:type="dxa"/></w:tcPr><w:p><w:pPr><w:jc w:val="center"/><w:rPr><w:b/></w:rPr></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">工商银行</w:t>)"));
    EXPECT_THROW(row.insert_row_below(5), doc::Error);
}

TEST(Table, ThreeItemsFillPlaceholderRowSpareRowAndOneInsertedRow) {
    Folder folder;
    write_docx(folder / "t.docx", letter_table);
    auto document = doc::Document::open(folder / "t.docx");
    auto table = only_table(document);
    const char* items[] = {"甲", "乙", "丙"};
    for (int n = 1; n <= 3; ++n) {
        if (n > 1) table.insert_row_below(2 + n - 1);
        table.set_cell_text(2 + n - 1, 1, items[n - 1]);
    }
    std::vector<std::string> column;
    for (int row = 1; row <= table.row_count(); ++row) column.push_back(table.cell_text(row, 1));
    EXPECT_EQ(column, (std::vector<std::string>{"开户行", "甲", "乙", "丙", ""}));
}

TEST(Table, RowInsertedInsideAVerticalMergeJoinsIt) {
    Folder folder;
    write_docx(folder / "t.docx",
               "<w:tbl><w:tr>" + cell("合并", "<w:vMerge w:val=\"restart\"/>") + cell("a") + "</w:tr>"
               "<w:tr>" + cell("", "<w:vMerge/>") + cell("b") + "</w:tr>"
               "<w:tr>" + cell("单独", "<w:vMerge w:val=\"restart\"/>") + cell("c") + "</w:tr></w:tbl>");
    auto document = doc::Document::open(folder / "t.docx");
    auto table = only_table(document);

    table.insert_row_below(1);  // inside the merge: the new cell continues it
    table.insert_row_below(4);  // the last row's merge ends there
    EXPECT_FALSE(table.has_cell(2, 1));
    EXPECT_TRUE(table.has_cell(5, 1));
    EXPECT_EQ(table.cell_text(5, 1), "");
}

}  // namespace
