#pragma once
// A fictional company's books for one year: a chart of accounts with several
// levels and auxiliary items (customers and suppliers), the voucher lines of
// the year and the balance table that they produce. Deterministic from a
// seed, so tests and benchmarks see the same books on every run; it can
// also grow to large ledgers (many items, many voucher lines).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace xl {
class Worksheet;
}

namespace demo {

// Amounts are whole fen (cents) so that every sum is exact.
using Fen = long long;

struct Account {
    std::string code;
    std::string name;
    bool debit_side = true;  // normal side: "借" or "贷"
    bool leaf = true;
    bool aux = false;        // an auxiliary item (customer or supplier) of its parent
    Fen opening = 0;         // signed by the normal side
    Fen debit = 0;           // turnover of the year
    Fen credit = 0;
    Fen closing() const { return opening + (debit_side ? debit - credit : credit - debit); }
    const char* side() const { return debit_side ? "借" : "贷"; }
};

struct VoucherLine {
    double date = 0;          // OLE date serial
    std::string type;         // "记" (client books: "收", "付", "转")
    std::string number;       // "0001", per month (client books: "记-0047", "收-3")
    std::string summary;
    std::string code;         // a leaf account or auxiliary item
    std::string name;
    Fen debit = 0;
    Fen credit = 0;
    std::string counter;      // name of the first account on the other side
};

struct Ledger {
    std::string company;
    int year = 0;
    std::vector<Account> accounts;     // in code order, parents before children
    std::vector<VoucherLine> lines;    // in voucher order
};

struct Options {
    std::uint64_t seed = 20231231;
    int year = 2023;
    // At least this many balance rows: customers and suppliers are added
    // as auxiliary items until the chart reaches it (0: the base chart).
    int accounts = 0;
    // At least this many voucher lines (0: a year of ordinary business,
    // about 1,500 lines). Month-end closing vouchers come on top.
    long long lines = 0;
    // A few vouchers of one month, and only the rows they touch: the
    // example rows of the sample workbooks.
    bool compact = false;
    // Books shaped like a client's export: the contra accounts (坏账准备,
    // 存货跌价准备, 累计折旧, 累计摊销 and the 减值准备 accounts) with
    // balances, more sub-accounts, customers and suppliers, and voucher
    // numbers with a prefix ("记-0047", or "收-3", "付-12", "转-7" numbered
    // per kind, as the seed chooses).
    bool client = false;
};

Ledger make_ledger(const Options& options);

// The input sheets the imports read (header row, widths and header colour
// as the sheet builders lay them out; data from row 2).
void fill_seven_column(const Ledger& ledger, xl::Worksheet& sheet);
void fill_nine_column(const Ledger& ledger, xl::Worksheet& sheet);
void fill_vouchers(const Ledger& ledger, xl::Worksheet& sheet);

// A workbook with the sheets 科目表样7列, 科目表样9列 and 凭证表.
void write_workbook(const Ledger& ledger, const std::filesystem::path& file);

}  // namespace demo
