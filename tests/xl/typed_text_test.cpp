// Text read as a number the way a spreadsheet reads what is typed.

#include "xl/typed_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NumberText, ReadsTheFormsASpreadsheetReads) {
    struct Case {
        std::string text;
        double value;
        std::string format;
        bool date;
    };
    const Case cases[] = {
        {"1234.5", 1234.5, "", false},
        {" 0010 ", 10, "", false},
        {".5", 0.5, "", false},
        {"+7", 7, "", false},
        {"1,234.56", 1234.56, "#,##0.00", false},
        {"1,234,567.89", 1234567.89, "#,##0.00", false},
        {"12,345", 12345, "#,##0", false},
        {"-2,000.00", -2000, "#,##0.00", false},
        {"(300.00)", -300, "", false},
        {"(1,500)", -1500, "#,##0", false},
        {"\xC2\xA5" "300", 300, "\"\xC2\xA5\"#,##0", false},
        {"\xEF\xBF\xA5" "1,000.50", 1000.5, "\"\xEF\xBF\xA5\"#,##0.00", false},
        {"$12.50", 12.5, "$#,##0.00", false},
        {"-\xC2\xA5" "5", -5, "\"\xC2\xA5\"#,##0", false},
        {"\xC2\xA5" "-5", -5, "\"\xC2\xA5\"#,##0", false},
        {"(\xC2\xA5" "5)", -5, "\"\xC2\xA5\"#,##0", false},
        {"12%", 0.12, "0%", false},
        {"-0.5%", -0.005, "0.00%", false},
        {"1.5E+3", 1500, "0.00E+00", false},
        {"2E-2", 0.02, "0.00E+00", false},
        {"2024-01-15", 45306, "yyyy-mm-dd", true},
        {"2024/1/5", 45296, "yyyy-mm-dd", true},
        {"2024年1月15日", 45306, "yyyy\"年\"m\"月\"d\"日\"", true},
        {"2024-01-15 12:00", 45306.5, "yyyy-mm-dd h:mm", true},
        {"10:30", 0.4375, "h:mm", true},
        {"6:00:36", 0.25 + 36.0 / 86400, "h:mm:ss", true},
    };
    for (const Case& c : cases) {
        const auto read = xl::read_number_text(c.text);
        ASSERT_TRUE(read) << c.text;
        EXPECT_DOUBLE_EQ(read->value, c.value) << c.text;
        EXPECT_EQ(read->format, c.format) << c.text;
        EXPECT_EQ(read->date, c.date) << c.text;
    }
}

TEST(NumberText, RefusesWhatShowsNoNumber) {
    const std::string refused[] = {
        "",          "   ",        "12.3.4",     "1,23",        "1234,567",    ",123",
        "1,234,56",  "1.5E",       "1,000E3",    "(-5)",        "-(5)",        "--5",
        "5-",        "12 34",      "abc",        "\xC2\xA5",    "%",           "5%%",
        "\xC2\xA5" "5%", "1e999",  "2025-02-30", "2024-13-01",  "2024-1",      "2024年1月15",
        "2024/01-15", "24:00",     "10:60",      "2024-01-15x", "1122.0010.1", ".",
        "1899-12-31",  // a day before any a spreadsheet numbers
    };
    for (const std::string& text : refused) EXPECT_FALSE(xl::read_number_text(text)) << text;
}

}  // namespace
