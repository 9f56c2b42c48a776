// The work area's generation of working papers: the add-in's fillers on
// the ledger's project, one paper after the other, the first failure
// ending the run.

#include "ledger/work_area.h"

#include "engine/communit.h"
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

// Separates the paper name from its direction in an entry.
constexpr std::string_view kEntryMark = ">>";

// The paper's DGFILEINFO row asks for a column per month.
bool is_monthly(jet::Query& query, const std::string& name) {
    // The stored name is trimmed before it is compared with the trimmed paper name.
    communit::Prepare(query, {"select  (底稿名称) as 底稿名称,(iseachmonth) as bzf from DGFILEINFO  ",
                              " where (trim(底稿名称)=:name) "});
    query.set_param("name", name);
    query.open();
    // A paper without a DGFILEINFO row is not monthly.
    const bool monthly = !query.eof() && query.as_boolean("bzf");
    query.close();
    return monthly;
}

}  // namespace

int dgWorkArea::FirstLevelLength() {
    jet::Query query(connection_);
    try {
        // Deletes empty-code rows of every project, since this statement has no xmid filter.
        query.add("delete from dg7 where   len(trim(代码))=0  ");
        query.exec_sql();
        query.clear();
        query.add("select min(len(代码)) as zdlen from dg7 ");
        query.add(" WHERE xmid=:xmid  and len(代码)>0");
        query.set_param("xmid", text::trim(project_.xmid));
        query.open();
    } catch (const jet::Error&) {
        // When a statement fails, -1 is returned and kmlen keeps its previous value.
        return -1;
    }
    project_.kmlen = int(query.as_integer("zdlen"));
    return project_.kmlen;
}

void dgWorkArea::MarkAuditedRows() {
    // The result is ignored; after a failed look-up the old kmlen is used.
    FirstLevelLength();
    engine::MarkAuditedRows(connection_, project_.kmlen);
}

void dgWorkArea::GenerateSelected(const std::vector<std::string>& entries) {
    if (!ExcelApp) throw std::logic_error("dgWorkArea::GenerateSelected without an application");
    xl::Application& excel = *ExcelApp;
    fs::create_directories(text::stored_path(project_.path));
    MarkAuditedRows();
    jet::Query query(connection_);
    engine::PaperData data(project_, query);
    engine::Fillers fillers(project_, excel, data);
    // Turns the alerts off and restores them when it goes out of scope, so the previous state
    // returns even when an entry throws.
    xl::AlertsOff alerts(excel);
    for (const std::string& entry : entries) {
        const std::size_t mark = entry.find(kEntryMark);
        const std::string name = engine::PaperOfLine(entry);
        // Without ">>" the direction is empty; otherwise it is the trimmed text after the mark.
        const std::string direction =
            mark == std::string::npos ? std::string() : text::trim(entry.substr(mark + kEntryMark.size()));
        // The name is checked before its template is opened.
        if (!engine::IsPlainFileName(name)) throw std::runtime_error("底稿名称不能用作文件名：" + name);
        xl::Workbook& book = excel.workbooks().open(text::join_path(project_.mbPATH, name));
        const bool monthly = is_monthly(query, name);
        fillers.SetPaper(name, direction);
        const int count = book.sheets().count();
        // Sheets are numbered from 1.
        for (int i = 1; i <= count; ++i) {
            xl::Worksheet& sheet = book.sheets().item(i);
            // The voucher sheets are filled whether the project has vouchers or not.
            for (const engine::Filler filler : engine::SheetFillers(sheet.name(), engine::Generator::selected, true)) {
                sheet.activate();
                engine::FillActiveSheet(fillers, filler, monthly);
            }
        }
        engine::pmqEXCEL::FillPlaceholders(book, project_);
        // Saves into the project folder under the template's name, then closes without saving
        // again.
        book.save_as(text::join_path(project_.path, name));
        book.close(false);
    }
}

}  // namespace ledger
