// The pairing of a cash voucher's lines: small vouchers, their lines in
// order, and the mark each line gets.

#include "engine/cash_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::CashLines;
using engine::pzrec;

// Tests how engine::CashLines pairs the lines of one voucher and marks them. Lines go in with
// add(), calcfit() gives each line a result string, and at(k) reads the lines back by position
// from 1 to size(). The helper match runs one voucher through a shared list and returns the marks
// in line order, which kCases compares with the expected marks. Further tests cover the two amount
// comparisons, the limit of kMaxLines lines, and a list that starts over after cleararr().
struct Line {
    double debit;
    double credit;
    bool cash;
};

constexpr bool C = true;   // a cash line (银行存款, 库存现金)
constexpr bool N = false;  // any other line

std::vector<std::string> match(const std::vector<Line>& voucher) {
    // The static list is reused for every case, so cleararr() must run first; otherwise the
    // previous voucher's lines would stay in the list and shift every position.
    static CashLines lines;  // one list for the process, as the window has
    lines.cleararr();
    // Because of the pre-increment the ids start at 101; the cases only need them to be distinct.
    int id = 100;
    for (const Line& l : voucher) EXPECT_TRUE(lines.add(pzrec{"记-1", l.debit, l.credit, l.cash, "", "", ++id}));
    lines.calcfit();
    std::vector<std::string> marks;
    // Positions start at 1, so the loop runs up to size() inclusive.
    for (int k = 1; k <= lines.size(); ++k) marks.push_back(lines.at(k).result);
    return marks;
}

struct Case {
    const char* name;
    std::vector<Line> voucher;
    std::vector<std::string> marks;
};

// This mark goes on every line when no pairing is found but the voucher balances as a whole, as in
// the first case: 30 + 70 debit against 100 credit.
const std::string B = "OK挤平数据";

// A case lists its lines as debit, credit and cash flag, then the marks in line order, with "" for
// an unmarked line. In these cases the number after OK is the cash line's position: the cash
// credit at position 4 gives OK4 on it and on the three debits before it (30 + 40 + 60 is not 100,
// but 40 + 60 is).
const std::vector<Case> kCases = {
    {"nothing pairs: the rest is balanced",  // 管理费用 30, 银行存款 70 / 其他应收款 100
     {{30, 0, N}, {70, 0, C}, {0, 100, N}},
     {B, B, B}},
    {"one credit equal to the cent",  // 银行存款 100 / 应收账款 100.004; 财务费用 5 / 其他应收款 5
     {{100, 0, C}, {5, 0, N}, {0, 100.004, N}, {0, 5, N}},
     {"OK1", "", "OK1", ""}},
    {"backward run of debits for a payment",  // 应付账款 30, 其他应收款 40, 管理费用 60 / 银行存款 100, 预付账款 30
     {{30, 0, N}, {40, 0, N}, {60, 0, N}, {0, 100, C}, {0, 30, N}},
     {"", "OK4", "OK4", "OK4", ""}},
    {"a transfer pairs the two cash lines",  // 库存现金 500, 管理费用 20 / 银行存款 500, 其他应付款 20
     {{500, 0, C}, {20, 0, N}, {0, 500, C}, {0, 20, N}},
     {"OK1", "", "OK1", ""}},
    {"backward run of credits, summed exactly",
     {{0, 60, N}, {0, 40, N}, {100, 0, C}},
     {"OK3", "OK3", "OK3"}},
    {"forward run from the cash line",
     {{100, 0, C}, {0, 60, N}, {0, 40, N}},
     {"OK1", "OK1", "OK1"}},
    {"run from the start when the exact backward sum misses a tenth of a cent",
     {{0, 60.001, N}, {0, 40, N}, {100, 0, C}, {0, 7, N}},
     {"OK3", "OK3", "OK3", ""}},
    {"a receipt's backward run is exact: no pair, the rest is balanced",
     {{0, 5, N}, {0, 60.001, N}, {0, 40, N}, {100, 0, C}},
     {B, B, B, B}},
    {"a payment's backward run is to the cent",
     {{5, 0, N}, {60.001, 0, N}, {40, 0, N}, {0, 100, C}},
     {"", "OK4", "OK4", "OK4"}},
    {"a receipt's single line is equal to the cent",
     {{100.004, 0, C}, {0, 3, N}, {0, 100.006, N}},
     {"OK1", "", "OK1"}},
    {"a payment's single line compares rounded cents: the total pairs it",
     {{0, 100.004, C}, {3, 0, N}, {100.006, 0, N}},
     {"OK贷方", "", "OK贷方"}},
    {"cash receipts in total against one credit",
     {{30, 0, C}, {70, 0, C}, {0, 100, N}},
     {"OK借方", "OK借方", "OK借方"}},
    {"cash payments in total against one debit",
     {{100, 0, N}, {0, 30, C}, {0, 70, C}},
     {"OK贷方", "OK贷方", "OK贷方"}},
    {"other debits in total against a cash credit, the lone cash line balanced",
     {{30, 0, N}, {20, 0, C}, {70, 0, N}, {0, 100, C}},
     {"OK其他合计借方", B, "OK其他合计借方", "OK其他合计借方"}},
    {"other credits in total against a cash debit, the lone cash line balanced",
     {{0, 30, N}, {0, 20, C}, {0, 70, N}, {100, 0, C}},
     {"OK其他合计贷方", B, "OK其他合计贷方", "OK其他合计贷方"}},
    {"a voucher without cash lines stays unmarked",
     {{30, 0, N}, {0, 30, N}},
     {"", ""}},
};

// Every case runs in one test, and the case name labels any failure.
TEST(CashMatch, MarksEveryLineOfTheVoucher) {
    for (const Case& c : kCases) EXPECT_EQ(match(c.voucher), c.marks) << c.name;
}

TEST(CashMatch, ComparesToTheCentOrInRoundedCents) {
    // The difference is 0.4 of a cent, so the values count as equal; 100 against 100.01 is a whole
    // cent apart, so they do not.
    EXPECT_TRUE(engine::equal_to_cent(100, 100.004));
    EXPECT_TRUE(engine::equal_to_cent(100.006, 100.004));
    EXPECT_FALSE(engine::equal_to_cent(100, 100.01));
    // The binary fractions 1/256 and 1/128 are exact doubles, so these differences are exactly
    // 0.39 and 0.78 of a cent.
    EXPECT_TRUE(engine::equal_to_cent(1.00390625, 1));    // 0.39 of a cent
    EXPECT_FALSE(engine::equal_to_cent(1.0078125, 1));    // 0.78 of a cent
    // Each value is rounded to cents before comparing: 100.006 becomes 100.01 and 100.004 becomes
    // 100.00, so the two differ, while 100.001 and 100.004 both round to 100.00.
    EXPECT_FALSE(engine::equal_in_cents(100.006, 100.004));
    EXPECT_TRUE(engine::equal_in_cents(100.001, 100.004));
    // Halves go to the even cent: 12.5 -> 12, 37.5 -> 38.
    EXPECT_TRUE(engine::equal_in_cents(0.125, 0.12));
    EXPECT_FALSE(engine::equal_in_cents(0.125, 0.13));
    EXPECT_TRUE(engine::equal_in_cents(0.375, 0.38));
}

TEST(CashMatch, HoldsAtMostFiveHundredLines) {
    CashLines lines;
    // This adds kMaxLines - 1 credit lines of 1 each, and the size check below shows that this is
    // 499.
    for (int i = 1; i < CashLines::kMaxLines; ++i) ASSERT_TRUE(lines.add(pzrec{"记-9", 0, 1, false, "", "", i}));
    // The cash debit of 499 equals the total of the 499 credits before it.
    ASSERT_TRUE(lines.add(pzrec{"记-9", 499, 0, true, "", "", 500}));
    // When the list is full, add() returns false and leaves the list unchanged.
    EXPECT_FALSE(lines.add(pzrec{"记-9", 0, 1, false, "", "", 501}));
    ASSERT_EQ(lines.size(), 500);
    // The cash line in the last position pairs with all 499 lines before it.
    lines.calcfit();
    for (int k = 1; k <= 500; ++k) ASSERT_EQ(lines.at(k).result, "OK500") << k;
    EXPECT_EQ(lines.at(500).id, 500);
}

TEST(CashMatch, ClearedListStartsAgainAtTheFirstPosition) {
    CashLines lines;
    lines.add(pzrec{"记-1", 10, 0, true, "", "", 1});
    lines.add(pzrec{"记-1", 0, 10, false, "", "", 2});
    lines.calcfit();
    lines.cleararr();
    EXPECT_EQ(lines.size(), 0);
    lines.add(pzrec{"记-2", 0, 5, true, "", "", 3});
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.at(1).key, "记-2");
    EXPECT_EQ(lines.at(1).result, "");
    // A cash line already paired takes no turn of its own.
    lines.add(pzrec{"记-2", 5, 0, false, "", "", 4});
    // Called directly with position 1 and amount 5, loOKforjf marks the debit at position 2 with
    // the cash line's number, and loOKfordf then marks the cash line itself.
    lines.loOKforjf(1, 5);
    EXPECT_EQ(lines.at(2).result, "OK1");
    lines.loOKfordf(1, 5);
    EXPECT_EQ(lines.at(1).result, "OK1");
}

}  // namespace
