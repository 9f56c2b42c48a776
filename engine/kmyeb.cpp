#include "engine/kmyeb.h"

#include "engine/debug_trace.h"
#include "text/text.h"
#include "ui/ui.h"

#include <array>
#include <exception>
#include <string>
#include <string_view>

namespace engine {

namespace {

constexpr std::string_view kTidied = "格式已整理完毕";
constexpr std::string_view kMarked = "处理完毕！";
constexpr std::string_view kAskMovements = "是否要删除本期发生数的列？\r\n";
constexpr std::string_view kMovement = "本期";

// The header is looked for among the first rows only.
constexpr int kHeaderSearchRows = 50;
// The footer is looked for among the last rows only.
constexpr int kFooterSearchRows = 21;
// A first-level code is never longer than this.
constexpr std::size_t kMaxFirstLevelLength = 20;

constexpr std::string_view kDebit = "借";
constexpr std::string_view kCredit = "贷";

// Contra-asset accounts: credit whatever their code says.
constexpr std::array<std::string_view, 3> kContraNames{"累计折旧", "累计摊销", "坏账准备"};
// Income accounts: credit.
constexpr std::array<std::string_view, 3> kIncomeNames{"收入", "收益", "利润"};

// A cell is empty when it shows nothing (blanks are something).
bool shows_nothing(const xl::Range& cell) { return cell.text().empty(); }

int filled_cells(xl::Worksheet& sheet, int row, int columns) {
    int count = 0;
    for (int c = 1; c <= columns; ++c)
        if (!shows_nothing(sheet.cells(row, c))) ++count;
    return count;
}

// Unmerges the merge area and writes its first cell's text into each of
// its cells, so every column keeps its caption.
void spread_merge(const xl::Range& area) {
    area.select();
    const std::string caption = area.cells(1, 1).text();
    area.unmerge();
    for (int r = 1; r <= area.row_count(); ++r)
        for (int c = 1; c <= area.column_count(); ++c) area.cells(r, c).set_value(caption);
}

bool contains_any(const std::string& s, const std::array<std::string_view, 3>& parts) {
    for (std::string_view part : parts)
        if (s.find(part) != std::string::npos) return true;
    return false;
}

// The side a code's first digit gives (assets, costs and expenses debit;
// liabilities and equity credit), or nothing for another first character.
std::string_view side_of_code(const std::string& code) {
    if (code.empty()) return {};
    switch (code.front()) {
    case '1': case '4': case '5': case '6': return kDebit;
    case '2': case '3': return kCredit;
    default: return {};
    }
}

xl::Value direction_value(const std::string& side) {
    return side.empty() ? xl::Value{} : xl::Value::of_text(side);
}

}  // namespace

Dokmyeb::Dokmyeb(xl::Application& excel) : sheet_(excel.active_cell().worksheet()) {}

void Dokmyeb::TidyHeader() {
    try {
        FlattenHeader();
    } catch (const std::exception&) {
        // What was tidied stays; the footer is still tried.
    }
    try {
        DeleteFooterRows();
    } catch (const std::exception&) {
        // What was removed stays.
    }
    sheet_.cells(1, 1).select();
    ui::ShowInfo(kTidied);
}

void Dokmyeb::FlattenHeader() {
    const int columns = sheet_.used_range().column_count();
    // The header row: the last row that is not completely filled before
    // the first one that is (the first data row).
    int header = 1;
    for (int r = 1; r <= kHeaderSearchRows; ++r) {
        if (filled_cells(sheet_, r, columns) >= columns) break;
        header = r;
    }
    if (header < 2) return;

    bool merged = false;
    for (int c = 1; c <= columns; ++c) {
        const xl::Range area = sheet_.cells(header, c).merge_area();
        if (area.row_count() > 1) {
            merged = true;
            spread_merge(area);
        }
    }
    // A two-row header: the group caption above goes in front of each
    // column's own (期初余额 + 借方).
    if (merged)
        for (int c = 1; c <= columns; ++c) {
            const xl::Range area = sheet_.cells(header - 1, c).merge_area();
            if (area.column_count() > 1) spread_merge(area);
            const xl::Range below = sheet_.cells(header, c);
            const xl::Range above = sheet_.cells(header - 1, c);
            if (below.value() != above.value()) below.set_value(above.text() + below.text());
        }
    for (int r = header - 1; r >= 1; --r) sheet_.rows(r).remove();

    if (!ui::ask_ok_cancel(ui::Ask::confirmation, kAskMovements)) return;
    for (int c = columns; c >= 1; --c)
        if (sheet_.cells(1, c).text().find(kMovement) != std::string::npos) sheet_.columns(c).remove();
}

void Dokmyeb::DeleteFooterRows() {
    const xl::Range used = sheet_.used_range();
    const int rows = used.row_count();
    const int columns = used.column_count();
    if (rows < kFooterSearchRows) return;
    // The uppermost sparse row (two or more cells empty) among the last
    // rows, or the last row itself.
    int first = rows;
    for (int r = rows; r > rows - kFooterSearchRows; --r)
        if (filled_cells(sheet_, r, columns) < columns - 1) first = r;
    for (int r = rows; r >= first; --r) sheet_.rows(r).remove();
}

void Dokmyeb::MarkDirection() {
    const int rows = sheet_.used_range().row_count();
    // A list without data rows has nothing to mark (and its header must
    // not be written over).
    if (rows >= 2) {
        const xl::Block accounts = sheet_.range(sheet_.cells(2, 1), sheet_.cells(rows, 2)).values();
        xl::Block directions = sheet_.range(sheet_.cells(2, 3), sheet_.cells(rows, 3)).values();
        const int count = accounts.rows();

        // The first-level code length: the shortest text code's.
        std::size_t level = kMaxFirstLevelLength;
        for (int i = 1; i <= count; ++i) {
            const xl::Value& code = accounts.at(i, 1);
            const std::size_t length = text::gbk_length(code.text);
            if (code.is_text() && length > 0 && length < level) level = length;
        }

        std::string parent;       // the current first-level code
        std::string parent_side;  // and its direction
        for (int i = 1; i <= count; ++i) {
            const xl::Value& code = accounts.at(i, 1);
            if (!code.is_text()) continue;
            const std::string trimmed = text::trim(code.text);
            xl::Value& direction = directions.at(i, 1);
            if (const std::string_view side = side_of_code(trimmed); !side.empty())
                direction = xl::Value::of_text(std::string(side));
            if (const xl::Value& name = accounts.at(i, 2); name.is_text()) {
                const std::string n = text::trim(name.text);
                if (contains_any(n, kContraNames) || contains_any(n, kIncomeNames))
                    direction = xl::Value::of_text(std::string(kCredit));
            }
            if (text::gbk_length(code.text) == level) {
                parent = trimmed;
                parent_side = direction.is_text() ? direction.text : std::string();
                Udebug::WriteLog("行" + std::to_string(i) + " :" + parent_side);
            }
            // A sub-account takes its first-level account's side.
            if (text::gbk_cut(trimmed, level) == parent) direction = direction_value(parent_side);
        }
        sheet_.range(sheet_.cells(2, 3), sheet_.cells(rows, 3)).set_values(directions);
    }
    ui::ShowInfo(kMarked);
}

}  // namespace engine
