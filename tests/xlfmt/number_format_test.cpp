/*
 * Tests the xl number-format renderer. display_number shows a value under a format code, and
 * display_general shows one under General at a given column width. display_text and
 * display_boolean cover text and boolean cells. builtin_format_code maps a built-in id to its
 * code, and is_date_format classifies a code. The expected strings fix rounding, grouping,
 * sections, conditions, fractions, dates and padding exactly, including the trailing spaces that _
 * and ? leave.
 */
#include "xl/number_format.h"

#include "text/text.h"
#include "xl/error.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace {

// Builds a date serial with text::encode_date_time and dereferences the optional it returns, so
// every date used here must be one it accepts.
double date(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
    return *text::encode_date_time({y, m, d, hh, mm, ss, 0});
}

struct Case {
    double value;
    const char* code;
    const char* shown;
};

// Each value is shown under its code and compared character for character, spaces included.
void expect_all(std::initializer_list<Case> cases) {
    for (const auto& c : cases)
        EXPECT_EQ(xl::display_number(c.value, c.code), c.shown) << c.value << " under " << c.code;
}

// General keeps a number within a standard column: 12345678901 shows in full, but one more digit
// switches to six significant digits in scientific form. Binary noise such as 0.1+0.2 rounds away,
// and an empty code acts as General.
TEST(NumberFormat, GeneralFitsAStandardColumn) {
    expect_all({
        {0, "General", "0"},
        {1001, "General", "1001"},
        {12.5, "General", "12.5"},
        {-12.5, "General", "-12.5"},
        {0.1 + 0.2, "General", "0.3"},
        {12345678901, "General", "12345678901"},
        {123456789012, "General", "1.23457E+11"},
        {-123456789012, "General", "-1.23457E+11"},
        {1e15, "General", "1E+15"},
        {999999999999.9, "General", "1E+12"},
        {1234567890.12, "General", "1234567890"},
        {99.999999999, "General", "100"},
        {1.0 / 3, "General", "0.333333333"},
        {-2.0 / 3, "General", "-0.666666667"},
        {0.0001234, "General", "0.0001234"},
        {0.00001234, "General", "0.00001234"},
        {1.0 / 300000, "General", "3.33333E-06"},
        {1e-10, "General", "1E-10"},
        {1.5e-300, "General", "1.5E-300"},
        {42, "", "42"},
    });
}

// In a narrower column General drops decimals, then goes scientific; only a
// code that shows General alone narrows.
TEST(NumberFormat, GeneralNarrowsToTheWidthItIsGiven) {
    // A code that is not General alone, @ or empty gives std::nullopt. At width 5 there is no room
    // for 123457, so it becomes 1E+05.
    const struct {
        double value;
        const char* code;
        int width;
        std::optional<std::string> shown;
    } cases[] = {
        {3.14159265358979, "General", 4, "3.14"},
        {-3.14159265358979, "General", 4, "-3.14"},
        {123456.789, "General", 6, "123457"},
        {123456.789, "General", 5, "1E+05"},
        {12345678901, "General", 7, "1.2E+10"},
        {0.000123456, "General", 6, "0.0001"},
        {7, "@", 3, "7"},
        {7, "", 3, "7"},
        {3.14159, "0.00", 3, std::nullopt},
        {3.14159, "General;-General", 3, std::nullopt},
        {3.14159, "\"约\"General", 3, std::nullopt},
        {45322, "yyyy-mm-dd", 3, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xl::display_general(c.value, c.code, c.width), c.shown) << c.value << " under " << c.code;
}

// Rounding works on the decimal as written, so 2.675 and 1.005 round up even though their doubles
// sit slightly below. # shows no digit for zero, a trailing comma scales down by 1000, and both _
// and an unused ? leave a space.
TEST(NumberFormat, FixedDecimalsAndGrouping) {
    expect_all({
        {1234.5, "0", "1235"},
        {-1234.5, "0", "-1235"},
        {0.4, "0", "0"},
        {2.675, "0.00", "2.68"},  // rounds the decimal the user typed
        {1.005, "0.00", "1.01"},
        {0, "0.00", "0.00"},
        {-0.004, "0.00", "-0.00"},
        {1234567.891, "#,##0", "1,234,568"},
        {999.5, "#,##0", "1,000"},
        {12, "#,##0", "12"},
        {0, "#,###", ""},  // no "0" placeholder: zero shows nothing
        {1234, "#,###", "1,234"},
        {0, "#,##0", "0"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {-1234567.891, "#,##0.00", "-1,234,567.89"},
        {0.5, "#,##0.00", "0.50"},
        {1234.5, "#,##0.00_ ", "1,234.50 "},
        {-1234.5, "#,##0.00_ ", "-1,234.50 "},
        {0.5, "#.##", ".5"},
        {1, "0.##", "1."},
        {12345, "#,##0,", "12"},  // a trailing comma divides by a thousand
        {5551234, "000-0000", "555-1234"},
        {7, "000", "007"},
        {1.5, "0.0?", "1.5 "},
    });
}

// Sections apply to positive, negative, zero and text values, in that order. A negative section
// with its own sign or brackets replaces the minus, an empty section shows nothing, and bracketed
// conditions such as [>100] choose the section instead.
TEST(NumberFormat, SectionsPositiveNegativeZeroText) {
    expect_all({
        {1234.5, "#,##0.00;[Red]-#,##0.00", "1,234.50"},
        {-1234.5, "#,##0.00;[Red]-#,##0.00", "-1,234.50"},
        {-1234.5, "#,##0.00;[Red](#,##0.00)", "(1,234.50)"},
        {0, "#,##0.00;[Red]-#,##0.00", "0.00"},
        {0, "0.00;-0.00;\"-\"", "-"},
        {5, "0;-0;;@", "5"},
        {0, "0;-0;;@", ""},
        {-5, "\"收入\"0;\"支出\"0", "支出5"},
        {150, "[>100]\"大\"0;[<=100]\"小\"0", "大150"},
        {50, "[>100]\"大\"0;[<=100]\"小\"0", "小50"},
        {1234.5, "_ * #,##0.00_ ;_ * -#,##0.00_ ;_ * \"-\"??_ ;_ @_ ", " 1,234.50 "},
        {0, "_ * #,##0.00_ ;_ * -#,##0.00_ ;_ * \"-\"??_ ;_ @_ ", " -   "},
        {-1234.5, "_ * #,##0.00_ ;_ * -#,##0.00_ ;_ * \"-\"??_ ;_ @_ ", " -1,234.50 "},
    });
    // Text is shown through the fourth section's @, and a code with no text section shows the text
    // unchanged.
    EXPECT_EQ(xl::display_text("应收账款", "0;-0;0;\"科目：\"@"), "科目：应收账款");
    EXPECT_EQ(xl::display_text("应收账款", "0.00"), "应收账款");
    EXPECT_EQ(xl::display_text("abc", "@"), "abc");
    EXPECT_EQ(xl::display_text("abc", "\"[\"@\"]\""), "[abc]");
}

// Percent multiplies by 100 before rounding, and in ##0.0E+0 the exponent here comes out as 3. A
// backslash or quotes give literals, and the *- fill adds nothing because no width is known.
TEST(NumberFormat, PercentScientificAndLiterals) {
    expect_all({
        {0.1234, "0.00%", "12.34%"},
        {-0.1234, "0.00%", "-12.34%"},
        {0.125, "0%", "13%"},
        {1, "0%", "100%"},
        {12345.678, "0.00E+00", "1.23E+04"},
        {0.00012345, "0.00E+00", "1.23E-04"},
        {9.999, "0.00E+00", "1.00E+01"},
        {12345.678, "##0.0E+0", "12.3E+3"},
        {0, "0.00E+00", "0.00E+00"},
        {12, "0\"元\"", "12元"},
        {12, "\\$0", "$12"},
        {12, "¥#,##0.00", "¥12.00"},
        {12, "[$¥-804]#,##0.00", "¥12.00"},
        {12, "0 \"个\"", "12 个"},
        {3, "General\"件\"", "3件"},
        {12.5, "@", "12.5"},
        {1234.5, "#,##0.00*-", "1,234.50"},  // the fill repeats to a width unknown here
    });
}

TEST(NumberFormat, Fractions) {
    expect_all({
        {2.5, "# ?/?", "2 1/2"},
        {0.75, "# ?/?", " 3/4"},
        {-2.5, "# ?/?", "-2 1/2"},
        {3, "# ?/?", "3    "},
        {0.3333, "# ?" "?/??", "  1/3 "},
        {3.14159, "# ?" "?/??", "3 14/99"},  // the nearest with two-digit denominators
        {0.1, "?/8", "1/8"},
        {2.99, "# ?/?", "3    "},
    });
}

// Months and minutes share m and are told apart by nearby hours or seconds. Times round to the
// second before the date is taken, so 23:59:59.6 gives the next day. [h] counts elapsed hours,
// serial 0 shows day zero of January 1900, and a negative date fills with #.
TEST(NumberFormat, DatesAndTimes) {
    const double d = date(2024, 1, 5, 14, 7, 9);
    expect_all({
        {d, "yyyy-mm-dd", "2024-01-05"},
        {d, "yyyy/m/d", "2024/1/5"},
        {d, "yyyy\"年\"m\"月\"d\"日\"", "2024年1月5日"},
        {d, "yyyy年m月d日", "2024年1月5日"},
        {d, "m/d/yyyy", "1/5/2024"},
        {d, "yy-mm-dd", "24-01-05"},
        {d, "hh:mm:ss", "14:07:09"},
        {d, "h:mm AM/PM", "2:07 PM"},
        {d, "上午/下午h\"时\"mm\"分\"", "下午2时07分"},
        {d, "yyyy-mm-dd hh:mm", "2024-01-05 14:07"},
        {d, "mmss", "0709"},
        {d, "d-mmm-yy", "5-Jan-24"},
        {d, "mmmm d, yyyy dddd", "January 5, 2024 Friday"},
        {d, "aaaa", "星期五"},
        {d, "e/m/d", "2024/1/5"},
        {date(2024, 1, 5, 23, 59, 59) + 0.6 / 86400, "hh:mm:ss", "00:00:00"},  // rounds to the next day
        {date(2024, 1, 5, 23, 59, 59) + 0.6 / 86400, "yyyy-mm-dd", "2024-01-06"},
        {1.5 + 0.25 / 24, "[h]:mm:ss", "36:15:00"},
        {d + 0.25 / 86400, "hh:mm:ss.00", "14:07:09.25"},
        {date(1999, 12, 31), "yyyy-mm-dd", "1999-12-31"},
        {0, "yyyy-mm-dd", "1900-01-00"},
        {-1, "yyyy-mm-dd", "###########"},
    });
}

// Each id's code must show its value as given, and ids with no built-in code, including -1 and
// 164, give an empty optional.
TEST(NumberFormat, BuiltinIds) {
    struct IdCase {
        int id;
        double value;
        const char* shown;
    } cases[] = {
        {0, 123456789012, "1.23457E+11"},
        {2, 3.14159, "3.14"},
        {4, 1234.5, "1,234.50"},
        {9, 0.5, "50%"},
        {10, 0.5, "50.00%"},
        {14, date(2024, 3, 1), "2024-03-01"},
        {22, date(2024, 3, 1, 9, 30), "2024-03-01 9:30"},
        {31, date(2024, 3, 1), "2024年3月1日"},
        {33, date(2024, 3, 1, 9, 5, 7), "9时05分07秒"},
        {49, 12.5, "12.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(xl::display_number(c.value, *xl::builtin_format_code(c.id)), c.shown) << c.id;
    for (int id : {23, 26, 59, -1, 164}) EXPECT_FALSE(xl::builtin_format_code(id)) << id;
}

TEST(NumberFormat, DateFormatsAreRecognised) {
    for (const char* code : {"yyyy-mm-dd", "m/d/yyyy", "hh:mm:ss", "[h]:mm", "yyyy\"年\"m\"月\"", "mmm-yy",
                             "上午/下午h\"时\"", "aaaa", "[$-804]yyyy-mm-dd"})
        EXPECT_TRUE(xl::is_date_format(code)) << code;
    // Date letters inside quotes or after a backslash, a colour, and an unclosed quote do not make
    // a code a date format.
    for (const char* code : {"General", "0.00", "#,##0.00;[Red]-#,##0.00", "\"yyyy\"0", "\\d0", "@", "0.00E+00",
                             "[Red]0", "\"unclosed"})
        EXPECT_FALSE(xl::is_date_format(code)) << code;
    // Among ids 0 to 58 that have a code, the date ids are expected to be 14–22, 27–36, 45–47 and
    // 50 upward.
    for (int id = 0; id <= 58; ++id) {
        auto code = xl::builtin_format_code(id);
        if (!code) continue;
        bool date_id = (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || id >= 50;
        EXPECT_EQ(xl::is_date_format(*code), date_id) << id << " " << *code;
    }
}

// Infinity shows as #NUM!, while an unclosed quote or bracket in the code throws xl::Error.
TEST(NumberFormat, BooleansAndBadCodes) {
    EXPECT_EQ(xl::display_boolean(true), "TRUE");
    EXPECT_EQ(xl::display_boolean(false), "FALSE");
    EXPECT_EQ(xl::display_number(std::numeric_limits<double>::infinity(), "0.00"), "#NUM!");
    EXPECT_THROW(xl::display_number(1, "0\"x"), xl::Error);
    EXPECT_THROW(xl::display_number(1, "[Red0"), xl::Error);
}

}  // namespace
