// The ledger's draws on a small project: which lines get 抽凭标志, what
// 抽凭表 holds, the sizes' rounding, the strata and the statistics texts.

#include "ledger_fixture.h"

#include "ledger/sampling.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace ledger_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsSubsetOf;
using ::testing::UnorderedElementsAreArray;

// Each test gets its own connection to the project's database and a fixed random seed, so a draw
// picks the same lines on every run and the expected sizes and record numbers hold.
class LedgerSamplingTest : public LedgerTest {
protected:
    void SetUp() override {
        LedgerTest::SetUp();
        // Opened only after the base SetUp has run, because db() names the project's database that
        // the base fixture provides.
        connection.open("Data Source=" + db().string() + ";");
        // TheSameSeedDrawsTheSameLines reseeds with this same value to repeat the first draw
        // exactly.
        connection.seed_random(20231231);
    }

    // The lines of an account with amounts 100, 200, ... (ids in order).
    std::vector<long long> lines(const std::string& code, int count, bool flagged = false) {
        std::vector<long long> ids;
        // Amounts grow by 100 per line: a count of 3 gives debits 100, 200 and 300 with credit 0.
        // The ids come back in insertion order because line() returns the latest id.
        for (int i = 1; i <= count; ++i) ids.push_back(line(code, 100.0 * i, 0, flagged));
        return ids;
    }

    // A new VoucherSampling is built for each call. Whatever one draw leaves for the next, such as
    // the continuing RECORDNO, therefore has to live in the database.
    ledger::VoucherSampling sampling() { return ledger::VoucherSampling(connection, "0001"); }

    jet::Connection connection;
};

// The detail code is passed with a trailing space and still selects only 100101's ten lines. The
// sibling 100102, the 1002 line and project 0002's line keep their flags.
TEST_F(LedgerSamplingTest, RandomFlagsNLinesOfTheDetailAccountOnly) {
    const auto account = lines("100101", 10);
    const auto sibling = lines("100102", 2, true);
    line("1002", 50, 0, true);
    line("100101", 70, 0, true, "0002");  // another project's line

    sampling().Random("100101 ", 3);

    const auto chosen = flagged("100101");
    EXPECT_EQ(chosen.size(), 3u);
    EXPECT_THAT(chosen, IsSubsetOf(account));
    EXPECT_THAT(draw_table(), UnorderedElementsAreArray(chosen));
    EXPECT_EQ(flagged("100102"), sibling) << "a sibling detail account keeps its flags";
    EXPECT_EQ(flagged("1002").size(), 1u);
    // The 0002 line was inserted after the ten account lines, the two sibling lines and the 1002
    // line. Its id is therefore account.back() + 4: +1 and +2 are the siblings, +3 is 1002 and +4
    // is this line.
    EXPECT_EQ(ids("select id from 凭证表 where xmid='0002' and 抽凭标志"), std::vector<long long>{account.back() + 4});
}

TEST_F(LedgerSamplingTest, EachDrawReplacesTheLastAndRecordNumbersGoOn) {
    lines("1001", 6, true);
    sampling().Random("1001", 2);
    const auto first = ids("select RECORDNO from 抽凭表 order by RECORDNO");
    sampling().Random("1001", 4);

    EXPECT_EQ(flagged("1001").size(), 4u) << "the earlier flags are cleared";
    EXPECT_THAT(first, ElementsAre(1, 2));
    EXPECT_THAT(ids("select RECORDNO from 抽凭表 order by RECORDNO"), ElementsAre(3, 4, 5, 6));
}

// Reseeding with the same value repeats the selection. Seed 7 gives a different one for these
// twenty lines.
TEST_F(LedgerSamplingTest, TheSameSeedDrawsTheSameLines) {
    lines("1001", 20);
    sampling().Random("1001", 5);
    const auto first = flagged("1001");
    connection.seed_random(20231231);
    sampling().Random("1001", 5);
    EXPECT_EQ(flagged("1001"), first);
    connection.seed_random(7);
    sampling().Random("1001", 5);
    EXPECT_NE(flagged("1001"), first);
}

// An empty code selects every line of the project, 1001 and 2202 alike: all six start flagged and
// exactly 2 stay flagged after the draw.
TEST_F(LedgerSamplingTest, NoDetailAccountCoversEveryLineOfTheProject) {
    lines("1001", 3, true);
    lines("2202", 3, true);
    sampling().Random("", 2);
    EXPECT_EQ(flagged("").size(), 2u);
}

// "1_01" counts only its own line, not 1001's. A quote gives 0 without an error. The prefix "10"
// counts 1001's two lines but not "1_01".
TEST_F(LedgerSamplingTest, AccountCodesAreTextNotPatterns) {
    lines("1001", 2);
    lines("1_01", 1);
    EXPECT_EQ(sampling().LineCount("1_01"), 1);
    EXPECT_EQ(sampling().LineCount("1'01"), 0);
    EXPECT_EQ(sampling().LineCount("10"), 2);
}

// Traced: 30% of 5 is 1.5 and gives 2; 30% of 3 is 0.9 and gives 1; 50% of 1 is 0.5 and gives 0;
// 50% of 5 is 2.5 and gives 2; 12.5% of 100 gives 12. The padded " 30 " is accepted, while text
// that is not a number throws SamplingError.
TEST(LedgerSampleSizes, PercentageRoundsHalfToEven) {
    struct Case {
        const char* percent;
        long long lines;
        long long size;
    };
    const Case cases[] = {{"30", 5, 2}, {"30", 3, 1}, {"50", 1, 0}, {"50", 3, 2}, {"50", 5, 2}, {"12.5", 100, 12},
                          {"100", 7, 7}, {" 30 ", 10, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(ledger::PercentCount(c.percent, c.lines), c.size) << c.percent << "% of " << c.lines;
    EXPECT_THROW(ledger::PercentCount("三十", 10), ledger::SamplingError);
}

// RandomCount accepts only whole numbers, so "2.5" falls back to 30 just as "abc" does.
// SystematicCountText returns the text as typed, and "30" for an empty one.
TEST(LedgerSampleSizes, CountTextsFallBackTo30) {
    EXPECT_EQ(ledger::RandomCount("12"), 12);
    EXPECT_EQ(ledger::RandomCount("abc"), 30);
    EXPECT_EQ(ledger::RandomCount("2.5"), 30);
    EXPECT_EQ(ledger::SystematicCountText("40"), "40");
    EXPECT_EQ(ledger::SystematicCountText(""), "30");
}

// The step is lines / n rounded half to even: 100/30 = 3.33 gives 3, 100/40 = 2.5 gives 2, 100/8 =
// 12.5 gives 12, 90/20 = 4.5 gives 4 and 100/200 = 0.5 gives 0. An n of 0 throws instead of
// dividing.
TEST(LedgerSampleSizes, SystematicStepRoundsHalfToEven) {
    struct Case {
        long long lines, n, step;
    };
    const Case cases[] = {{100, 30, 3}, {100, 40, 2}, {100, 200, 0}, {100, 8, 12}, {90, 20, 4}, {0, 30, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ledger::SystematicStep(c.lines, c.n), c.step) << c.lines << " / " << c.n;
    EXPECT_THROW(ledger::SystematicStep(100, 0), ledger::SamplingError);
}

// The twelve lines are numbered 1 to 12 and kept where the number modulo the step 3 equals the
// start 0, which gives 3, 6, 9 and 12.
TEST_F(LedgerSamplingTest, SystematicKeepsTheRecordNumbersWithTheStartAsRemainder) {
    const auto account = lines("1001", 12);
    sampling().Systematic("1001", 3, "0");

    EXPECT_THAT(ids("select RECORDNO from 抽凭表 order by RECORDNO"), ElementsAre(3, 6, 9, 12));
    EXPECT_THAT(flagged("1001"), UnorderedElementsAreArray(draw_table()));
    EXPECT_EQ(flagged("1001").size(), 4u);

    // Numbers go on from the last draw: 13..24, of which 13, 16, 19, 22.
    sampling().Systematic("1001", 3, "1");
    EXPECT_THAT(ids("select RECORDNO from 抽凭表 order by RECORDNO"), ElementsAre(13, 16, 19, 22));
    EXPECT_THAT(flagged("1001"), IsSubsetOf(account));

    // This draw numbers 25 to 36. The start text "2.0" is read as remainder 2, which gives 26, 29,
    // 32 and 35.
    sampling().Systematic("1001", 3, "2.0");
    EXPECT_THAT(ids("select RECORDNO from 抽凭表 order by RECORDNO"), ElementsAre(26, 29, 32, 35));

    // A remainder modulo 3 is never 3, so no line qualifies.
    sampling().Systematic("1001", 3, "3");
    EXPECT_TRUE(flagged("1001").empty()) << "a start of the step or more selects nothing";
}

// A step of 0 throws jet::Error only after the old flags are cleared and all four lines have been
// entered in 抽凭表. A start text that is empty or not a plain number also throws jet::Error.
TEST_F(LedgerSamplingTest, SystematicWithoutAStepFailsAfterTheLinesWentIn) {
    lines("1001", 4, true);
    EXPECT_THROW(sampling().Systematic("1001", 0, "1"), jet::Error);
    EXPECT_TRUE(flagged("1001").empty());
    EXPECT_EQ(draw_table().size(), 4u);
    EXPECT_THROW(sampling().Systematic("1001", 2, "1 or 1=1"), jet::Error);
    EXPECT_THROW(sampling().Systematic("1001", 2, ""), jet::Error);
    EXPECT_TRUE(flagged("1001").empty());
}

// The six counts cover every line whose code begins with the given code, so 1002's line is left
// out. The 1001 counts sum to 7 of its 9 lines, so two lines, among them 9999.5, fall in no
// stratum.
TEST_F(LedgerSamplingTest, StrataCountTheGeneralLedgerAccount) {
    line("100101", -5);
    line("100101", 0, 0);
    line("100101", 9999.5);  // in no stratum
    line("100101", 500);
    line("100102", 0, 9000);
    line("100102", 10000);
    line("100101", 250000);
    line("100102", 3000000);
    line("100101", 20000000);
    line("1002", 600);

    EXPECT_THAT(sampling().StratumCounts("1001"), ElementsAre(1, 2, 1, 1, 1, 1));
    EXPECT_THAT(sampling().StratumCounts("100102"), ElementsAre(0, 1, 1, 0, 1, 0));
}

// Two lines are requested from stratum 2 and five from stratum 6. Stratum 6 holds only the
// 20,000,000 line, so that line is drawn once. Only 100101's flags are reset, so the flagged
// 100102 line stays flagged but is not entered in 抽凭表, which holds the 3 drawn lines.
TEST_F(LedgerSamplingTest, StratifiedDrawsPerStratumOverTheGeneralLedgerAccount) {
    const long long small1 = line("100101", 500);
    const long long small2 = line("100102", 600);
    const long long small3 = line("100101", 700);
    const long long between = line("100101", 9999.5);
    const long long large = line("100102", 20000000);
    const long long other_detail_flag = line("100102", 100, 0, true);

    sampling().Stratified("100101", "1001", {0, 2, 0, 0, 0, 5});

    const auto chosen = flagged("1001");
    EXPECT_EQ(std::count(chosen.begin(), chosen.end(), large), 1);
    EXPECT_EQ(std::count(chosen.begin(), chosen.end(), between), 0);
    EXPECT_EQ(std::count(chosen.begin(), chosen.end(), other_detail_flag), 1)
        << "the reset covers the detail account only";
    const long long small_drawn = std::count_if(chosen.begin(), chosen.end(), [&](long long id) {
        return id == small1 || id == small2 || id == small3;
    });
    EXPECT_EQ(small_drawn, 2);
    EXPECT_EQ(draw_table().size(), 3u);
}

// With no sizes, 100101's three flags are cleared, 100102's flags are left alone and nothing is
// entered in 抽凭表.
TEST_F(LedgerSamplingTest, StratifiedWithNoSizesOnlyClearsTheDetailAccount) {
    lines("100101", 3, true);
    const auto sibling = lines("100102", 2, true);
    sampling().Stratified("100101", "1001", {});
    EXPECT_EQ(flagged("1001"), sibling);
    EXPECT_TRUE(draw_table().empty());
}

TEST_F(LedgerSamplingTest, StatisticsCountDebitAndCreditLinesApart) {
    line("1001", 1000, 0, true);
    line("1001", 2000.4, 0);
    line("1001", 0, 500, true);
    line("1001", 300, 700, true);  // counts twice
    line("1001", 0, 0, true);      // not counted
    line("1002", 99999, 0, true);

    const ledger::Statistics s = sampling().AccountStatistics("1001");
    EXPECT_EQ(s.count, 5);
    EXPECT_EQ(s.sampled_count, 4);
    EXPECT_DOUBLE_EQ(s.debit, 3300.4);
    EXPECT_DOUBLE_EQ(s.sampled_debit, 1300);
    EXPECT_DOUBLE_EQ(s.credit, 1200);
    EXPECT_DOUBLE_EQ(s.sampled_credit, 1200);

    // Counts, then debit and credit: whole, sampled, share.
    EXPECT_EQ(ledger::FormatStatistics(s),
              (ledger::StatisticsTexts{"5", "4", "80%", "3,300", "1,300", "39.39%", "1,200", "1,200", "100%"}));
}

// With no lines the counts show "0" and every share and amount text is empty.
TEST_F(LedgerSamplingTest, StatisticsOfAnAccountWithoutLinesAreEmptyTexts) {
    EXPECT_EQ(ledger::FormatStatistics(sampling().AccountStatistics("9999")),
              (ledger::StatisticsTexts{"0", "0", "", "", "", "", "", "", ""}));
}

// At most two decimals with trailing zeros and the leading zero dropped: 1/200 gives ".5%". A zero
// part gives a bare "%", and a zero whole gives "".
TEST(LedgerStatisticsFormat, SharesShowOptionalDigits) {
    struct Case {
        double part, whole;
        const char* text;
    };
    const Case cases[] = {
        {1, 3, "33.33%"}, {2, 3, "66.67%"}, {1, 200, ".5%"},   {0, 5, "%"},      {5, 0, ""},
        {1, 1, "100%"},   {21, 10, "210%"}, {21, 100, "21%"},  {1, 8, "12.5%"}, {-1, 4, "-25%"},
    };
    for (const Case& c : cases) EXPECT_EQ(ledger::FormatShare(c.part, c.whole), c.text) << c.part << "/" << c.whole;
}

// Amounts are rounded to whole numbers: 999.5 shows as "1,000", and 0.4 rounds to 0, which shows
// as an empty text.
TEST(LedgerStatisticsFormat, AmountsAreWholeAndGrouped) {
    ledger::Statistics s;
    s.debit = 1234567.8;
    s.sampled_debit = 999.5;
    s.credit = 0.4;
    const ledger::StatisticsTexts t = ledger::FormatStatistics(s);
    EXPECT_EQ(t.debit_all, "1,234,568");
    EXPECT_EQ(t.debit_selected, "1,000");
    EXPECT_EQ(t.credit_all, "");
}

}  // namespace
}  // namespace ledger_test
