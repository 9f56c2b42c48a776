// A letter template beside its list that nests deeper than any real
// document: the letter command says the template cannot be opened and
// writes nothing; it never walks the depth (which ended the host, and every
// workbook open in it, with no message).

#include "addin/letters_xzh.h"
#include "../doc/docx_fixture.h"
#include "letters_fixture.h"

namespace {

using letters_test::LettersTest;
namespace fs = std::filesystem;

class HostileTemplate : public LettersTest {};

TEST_F(HostileTemplate, ATemplateNestedTooDeepIsToldAndNoLetterIsWritten) {
    xl::Workbook& book = write_list("银行函证.xlsx", {{"存款", {{"t"}, {"银行", "账号"}, {"甲银行", "'1"}}}});
    for (const auto& [name, body] : doc_test::deep_bodies("<w:r><w:t>致【存款.银行】</w:t></w:r>")) {
        messages->clear_log();
        doc_test::write_docx(folder / "银行函证.docx", body);
        addin::xzh letters(app, book.full_name());
        letters.Generate();
        ASSERT_EQ(message_texts().size(), 1u) << name;
        EXPECT_EQ(message_texts()[0].rfind("创建word对象失败！\n\r文档“" + (folder / "银行函证.docx").string() + "”", 0), 0u)
            << name << ": " << message_texts()[0];
        EXPECT_FALSE(fs::exists(output())) << name;
        EXPECT_EQ(book.sheets().find("总表"), nullptr) << name;
    }
}

}  // namespace
