#pragma once
// The demonstration ledger the benchmarks read: the book
// `demodata --accounts ACCOUNTS --lines LINES` writes, kept in a books
// folder as ledger-ACCOUNTS-LINES.xlsx and written there when missing.

#include "demo_ledger.h"

#include <filesystem>
#include <string>

namespace bench {

inline std::filesystem::path ledger_book(const std::filesystem::path& books, int accounts, long long lines) {
    std::filesystem::create_directories(books);
    auto book = books / ("ledger-" + std::to_string(accounts) + "-" + std::to_string(lines) + ".xlsx");
    if (!std::filesystem::exists(book)) {
        demo::Options options;
        options.accounts = accounts;
        options.lines = lines;
        auto partial = book;
        partial += ".part";
        demo::write_workbook(demo::make_ledger(options), partial);
        std::filesystem::rename(partial, book);
    }
    return book;
}

}  // namespace bench
