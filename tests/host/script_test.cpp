#include <gtest/gtest.h>

#include "script.h"

namespace {

TEST(HostScript, SplitsWordsAndQuotedStringsAndSkipsCommentsAndBlankLines) {
    const auto lines = host::parse_script(
        "# a comment\n"
        "\n"
        "click ribbon \"余额表生成审计底稿/项目/建立新项目\"\r\n"
        "  type \"B3\" \"say \\\"hi\\\" C:\\\\x\"\n"
        "answer files \"a b\" \"\"\n"
        "new");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].number, 3);
    EXPECT_EQ(lines[0].words, (std::vector<std::string>{"click", "ribbon", "余额表生成审计底稿/项目/建立新项目"}));
    EXPECT_EQ(lines[1].words, (std::vector<std::string>{"type", "B3", "say \"hi\" C:\\x"}));
    EXPECT_EQ(lines[2].words, (std::vector<std::string>{"answer", "files", "a b", ""}));
    EXPECT_EQ(lines[3].number, 6);
    EXPECT_EQ(lines[3].words, std::vector<std::string>{"new"});
}

TEST(HostScript, AnUnterminatedStringNamesItsLine) {
    try {
        host::parse_script("new\nopen \"x.xlsx\n");
        FAIL();
    } catch (const host::ScriptError& e) {
        EXPECT_STREQ(e.what(), "line 2: unterminated string");
    }
}

}  // namespace
