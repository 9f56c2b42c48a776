// The imports beside the workbook layer's plain read of the same files: a
// 7-column balance table of 20,000 rows and a voucher sheet of 1,000,000
// lines, each .xlsx. Every measured step runs in a child process of its
// own, so that its peak memory is its own.
//
//   import_bench [BALANCE_ROWS] [VOUCHER_LINES]   (defaults 20000, 1000000)
//
// Goal: each import at most 2 times the plain read, and within 20 s.

#include "engine/importer.h"
#include "engine/project_registry.h"
#include "jet/jet.h"
#include "text/text.h"
#include "ui/scripted.h"
#include "xl/xl.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFirstLevel = 200;

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string first_level_code(int i) { return std::to_string(1001 + i); }

void save_sheet(const fs::path& file, const char* name, const xl::Block& block) {
    xl::Application app;
    xl::Workbook& book = app.workbooks().add();
    xl::Worksheet& sheet = book.sheets()[1];
    sheet.set_name(name);
    sheet.cells(1, 1).set_values(block);
    book.save_as(file);
}

void write_balance(const fs::path& file, int rows) {
    const char* headers[] = {"代码", "科目名称", "借贷方向", "期初", "借方发生", "贷方发生", "期末"};
    xl::Block block(rows + 1, 7);
    for (int c = 0; c < 7; ++c) block.at(1, c + 1) = xl::Value::of_text(headers[c]);
    const int per_account = std::max(1, rows / kFirstLevel);
    for (int i = 0; i < rows; ++i) {
        const int account = i / per_account, sub = i % per_account;
        const std::string code = first_level_code(account) + (sub ? std::to_string(1000 + sub).substr(1) : "");
        block.at(i + 2, 1) = xl::Value::of_text(code);
        block.at(i + 2, 2) = xl::Value::of_text((sub ? "明细科目" : "一级科目") + std::to_string(i));
        block.at(i + 2, 3) = xl::Value::of_text(i % 3 ? "借" : "贷");
        for (int c = 4; c <= 7; ++c) block.at(i + 2, c) = xl::Value::of_number((i % 977) * 10.5 + c);
    }
    save_sheet(file, "科目表样7列", block);
}

void write_vouchers(const fs::path& file, int lines) {
    const char* headers[] = {"日期", "凭证类型", "凭证号", "摘要", "科目代码", "科目名称", "借方", "贷方", "对方科目"};
    const char* summaries[] = {"收到货款", "支付供应商款项", "计提本月工资", "报销差旅费", "结转销售成本"};
    xl::Block block(lines + 1, 9);
    for (int c = 0; c < 9; ++c) block.at(1, c + 1) = xl::Value::of_text(headers[c]);
    const double first_day = *text::encode_date(2024, 1, 1);
    for (int i = 0; i < lines; ++i) {
        const double amount = (i % 9973) * 1.25 + 0.01;
        // Dates as typed: most are dates, some texts and yyyymmdd numbers.
        xl::Value date = xl::Value::of_date(first_day + i % 366);
        if (i % 10 == 1) date = xl::Value::of_text("2024-" + std::to_string(1 + i % 12) + "-" + std::to_string(1 + i % 28));
        if (i % 10 == 2) date = xl::Value::of_number(20240000 + (1 + i % 12) * 100 + 1 + i % 28);
        block.at(i + 2, 1) = date;
        block.at(i + 2, 2) = xl::Value::of_text("记");
        block.at(i + 2, 3) = xl::Value::of_text(std::to_string(i / 4 + 1));
        block.at(i + 2, 4) = xl::Value::of_text(std::string(summaries[i % 5]) + std::to_string(i % 500));
        block.at(i + 2, 5) = xl::Value::of_text(first_level_code(i % kFirstLevel) + "01");
        block.at(i + 2, 6) = xl::Value::of_text("明细科目");
        block.at(i + 2, 7) = i % 2 ? xl::Value::of_number(amount) : xl::Value();
        block.at(i + 2, 8) = i % 2 ? xl::Value() : xl::Value::of_number(amount);
        block.at(i + 2, 9) = xl::Value::of_text("银行存款");
    }
    save_sheet(file, "凭证表", block);
}

struct Measure {
    double seconds = 0;
    double cpu_seconds = 0;  // every thread's, user and system: less bound to the machine's load
    double peak_mb = 0;
};

// Runs work in a child process: its time (written back through a pipe)
// and its peak memory.
Measure in_child(const std::function<void()>& work) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const auto start = Clock::now();
        int code = 0;
        try {
            work();
        } catch (const std::exception& e) {
            std::cerr << "import_bench: " << e.what() << '\n';
            code = 1;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (write(fds[1], &seconds, sizeof seconds) != sizeof seconds) code = 1;
        _exit(code);
    }
    close(fds[1]);
    Measure m;
    const bool got = read(fds[0], &m.seconds, sizeof m.seconds) == sizeof m.seconds;
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("a measured step failed");
    m.peak_mb = usage.ru_maxrss / 1024.0;
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    m.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return m;
}

// The workbook layer alone: open the file and read the sheet's used range.
void plain_read(const fs::path& file) {
    xl::Application app;
    xl::Worksheet& sheet = app.workbooks().open(file).sheets()[1];
    const xl::Block block = sheet.used_range().values();
    if (block.rows() < 2) throw std::runtime_error("nothing read");
}

void import(const fs::path& file, const std::function<bool(engine::DGImport&)>& run) {
    auto messages = std::make_shared<ui::ScriptedServices>();
    ui::ServicesScope scope(messages);
    xl::Application app;
    app.workbooks().open(file);
    engine::DgSys registry(engine::apppath);
    registry.ReopenBusy();
    engine::DGImport importer(registry.record, &app);
    if (!run(importer)) throw std::runtime_error("the import failed: " + (messages->log().empty() ? std::string() : messages->log().back().text));
}

// The fastest of a few runs: a shared machine's load only ever adds time.
Measure best_of(int runs, const std::function<void()>& work) {
    Measure best = in_child(work);
    for (int i = 1; i < runs; ++i) {
        const Measure m = in_child(work);
        if (m.seconds < best.seconds) best = m;
    }
    return best;
}

void report(const char* what, const Measure& read, const Measure& imported) {
    std::printf("%s\n", what);
    std::printf("  plain read : %6.2f s   cpu %6.2f s   peak %6.0f MB\n", read.seconds, read.cpu_seconds, read.peak_mb);
    std::printf("  import     : %6.2f s   cpu %6.2f s   peak %6.0f MB   %.2fx the plain read (goal <= 2x, <= 20 s)\n",
                imported.seconds, imported.cpu_seconds, imported.peak_mb, imported.seconds / read.seconds);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const int balance_rows = argc > 1 ? std::stoi(argv[1]) : 20000;
        const int voucher_lines = argc > 2 ? std::stoi(argv[2]) : 1000000;
        const int runs = argc > 3 ? std::stoi(argv[3]) : 3;
        const fs::path dir = fs::temp_directory_path() / ("import_bench_" + std::to_string(getpid()));
        fs::create_directories(dir);
        engine::apppath = dir;
        const fs::path db_dir = fs::path(WPFORGE_SOURCE_DIR) / "resources" / "db";
        jet::create_database_from_script(dir / "dginfo.mdb", read_text(db_dir / "dginfo.sql"));
        jet::create_database_from_script(dir / "MB.DAT", read_text(db_dir / "project.sql"));
        {
            jet::Connection connection;
            connection.open("Data Source=" + (dir / "dginfo.mdb").string() + ";");
            connection.execute("insert into mb (mbid, MBNAME, MBPATH) values ('001', '新准则', '模板\\新准则')");
            auto messages = std::make_shared<ui::ScriptedServices>();
            ui::ServicesScope scope(messages);
            engine::DgSys registry(dir);
            engine::xminfo project;
            project.xmid = "0001";
            project.xmmc = "性能测试";
            project.mbid = "001";
            if (!registry.CreateProject(project)) throw std::runtime_error("no project");
        }
        const fs::path balance = dir / "balance.xlsx", vouchers = dir / "vouchers.xlsx";
        // Written in a child too: the measured children start small.
        const Measure written = in_child([&] {
            write_balance(balance, balance_rows);
            write_vouchers(vouchers, voucher_lines);
        });
        std::printf("files written in %.1f s: balance %.1f MB, vouchers %.1f MB\n", written.seconds,
                    fs::file_size(balance) / 1e6, fs::file_size(vouchers) / 1e6);

        std::printf("best of %d runs each\n", runs);
        const Measure balance_read = best_of(runs, [&] { plain_read(balance); });
        const Measure balance_import =
            best_of(runs, [&] { import(balance, [](engine::DGImport& i) { return i.ImportSevenColumn(); }); });
        report(("7-column balance table, " + std::to_string(balance_rows) + " rows").c_str(), balance_read,
               balance_import);
        const Measure voucher_read = best_of(runs, [&] { plain_read(vouchers); });
        const Measure voucher_import =
            best_of(runs, [&] { import(vouchers, [](engine::DGImport& i) { return i.ImportVouchers(); }); });
        report(("voucher sheet, " + std::to_string(voucher_lines) + " lines").c_str(), voucher_read, voucher_import);
        const Measure both_read{balance_read.seconds + voucher_read.seconds,
                                balance_read.cpu_seconds + voucher_read.cpu_seconds,
                                std::max(balance_read.peak_mb, voucher_read.peak_mb)};
        const Measure both_import{balance_import.seconds + voucher_import.seconds,
                                  balance_import.cpu_seconds + voucher_import.cpu_seconds,
                                  std::max(balance_import.peak_mb, voucher_import.peak_mb)};
        report("both: the balance table, then the vouchers", both_read, both_import);
        fs::remove_all(dir);
    } catch (const std::exception& e) {
        std::cerr << "import_bench: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
