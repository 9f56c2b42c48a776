/*
 * Runs working-paper generation: GenerationRun opens each paper's template, lets the fillers
 * chosen by sheet name fill its sheets, replaces placeholders and saves it under the paper's name.
 * kSheetTests keeps each filler's name tests and failure text, and its row order is the filling
 * order. Fillers share one PaperData and one jet::Query, and SetPaper must come before a paper's
 * sheets. Each failed fill, open or save is reported and the run continues.
 */
#include "engine/generation.h"

#include "engine/communit.h"
#include "engine/failure_text.h"
#include "engine/sheet_helpers.h"
#include "engine/text_parse.h"
#include "text/text.h"
#include "xl/xl.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace engine {

namespace {

namespace fs = std::filesystem;

// Separates a paper's name from its direction in a selection line; PaperOfLine cuts at its first
// occurrence.
constexpr std::string_view kLineMark = ">>";
constexpr std::string_view kOpenConflict = "已被打开或同名文件已被打开导到冲突，请检查后单独生成！";
constexpr std::string_view kMissingTemplate = "底稿模板不存在，本底稿未生成：";
constexpr std::string_view kBadTemplate = "底稿模板无法打开，本底稿未生成：";
constexpr std::string_view kBadPaperName = "底稿名称不能用作文件名，本底稿未生成：";
constexpr std::string_view kSaveFailed = "底稿保存失败，已关闭而未保存：";

// The report when a paper fails outside the per-sheet fillers, naming the active sheet; the name
// is empty when it could not be read.
std::string unexpected_error(std::string_view sheet) {
    return "在表: " + std::string(sheet) + "  处有意外错误，但不影响其他表的生成。  ";
}

// Which filler takes a sheet, by its name. The generators differ: all
// papers take 账项明细表 or exactly 明细表 as details and any 检查情况表
// variant; selected papers take every name holding 明细表 and exactly
// 检查情况表. A sheet can pass several tests and is then filled by each
// filler in this order.
bool is(std::string_view name, std::string_view word) { return text::trim(name) == word; }
bool holds(std::string_view name, std::string_view word) { return name.find(word) != std::string_view::npos; }

bool audited_sheet(std::string_view n) { return is(n, "审定表"); }
bool detail_sheet_of_all(std::string_view n) { return holds(n, "账项明细表") || is(n, "明细表"); }
bool detail_sheet_of_selected(std::string_view n) { return holds(n, "明细表"); }
bool check_sheet_of_all(std::string_view n) { return holds(n, "检查情况表"); }
bool check_sheet_of_selected(std::string_view n) { return is(n, "检查情况表"); }
bool cutoff_sheet(std::string_view n) { return holds(n, "截止测试"); }

using NameTest = bool (*)(std::string_view name);

struct SheetTest {
    Filler filler;
    bool needs_vouchers;
    NameTest all;
    NameTest selected;
    std::string_view failure;  // the told text before the sheet's name
};

// SheetFillers returns matches in this order, so a sheet passing several tests is filled audited,
// detail, check, then cutoff. For example, 应收账款明细表 is a detail sheet only for Generator::selected,
// because all needs 账项明细表 or exactly 明细表.
constexpr SheetTest kSheetTests[] = {
    {Filler::audited, false, audited_sheet, audited_sheet, "审定表填写出错，在表"},
    {Filler::detail, false, detail_sheet_of_all, detail_sheet_of_selected, "明细表表填写出错，在表"},
    {Filler::check, true, check_sheet_of_all, check_sheet_of_selected, "检查情况表填写出错，在表"},
    {Filler::cutoff, true, cutoff_sheet, cutoff_sheet, "截止测试表填写出错，在表"},
};

std::string_view fill_failure(Filler filler) {
    for (const SheetTest& test : kSheetTests)
        if (test.filler == filler) return test.failure;
    return {};
}

// Workbooks are 1-based; names are compared with text::iequals, so a difference in case still
// counts as open.
bool is_open_by_name(xl::Application& excel, std::string_view file_name) {
    const xl::Workbooks& books = excel.workbooks();
    for (int i = 1; i <= books.count(); ++i)
        if (text::iequals(books.item(i).name(), file_name)) return true;
    return false;
}

void close_unsaved(xl::Workbook& book) {
    try {
        book.close(false);
    } catch (const std::exception&) {
        // Nothing of it is kept: the paper has been reported already.
    }
}

}  // namespace

// Sheets are 1-based; the count is read once, and the first trimmed match wins, or nullptr when
// none matches.
xl::Worksheet* FindSheet(xl::Workbook& book, std::string_view name) {
    const int count = book.sheets().count();
    for (int i = 1; i <= count; ++i) {
        xl::Worksheet& sheet = book.sheets().item(i);
        if (text::trim(sheet.name()) == name) return &sheet;
    }
    return nullptr;
}

// Rejects empty, "." and "..", and any name with a slash, a backslash or a control character below
// 0x20; "sub/ZA.xlsx" is refused, for example.
bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    });
}

// Compares the trimmed, upper-cased 底稿名称 with the paper in communit::JetKey form; the first
// matching row is read, and the result is empty when no row matches.
std::string StoredPaperDirection(jet::Connection connection, std::string_view paper) {
    jet::Query query(std::move(connection));
    query.add("select 借贷方向 from A对应底稿 where UCASE(trim(底稿名称))=:dgmc");
    query.set_param("dgmc", communit::JetKey(paper));
    query.open();
    return query.eof() ? std::string() : text::trim(query.as_string("借贷方向"));
}

Fillers::Fillers(const xminfo& project, xl::Application& excel, PaperData& data)
    : audited(project, excel, data), detail(project, excel, data), check(project, excel, data),
      cutoff(project, excel, data) {}

// Filler::cutoff and any value outside the listed cases both fall through to cutoff.
MDBto_sheet& Fillers::of(Filler filler) {
    switch (filler) {
        case Filler::audited: return audited;
        case Filler::detail: return detail;
        case Filler::check: return check;
        case Filler::cutoff: break;
    }
    return cutoff;
}

void Fillers::SetPaper(std::string_view name, std::string_view direction) {
    for (const Filler filler : {Filler::audited, Filler::detail, Filler::check, Filler::cutoff})
        of(filler).SetPaper(name, direction);
}

// Without vouchers, the check and cutoff tests are skipped before their name test runs; the
// generator chooses which of a row's two tests applies.
std::vector<Filler> SheetFillers(std::string_view sheet_name, Generator generator, bool has_vouchers) {
    std::vector<Filler> fillers;
    for (const SheetTest& test : kSheetTests) {
        if (test.needs_vouchers && !has_vouchers) continue;
        if ((generator == Generator::all ? test.all : test.selected)(sheet_name)) fillers.push_back(test.filler);
    }
    return fillers;
}

// Only the detail filler has a monthly source; if reading the months throws, the plain data is
// opened and the same sheet is still filled.
void FillActiveSheet(Fillers& fillers, Filler filler, bool monthly) {
    if (filler != Filler::detail || !monthly) {
        fillers.of(filler).OpenData();
    } else {
        try {
            fillers.detail.OpenMonthlyData();
        } catch (const std::exception&) {
            // Without the months the detail sheet is still worth having.
            fillers.detail.OpenData();
        }
    }
    fillers.of(filler).FillSheet();
}

std::string PaperLine(std::string_view paper, std::string_view direction) {
    return std::string(paper) + "  " + std::string(kLineMark) + std::string(direction);
}

// "ZA货币资金.xlsx  >>借" gives "ZA货币资金.xlsx"; a line without the mark is taken whole, since find
// returns npos.
std::string PaperOfLine(std::string_view line) { return text::trim(line.substr(0, line.find(kLineMark))); }

// Members initialise in declaration order: query_ takes the connection before data_ reads through
// it, and fillers_ is built on data_; alerts_ keeps alerts off, links included, for the run's
// lifetime.
GenerationRun::GenerationRun(const xminfo& project, xl::Application& excel, jet::Connection connection,
                             Generator generator)
    : project_(project),
      excel_(excel),
      generator_(generator),
      alerts_(excel, xl::AlertsOff::Links::off),
      query_(std::move(connection)),
      data_(project, query_),
      fillers_(project, excel, data_) {
    query_.add("SELECT COUNT(*) as 记录数 FROM 凭证表 ");
    query_.open();
    // Any row in 凭证表 counts; closing the query leaves it free for data_ and the fillers.
    has_vouchers_ = query_.as_integer("记录数") >= 1;
    query_.close();
    // This overload throws, so a folder that cannot be created fails construction.
    fs::create_directories(text::stored_path(project_.path));
}

// Steps run in this order: name check, open, SetPaper, fill, placeholders, save. A failure before
// the save discards the workbook, and a failed save is reported with the target path.
bool GenerationRun::Paper(const std::string& name, const std::string& direction, bool monthly) {
    if (!IsPlainFileName(name)) {
        communit::ShowInfo(std::string(kBadPaperName) + name);
        return false;
    }
    xl::Workbook* book = OpenTemplate(name);
    if (!book) return false;
    fillers_.SetPaper(name, direction);
    try {
        FillSheets(*book, monthly);
        pmqEXCEL::FillPlaceholders(*book, project_);
        // Leaves 审定表 active when present, so the saved workbook opens on it.
        if (xl::Worksheet* audited = FindSheet(*book, "审定表")) audited->activate();
    } catch (const std::exception&) {
        communit::ShowInfo(unexpected_error(active_sheet_name()));
        close_unsaved(*book);
        return false;
    }
    const fs::path target = text::join_path(project_.path, name);
    bool written = true;
    try {
        // Alerts are off: a workbook of an earlier run is replaced.
        book->save_as(target);
    } catch (const std::exception& e) {
        written = false;
        communit::ShowInfo(std::string(kSaveFailed) + target.string() + "\n\r" +
                           traced_failure_text(e, {.project = {}, .file = target}));
    }
    close_unsaved(*book);
    return written;
}

void GenerationRun::ReadAhead(const std::vector<std::string>& papers, bool months) {
    if (has_vouchers_) data_.ReadAhead(papers, MDBto_cuteoffsheet::kLatestLines, months);
}

xl::Workbook* GenerationRun::OpenTemplate(const std::string& name) {
    const fs::path file = text::join_path(project_.mbPATH, name);
    std::error_code ec;
    // The error_code overload does not throw, so an unreachable path is reported as a missing
    // template.
    if (!fs::is_regular_file(file, ec)) {
        communit::ShowInfo(std::string(kMissingTemplate) + file.string());
        return nullptr;
    }
    // Two workbooks of one name cannot be open at once: the paper of an
    // earlier run still open, or the template itself.
    if (is_open_by_name(excel_, name)) {
        communit::ShowInfo(file.string() + std::string(kOpenConflict));
        return nullptr;
    }
    try {
        return &excel_.workbooks().open(file);
    } catch (const std::exception& e) {
        communit::ShowInfo(std::string(kBadTemplate) + traced_failure_text(e, {.project = {}, .file = file}));
        return nullptr;
    }
}

void GenerationRun::FillSheets(xl::Workbook& book, bool monthly) {
    const int count = book.sheets().count();
    for (int i = 1; i <= count; ++i) {
        xl::Worksheet& sheet = book.sheets().item(i);
        const std::string name = sheet.name();
        // Each filler has its own try, so a failing filler is reported and the next filler or
        // sheet still runs.
        for (const Filler filler : SheetFillers(name, generator_, has_vouchers_)) {
            try {
                // FillActiveSheet works on whatever sheet is active, so the sheet is activated
                // again before each of its fillers.
                sheet.activate();
                FillActiveSheet(fillers_, filler, monthly && has_vouchers_);
            } catch (const std::exception&) {
                communit::ShowInfo(std::string(fill_failure(filler)) + name + "  处。");
            }
            query_.close();  // a read the filling did not walk to its end holds the database's snapshot
        }
    }
}

// Reading the active sheet can itself throw after a failure; any exception gives an empty name.
std::string GenerationRun::active_sheet_name() const {
    try {
        return excel_.active_sheet().name();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace engine
