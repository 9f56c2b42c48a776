// Documents no word processor writes: nested deeper than any real one, or
// not well-formed. Each is refused with a message naming the file and the
// part, without a walk that recurses on the depth; and what a save writes
// is always a document the reader takes back.

#include "../support/nesting.h"
#include "doc/doc.h"
#include "docx_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using test_support::nested;

using doc_test::Folder;
using doc_test::write_docx;
using testing::HasSubstr;


const std::string kRun = "<w:r><w:t>致甲银行</w:t></w:r>";

// Each document (name, body) is refused naming its file and part.
void expect_each_refused(const std::vector<std::pair<std::string, std::string>>& cases) {
    Folder folder;
    for (const auto& [name, body] : cases) {
        const auto path = folder / (name + ".docx");
        write_docx(path, body);
        try {
            doc::Document::open(path);
            ADD_FAILURE() << name << " opened";
        } catch (const doc::Error& e) {
            EXPECT_THAT(e.what(), HasSubstr(path.string())) << name;
            EXPECT_THAT(e.what(), HasSubstr("word/document.xml")) << name;
        }
    }
}

TEST(DocHostile, DocumentsNestedDeeperThanAnyRealOneAreRefusedNotWalked) {
    expect_each_refused(doc_test::deep_bodies(kRun));
}

TEST(DocHostile, ADocumentNestedAsRealOnesAreIsRead) {
    Folder folder;
    write_docx(folder / "nested.docx",
               nested("<w:sdt><w:sdtContent>", "</w:sdtContent></w:sdt>", 40,
                      "<w:p>" + nested("<w:hyperlink>", "</w:hyperlink>", 40, kRun) + "</w:p>"));
    EXPECT_EQ(doc::Document::open(folder / "nested.docx").paragraphs(), std::vector<std::string>{"致甲银行"});
}

TEST(DocHostile, APartThatIsNotWellFormedIsRefused) {
    expect_each_refused({
        {"unknown_entity", "<w:p><w:r><w:t>致&nbsp;甲</w:t></w:r></w:p>"},
        {"control_character", "<w:p><w:r><w:t>致\x01甲</w:t></w:r></w:p>"},
        {"byte_not_utf8", "<w:p><w:r><w:t>致\xfe甲</w:t></w:r></w:p>"},
        {"end_tags_crossed", "<w:p><w:r><w:t>致甲</w:r></w:t></w:p>"},
        {"attribute_unquoted", "<w:p><w:r><w:t xml:space=preserve>致甲</w:t></w:r></w:p>"},
        {"end_tag_without_gt", "<w:p><w:r><w:t>致甲</w:t></w:r</w:p>"},
        {"document_type", "<!DOCTYPE w:p><w:p/>"},
    });
}

// A part the letters read only when they copy a body (styles, lists,
// relationships) is checked when the document opens, as the body is.
TEST(DocHostile, ABrokenPartBesideTheBodyRefusesTheDocument) {
    Folder folder;
    write_docx(folder / "t.docx", "<w:p>" + kRun + "</w:p>", {},
               {{"word/styles.xml", "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:style>",
                 "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"}});
    try {
        doc::Document::open(folder / "t.docx");
        ADD_FAILURE() << "opened";
    } catch (const doc::Error& e) {
        EXPECT_THAT(e.what(), HasSubstr((folder / "t.docx").string()));
        EXPECT_THAT(e.what(), HasSubstr("word/styles.xml"));
    }
}

// Text with characters XML cannot hold is written without them: the saved
// letter opens again.
TEST(DocHostile, ASaveNeverWritesWhatTheReaderRefuses) {
    Folder folder;
    write_docx(folder / "t.docx", "<w:p>" + kRun + "</w:p>");
    auto document = doc::Document::open(folder / "t.docx");
    document.replace_all("甲银行", "乙\x01银\x1f行");
    document.save();
    EXPECT_EQ(doc::Document::open(folder / "t.docx").paragraphs(), std::vector<std::string>{"致乙银行"});
}

}  // namespace
