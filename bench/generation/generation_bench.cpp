// Working-paper generation speed: the demonstration books imported into a
// project, its voucher lines multiplied to 1,000,000, a sample drawn and
// every paper of the template set generated, beside a plain open and save
// of the same templates in the same run.
//
//   generation_bench [lines] [folder]
//
// A folder given is kept afterwards, for a look at the project and papers;
// given again, its project is generated anew without being rebuilt.

#include "demo_ledger.h"
#include "engine/importer.h"
#include "engine/project_info.h"
#include "engine/project_worker.h"
#include "jet/jet.h"
#include "ui/scripted.h"
#include "xl/xl.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kTemplates = fs::path(WPFORGE_ADDIN_DIR) / "底稿模板" / "企业会计准则";

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

long long count(jet::Connection connection, const std::string& select) {
    jet::Query query(std::move(connection));
    query.add(select);
    query.open();
    return query.field(std::size_t{0}).as_integer();
}

void run(jet::Connection connection, const std::string& statement) {
    jet::Query query(std::move(connection));
    query.add(statement);
    query.exec_sql();
}

// The demonstration books imported, the voucher lines doubled until there
// are enough and cut to the number asked for, and every paper of the set
// given a mapping row so that every template is generated.
void make_project(engine::xminfo& project, const fs::path& folder, long long lines) {
    demo::write_workbook(demo::make_ledger({}), folder / "books.xlsx");
    xl::Application app;
    app.workbooks().open(folder / "books.xlsx");
    {
        engine::DGImport balances(project, &app);
        balances.ImportSevenColumn();
        project.kmlen = balances.GetProject().kmlen;  // the voucher import needs it
    }
    engine::DGImport(project, &app).ImportVouchers();

    jet::Connection connection;
    connection.open("Data Source=" + engine::project_database(project.path).string() + ";");
    const std::string columns =
        "xmid, 日期, 年份, 月份, 凭证类型, 凭证编号, 内编号, 科目编码, 科目名称, 摘要, 借方, 贷方, 对方科目, 全凭证号, "
        "一级编码, 一级名称, 二级代码, dgcode";
    while (count(connection, "select count(*) from 凭证表") < lines)
        run(connection, "insert into 凭证表 (" + columns + ") select " + columns + " from 凭证表");
    run(connection, "delete from 凭证表 where id > (select min(id) from 凭证表) + " + std::to_string(lines - 1));
    run(connection,
        "insert into 项目对应关系 (xmid, 代码, 科目名称, 借贷方向, 底稿名称) select '0001', 顺序号, 底稿名称, '借', "
        "底稿名称 from dgfileinfo where mbid='001' and not 底稿名称 in (select 底稿名称 from 项目对应关系)");
}

// Every paper's template opened, saved under its name elsewhere and closed.
double plain_open_and_save(const std::vector<std::string>& papers, const fs::path& out) {
    fs::create_directories(out);
    xl::Application app;
    const auto t = std::chrono::steady_clock::now();
    for (const std::string& paper : papers) {
        xl::Workbook& book = app.workbooks().open(kTemplates / paper);
        book.save_as(out / paper);
        book.close();
    }
    return seconds_since(t);
}

}  // namespace

int main(int argc, char** argv) {
    const long long lines = argc > 1 ? std::stoll(argv[1]) : 1'000'000;
    const fs::path folder =
        argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / ("generation-bench-" + std::to_string(::getpid()));
    const bool reuse = argc > 2 && fs::exists(folder / "项目" / "dg.mdb");
    if (!reuse) {
        fs::remove_all(folder);
        fs::create_directories(folder / "项目");
        fs::copy_file(fs::path(WPFORGE_ADDIN_DIR) / "MB.DAT", folder / "项目" / "dg.mdb");
    }
    auto messages = std::make_shared<ui::ScriptedServices>();
    ui::ServicesScope scope{messages};
    engine::apppath = folder;

    engine::xminfo project;
    project.xmid = "0001";
    project.xmmc = "项目";
    project.dwmc = "演示精密机械有限公司";
    project.path = (folder / "项目").string();
    project.mbid = "001";
    project.mbPATH = kTemplates.string();
    project.endrq = 45291;  // 2023-12-31

    auto t = std::chrono::steady_clock::now();
    if (reuse) {
        jet::Connection connection;
        connection.open("Data Source=" + engine::project_database(project.path).string() + ";");
        project.kmlen = int(count(connection, "select min(len(trim(代码))) from DG7"));
    } else {
        make_project(project, folder, lines);
    }
    engine::DgHandle worker(project);
    if (!reuse) {
        worker.ConfirmMapping();
        worker.SampleVouchers();
    }
    const long long voucher_lines = count(worker.Connection(), "select count(*) from 凭证表");
    std::printf("project of %lld voucher lines built, mapped and sampled in %.2f s\n", voucher_lines, seconds_since(t));

    std::vector<std::string> papers;
    for (const std::string& line : worker.PaperList()) papers.push_back(line.substr(0, line.find("  >>")));

    const double plain = plain_open_and_save(papers, folder / "plain");
    xl::Application excel;
    worker.ExcelApp = &excel;
    messages->clear_log();
    t = std::chrono::steady_clock::now();
    worker.GenerateAll();
    const double generation = seconds_since(t);

    std::printf("papers: %zu (every paper of the template set)\n", papers.size());
    std::printf("plain open and save of the templates: %.2f s\n", plain);
    std::printf("GenerateAll: %.2f s, %.2f times the plain open and save (goal: 3 times or less, 15 s or less)\n",
                generation, generation / plain);
    std::printf("messages during generation: %zu%s%s\n", messages->log().size(),
                messages->log().empty() ? "" : ", first: ",
                messages->log().empty() ? "" : messages->log().front().text.c_str());
    if (argc <= 2) fs::remove_all(folder);
    return 0;
}
