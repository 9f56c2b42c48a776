#include "addin/fmanysheet.h"

#include "addin/battemplate.h"
#include "addin/fbatsheethb.h"
#include "addin/fbatxlshb.h"
#include "engine/fit_to_page.h"
#include "engine/forms/form_handlers.h"
#include "ui/ui.h"
#include "ui_fmanysheet.h"
#include "xl/formula_refs.h"
#include "xl/xl.h"

#include <QPoint>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace addin {

namespace {

constexpr int kPanelHeight = 73;

constexpr std::string_view kPrinted = "后台打印完毕！";
constexpr std::string_view kFileFilter = "*.xls|*.xlsx;*.xls;*.xlsm";
constexpr std::string_view kSaveAsFilter = "*.xlsx|*.xlsx";
constexpr std::string_view kAskDelete = "确定要删除选定的文件吗，按确定将开始删除？\n\r";
constexpr std::string_view kAskValues = "确定要继续将所选表格内的所有公式转化为值吗》";
constexpr std::string_view kFormulasDone = "所选文件中所有公式已全部转化为值了";
constexpr std::string_view kLinksDone = "所选文件中的所有含表外链接的公式已全部转化为值了";

// The buttons each mode shows; a merge mode's one button moves into the
// place of a print button.
struct Mode {
    int cztype;
    std::vector<const char*> buttons;
    std::optional<QPoint> place;
};
const std::vector<Mode>& modes() {
    static const std::vector<Mode> table = {
        {1, {"BitBtn1", "BitBtn2", "Button3", "Button4"}, std::nullopt},
        {2, {"Button6"}, QPoint(304, 40)},
        {3, {"BitBtn5", "BitBtn6", "Button1", "Button2", "BitBtn3", "BitBtn4"}, std::nullopt},
        {4, {"Button5"}, QPoint(304, 8)},
    };
    return table;
}

// The buttons hidden when the window is created.
constexpr const char* kModeButtons[] = {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5", "BitBtn6",
                                        "Button1", "Button2", "Button3", "Button4", "Button5", "Button6"};

bool visible(const xl::Worksheet& sheet) { return sheet.visible() == xl::Visibility::visible; }

// The formula names one of the sheets: each renamed, it would read
// otherwise.
bool names_any(std::string_view formula, const std::vector<std::pair<std::string, std::string>>& renamed) {
    return !renamed.empty() && xl::rename_sheet_references(formula, renamed) != formula;
}

// A copy of a sheet saved into a new workbook keeps the figures its source
// shows where a formula cannot follow: one that names a sheet not copied
// (the new workbook cannot link back to its source) and one that shows an
// error its source does not (a name only the source defines) become the
// source's values. Formulas naming copied sheets go on following them.
void keep_source_figures(xl::Workbook& source, const std::vector<std::pair<xl::Worksheet*, xl::Worksheet*>>& copies) {
    std::vector<std::pair<std::string, std::string>> left_out;
    for (int p = 1; p <= source.sheets().count(); ++p) {
        const std::string name = source.sheets()[p].name();
        const bool copied = std::any_of(copies.begin(), copies.end(), [&](const auto& c) { return c.first->name() == name; });
        if (!copied) left_out.emplace_back(name, name + "!");
    }
    for (const auto& [sheet, copy] : copies) {
        const xl::Range used = sheet->used_range();
        for (int r = used.row(); r <= used.last_row(); ++r)
            for (int c = used.column(); c <= used.last_column(); ++c) {
                const xl::Range from = sheet->cells(r, c);
                if (!from.has_formula()) continue;
                const xl::Range to = copy->cells(r, c);
                const xl::Value shown = from.value();
                const xl::Value copied = to.value();
                if (names_any(from.formula(), left_out) || (copied.kind == xl::ValueKind::error && copied != shown))
                    to.set_value(shown);
            }
    }
}

}  // namespace

Tfmmanysheet::Tfmmanysheet(QWidget* parent)
    : Tfm_mb(Derived{}, parent), ui_(std::make_unique<Ui::Tfmmanysheet>()) {
    ui_->setupUi(this);
    list_ = std::make_unique<SheetList>(*ui_->CheckListBox1);
    no_default_buttons(*this);
    using engine::handle;
    using T = Tfmmanysheet;
    handle(ui_->BitBtn7, &QPushButton::clicked, this, &T::BitBtn7Click);
    handle(ui_->BitBtn8, &QPushButton::clicked, this, &T::BitBtn8Click);
    handle(ui_->edt1, &QLineEdit::returnPressed, this, &T::edt1KeyPress);
    handle(ui_->btn2, &QPushButton::clicked, this, &T::btn2Click);
    handle(ui_->BitBtn1, &QPushButton::clicked, this, &T::BitBtn1Click);
    handle(ui_->BitBtn2, &QPushButton::clicked, this, &T::BitBtn2Click);
    handle(ui_->Button3, &QPushButton::clicked, this, &T::Button3Click);
    handle(ui_->Button4, &QPushButton::clicked, this, &T::Button4Click);
    handle(ui_->btn1, &QPushButton::clicked, this, &T::btn1Click);
    handle(ui_->BitBtn3, &QPushButton::clicked, this, &T::BitBtn3Click);
    handle(ui_->BitBtn4, &QPushButton::clicked, this, &T::BitBtn4Click);
    handle(ui_->BitBtn5, &QPushButton::clicked, this, &T::BitBtn5Click);
    handle(ui_->BitBtn6, &QPushButton::clicked, this, &T::BitBtn6Click);
    handle(ui_->Button1, &QPushButton::clicked, this, &T::Button1Click);
    handle(ui_->Button2, &QPushButton::clicked, this, &T::Button2Click);
    handle(ui_->Button6, &QPushButton::clicked, this, &T::Button6Click);
    handle(ui_->Button5, &QPushButton::clicked, this, &T::Button5Click);
    FormCreate();
}

Tfmmanysheet::~Tfmmanysheet() = default;

QPushButton& Tfmmanysheet::BitBtn1() const { return *ui_->BitBtn1; }
QPushButton& Tfmmanysheet::BitBtn2() const { return *ui_->BitBtn2; }

void Tfmmanysheet::set_aworkbook(xl::Application& excel) { excel_ = &excel; }

xl::Application& Tfmmanysheet::excel() const {
    if (!excel_) throw xl::Error("窗口未连接到 Excel");
    return *excel_;
}

void Tfmmanysheet::set_cztype(int mode) {
    cztype_ = mode;
    for (const Mode& m : modes()) {
        if (m.cztype != mode) continue;
        for (const char* name : m.buttons) {
            auto* button = ui_->pnl1->findChild<QPushButton*>(QString::fromLatin1(name));
            if (m.place) button->move(*m.place);
            button->show();
        }
    }
}

void Tfmmanysheet::FormCreate() {
    ui_->edt1->clear();
    for (const char* name : kModeButtons) ui_->pnl1->findChild<QPushButton*>(QString::fromLatin1(name))->hide();
    ui_->pnl1->setFixedHeight(kPanelHeight);
}

void Tfmmanysheet::showEvent(QShowEvent* event) {
    Tfm_mb::showEvent(event);
    engine::guarded([this] { FormActivate(); });
}

void Tfmmanysheet::FormActivate() {
    if (excel().workbooks().count() > 0) listsheets();
}

void Tfmmanysheet::listsheets() { list_->fill(excel()); }

// --- Selection tools ------------------------------------------------------------

void Tfmmanysheet::BitBtn7Click() { list_->tick_all(); }

void Tfmmanysheet::BitBtn8Click() { list_->tick_none(); }

void Tfmmanysheet::edt1KeyPress() { list_->tick_matching(ui_->edt1->text().toStdString()); }

void Tfmmanysheet::btn2Click() {
    xl::AlertsOff alerts(excel());
    list_->tick_coloured(excel());
}

// --- Printing ----------------------------------------------------------------------

void Tfmmanysheet::printed() {
    ui::ShowInfo(kPrinted);
    accept();
}

void Tfmmanysheet::BitBtn1Click() {
    xl::Sheets& sheets = excel().active_workbook().sheets();
    for (int p = 1; p <= sheets.count(); ++p) {
        xl::Worksheet& sheet = sheets[p];
        if (!visible(sheet)) sheet.set_visible(xl::Visibility::visible);
        if (list_->ticked(p - 1)) sheet.select(false);
    }
    excel().print_selected_sheets();
    printed();
}

void Tfmmanysheet::BitBtn2Click() {
    xl::Sheets& sheets = excel().active_workbook().sheets();
    for (int p = 1; p <= sheets.count(); ++p) {
        if (!list_->ticked(p - 1)) continue;
        xl::Worksheet& sheet = sheets[p];
        if (!visible(sheet)) sheet.set_visible(xl::Visibility::visible);
        sheet.select(false);
        sheet.activate();
        communit::FitAndPrint(sheet);
    }
    excel().print_selected_sheets();
    printed();
}

void Tfmmanysheet::Button3Click() {
    xl::Sheets& sheets = excel().active_workbook().sheets();
    for (int p = 1; p <= sheets.count(); ++p)
        if (visible(sheets[p])) {
            sheets[p].activate();
            communit::FitAndPrint(sheets[p]);
        }
    for (int p = 1; p <= sheets.count(); ++p)
        if (visible(sheets[p])) sheets[p].select(false);
    excel().print_selected_sheets();
    hide();
    printed();
}

void Tfmmanysheet::print_files(bool coloured_only) {
    {
        xl::AlertsOff alerts(excel());
        for (const auto& file : ui::open_files(std::string(kFileFilter))) {
            ChosenBook chosen(excel(), file);
            xl::Workbook& book = chosen.book();
            book.active_sheet().activate();
            for (int p = 1; p <= book.sheets().count(); ++p) {
                xl::Worksheet& sheet = book.sheets()[p];
                if (!visible(sheet) || (coloured_only && !sheet.tab_color())) continue;
                sheet.activate();
                communit::FitAndPrint(sheet);
            }
            chosen.close();
        }
    }
    printed();
}

void Tfmmanysheet::Button4Click() { print_files(false); }

void Tfmmanysheet::btn1Click() { print_files(true); }

// --- Sheet upkeep ------------------------------------------------------------------

void Tfmmanysheet::set_ticked_visible(bool shown) {
    xl::Sheets& sheets = excel().active_workbook().sheets();
    try {
        for (int p = 1; p <= sheets.count(); ++p)
            if (list_->ticked(p - 1)) sheets[p].set_visible(shown ? xl::Visibility::visible : xl::Visibility::hidden);
    } catch (const xl::Error&) {
        // Excel refused one (the last visible sheet): the rest stay as they are.
    }
}

void Tfmmanysheet::BitBtn3Click() { set_ticked_visible(false); }

void Tfmmanysheet::BitBtn4Click() { set_ticked_visible(true); }

void Tfmmanysheet::BitBtn5Click() {
    if (!ui::ask_ok_cancel(ui::Ask::confirmation, kAskDelete)) return;
    xl::AlertsOff alerts(excel());
    xl::Sheets& sheets = excel().active_workbook().sheets();
    try {
        // From the last to the first, so that the positions still to come hold.
        for (int p = sheets.count(); p >= 1; --p)
            if (list_->ticked(p - 1)) sheets[p].remove();
    } catch (const xl::Error&) {
        // Excel keeps the last sheet.
    }
    listsheets();
}

void Tfmmanysheet::BitBtn6Click() {
    const auto chosen = ui::save_file(std::string(kSaveAsFilter));
    if (!chosen || chosen->empty()) return;
    const std::filesystem::path path = with_workbook_extension(*chosen);
    xl::Workbook& source = excel().active_workbook();
    xl::Workbook& target = excel().workbooks().add();
    // Every copy takes its name before any cells come in: naming a sheet
    // the new workbook added as Sheet2 would otherwise send the formulas
    // pasted so far that name Sheet2 to it.
    std::vector<std::pair<xl::Worksheet*, xl::Worksheet*>> copies;
    for (int i = 0; i < list_->count(); ++i) {
        if (!list_->ticked(i)) continue;
        const std::string name = list_->name(i);
        xl::Worksheet& sheet = source.sheets()[name];
        target.active_sheet().activate();
        xl::Worksheet& copy = target.sheets().add();
        copy.set_name(name);
        copies.emplace_back(&sheet, &copy);
    }
    for (const auto& [sheet, copy] : copies) {
        source.active_sheet().activate();
        sheet->activate();
        sheet->cells().select();
        sheet->cells().copy();
        copy->activate();
        copy->cells().select();
        copy->cells().paste_special(xl::PasteType::all);
    }
    keep_source_figures(source, copies);
    excel().active_workbook().save_as(path);
    accept();
}

void Tfmmanysheet::formulas_to_values(bool outside_links_only, std::string_view done) {
    if (!ui::ask_ok_cancel(ui::Ask::confirmation, kAskValues)) return;
    xl::Sheets& sheets = excel().active_workbook().sheets();
    for (int p = 1; p <= sheets.count(); ++p) {
        if (!list_->ticked(p - 1)) continue;
        const xl::Range used = sheets[p].used_range();
        for (int r = used.row(); r <= used.last_row(); ++r)
            for (int c = used.column(); c <= used.last_column(); ++c) {
                const xl::Range cell = sheets[p].cells(r, c);
                if (!cell.has_formula()) continue;
                if (outside_links_only && cell.formula().find('!') == std::string::npos) continue;
                cell.set_value(cell.value());
            }
    }
    ui::ShowInfo(std::string(done));
    accept();
}

void Tfmmanysheet::Button1Click() { formulas_to_values(false, kFormulasDone); }

void Tfmmanysheet::Button2Click() { formulas_to_values(true, kLinksDone); }

// --- Merging -------------------------------------------------------------------------

void Tfmmanysheet::Button6Click() {
    {
        xl::AlertsOff alerts(excel());
        const auto files = ui::open_files(std::string(kFileFilter));
        xl::Workbook& target = excel().workbooks().add();
        if (!files.empty()) merge_files(target, files, false);
        save_merged(target);
    }
    hide();
    ui::ShowInfo(kFilesMerged);
    accept();
}

void Tfmmanysheet::Button5Click() {
    stack_sheets(excel(), *list_);
    hide();
    ui::ShowInfo(kSheetsStacked);
    accept();
}

}  // namespace addin
