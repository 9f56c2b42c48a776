// Formula calculation speed: a voucher sheet of ROWS lines with a running
// balance down every line, and a summary of CODES accounts each taking
// SUMIF and SUMIFS over whole columns and the account's first line by
// VLOOKUP. Timed: every value read
// the first time, one amount changed and the summary read again, and the
// save that writes every value.
//
//   calc_bench [ROWS] [CODES]   (defaults 100000 and 500)

#include "xl/xl.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::stoi(argv[1]) : 100000;
    const int codes = argc > 2 ? std::stoi(argv[2]) : 500;
    xl::Application app;
    auto& book = app.workbooks().add();
    auto& vouchers = book.sheets()[1];
    vouchers.set_name("凭证");
    xl::Block lines(rows, 3);
    for (int i = 1; i <= rows; ++i) {
        lines.at(i, 1) = xl::Value::of_text(std::to_string(1000 + i % codes));
        lines.at(i, 2) = xl::Value::of_text(i % 3 ? "借" : "贷");
        lines.at(i, 3) = xl::Value::of_number((i % 9973) * 1.25 + 0.01);
    }
    vouchers.cells(1, 1).set_values(lines);
    vouchers.cells(1, 4).set_formula("=C1");
    for (int i = 2; i <= rows; ++i) vouchers.cells(i, 4).set_formula("=D" + std::to_string(i - 1) + "+C" + std::to_string(i));
    auto& summary = book.sheets().add_after(vouchers);
    summary.set_name("汇总");
    for (int i = 1; i <= codes; ++i) {
        summary.cells(i, 1).set_value(xl::Value::of_text(std::to_string(1000 + i % codes)));
        summary.cells(i, 2).set_formula("=SUMIF(凭证!A:A,A" + std::to_string(i) + ",凭证!C:C)");
        summary.cells(i, 3).set_formula("=SUMIFS(凭证!C:C,凭证!A:A,A" + std::to_string(i) + ",凭证!B:B,\"借\")");
        summary.cells(i, 4).set_formula("=VLOOKUP(A" + std::to_string(i) + ",凭证!A:C,3,FALSE)");
    }

    auto start = Clock::now();
    double check = vouchers.cells(rows, 4).value().number + summary.range("B1:D" + std::to_string(codes)).values().at(1, 1).number;
    double first = seconds_since(start);

    start = Clock::now();
    vouchers.cells(rows / 2, 3).set_value(1.0);
    check += summary.range("B1:B" + std::to_string(codes)).values().at(1, 1).number;
    double again = seconds_since(start);

    auto path = std::filesystem::temp_directory_path() / "calc_bench.xlsx";
    start = Clock::now();
    book.save_as(path);
    double save = seconds_since(start);
    std::filesystem::remove(path);

    std::printf("%d voucher lines with a running balance, %d accounts by SUMIF, SUMIFS and VLOOKUP over whole columns\n",
                rows, codes);
    std::printf("every value the first time: %.2f s\n", first);
    std::printf("one amount changed, the summary again: %.2f s\n", again);
    std::printf("save with every value: %.2f s\n", save);
    std::printf("(check %.2f)\n", check);
}
