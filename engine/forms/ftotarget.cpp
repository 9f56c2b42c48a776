#include "engine/forms/ftotarget.h"

#include "engine/compare_array.h"
#include "engine/debug_trace.h"
#include "engine/forms/form_handlers.h"
#include "text/text.h"
#include "ui/ui.h"
#include "ui_ftotarget.h"
#include "xl/xl.h"

#include <QTableWidget>

#include <algorithm>

namespace engine {

namespace {

constexpr std::string_view kMatched = "over!";
constexpr std::string_view kNoTarget = "没有选定要匹配的目标表，请重新选择！";
constexpr std::string_view kNothingToCopy = "无目标数据列，不能进行复制";
constexpr std::string_view kCopied = "copy over !";

constexpr int kComboFontPixels = 16;

// Grid columns as the auditor counts them: 0 is the fixed row number.
constexpr int kHeaderColumn = 1;
constexpr int kPairedColumn = 2;

// Row 1's displayed texts over the used range's column count.
std::vector<std::string> header_texts(xl::Worksheet& sheet) {
    std::vector<std::string> headers;
    const int columns = sheet.used_range().column_count();
    for (int c = 1; c <= columns; ++c) headers.push_back(sheet.cells(1, c).text());
    return headers;
}

void set_cell(QTableWidget& grid, int row, int column, const std::string& value) {
    grid.setItem(row, column, new QTableWidgetItem(QString::fromStdString(value)));
}

std::string cell_text(const QTableWidget& grid, int row, int column) {
    const QTableWidgetItem* item = grid.item(row, column);
    return item ? item->text().toStdString() : std::string();
}

// One grid row per header, numbered in the fixed column.
void show_headers(QTableWidget& grid, const std::vector<std::string>& headers) {
    grid.clearContents();
    grid.setRowCount(int(headers.size()));
    for (int i = 0; i < int(headers.size()); ++i) {
        set_cell(grid, i, 0, std::to_string(i + 1));
        set_cell(grid, i, kHeaderColumn, headers[std::size_t(i)]);
    }
}

}  // namespace

Tfmtotarget::Tfmtotarget(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::Tfmtotarget>()) {
    ui_->setupUi(this);
    QFont font = ui_->ComboBox1->font();
    font.setPixelSize(kComboFontPixels);
    ui_->ComboBox1->setFont(font);
    ui_->ejungrid1->setHorizontalHeaderLabels({"", "", ""});
    ui_->ejungrid2->setHorizontalHeaderLabels({"", ""});
    ui_->ejungrid2->setMinimumWidth(300);
    ui_->spl1->setSizes({885 - 300, 300});
    handle(ui_->btn2, &QPushButton::clicked, this, &Tfmtotarget::btn2Click);
    handle(ui_->Button2, &QPushButton::clicked, this, &Tfmtotarget::Button2Click);
    handle(ui_->Button1, &QPushButton::clicked, this, &Tfmtotarget::Button1Click);
    handle(ui_->ejungrid2, &QTableWidget::cellDoubleClicked, this, &Tfmtotarget::ejungrid2DblClick);
}

Tfmtotarget::~Tfmtotarget() = default;

void Tfmtotarget::setfxlsapp(xl::Application& excel) {
    Udebug::ClearLog();
    fxlsapp_ = &excel;
    current_ = &excel.active_cell().worksheet();
    Udebug::WriteLog("ASHEET.name" + current_->name());
    std::vector<std::string> names;
    xl::Sheets& sheets = excel.active_workbook().sheets();
    for (int i = 1; i <= sheets.count(); ++i) names.push_back(sheets[i].name());
    SetTargetNames(names);
    LoadCurrentHeaders();
}

void Tfmtotarget::SetTargetNames(const std::vector<std::string>& names) {
    ui_->ComboBox1->clear();
    for (const std::string& name : names) ui_->ComboBox1->addItem(QString::fromStdString(name));
}

void Tfmtotarget::LoadCurrentHeaders() {
    Udebug::WriteLog("ASHEET.name" + current_->name());
    current_headers_ = header_texts(*current_);
    show_headers(*ui_->ejungrid2, current_headers_);
}

void Tfmtotarget::setTargetSheetName(const std::string& name) {
    // Looked up first: a name that is no sheet leaves the last target whole.
    xl::Worksheet& sheet = fxlsapp_->active_workbook().sheets().item(name);
    target_name_ = name;
    target_ = &sheet;
    target_headers_ = header_texts(sheet);
    show_headers(*ui_->ejungrid1, target_headers_);
    MatchColumns();
}

void Tfmtotarget::MatchColumns() {
    compare_ = std::make_unique<CompareArray>(target_headers_, current_headers_);
    const std::vector<std::string> paired = compare_->Match();
    Udebug::WriteLog("=========");
    Udebug::WriteLog("长度  ： " + std::to_string(paired.size()));
    // The copy uses the rows of the target's headers only; the unpaired
    // current headers after them are not shown.
    const int rows = std::min(int(paired.size()), ui_->ejungrid1->rowCount());
    for (int i = 0; i < rows; ++i) set_cell(*ui_->ejungrid1, i, kPairedColumn, paired[std::size_t(i)]);
}

void Tfmtotarget::btn2Click() {
    MatchColumns();
    ui::ShowInfo(kMatched);
}

void Tfmtotarget::Button2Click() {
    const std::string name = ui_->ComboBox1->currentText().toStdString();
    if (text::trim(name).empty()) {
        ui::show_plain(kNoTarget);
        return;
    }
    setTargetSheetName(name);
    MatchColumns();
}

void Tfmtotarget::ejungrid2DblClick() {
    const int from = ui_->ejungrid2->currentRow();
    const int to = ui_->ejungrid1->currentRow();
    if (from < 0 || to < 0) return;
    set_cell(*ui_->ejungrid1, to, kPairedColumn, cell_text(*ui_->ejungrid2, from, kHeaderColumn));
}

void Tfmtotarget::Button1Click() { CopyColumns(); }

void Tfmtotarget::CopyColumns() {
    if (!target_ || !current_) {
        ui::show_plain(kNothingToCopy);
        return;
    }
    if (target_ == current_) {
        ui::ShowInfo(kSourceIsTarget);
        return;
    }
    target_->cells().clear();
    for (int i = 0; i < int(target_headers_.size()); ++i) {
        const std::string wanted = text::trim(cell_text(*ui_->ejungrid1, i, kPairedColumn));
        if (wanted.empty()) continue;
        // Looked up among the headers as read: a header with blanks around
        // it is not found and copies nothing.
        const auto found = std::find_if(current_headers_.begin(), current_headers_.end(),
                                        [&](const std::string& h) { return text::iequals(h, wanted); });
        if (found == current_headers_.end()) continue;
        const int k = int(found - current_headers_.begin()) + 1;
        current_->columns(k).copy(target_->columns(i + 1));
    }
    // The copy brought the current sheet's headers along: the target keeps its own.
    for (int i = 0; i < int(target_headers_.size()); ++i) target_->cells(1, i + 1).set_value(target_headers_[std::size_t(i)]);
    target_->activate();
    target_->cells(1, 1).select();
    accept();
    ui::ShowInfo(kCopied);
}

}  // namespace engine
