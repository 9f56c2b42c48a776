#include "addin/fbatsheethb.h"

#include "engine/forms/form_handlers.h"
#include "text/text.h"
#include "ui/ui.h"
#include "ui_fbatsheethb.h"
#include "xl/formula_refs.h"
#include "xl/xl.h"

#include <cstdio>
#include <system_error>
#include <vector>

namespace addin {

namespace {

constexpr std::string_view kSuffix = "_合并.xlsx";
constexpr std::string_view kExtension = ".xlsx";

// Now as "yyyymmdd_hhmmss".
std::string date_and_time() {
    const text::DateTime t = text::decode_date(text::now());
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d_%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buffer;
}

// An older output is kept under a name with the time in it; when that
// fails the save replaces it.
void move_aside(const std::filesystem::path& output) {
    std::error_code ec;
    if (!std::filesystem::exists(output, ec)) return;
    std::string name = output.filename().string();
    const std::size_t at = name.find(kExtension);
    if (at == std::string::npos) return;
    name.replace(at, kExtension.size(), date_and_time() + std::string(kExtension));
    std::filesystem::rename(output, output.parent_path() / name, ec);
}

// One block: the sheet from A1 to its last used cell lands at column B of
// row r; column A of every row of the block names the sheet. Where the
// sheet's cells now lie.
xl::Relocation stack_one(xl::Worksheet& sheet, xl::Worksheet& destination, int r) {
    sheet.activate();
    sheet.cells().select();
    sheet.cells().unmerge();
    const xl::Range used = sheet.used_range();
    const int last_row = used.last_row();
    sheet.range(sheet.cells(1, 1), sheet.cells(last_row, used.last_column())).copy(destination.cells(r, 2));
    destination.range(destination.cells(r, 1), destination.cells(r + last_row - 1, 1))
        .set_value(xl::Value::of_text(sheet.name()));
    return {sheet.name(), last_row, r - 1, 1};
}

// Each formula cell of a block with the cell it became on the destination.
template <typename Visit>
void each_formula(xl::Workbook& source, xl::Worksheet& destination, const xl::Relocation& block, Visit visit) {
    xl::Worksheet& sheet = source.sheets()[block.sheet];
    const int last_column = sheet.used_range().last_column();
    for (int r = 1; r <= block.rows; ++r)
        for (int c = 1; c <= last_column; ++c) {
            const xl::Range cell = sheet.cells(r, c);
            if (cell.has_formula()) visit(cell, destination.cells(r + block.row_offset, c + block.column_offset));
        }
}

// The copied formulas still name the source's sheets, which the stacked
// workbook lacks. A reference to a stacked sheet is made to point into its
// block; a formula that cannot follow (it names a sheet left out, or cells
// where another block now lies) keeps the figure its source shows, and so
// does one that would show an error its source does not (it uses a name
// the source workbook defines).
void follow_blocks(xl::Workbook& source, xl::Worksheet& destination, const std::vector<xl::Relocation>& blocks) {
    for (const xl::Relocation& block : blocks)
        each_formula(source, destination, block, [&](const xl::Range& from, const xl::Range& to) {
            if (auto moved = xl::relocate_references(from.formula(), block.sheet, blocks))
                to.set_formula(*moved);
            else
                to.set_value(from.value());
        });
    for (const xl::Relocation& block : blocks)
        each_formula(source, destination, block, [&](const xl::Range& from, const xl::Range& to) {
            const xl::Value shown = from.value();
            if (to.has_formula() && to.value().kind == xl::ValueKind::error && to.value() != shown) to.set_value(shown);
        });
}

}  // namespace

std::filesystem::path stacked_path(std::string_view full_name) {
    // The first dot of the file's own name: a dot in a folder name must not
    // send the output into another folder. A name without one (a workbook
    // never saved) keeps only its folder.
    const std::size_t name = full_name.find_last_of("\\/");
    const std::size_t start = name == std::string_view::npos ? 0 : name + 1;
    const std::size_t dot = full_name.find('.', start);
    return text::stored_path(std::string(full_name.substr(0, dot == std::string_view::npos ? start : dot)) +
                             std::string(kSuffix));
}

void stack_sheets(xl::Application& excel, const SheetList& list) {
    xl::Workbook& source = excel.active_workbook();
    const std::filesystem::path output = stacked_path(source.full_name());
    move_aside(output);
    xl::Worksheet& destination = excel.workbooks().add().active_sheet();
    int r = 1;
    std::vector<xl::Relocation> blocks;
    for (int p = 1; p <= source.sheets().count(); ++p) {
        xl::Worksheet& sheet = source.sheets()[p];
        if (!list.ticked(p - 1) || sheet.visible() != xl::Visibility::visible) continue;
        try {
            blocks.push_back(stack_one(sheet, destination, r));
            r += blocks.back().rows;
        } catch (const xl::Error&) {
            // This sheet is left out.
        }
    }
    follow_blocks(source, destination, blocks);
    destination.activate();
    excel.active_workbook().save_as(output);
}

Tfmbatsheethb::Tfmbatsheethb(QWidget* parent) : Tfmbatmb(parent), ui_(std::make_unique<Ui::Tfmbatsheethb>()) {
    ui_->setupUi(this);
    bind();
    engine::handle(ui_->btn4, &QPushButton::clicked, this, &Tfmbatsheethb::btn4Click);
}

Tfmbatsheethb::~Tfmbatsheethb() = default;

void Tfmbatsheethb::btn4Click() {
    stack_sheets(xlsapp(), list());
    hide();
    ui::ShowInfo(kSheetsStacked);
    accept();
}

}  // namespace addin
