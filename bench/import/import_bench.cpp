// The imports beside the workbook layer's open of the same book: the
// demonstration ledger grown to 20,000 balance rows and 1,000,000 voucher
// lines (the book `demodata --accounts 20000 --lines 1000000` writes),
// opened alone, and opened then imported (the 7-column balance table, then
// the vouchers). Every measured step runs in a child process of its own,
// so that its peak memory is its own.
//
//   import_bench [BOOKS_DIR] [RUNS]   (defaults: a temporary folder, 3 runs)
//
// The book is BOOKS_DIR/ledger-20000-1000000.xlsx, written there first
// when missing. Besides the report, one line a script reads:
//   result<TAB>open+import vs open<TAB><= 1.6x<TAB>SECONDS vs SECONDS<TAB>RATIO

#include "../ledger_book.h"
#include "engine/importer.h"
#include "engine/project_registry.h"
#include "jet/jet.h"
#include "ui/scripted.h"
#include "xl/xl.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

constexpr int kAccounts = 20000;
constexpr long long kLines = 1000000;
constexpr double kGoal = 1.6;

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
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

// The fastest of a few runs: a shared machine's load only ever adds time.
Measure best_of(int runs, const std::function<void()>& work) {
    Measure best = in_child(work);
    for (int i = 1; i < runs; ++i) {
        const Measure m = in_child(work);
        if (m.seconds < best.seconds) best = m;
    }
    return best;
}

void open_alone(const fs::path& book) {
    xl::Application app;
    app.workbooks().open(book);
}

void open_and_import(const fs::path& book) {
    auto messages = std::make_shared<ui::ScriptedServices>();
    ui::ServicesScope scope(messages);
    xl::Application app;
    app.workbooks().open(book);
    engine::DgSys registry(engine::apppath);
    registry.ReopenBusy();
    engine::DGImport importer(registry.record, &app);
    if (!importer.ImportSevenColumn() || !importer.ImportVouchers())
        throw std::runtime_error("the import failed: " +
                                 (messages->log().empty() ? std::string() : messages->log().back().text));
}

// A project to import into, in the folder of the registry.
void make_project(const fs::path& dir) {
    const fs::path db_dir = fs::path(WPFORGE_SOURCE_DIR) / "resources" / "db";
    jet::create_database_from_script(dir / "dginfo.mdb", read_text(db_dir / "dginfo.sql"));
    jet::create_database_from_script(dir / "MB.DAT", read_text(db_dir / "project.sql"));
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

void print(const char* what, const Measure& m) {
    std::printf("  %-12s %6.2f s   cpu %6.2f s   peak %6.0f MB\n", what, m.seconds, m.cpu_seconds, m.peak_mb);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const fs::path work = fs::temp_directory_path() / ("import_bench_" + std::to_string(getpid()));
        const fs::path books = argc > 1 ? fs::path(argv[1]) : work;
        const int runs = argc > 2 ? std::stoi(argv[2]) : 3;
        fs::create_directories(work);
        // Written in a child: the measured children start small.
        in_child([&] { bench::ledger_book(books, kAccounts, kLines); });
        const fs::path book = bench::ledger_book(books, kAccounts, kLines);
        engine::apppath = work;
        make_project(work);

        std::printf("%s (%.1f MB), best of %d runs\n", book.string().c_str(), fs::file_size(book) / 1e6, runs);
        const Measure opened = best_of(runs, [&] { open_alone(book); });
        const Measure imported = best_of(runs, [&] { open_and_import(book); });
        print("open", opened);
        print("open+import", imported);
        const double ratio = imported.seconds / opened.seconds;
        std::printf("result\topen+import vs open\t<= %.1fx\t%.2f s vs %.2f s\t%.2fx\n", kGoal, imported.seconds,
                    opened.seconds, ratio);
        fs::remove_all(work);
    } catch (const std::exception& e) {
        std::cerr << "import_bench: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
