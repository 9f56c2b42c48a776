// The demonstration company's books: balanced vouchers that agree with the
// balance table, the same books for the same seed, big books on request,
// and a workbook whose sheets say the same once read back.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>

#include "demo_ledger.h"
#include "text/text.h"
#include "xl/xl.h"

namespace {

using demo::Fen;

Fen fen(double yuan) { return Fen(yuan * 100 + (yuan < 0 ? -0.5 : 0.5)); }

// Per voucher (month and number): debit minus credit.
std::map<std::pair<int, std::string>, Fen> voucher_nets(const std::vector<demo::VoucherLine>& lines) {
    std::map<std::pair<int, std::string>, Fen> nets;
    for (const auto& l : lines) nets[{text::decode_date(l.date).month, l.number}] += l.debit - l.credit;
    return nets;
}

void expect_consistent(const demo::Ledger& ledger) {
    for (const auto& [voucher, net] : voucher_nets(ledger.lines))
        EXPECT_EQ(net, 0) << "voucher " << voucher.first << "-" << voucher.second;
    std::map<std::string, std::pair<Fen, Fen>> moved;
    for (const auto& l : ledger.lines) {
        moved[l.code].first += l.debit;
        moved[l.code].second += l.credit;
    }
    Fen opening = 0, closing = 0;
    for (const auto& a : ledger.accounts) {
        if (a.leaf) {
            EXPECT_EQ(a.debit, moved[a.code].first) << a.code;
            EXPECT_EQ(a.credit, moved[a.code].second) << a.code;
        }
        if (a.code.size() == 4) {
            opening += a.debit_side ? a.opening : -a.opening;
            closing += a.debit_side ? a.closing() : -a.closing();
        }
        // A parent is the sum of its children.
        Fen children = 0;
        bool parent = false;
        for (const auto& c : ledger.accounts)
            if (c.leaf && c.code.size() > a.code.size() && c.code.starts_with(a.code)) {
                children += c.debit;
                parent = true;
            }
        if (parent) {
            EXPECT_EQ(a.debit, children) << a.code;
        }
    }
    EXPECT_EQ(opening, 0);
    EXPECT_EQ(closing, 0);
}

TEST(DemoLedger, AYearOfBooksBalancesAndAgrees) {
    auto ledger = demo::make_ledger({});
    EXPECT_EQ(ledger.year, 2023);
    EXPECT_GE(ledger.lines.size(), 1500u);
    EXPECT_GE(ledger.accounts.size(), 100u);
    expect_consistent(ledger);
    // Several levels and auxiliary items; more than three four-character
    // codes, so the import finds a first-level length of 4.
    int first_level = 0, third_level = 0, aux = 0;
    for (const auto& a : ledger.accounts) {
        first_level += a.code.size() == 4;
        third_level += a.code.size() == 8 && !a.aux;
        aux += a.aux;
    }
    EXPECT_GT(first_level, 3);
    EXPECT_GT(third_level, 0);
    EXPECT_GT(aux, 20);
    // Profit and loss accounts are closed into 本年利润 by the year end.
    for (const auto& a : ledger.accounts)
        if (a.code[0] == '6') {
            EXPECT_EQ(a.closing(), 0) << a.code;
        }
    // Every month has vouchers, numbered from 0001.
    std::set<int> months;
    for (const auto& l : ledger.lines) months.insert(text::decode_date(l.date).month);
    EXPECT_EQ(months.size(), 12u);
    EXPECT_EQ(ledger.lines.front().number, "0001");
}

TEST(DemoLedger, SameSeedSameBooks) {
    auto a = demo::make_ledger({});
    auto b = demo::make_ledger({});
    ASSERT_EQ(a.lines.size(), b.lines.size());
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
        EXPECT_EQ(a.lines[i].code, b.lines[i].code);
        EXPECT_EQ(a.lines[i].debit, b.lines[i].debit);
    }
    demo::Options other;
    other.seed = 7;
    auto c = demo::make_ledger(other);
    expect_consistent(c);
    EXPECT_NE(c.accounts[5].opening + c.lines[3].debit, a.accounts[5].opening + a.lines[3].debit);
}

// A seed asked for (demodata --seed N) gives books shaped like a client's:
// contra accounts with balances, more sub-accounts, and voucher numbers
// with a prefix, per kind or one kind as the seed chooses.
TEST(DemoLedger, ASeedGivesAClientShapedBook) {
    const struct {
        std::uint64_t seed;
        std::set<std::string> kinds;
        const char* example;  // a number the first month shows
    } cases[] = {{7, {"收", "付", "转"}, "转-12"}, {8, {"收", "付", "转"}, "收-0003"}, {9, {"记"}, "记-0030"}};
    const auto ours = demo::make_ledger({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        demo::Options options;
        options.seed = c.seed;
        options.client = true;
        const auto ledger = demo::make_ledger(options);
        expect_consistent(ledger);
        EXPECT_GT(ledger.accounts.size(), ours.accounts.size() + 40);
        std::map<std::string, const demo::Account*> accounts;
        for (const auto& a : ledger.accounts) accounts[a.code] = &a;
        for (const char* contra : {"1231", "1471", "1602", "1603", "1702", "1703"}) {
            ASSERT_TRUE(accounts.count(contra)) << contra;
            EXPECT_FALSE(accounts[contra]->debit_side) << contra;
            EXPECT_GT(accounts[contra]->closing(), 0) << contra;
        }
        std::set<std::string> kinds, first_month;
        for (const auto& l : ledger.lines) {
            kinds.insert(l.type);
            EXPECT_TRUE(l.number.starts_with(l.type + "-")) << l.number;
            if (text::decode_date(l.date).month == 1) first_month.insert(l.number);
        }
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_TRUE(first_month.count(c.example)) << c.example;
    }
}

TEST(DemoLedger, GrowsForBenchmarks) {
    demo::Options big;
    big.accounts = 1500;
    big.lines = 30000;
    auto ledger = demo::make_ledger(big);
    EXPECT_GE(ledger.accounts.size(), 1500u);
    EXPECT_GE(ledger.lines.size(), 30000u);
    expect_consistent(ledger);
}

TEST(DemoLedger, CompactBooksKeepTheTouchedRows) {
    demo::Options compact;
    compact.compact = true;
    auto ledger = demo::make_ledger(compact);
    EXPECT_LE(ledger.lines.size(), 12u);
    EXPECT_LE(ledger.accounts.size(), 24u);
    for (const auto& [voucher, net] : voucher_nets(ledger.lines)) EXPECT_EQ(net, 0);
}

// The workbook as the imports read it: by position from row 2.
TEST(DemoWorkbook, SheetsAgreeOnceReadBack) {
    auto ledger = demo::make_ledger({});
    auto file = std::filesystem::temp_directory_path() / ("wpforge-demo-" + std::to_string(::getpid()) + ".xlsx");
    demo::write_workbook(ledger, file);
    xl::Application app;
    xl::Workbook& book = app.workbooks().open(file);

    auto& seven = book.sheets().item("科目表样7列");
    auto balances = seven.range(seven.cells(2, 1), seven.cells(seven.used_range().last_row(), 7)).values();
    ASSERT_EQ(balances.rows(), int(ledger.accounts.size()));
    std::map<std::string, std::pair<Fen, Fen>> table;
    for (int r = 1; r <= balances.rows(); ++r) {
        std::string code = balances.at(r, 1).to_string();
        Fen open = fen(balances.at(r, 4).number), dr = fen(balances.at(r, 5).number), cr = fen(balances.at(r, 6).number),
            close = fen(balances.at(r, 7).number);
        EXPECT_EQ(close, open + (balances.at(r, 3).text == "借" ? dr - cr : cr - dr)) << code;
        table[code] = {dr, cr};
    }

    auto& vouchers = book.sheets().item("凭证表");
    auto lines = vouchers.range(vouchers.cells(2, 1), vouchers.cells(vouchers.used_range().last_row(), 9)).values();
    ASSERT_EQ(lines.rows(), int(ledger.lines.size()));
    std::map<std::string, std::pair<Fen, Fen>> sums;
    std::map<std::string, Fen> per_voucher;
    for (int r = 1; r <= lines.rows(); ++r) {
        EXPECT_EQ(lines.at(r, 1).kind, xl::ValueKind::date);
        Fen dr = fen(lines.at(r, 7).number), cr = fen(lines.at(r, 8).number);
        sums[lines.at(r, 5).to_string()].first += dr;
        sums[lines.at(r, 5).to_string()].second += cr;
        per_voucher[std::to_string(text::decode_date(lines.at(r, 1).number).month) + lines.at(r, 3).to_string()] += dr - cr;
    }
    for (const auto& [v, net] : per_voucher) EXPECT_EQ(net, 0) << v;
    for (const auto& [code, movement] : sums) EXPECT_EQ(table.at(code), movement) << code;

    // The nine columns give the same signed balances.
    auto& nine = book.sheets().item("科目表样9列");
    auto split = nine.range(nine.cells(2, 1), nine.cells(nine.used_range().last_row(), 9)).values();
    ASSERT_EQ(split.rows(), balances.rows());
    for (int r = 1; r <= split.rows(); ++r) {
        int sign = split.at(r, 3).text == "借" ? 1 : -1;
        EXPECT_EQ(sign * (fen(split.at(r, 4).number) - fen(split.at(r, 5).number)), fen(balances.at(r, 4).number));
        EXPECT_EQ(sign * (fen(split.at(r, 8).number) - fen(split.at(r, 9).number)), fen(balances.at(r, 7).number));
    }
    book.close();
    std::filesystem::remove(file);
}

}  // namespace
