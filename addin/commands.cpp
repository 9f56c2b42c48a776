#include "addin/commands.h"

#include "addin/addin_module.h"
#include "addin/ribbon_layout.h"
#include "engine/project_dialogs.h"
#include "engine/project_info.h"
#include "engine/project_registry.h"
#include "os/os.h"
#include "text/text.h"
#include "ui/ui.h"
#include "xl/xl.h"

#include <cmath>
#include <system_error>

namespace addin {

namespace {

// Lines of the add-in's multi-line messages end in a line feed and a
// carriage return.
constexpr std::string_view kBreak = "\n\r";

constexpr std::string_view kConfirmCaption = "附注提示";
constexpr std::string_view kConfirmSecond = "本操作将删除项目的原有数据，您继续吗？";
constexpr std::string_view kNoProject = "没有选择建好的项目，请确定！";
constexpr std::string_view kNoDatabase = "不存在对应的项目数据库文件，请重新建立！";
constexpr std::string_view kNoWorkbook = "无正在使用的EXCEL文件，请打开文件后继续";
constexpr std::string_view kOpened = "项目已打开";
constexpr std::string_view kOpenFailed = "项目打开失败，请检查项目是否正确建立！";
constexpr std::string_view kNoFolder = "对不起，您没有打开任何项目，请进入第一步打开某个项目再继续！";
constexpr std::string_view kSampleFailed = "打开文件失败，请检查文件是否存在！";

// The sample workbooks ship as .xlsx under their old names.
constexpr std::string_view kVoucherSample = "凭证导入模板.xlsx";
constexpr std::string_view kBalanceSample = "科目余额表导入模板.xlsx";

constexpr std::size_t kCaptionBytes = 22;  // at most 11 Chinese characters
constexpr double kSecondsPerDay = 86400;

bool file_exists(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
}

}  // namespace

const std::vector<Command>& commands() {
    using M = TAddInModule;
    static const std::vector<Command> table = {
        {"newdw", &M::newdw},
        {"opendw", &M::opendw},
        {"openpath", &M::openpath},
        {"adxCommandBar1Controls0Controls1Click", &M::adxCommandBar1Controls0Controls1Click},
        {"adxCommandBar1Controls0Controls2Click", &M::adxCommandBar1Controls0Controls2Click},
        {"adxCommandBar1Controls0Controls17Click", &M::adxCommandBar1Controls0Controls17Click},
        {"adxCommandBar1Controls0Controls14Click", &M::adxCommandBar1Controls0Controls14Click},
        {"prev", &M::prev},
        {"prevPZ", &M::prevPZ},
        {"adxRibbonTab1Controls0Controls1Controls4Click", &M::adxRibbonTab1Controls0Controls1Controls4Click},
        {"adxRibbonTab1Controls1Controls5Controls0Click", &M::adxRibbonTab1Controls1Controls5Controls0Click},
        {"adxRibbonTab1Controls1Controls5Controls1Click", &M::adxRibbonTab1Controls1Controls5Controls1Click},
        // Work steps.
        {"create7col", &M::create7col},
        {"create7column", &M::create7column},
        {"create9col", &M::create9col},
        {"create9column", &M::create9column},
        {"adxRibbonTab1Controls0Controls1Controls2Click", &M::adxRibbonTab1Controls0Controls1Controls2Click},
        {"creatpzb", &M::creatpzb},
        {"dbfrom7col", &M::dbfrom7col},
        {"dbfrom9col", &M::dbfrom9col},
        {"IMPORTDXN", &M::IMPORTDXN},
        {"fitkm", &M::fitkm},
        {"fitkmB", &M::fitkmB},
        {"adxRibbonTab1Controls0Controls4Click", &M::adxRibbonTab1Controls0Controls4Click},
        {"alltoexcel", &M::alltoexcel},
        {"adxCommandBar1Controls0Controls9Click", &M::adxCommandBar1Controls0Controls9Click},
        {"selecttoexcel", &M::selecttoexcel},
        {"adxCommandBar1Controls0Controls10Click", &M::adxCommandBar1Controls0Controls10Click},
        {"adxRibbonTab1Controls0Controls5Controls2Click", &M::adxRibbonTab1Controls0Controls5Controls2Click},
        // Sheet tools and fit-to-page printing.
        {"adxRibbonTab1Controls0Controls5Controls0Click", &M::adxRibbonTab1Controls0Controls5Controls0Click},
        {"adxRibbonTab1Controls0Controls5Controls1Click", &M::adxRibbonTab1Controls0Controls5Controls1Click},
        {"adxRibbonTab1Controls0Controls5Controls3Click", &M::adxRibbonTab1Controls0Controls5Controls3Click},
        {"adxRibbonTab1Controls0Controls1Controls5Click", &M::adxRibbonTab1Controls0Controls1Controls5Click},
        {"adxRibbonTab1Controls0Controls1Controls6Click", &M::adxRibbonTab1Controls0Controls1Controls6Click},
        {"adxRibbonTab1Controls0Controls1Controls7Click", &M::adxRibbonTab1Controls0Controls1Controls7Click},
        // Batch print and merge tools.
        {"adxRibbonTab1Controls0Controls5Controls4Click", &M::adxRibbonTab1Controls0Controls5Controls4Click},
        {"adxRibbonTab1Controls0Controls8Controls0Click", &M::adxRibbonTab1Controls0Controls8Controls0Click},
        {"adxRibbonTab1Controls0Controls8Controls1Click", &M::adxRibbonTab1Controls0Controls8Controls1Click},
        // Trial balance and cash flow.
        {"adxRibbonTab1Controls0Controls6Controls0Click", &M::adxRibbonTab1Controls0Controls6Controls0Click},
        {"moneysheet", &M::moneysheet},
        // Confirmation letters.
        {"adxRibbonTab1Controls0Controls6Controls1Click", &M::adxRibbonTab1Controls0Controls6Controls1Click},
        {"adxRibbonTab1Controls0Controls6Controls2Click", &M::adxRibbonTab1Controls0Controls6Controls2Click},
        {"adxRibbonTab1Controls2Controls2Controls3Click", &M::adxRibbonTab1Controls2Controls2Controls3Click},
        {"adxRibbonTab1Controls0Controls6Controls4Click", &M::adxRibbonTab1Controls0Controls6Controls4Click},
        {"adxRibbonTab1Controls0Controls6Controls5Click", &M::adxRibbonTab1Controls0Controls6Controls5Click},
        // The ledger program, web pages and handlers no control uses.
        {"pzb_toexcel", &M::pzb_toexcel},
        {"adxCommandBar1Controls0Controls21Click", &M::adxCommandBar1Controls0Controls21Click},
        {"adxRibbonTab1Controls2Controls1Click", &M::adxRibbonTab1Controls2Controls1Click},
        {"adxRibbonTab1Controls2Controls2Click", &M::adxRibbonTab1Controls2Controls2Click},
        {"adxRibbonTab1Controls0Controls0Controls0Click", &M::adxRibbonTab1Controls0Controls0Controls0Click},
        {"adxRibbonTab1Controls0Controls5Click", &M::adxRibbonTab1Controls0Controls5Click},
        {"adxRibbonTab1Controls0Controls1Click", &M::adxRibbonTab1Controls0Controls1Click},
        {"adxRibbonTab1Controls1Controls2Click", &M::adxRibbonTab1Controls1Controls2Click},
    };
    return table;
}

std::string usedtime(double start, double now) {
    // A hair added so that a span of exactly n seconds is not read as n - 1.
    const auto seconds = static_cast<long long>(std::floor((now - start) * kSecondsPerDay + 1e-6));
    return std::to_string(seconds / 60) + "分钟" + std::to_string(seconds % 60) + "秒";
}

std::string hint(std::string_view first, std::string_view text) {
    return std::string(first) + std::string(kBreak) + std::string(kBreak) + std::string(text) + std::string(kBreak);
}

std::string group_caption(std::string_view dwmc) { return text::trim(text::gbk_cut(dwmc, kCaptionBytes)); }

bool confirm_twice(std::string_view question) {
    return ui::ask_yes_no(kConfirmCaption, question) && ui::ask_yes_no(kConfirmCaption, kConfirmSecond);
}

// --- Shared operations ------------------------------------------------------------

bool TAddInModule::checkxm() {
    if (text::trim(engine::curxminfo.xmid).empty()) {
        ui::show_plain(kNoProject);
        return false;
    }
    if (file_exists(engine::project_database(engine::curxminfo.path))) return true;
    ui::show_plain(kNoDatabase);
    return false;
}

bool TAddInModule::checkbook() {
    if (excel().workbooks().count() > 0) return true;
    ui::ShowInfo(kNoWorkbook);
    return false;
}

void TAddInModule::doadddw() {
    engine::DgSys* dgsys = registry();
    if (!dgsys) return;
    engine::Tfmadddw form(*dgsys);
    form.Setconnection(dgsys->Connection());
    ui::run_modal(form);
}

bool TAddInModule::doopendw() {
    engine::DgSys* dgsys = registry();
    if (!dgsys) return false;
    engine::Tfmopendw form(*dgsys);
    ui::run_modal(form);
    switch (form.outcome()) {
        case engine::Tfmopendw::Outcome::cancelled:
            // Nothing was chosen: nothing to report, nothing changed.
            return false;
        case engine::Tfmopendw::Outcome::failed:
            ui::show_plain(form.chosen() + std::string(kOpenFailed));
            return false;
        case engine::Tfmopendw::Outcome::opened:
            break;
    }
    const engine::xminfo& project = engine::curxminfo;
    if (text::trim(project.xmid).empty() || !file_exists(engine::project_database(project.path))) {
        ui::show_plain(project.xmmc + std::string(kOpenFailed));
        return false;
    }
    ui::show_plain(project.xmmc + std::string(kOpened));
    setgroupcaption();
    return true;
}

void TAddInModule::setgroupcaption() {
    // Without an audited unit to show (no project opened, a creation
    // refused) the group keeps its caption.
    const std::string caption = group_caption(engine::curxminfo.dwmc);
    if (!caption.empty()) host().ribbon().set_group_label(kFirstGroupId, caption);
}

void TAddInModule::doopenpath() {
    if (text::trim(engine::curxminfo.path).empty()) {
        ui::ShowInfo(kNoFolder);
        return;
    }
    os::open_with_desktop(text::stored_path(engine::curxminfo.path));
}

void TAddInModule::launch(std::string_view program) {
    const std::filesystem::path file = text::join_path(folder_.string(), program);
    if (file_exists(file)) os::open_with_desktop(file);
}

void TAddInModule::opensample(std::string_view file) {
    try {
        excel().workbooks().open(text::join_path(folder_.string(), file));
    } catch (const std::exception&) {
        ui::ShowInfo(kSampleFailed);
    }
}

// --- Handlers ----------------------------------------------------------------------

void TAddInModule::newdw() {
    doadddw();
    setgroupcaption();
}

void TAddInModule::opendw() { doopendw(); }

void TAddInModule::openpath() { doopenpath(); }

void TAddInModule::adxCommandBar1Controls0Controls1Click() { doadddw(); }

void TAddInModule::adxCommandBar1Controls0Controls2Click() { doopendw(); }

void TAddInModule::adxCommandBar1Controls0Controls17Click() { doopenpath(); }

void TAddInModule::adxCommandBar1Controls0Controls14Click() { launch("底稿生成视频.exe"); }

void TAddInModule::prev() { launch("科目余额表生成底稿演示视频.exe"); }

void TAddInModule::prevPZ() { launch("凭证导入抽凭演示.exe"); }

void TAddInModule::adxRibbonTab1Controls0Controls1Controls4Click() { opensample(kVoucherSample); }

void TAddInModule::adxRibbonTab1Controls1Controls5Controls0Click() {
    ui::ShowInfo(hint("使用//提示：", "您应该将您的科目余额表调整成如下的格式后，再进入导入操作！"));
    opensample(kBalanceSample);
}

void TAddInModule::adxRibbonTab1Controls1Controls5Controls1Click() {
    ui::ShowInfo(hint("使用提示：", "您应该将您的凭证导入表调整成如下的格式后，再进入导入操作。"));
    opensample(kVoucherSample);
}

}  // namespace addin
