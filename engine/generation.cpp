#include "engine/generation.h"

#include "engine/communit.h"
#include "engine/failure_text.h"
#include "engine/sheet_helpers.h"
#include "text/text.h"
#include "xl/xl.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace engine {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLineMark = ">>";
constexpr std::string_view kOpenConflict = "已被打开或同名文件已被打开导到冲突，请检查后单独生成！";
constexpr std::string_view kMissingTemplate = "底稿模板不存在，本底稿未生成：";
constexpr std::string_view kBadTemplate = "底稿模板无法打开，本底稿未生成：";
constexpr std::string_view kBadPaperName = "底稿名称不能用作文件名，本底稿未生成：";
constexpr std::string_view kSaveFailed = "底稿保存失败，已关闭而未保存：";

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
    GenerationRun::Filler filler;
    bool needs_vouchers;
    NameTest all;
    NameTest selected;
    std::string_view failure;  // the told text before the sheet's name
};

constexpr SheetTest kSheetTests[] = {
    {GenerationRun::Filler::audited, false, audited_sheet, audited_sheet, "审定表填写出错，在表"},
    {GenerationRun::Filler::detail, false, detail_sheet_of_all, detail_sheet_of_selected, "明细表表填写出错，在表"},
    {GenerationRun::Filler::check, true, check_sheet_of_all, check_sheet_of_selected, "检查情况表填写出错，在表"},
    {GenerationRun::Filler::cutoff, true, cutoff_sheet, cutoff_sheet, "截止测试表填写出错，在表"},
};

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

xl::Worksheet* FindSheet(xl::Workbook& book, std::string_view name) {
    const int count = book.sheets().count();
    for (int i = 1; i <= count; ++i) {
        xl::Worksheet& sheet = book.sheets().item(i);
        if (text::trim(sheet.name()) == name) return &sheet;
    }
    return nullptr;
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    });
}

void OpenDetail(MDBto_MXBsheet& detail, bool monthly) {
    if (!monthly) {
        detail.OpenData();
        return;
    }
    try {
        detail.OpenMonthlyData();
    } catch (const std::exception&) {
        // Without the months the detail sheet is still worth having.
        detail.OpenData();
    }
}

std::string PaperLine(std::string_view paper, std::string_view direction) {
    return std::string(paper) + "  " + std::string(kLineMark) + std::string(direction);
}

std::string PaperOfLine(std::string_view line) { return text::trim(line.substr(0, line.find(kLineMark))); }

GenerationRun::GenerationRun(const xminfo& project, xl::Application& excel, jet::Connection connection,
                             Generator generator)
    : project_(project),
      excel_(excel),
      generator_(generator),
      alerts_(excel, xl::AlertsOff::Links::off),
      query_(std::move(connection)),
      audited_(project, excel, query_),
      detail_(project, excel, query_),
      check_(project, excel, query_),
      cutoff_(project, excel, query_) {
    query_.add("SELECT COUNT(*) as 记录数 FROM 凭证表 ");
    query_.open();
    has_vouchers_ = query_.as_integer("记录数") >= 1;
    query_.close();
    fs::create_directories(text::stored_path(project_.path));
}

bool GenerationRun::Paper(const std::string& name, const std::string& direction, bool monthly) {
    if (!IsPlainFileName(name)) {
        communit::ShowInfo(std::string(kBadPaperName) + name);
        return false;
    }
    xl::Workbook* book = OpenTemplate(name);
    if (!book) return false;
    for (const Filler kind : {Filler::audited, Filler::detail, Filler::check, Filler::cutoff})
        filler(kind).SetPaper(name, direction);
    try {
        FillSheets(*book, monthly);
        pmqEXCEL::FillPlaceholders(*book, project_);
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
    if (!has_vouchers_) return;
    if (months) detail_.ReadMonthlyMovementsAhead();
    try {
        lines_ahead_ = std::make_unique<VoucherLinesAhead>(query_.connection().connection_string(), project_.mbid, papers);
    } catch (const std::system_error&) {
        return;  // no thread to be had: each paper reads its own lines
    }
    check_.TakeLinesFrom(lines_ahead_.get());
    cutoff_.TakeLinesFrom(lines_ahead_.get());
}

xl::Workbook* GenerationRun::OpenTemplate(const std::string& name) {
    const fs::path file = text::join_path(project_.mbPATH, name);
    std::error_code ec;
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
        for (const SheetTest& test : kSheetTests) {
            if (test.needs_vouchers && !has_vouchers_) continue;
            if (!(generator_ == Generator::all ? test.all : test.selected)(name)) continue;
            try {
                sheet.activate();
                Fill(test.filler, monthly);
            } catch (const std::exception&) {
                communit::ShowInfo(std::string(test.failure) + name + "  处。");
            }
        }
    }
}

void GenerationRun::Fill(Filler kind, bool monthly) {
    if (kind == Filler::detail) OpenDetail(detail_, monthly && has_vouchers_);
    else filler(kind).OpenData();
    filler(kind).FillSheet();
    query_.close();  // a read the filling did not walk to its end holds the database's snapshot
}

std::string GenerationRun::active_sheet_name() const {
    try {
        return excel_.active_sheet().name();
    } catch (const std::exception&) {
        return {};
    }
}

MDBto_sheet& GenerationRun::filler(Filler kind) {
    switch (kind) {
        case Filler::audited: return audited_;
        case Filler::detail: return detail_;
        case Filler::check: return check_;
        case Filler::cutoff: break;
    }
    return cutoff_;
}

}  // namespace engine
