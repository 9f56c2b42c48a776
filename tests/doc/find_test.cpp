// How find text matches a paragraph's text: literal, and the wildcard
// subset ("*" as few characters as possible, "?" one character).

#include "doc/find.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* shows;
    const char* text;
    const char* find;
    doc::Find how;
    std::vector<std::string> matches;
};

constexpr doc::Find literal{}, exact_case{.match_case = true}, wildcards{.wildcards = true};

const Case cases[] = {
    {"a literal is found wherever it occurs", "甲【乙】甲【乙】", "【乙】", literal, {"【乙】", "【乙】"}},
    {"literal text ignores ASCII case", "Bank of ABC", "abc", literal, {"ABC"}},
    {"case is respected when asked", "Bank of ABC", "abc", exact_case, {}},
    {"wildcard characters are literal without wildcards", "a*b a.b", "a*b", literal, {"a*b"}},
    {"* stops at the first closing bracket", "【甲.名称】与【乙.金额】", "【*】", wildcards, {"【甲.名称】", "【乙.金额】"}},
    {"* may match nothing", "前【】后", "【*】", wildcards, {"【】"}},
    {"an opening bracket never closed is no match", "【未完 文字", "【*】", wildcards, {}},
    {"a second opening bracket belongs to the match", "【a【b】", "【*】", wildcards, {"【a【b】"}},
    {"? is one character, Chinese included", "abc a中c ac", "a?c", wildcards, {"abc", "a中c"}},
    {"\\ takes the next character literally", "1*2 132", "1\\*2", wildcards, {"1*2"}},
    {"wildcard matching respects case", "ABC abc", "a*c", wildcards, {"abc"}},
    {"a pattern that could match nothing finds nothing", "abc", "*", wildcards, {}},
    {"an empty find text finds nothing", "abc", "", literal, {}},
};

TEST(Find, MatchesTextAsTheTableShows) {
    for (const Case& c : cases) {
        std::vector<std::string> found;
        for (auto m : doc::find_all(c.text, c.find, c.how))
            found.push_back(std::string(c.text).substr(m.begin, m.end - m.begin));
        EXPECT_EQ(found, c.matches) << c.shows;
    }
}

TEST(Find, RefusesWildcardsOutsideTheSupportedSubset) {
    for (const char* pattern : {"[ab]", "a{2}", "<word>", "(a)", "a@"})
        EXPECT_THROW(doc::find_all("text", pattern, wildcards), doc::Error) << pattern;
    EXPECT_NO_THROW(doc::find_all("text", "[ab]", literal));
}

}  // namespace
