#include "text/text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Gbk, ByteLengthCountsChineseAsTwo) {
    struct Case {
        const char* text;
        std::size_t bytes;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"应收账款", 8},
        {"1001 库存现金", 13},
        {"其中：应收账款", 14},  // the full-width colon is one double-byte character
        {"€", 1},                // code page 936 puts the euro sign at 0x80
    };
    for (const auto& c : cases) EXPECT_EQ(text::gbk_length(c.text), c.bytes) << c.text;
}

TEST(Gbk, RoundTripAndUnconvertible) {
    EXPECT_EQ(text::to_gbk("现金"), "\xCF\xD6\xBD\xF0");
    EXPECT_EQ(text::from_gbk("\xCF\xD6\xBD\xF0"), "现金");
    EXPECT_EQ(text::to_gbk("a😀b"), "a?b");      // outside code page 936
    EXPECT_EQ(text::from_gbk("\xCF\xD6\xBD"), "现");  // half a character at the end
}

TEST(Gbk, CutNeverSplitsACharacter) {
    struct Case {
        const char* text;
        std::size_t budget;
        const char* kept;
        const char* rest;
    } cases[] = {
        {"应收账款", 8, "应收账款", ""},
        {"应收账款", 7, "应收账", "款"},    // the 8th byte would split 款
        {"a应收", 2, "a", "应收"},           // 应 straddles bytes 2-3
        {"ab应收", 2, "ab", "应收"},
        {"2012-03-05 10:30:00", 10, "2012-03-05", " 10:30:00"},
        {"", 5, "", ""},
        {"应", 0, "", "应"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::gbk_cut(c.text, c.budget), c.kept) << c.text << " @" << c.budget;
        EXPECT_EQ(text::gbk_rest(c.text, c.budget), c.rest) << c.text << " @" << c.budget;
    }
}

TEST(Gbk, BytesFoundCountWholeCharactersOfAInB) {
    struct Case {
        const char* a;
        const char* b;
        std::size_t found;
    } cases[] = {
        {"代码", "科目代码", 4},
        {"代码", "科目编码", 2},  // only 码
        {"a代b", "bx代", 3},      // a single byte counts 1
        {"期末借方", "期末余额借方", 8},
        {"代码", "", 0},
        {"", "代码", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::gbk_bytes_found(text::to_gbk(c.a), text::to_gbk(c.b)), c.found) << c.a << " / " << c.b;
}

TEST(Runtime, GeneralNumberText) {
    struct Case {
        double value;
        const char* shown;
    } cases[] = {
        {0, "0"},
        {1001, "1001"},
        {12.5, "12.5"},
        {-12.5, "-12.5"},
        {123456789012, "123456789012"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {999999999999999, "999999999999999"},
        {1e15, "1E15"},
        {1.5e16, "1.5E16"},
        {999999999999999.9, "1E15"},
        {0.00001, "0.00001"},
        {0.000015, "0.000015"},
        {0.0000015, "1.5E-6"},
        {20120305, "20120305"},
    };
    for (const auto& c : cases) EXPECT_EQ(text::float_to_str(c.value), c.shown) << c.shown;
}

TEST(Runtime, TolerantNumbers) {
    struct Case {
        const char* input;
        std::optional<double> value;
    } cases[] = {
        {"12.5", 12.5}, {"  -3 ", -3.0}, {"+7", 7.0},       {"1e3", 1000.0}, {".5", 0.5},
        {"", {}},       {"abc", {}},     {"1,000", {}},     {"12a", {}},     {"inf", {}},
        {"nan", {}},    {"0x10", {}},    {"\t42\r\n", 42.0},
    };
    for (const auto& c : cases) EXPECT_EQ(text::try_str_to_float(c.input), c.value) << c.input;
    EXPECT_EQ(text::str_to_float_def("x", -1), -1);
    EXPECT_EQ(text::str_to_int_def(" 0042 ", 0), 42);
    EXPECT_EQ(text::str_to_int_def("4.2", 7), 7);
}

TEST(Runtime, TrimAndAsciiCase) {
    EXPECT_EQ(text::trim("\x01 \t 应收 账款 \r\n"), "应收 账款");
    EXPECT_EQ(text::trim("   "), "");
    EXPECT_EQ(text::upper_ascii("zAb应收ü"), "ZAB应收ü");
    EXPECT_EQ(text::lower_ascii("ISBUSY"), "isbusy");
    EXPECT_TRUE(text::iequals("Xmid", "XMID"));
    EXPECT_FALSE(text::iequals("xmid", "xmi"));
    EXPECT_EQ(text::replace_all("a\\b\\c", "\\", "/"), "a/b/c");
}

TEST(OleDate, KnownSerials) {
    struct Case {
        int y, m, d;
        double serial;
    } cases[] = {
        {1899, 12, 30, 0}, {1899, 12, 31, 1}, {1900, 1, 1, 2}, {1900, 3, 1, 61},
        {2012, 3, 5, 40973}, {2000, 2, 29, 36585}, {9999, 12, 31, 2958465}, {1, 1, 1, -693593},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::encode_date(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
        auto dt = text::decode_date(c.serial);
        EXPECT_EQ(dt.year, c.y);
        EXPECT_EQ(dt.month, c.m);
        EXPECT_EQ(dt.day, c.d);
    }
}

TEST(OleDate, ValidityEdges) {
    struct Case {
        int y, m, d;
        bool valid;
    } cases[] = {
        {2012, 2, 29, true}, {2013, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true},
        {2012, 4, 31, false}, {2012, 13, 1, false}, {2012, 0, 1, false}, {2012, 1, 0, false},
        {0, 1, 1, false},     {10000, 1, 1, false}, {9999, 12, 31, true}, {1, 1, 1, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::encode_date(c.y, c.m, c.d).has_value(), c.valid) << c.y << "-" << c.m << "-" << c.d;
    }
    EXPECT_FALSE(text::encode_date_time({2012, 3, 5, 24, 0, 0, 0}));
    EXPECT_FALSE(text::encode_date_time({2012, 3, 5, 10, 60, 0, 0}));
}

TEST(OleDate, TimeOfDayBothSidesOfTheEpoch) {
    double t = *text::encode_date_time({2012, 3, 5, 10, 30, 0, 0});
    EXPECT_DOUBLE_EQ(t, 40973 + 0.4375);
    EXPECT_EQ(text::format_date_time(t), "2012-03-05 10:30:00");
    EXPECT_EQ(text::format_date(t), "2012-03-05");

    // Before 1899-12-30 the fraction still counts forward from midnight.
    double before = *text::encode_date_time({1899, 12, 29, 6, 0, 0, 0});
    EXPECT_DOUBLE_EQ(before, -1.25);
    auto dt = text::decode_date(-1.25);
    EXPECT_EQ(dt.day, 29);
    EXPECT_EQ(dt.hour, 6);
}

TEST(Paths, StoredSeparatorsAndTrailingSlash) {
    struct Case {
        const char* folder;
        const char* name;
        const char* joined;
    } cases[] = {
        {"/opt/wpforge/", "dginfo.mdb", "/opt/wpforge/dginfo.mdb"},
        {"/opt/wpforge", "dginfo.mdb", "/opt/wpforge/dginfo.mdb"},
        {"/opt/wpforge\\", "项目文件夹\\审计1", "/opt/wpforge/项目文件夹/审计1"},
        {"", "a.xlsx", "a.xlsx"},
        {"/", "a", "/a"},
        {"x\\y\\\\", "\\z", "x/y/z"},
    };
    for (const auto& c : cases) EXPECT_EQ(text::join_path(c.folder, c.name).string(), c.joined);
    EXPECT_EQ(text::stored_path("D:\\审计\\dg.mdb").string(), "D:/审计/dg.mdb");
}

}  // namespace

namespace {

TEST(Lines, SplitAtLineFeedsDroppingCarriageReturns) {
    using Lines = std::vector<std::string_view>;
    EXPECT_EQ(text::split_lines(""), Lines{});
    EXPECT_EQ(text::split_lines("a\r\nb\n"), (Lines{"a", "b"}));
    EXPECT_EQ(text::split_lines("a\n\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(text::split_lines("\r\n"), Lines{""});
}

}  // namespace
