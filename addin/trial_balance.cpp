#include "addin/trial_balance.h"

#include "addin/addin_module.h"
#include "engine/communit.h"
#include "engine/project_info.h"
#include "engine/project_registry.h"
#include "engine/project_worker.h"
#include "text/text.h"
#include "ui/ui.h"
#include "xl/xl.h"

#include <array>
#include <filesystem>
#include <string>
#include <system_error>

namespace addin {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNotInstalled = "试算平衡表没被正确安装或已被打开 ，请检查！";

constexpr std::string_view kTrialBalanceBook = "试算平衡表.xlsm";
constexpr std::string_view kBalanceSheet = "平衡表";

// The project's workbooks and the templates they start from, in the add-in
// folder's 模板.
struct ReportBook {
    std::string_view file;
    std::string_view template_file;
};
constexpr std::array<ReportBook, 2> kReportBooks{{{kTrialBalanceBook, "3-试算平衡表.xlsm"},
                                                  {"会计报表.xlsx", "4-会计报表.xlsx"}}};

// The rows of 平衡表 that carry report codes; from kIncomeRow on, the
// income-statement lines.
constexpr int kFirstRow = 5;
constexpr int kIncomeRow = 114;
constexpr int kLastRow = 152;
constexpr int kCodeColumn = 1;
constexpr int kClosingColumn = 3;
constexpr int kOpeningColumn = 9;

// One pass: the total of each row's code (0 without one) into the column of
// rows first..last, formulas left alone; a cell that cannot be written is
// skipped.
void write_totals(xl::Worksheet& sheet, const xl::Block& codes, const engine::CodeTotals& totals, int column, int first,
                  int last) {
    for (int row = first; row <= last; ++row) {
        const auto entry = totals.find(codes.at(row - kFirstRow + 1, 1).to_string());
        const double total = entry == totals.end() ? 0 : text::str_to_float_def(entry->second, 0);
        try {
            const xl::Range cell = sheet.cells(row, column);
            if (!cell.has_formula()) cell.set_value(communit::RoundToCents(total));
        } catch (const std::exception&) {
            // The next row follows.
        }
    }
}

// The workbook's sheet 平衡表, or nullptr when the workbook or the sheet
// cannot be had.
xl::Worksheet* balance_sheet(xl::Application& excel) {
    try {
        xl::Workbook& book = excel.workbooks().open(text::join_path(engine::curxminfo.path, kTrialBalanceBook));
        return book.sheets().find(kBalanceSheet);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

void copy_report_books(std::string_view project_folder) {
    // No project: no folder to copy into.
    if (text::trim(project_folder).empty()) return;
    for (const ReportBook& book : kReportBooks) {
        const fs::path target = text::join_path(project_folder, book.file);
        std::error_code ec;
        if (fs::exists(target, ec)) continue;
        fs::copy_file(engine::apppath / "模板" / book.template_file, target, ec);
    }
}

void filltrialbalance(xl::Application& excel) {
    engine::DgHandle worker(engine::curxminfo);
    if (!worker.ok()) return;
    worker.SetProject(engine::curxminfo);
    worker.ExcelApp = &excel;
    engine::CodeTotals totals = worker.ReportCodeTotals("期末");
    xl::Worksheet* sheet = balance_sheet(excel);
    if (!sheet) {
        ui::show_plain(kNotInstalled);
        return;
    }
    const xl::Block codes = sheet->range(sheet->cells(kFirstRow, kCodeColumn), sheet->cells(kLastRow, kCodeColumn)).values();
    write_totals(*sheet, codes, totals, kClosingColumn, kFirstRow, kLastRow);
    totals = worker.ReportCodeTotals("期初");
    write_totals(*sheet, codes, totals, kOpeningColumn, kFirstRow, kLastRow);
    totals = worker.ReportCodeTotals("贷方发生");
    write_totals(*sheet, codes, totals, kClosingColumn, kIncomeRow, kLastRow);
    sheet->activate();
}

// --- Handler ------------------------------------------------------------------------

void TAddInModule::adxRibbonTab1Controls0Controls6Controls0Click() {
    if (!checkxm()) doopendw();
    if (engine::dgsysobj) copy_report_books(engine::dgsysobj->record.path);
    filltrialbalance(excel());
}

}  // namespace addin
