#include "addin/letters_xzh.h"

#include "engine/debug_trace.h"
#include "engine/failure_text.h"
#include "os/os.h"
#include "text/text.h"
#include "ui/ui.h"

#include <algorithm>
#include <system_error>

namespace addin {

namespace {

constexpr std::string_view kNoTemplate = "没有找到对应的WORD模板文件[*.doc]，不能进行后续生成操作！";
constexpr std::string_view kNoWord = "创建word对象失败！";
constexpr std::string_view kDone = "函证的WORD文档生成完毕";

constexpr std::string_view kListSheet = "总表";
constexpr std::string_view kBasicSheet = "基本情况";
constexpr std::string_view kOutput = "temp.docx";
constexpr std::string_view kOpen = "【";
constexpr std::string_view kClose = "】";
constexpr int kHeaderRow = 2;  // of a list sheet; its items start below

std::string placeholder(std::string_view sheet, std::string_view column) {
    return std::string(kOpen) + std::string(sheet) + "." + std::string(column) + std::string(kClose);
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

bool is_empty(xl::Worksheet& sheet) {
    const xl::Range used = sheet.used_range();
    return used.row_count() == 1 && used.column_count() == 1 && used.value().empty();
}

}  // namespace

xzh::xzh(xl::Application& excel, std::string_view list_full_name)
    : excel_(excel), template_path_(TemplatePath(list_full_name)) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(template_path_, ec)) {
        ui::ShowInfo(kNoTemplate);
        return;
    }
    excel_.workbooks().open(std::filesystem::path(std::string(list_full_name)));
    Udebug::ClearLog();
    // The word processor here is the document layer: there is no other
    // program whose documents could be in the way, so none is ended.
    try {
        template_ = doc::Document::open(template_path_);
        // Blank documents sharing the template's styles and page setup, so
        // that copied bodies keep their look.
        working_ = doc::Document::blank_like(*template_);
        output_ = doc::Document::blank_like(*template_);
        // Every letter is a copy of the template's body: one that cannot be
        // copied is refused now, before the list is written.
        working_->append_body(*template_);
    } catch (const std::exception& e) {
        template_.reset();
        working_.reset();
        output_.reset();
        ui::ShowInfo(std::string(kNoWord) + "\n\r" +
                     engine::traced_failure_text(e, {.project = {}, .file = template_path_}));
    }
}

std::filesystem::path xzh::TemplatePath(std::string_view list_full_name) {
    // Only the file name: a folder whose name holds ".xls" stays as it is.
    std::filesystem::path path{std::string(list_full_name)};
    std::string name = path.filename().string();
    for (std::string_view extension : {".xlsx", ".xls"}) {
        if (auto at = name.find(extension); at != std::string::npos) {
            name.replace(at, extension.size(), ".docx");
            break;
        }
    }
    return path.parent_path() / name;
}

Sheetname_AND_ColumnNo xzh::ParsePlaceholder(std::string_view text) {
    Sheetname_AND_ColumnNo parts;
    const auto open = text.find(kOpen);
    if (open == std::string_view::npos) return parts;
    const auto sheet_start = open + kOpen.size();
    const auto dot = text.find('.', sheet_start);
    if (dot == std::string_view::npos) return parts;
    parts.sheet = std::string(text.substr(sheet_start, dot - sheet_start));
    const auto close = text.find(kClose, dot + 1);
    parts.column = std::string(text.substr(dot + 1, close == std::string_view::npos ? close : close - dot - 1));
    return parts;
}

std::pair<int, int> xzh::FindPlaceholderCell(const doc::Table& table) {
    for (int column = 1; column <= table.column_count(); ++column)
        for (int row = 1; row <= table.row_count(); ++row)
            if (table.has_cell(row, column) && contains(table.cell_text(row, column), kOpen)) return {row, column};
    return {-1, -1};
}

xl::Workbook& xzh::book() const { return excel_.active_workbook(); }

void xzh::Generate() {
    if (!template_) return;
    ScanTemplate();
    MergeLetters();
    ui::show_plain(kDone);
}

// --- The combined list ----------------------------------------------------------------

void xzh::ScanTemplate() {
    xl::Worksheet& list = MakeListSheet();
    std::vector<const xl::Worksheet*> appended;
    for (const doc::Table& table : template_->tables()) {
        const auto [row, column] = FindPlaceholderCell(table);
        if (row < 0) break;
        const std::string name = ParsePlaceholder(table.cell_text(row, column)).sheet;
        if (!SheetExists(name)) continue;
        xl::Worksheet& sheet = book().sheets().item(name);
        // A second table of the same sheet must not list its items twice.
        if (std::find(appended.begin(), appended.end(), &sheet) != appended.end()) continue;
        try {
            AppendSheetToList(sheet, list);
            appended.push_back(&sheet);
        } catch (const std::exception&) {
            // A sheet that cannot be listed leaves its table empty.
        }
    }
    try {
        FreezeAsText(list);
        LoadKeys(list);
    } catch (const std::exception&) {
        // Without keys no letter is made.
    }
    book().save();
}

xl::Worksheet& xzh::MakeListSheet() {
    xl::Sheets& sheets = book().sheets();
    if (xl::Worksheet* list = sheets.find(kListSheet)) {
        list->cells().remove();
        return *list;
    }
    xl::Worksheet& list = sheets.add();
    list.set_name(kListSheet);
    return list;
}

bool xzh::SheetExists(const std::string& name) const {
    if (text::trim(name).empty()) return false;
    try {
        return book().sheets().find(name) != nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

void xzh::AppendSheetToList(xl::Worksheet& sheet, xl::Worksheet& list) {
    sheet.activate();
    sheet.cells().unmerge();
    list.activate();
    const int row = is_empty(list) ? 2 : list.used_range().last_row() + 1;
    const xl::Range used = sheet.used_range();
    used.copy(list.cells(row, 2));
    list.range(list.cells(row, 1), list.cells(row + used.row_count() - 1, 1)).set_value(xl::Value::of_text(sheet.name()));
    // The sheet's title and header rows.
    list.rows(row, row + 1).remove();
}

void xzh::FreezeAsText(xl::Worksheet& sheet) {
    sheet.activate();
    const xl::Range used = sheet.used_range();
    for (int column = 1; column <= used.column_count(); ++column) sheet.columns(column).autofit();
    for (int row = 1; row <= used.last_row(); ++row)
        for (int column = 1; column <= used.last_column(); ++column) {
            const xl::Range cell = sheet.cells(row, column);
            const std::string shown = text::trim(cell.text());
            // Numbers and dates keep the form they were shown in.
            if (!shown.empty() && shown[0] != '"') cell.set_value(xl::Value::of_text(shown));
        }
}

void xzh::LoadKeys(xl::Worksheet& list) {
    list.activate();
    const xl::Range used = list.used_range();
    values_ = list.range(list.cells(1, 1), list.cells(used.last_row(), used.last_column())).values();
    keys_.clear();
    for (int row = 1; row <= values_.rows(); ++row) {
        const std::string key = listed(row, 2);
        if (text::trim(key).empty()) continue;
        if (std::any_of(keys_.begin(), keys_.end(), [&](const std::string& k) { return text::iequals(k, key); }))
            continue;
        keys_.push_back(key);
    }
}

std::string xzh::listed(int row, int column) const {
    if (row < 1 || column < 1 || row > values_.rows() || column > values_.columns()) return {};
    return values_.at(row, column).to_string();
}

// --- The letters ----------------------------------------------------------------------

void xzh::MergeLetters() {
    ReadBasicInfo(*template_);
    // No addressee: nothing is written and 总表 stays in the list.
    if (keys_.empty()) return;
    for (const std::string& key : keys_) {
        working_->clear_body();
        working_->append_body(*template_);
        FillTables(key);
        output_->append_body(*working_);
        output_->insert_page_break();
    }
    template_.reset();
    working_.reset();
    ReplaceAllWildcards(*output_, "【*】", "");
    const std::filesystem::path file = book().path().parent_path() / kOutput;
    output_->save_as(file);
    book().sheets().item(kListSheet).remove();
    book().save();
    // The letters are left open for the auditor, as the word processor.
    os::open_with_desktop(file);
}

void xzh::ReadBasicInfo(doc::Document& document) {
    try {
        xl::Worksheet& sheet = book().sheets().item(kBasicSheet);
        sheet.activate();
        FreezeAsText(sheet);
        const int rows = sheet.used_range().row_count();
        const xl::Block items = sheet.range(sheet.cells(1, 1), sheet.cells(rows, 2)).values();
        for (int row = 1; row <= rows; ++row)
            ReplaceAll(document, placeholder(kBasicSheet, text::trim(items.at(row, 1).to_string())),
                       items.at(row, 2).to_string());
    } catch (const std::exception&) {
        // No 基本情况: its placeholders go with the final clean-up.
    }
}

void xzh::FillTables(const std::string& key) {
    fields_.clear();
    field_values_.clear();
    for (doc::Table& table : working_->tables()) FillTable(table, key);
    ReplaceFields();
}

void xzh::FillTable(doc::Table& table, const std::string& key) {
    const auto [first_row, first_column] = FindPlaceholderCell(table);
    if (first_row < 0) return;
    const std::string name = ParsePlaceholder(table.cell_text(first_row, first_column)).sheet;
    if (!SheetExists(name)) return;
    xl::Worksheet& sheet = book().sheets().item(name);

    // Table column -> column of the combined list (0: left alone).
    std::vector<int> source(table.column_count() + 1, 0);
    for (int column = 1; column <= table.column_count(); ++column) {
        if (!table.has_cell(first_row, column)) continue;
        const std::string cell = table.cell_text(first_row, column);
        if (contains(cell, kOpen)) source[column] = ColumnOfHeader(sheet, ParsePlaceholder(cell).column);
    }

    int n = 1;
    for (int item = 1; item <= values_.rows(); ++item) {
        if (listed(item, 2) != key || listed(item, 1) != name) continue;
        const int row = first_row + n - 1;
        if (n > 1) {
            // A row for each further item below the one before it: the spare
            // row, when the table has one, ends up as the empty row after the
            // items; a table without one still takes every item.
            table.insert_row_below(row - 1);
        } else {
            const xl::Range used = sheet.used_range();
            for (int column = 1; column <= used.column_count(); ++column) {
                const std::string header = text::trim(used.cells(kHeaderRow, column).text());
                if (header.empty()) continue;
                fields_.push_back(placeholder(text::trim(sheet.name()), header));
                field_values_.push_back(listed(item, column + 1));
            }
        }
        for (int column = 1; column < int(source.size()); ++column)
            if (source[column] != 0) table.set_cell_text(row, column, listed(item, source[column]));
        ++n;
    }
}

void xzh::ReplaceFields() {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        ReplaceAll(*working_, text::trim(fields_[i]), text::trim(field_values_[i]));
}

int xzh::ColumnOfHeader(xl::Worksheet& sheet, std::string_view header) {
    const xl::Range used = sheet.used_range();
    const std::string wanted = text::trim(header);
    for (int column = 1; column <= used.column_count(); ++column)
        if (text::trim(used.cells(kHeaderRow, column).text()) == wanted) return column + 1;
    return 0;
}

void xzh::ReplaceAll(doc::Document& document, std::string_view find, std::string_view replacement) {
    document.replace_all(find, replacement, doc::Find{.match_case = false, .wildcards = false});
}

void xzh::ReplaceAllWildcards(doc::Document& document, std::string_view find, std::string_view replacement) {
    document.replace_all(find, replacement, doc::Find{.match_case = false, .wildcards = true});
}

}  // namespace addin
