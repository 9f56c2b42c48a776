#pragma once
// The add-in object the host connects: it hands over the ribbon tab and
// builds the command bar, sets up the project registry when the host's
// start-up is complete, frees it at the end, and carries every command
// handler (by the names the ribbon and the command bar give).

#include "com/addin_module.h"

#include <filesystem>
#include <string>

namespace com {
struct CommandBar;
struct ServerInfo;
}  // namespace com
namespace engine {
class DgSys;
}

namespace addin {

// The COM server's description: class, type library and add-in key.
const com::ServerInfo& server_info();

class TAddInModule final : public com::AddinModule {
public:
    // folder: the library's own folder, as the class factory records it.
    explicit TAddInModule(std::filesystem::path folder);

    std::string custom_ui() override;

    // The tab's Visible as the version rule records it. The host already
    // holds the ribbon, so the tab stays shown whatever the flag says.
    struct {
        bool Visible = true;
    } adxRibbonTab1;
    // The command bar, once connected.
    com::CommandBar* adxCommandBar1 = nullptr;

    // --- Module events
    void adxCOMAddInModuleCreate();
    void adxCOMAddInModuleAddInStartupComplete();
    void adxCOMAddInModuleAddInFinalize();

    // --- Project commands
    void newdw();
    void opendw();
    void openpath();
    void adxCommandBar1Controls0Controls1Click();   // 建立新审计项目
    void adxCommandBar1Controls0Controls2Click();   // 打开审计项目
    void adxCommandBar1Controls0Controls17Click();  // 打开项目文件夹
    // The demonstration programs (not shipped: a missing one does nothing).
    void adxCommandBar1Controls0Controls14Click();
    void prev();
    void prevPZ();
    // The sample workbooks.
    void adxRibbonTab1Controls0Controls1Controls4Click();
    void adxRibbonTab1Controls1Controls5Controls0Click();
    void adxRibbonTab1Controls1Controls5Controls1Click();

    // --- Work steps (work_steps.cpp)
    void create7col();
    void create7column();
    void create9col();
    void create9column();
    void adxRibbonTab1Controls0Controls1Controls2Click();  // 建立鼎信诺基础表
    void creatpzb();
    void dbfrom7col();
    void dbfrom9col();
    void IMPORTDXN();
    void fitkm();
    void fitkmB();
    void adxRibbonTab1Controls0Controls4Click();  // 第五步 抽凭
    void alltoexcel();
    void adxCommandBar1Controls0Controls9Click();  // 生成全部科目的底稿
    void selecttoexcel();
    void adxCommandBar1Controls0Controls10Click();  // 选定部分科目生成底稿
    void adxRibbonTab1Controls0Controls5Controls2Click();  // 开发者测试接口

    // --- Sheet tools and fit-to-page printing (sheet_tools.cpp)
    void adxRibbonTab1Controls0Controls5Controls0Click();  // 预览当前表（自适应纸张大小）
    void adxRibbonTab1Controls0Controls5Controls1Click();  // 打印当前表（自适应纸张大小）
    void adxRibbonTab1Controls0Controls5Controls3Click();  // 自适应打印当前文件中可见表
    void adxRibbonTab1Controls0Controls1Controls5Click();  // 规范表头表尾
    void adxRibbonTab1Controls0Controls1Controls6Click();  // 当前表复制到(科目表样9列...)
    void adxRibbonTab1Controls0Controls1Controls7Click();  // 自动标识借贷方向

    // --- Batch print and merge tools (batch_tools.cpp)
    void adxRibbonTab1Controls0Controls5Controls4Click();  // 选择多表或多文件批量打印
    void adxRibbonTab1Controls0Controls8Controls0Click();  // 多个EXCEL文件合并为一个
    void adxRibbonTab1Controls0Controls8Controls1Click();  // 多个SHEET合并为一个SHEET

    // --- Trial balance and cash flow (cash_flow.cpp)
    void adxRibbonTab1Controls0Controls6Controls0Click();  // 试算平衡表 (trial_balance.cpp)
    void moneysheet();  // 编制现金流量表

    // --- Confirmation letters (letters.cpp)
    void adxRibbonTab1Controls0Controls6Controls1Click();  //     填写银行函证数据
    void adxRibbonTab1Controls0Controls6Controls2Click();  //     填写企业询证函数据
    void adxRibbonTab1Controls2Controls2Controls3Click();  //     填写交易询证函数据
    void adxRibbonTab1Controls0Controls6Controls4Click();  //     填写信封信息
    void adxRibbonTab1Controls0Controls6Controls5Click();  // 函证第二步  生成WORD函证文档

    // --- The ledger program, web pages and handlers no control uses (tools.cpp)
    void pzb_toexcel();  // 第三步  总账系统及抽凭
    void adxCommandBar1Controls0Controls21Click();  // 升级最新版本
    void adxRibbonTab1Controls2Controls1Click();    // 最新版下载
    void adxRibbonTab1Controls2Controls2Click();    // Excel附注生成WORD附注工具下载
    void adxRibbonTab1Controls0Controls0Controls0Click();
    void adxRibbonTab1Controls0Controls5Click();
    void adxRibbonTab1Controls0Controls1Click();
    void adxRibbonTab1Controls1Controls2Click();

private:
    void connected() override;
    void startup_complete() override { adxCOMAddInModuleAddInStartupComplete(); }
    void finalize() override { adxCOMAddInModuleAddInFinalize(); }

    xl::Application& excel() const { return host().application(); }
    std::string getexcelversion() const;
    // The registry, or nullptr after telling the user that the project
    // list could not be opened at start-up.
    engine::DgSys* registry() const;

    // --- Shared by the handlers
    bool checkxm();
    bool checkbook();
    void doadddw();
    bool doopendw();
    void setgroupcaption();
    void doopenpath();
    // A demonstration program of the add-in folder, when it is there.
    void launch(std::string_view program);
    // Opens a sample workbook of the add-in folder.
    void opensample(std::string_view file);

    std::filesystem::path folder_;
};

}  // namespace addin
