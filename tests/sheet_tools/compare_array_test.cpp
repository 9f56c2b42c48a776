// The header score and the pairing of a target's columns with the current
// sheet's.

#include "engine/compare_array.h"
#include "sheet_fixture.h"

namespace {

using namespace sheet_tools_test;

// Scores run from 0 to 2, and 2 means equal after trimming. Most other expected values read as the
// share of the first header's bytes found in the second. With three-byte UTF-8 characters, 期初借
// against 期初余额 keeps 期初, 6 of 9 bytes, which is 4/6. The 50-byte Latin case keeps 33, giving 0.66.
TEST(HeaderSimilarity, ScoresTable) {
    struct Case {
        const char* a;
        const char* b;
        float score;
    };
    for (const Case& c : std::vector<Case>{
             {"期初借方", "期初借方 ", 2.0f},      // equal after trimming
             {"期末借方", "期末余额借方", 1.0f},   // every character occurs
             {"代码", "科目代码", 1.0f},
             {"代码", "科目编码", 0.5f},           // only 码
             {"科目名称", "科目", 0.5f},
             {"科目名称", "名称科目", 1.0f},
             {"应收账款", "应收账款明细", 0.0f},   // nothing left of the target
             {"应收账款", " 应收账款", 2.0f},
             {"期初借", "期初余额", 4.0f / 6},    // two thirds
             {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaazzzzzzzzzzzzzzzzz", "aa", 0.66f},
             {"客户名称", "名称", 1.0f},           // 客户 says nothing
             {"a", "ab", 0.0f},                    // one Latin letter is too short
             {"", "代码", 0.0f},
             {"代码", "", 0.0f},
         }) {
        // EXPECT_FLOAT_EQ allows only a few ULPs, so 4.0f/6 and 0.66f must match the computed
        // float almost exactly.
        EXPECT_FLOAT_EQ(communit::HeaderSimilarity(c.a, c.b), c.score) << c.a << " / " << c.b;
    }
}

// Only counts of 2 or more give blanks; 0 and 1 both give an empty string.
TEST(Spaces, TwoOrMoreBlanksOnly) {
    EXPECT_EQ(communit::Spaces(0), "");
    EXPECT_EQ(communit::Spaces(1), "");
    EXPECT_EQ(communit::Spaces(3), "   ");
}

class Pairing : public SheetTest {};

// The result holds one slot per pattern header, "" where nothing pairs, followed by the candidates
// left over. Its length is the two counts added: 3 and 4 give 7, 1 and 2 give 3. The threshold for
// pairing lies between 0.66 and 2/3, as the two neighbouring cases show.
TEST_F(Pairing, EachTargetTakesTheBestCandidateLeftAndTheRestGoToTheEnd) {
    struct Case {
        const char* what;
        std::vector<std::string> pattern;
        std::vector<std::string> candidates;
        std::vector<std::string> result;
    };
    for (const Case& c : std::vector<Case>{
             {"reordered",
              {"代码", "科目名称", "期初借方"},
              {"期初余额借方", "科目代码", "科目名称", "备注"},
              {"科目代码", "科目名称", "期初余额借方", "备注", "", "", ""}},
             {"a weak score is no pairing",
              {"代码", "摘要"},
              {"科目编码", "摘要"},
              {"", "摘要", "", "科目编码"}},
             {"a column moved to the end is taken later",
              {"摘要", "代码"},
              {"科目代码", "凭证"},
              {"", "科目代码", "", "凭证"}},
             {"two thirds pairs",
              {"期初借"},
              {"期初余额"},
              {"期初余额", ""}},
             {"0.66 does not pair",  // 33 of 50 bytes
              {std::string(33, 'a') + std::string(17, 'z')},
              {"aa"},
              {"", "aa"}},
             {"the leftmost of equal scores wins",
              {"代码"},
              {"科目代码", "代码x"},
              {"科目代码", "代码x", ""}},
         }) {
        EXPECT_EQ(engine::CompareArray(c.pattern, c.candidates).Match(), c.result) << c.what;
    }
}

// Each score that beats the best so far is traced as candidate, pattern and score, after a "test:"
// line. 0.5 for 科目编码 is traced first, then 1 for 科目代码.
TEST_F(Pairing, EveryBetterScoreIsTraced) {
    engine::CompareArray({"代码"}, {"科目编码", "科目代码"}).Match();
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{"test:", "科目编码 : 代码   0.5", "科目代码 : 代码   1"}));
}

}  // namespace
