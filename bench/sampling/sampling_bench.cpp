// Voucher sampling on a project of 1,000,000 voucher lines over 40
// working papers: its time, and its peak memory above what the process held
// before it (each draw runs in a process of its own). Sampled twice: the
// second run also clears the first run's marks.
//
//   sampling_bench [lines] [folder]
//
// The measures are lines "name<TAB>value" (bench/run reads them), the
// larger of the two runs:
//   sampling         seconds
//   sampling-memory  MB of peak memory above the process's own: its heap,
//                    not the database file's pages the connection maps
//                    (the kernel drops those as it needs)
#include "engine/project_worker.h"
#include "jet/jet.h"
#include "ui/scripted.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kPapers = 40;

std::string paper_code(long long i) {
    std::string code = "Z" + std::to_string(i % kPapers + 10);
    return i % 7 == 0 ? " " + code + " " : code;  // some codes carry blanks
}

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Processor time beside the wall clock: on a busy machine the wall clock
// also counts the time other programs held the processors.
double cpu_seconds_since(std::clock_t c) { return static_cast<double>(std::clock() - c) / CLOCKS_PER_SEC; }

// A figure of /proc/self/status in MB ("VmHWM", "RssAnon").
double status_mb(std::string_view field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
    return 0;
}

// The highest anonymous resident memory (the heap, not the pages of the
// database file the connection maps) while work runs, watched every
// millisecond.
template <typename Work>
double peak_anonymous_mb(Work work) {
    std::atomic<bool> done = false;
    double peak = status_mb("RssAnon");
    std::thread watch([&] {
        while (!done) {
            peak = std::max(peak, status_mb("RssAnon"));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    work();
    done = true;
    watch.join();
    return std::max(peak, status_mb("RssAnon"));
}

void make_project(const fs::path& file, long long lines) {
    std::ifstream in(fs::path(WPFORGE_SOURCE_DIR) / "resources" / "db" / "project.sql", std::ios::binary);
    std::stringstream schema;
    schema << in.rdbuf();
    jet::create_database_from_script(file, schema.str());
    jet::Connection connection;
    connection.open("Data Source=" + file.string() + ";");
    jet::Appender mapping(connection, "项目对应关系", {"xmid", "代码", "科目名称", "dgcode"});
    for (int p = 0; p < kPapers; ++p) {
        std::vector<jet::Value> row = {"0001", std::to_string(1000 + p), "科目" + std::to_string(p), paper_code(p)};
        mapping.append(row);
    }
    mapping.finish();
    jet::Appender vouchers(connection, "凭证表", {"xmid", "科目编码", "一级编码", "摘要", "借方", "贷方", "dgcode"});
    for (long long i = 0; i < lines; ++i) {
        const std::string code = std::to_string(1000 + i % kPapers);
        const bool debit = i % 2 == 0;
        const double amount = static_cast<double>((i * 7919) % 100000) / 100.0;
        std::vector<jet::Value> row = {"0001",
                                       code + "01",
                                       code,
                                       "摘要" + std::to_string(i),
                                       debit ? jet::Value(amount) : jet::Value(),
                                       debit ? jet::Value() : jet::Value(amount),
                                       paper_code(i)};
        vouchers.append(row);
    }
    vouchers.finish();
}

long long count(const fs::path& file, const std::string& select) {
    jet::Connection connection;
    connection.open("Data Source=" + file.string() + ";");
    jet::Query query(connection);
    query.add(select);
    query.open();
    return query.field(std::size_t{0}).as_integer();
}

// One draw in this process, on the project in folder: prints the seconds,
// the processor seconds, the MB of anonymous memory it added at its peak,
// and those of the peak resident memory with the mapped database pages.
int sample(const fs::path& folder) {
    auto messages = std::make_shared<ui::ScriptedServices>();
    ui::ServicesScope scope{messages};
    engine::xminfo project;
    project.xmid = "0001";
    project.path = folder.string();
    engine::DgHandle worker(project);
    const double own_anonymous = status_mb("RssAnon"), own_peak = status_mb("VmHWM");
    const auto t = std::chrono::steady_clock::now();
    const std::clock_t c = std::clock();
    const double anonymous = peak_anonymous_mb([&] { worker.SampleVouchers(); });
    std::printf("%.3f %.3f %.1f %.1f %s\n", seconds_since(t), cpu_seconds_since(c), anonymous - own_anonymous,
                status_mb("VmHWM") - own_peak,
                messages->log().empty() ? "(none)" : messages->log().back().text.c_str());
    return 0;
}

struct Run {
    double seconds = 0, cpu = 0, memory = 0, resident = 0;
    std::string message;
};

Run sample_in_child(const fs::path& folder) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::execl("/proc/self/exe", "sampling_bench", "--sample", folder.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the draw failed: " + text);
    Run run;
    std::istringstream in(text);
    in >> run.seconds >> run.cpu >> run.memory >> run.resident;
    std::getline(in >> std::ws, run.message);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--sample") return sample(argv[2]);
    const long long lines = argc > 1 ? std::stoll(argv[1]) : 1'000'000;
    const fs::path folder =
        argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / ("sampling-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);

    auto t = std::chrono::steady_clock::now();
    make_project(folder / "dg.mdb", lines);
    std::printf("project of %lld voucher lines over %d papers built in %.2f s\n", lines, kPapers, seconds_since(t));

    Run worst;
    for (int run = 1; run <= 2; ++run) {
        const Run r = sample_in_child(folder);
        std::printf("SampleVouchers run %d: %.2f s, processor %.2f s, peak memory above the process's own: %.1f MB "
                    "(%.1f MB with the database pages it maps)\n",
                    run, r.seconds, r.cpu, r.memory, r.resident);
        worst.seconds = std::max(worst.seconds, r.seconds);
        worst.memory = std::max(worst.memory, r.memory);
        worst.message = r.message;
    }
    std::printf("抽凭表 rows: %lld, marked lines: %lld, last message: %s\n",
                count(folder / "dg.mdb", "select count(*) from 抽凭表"),
                count(folder / "dg.mdb", "select count(*) from 凭证表 where 抽凭标志"), worst.message.c_str());
    std::printf("sampling\t%.3f\n", worst.seconds);
    std::printf("sampling-memory\t%.1f\n", worst.memory);
    fs::remove_all(folder);
    return 0;
}
