// Voucher sampling speed: a project of 1,000,000 voucher lines over 40
// working papers, sampled twice (the second run also clears the first
// run's marks).
//
//   sampling_bench [lines] [folder]

#include "engine/project_worker.h"
#include "jet/jet.h"
#include "ui/scripted.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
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

}  // namespace

int main(int argc, char** argv) {
    const long long lines = argc > 1 ? std::stoll(argv[1]) : 1'000'000;
    const fs::path folder =
        argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / ("sampling-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto messages = std::make_shared<ui::ScriptedServices>();
    ui::ServicesScope scope{messages};

    auto t = std::chrono::steady_clock::now();
    make_project(folder / "dg.mdb", lines);
    std::printf("project of %lld voucher lines over %d papers built in %.2f s\n", lines, kPapers, seconds_since(t));

    engine::xminfo project;
    project.xmid = "0001";
    project.path = folder.string();
    engine::DgHandle worker(project);
    for (int run = 1; run <= 2; ++run) {
        t = std::chrono::steady_clock::now();
        const std::clock_t c = std::clock();
        worker.SampleVouchers();
        std::printf("SampleVouchers run %d: %.2f s, processor %.2f s (goal 3 s or less)\n", run, seconds_since(t),
                    cpu_seconds_since(c));
    }
    std::printf("抽凭表 rows: %lld, marked lines: %lld, last message: %s\n",
                count(folder / "dg.mdb", "select count(*) from 抽凭表"),
                count(folder / "dg.mdb", "select count(*) from 凭证表 where 抽凭标志"),
                messages->log().empty() ? "(none)" : messages->log().back().text.c_str());
    fs::remove_all(folder);
    return 0;
}
