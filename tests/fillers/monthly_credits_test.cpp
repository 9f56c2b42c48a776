// The credit of each month: the project database's saved query a贷方分月
// and the sums the detail sheet reads (one pass, or stretches summed on
// threads of their own) give the same figure for every code of the
// balance table.

#include "filler_fixture.h"

#include "engine/monthly_credits.h"

#include <gtest/gtest.h>

namespace {

using namespace fillers_test;

class MonthlyCreditsTest : public FillerTest {
protected:
    void SetUp() override {
        FillerTest::SetUp();
        for (const char* code : {"1122", "1231", "6001", "ab1", "1001"})
            sql({"insert into DG7 (xmid, 代码, 科目名称) values ('0001', '" + std::string(code) + "', '科目')"});
        // month, credit ("null" for none), code as stored
        const char* lines[][3] = {
            {"1", "100", "'1122'"},      {"1", "null", "'1122'"},   // a line without a credit
            {"2", "-50", "'1122'"},      {"null", "30", "'1122'"},  // red ink; a line of no month
            {"12", "7.5", "' 1122'"},    {"13", "9", "'1122'"},     // stored with a blank; a month past 12
            {"3", "20", "'1231'"},       {"3", "-5", "'1231'"},     // the contra account and its reversal
            {"12", "0.1", "'1231'"},     {"12", "0.2", "'1231'"},
            {"4", "null", "'6001'"},     {"4", "null", "'6001'"},   // every line of April without a credit
            {"5", "3", "'AB1'"},         {"5", "4", "null"},        // another letter case; no code at all
        };
        for (const auto& l : lines)
            sql({"insert into 凭证表 (xmid, 年份, 月份, 贷方, 科目编码) values ('0001', 2013, " + std::string(l[0]) +
                 ", " + l[1] + ", " + l[2] + ")"});
    }

    // What the saved query gives, by code: "" for null, else the figure.
    void expect_the_saved_querys_figures(const engine::MonthlyCredits& credits) {
        jet::Query view(connection);
        view.add("select * from a贷方分月");
        view.open();
        int codes = 0;
        for (; !view.eof(); view.next(), ++codes) {
            const std::string code = view.as_string("科目编码");
            SCOPED_TRACE(code);
            const engine::MonthlyCredits::Months* months = credits.of(code);
            for (int m = 1; m <= 12; ++m) {
                const jet::Value expected = view.field(std::to_string(m));
                const bool null = !months || (*months)[m - 1].is_null();
                EXPECT_EQ(null, expected.is_null()) << "month " << m;
                if (!null && !expected.is_null()) {
                    EXPECT_DOUBLE_EQ((*months)[m - 1].as_float(), expected.as_float()) << "month " << m;
                }
            }
        }
        EXPECT_EQ(codes, 5);
    }
};

TEST_F(MonthlyCreditsTest, TheSumsAreTheSavedQuerysWithNullsRedInkAndAContraAccount) {
    const engine::MonthlyCredits one_pass = engine::ReadMonthlyCredits(query);
    expect_the_saved_querys_figures(one_pass);
    expect_the_saved_querys_figures(engine::ReadMonthlyCreditsAhead(connection).get());
    // The figures are the book's, not a match of two empty tables.
    ASSERT_NE(one_pass.of("1122"), nullptr);
    EXPECT_DOUBLE_EQ((*one_pass.of("1122"))[0].as_float(), 100);
    EXPECT_DOUBLE_EQ((*one_pass.of("1122"))[1].as_float(), -50);
    EXPECT_DOUBLE_EQ((*one_pass.of("1231"))[2].as_float(), 15);
    EXPECT_TRUE((*one_pass.of("6001"))[3].is_null());
    EXPECT_EQ(one_pass.of("1001"), nullptr);
}

}  // namespace
