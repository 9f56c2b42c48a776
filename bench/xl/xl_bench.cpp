// Reading the 1,000,000-line demonstration ledger (the book of
// bench/ledger_book.h: 20,000 balance rows twice and 1,000,000 voucher
// lines, shared strings as spreadsheet programs write them) beside
// openpyxl's read-only load of the same file, every row of every sheet; and
// the floor: the same sheets inflated by zlib alone (through libzip) on one
// thread. Then writing a voucher sheet of 1,000,000 rows x 10 columns beside
// openpyxl's write-only save (run on fewer rows and scaled).
//
//   xl_bench [BOOKS_DIR] [RUNS] [OPENPYXL_WRITE_ROWS]   (defaults: a temporary folder, 3, 100000)
//   xl_bench --read FILE                               our read alone (profiling)
//
// Our read runs in a child process so that its peak memory is its own. Lines
// a script reads:  result<TAB>WHAT<TAB>GOAL<TAB>MEASURED<TAB>RATIO

#include "../ledger_book.h"
#include "xl/xl.h"

#include "text/text.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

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

// The child's work: open the book and take every cell of every sheet, as
// openpyxl's side does. Prints the seconds and the cells taken.
int read_book(const std::filesystem::path& path) {
    xl::Application app;
    auto start = Clock::now();
    auto& book = app.workbooks().open(path);
    double opened = seconds_since(start);
    long long cells = 0;
    constexpr int block_rows = 10000;
    for (int s = 1; s <= book.sheets().count(); ++s) {
        auto& sheet = book.sheets()[s];
        auto used = sheet.used_range();
        for (int first = 1; first <= used.row_count(); first += block_rows) {
            auto views = sheet.range(used.cells(first, 1), used.cells(std::min(first + block_rows - 1, used.row_count()),
                                                                         used.column_count()))
                             .value_views();
            for (int r = 1; r <= views.rows(); ++r)
                for (int c = 1; c <= views.columns(); ++c)
                    cells += !views.at(r, c).text.empty() || views.at(r, c).number != 0;
        }
    }
    std::printf("%.3f %.3f %lld\n", seconds_since(start), opened, cells);
    return 0;
}

// The plainest read of the same bytes: every worksheet and the shared
// strings inflated on one thread, nothing scanned. Seconds.
double inflate_floor(const std::filesystem::path& path, std::uint64_t& expanded) {
    int error = 0;
    auto* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) throw std::runtime_error("cannot open " + path.string());
    auto start = Clock::now();
    expanded = 0;
    std::vector<char> buffer(1 << 20);
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        std::string name = zip_get_name(archive, zip_uint64_t(i), 0);
        if (!name.starts_with("xl/worksheets/sheet") && name != "xl/sharedStrings.xml") continue;
        auto* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        zip_int64_t n;
        while ((n = zip_fread(file, buffer.data(), buffer.size())) > 0) expanded += std::uint64_t(n);
        zip_fclose(file);
    }
    double seconds = seconds_since(start);
    zip_discard(archive);
    return seconds;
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
        if (argc == 3 && std::string(argv[1]) == "--read") return read_book(argv[2]);
        auto work = std::filesystem::temp_directory_path() / ("xl_bench_" + std::to_string(getpid()));
        auto books = argc > 1 ? std::filesystem::path(argv[1]) : work;
        int runs = argc > 2 ? std::stoi(argv[2]) : 3;
        int py_write_rows = argc > 3 ? std::stoi(argv[3]) : 100000;
        std::filesystem::create_directories(work);
        auto book = bench::ledger_book(books, 20000, 1000000);
        auto script = std::string(WPFORGE_SOURCE_DIR) + "/bench/xl/openpyxl_bench.py";

        double read_time = 1e9, open_time = 0, floor_time = 1e9;
        long peak_kb = 0;
        std::uint64_t expanded = 0;
        for (int i = 0; i < runs; ++i) {
            auto read = run_child({"/proc/self/exe", "--read", book.string()});
            double seconds = 0, opened = 0;
            std::sscanf(read.output.c_str(), "%lf %lf", &seconds, &opened);
            if (seconds < read_time) {
                read_time = seconds;
                open_time = opened;
                peak_kb = read.peak_kb;
            }
            floor_time = std::min(floor_time, inflate_floor(book, expanded));
        }
        auto py_read = run_child({"/usr/bin/python3", script, "read", book.string()});
        double py_read_time = std::stod(py_read.output);

        int rows = 1000000;
        auto start = Clock::now();
        write_vouchers(work / "vouchers.xlsx", rows);
        double write_time = seconds_since(start);
        auto py_write = run_child({"/usr/bin/python3", script, "write", std::to_string(py_write_rows),
                                   (work / "openpyxl.xlsx").string()});
        double py_write_time = std::stod(py_write.output) * rows / py_write_rows;

        std::printf("%s: %.1f MB, sheets and shared strings %.0f MB expanded; best of %d runs\n", book.string().c_str(),
                    std::filesystem::file_size(book) / 1e6, expanded / 1e6, runs);
        std::printf("read : %6.2f s   peak memory %.0f MB (open %.2f s, then every cell of every sheet)\n", read_time,
                    peak_kb / 1024.0, open_time);
        std::printf("floor: %6.2f s   inflating the same sheets with zlib alone, one thread\n", floor_time);
        std::printf("openpyxl read-only, every row: %.2f s\n", py_read_time);
        std::printf("write: %6.2f s   %d rows x 10 columns; openpyxl write-only %.2f s (%d rows, scaled)\n", write_time,
                    rows, py_write_time, py_write_rows);
        std::printf("result\tread vs openpyxl\t>= 20x\t%.2f s vs %.2f s\t%.1fx\n", read_time, py_read_time,
                    py_read_time / read_time);
        std::printf("result\tread vs inflate floor\t-\t%.2f s vs %.2f s\t%.2fx\n", read_time, floor_time,
                    read_time / floor_time);
        std::printf("result\topenpyxl vs inflate floor\t-\t%.2f s vs %.2f s\t%.1fx\n", py_read_time, floor_time,
                    py_read_time / floor_time);
        std::printf("result\twrite vs openpyxl\t>= 20x\t%.2f s vs %.2f s\t%.1fx\n", write_time, py_write_time,
                    py_write_time / write_time);
        // The measures bench/run collects.
        std::printf("read-ratio\t%.2f\nread-floor-ratio\t%.2f\n", py_read_time / read_time, read_time / floor_time);
        std::filesystem::remove_all(work);
    } catch (const std::exception& e) {
        std::cerr << "xl_bench: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
