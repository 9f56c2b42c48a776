#include "engine/mapping.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::NameSimilarity;

struct Case {
    const char* shows;
    std::string a, b;
    double score;
};

// Scores count code page 936 bytes: a Chinese character is 2.
const Case kCases[] = {
    {"an empty name scores nothing", "", "库存现金", 0},
    {"an empty name searched in scores nothing", "库存现金", "", 0},
    {"equal names", "应收账款", "应收账款", 2},
    {"equal once trimmed", " 现金 ", "现金", 2},
    {"case counts in equality", "ab", "AB", 0},
    {"separators do not count", "应收-账款", "应收账款", 2},
    {"every separator kind", "a:b_c-d\\e", "abcde", 2},
    {"statement prefix dropped from the name searched in", "应收账款", "其中：应收账款", 2},
    {"prefix kept in the name looked for", "其中：应收账款", "应收账款", 8.0 / 14},
    {"加 and 减 prefixes", "折旧", "减：折旧", 2},
    {"name found inside a longer one", "现金", "库存现金", 1},
    {"longer name partly found", "库存现金", "现金", 0.5},
    {"found before a suffix", "应付账款", "应付账款-暂估", 1},
    {"suffix not found", "应付账款-暂估", "应付账款", 8.0 / 12},
    {"one byte is too short", "A", "ABC", 0},
    {"a name searched in of one byte is too short", "AB", "A", 0},
    {"single bytes count one each", "ab12", "b2", 0.5},
    {"nothing in common", "固定资产", "应付账款", 0},
    // 乗 is 0x81 0x5C in code page 936: its second byte is no "\".
    {"a trail byte like a separator stays in its character", "乗现金", "库存乗现金", 1},
    {"a trail byte like a separator in the name searched in", "乗", "乗现金", 1},
};

TEST(NameSimilarity, ScoresTable) {
    for (const Case& c : kCases) EXPECT_DOUBLE_EQ(NameSimilarity(c.a, c.b), c.score) << c.shows;
}

// The look-up adds both directions: the worked values of a pair.
TEST(NameSimilarity, BothDirectionsOfAPair) {
    const struct {
        std::string a, b;
        double sum;
    } pairs[] = {
        {"应收账款", "其中：应收账款", 2 + 8.0 / 14},
        {"现金", "库存现金", 1.5},
        {"应付账款", "应付账款-暂估", 1 + 8.0 / 12},
        {"应收账款", "应收账款", 4},
    };
    for (const auto& p : pairs)
        EXPECT_DOUBLE_EQ(NameSimilarity(p.a, p.b) + NameSimilarity(p.b, p.a), p.sum) << p.a << " / " << p.b;
}

}  // namespace
