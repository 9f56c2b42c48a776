#include "engine/sheet_helpers.h"
#include "engine/text_parse.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct DateCase {
    const char* text;
    const char* date;  // yyyy-mm-dd, or null when the text is left as typed
};

std::string shown(const std::optional<double>& date) { return date ? text::format_date(*date) : "none"; }

// What the voucher and export imports make of a date column's texts.
TEST(TextToDate, TheFormsAuditorsType) {
    const DateCase cases[] = {
        {"2012-3-5", "2012-03-05"},
        {"2012/03/05", "2012-03-05"},
        {"2012.3.5", "2012-03-05"},
        {"2012 - 3 - 5", "2012-03-05"},
        {"2012年3月5日", "2012-03-05"},
        {"2012年03月05日", "2012-03-05"},
        {"2012年3月5", "2012-03-05"},
        {"20120305", "2012-03-05"},
        {"2012-03", "2012-03-01"},
        {"2012-03-", "2012-03-01"},
        {"2012年3月", nullptr},
        {"5/3/2012", nullptr},        // day first: year 5, day 2012
        {"2012-02-30", nullptr},
        {"20121301", nullptr},        // no 13th month: kept as typed
        {"2012030", nullptr},         // seven digits
        {"2012-03-05 10:30:00", nullptr},  // the time spoils the day
        {"三月五日", nullptr},
        {"", nullptr},
    };
    for (const DateCase& c : cases)
        EXPECT_EQ(shown(communit::TextToDate(c.text)), c.date ? c.date : "none") << c.text;
}

// The sheet helpers read the whole text, less a time of day after the date.
TEST(TextToDate, TheSheetHelpersKeepTheDateOfADateAndTime) {
    const DateCase cases[] = {
        {"2012-03-05 10:30:00", "2012-03-05"},
        {"2023/2/1 0:00:00", "2023-02-01"},
        {"2023-2-1 00:00", "2023-02-01"},
        {"2012年3月5日 9:05:07.250", "2012-03-05"},
        {"  2012-3-5  ", "2012-03-05"},
        {"2012 - 3 - 5", "2012-03-05"},
        {"2012年03月05日", "2012-03-05"},
        {"2023年2月28日", "2023-02-28"},
        {"2023年12月31日", "2023-12-31"},
        {"20120305", "2012-03-05"},
        {"2023年2月30日", nullptr},
        {"2012-03-05 25:00", nullptr},  // no time of day: the text is no date
        {"2012-03-05abc", nullptr},
    };
    for (const DateCase& c : cases)
        EXPECT_EQ(shown(engine::pmqEXCEL::TextToDate(c.text)), c.date ? c.date : "none") << c.text;
}

TEST(TextToDate, StepsTellDigitsAndParseEachForm) {
    EXPECT_TRUE(communit::IsDigits("0123456789"));
    EXPECT_FALSE(communit::IsDigits("2012-03"));
    EXPECT_EQ(shown(communit::DigitsToDate("20240229")), "2024-02-29");
    EXPECT_EQ(shown(communit::DigitsToDate("20230229")), "none");
    EXPECT_EQ(shown(communit::ParseDateSep("2012/3/5")), "2012-03-05");
    EXPECT_EQ(shown(communit::ParseDateCn("2012年3月5日")), "2012-03-05");
}

struct SplitCase {
    const char* text;
    std::vector<std::string> parts;
};

TEST(SplitText, PartsBetweenSeparators) {
    const SplitCase cases[] = {
        {"代码, 科目名称 ,借贷方向", {"代码", "科目名称", "借贷方向"}},
        {"a,,b", {"a", "b"}},
        {",a", {"a"}},
        {"a,   ,b", {"a", "", "b"}},
        {"a, b ", {"a", " b "}},  // the last part stays as it stands
        {"", {}},
        {"20,20", {"20", "20"}},
    };
    for (const SplitCase& c : cases) EXPECT_EQ(communit::SplitText(c.text, ","), c.parts) << c.text;
}

TEST(LeftChars, CountsCharactersNotBytes) {
    EXPECT_EQ(communit::LeftChars("转账凭证", 2), "转账");
    EXPECT_EQ(communit::LeftChars("100201", 4), "1002");
    EXPECT_EQ(communit::LeftChars("10", 4), "10");
    EXPECT_EQ(communit::LeftChars("10", 0), "");
}

// The key and the map stand for one comparison, Jet's text "=": spaces off
// both ends, ASCII letters in either case, anything else as it stands.
TEST(JetKey, TheKeyAndTheMapCompareAsJetDoes) {
    struct Case {
        const char* stored;
        const char* asked;
        bool equal;
    };
    const Case cases[] = {
        {"1122.0010", " 1122.0010  ", true}, {"zd应收账款", "ZD应收账款", true}, {"1122.0010", "1122.001", false},
        {"1122", "1122\t", false},          {"银行存款", "银行 存款", false},     {"", "   ", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(communit::JetKey(c.stored) == communit::JetKey(c.asked), c.equal) << c.stored << "|" << c.asked;
        communit::JetKeyMap<int> map;
        map.emplace(c.stored, 1);
        EXPECT_EQ(map.contains(std::string_view(c.asked)), c.equal) << c.stored << "|" << c.asked;
    }
}

}  // namespace
