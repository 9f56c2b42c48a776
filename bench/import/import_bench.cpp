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
// when missing. The project's databases are the shipped ones (their seed
// rows included), so that the lines take their paper codes as a user's do.
// Two floors of the import's writes are measured too, each the same voucher
// lines in one transaction through the write-ahead log with the large page
// cache as the import writes, the index built afterwards with the small
// cache the import builds it with, and no workbook: copied by SQLite alone
// (INSERT ... SELECT from the imported project: no value crosses to a
// program), and put in as a program does by the plainest means (the lines
// held in memory, each bound to one prepared insert). Besides the report,
// lines a script reads:
//   result<TAB>WHAT<TAB>GOAL<TAB>MEASURED<TAB>RATIO

#include "../ledger_book.h"
#include "engine/importer.h"
#include "engine/project_registry.h"
#include "engine/project_info.h"
#include "jet/jet.h"
#include "ui/scripted.h"
#include "xl/xl.h"

#include <sqlite3.h>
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
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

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
// Before each, unmeasured, prepare sets up what the run starts from.
Measure best_of(int runs, const std::function<void()>& work, const std::function<void()>& prepare = [] {}) {
    prepare();
    Measure best = in_child(work);
    for (int i = 1; i < runs; ++i) {
        prepare();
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

void sql(sqlite3* db, const std::string& statement) {
    char* error = nullptr;
    if (sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "sqlite";
        sqlite3_free(error);
        throw std::runtime_error(message + ": " + statement);
    }
}

constexpr const char* kVoucherColumns[] = {"xmid", "日期", "凭证类型", "凭证编号", "摘要", "科目编码",
                                           "科目名称", "借方", "贷方", "对方科目", "年份", "月份",
                                           "一级编码", "全凭证号", "一级名称", "dgcode"};

std::string voucher_columns() {
    std::string columns;
    for (const char* c : kVoucherColumns) columns += std::string(columns.empty() ? "" : ", ") + "\"" + c + "\"";
    return columns;
}

// An emptied copy of the imported project, set up as the import's
// connection is, inside the load's transaction with its index dropped.
sqlite3* emptied_copy(const fs::path& imported, const fs::path& copy) {
    fs::copy_file(imported, copy, fs::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    if (sqlite3_open(copy.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + copy.string());
    sql(db, "PRAGMA journal_mode=WAL");
    sql(db, "PRAGMA synchronous=NORMAL");
    sql(db, "PRAGMA journal_size_limit=67108864");
    sql(db, "PRAGMA threads=4");
    sql(db, "DELETE FROM 凭证表");
    return db;
}

void begin_load(sqlite3* db) {
    sql(db, "BEGIN IMMEDIATE");
    sql(db, "PRAGMA cache_size=-262144");
    sql(db, "DROP INDEX 凭证表底稿");
}

// The index built as the import builds it, and the load committed.
void index_and_commit(sqlite3* db) {
    sql(db, "PRAGMA cache_spill=-262144");
    sql(db, "PRAGMA cache_size=-2048");
    sql(db, "CREATE INDEX \"凭证表底稿\" ON \"凭证表\" (\"dgcode\" COLLATE NOCASE, \"年份\" COLLATE NOCASE, "
            "\"月份\" COLLATE NOCASE, \"抽凭标志\" COLLATE NOCASE)");
    sql(db, "PRAGMA cache_size=-262144");
    sql(db, "COMMIT");
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The voucher lines of the imported project copied into an emptied copy of
// it by SQLite alone, no value crossing to the program; returns the seconds
// of the copy.
double copy_floor(const fs::path& imported, const fs::path& copy) {
    sqlite3* db = emptied_copy(imported, copy);
    sql(db, "ATTACH DATABASE '" + imported.string() + "' AS src");
    const auto start = Clock::now();
    begin_load(db);
    const std::string columns = voucher_columns();
    sql(db, "INSERT INTO main.凭证表 (" + columns + ") SELECT " + columns + " FROM src.凭证表 ORDER BY id");
    index_and_commit(db);
    const double seconds = seconds_since(start);
    sqlite3_close(db);
    return seconds;
}

// The same lines as a program puts them in by the plainest means: held in
// memory first (read before the clock starts), then each line's values
// bound to one prepared insert, a line a step; returns the seconds of the
// load.
double bound_floor(const fs::path& imported, const fs::path& copy) {
    std::vector<sqlite3_value*> values;
    {
        sqlite3* src = nullptr;
        sqlite3_open(imported.c_str(), &src);
        sqlite3_stmt* read = nullptr;
        if (sqlite3_prepare_v2(src, ("SELECT " + voucher_columns() + " FROM 凭证表 ORDER BY id").c_str(), -1, &read,
                               nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(src));
        while (sqlite3_step(read) == SQLITE_ROW)
            for (int i = 0; i < int(std::size(kVoucherColumns)); ++i)
                values.push_back(sqlite3_value_dup(sqlite3_column_value(read, i)));
        sqlite3_finalize(read);
        sqlite3_close(src);
    }
    sqlite3* db = emptied_copy(imported, copy);
    const auto start = Clock::now();
    begin_load(db);
    std::string marks;
    for (std::size_t i = 1; i <= std::size(kVoucherColumns); ++i) marks += (i > 1 ? ", ?" : "?") + std::to_string(i);
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, ("INSERT INTO 凭证表 (" + voucher_columns() + ") VALUES (" + marks + ")").c_str(), -1,
                           &insert, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    const std::size_t columns = std::size(kVoucherColumns);
    for (std::size_t row = 0; row < values.size(); row += columns) {
        for (std::size_t i = 0; i < columns; ++i) sqlite3_bind_value(insert, int(i) + 1, values[row + i]);
        if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    index_and_commit(db);
    const double seconds = seconds_since(start);
    sqlite3_close(db);
    for (sqlite3_value* value : values) sqlite3_value_free(value);
    return seconds;
}

// A shipped database's script as the build runs it: the schema, then the
// seed scripts in name order.
std::string shipped_script(const std::string& name) {
    const fs::path db_dir = fs::path(WPFORGE_SOURCE_DIR) / "resources" / "db";
    std::vector<fs::path> seeds;
    for (const auto& entry : fs::directory_iterator(db_dir / "seed" / name))
        if (entry.path().extension() == ".sql") seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());
    std::string script = read_text(db_dir / (name + ".sql")) + "\n";
    for (const fs::path& seed : seeds) script += read_text(seed) + "\n";
    return script;
}

// A project to import into, in the folder of the registry.
void make_project(const fs::path& dir) {
    jet::create_database_from_script(dir / "dginfo.mdb", shipped_script("dginfo"));
    jet::create_database_from_script(dir / "MB.DAT", shipped_script("project"));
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
        const fs::path project_db = [&] {
            engine::DgSys registry(work);
            registry.ReopenBusy();
            return engine::project_database(registry.record.path);
        }();
        // Every import goes into the new project as a user's first one does,
        // not over the lines of the run before.
        const fs::path empty_project = work / "empty.mdb";
        fs::copy_file(project_db, empty_project);
        const auto renew_project = [&] {
            for (const char* log : {"-wal", "-shm"}) fs::remove(project_db.string() + log);
            fs::copy_file(empty_project, project_db, fs::copy_options::overwrite_existing);
        };
        const Measure opened = best_of(runs, [&] { open_alone(book); });
        const Measure imported = best_of(runs, [&] { open_and_import(book); }, renew_project);
        double copied = 1e9, bound = 1e9;
        for (int i = 0; i < runs; ++i) {
            copied = std::min(copied, copy_floor(project_db, work / "floor.mdb"));
            bound = std::min(bound, bound_floor(project_db, work / "floor.mdb"));
        }
        print("open", opened);
        print("open+import", imported);
        std::printf("  %-12s %6.2f s   the voucher lines copied by SQLite alone\n", "copy floor", copied);
        std::printf("  %-12s %6.2f s   the voucher lines bound into an insert from memory\n", "bound floor", bound);
        const auto ratio = [&](double seconds) { return (opened.seconds + seconds) / opened.seconds; };
        std::printf("result\topen+import vs open\t<= %.1fx\t%.2f s vs %.2f s\t%.2fx\n", kGoal, imported.seconds,
                    opened.seconds, imported.seconds / opened.seconds);
        std::printf("result\topen+copy floor vs open\t-\t%.2f s vs %.2f s\t%.2fx\n", opened.seconds + copied,
                    opened.seconds, ratio(copied));
        std::printf("result\topen+bound floor vs open\t-\t%.2f s vs %.2f s\t%.2fx\n", opened.seconds + bound,
                    opened.seconds, ratio(bound));
        // The measures bench/run collects.
        std::printf("import-ratio\t%.2f\nimport-copy-floor-ratio\t%.2f\nimport-bound-floor-ratio\t%.2f\n",
                    imported.seconds / opened.seconds, ratio(copied), ratio(bound));
        fs::remove_all(work);
    } catch (const std::exception& e) {
        std::cerr << "import_bench: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
