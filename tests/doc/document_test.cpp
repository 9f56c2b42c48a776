// Opening, find and replace over the body, saving: what lands in the file.

#include "doc/doc.h"
#include "../support/leftovers.h"
#include "docx_fixture.h"

#include <gmock/gmock.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

using doc_test::Folder;
using doc_test::write_docx;
using testing::HasSubstr;
using testing::Not;

// The rPr element is emitted only when formatting is given. xml:space="preserve" keeps leading and
// trailing spaces. The text is inserted as is, not escaped, so callers pass only text that is
// valid inside XML.
std::string run(const std::string& text, const std::string& rpr = "") {
    return "<w:r>" + (rpr.empty() ? "" : "<w:rPr>" + rpr + "</w:rPr>") + R"(<w:t xml:space="preserve">)" + text +
           "</w:t></w:r>";
}

std::string paragraph(const std::string& runs) { return "<w:p>" + runs + "</w:p>"; }

// A placeholder cut into three runs of different formatting, as a word
// processor leaves it after editing.
const std::string split_placeholder =
    paragraph(run("致：") + run("【基本情况.", "<w:b/>") + run("单位", "<w:i/>") + run("名称】", "<w:u w:val=\"single\"/>") +
              run("，您好"));

// The match spans four runs, bold, italic and underlined. The replacement takes the first run's
// bold, and the pieces in the other runs are removed. The runs before and after keep their own
// text.
TEST(Document, ReplacesTextSplitAcrossRunsInTheFirstRunsFormat) {
    Folder folder;
    write_docx(folder / "t.docx", split_placeholder);
    auto document = doc::Document::open(folder / "t.docx");

    EXPECT_EQ(document.replace_all("【基本情况.单位名称】", "甲公司"), 1);
    document.save();

    EXPECT_EQ(doc::Document::open(folder / "t.docx").paragraphs(), std::vector<std::string>{"致：甲公司，您好"});
    auto xml = doc_test::read_zip(folder / "t.docx").at("word/document.xml");
    EXPECT_THAT(xml, HasSubstr(R"(<w:rPr><w:b/></w:rPr><w:t xml:space="preserve">甲公司</w:t>)"));
    EXPECT_THAT(xml, Not(HasSubstr("单位")));
}

// The second match is split across two runs. Counting covers all paragraphs, and the second call
// finds nothing because the first already replaced every match in memory.
TEST(Document, ReplacesEveryMatchAndCountsThem) {
    Folder folder;
    write_docx(folder / "t.docx",
               paragraph(run("【甲.金额】元，") + run("合计【甲.金") + run("额】元")) + paragraph(run("无占位符")));
    auto document = doc::Document::open(folder / "t.docx");
    EXPECT_EQ(document.replace_all("【甲.金额】", "1,000.00"), 2);
    EXPECT_EQ(document.paragraphs(), (std::vector<std::string>{"1,000.00元，合计1,000.00元", "无占位符"}));
    EXPECT_EQ(document.replace_all("【甲.金额】", "x"), 0);
}

// "^p" stays literal text, "\n" becomes a line break element, and "<&>" is escaped on save so it
// reads back unchanged.
TEST(Document, ReplacementTextIsLiteralWithTabsAndLineBreaks) {
    Folder folder;
    write_docx(folder / "t.docx", paragraph(run("地址：【地址】")));
    auto document = doc::Document::open(folder / "t.docx");
    document.replace_all("【地址】", "北京市^p海淀区\n100080 <&>");
    document.save_as(folder / "out.docx");
    auto reopened = doc::Document::open(folder / "out.docx");
    EXPECT_EQ(reopened.paragraphs(), std::vector<std::string>{"地址：北京市^p海淀区\n100080 <&>"});
    EXPECT_THAT(doc_test::read_zip(folder / "out.docx").at("word/document.xml"), HasSubstr("<w:br/>"));
}

// The wildcard stops at the first closing bracket, so "【银行.户名】；账号：【银行.账号】" keeps "；账号：" between
// the two matches. It matches across runs and inside the table cell. The unclosed "【未闭合" has no
// closing bracket and stays, giving 3 replacements.
TEST(Document, WildcardReplaceRemovesEveryBracketedLeftover) {
    Folder folder;
    write_docx(folder / "t.docx",
               paragraph(run("户名：【银行") + run(".户名】；账号：", "<w:b/>") + run("【银行.账号】")) +
                   R"(<w:tbl><w:tr><w:tc><w:p>)" + run("【借款.金额】") + R"(</w:p></w:tc></w:tr></w:tbl>)" +
                   paragraph(run("【未闭合")));
    auto document = doc::Document::open(folder / "t.docx");

    EXPECT_EQ(document.replace_all("【*】", "", {.wildcards = true}), 3);
    EXPECT_EQ(document.text(), "户名：；账号：\n\n【未闭合\n");
}

// Parts the layer does not edit, including binary bytes with embedded NULs (hence the explicit
// length 16), must come back byte for byte. The relationships file must be unchanged and the
// package must have the same number of entries.
TEST(Document, UnknownPartsSurviveASave) {
    Folder folder;
    const std::vector<doc_test::Extra> extras = {
        {"word/header1.xml", "<w:hdr xmlns:w=\"x\"><w:p/></w:hdr>",
         "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"},
        {"word/media/image1.png", std::string("\x89PNG\r\n\x1a\n\0\0binary", 16), ""},
        {"customXml/item1.xml", "<data>保留</data>", ""},
        {"docProps/app.xml", "<Properties/>", ""},
    };
    write_docx(folder / "t.docx", paragraph(run("【x】")),
               {{"rId7", {"header", "header1.xml"}}, {"rId8", {"image", "media/image1.png"}}}, extras);
    auto before = doc_test::read_zip(folder / "t.docx");

    auto document = doc::Document::open(folder / "t.docx");
    document.replace_all("【x】", "y");
    document.save();

    auto after = doc_test::read_zip(folder / "t.docx");
    for (auto& extra : extras) EXPECT_EQ(after.at(extra.name), extra.bytes) << extra.name;
    EXPECT_EQ(after.at("word/_rels/document.xml.rels"), before.at("word/_rels/document.xml.rels"));
    EXPECT_EQ(after.size(), before.size());
}

// A save killed before its rename leaves its temporary file beside the
// document; the next save of that file removes it, while one of a save
// still running and the user's own files stay.
TEST(Document, TheNextSaveRemovesWhatAKilledSaveOfTheFileLeft) {
    // leftover_of names the temporary file that a save of temp.docx by the given process would
    // leave. ended_process supplies a process that is no longer running.
    Folder folder;
    write_docx(folder / "temp.docx", paragraph(run("x")));
    const auto stale = test_support::leftover_of(folder / "temp.docx", test_support::ended_process());
    const auto running = test_support::leftover_of(folder / "temp.docx", getpid());
    // Shaped like a leftover name but not built by leftover_of, so the save must leave it alone.
    const auto users = folder / "temp.docx.~1234567890";
    for (const auto& path : {stale, running, users}) test_support::write_file(path);
    doc::Document::open(folder / "temp.docx").save();
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_TRUE(std::filesystem::exists(users));
}

// After a successful save the folder holds only the document, with no temporary file beside it.
TEST(Document, SavingWritesNoStrayFilesAndAFailedSaveLeavesTheOldFile) {
    Folder folder;
    write_docx(folder / "t.docx", paragraph(run("原文")));
    auto document = doc::Document::open(folder / "t.docx");
    document.replace_all("原文", "新文");
    document.save();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / ""), {}), 1);

    // Saving into a folder that does not exist throws, keeps the document's own path, and leaves
    // the last saved contents on disk.
    EXPECT_THROW(document.save_as(folder / "missing" / "t.docx"), doc::Error);
    EXPECT_EQ(document.path(), folder / "t.docx");
    EXPECT_EQ(doc::Document::open(folder / "t.docx").paragraphs(), std::vector<std::string>{"新文"});
}

// Each case must throw doc::Error carrying its failure kind and the file involved. The stated case
// carries an empty path because the document was never given one.
TEST(Document, FailuresToReadOrWriteSayTheirKindAndTheirFile) {
    Folder folder;
    std::ofstream(folder / "plain.docx") << "not a zip";
    doc::Document blank = doc::Document::create();
    const struct {
        const char* name;
        std::function<void()> action;
        os::FailureKind kind;
        std::filesystem::path file;
    } cases[] = {
        {"missing", [&] { doc::Document::open(folder / "absent.docx"); }, os::FailureKind::missing,
         folder / "absent.docx"},
        {"no package", [&] { doc::Document::open(folder / "plain.docx"); }, os::FailureKind::damaged,
         folder / "plain.docx"},
        // Nobody, not even the superuser, creates files in /sys.
        {"folder not writable", [&] { blank.save_as("/sys/函证.docx"); }, os::FailureKind::read_only, "/sys/函证.docx"},
        // The layer's own words for the user.
        {"no name yet", [] { doc::Document::create().save(); }, os::FailureKind::stated, {}},
    };
    // SCOPED_TRACE labels any failure with the case name. ADD_FAILURE catches an action that
    // returns without throwing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.action();
            ADD_FAILURE() << "no failure";
        } catch (const doc::Error& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_EQ(e.file(), c.file);
        }
    }
}

TEST(Document, RefusesFilesThatAreNotWordDocuments) {
    Folder folder;
    std::ofstream(folder / "plain.docx") << "not a zip";
    EXPECT_THROW(doc::Document::open(folder / "plain.docx"), doc::Error);
    EXPECT_THROW(doc::Document::open(folder / "absent.docx"), doc::Error);
    try {
        doc::Document::open(folder / "absent.docx");
    } catch (const doc::Error& e) {
        // The message names the file the open failed on.
        EXPECT_THAT(e.what(), HasSubstr("absent.docx"));
    }
    EXPECT_THROW(doc::Document::create().save(), doc::Error);  // no name yet
}

TEST(Document, RefusesAWorkbookPackage) {
    // A list whose extension is in capitals names itself as its template.
    Folder folder;
    // Builds a well-formed package whose main relationship points to a workbook rather than a word
    // document part. The script prints nothing, so an empty output means it ran.
    const std::string script = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], 'w')
z.writestr('[Content_Types].xml', '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
z.writestr('_rels/.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
  '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
z.writestr('xl/workbook.xml', '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"/>')
)";
    ASSERT_EQ(doc_test::python(script, folder / "银行函证.XLSX"), "");
    EXPECT_THROW(doc::Document::open(folder / "银行函证.XLSX"), doc::Error);
}

// The replacement holds "&" and "<". The independent parser decodes the saved entities, so its
// output equals the literal text only if the save escaped them, across all the w:t elements joined
// together.
TEST(Document, SecondReaderFindsTheReplacedTextsInWellFormedXml) {
    Folder folder;
    write_docx(folder / "t.docx", split_placeholder);
    auto document = doc::Document::open(folder / "t.docx");
    document.replace_all("【基本情况.单位名称】", "甲公司 & <乙>");
    document.save();

    const std::string script = R"(
import sys, zipfile, xml.dom.minidom
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
d = xml.dom.minidom.parseString(z.read('word/document.xml'))
print(''.join(t.firstChild.data for t in d.getElementsByTagName('w:t') if t.firstChild))
)";
    EXPECT_EQ(doc_test::python(script, folder / "t.docx"), "致：甲公司 & <乙>，您好\n");
}

}  // namespace
