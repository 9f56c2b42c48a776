#include "engine/generation.h"
#include "engine/project_worker.h"
#include "engine/sheet_fillers.h"
#include "text/text.h"
#include "xl/xl.h"

#include <algorithm>

namespace engine {

namespace {

// The papers of the project: one row per paper named in the mapping.
constexpr std::string_view kPapers = "SELECT * FROM A对应底稿 where  trim(底稿名称)<>\"\"";

struct PaperRow {
    std::string name;
    std::string direction;
    bool monthly = false;
};

std::vector<PaperRow> project_papers(jet::Connection connection) {
    jet::Query query(std::move(connection));
    query.add(kPapers);
    query.open();
    std::vector<PaperRow> papers;
    for (; !query.eof(); query.next())
        papers.push_back({query.as_string("底稿名称"), text::trim(query.as_string("借贷方向")),
                          query.as_integer("bzf") != 0});
    return papers;
}

// Whether the paper's detail sheet is by month, in the project's template
// set (another set may list a paper of the same name otherwise).
bool monthly_paper(jet::Connection connection, const std::string& paper, const std::string& mbid) {
    jet::Query query(std::move(connection));
    query.add("select iseachmonth from dgfileinfo where trim(底稿名称)=:dgmc and mbid=:mbid");
    query.set_param("dgmc", paper);
    query.set_param("mbid", mbid);
    query.open();
    return !query.eof() && query.as_boolean("iseachmonth");
}

}  // namespace

void DgHandle::GenerateAll() {
    if (!connection_.is_open() || !ExcelApp) return;
    MarkAuditedRows();
    // The monthly flags of the project's template set reach the mapping
    // rows, which the paper list reads.
    jet::Query update(connection_);
    update.add(
        "update 项目对应关系 a ,dgfileinfo b set  a.iseachmonth=b.iseachmonth   where "
        "(trim(A.底稿名称)=trim(b.底稿名称))  and b.mbid=:mbid");
    update.set_param("mbid", project_.mbid);
    update.exec_sql();
    const std::vector<PaperRow> papers = project_papers(connection_);
    GenerationRun run(project_, *ExcelApp, connection_, Generator::all);
    std::vector<std::string> names;
    for (const PaperRow& paper : papers) names.push_back(paper.name);
    run.ReadAhead(names, std::any_of(papers.begin(), papers.end(), [](const PaperRow& paper) { return paper.monthly; }));
    for (const PaperRow& paper : papers) run.Paper(paper.name, paper.direction, paper.monthly);
}

void DgHandle::GenerateSelected(const std::vector<std::string>& lines) {
    if (!connection_.is_open() || !ExcelApp) return;
    MarkAuditedRows();
    GenerationRun run(project_, *ExcelApp, connection_, Generator::selected);
    for (const std::string& line : lines) {
        const std::string paper = PaperOfLine(line);
        if (paper.empty()) continue;
        // The stored direction, whatever the line shows.
        run.Paper(paper, StoredPaperDirection(connection_, paper), monthly_paper(connection_, paper, project_.mbid));
    }
}

std::vector<std::string> DgHandle::PaperList() {
    std::vector<std::string> lines;
    if (!connection_.is_open()) return lines;
    for (const PaperRow& paper : project_papers(connection_)) lines.push_back(PaperLine(paper.name, paper.direction));
    return lines;
}

bool DgHandle::SheetExists(std::string_view name) const {
    if (!ExcelApp || !ExcelApp->has_active_workbook()) return false;
    return FindSheet(ExcelApp->active_workbook(), name) != nullptr;
}

}  // namespace engine
