// libwpforge.so as the host loads it: registered from an add-in folder of
// its own, connected, started and driven by batch scripts through the
// ribbon and the command bar as a user acts.

#include "addin_fixture.h"
#include "../host/batch_run.h"
#include "batch.h"
#include "com/loader.h"
#include "main_window.h"
#include "os/os.h"
#include "session.h"
#include "ui/scripted.h"
#include "xl/xl.h"

#include <QTabWidget>
#include <QToolBar>

#include <cstdlib>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using addin_test::AddinFolderTest;

// Prefix of the ribbon path to the tab's first group; a control's caption is appended to it in
// click commands.
constexpr const char* kFirstGroup = "余额表生成审计底稿/科目余额表生成审计底稿/";

class AddinBatch : public AddinFolderTest {
protected:
    void SetUp() override {
        AddinFolderTest::SetUp();
        // The library copy sits in the test's own folder, so the add-in folder the library works
        // from is the one SetUp filled.
        library = folder / "libwpforge.so";
        // The add-in folder is the library's own. A copy, not a link: the
        // loader would take a link for the library it already holds (and its
        // process-wide state) from an earlier test.
        fs::copy_file(WPFORGE_LIBRARY, library);
        registry_file = folder / "registry";
        // The registry is pointed at the test's own file before registering, so the registration
        // writes there and later loads read the same file.
        setenv("WPFORGE_REGISTRY", registry_file.c_str(), 1);
        com::Library(library).register_server();
    }

    // Runs a script in a fresh session from start-up to shut-down and
    // returns what it printed (start-up's messages included).
    std::string run(const std::string& script) {
        // Each call starts a new session but shares messages and desktop, so the desktop's
        // requests build up across runs in one test.
        return host_test::run_batch(messages, desktop, registry_file, script);
    }

    // The lines of the add-in's part of a ribbon dump (its tab up to the
    // next one, or the command bars).
    static std::string addin_tab(const std::string& out) {
        // The add-in's part of a dump starts at its tab line; an empty result means the tab was
        // not dumped.
        const std::size_t start = out.find("tab \"余额表生成审计底稿\"");
        if (start == std::string::npos) return {};
        // It ends at the first command-bar line after the tab, or at the end of the output when no
        // bar was dumped.
        const std::size_t end = out.find("bar \"", start);
        return out.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }

    static std::string first_group(const std::string& out) {
        const std::string tab = addin_tab(out);
        const std::size_t at = tab.find("  group \"");
        // The caption sits between the 9 characters of two blanks, group, a blank and a quote, and
        // the next quote.
        return tab.substr(at + 9, tab.find('"', at + 9) - at - 9);
    }

    // What the run printed before its first dump.
    static std::string shown(const std::string& out) { return out.substr(0, out.find("tab ")); }

    // The folders and files the desktop was asked to open, in order.
    std::vector<fs::path> opened() const {
        std::vector<fs::path> targets;
        for (const auto& r : desktop->requests())
            if (r.kind == os::RecordingDesktop::Request::open) targets.push_back(r.target);
        return targets;
    }

    fs::path library;
    fs::path registry_file;
    // Shared by every run and by the checks, so scripted answers and recorded requests persist
    // beyond one session.
    std::shared_ptr<ui::ScriptedServices> messages = std::make_shared<ui::ScriptedServices>();
    std::shared_ptr<os::RecordingDesktop> desktop = std::make_shared<os::RecordingDesktop>();
};

TEST_F(AddinBatch, RegistrationWritesTheClassKeysAndTheHostsAddinKey) {
    // Reads back what SetUp's register_server wrote to the test's registry file.
    const com::Registry reg = com::Registry::load(registry_file);
    const std::vector<com::RegisteredAddin> found = com::registered_addins(reg);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].prog_id, "wpforge.wpforges");
    // The registry holds the library's canonical path, so the copy's path is made canonical to
    // compare.
    EXPECT_EQ(found[0].library, fs::canonical(library));
    const std::string clsid = "HKEY_CLASSES_ROOT\\CLSID\\" + found[0].clsid.text();
    EXPECT_EQ(reg.get_string(clsid, ""), "wpforges Object");
    EXPECT_EQ(reg.get_string(clsid + "\\InprocServer32", ""), fs::canonical(library).string());
    EXPECT_EQ(reg.get_string(clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(reg.get_string(clsid + "\\ProgID", ""), "wpforge.wpforges");
    const std::string libid = reg.get_string(clsid + "\\TypeLib", "").value_or("");
    EXPECT_EQ(reg.get_string("HKEY_CLASSES_ROOT\\TypeLib\\" + libid + "\\1.0", ""), "wpforge Library");
    bool interface_named = false;
    for (const com::RegKey& key : reg.keys())
        if (key.path.rfind("HKEY_CLASSES_ROOT\\Interface\\", 0) == 0 && key.path.find("TypeLib") == std::string::npos)
            interface_named = reg.get_string(key.path, "") == "Iwpforges";
    EXPECT_TRUE(interface_named);
    // The machine-wide add-in key for the host, which the next check confirms by its
    // HKEY_LOCAL_MACHINE prefix.
    const std::string addin_key = com::addins_key(true, "Excel") + "\\wpforge.wpforges";
    EXPECT_EQ(addin_key.rfind("HKEY_LOCAL_MACHINE\\", 0), 0u);
    EXPECT_EQ(reg.get_string(addin_key, "FriendlyName"), "wpforges");
    EXPECT_EQ(reg.get_string(addin_key, "Description"), "");
    // LoadBehavior 3 and CommandLineSafe 0 are the values registration writes for the host's
    // add-in key.
    EXPECT_EQ(reg.get_dword(addin_key, "LoadBehavior"), 3u);
    EXPECT_EQ(reg.get_dword(addin_key, "CommandLineSafe"), 0u);
}

// The ribbon tab and the command bar as the design lays them out: each
// group's controls in order (a menu's items follow it), each control's
// kind, caption (blanks kept) and handler ("" for none).
struct Control {
    // The kinds that expected_ribbon turns into different dump lines.
    const char* control;  // "menu", "item", "item (large)", "button", "button, hidden"
    const char* caption;
    const char* handler;
};

// The groups in tab order, each with its controls in dump order.
const std::vector<std::pair<const char*, std::vector<Control>>> kRibbonGroups = {
    {"科目余额表生成审计底稿",
     {
         {"menu", "第一步 建立或    打开项目", ""},
         {"item", "建立新项目", "newdw"},
         {"item", "打开项目", "opendw"},
         {"menu", "第二步  新建     科目余额表模板", ""},
         {"item", "建立七列科目余额表  及凭证表", "create7col"},
         {"item", "建立九列科目余额表  及凭证表", "create9col"},
         {"item", "建立鼎信诺基础表", "adxRibbonTab1Controls0Controls1Controls2Click"},
         {"item", "-----------------------", ""},
         {"item", ">>以下为整理不规范科目余额表的工具", ""},
         {"item", "规范表头表尾", "adxRibbonTab1Controls0Controls1Controls5Click"},
         {"item", "当前表复制到(科目表样9列...)", "adxRibbonTab1Controls0Controls1Controls6Click"},
         {"item", "自动标识借贷方向", "adxRibbonTab1Controls0Controls1Controls7Click"},
         {"item", "-----------------------", ""},
         {"item", ">>初次使用者请参照下面样表填充数据", ""},
         {"item", "打开范例样表", "adxRibbonTab1Controls0Controls1Controls4Click"},
         {"menu", "第三步   导入      科目余额表到系统", ""},
         {"item", "导入七列科目余额表及凭证表入数据库", "dbfrom7col"},
         {"item", "导入九列科目余额表及凭证表入数据库", "dbfrom9col"},
         {"item", "导入鼎信诺数据", "IMPORTDXN"},
         {"button", "第四步  建立科目与底稿对应关系", "fitkmB"},
         {"button", "第五步 抽凭", "adxRibbonTab1Controls0Controls4Click"},
         {"menu", "第六步          生成审计底稿", ""},
         {"item", "生成全部科目的底稿", "alltoexcel"},
         {"item", "生成选定科目的底稿", "selecttoexcel"},
         {"item", "开发者测试接口", "adxRibbonTab1Controls0Controls5Controls2Click"},
         {"menu", "报表及试算平衡表", ""},
         {"item", "试算平衡表", "adxRibbonTab1Controls0Controls6Controls0Click"},
         {"item", "全套打印报表", ""},
         {"menu", "初次使用者指南", ""},
         {"item", "科目余额表的使用范例表", "adxRibbonTab1Controls1Controls5Controls0Click"},
         {"item", "凭证导入的范例表", "adxRibbonTab1Controls1Controls5Controls1Click"},
         {"item (large)", "导入科目余额表演示视频", "prev"},
         {"item", "导入凭证及抽凭演示", "prevPZ"},
         {"menu", "工具箱      ", ""},
         {"item", "多个EXCEL文件合并为一个", "adxRibbonTab1Controls0Controls8Controls0Click"},
         {"item", "多个SHEET合并为一个SHEET", "adxRibbonTab1Controls0Controls8Controls1Click"},
     }},
    {"凭证抽查与现金流量表",
     {
         {"button, hidden", "第一步  建立凭证模板表", "creatpzb"},
         {"button, hidden", "第二步    导入凭证表", ""},
         {"button", "第三步  总账系统及抽凭", "pzb_toexcel"},
         {"button", "编制现金流量表", "moneysheet"},
     }},
    {"当前项目信息",
     {
         {"button", "打开项目文件夹", "openpath"},
         {"menu", "批量打印审计底稿", ""},
         {"item", "预览当前表（自适应纸张大小）", "adxRibbonTab1Controls0Controls5Controls0Click"},
         {"item", "打印当前表（自适应纸张大小）", "adxRibbonTab1Controls0Controls5Controls1Click"},
         {"item", "自适应打印当前文件中可见表", "adxRibbonTab1Controls0Controls5Controls3Click"},
         {"item", "选择多表或多文件批量打印", "adxRibbonTab1Controls0Controls5Controls4Click"},
         {"menu", "函证程序", ""},
         {"item", "函证第一步（选择某类型填写）", ""},
         {"item", "    填写银行函证数据", "adxRibbonTab1Controls0Controls6Controls1Click"},
         {"item", "    填写企业询证函数据", "adxRibbonTab1Controls0Controls6Controls2Click"},
         {"item", "    填写交易询证函数据", "adxRibbonTab1Controls2Controls2Controls3Click"},
         {"item", "    填写信封信息", "adxRibbonTab1Controls0Controls6Controls4Click"},
         {"item", "函证第二步  生成WORD函证文档", "adxRibbonTab1Controls0Controls6Controls5Click"},
     }},
    {"系统",
     {
         {"button, hidden", "最新版下载", "adxRibbonTab1Controls2Controls1Click"},
         {"button", "Excel附注生成WORD附注工具下载", "adxRibbonTab1Controls2Controls2Click"},
     }},
};

// The command bar's pop-up items: caption and handler.
const std::vector<std::pair<const char*, const char*>> kBarItems = {
    {"第一步打开或建立项目", ""},
    {"    建立新审计项目", "adxCommandBar1Controls0Controls1Click"},
    {"    打开审计项目", "adxCommandBar1Controls0Controls2Click"},
    {"第二步", ""},
    {"    建立七列科目余额表", "create7column"},
    {"    建立九列科目余额表", "create9column"},
    {"第三步", ""},
    {"    导入七列科目余额表入数据库", ""},
    {"    导入九列科目余额表入数据库", ""},
    {"第四步 ", ""},
    {"    填列底稿表头信息", "fitkm"},
    {"第五步", ""},
    {"    生成全部科目的底稿", "adxCommandBar1Controls0Controls9Click"},
    {"    选定部分科目生成底稿", "adxCommandBar1Controls0Controls10Click"},
    {"=============================================", ""},
    {"打开项目文件夹", "adxCommandBar1Controls0Controls17Click"},
    {"功能演示视频", "adxCommandBar1Controls0Controls14Click"},
    {"打开科目余额表样表", ""},
    {"升级最新版本", "adxCommandBar1Controls0Controls21Click"},
};

// An empty handler adds nothing. Handler "newdw" gives " -> newdw", which ends the control's dump
// line.
std::string handled_by(const char* handler) { return *handler ? std::string(" -> ") + handler : std::string(); }

// The dump lines the layout gives: menus and the group's buttons are large,
// a menu's items stand under it, and only the items said to be large are.
std::string expected_ribbon() {
    // Built line by line. Item {"item", "建立新项目", "newdw"} becomes six blanks, button, the quoted
    // caption and " -> newdw"; a menu becomes four blanks, menu, its caption and large; a hidden
    // button becomes button, caption, large, hidden and its handler.
    std::string dump = "tab \"余额表生成审计底稿\"\n";
    for (const auto& [group, controls] : kRibbonGroups) {
        dump += "  group \"" + std::string(group) + "\"\n";
        for (const Control& c : controls) {
            const std::string kind = c.control;
            const std::string caption = "\"" + std::string(c.caption) + "\"";
            if (kind == "menu") dump += "    menu " + caption + " large\n";
            else if (kind.starts_with("item"))
                dump += "      button " + caption + (kind == "item (large)" ? " large" : "") + handled_by(c.handler) + "\n";
            else
                dump += "    button " + caption + " large" + (kind == "button, hidden" ? " hidden" : "") +
                        handled_by(c.handler) + "\n";
        }
    }
    return dump;
}

std::string expected_bar() {
    // The bar line names the bar and its host, then one popup holds every item, each at four
    // blanks.
    std::string dump = "bar \"Custom 1\" hosts \"Excel\"\n  popup \"科目余额表生成审计工作底稿\"\n";
    for (const auto& [caption, handler] : kBarItems)
        dump += "    button \"" + std::string(caption) + "\"" + handled_by(handler) + "\n";
    return dump;
}

// The tab and the command bar the host shows, control by control: caption
// with its blanks, large, hidden, handler.
TEST_F(AddinBatch, TheRibbonTabAndTheCommandBarAreLaidOutAsDesigned) {
    // Both dumps in one run: the ribbon first, then the bars after it.
    const std::string out = run("dump ribbon\ndump bars\n");
    EXPECT_EQ(addin_tab(out), expected_ribbon());
    const std::size_t bars = out.find("bar \"Custom 1\"");
    ASSERT_NE(bars, std::string::npos) << out;
    // The bar dump runs to the end of the output, so everything from its first line on must match.
    EXPECT_EQ(out.substr(bars), expected_bar());
}

TEST_F(AddinBatch, CreatingAProjectFromTheRibbonCopiesTheDatabaseWritesTheRowAndSetsTheCaption) {
    // The form's field values and button press are scripted before the click that brings the form
    // up.
    const std::string out = run(std::string("form \"fmadddw\" set \"edtxm\" \"甲项目\"\n"
                                            "form \"fmadddw\" set \"edtdw\" \"  北京某某某某某某科技发展有限责任公司\"\n"
                                            "form \"fmadddw\" set \"sDateEdit2\" \"2013-01-01\"\n"
                                            "form \"fmadddw\" set \"sDateEdit1\" \"2013-12-31\"\n"
                                            "form \"fmadddw\" press \"btn1\"\n"
                                            "click ribbon \"") +
                                kFirstGroup +
                                "建立新项目\"\n"
                                "dump ribbon\n"
                                "click ribbon \"余额表生成审计底稿/当前项目信息/打开项目文件夹\"\n");
    // Only the form and the success message appear before the dump.
    EXPECT_EQ(shown(out),
              "message form \"建立新审计项目\" \"fmadddw\"\n"
              "message info \"提示\" \"项目建立成功！\"\n");
    // 22 bytes: two blanks and ten characters, the blanks then trimmed.
    EXPECT_EQ(first_group(out), "北京某某某某某某科技");
    // The project's folder is named after the project, under the projects folder.
    const fs::path project = projects() / "甲项目";
    // The new project's database is a byte-for-byte copy of the empty MB.DAT.
    EXPECT_EQ(addin_test::read_file(project / "dg.mdb"), addin_test::read_file(folder / "MB.DAT"));
    // The first project gets id 0001 and is marked busy; the period column holds the year taken
    // from the dates.
    EXPECT_EQ(addin_test::rows(dginfo(), "select xmid, xmmc, 起止时间, path, mbid, ISBUSY from 底稿单位"),
              std::vector<std::string>{"0001|甲项目|2013年度|" + project.string() + "|001|True"});
    // The last click opens the new project's folder, the only desktop request of the run.
    EXPECT_EQ(opened(), std::vector<fs::path>{project});
}

TEST_F(AddinBatch, CreatingFromTheCommandBarOrACancelledOrRefusedRibbonCreationLeavesTheCaption) {
    const std::string by_bar = run(
        "form \"fmadddw\" set \"edtxm\" \"甲项目\"\n"
        "form \"fmadddw\" set \"edtdw\" \"甲公司\"\n"
        "form \"fmadddw\" press \"btn1\"\n"
        "click bar \"Custom 1/科目余额表生成审计工作底稿/    建立新审计项目\"\n"
        "dump ribbon\n");
    // Created from the command bar: the row is written and busy, but the caption keeps its design
    // text.
    EXPECT_EQ(first_group(by_bar), "科目余额表生成审计底稿") << by_bar;
    EXPECT_EQ(project_rows(), std::vector<std::string>{"0001|甲项目|True"});

    // No project opened or created in this run: no unit to show, the
    // caption stays.
    const std::string cancelled = run(std::string("form \"fmadddw\" press \"btn2\"\nclick ribbon \"") + kFirstGroup +
                                      "建立新项目\"\ndump ribbon\n");
    EXPECT_EQ(first_group(cancelled), "科目余额表生成审计底稿") << cancelled;
    EXPECT_EQ(project_rows(), std::vector<std::string>{"0001|甲项目|True"});

    // 86 characters of 3 UTF-8 bytes each make 258 bytes, one character past the 255-byte limit
    // the message names.
    std::string too_long;
    for (int i = 0; i < 86; ++i) too_long += "乙";
    // btn1 is refused with the message, the form stays open, and btn2 then cancels it.
    const std::string refused = run("form \"fmadddw\" set \"edtxm\" \"" + too_long +
                                    "\"\nform \"fmadddw\" set \"edtdw\" \"乙公司\"\nform \"fmadddw\" press \"btn1\"\n"
                                    "form \"fmadddw\" press \"btn2\"\nclick ribbon \"" +
                                    kFirstGroup + "建立新项目\"\ndump ribbon\n");
    EXPECT_NE(refused.find("项目名称太长（最多 255 个字节，约 85 个汉字），项目建立失败！"), std::string::npos) << refused;
    EXPECT_EQ(first_group(refused), "科目余额表生成审计底稿") << refused;
    // Neither the cancelled nor the refused creation added a row.
    EXPECT_EQ(project_rows(), std::vector<std::string>{"0001|甲项目|True"});
}

TEST_F(AddinBatch, OpeningAnotherProjectMovesTheBusyMarkAndTheCaption) {
    // Two projects, the first marked busy, as finished creations leave them.
    add_project("0001", "甲项目", "甲公司", true);
    add_project("0002", "乙项目", "乙有限公司", false);
    const std::string out = run(std::string("form \"fmopendw\" select \"dbgrid2\" \"乙项目\"\n"
                                            "form \"fmopendw\" press \"btn1\"\n"
                                            "click ribbon \"") +
                                kFirstGroup +
                                "打开项目\"\n"
                                "dump ribbon\n"
                                "click bar \"Custom 1/科目余额表生成审计工作底稿/打开项目文件夹\"\n");
    EXPECT_EQ(shown(out),
              "message form \"打开审计项目\" \"fmopendw\"\n"
              "message plain \"\" \"乙项目项目已打开\"\n");
    // The caption becomes the opened project's unit name.
    EXPECT_EQ(first_group(out), "乙有限公司");
    // The busy mark moves from the first project to the opened one.
    EXPECT_EQ(project_rows(), (std::vector<std::string>{"0001|甲项目|False", "0002|乙项目|True"}));
    // The bar command opens the folder of the project just opened.
    EXPECT_EQ(opened(), std::vector<fs::path>{projects() / "乙项目"});
}

// The row is there, its database is not: the open is reported as failed and
// the caption stays; a command that needs the database then says it is missing.
TEST_F(AddinBatch, OpeningAProjectWithoutItsDatabaseIsToldAsFailed) {
    add_project("0001", "甲项目", "甲公司", true);
    add_project("0002", "乙项目", "乙公司", false);
    // Only the database goes; the row and the folder stay.
    fs::remove(projects() / "乙项目" / "dg.mdb");
    const std::string out = run(std::string("form \"fmopendw\" select \"dbgrid2\" \"乙项目\"\n"
                                            "form \"fmopendw\" press \"btn1\"\n"
                                            "click ribbon \"") +
                                kFirstGroup +
                                "打开项目\"\n"
                                "click ribbon \"" + kFirstGroup + "开发者测试接口\"\n"
                                "dump ribbon\n");
    // Compared only up to the next form message after the first, so what the developer command
    // shows later is left out.
    EXPECT_EQ(shown(out).substr(0, shown(out).find("message form", 1)),
              "message form \"打开审计项目\" \"fmopendw\"\n"
              "message plain \"\" \"乙项目项目打开失败，请检查项目是否正确建立！\"\n"
              "message plain \"\" \"不存在对应的项目数据库文件，请重新建立！\"\n")
        << out;
    EXPECT_EQ(first_group(out), "科目余额表生成审计底稿");
    // The busy mark still moves even though the open is reported as failed.
    EXPECT_EQ(project_rows(), (std::vector<std::string>{"0001|甲项目|False", "0002|乙项目|True"}));
}

TEST_F(AddinBatch, ACancelledOpenDialogReportsNothingAndChangesNothing) {
    add_project("0001", "甲项目", "甲公司", true);
    add_project("0002", "乙项目", "乙公司", false);
    const std::string out = run(std::string("form \"fmopendw\" select \"dbgrid2\" \"乙项目\"\n"
                                            "form \"fmopendw\" press \"btn2\"\n"
                                            "click bar \"Custom 1/科目余额表生成审计工作底稿/    打开审计项目\"\n"
                                            "dump ribbon\n"));
    EXPECT_EQ(shown(out), "message form \"打开审计项目\" \"fmopendw\"\n");
    EXPECT_EQ(first_group(out), "科目余额表生成审计底稿");
    // After cancelling, rows, busy mark and caption are as they were.
    EXPECT_EQ(project_rows(), (std::vector<std::string>{"0001|甲项目|True", "0002|乙项目|False"}));
}

TEST_F(AddinBatch, DeletingAProjectAsksTwiceAndRemovesOnlyItsRow) {
    add_project("0001", "甲项目", "甲公司", true);
    add_project("0002", "乙项目", "乙公司", false);
    // Two ok answers for the two confirmations; btn4 deletes the selected project and btn2 closes
    // the dialog.
    const std::string out = run(std::string("answer ok\nanswer ok\n"
                                            "form \"fmopendw\" select \"dbgrid2\" \"乙项目\"\n"
                                            "form \"fmopendw\" press \"btn4\"\n"
                                            "form \"fmopendw\" press \"btn2\"\n"
                                            "click ribbon \"") +
                                kFirstGroup + "打开项目\"\n");
    EXPECT_EQ(out,
              "message form \"打开审计项目\" \"fmopendw\"\n"
              "message ok_cancel \"信息\" \"将要删除该项目及其相应的底稿，请确定！\"\n"
              "message ok_cancel \"信息\" \"按确定后将会开始删除并无法恢复，您继续吗？\"\n");
    EXPECT_EQ(project_rows(), std::vector<std::string>{"0001|甲项目|True"});
    // Only the row goes: the project's folder and database are left on disk.
    EXPECT_TRUE(fs::exists(projects() / "乙项目" / "dg.mdb"));
}

TEST_F(AddinBatch, StartupLoadsTheBusyProjectIntoTheRegistryOnly) {
    add_project("0001", "甲项目", "甲公司", true);
    // curxminfo is still empty: no folder to open, and the caption is the design's.
    const std::string out = run("click ribbon \"余额表生成审计底稿/当前项目信息/打开项目文件夹\"\ndump ribbon\n");
    EXPECT_EQ(shown(out),
              "message info \"提示\" \"对不起，您没有打开任何项目，请进入第一步打开某个项目再继续！\"\n");
    EXPECT_EQ(first_group(out), "科目余额表生成审计底稿");
    // The refused folder command asked the desktop for nothing.
    EXPECT_TRUE(desktop->requests().empty());
    EXPECT_EQ(project_rows(), std::vector<std::string>{"0001|甲项目|True"});
}

TEST_F(AddinBatch, AMissingProjectListIsToldAndTheProjectCommandsSaySo) {
    // Without the project list, start-up itself reports it.
    fs::remove(dginfo());
    const std::string out = run(std::string("click ribbon \"") + kFirstGroup + "打开项目\"\ndump ribbon\n");
    // rfind at 0 checks that the output starts with this start-up message naming the add-in
    // folder.
    EXPECT_EQ(out.rfind("message info \"提示\" \"项目列表数据库 dginfo.mdb 无法打开，建立、打开项目等功能暂不能使用，请检查插件文件夹：" +
                            folder.string(),
                        0),
              0u)
        << out;
    // A project command clicked later says the project list was not opened.
    EXPECT_NE(out.find("message info \"提示\" \"项目列表数据库 dginfo.mdb 没有打开，无法处理项目，请检查插件文件夹后重新启动！\"\n"),
              std::string::npos)
        << out;
    EXPECT_NE(addin_tab(out), "") << "the tab is there all the same";
}

TEST_F(AddinBatch, SampleWorkbooksOpenFromTheAddinFolderAndMissingProgramsDoNothing) {
    const std::string hint =
        "message info \"提示\" \"使用//提示：\\n\\r\\n\\r您应该将您的科目余额表调整成如下的格式后，再进入导入操作！\\n\\r\"\n";
    // Neither the sample workbook nor the video is in the add-in folder.
    const std::string missing = run(
        "click ribbon \"余额表生成审计底稿/科目余额表生成审计底稿/科目余额表的使用范例表\"\n"
        "click ribbon \"余额表生成审计底稿/科目余额表生成审计底稿/导入科目余额表演示视频\"\n"
        "click bar \"Custom 1/科目余额表生成审计工作底稿/功能演示视频\"\n");
    // For the three clicks the output holds the hint and one failure message, and nothing was sent
    // to the desktop.
    EXPECT_EQ(missing, hint + "message info \"提示\" \"打开文件失败，请检查文件是否存在！\"\n");
    EXPECT_TRUE(desktop->requests().empty());

    {
        // Writes a sample workbook into the add-in folder under the name the command opens; the
        // block closes the application before the run.
        xl::Application app;
        xl::Workbook& book = app.workbooks().add();
        book.sheets().item(1).range("A1").set_value("科目编码");
        book.save_as(folder / "科目余额表导入模板.xlsx");
    }
    const std::string opened = run(
        "click ribbon \"余额表生成审计底稿/科目余额表生成审计底稿/科目余额表的使用范例表\"\n"
        "cells \"A1\"\n");
    // cells prints A1 of the workbook the command opened, which proves it came from the add-in
    // folder.
    EXPECT_EQ(opened, hint + "科目编码\n");
}

TEST_F(AddinBatch, TheWindowComesUpWithTheAddinsTab) {
    // Built directly rather than through a batch run, so the real window shows the loaded add-in.
    host::Session session(messages, desktop);
    session.load_addins(com::Registry::load(registry_file));
    session.startup_complete();
    host::MainWindow window(session);
    window.show();
    QApplication::processEvents();
    QStringList tabs;
    for (int i = 0; i < window.ribbon()->count(); ++i) tabs << window.ribbon()->tabText(i);
    // The host's own tab comes first, then the add-in's.
    EXPECT_EQ(tabs, (QStringList{"文件", "余额表生成审计底稿"}));
    // The command bar is for this host: it shows beside the ribbon.
    EXPECT_NE(window.findChild<QToolBar*>("Custom 1"), nullptr);
    // The window closes before the session shuts down.
    window.close();
    session.shutdown();
}

// A merge window switches the alerts off only while it is open: closing an
// edited workbook afterwards still asks whether to save it.
TEST_F(AddinBatch, AfterAMergeWindowClosingAnEditedWorkbookStillAsksToSave) {
    // Both merge tools open a window of their own, and each is checked in turn.
    for (const char* tool : {"多个EXCEL文件合并为一个", "多个SHEET合并为一个SHEET"}) {
        SCOPED_TRACE(tool);
        const std::string out = run(std::string("new\nclick ribbon \"") + kFirstGroup + tool +
                                    "\"\n"
                                    "type \"A1\" \"改过\"\n"
                                    "answer no\n"
                                    "click ribbon \"文件/文件/关闭\"\n");
        // The prompt appearing shows the alerts were on again after the merge window.
        EXPECT_NE(out.find("message save_changes \"sheethost\" \"是否保存对"), std::string::npos) << out;
    }
}

// The add-in's PrintOut calls reach the host's printer, which a batch run
// reports: one job for the sheet, then its own job and the selection's.
TEST_F(AddinBatch, TheFitToPagePrintCommandsReachTheHostsPrinter) {
    const std::string out = run(
        "new\n"
        "type \"A1\" \"科目\"\n"
        "click ribbon \"余额表生成审计底稿/当前项目信息/打印当前表（自适应纸张大小）\"\n"
        "click ribbon \"余额表生成审计底稿/当前项目信息/自适应打印当前文件中可见表\"\n");
    // Three jobs in a row: one from the first command, then two from the second.
    EXPECT_NE(out.find("print Sheet1 (1 pages)\nprint Sheet1 (1 pages)\nprint Sheet1 (1 pages)\n"), std::string::npos)
        << out;
}

}  // namespace
