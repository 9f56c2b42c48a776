#include "addin/work_steps.h"

#include "addin/addin_module.h"
#include "addin/commands.h"
#include "engine/forms/finfo.h"
#include "engine/fselectdg.h"
#include "engine/importer.h"
#include "engine/input_sheets.h"
#include "engine/project_info.h"
#include "engine/project_registry.h"
#include "engine/project_worker.h"
#include "os/os.h"
#include "text/text.h"
#include "ui/ui.h"
#include "xl/xl.h"

#include <exception>
#include <string>
#include <string_view>

namespace addin {

namespace {

using engine::curxminfo;

constexpr std::string_view k7colMade =
    "已经建立了七列科目余额表及凭证表的模板，请按表格的表头规范整理您的科目余额表及凭证表！";
constexpr std::string_view k9colMade =
    "已经建立了九列科目余额表及凭证表的模板，请按表格的表头规范整理您的科目余额表及凭证表！";
constexpr std::string_view kDxnMade = "已经建立了鼎信诺基础，请按表格的表头规范整理您的科目余额表及凭证表！";
constexpr std::string_view kHintFirst = "使用提示：";
constexpr std::string_view kNo7col =
    "工作簿中无【科目表样7列】表格，本次操作无法继续！  \n\r"
    " 建议您打开【初次使用者指南】-【科目余额表导入的范例表】， 看系统需要导入的科目余额表是怎样的格式，！";
constexpr std::string_view kNo9col =
    "工作簿中无【科目表样9列】表格，本次操作无法继续！！ \n\r"
    "  建议您打开【初次使用者指南】-【科目余额表导入的范例表】， 看系统需要导入的科目余额表是怎样的格式，！";
constexpr std::string_view kNoVouchers =
    "工作簿中无【凭证表】表格，本次操作未导入凭证数据！（不影响余额表的导入）  \n\r"
    "如需抽凭、或生成现金流量表，建议您导入凭证数据，打开【初次使用者指南】-【凭证导入的范例表】， "
    "可查看系统需要导入的凭证表是怎样的格式，！";

constexpr std::string_view kFolderNotOpened = "无法打开底稿所在的文件夹。底稿保存在：\n\r";

std::string project_words(const engine::xminfo& project) { return "[" + project.xmid + " " + project.xmmc + "]"; }

std::string balance_question() { return "您确认将数据(余额表及凭证表)导入账套 " + project_words(curxminfo) + "，您继续吗？"; }
std::string import_question() { return "您确认将数据导入账套 " + project_words(curxminfo) + "，您继续吗？"; }
std::string template_question() {
    return "您确认清空账套 " + project_words(curxminfo) + " 的全部数据，并以它生成空白的项目模板数据库（MB.DAT）吗？";
}

void show_time(double start) { ui::show_plain("用时约： " + usedtime(start, text::now())); }

void ensure_workbook(xl::Application& excel) {
    if (excel.workbooks().count() <= 0) excel.workbooks().add();
}

// The code length an import derived, which the import stored in the
// project list, goes to curxminfo.
void take_kmlen(const engine::DGImport& importer) { curxminfo.kmlen = importer.GetProject().kmlen; }

// The balance sheet and the voucher sheet go in as one import: both land or
// neither. Without a balance sheet the vouchers still go in, and without a
// voucher sheet the balance does.
void import_balance(xl::Application& excel, std::string_view sheet, std::string_view missing,
                    engine::DGImport::Balance balance) {
    if (!engine::HasSheet(excel, sheet)) {
        ui::ShowInfo(hint(kHintFirst, missing));
        importpzb(excel);
        return;
    }
    const bool vouchers = engine::HasSheet(excel, engine::kVoucherSheet);
    {
        engine::DGImport importer(curxminfo, &excel);
        if (vouchers)
            importer.ImportWithVouchers(balance);
        else
            importer.ImportBalance(balance);
        take_kmlen(importer);
    }
    if (!vouchers) ui::ShowInfo(hint(kHintFirst, kNoVouchers));
}

// The worker of one command on the current project.
struct Worker {
    explicit Worker(xl::Application& excel) : handle(curxminfo) { handle.ExcelApp = &excel; }
    engine::DgHandle handle;
};

void open_project_folder() { open_papers_folder(text::stored_path(curxminfo.path)); }

}  // namespace

// --- Engine calls ----------------------------------------------------------------

void make7col(xl::Application& excel) {
    ensure_workbook(excel);
    engine::createsheet sheets(excel);
    sheets.CreateVoucherSheet();
    sheets.CreateSevenColumn();
}

void make9col(xl::Application& excel) {
    ensure_workbook(excel);
    engine::createsheet sheets(excel);
    sheets.CreateVoucherSheet();
    sheets.CreateNineColumn();
}

void import7col(xl::Application& excel) {
    import_balance(excel, engine::kSevenColumnSheet, kNo7col, engine::DGImport::Balance::seven_column);
}

void import9col(xl::Application& excel) {
    import_balance(excel, engine::kNineColumnSheet, kNo9col, engine::DGImport::Balance::nine_column);
}

void importpzb(xl::Application& excel) {
    if (!engine::HasSheet(excel, engine::kVoucherSheet)) {
        ui::ShowInfo(hint(kHintFirst, kNoVouchers));
        return;
    }
    engine::DGImport importer(curxminfo, &excel);
    importer.ImportVouchers();
}

void importdxn(xl::Application& excel) {
    engine::DGImport importer(curxminfo, &excel);
    importer.ImportDxn();
    take_kmlen(importer);
}

void openinfo(engine::DgSys* registry) {
    if (!registry) return;
    engine::Tfminfo form(*registry);
    if (form.ok()) ui::run_modal(form);
}

void doalltoexcel(xl::Application& excel) {
    Worker worker(excel);
    if (!worker.handle.ok()) return;
    worker.handle.GenerateAll();
    open_project_folder();
}

void doselecttoexcel(xl::Application& excel) {
    Worker worker(excel);
    if (!worker.handle.ok()) return;
    engine::Tfmselectdg form;
    form.setKmlist(worker.handle.PaperList());
    ui::run_modal(form);
    const std::vector<std::string> lines = form.kmlist();
    if (lines.empty()) return;
    worker.handle.GenerateSelected(lines);
    open_project_folder();
}

void open_papers_folder(const std::filesystem::path& folder) {
    try {
        os::open_with_desktop(folder);
    } catch (const std::exception&) {
        ui::ShowInfo(std::string(kFolderNotOpened) + folder.string());
    }
}

void reread_busy(engine::DgSys* registry) {
    if (!registry) return;
    registry->ReopenBusy();
    curxminfo = registry->record;
}

// --- Handlers -----------------------------------------------------------------------

void TAddInModule::create7col() {
    make7col(excel());
    ui::ShowInfo(k7colMade);
}

void TAddInModule::create7column() { create7col(); }

void TAddInModule::create9col() {
    make9col(excel());
    ui::ShowInfo(k9colMade);
}

void TAddInModule::create9column() { create9col(); }

void TAddInModule::adxRibbonTab1Controls0Controls1Controls2Click() {
    ensure_workbook(excel());
    engine::createsheet(excel()).CreateDxnSheets();
    ui::ShowInfo(kDxnMade);
}

void TAddInModule::creatpzb() {
    ensure_workbook(excel());
    engine::createsheet(excel()).CreateVoucherSheet();
}

// The imports name the project they import into, ask twice, and report the
// time from the click. With no project's database after the questions
// nothing is imported: checkxm tells why.
void TAddInModule::dbfrom7col() {
    const double start = text::now();
    if (!checkxm()) doopendw();
    if (!checkbook()) return;
    if (confirm_twice(balance_question()) && checkxm()) {
        import7col(excel());
    }
    show_time(start);
}

void TAddInModule::dbfrom9col() {
    const double start = text::now();
    if (!checkxm()) doopendw();
    if (!checkbook()) return;
    // Before the question, so that it names the project imported into.
    reread_busy(registry());
    if (confirm_twice(balance_question()) && checkxm()) {
        import9col(excel());
    }
    show_time(start);
}

void TAddInModule::IMPORTDXN() {
    const double start = text::now();
    if (!checkbook()) return;
    reread_busy(registry());
    if (confirm_twice(import_question()) && checkxm()) importdxn(excel());
    show_time(start);
}

void TAddInModule::fitkm() { openinfo(registry()); }

void TAddInModule::fitkmB() {
    if (checkxm() || (doopendw() && checkxm())) openinfo(registry());
}

void TAddInModule::adxRibbonTab1Controls0Controls4Click() {
    if (!checkxm() && !doopendw()) return;
    Worker worker(excel());
    if (worker.handle.ok()) worker.handle.SampleVouchers();
}

// Generation works on the busy project, re-read; without its database
// checkxm tells so and nothing is generated or opened.
void TAddInModule::alltoexcel() {
    if (!checkxm()) doopendw();
    adxCommandBar1Controls0Controls9Click();
}

void TAddInModule::adxCommandBar1Controls0Controls9Click() {
    reread_busy(registry());
    if (checkxm()) doalltoexcel(excel());
}

void TAddInModule::selecttoexcel() {
    // The registry holds the busy project from start-up on.
    if (engine::dgsysobj && text::trim(engine::dgsysobj->record.xmid).empty()) doopendw();
    adxCommandBar1Controls0Controls10Click();
}

void TAddInModule::adxCommandBar1Controls0Controls10Click() {
    reread_busy(registry());
    if (checkxm()) doselecttoexcel(excel());
}

void TAddInModule::adxRibbonTab1Controls0Controls5Controls2Click() {
    if (!checkxm()) doopendw();
    reread_busy(registry());
    if (!checkxm() || !confirm_twice(template_question())) return;
    Worker worker(excel());
    worker.handle.MakeTemplate();
}

}  // namespace addin
