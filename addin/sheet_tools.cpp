// The fit-to-page print commands and the sheet tools of the second work
// step: tidying the active sheet and copying it into a template sheet.

#include "addin/addin_module.h"
#include "addin/work_steps.h"
#include "engine/fit_to_page.h"
#include "engine/forms/ftotarget.h"
#include "engine/kmyeb.h"
#include "ui/ui.h"
#include "xl/xl.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace addin {

namespace {

constexpr std::string_view kNineColumn = "科目表样9列";
// The template sheets a sheet is copied into, in the order they are offered.
constexpr std::array<std::string_view, 3> kTemplateSheets{"科目表样7列", "科目表样9列", "凭证表"};

bool visible(const xl::Worksheet& sheet) { return sheet.visible() == xl::Visibility::visible; }

}  // namespace

void TAddInModule::adxRibbonTab1Controls0Controls5Controls0Click() {
    if (!checkbook()) return;
    communit::FitAndPreview(excel().active_cell().worksheet());
}

void TAddInModule::adxRibbonTab1Controls0Controls5Controls1Click() {
    if (!checkbook()) return;
    communit::FitAndPrint(excel().active_cell().worksheet());
}

void TAddInModule::adxRibbonTab1Controls0Controls5Controls3Click() {
    if (!checkbook()) return;
    const std::string active = excel().active_cell().worksheet().name();
    xl::Sheets& sheets = excel().active_workbook().sheets();
    const int count = sheets.count();
    // Each visible sheet fitted and printed as a job of its own ...
    for (int i = 1; i <= count; ++i) {
        xl::Worksheet& sheet = sheets[i];
        if (!visible(sheet)) continue;
        sheet.activate();
        communit::FitAndPrint(sheet);
    }
    // ... then all of them again as one job.
    for (int i = 1; i <= count; ++i)
        if (visible(sheets[i])) sheets[i].select(false);
    excel().print_selected_sheets();
    // The sheet active before, alone again: a group left selected would take
    // the user's next edits into every sheet.
    xl::Worksheet& before = sheets.item(active);
    before.select();
    before.activate();
}

void TAddInModule::adxRibbonTab1Controls0Controls1Controls5Click() { engine::Dokmyeb(excel()).TidyHeader(); }

void TAddInModule::adxRibbonTab1Controls0Controls1Controls6Click() {
    xl::Worksheet& source = excel().active_cell().worksheet();
    if (std::find(kTemplateSheets.begin(), kTemplateSheets.end(), source.name()) != kTemplateSheets.end()) {
        ui::ShowInfo(engine::kSourceIsTarget);
        return;
    }
    make7col(excel());
    make9col(excel());
    source.select();
    engine::Tfmtotarget form;
    form.setfxlsapp(excel());
    form.setTargetSheetName(std::string(kNineColumn));
    form.SetTargetNames({kTemplateSheets.begin(), kTemplateSheets.end()});
    ui::run_modal(form);
}

void TAddInModule::adxRibbonTab1Controls0Controls1Controls7Click() { engine::Dokmyeb(excel()).MarkDirection(); }

}  // namespace addin
