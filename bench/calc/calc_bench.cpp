// Formula calculation speed: a voucher sheet of ROWS lines with a running
// balance down every line, and a summary of CODES accounts each taking
// SUMIF and SUMIFS over whole columns and the account's first line by
// VLOOKUP. Timed: every value read
// the first time, one amount changed and the summary read again, and the
// save that writes every value. Then a table of 2,864 formulas of every
// kind the evaluator knows, over a small sheet, each worked out once.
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

// Formulas of every kind, over the sheet 数据 that formula_table fills.
constexpr const char* table_formulas[] = {
    "=SUM(数据!B1:B12)*2-1",
    "=SUMIF(数据!A:A,\"借\",数据!B:B)",
    "=SUMIFS(数据!B:B,数据!A:A,\"借\",数据!C:C,\"1*\")",
    "=COUNTIF(数据!H:H,\"\")",
    "=COUNTIFS(数据!A:A,\"借\",数据!B:B,\">0\")",
    "=COUNTIF(数据!D1:D12,\"#N/A\")",
    "=SUMPRODUCT((数据!A1:A12=\"借\")*数据!B1:B12)",
    "=SUMPRODUCT(--(LEFT(数据!C1:C12,4)=\"1002\"),数据!B1:B12)",
    "=VLOOKUP(\"1003 其他\",数据!C1:D12,2,FALSE)",
    "=INDEX(数据!B1:B12,MATCH(7,数据!E1:E12,0))",
    "=HLOOKUP(\"B\",数据!F1:G2,2,FALSE)",
    "=IF(数据!B3>50,\"大\",\"小\")&TEXT(数据!B3,\"#,##0.00\")",
    "=IFERROR(1/数据!G9,0)",
    "=AND(数据!B1>0,OR(数据!B2<0,NOT(FALSE)))",
    "=ROUND(数据!B3*1.13,2)+ROUNDUP(数据!B4,-1)-ROUNDDOWN(数据!B5,1)",
    "=LEFT(数据!C2,4)&MID(数据!C3,6,2)&RIGHT(数据!C4,2)&LEN(数据!C5)",
    "=TRIM(\"  a  b \")&CONCATENATE(1E+15,\"/\",0.000001)",
    "=VALUE(\"12.5\")+INT(-2.5)+ABS(-4)",
    "=YEAR(DATE(2024,2,29))+MONTH(45351)+DAY(60)",
    "=MAX(数据!B:B)-MIN(数据!B1:B12)+AVERAGE(数据!B1:B12)",
    "=COUNT(数据!A1:E12)+COUNTA(数据!A:A)",
    "=SUM(数据!B1:B12 数据!A3:C3)+SUM((数据!B1,数据!B3))+SUM(数据!E1:E2:E4)",
};

// Every formula of a table of 2,864, worked out the first time.
double formula_table_seconds() {
    xl::Application app;
    auto& book = app.workbooks().add();
    auto& data = book.sheets()[1];
    data.set_name("数据");
    for (int i = 1; i <= 12; ++i) {
        auto row = std::to_string(i);
        data.range("A" + row).set_value(i % 3 ? "借" : "贷");
        data.range("B" + row).set_value(std::to_string(i * 12.5 - 40));
        data.range("C" + row).set_value(std::to_string(1000 + i) + " 其他");
        data.range("D" + row).set_formula(i % 4 ? "=B" + row + "*2" : std::string("=#N/A"));
        data.range("E" + row).set_value(std::to_string(i));
        if (i % 2) data.range("H" + row).set_value("x");
    }
    data.range("F1").set_value("A");
    data.range("G1").set_value("B");
    data.range("F2").set_value("1");
    data.range("G2").set_value("2");
    auto& table = book.sheets().add_after(data);
    table.set_name("公式");
    constexpr int count = 2864;
    const int kinds = int(std::size(table_formulas));
    for (int i = 0; i < count; ++i) table.cells(i + 1, 1).set_formula(table_formulas[i % kinds]);
    auto start = Clock::now();
    table.range("A1:A" + std::to_string(count)).values();
    return seconds_since(start);
}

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
    std::printf("a table of 2864 formulas of every kind, each worked out once: %.3f s\n", formula_table_seconds());
}
