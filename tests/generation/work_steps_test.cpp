// The work-step commands through the host: their preconditions, questions,
// messages and time report, and which project they work on.

#include "batch_fixture.h"
#include "demo_ledger.h"
#include "text/text.h"
#include "xl/xl.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace generation_batch {
namespace {

// Path prefix of every ribbon control; ribbon() puts the group and the control after it, each
// separated by a slash.
constexpr const char* kTab = "余额表生成审计底稿/";
constexpr const char* kBar = "Custom 1/科目余额表生成审计工作底稿/";
// The host's text when no project is open; later tests accept either this or kNoDatabase as proof
// that a command stopped before touching data.
constexpr const char* kNoProject = "没有选择建好的项目，请确定！";
constexpr const char* kNoDatabase = "对不起，对应的数据库不存在，无法处理数据，请检查项目建立是否正确！";

// Builds one script line, ending in a newline, so lines can be joined into a single script for
// run(); for example ribbon("G", "C") gives click ribbon "余额表生成审计底稿/G/C".
std::string ribbon(const std::string& group, const std::string& control) {
    return "click ribbon \"" + std::string(kTab) + group + "/" + control + "\"\n";
}
std::string first_group(const std::string& control) { return ribbon("科目余额表生成审计底稿", control); }
// kBar already ends in a slash, so the item is appended as given, with the leading spaces the bar
// items carry.
std::string bar(const std::string& item) { return "click bar \"" + std::string(kBar) + item + "\"\n"; }

bool has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

// Each search restarts one character after the last hit, so overlapping hits count: "aa" in "aaa"
// counts 2.
std::size_t count(const std::string& out, const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
}

class WorkSteps : public GenerationBatch {
protected:
    // The demonstration books (7-column, 9-column and voucher sheets).
    std::string demo_workbook() {
        // Rewrites the demonstration workbook on each call and returns an open line, so a caller
        // can put it in front of the clicks that need an open workbook.
        const fs::path file = folder / "演示账套.xlsx";
        demo::write_workbook(demo::make_ledger({}), file);
        return "open \"" + file.string() + "\"\n";
    }
    // Row count of the DG7 table in the project's own dg.mdb; a count above zero shows the balance
    // sheet was imported into that project.
    std::size_t balance_rows(const std::string& project) {
        return rows(projects() / project / "dg.mdb", "select 代码 from DG7").size();
    }
    // Sorted so that comparisons do not depend on the order in which the directory lists its
    // files.
    std::vector<std::string> papers(const std::string& project) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(projects() / project))
            if (entry.path().extension() == ".xlsx") names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(WorkSteps, TheLayoutCommandsBuildTheirSheetsInANewWorkbook) {
    const struct {
        std::string click;
        std::string message;
        std::vector<std::string> sheets;
    } cases[] = {
        {first_group("建立七列科目余额表  及凭证表"),
         "已经建立了七列科目余额表及凭证表的模板，请按表格的表头规范整理您的科目余额表及凭证表！",
         {"科目表样7列", "凭证表"}},
        {bar("    建立九列科目余额表"),
         "已经建立了九列科目余额表及凭证表的模板，请按表格的表头规范整理您的科目余额表及凭证表！",
         {"科目表样9列", "凭证表"}},
        {first_group("建立鼎信诺基础表"), "已经建立了鼎信诺基础，请按表格的表头规范整理您的科目余额表及凭证表！",
         {"dxnkmyeb", "dxnpzb", "dxnxmyeb", "dxnxmpzb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.click);
        // All cases save to the same file, which is removed at the end of each case so the next
        // case starts without it.
        const fs::path saved = folder / "layout.xlsx";
        const std::string out = run(c.click + "save-as \"" + saved.string() + "\"\n");
        // The whole output must be this one message line: no question and no time report.
        EXPECT_EQ(out, "message info \"提示\" \"" + c.message + "\"\n");
        // The saved file is read by a separate application, and it is closed before the file is
        // removed.
        xl::Application reader;
        xl::Workbook& book = reader.workbooks().open(saved);
        for (const std::string& sheet : c.sheets) EXPECT_NE(book.sheets().find(sheet), nullptr) << sheet;
        book.close();
        fs::remove(saved);
    }
}

// ledgerscope switched the busy project: the 9-column import asks about
// the project it imports into.
TEST_F(WorkSteps, TheNineColumnImportNamesTheBusyProjectAndImportsIntoIt) {
    add_project("0001", "甲项目", false);
    add_project("0002", "乙项目", true);
    // Script answers are used in order; the first yes answers the question checked below.
    const std::string out = run(demo_workbook() + "answer yes\nanswer yes\n" + first_group("导入九列科目余额表及凭证表入数据库"));
    EXPECT_TRUE(has(out, "message yes_no \"附注提示\" \"您确认将数据(余额表及凭证表)导入账套 [0002 乙项目]，您继续吗？\""))
        << out;
    EXPECT_TRUE(has(out, "message plain \"\" \"用时约： ")) << out;
    EXPECT_GT(balance_rows("乙项目"), 0u);
    // The other project's table stays empty, so the rows went only into the project added with
    // true.
    EXPECT_EQ(balance_rows("甲项目"), 0u);
    EXPECT_FALSE(rows(projects() / "乙项目" / "dg.mdb", "select id from 凭证表").empty());
}

TEST_F(WorkSteps, WithoutAProjectAnImportWritesNothing) {
    add_project("0001", "甲项目", false);
    const std::string out = run(demo_workbook() + "answer yes\nanswer yes\n" + first_group("导入七列科目余额表及凭证表入数据库"));
    // With no project, the question shows empty brackets.
    const std::size_t question = out.find("导入账套 [ ]，您继续吗？");
    ASSERT_NE(question, std::string::npos) << out;
    // Told after the questions, then the time.
    const std::size_t told = out.find(kNoProject, question);
    EXPECT_NE(told, std::string::npos) << out;
    EXPECT_NE(out.find("用时约： ", told), std::string::npos) << out;
    EXPECT_EQ(balance_rows("甲项目"), 0u);
    // The import must not create a database in the fixture's folder when it has no project.
    EXPECT_FALSE(fs::exists(folder / "dg.mdb"));
}

TEST_F(WorkSteps, TheExportImportNeedsAWorkbookAndShowsNoTimeWithout) {
    const std::string out = run(first_group("导入鼎信诺数据"));
    EXPECT_EQ(out, "message info \"提示\" \"无正在使用的EXCEL文件，请打开文件后继续\"\n");
}

TEST_F(WorkSteps, TheSelectionGeneratesTheTickedPapersOnlyWhenConfirmed) {
    add_project("0001", "甲项目", true);
    // The ribbon group used after the project is opened is named by kDemoUnit.
    const std::string group = kDemoUnit;
    const std::string out = run(
        demo_workbook() + "form \"fmopendw\" select \"dbgrid2\" \"甲项目\"\nform \"fmopendw\" press \"btn1\"\n" +
        first_group("打开项目") + "answer yes\nanswer yes\n" + ribbon(group, "导入七列科目余额表及凭证表入数据库") +
        // Closed by its window: nothing is generated.
        ribbon(group, "生成选定科目的底稿") +
        "form \"fmselectdg\" check \"schecklistbox1\" \"ZA货币资金.xlsx  >>借\"\n"
        "form \"fmselectdg\" press \"btn1\"\n" +
        ribbon(group, "生成选定科目的底稿"));
    EXPECT_FALSE(has(out, "failed:")) << out;
    EXPECT_EQ(papers("甲项目"), std::vector<std::string>{"ZA货币资金.xlsx"}) << out;
    // Only one folder-open request, because the first selection produced no paper.
    ASSERT_EQ(desktop->requests().size(), 1u);
    EXPECT_EQ(desktop->requests()[0].target, projects() / "甲项目");

    // The command bar's item generates every paper of the re-read project.
    const std::string again = run(bar("    生成全部科目的底稿"));
    EXPECT_GT(papers("甲项目").size(), 20u) << again;
    EXPECT_EQ(desktop->requests().size(), 2u);
}

TEST_F(WorkSteps, WithoutAProjectNothingIsGeneratedOrSampledAndNoFolderOpened) {
    // Every command that generates or samples is tried on its own run, with no project open.
    for (const std::string& click : {first_group("生成全部科目的底稿"), first_group("生成选定科目的底稿"),
                                     bar("    生成全部科目的底稿"), bar("    选定部分科目生成底稿"),
                                     first_group("第五步 抽凭")}) {
        SCOPED_TRACE(click);
        const std::string out = run(click);
        EXPECT_TRUE(has(out, kNoProject)) << out;
        EXPECT_FALSE(has(out, "抽凭完毕")) << out;
        // The missing project must be reported as a message, not as an error.
        EXPECT_FALSE(has(out, "message error")) << out;
    }
    EXPECT_TRUE(desktop->requests().empty());
}

// Started inside a project's folder with no project open: no command takes
// dg.mdb of the current folder. Each says there is no project or no
// database, opens no window on it, and every file of the folder stays as it
// was.
TEST_F(WorkSteps, WithoutAProjectNoCommandUsesTheDatabaseOfTheCurrentFolder) {
    // The project is added with false, and rows are written straight into its database, so any
    // command that used that database would find data to change.
    add_project("0001", "甲项目", false);
    const fs::path dir = projects() / "甲项目";
    {
        // The connection ends with this block, before the files are first read.
        jet::Connection connection;
        connection.open("Data Source=" + (dir / "dg.mdb").string() + ";");
        // The rows carry 抽凭标志 true, so a sampling or clearing step would alter the file.
        for (const char* sql : {"insert into DG7 (xmid, 代码, 科目名称) values ('0001', '1001', '库存现金')",
                                "insert into 凭证表 (xmid, 科目编码, 借方, 抽凭标志) values ('0001', '1001', 5, true)",
                                "insert into 抽凭表 (借方, 抽凭标志) values (5, true)"})
            connection.execute(sql);
    }
    const std::string workbook = demo_workbook();
    const std::string yes_twice = "answer yes\nanswer yes\n";
    // Import clicks open the workbook and answer both questions first, so they get as far as
    // looking for the project.
    const std::string clicks[] = {
        bar("    填列底稿表头信息"),
        first_group("第四步  建立科目与底稿对应关系"),
        first_group("第五步 抽凭"),
        first_group("生成全部科目的底稿"),
        first_group("生成选定科目的底稿"),
        bar("    生成全部科目的底稿"),
        bar("    选定部分科目生成底稿"),
        yes_twice + first_group("开发者测试接口"),
        first_group("试算平衡表"),
        ribbon("凭证抽查与现金流量表", "编制现金流量表"),
        workbook + yes_twice + first_group("导入七列科目余额表及凭证表入数据库"),
        workbook + yes_twice + first_group("导入九列科目余额表及凭证表入数据库"),
        workbook + yes_twice + first_group("导入鼎信诺数据"),
    };
    // Maps each file name to its bytes; equal maps mean no file was added, removed or changed.
    const auto files = [&] {
        std::map<std::string, std::string> found;
        for (const auto& entry : fs::directory_iterator(dir)) {
            std::ifstream in(entry.path(), std::ios::binary);
            found[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return found;
    };
    const auto before = files();
    // Makes the project folder the current folder and restores the starting folder when the object
    // goes out of scope, so later tests run from where they started.
    struct InFolder {
        fs::path started = fs::current_path();
        explicit InFolder(const fs::path& dir) { fs::current_path(dir); }
        ~InFolder() { fs::current_path(started); }
    } in_project_folder(dir);
    for (const std::string& click : clicks) {
        SCOPED_TRACE(click);
        const std::string out = run(click);
        EXPECT_TRUE(has(out, kNoProject) || has(out, kNoDatabase)) << out;
        // No window but the open dialog, which is cancelled.
        EXPECT_EQ(count(out, "message form "), count(out, "message form \"打开审计项目\" \"fmopendw\"")) << out;
        EXPECT_TRUE(files() == before) << out;
    }
    // No command asked for a folder to be opened.
    EXPECT_TRUE(desktop->requests().empty());
}

TEST_F(WorkSteps, TheDeveloperCommandAsksItsOwnQuestion) {
    add_project("0001", "甲项目", true);
    // Reads MB.DAT as bytes; if the file is missing, the result is an empty string on both reads.
    const auto template_bytes = [&] {
        std::ifstream in(folder / "MB.DAT", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = template_bytes();
    // The first question is answered yes and the second no, so MB.DAT must not change.
    const std::string out = run("answer yes\nanswer no\n" + first_group("开发者测试接口"));
    EXPECT_TRUE(has(out, "message yes_no \"附注提示\" "
                         "\"您确认清空账套 [0001 甲项目] 的全部数据，并以它生成空白的项目模板数据库（MB.DAT）吗？\""))
        << out;
    EXPECT_TRUE(has(out, "message yes_no \"附注提示\" \"本操作将删除项目的原有数据，您继续吗？\"")) << out;
    EXPECT_EQ(template_bytes(), before);
}

// A name the new-project dialog accepts works all the way: the project is
// created, the books go in and a paper is generated into its folder, also
// when the name holds what connection text, SQL or LIKE patterns use.
TEST_F(WorkSteps, AnyAcceptedProjectNameWorksFromCreationToGeneration) {
    // The workbook line is built once; every name reopens the same file.
    const std::string workbook = demo_workbook();
    const std::string group = kDemoUnit;
    // The names include connection-text separators, quote marks, LIKE wildcards, and an inner and
    // a trailing space.
    for (const std::string name : {"甲;乙", "甲=乙", "甲'乙", "甲\"乙", "甲%乙", "甲_乙", "甲 乙", "甲乙 "}) {
        SCOPED_TRACE(name);
        // Names go inside double-quoted script arguments, so a quote is escaped: 甲"乙 is typed as
        // 甲\"乙.
        const std::string typed = text::replace_all(name, "\"", "\\\"");
        // The new-project dialog is filled and confirmed by the form lines placed before the click
        // that opens it.
        const std::string out = run(
            "form \"fmadddw\" set \"edtxm\" \"" + typed + "\"\n"
            "form \"fmadddw\" set \"edtdw\" \"" + group + "\"\n"
            "form \"fmadddw\" set \"sDateEdit2\" \"2023-01-01\"\n"
            "form \"fmadddw\" set \"sDateEdit1\" \"2023-12-31\"\n"
            "form \"fmadddw\" press \"btn1\"\n" +
            first_group("建立新项目") + workbook + "answer yes\nanswer yes\n" +
            ribbon(group, "导入七列科目余额表及凭证表入数据库") +
            "form \"fmselectdg\" check \"schecklistbox1\" \"ZA货币资金.xlsx  >>借\"\n"
            "form \"fmselectdg\" press \"btn1\"\n" +
            ribbon(group, "生成选定科目的底稿"));
        EXPECT_TRUE(has(out, "项目建立成功！")) << out;
        // Any of these texts in the output counts as a failure somewhere along the way.
        for (const char* failure : {"failed:", "message error", "error:", "could not", "失败", "不存在"})
            EXPECT_FALSE(has(out, failure)) << failure << "\n" << out;
        // The checks use the name as given, so the project folder must bear it unchanged.
        EXPECT_GT(balance_rows(name), 0u);
        EXPECT_FALSE(rows(projects() / name / "dg.mdb", "select id from 凭证表").empty());
        EXPECT_EQ(papers(name), std::vector<std::string>{"ZA货币资金.xlsx"});
    }
}

}  // namespace
}  // namespace generation_batch
