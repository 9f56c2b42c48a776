// One document's body copied into another: the letter loop, and the
// references that must come along between different packages.

#include "doc/doc.h"
#include "docx_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using doc_test::Folder;
using doc_test::write_docx;
using testing::HasSubstr;

// Four body blocks, in order: a Title-styled paragraph wrapped in bookmark "top" with id 0, a
// paragraph holding the 【单位】 placeholder, a one-cell table, and a paragraph on list numId 1.
// text() reads them back as "询证函\n致：【单位】\n【存款.账号】\n请核对\n", so the paragraph inside the table cell
// is counted too.
const std::string letter_body =
    R"(<w:p><w:pPr><w:pStyle w:val="Title"/></w:pPr><w:bookmarkStart w:id="0" w:name="top"/><w:r><w:t>询证函</w:t></w:r><w:bookmarkEnd w:id="0"/></w:p>)"
    R"(<w:p><w:r><w:t>致：【单位】</w:t></w:r></w:p>)"
    R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>【存款.账号】</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"
    R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>请核对</w:t></w:r></w:p>)";

// Title is based on Heading. Copying a Title paragraph into another package must therefore also
// bring Heading, which the picture test checks.
const std::string styles_xml =
    R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:style w:type="paragraph" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
    R"(<w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/><w:basedOn w:val="Heading"/><w:rPr><w:b/></w:rPr></w:style>)"
    R"(<w:style w:type="paragraph" w:styleId="Heading"><w:name w:val="heading"/></w:style></w:styles>)";

// One decimal list, numId 1 on abstractNum 0. The list test reuses these same ids for a bullet
// list, so that the two lists clash.
const std::string numbering_xml =
    R"(<w:numbering xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/></w:lvl></w:abstractNum>)"
    R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>)";

// Writes a package whose main part has relationships rId1 to styles.xml and rId2 to numbering.xml,
// and adds both parts with their content types.
void write_template(const std::filesystem::path& path, const std::string& body) {
    write_docx(path, body,
               {{"rId1", {"styles", "styles.xml"}}, {"rId2", {"numbering", "numbering.xml"}}},
               {{"word/styles.xml", styles_xml, "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"},
                {"word/numbering.xml", numbering_xml,
                 "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"}});
}

// Each search restarts one character after the last hit, so hits may overlap: count("aaa", "aa")
// is 2.
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Each letter is filled in a fresh working copy of the model, then appended to the output. Later
// letters therefore never see an earlier letter's replacements, and the model file is not changed.
TEST(BodyCopy, LettersAreAppendedEachFollowedByAPageBreak) {
    Folder folder;
    write_template(folder / "函证.docx", letter_body);
    auto model = doc::Document::open(folder / "函证.docx");
    auto output = doc::Document::blank_like(model);
    for (std::string key : {"甲银行", "乙银行"}) {
        auto working = doc::Document::blank_like(model);
        working.append_body(model);
        working.replace_all("【单位】", key);
        // Cell indices start at 1, so (1, 1) is the table's only cell and its placeholder is
        // overwritten.
        working.tables().at(0).set_cell_text(1, 1, key + "账号");
        output.append_body(working);
        output.insert_page_break();
    }
    // Removes any bracketed placeholder still left anywhere in the output before it is saved.
    output.replace_all("【*】", "", {.wildcards = true});
    output.save_as(folder / "temp.doc");

    auto reopened = doc::Document::open(folder / "temp.doc");
    // Each paragraph ends in "\n". Each page break reads as its own "\f" paragraph, and the table
    // cells appear in reading order.
    EXPECT_EQ(reopened.text(), "询证函\n致：甲银行\n甲银行账号\n请核对\n\f\n询证函\n致：乙银行\n乙银行账号\n请核对\n\f\n");
    EXPECT_EQ(reopened.tables().size(), 2u);
    auto xml = doc_test::read_zip(folder / "temp.doc").at("word/document.xml");
    EXPECT_EQ(count(xml, R"(<w:br w:type="page"/>)"), 2);
    // Both copies still point at numId 1 because the copied list matches the output's own, so no
    // new list was added.
    EXPECT_EQ(count(xml, "<w:numId w:val=\"1\"/>"), 2);  // same lists: ids kept
    // Bookmarks stay unique: two starts with two different ids.
    EXPECT_THAT(xml, HasSubstr(R"(<w:bookmarkStart w:id="1" w:name="top"/>)"));
    EXPECT_THAT(xml, HasSubstr(R"(<w:bookmarkStart w:id="2" w:name="top"/>)"));
    // The template itself is untouched.
    EXPECT_EQ(doc::Document::open(folder / "函证.docx").text(), "询证函\n致：【单位】\n【存款.账号】\n请核对\n");
}

// Appending a document to itself, first when empty and then with the letter body. The result is
// exactly two copies, not a copy that keeps growing while it is being read.
TEST(BodyCopy, AppendingADocumentToItselfDoublesItsBody) {
    auto document = doc::Document::create();
    document.append_body(document);  // empty
    Folder folder;
    write_template(folder / "t.docx", letter_body);
    auto letter = doc::Document::open(folder / "t.docx");
    letter.append_body(letter);
    EXPECT_EQ(letter.tables().size(), 2u);
    // paragraphs() counts only the three top-level paragraphs of each copy, not the one inside the
    // table cell: 3 × 2 = 6.
    EXPECT_EQ(letter.paragraphs().size(), 6u);
}

// A blank target receives a paragraph that uses a style, a list, an embedded picture and an
// external link. Every referenced part and relationship must be recreated in the target under the
// target's own ids.
TEST(BodyCopy, PicturesLinksStylesAndListsComeAlongIntoAnotherPackage) {
    Folder folder;
    const std::string picture_body =
        R"(<w:p><w:pPr><w:pStyle w:val="Title"/><w:numPr><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:drawing><wp:inline><wp:docPr id="5" name="印章"/>)"
        R"(<a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed="rId9"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>)"
        R"(</wp:inline></w:drawing></w:r><w:hyperlink r:id="rId10"><w:r><w:t>网址</w:t></w:r></w:hyperlink></w:p>)";
    // The 8-byte PNG signature followed by five letters. The length is given explicitly so that
    // the bytes are compared exactly.
    const std::string png("\x89PNG\r\n\x1a\nimage", 13);
    write_docx(folder / "source.docx", picture_body,
               {{"rId1", {"styles", "styles.xml"}},
                {"rId2", {"numbering", "numbering.xml"}},
                {"rId9", {"image", "media/image1.png"}},
                {"rId10", {"hyperlink", "http://example.com/a?b=1&amp;c=2"}}},
               {{"word/styles.xml", styles_xml, "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"},
                {"word/numbering.xml", numbering_xml,
                 "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"},
                {"word/media/image1.png", png, ""}});
    auto source = doc::Document::open(folder / "source.docx");
    auto target = doc::Document::create();
    target.append_body(source);
    target.save_as(folder / "target.docx");

    auto parts = doc_test::read_zip(folder / "target.docx");
    // The picture bytes are copied verbatim, and the numbering part is created in a target that
    // had none.
    EXPECT_EQ(parts.at("word/media/image1.png"), png);
    EXPECT_THAT(parts.at("word/numbering.xml"), HasSubstr(R"(<w:num w:numId="1">)"));
    auto rels = parts.at("word/_rels/document.xml.rels");
    // Source rId9 becomes rId3 in the target. The blip below must be rewritten to match, or it
    // would point at nothing.
    EXPECT_THAT(rels, HasSubstr(R"(Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/image1.png")"));
    EXPECT_THAT(rels, HasSubstr(R"(Target="http://example.com/a?b=1&amp;c=2" TargetMode="External")"));
    EXPECT_THAT(parts.at("[Content_Types].xml"), HasSubstr(R"(PartName="/word/numbering.xml")"));
    // A content type entry for png is added so the copied picture part is declared in the package.
    EXPECT_THAT(parts.at("[Content_Types].xml"), HasSubstr(R"(image/png)"));
    auto xml = parts.at("word/document.xml");
    EXPECT_THAT(xml, HasSubstr(R"(<a:blip r:embed="rId3"/>)"));
    // Source rId10 becomes rId4 and stays external.
    EXPECT_THAT(xml, HasSubstr(R"(<w:hyperlink r:id="rId4">)"));
    auto styles = parts.at("word/styles.xml");
    EXPECT_THAT(styles, HasSubstr(R"(w:styleId="Title")"));
    EXPECT_THAT(styles, HasSubstr(R"(w:styleId="Heading")"));  // what Title is based on
}

// The target already owns numId 1 and abstractNum 0, but as a bullet list. The template's decimal
// list differs, so it is added as abstractNum 1 under numId 2, and the copied list paragraph is
// repointed from 1 to 2.
TEST(BodyCopy, DifferentListsAreAddedUnderFreshIds) {
    Folder folder;
    write_template(folder / "a.docx", letter_body);
    const std::string other_numbering =
        R"(<w:numbering xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
        R"(<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum>)"
        R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>)";
    write_docx(folder / "b.docx", "<w:p/>", {{"rId1", {"numbering", "numbering.xml"}}},
               {{"word/numbering.xml", other_numbering,
                 "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"}});
    auto target = doc::Document::open(folder / "b.docx");
    target.append_body(doc::Document::open(folder / "a.docx"));
    // save() writes back to b.docx, the path the target was opened from.
    target.save();

    auto parts = doc_test::read_zip(folder / "b.docx");
    auto numbering = parts.at("word/numbering.xml");
    EXPECT_THAT(numbering, HasSubstr(R"(<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/>)"));
    EXPECT_THAT(numbering, HasSubstr(R"(<w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>)"));
    EXPECT_THAT(parts.at("word/document.xml"), HasSubstr(R"(<w:numId w:val="2"/>)"));
}

}  // namespace
