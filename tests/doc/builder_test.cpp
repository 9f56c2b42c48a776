// Documents authored from text: what a reader of the saved file finds.

#include "doc/builder.h"
#include "docx_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using doc_test::Folder;
using testing::HasSubstr;

// A4 portrait page with 20 mm top and bottom and 25 mm side margins, a bold 16-point centred
// title, and two plain paragraphs. Then a three-row table: a header row, a placeholder row, and an
// empty row ({}) that still gets three cells. The first column is 50 mm, and the cells are 9-point
// and right-aligned. A closing right-aligned paragraph holds a line break.
void build_letter(doc::Document& document) {
    doc::Builder(document)
        .page({.landscape = false, .top_mm = 20, .bottom_mm = 20, .left_mm = 25, .right_mm = 25})
        .paragraph("银行询证函", {.bold = true, .size = 16, .align = doc::Align::center})
        .paragraph("致：【基本情况.被审计单位】")
        .paragraph("")
        .table({{"开户行", "账号", "余额"}, {"【存款.开户行】", "【存款.账号】", "【存款.余额】"}, {}},
               {.header_row = true, .widths_mm = {50}, .cells = {.size = 9, .align = doc::Align::right}})
        .paragraph("（公章）\n年  月  日", {.align = doc::Align::right});
}

// paragraphs() leaves out table cells and keeps the "\n" inside the last paragraph. Table indices
// start at 1, so (1, 3) is the third header cell and row 3 is the empty row.
TEST(Builder, ABuiltDocumentReadsBackAfterSaving) {
    Folder folder;
    auto document = doc::Document::create();
    build_letter(document);
    document.save_as(folder / "函证.docx");

    auto reopened = doc::Document::open(folder / "函证.docx");
    EXPECT_EQ(reopened.paragraphs(),
              (std::vector<std::string>{"银行询证函", "致：【基本情况.被审计单位】", "", "（公章）\n年  月  日"}));
    auto tables = reopened.tables();
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].row_count(), 3);
    EXPECT_EQ(tables[0].column_count(), 3);
    EXPECT_EQ(tables[0].cell_text(1, 3), "余额");
    EXPECT_EQ(tables[0].cell_text(2, 2), "【存款.账号】");
    EXPECT_EQ(tables[0].cell_text(3, 3), "");
}

TEST(Builder, FormatsLandInTheFile) {
    Folder folder;
    auto document = doc::Document::create();
    build_letter(document);
    document.save_as(folder / "函证.docx");
    auto xml = doc_test::read_zip(folder / "函证.docx").at("word/document.xml");

    // A4 with the margins asked for, in twentieths of a point.
    EXPECT_THAT(xml, HasSubstr(R"(<w:pgSz w:w="11906" w:h="16838"/>)"));
    // 20 mm × 1440 / 25.4 = 1133.9, giving 1134; 25 mm gives 1417.3, giving 1417. The A4 size
    // above is 210 × 297 mm in the same unit.
    EXPECT_THAT(xml, HasSubstr(R"(w:top="1134" w:right="1417" w:bottom="1134" w:left="1417")"));
    // Font size 16 points is written as 32 half-points, for both Latin and complex script text.
    EXPECT_THAT(xml, HasSubstr(R"(<w:jc w:val="center"/><w:rPr><w:b/><w:sz w:val="32"/><w:szCs w:val="32"/></w:rPr>)"));
    // Header row bold and repeated; first column 50 mm, the rest share the text width.
    EXPECT_THAT(xml, HasSubstr(R"(<w:tr><w:trPr><w:tblHeader/></w:trPr>)"));
    // The text width is 11906 − 2 × 1417 = 9072. The first column takes 50 mm = 2835, and the
    // other two split the remaining 6237, each getting 3118.
    EXPECT_THAT(xml, HasSubstr(R"(<w:gridCol w:w="2835"/><w:gridCol w:w="3118"/><w:gridCol w:w="3118"/>)"));
    // The header cells combine the table's right alignment and 9-point size (18 half-points) with
    // bold.
    EXPECT_THAT(xml, HasSubstr(R"(<w:jc w:val="right"/><w:rPr><w:b/><w:sz w:val="18"/>)"));
}

// Landscape writes the A4 sides swapped and adds the orient attribute.
TEST(Builder, LandscapeSwapsThePageSides) {
    auto document = doc::Document::create();
    doc::Builder(document).page({.landscape = true}).paragraph("封面");
    Folder folder;
    document.save_as(folder / "封面.docx");
    EXPECT_THAT(doc_test::read_zip(folder / "封面.docx").at("word/document.xml"),
                HasSubstr(R"(<w:pgSz w:w="16838" w:h="11906" w:orient="landscape"/>)"));
}

// An independent reader checks that the zip is intact, that [Content_Types].xml is the first
// entry, and that every .xml and .rels part parses. It then prints each body paragraph and each
// table row with cells joined by "|". Text from w:t elements only is printed, so the line break in
// the last paragraph disappears and the empty row prints as "||".
TEST(Builder, SecondReaderSeesAWellFormedPackageWithTheTexts) {
    Folder folder;
    auto document = doc::Document::create();
    build_letter(document);
    document.save_as(folder / "函证.docx");

    const std::string script = R"(
import sys, zipfile, xml.dom.minidom
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
names = z.namelist()
assert names[0] == '[Content_Types].xml', names
for name in names:
    if name.endswith('.xml') or name.endswith('.rels'):
        xml.dom.minidom.parseString(z.read(name))
d = xml.dom.minidom.parseString(z.read('word/document.xml'))
for p in d.getElementsByTagName('w:body')[0].childNodes:
    if p.tagName == 'w:tbl':
        for row in p.getElementsByTagName('w:tr'):
            print('|'.join(''.join(t.firstChild.data for t in c.getElementsByTagName('w:t')) for c in row.getElementsByTagName('w:tc')))
    elif p.tagName == 'w:p':
        print(''.join(t.firstChild.data for t in p.getElementsByTagName('w:t') if t.firstChild))
)";
    EXPECT_EQ(doc_test::python(script, folder / "函证.docx"),
              "银行询证函\n致：【基本情况.被审计单位】\n\n开户行|账号|余额\n【存款.开户行】|【存款.账号】|【存款.余额】\n||\n"
              "（公章）年  月  日\n");
}

}  // namespace
