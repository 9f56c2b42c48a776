// The work area's generation of working papers: the add-in's fillers on
// the ledger's project, one paper after the other, the first failure
// ending the run.

#include "ledger/work_area.h"

#include "engine/generation.h"
#include "engine/mapping.h"
#include "engine/sheet_fillers.h"
#include "engine/sheet_helpers.h"
#include "text/text.h"
#include "xl/xl.h"

#include <filesystem>
#include <stdexcept>

namespace ledger {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kEntryMark = ">>";

// Which filler takes a sheet, by its name; a sheet may pass several tests
// and is then filled by each, in this order.
enum class Filler { audited, detail, check, cutoff };

struct SheetTest {
    Filler filler;
    bool exact;  // the trimmed name is the word; else the name holds it
    std::string_view word;
};

constexpr SheetTest kSheetTests[] = {
    {Filler::audited, true, "审定表"},
    {Filler::detail, false, "明细表"},
    {Filler::check, true, "检查情况表"},
    {Filler::cutoff, false, "截止测试"},
};

bool passes(const SheetTest& test, const std::string& name) {
    return test.exact ? text::trim(name) == test.word : name.find(test.word) != std::string::npos;
}

// The fillers of one run, sharing the work area's query.
struct Fillers {
    Fillers(const engine::xminfo& project, xl::Application& excel, jet::Query& query)
        : audited(project, excel, query), detail(project, excel, query), check(project, excel, query),
          cutoff(project, excel, query) {}

    engine::MDBto_sheet& of(Filler kind) {
        switch (kind) {
            case Filler::audited: return audited;
            case Filler::detail: return detail;
            case Filler::check: return check;
            case Filler::cutoff: break;
        }
        return cutoff;
    }

    engine::MDBto_SDBsheet audited;
    engine::MDBto_MXBsheet detail;
    engine::MDBto_checksheet check;
    engine::MDBto_cuteoffsheet cutoff;
};

// The paper's DGFILEINFO row asks for a column per month.
bool is_monthly(jet::Query& query, const std::string& name) {
    query.close();
    query.clear();
    query.set_param_check(true);
    query.add("select  (底稿名称) as 底稿名称,(iseachmonth) as bzf from DGFILEINFO  ");
    query.add(" where (trim(底稿名称)=:name) ");
    query.set_param("name", name);
    query.open();
    const bool monthly = !query.eof() && query.as_boolean("bzf");
    query.close();
    return monthly;
}

void fill(Fillers& fillers, Filler kind, bool monthly) {
    engine::MDBto_sheet& filler = fillers.of(kind);
    if (kind == Filler::detail) engine::OpenDetail(fillers.detail, monthly);
    else filler.OpenData();
    filler.FillSheet();
}

}  // namespace

int dgWorkArea::FirstLevelLength() {
    jet::Query query(connection_);
    try {
        query.add("delete from dg7 where   len(trim(代码))=0  ");
        query.exec_sql();
        query.clear();
        query.add("select min(len(代码)) as zdlen from dg7 ");
        query.add(" WHERE xmid=:xmid  and len(代码)>0");
        query.set_param("xmid", text::trim(project_.xmid));
        query.open();
    } catch (const jet::Error&) {
        return -1;
    }
    project_.kmlen = int(query.as_integer("zdlen"));
    return project_.kmlen;
}

void dgWorkArea::MarkAuditedRows() {
    FirstLevelLength();
    engine::MarkAuditedRows(connection_, project_.kmlen);
}

void dgWorkArea::GenerateSelected(const std::vector<std::string>& entries) {
    if (!ExcelApp) throw std::logic_error("dgWorkArea::GenerateSelected without an application");
    xl::Application& excel = *ExcelApp;
    fs::create_directories(text::stored_path(project_.path));
    MarkAuditedRows();
    jet::Query query(connection_);
    Fillers fillers(project_, excel, query);
    xl::AlertsOff alerts(excel);
    for (const std::string& entry : entries) {
        const std::size_t mark = entry.find(kEntryMark);
        const std::string name = engine::PaperOfLine(entry);
        const std::string direction =
            mark == std::string::npos ? std::string() : text::trim(entry.substr(mark + kEntryMark.size()));
        if (!engine::IsPlainFileName(name)) throw std::runtime_error("底稿名称不能用作文件名：" + name);
        xl::Workbook& book = excel.workbooks().open(text::join_path(project_.mbPATH, name));
        const bool monthly = is_monthly(query, name);
        for (const Filler kind : {Filler::audited, Filler::detail, Filler::check, Filler::cutoff})
            fillers.of(kind).SetPaper(name, direction);
        const int count = book.sheets().count();
        for (int i = 1; i <= count; ++i) {
            xl::Worksheet& sheet = book.sheets().item(i);
            for (const SheetTest& test : kSheetTests) {
                if (!passes(test, sheet.name())) continue;
                sheet.activate();
                fill(fillers, test.filler, monthly);
            }
        }
        engine::pmqEXCEL::FillPlaceholders(book, project_);
        book.save_as(text::join_path(project_.path, name));
        book.close(false);
    }
}

}  // namespace ledger
