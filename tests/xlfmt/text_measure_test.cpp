#include "xl/text_measure.h"

#include <gtest/gtest.h>

namespace {

TEST(TextMeasure, FullWidthCountsDouble) {
    struct Case {
        const char* text;
        double width;
    } cases[] = {
        {"", 0},
        {"1001", 4},
        {"应收账款", 8},
        {"1122 应收账款", 13},
        {"其中：ＡＢ", 10},    // full-width colon and letters
        {"短\n长一点的行", 10},  // the widest line counts
        {"e\xCC\x81", 1},        // a combining accent takes no room
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(xl::text_width(c.text), c.width) << c.text;
    EXPECT_DOUBLE_EQ(xl::text_width("应收账款", 22), 16);
    EXPECT_DOUBLE_EQ(xl::text_width("1001", 5.5), 2);
}

TEST(TextMeasure, ColumnWidthAddsPaddingAndIsRepeatable) {
    EXPECT_DOUBLE_EQ(xl::fit_column_width(""), 0);
    EXPECT_DOUBLE_EQ(xl::fit_column_width("12345678"), xl::standard_column_width);
    EXPECT_DOUBLE_EQ(xl::fit_column_width("0000000000"), 10.43);
    const double chinese = xl::fit_column_width("应收账款");
    EXPECT_DOUBLE_EQ(chinese, xl::fit_column_width("12345678"));
    EXPECT_GT(xl::fit_column_width("应收账款", 14), chinese);
    EXPECT_LT(xl::fit_column_width("应收账款", 9), chinese);
    EXPECT_DOUBLE_EQ(xl::fit_column_width(std::string(400, 'x')), xl::max_column_width);
    EXPECT_DOUBLE_EQ(xl::fit_column_width("其他应收款", 10.5), 10);  // 9.55 units: 67 pixels + 3
}

// A column spans its characters and a padding of 5 pixels in 7, in whole
// pixels; where digits are wider it spans more, in proportion.
TEST(TextMeasure, ColumnPixelsCountInTheDigitWidth) {
    const struct {
        double width;
        double digit;
        int pixels;
    } cases[] = {
        {xl::standard_column_width, 7, 64}, {10.43, 7, 78},  {0, 7, 0},  {0, 9.5, 0},
        {xl::standard_column_width, 9.5, 87}, {10.43, 14, 156}, {1, 7, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xl::column_pixels(c.width, c.digit), c.pixels) << c.width << " at " << c.digit;
    EXPECT_EQ(xl::column_pixels(xl::standard_column_width), 64);
}

TEST(TextMeasure, RowHeightForLinesAndWrapping) {
    EXPECT_DOUBLE_EQ(xl::line_height(11), 15);
    EXPECT_DOUBLE_EQ(xl::line_height(12), 15.75);
    EXPECT_DOUBLE_EQ(xl::line_height(10), 13.5);
    struct Case {
        const char* text;
        bool wrap;
        double column_width;
        int lines;
    } cases[] = {
        {"", false, 8.43, 1},
        {"应收账款", false, 2, 1},           // not wrapped: one line however narrow
        {"第一行\n第二行", false, 8.43, 2},
        {"应收账款", true, 8.43, 1},         // 8 units fit in the standard width
        {"应收账款应收账款", true, 8.43, 2},
        {"应收账款应收账款", true, 4.71, 4},  // 4 units of room: two characters a line
        {"x", true, 0.5, 1},                 // at least one character a line
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xl::line_count(c.text, 11, c.wrap, c.column_width), c.lines) << c.text << " in " << c.column_width;
        EXPECT_DOUBLE_EQ(xl::fit_row_height(c.text, 11, c.wrap, c.column_width), 15 * c.lines) << c.text;
    }
    EXPECT_DOUBLE_EQ(xl::fit_row_height(std::string(100, '\n'), 11, false, 8.43), xl::max_row_height);
}

}  // namespace
