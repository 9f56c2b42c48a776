// The confirmation letters: the four list workbooks of the add-in folder
// and the command that turns the active list into letters.

#include "addin/addin_module.h"
#include "addin/letters_xzh.h"
#include "engine/failure_text.h"
#include "text/text.h"
#include "ui/ui.h"
#include "xl/xl.h"

#include <system_error>

namespace addin {

namespace {

constexpr std::string_view kBankList = "银行函证.xlsx";
constexpr std::string_view kCompanyList = "往来询证函.xlsx";
constexpr std::string_view kTradeList = "交易询证函.xlsx";
constexpr std::string_view kEnvelopeList = "信件封面.xlsx";

constexpr std::string_view kListHint =
    "按表头规定的内容填写列表，然后在菜单中选【函证第二步 生成WORD函证文件】来生成WORD版的函证！";
constexpr std::string_view kTradeHint =
    "按表头规定的内容填写列表，然后在菜单中选【第二步 列表生成相应的函证或信封】来生成WORD版的函证！";
constexpr std::string_view kCloseWord = "本程序会自动关闭全部WORD文档，因此操作前请您将需要保存的WORD文档进行保存";
constexpr std::string_view kCloseWordAgain = "按确定后会自动关闭所有WORD文档，您继续吗";
constexpr std::string_view kListMissing = "没有找到函证列表文件，请检查插件文件夹：";
constexpr std::string_view kUnsaved = "当前文件未保存或无活动的工作簿文件！请检查。";

// Opens a list of the add-in folder for the auditor to fill, then says how
// to go on. A list that is missing or cannot be opened is told instead.
void open_list(xl::Application& excel, const std::filesystem::path& folder, std::string_view file,
               std::string_view hint) {
    const std::filesystem::path list = text::join_path(folder.string(), file);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(list, ec)) {
        ui::ShowInfo(std::string(kListMissing) + list.string());
        return;
    }
    try {
        excel.workbooks().open(list);
    } catch (const std::exception& e) {
        ui::ShowInfo(engine::traced_failure_text(e, {.project = {}, .file = list}));
        return;
    }
    ui::ShowInfo(hint);
}

// A workbook saved to a file has a full path; a new one only its name.
bool saved_to_file(const std::string& full_name) { return std::filesystem::path(full_name).is_absolute(); }

}  // namespace

void TAddInModule::adxRibbonTab1Controls0Controls6Controls1Click() {
    open_list(excel(), folder_, kBankList, kListHint);
}

void TAddInModule::adxRibbonTab1Controls0Controls6Controls2Click() {
    open_list(excel(), folder_, kCompanyList, kListHint);
}

void TAddInModule::adxRibbonTab1Controls2Controls2Controls3Click() {
    open_list(excel(), folder_, kTradeList, kTradeHint);
}

void TAddInModule::adxRibbonTab1Controls0Controls6Controls4Click() {
    open_list(excel(), folder_, kEnvelopeList, kListHint);
}

void TAddInModule::adxRibbonTab1Controls0Controls6Controls5Click() {
    if (!checkbook()) return;
    if (!ui::ask_ok_cancel(ui::Ask::information, kCloseWord)) return;
    if (!ui::ask_ok_cancel(ui::Ask::information, kCloseWordAgain)) return;
    std::string name;
    try {
        name = excel().active_workbook().full_name();
    } catch (const std::exception&) {
        // No active workbook: told below as unsaved.
    }
    if (!saved_to_file(name)) {
        ui::ShowInfo(kUnsaved);
        return;
    }
    xzh letters(excel(), name);
    letters.Generate();
}

}  // namespace addin
