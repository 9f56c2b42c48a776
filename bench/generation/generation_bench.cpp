// The main road's later steps on books that tools/demodata writes: the
// balance table and vouchers imported into a project, 第四步's confirmation
// of the mapping, the sample drawn and every paper generated, beside a plain
// open and save of the papers it generated.
//
//   generation_bench BOOKS.xlsx FOLDER
//
// FOLDER keeps the project: a later run on the same folder imports nothing
// and generates the papers anew over the ones there. The sample is drawn
// with a fixed seed, so two runs on the same books write the same papers.
//
// Every measure is one line "name<TAB>value" (bench/run reads them):
//   confirmation  seconds of the confirmation
//   generation    seconds of GenerateAll
//   plain         seconds of opening and saving the generated papers
// Other lines are for people.

#include "engine/importer.h"
#include "engine/project_info.h"
#include "engine/project_worker.h"
#include "jet/jet.h"
#include "ui/scripted.h"
#include "xl/xl.h"

#include <algorithm>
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

void import_books(engine::xminfo& project, const fs::path& books) {
    xl::Application app;
    app.workbooks().open(books);
    {
        engine::DGImport balances(project, &app);
        balances.ImportSevenColumn();
        project.kmlen = balances.GetProject().kmlen;  // the voucher import needs it
    }
    engine::DGImport(project, &app).ImportVouchers();
}

std::vector<fs::path> workbooks_in(const fs::path& folder) {
    std::vector<fs::path> books;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".xlsx") books.push_back(entry.path());
    std::sort(books.begin(), books.end());
    return books;
}

// Every generated paper opened, saved elsewhere and closed.
double plain_open_and_save(const std::vector<fs::path>& papers, const fs::path& out) {
    fs::remove_all(out);
    fs::create_directories(out);
    xl::Application app;
    const auto t = std::chrono::steady_clock::now();
    for (const fs::path& paper : papers) {
        xl::Workbook& book = app.workbooks().open(paper);
        book.save_as(out / paper.filename());
        book.close();
    }
    return seconds_since(t);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: generation_bench BOOKS.xlsx FOLDER\n");
        return 2;
    }
    const fs::path books = fs::absolute(argv[1]);
    const fs::path folder = fs::absolute(argv[2]);
    const fs::path database = folder / "项目" / "dg.mdb";
    const bool reuse = fs::exists(database);
    if (!reuse) {
        fs::remove_all(folder);
        fs::create_directories(folder / "项目");
        fs::copy_file(fs::path(WPFORGE_ADDIN_DIR) / "MB.DAT", database);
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
        import_books(project, books);
        std::printf("books imported in %.2f s\n", seconds_since(t));
    }
    engine::DgHandle worker(project);
    std::printf("project: %lld balance rows, %lld voucher lines, %lld mapping rows\n",
                count(worker.Connection(), "select count(*) from DG7"),
                count(worker.Connection(), "select count(*) from 凭证表"),
                count(worker.Connection(), "select count(*) from 项目对应关系"));

    t = std::chrono::steady_clock::now();
    worker.ConfirmMapping();
    std::printf("confirmation\t%.3f\n", seconds_since(t));

    worker.Connection().seed_random(20231231);
    t = std::chrono::steady_clock::now();
    worker.SampleVouchers();
    std::printf("sample drawn in %.2f s\n", seconds_since(t));

    xl::Application excel;
    worker.ExcelApp = &excel;
    messages->clear_log();
    t = std::chrono::steady_clock::now();
    worker.GenerateAll();
    const double generation = seconds_since(t);
    std::printf("generation\t%.3f\n", generation);

    const std::vector<fs::path> papers = workbooks_in(project.path);
    const double plain = plain_open_and_save(papers, folder / "plain");
    std::printf("plain\t%.3f\n", plain);
    std::printf("%zu papers, GenerateAll %.2f times their plain open and save\n", papers.size(), generation / plain);
    std::printf("messages during generation: %zu%s%s\n", messages->log().size(),
                messages->log().empty() ? "" : ", first: ",
                messages->log().empty() ? "" : messages->log().front().text.c_str());
    return 0;
}
