#include "addin/fbatxlshb.h"

#include "engine/forms/form_handlers.h"
#include "engine/input_sheets.h"
#include "text/text.h"
#include "ui/ui.h"
#include "ui_fbatxlshb.h"
#include "xl/xl.h"

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace addin {

namespace {

constexpr std::string_view kOpenFilter = "*.xlsx;*.xls;*.xlsm|*.xlsx;*.xls;*.xlsm";
constexpr std::string_view kSaveFilter = "*.xlsx|*.xlsx;";

// Taken out of a book name, in this order (".xlsx" before ".xls").
constexpr std::array<std::string_view, 7> kBookNameNoise{".xlsx", ".xls", ":", "。", ".", "，", "："};
constexpr std::size_t kBookNameBytes = 16;  // at most 8 Chinese characters
constexpr std::size_t kSheetNameCharacters = 6;

// The first count characters of a UTF-8 text.
std::string first_characters(std::string_view s, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t taken = 0; at < s.size() && taken < count; ++taken) {
        ++at;
        while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;
    }
    return std::string(s.substr(0, at));
}

// Now as "mmddhhmmss": what an older sheet's name gets so the copy can take it.
std::string month_to_second() {
    const text::DateTime t = text::decode_date(text::now());
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d%02d%02d%02d%02d", t.month, t.day, t.hour, t.minute, t.second);
    return buffer;
}

void name_copy(xl::Worksheet& copy, xl::Workbook& source, xl::Worksheet& sheet, bool keep_names) {
    if (!keep_names) return copy.set_name(merged_sheet_name(source.name(), sheet.name()));
    xl::Application& excel = copy.workbook().application();
    if (engine::HasSheet(excel, sheet.name())) {
        xl::Worksheet& older = excel.active_workbook().sheets()[sheet.name()];
        older.set_name(older.name() + month_to_second());
    }
    copy.set_name(sheet.name());
}

// One visible sheet of a chosen file and the sheet it becomes in the target.
struct SheetCopy {
    xl::Worksheet* sheet;
    xl::Worksheet* copy;
};

xl::Worksheet& add_named_copy(xl::Workbook& target, xl::Workbook& source, xl::Worksheet& sheet, bool keep_names) {
    target.active_sheet().activate();
    xl::Sheets& sheets = target.sheets();
    xl::Worksheet& copy = sheets.add_after(sheets[sheets.count()]);
    try {
        name_copy(copy, source, sheet, keep_names);
    } catch (const xl::Error&) {
        // The copy keeps the name Excel gave it.
    }
    return copy;
}

// The cells come in with the source's sheet names in their formulas; they
// are made to name the copies, as a rename in one workbook would.
void paste_copy(const SheetCopy& c, const std::vector<std::pair<std::string, std::string>>& renames) {
    c.sheet->cells().copy();
    c.copy->paste();
    c.copy->workbook().application().set_cut_copy_mode(false);
    c.copy->follow_sheet_renames(renames);
}

}  // namespace

std::string merged_sheet_name(std::string_view book_name, std::string_view sheet_name) {
    std::string book(book_name);
    for (const std::string_view noise : kBookNameNoise) book = text::replace_all(book, noise, "");
    return text::gbk_cut(text::trim(book), kBookNameBytes) + "_" +
           first_characters(text::trim(sheet_name), kSheetNameCharacters);
}

void merge_files(xl::Workbook& target, const std::vector<std::filesystem::path>& files, bool keep_names) {
    for (const std::filesystem::path& file : files) {
        ChosenBook chosen(target.application(), file);
        xl::Workbook& source = chosen.book();
        // Every copy is named before any cells come in: an older sheet
        // renamed aside then takes along only the formulas that named it.
        std::vector<SheetCopy> copies;
        for (int p = 1; p <= source.sheets().count(); ++p) {
            source.active_sheet().activate();
            xl::Worksheet& sheet = source.sheets()[p];
            if (sheet.visible() != xl::Visibility::visible) continue;
            try {
                copies.push_back({&sheet, &add_named_copy(target, source, sheet, keep_names)});
            } catch (const xl::Error&) {
                // This sheet is left out.
            }
        }
        std::vector<std::pair<std::string, std::string>> renames;
        for (const SheetCopy& c : copies) renames.emplace_back(c.sheet->name(), c.copy->name());
        for (const SheetCopy& c : copies) {
            try {
                paste_copy(c, renames);
            } catch (const xl::Error&) {
                // This sheet stays empty.
            }
        }
        chosen.close();
    }
}

void save_merged(xl::Workbook& target) {
    const auto name = ui::save_file(std::string(kSaveFilter));
    if (name && !name->empty()) target.save_as(with_workbook_extension(*name));
}

Tfmbatxlshb::Tfmbatxlshb(QWidget* parent) : Tfmbatmb(parent), ui_(std::make_unique<Ui::Tfmbatxlshb>()) {
    ui_->setupUi(this);
    bind();
    engine::handle(ui_->btn4, &QPushButton::clicked, this, &Tfmbatxlshb::btn4Click);
}

Tfmbatxlshb::~Tfmbatxlshb() = default;

void Tfmbatxlshb::btn4Click() {
    xl::Application& excel = xlsapp();
    xl::AlertsOff alerts(excel);
    const auto files = ui::open_files(std::string(kOpenFilter));
    xl::Workbook& target = excel.workbooks().add();
    if (files.empty()) return;
    merge_files(target, files, ui_->chk1->isChecked());
    save_merged(target);
    hide();
    ui::ShowInfo(kFilesMerged);
    accept();
}

}  // namespace addin
