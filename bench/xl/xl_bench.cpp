// Reading and writing a voucher sheet of 1,000,000 rows x 10 columns
// (numbers, dates, Chinese texts through shared strings), beside openpyxl's
// read-only load and write-only save of the same data.
//
//   xl_bench [ROWS] [OPENPYXL_ROWS]   (defaults 1000000 and 100000)
//   xl_bench --write FILE ROWS / --read FILE   one side alone (profiling)
//
// openpyxl runs on OPENPYXL_ROWS rows and its times are scaled to ROWS.
// The read runs in a child process so that its peak memory is its own.

#include "xl/xl.h"

#include "text/text.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

const char* summaries[] = {"收到货款", "支付供应商款项", "计提本月工资", "报销差旅费", "结转销售成本",
                           "计提折旧", "银行手续费", "预付房租", "收回应收账款", "缴纳增值税"};
const char* accounts[][2] = {{"1001", "库存现金"}, {"1002", "银行存款"},   {"1122", "应收账款"},
                             {"2202", "应付账款"}, {"2211", "应付职工薪酬"}, {"6001", "主营业务收入"},
                             {"6401", "主营业务成本"}, {"6602", "管理费用"}};

void write_vouchers(const std::filesystem::path& path, int rows) {
    xl::Application app;
    auto& book = app.workbooks().add();
    auto& ws = book.sheets()[1];
    ws.set_name("凭证");
    const char* headers[] = {"日期", "凭证号", "摘要", "科目编码", "科目名称", "借方", "贷方", "方向", "余额", "序号"};
    xl::Block header(1, 10);
    for (int c = 0; c < 10; ++c) header.at(1, c + 1) = xl::Value::of_text(headers[c]);
    ws.cells(1, 1).set_values(header);
    constexpr int chunk = 10000;
    double start_date = *text::encode_date(2024, 1, 1);
    for (int first = 0; first < rows; first += chunk) {
        int count = std::min(chunk, rows - first);
        xl::Block block(count, 10);
        for (int i = 0; i < count; ++i) {
            int n = first + i;
            auto& account = accounts[n % 8];
            double amount = (n % 9973) * 1.25 + 0.01;
            block.at(i + 1, 1) = xl::Value::of_date(start_date + n % 366);
            block.at(i + 1, 2) = xl::Value::of_text("记-" + std::to_string(n / 4 + 1));
            block.at(i + 1, 3) = xl::Value::of_text(std::string(summaries[n % 10]) + std::to_string(n % 500));
            block.at(i + 1, 4) = xl::Value::of_text(account[0]);
            block.at(i + 1, 5) = xl::Value::of_text(account[1]);
            block.at(i + 1, 6) = xl::Value::of_number(n % 2 ? amount : 0);
            block.at(i + 1, 7) = xl::Value::of_number(n % 2 ? 0 : amount);
            block.at(i + 1, 8) = xl::Value::of_text(n % 2 ? "借" : "贷");
            block.at(i + 1, 9) = xl::Value::of_number(amount * 3);
            block.at(i + 1, 10) = xl::Value::of_number(n + 1);
        }
        ws.cells(first + 2, 1).set_values(block);
    }
    book.save_as(path);
}

// The child's work: open the file and touch every cell.
int read_vouchers(const std::filesystem::path& path) {
    xl::Application app;
    auto start = Clock::now();
    auto& book = app.workbooks().open(path);
    auto& ws = book.sheets()[1];
    auto used = ws.used_range();
    double sum = 0;
    auto values = ws.range("F2:F1048576").values();
    for (int r = 1; r <= values.rows(); ++r) sum += values.at(r, 1).number;
    std::printf("%.3f %d %d %.2f\n", seconds_since(start), used.row_count(), used.column_count(), sum);
    return 0;
}

struct ChildResult {
    std::string output;
    long peak_kb = 0;
};

ChildResult run_child(const std::vector<std::string>& args) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + args[0]);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    ChildResult result;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, std::size_t(n));
    close(pipe_fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed: " + result.output);
    result.peak_kb = usage.ru_maxrss;
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::string(argv[1]) == "--read") return read_vouchers(argv[2]);
        if (argc == 4 && std::string(argv[1]) == "--write") return write_vouchers(argv[2], std::stoi(argv[3])), 0;
        int rows = argc > 1 ? std::stoi(argv[1]) : 1000000;
        int py_rows = argc > 2 ? std::stoi(argv[2]) : 100000;
        auto dir = std::filesystem::temp_directory_path() / ("xl_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        auto ours = dir / "vouchers.xlsx";

        auto start = Clock::now();
        write_vouchers(ours, rows);
        double write_time = seconds_since(start);
        auto read = run_child({"/proc/self/exe", "--read", ours.string()});
        double read_time = std::stod(read.output);

        auto script = std::string(WPFORGE_SOURCE_DIR) + "/bench/xl/openpyxl_bench.py";
        auto py = run_child({"/usr/bin/python3", script, std::to_string(py_rows), (dir / "openpyxl.xlsx").string()});
        double py_write = 0, py_read = 0;
        std::sscanf(py.output.c_str(), "%lf %lf", &py_write, &py_read);
        double scale = double(rows) / py_rows;

        std::printf("voucher sheet: %d rows x 10 columns (%.1f MB file)\n", rows,
                    std::filesystem::file_size(ours) / 1e6);
        std::printf("read : %8.2f s   peak memory %.0f MB (goal <= 1536 MB)\n", read_time, read.peak_kb / 1024.0);
        std::printf("write: %8.2f s\n", write_time);
        std::printf("openpyxl on %d rows: read-only load %.2f s, write-only save %.2f s; scaled x%.0f to %d rows\n",
                    py_rows, py_read, py_write, scale, rows);
        std::printf("read  ratio: %.1fx faster than openpyxl (goal >= 20x)\n", py_read * scale / read_time);
        std::printf("write ratio: %.1fx faster than openpyxl (goal >= 20x)\n", py_write * scale / write_time);
        std::filesystem::remove_all(dir);
    } catch (const std::exception& e) {
        std::cerr << "xl_bench: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
