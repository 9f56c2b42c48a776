// demodata: writes the demonstration company's books as a workbook with the
// sheets 科目表样7列, 科目表样9列 and 凭证表, ready for the imports.
//
//   demodata [--seed N] [--accounts N] [--lines M] [--compact] OUT.xlsx
//
// Without options: one year of a small manufacturer (about 120 balance rows,
// about 1,500 voucher lines), the demonstration books. --seed N gives
// another company shaped like a client's books (contra accounts with
// balances, many sub-accounts, voucher numbers with a prefix); the same seed
// always gives the same workbook. --accounts and --lines grow the books for
// the benchmarks.

#include <cstdlib>
#include <iostream>
#include <string>

#include "demo_ledger.h"
#include "xl/error.h"

int main(int argc, char** argv) {
    demo::Options options;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool has_value = i + 1 < argc;
        if (arg == "--seed" && has_value) {
            options.seed = std::strtoull(argv[++i], nullptr, 10);
            options.client = true;
        }
        else if (arg == "--accounts" && has_value) options.accounts = std::atoi(argv[++i]);
        else if (arg == "--lines" && has_value) options.lines = std::atoll(argv[++i]);
        else if (arg == "--compact") options.compact = true;
        else if (out.empty() && !arg.starts_with("--")) out = arg;
        else {
            std::cerr << "usage: demodata [--seed N] [--accounts N] [--lines M] [--compact] OUT.xlsx\n";
            return 2;
        }
    }
    if (out.empty()) {
        std::cerr << "usage: demodata [--seed N] [--accounts N] [--lines M] [--compact] OUT.xlsx\n";
        return 2;
    }
    try {
        auto ledger = demo::make_ledger(options);
        demo::write_workbook(ledger, out);
        std::cout << out << ": " << ledger.accounts.size() << " balance rows, " << ledger.lines.size()
                  << " voucher lines\n";
    } catch (const std::exception& e) {
        std::cerr << "demodata: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
