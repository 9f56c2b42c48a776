#include "addin/ribbon_layout.h"

#include "com/command_bars.h"

namespace addin {

namespace {

using K = ControlKind;
constexpr bool hidden = true;
constexpr bool large = true;

// Menus and the buttons of a group are large; a menu item only where said.
constexpr RibbonRow menu(std::string_view caption) { return {K::menu, caption, {}, false, large}; }
constexpr RibbonRow button(std::string_view caption, std::string_view handler, bool is_hidden = false) {
    return {K::button, caption, handler, is_hidden, large};
}
constexpr RibbonRow item(std::string_view caption, std::string_view handler = {}, bool is_large = false) {
    return {K::item, caption, handler, false, is_large};
}

std::string escaped(std::string_view s) {
    std::string out;
    for (const char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string control_xml(const RibbonRow& row, const std::string& id) {
    static constexpr const char* elements[] = {"button", "menu", "button"};
    std::string xml = std::string("<") + elements[static_cast<int>(row.kind)] + " id=\"" + id + "\" label=\"" +
                      escaped(row.caption) + '"';
    if (row.large) xml += " size=\"large\"";
    if (row.hidden) xml += " visible=\"false\"";
    if (!row.handler.empty()) xml += " onAction=\"" + escaped(row.handler) + '"';
    return xml + (row.kind == K::menu ? ">" : "/>");
}

}  // namespace

const std::vector<RibbonGroupTable>& ribbon_groups() {
    static const std::vector<RibbonGroupTable> groups = {
        {kFirstGroupId,
         "科目余额表生成审计底稿",
         {
             menu("第一步 建立或    打开项目"),
             item("建立新项目", "newdw"),
             item("打开项目", "opendw"),
             menu("第二步  新建     科目余额表模板"),
             item("建立七列科目余额表  及凭证表", "create7col"),
             item("建立九列科目余额表  及凭证表", "create9col"),
             item("建立鼎信诺基础表", "adxRibbonTab1Controls0Controls1Controls2Click"),
             item("-----------------------"),
             item(">>以下为整理不规范科目余额表的工具"),
             item("规范表头表尾", "adxRibbonTab1Controls0Controls1Controls5Click"),
             item("当前表复制到(科目表样9列...)", "adxRibbonTab1Controls0Controls1Controls6Click"),
             item("自动标识借贷方向", "adxRibbonTab1Controls0Controls1Controls7Click"),
             item("-----------------------"),
             item(">>初次使用者请参照下面样表填充数据"),
             item("打开范例样表", "adxRibbonTab1Controls0Controls1Controls4Click"),
             menu("第三步   导入      科目余额表到系统"),
             item("导入七列科目余额表及凭证表入数据库", "dbfrom7col"),
             item("导入九列科目余额表及凭证表入数据库", "dbfrom9col"),
             item("导入鼎信诺数据", "IMPORTDXN"),
             button("第四步  建立科目与底稿对应关系", "fitkmB"),
             button("第五步 抽凭", "adxRibbonTab1Controls0Controls4Click"),
             menu("第六步          生成审计底稿"),
             item("生成全部科目的底稿", "alltoexcel"),
             item("生成选定科目的底稿", "selecttoexcel"),
             item("开发者测试接口", "adxRibbonTab1Controls0Controls5Controls2Click"),
             menu("报表及试算平衡表"),
             item("试算平衡表", "adxRibbonTab1Controls0Controls6Controls0Click"),
             item("全套打印报表"),
             menu("初次使用者指南"),
             item("科目余额表的使用范例表", "adxRibbonTab1Controls1Controls5Controls0Click"),
             item("凭证导入的范例表", "adxRibbonTab1Controls1Controls5Controls1Click"),
             item("导入科目余额表演示视频", "prev", large),
             item("导入凭证及抽凭演示", "prevPZ"),
             menu("工具箱      "),
             item("多个EXCEL文件合并为一个", "adxRibbonTab1Controls0Controls8Controls0Click"),
             item("多个SHEET合并为一个SHEET", "adxRibbonTab1Controls0Controls8Controls1Click"),
         }},
        {"adxRibbonTab1Group2",
         "凭证抽查与现金流量表",
         {
             button("第一步  建立凭证模板表", "creatpzb", hidden),
             button("第二步    导入凭证表", {}, hidden),
             button("第三步  总账系统及抽凭", "pzb_toexcel"),
             button("编制现金流量表", "moneysheet"),
         }},
        {"adxRibbonTab1Group3",
         "当前项目信息",
         {
             button("打开项目文件夹", "openpath"),
             menu("批量打印审计底稿"),
             item("预览当前表（自适应纸张大小）", "adxRibbonTab1Controls0Controls5Controls0Click"),
             item("打印当前表（自适应纸张大小）", "adxRibbonTab1Controls0Controls5Controls1Click"),
             item("自适应打印当前文件中可见表", "adxRibbonTab1Controls0Controls5Controls3Click"),
             item("选择多表或多文件批量打印", "adxRibbonTab1Controls0Controls5Controls4Click"),
             menu("函证程序"),
             item("函证第一步（选择某类型填写）"),
             item("    填写银行函证数据", "adxRibbonTab1Controls0Controls6Controls1Click"),
             item("    填写企业询证函数据", "adxRibbonTab1Controls0Controls6Controls2Click"),
             item("    填写交易询证函数据", "adxRibbonTab1Controls2Controls2Controls3Click"),
             item("    填写信封信息", "adxRibbonTab1Controls0Controls6Controls4Click"),
             item("函证第二步  生成WORD函证文档", "adxRibbonTab1Controls0Controls6Controls5Click"),
         }},
        {"adxRibbonTab1Group4",
         "系统",
         {
             button("最新版下载", "adxRibbonTab1Controls2Controls1Click", hidden),
             button("Excel附注生成WORD附注工具下载", "adxRibbonTab1Controls2Controls2Click"),
         }},
    };
    return groups;
}

std::string ribbon_xml() {
    std::string xml = "<customUI xmlns=\"http://schemas.microsoft.com/office/2009/07/customui\"><ribbon><tabs>";
    xml += "<tab id=\"" + std::string(kTabId) + "\" label=\"" + escaped(kTabCaption) + "\">";
    int number = 0;
    for (const RibbonGroupTable& group : ribbon_groups()) {
        xml += "<group id=\"" + std::string(group.id) + "\" label=\"" + escaped(group.caption) + "\">";
        bool in_menu = false;
        for (const RibbonRow& row : group.rows) {
            if (in_menu && row.kind != K::item) {
                xml += "</menu>";
                in_menu = false;
            }
            xml += control_xml(row, std::string(kTabId) + "Control" + std::to_string(++number));
            in_menu = in_menu || row.kind == K::menu;
        }
        if (in_menu) xml += "</menu>";
        xml += "</group>";
    }
    return xml + "</tab></tabs></ribbon></customUI>";
}

const std::vector<BarItem>& bar_items() {
    static const std::vector<BarItem> items = {
        {"第一步打开或建立项目", {}},
        {"    建立新审计项目", "adxCommandBar1Controls0Controls1Click"},
        {"    打开审计项目", "adxCommandBar1Controls0Controls2Click"},
        {"第二步", {}},
        {"    建立七列科目余额表", "create7column"},
        {"    建立九列科目余额表", "create9column"},
        {"第三步", {}},
        {"    导入七列科目余额表入数据库", {}},
        {"    导入九列科目余额表入数据库", {}},
        {"第四步 ", {}},
        {"    填列底稿表头信息", "fitkm"},
        {"第五步", {}},
        {"    生成全部科目的底稿", "adxCommandBar1Controls0Controls9Click"},
        {"    选定部分科目生成底稿", "adxCommandBar1Controls0Controls10Click"},
        {"=============================================", {}},
        {"打开项目文件夹", "adxCommandBar1Controls0Controls17Click"},
        {"功能演示视频", "adxCommandBar1Controls0Controls14Click"},
        {"打开科目余额表样表", {}},
        {"升级最新版本", "adxCommandBar1Controls0Controls21Click"},
    };
    return items;
}

com::CommandBar& add_command_bar(com::CommandBars& bars) {
    com::CommandBar& bar = bars.add(std::string(kBarName));
    bar.hosts = {std::string(com::kHostApp)};
    com::BarControl& popup = bar.add_popup(std::string(kBarPopup));
    for (const BarItem& i : bar_items()) popup.add_button(std::string(i.caption), std::string(i.handler));
    return bar;
}

}  // namespace addin
