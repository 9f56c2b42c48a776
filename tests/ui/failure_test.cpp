// What the user reads about a failure: the known kinds in Chinese, naming
// the project or file concerned; the layer's own text in the trace.

#include "doc/doc.h"
#include "jet/jet.h"
#include "os/os.h"
#include "text/text.h"
#include "ui/failure.h"
#include "ui/scripted.h"
#include "xl/address.h"
#include "xl/xl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class Failure : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("failure-test-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        if (const char* trace = std::getenv("WPFORGE_TRACE")) shared_trace = trace;
        setenv("WPFORGE_TRACE", (folder / "trace.txt").c_str(), 1);
    }
    void TearDown() override {
        setenv("WPFORGE_TRACE", shared_trace.c_str(), 1);
        fs::remove_all(folder);
    }

    // A file with bytes that are no database, workbook or document.
    fs::path garbage(const std::string& name) const {
        std::ofstream(folder / name, std::ios::binary) << "PK\x03\x04 cut short";
        return folder / name;
    }

    // What the user reads when action fails.
    static std::string told(const std::function<void()>& action, const ui::Concerning& about) {
        try {
            action();
        } catch (const std::exception& e) {
            return ui::failure_text(e, about);
        }
        return "no failure";
    }

    fs::path folder;
    std::string shared_trace;
};

TEST_F(Failure, KnownKindsAreToldInChineseNamingTheProjectOrFile) {
    const ui::Concerning project{.project = "甲公司2023", .file = {}};
    const fs::path book = folder / "FD应付账款.xlsx";
    const ui::Concerning workbook{.project = {}, .file = book};
    const struct {
        const char* name;
        std::function<void()> action;
        ui::Concerning about;
        std::string text;
    } cases[] = {
        {"busy", [] { throw jet::Error("database is locked", "insert into 凭证表 values (1)"); }, project,
         "项目“甲公司2023”的数据库正被其他程序使用，请稍后再试。"},
        {"read-only", [] { throw jet::Error("attempt to write a readonly database", "update 底稿单位 set kmlen=4"); },
         project, "项目“甲公司2023”的数据库是只读的，不能写入，请检查文件及其文件夹的权限。"},
        {"disk full", [] { throw jet::Error("database or disk is full", "insert into dg7 values (1)"); }, project,
         "写入项目“甲公司2023”的数据库时磁盘已满，请腾出磁盘空间后再试。"},
        {"disk error", [] { throw jet::Error("disk I/O error", "select * from dg7"); }, project,
         "读写项目“甲公司2023”的数据库时磁盘出错，请检查磁盘后再试。"},
        {"not open", [] { throw jet::Error("the connection is not open", "select * from dg7"); }, project,
         "项目“甲公司2023”的数据库没有打开，请重新打开项目后再试。"},
        {"damaged database",
         [&] {
             jet::Connection connection;
             connection.open("Data Source=" + garbage("dg.mdb").string() + ";");
         },
         project, "项目“甲公司2023”的数据库已损坏，无法打开。"},
        {"missing table",
         [&] {
             jet::create_database_from_script(folder / "t.mdb", "create table a (x integer);");
             jet::Connection connection;
             connection.open("Data Source=" + (folder / "t.mdb").string() + ";");
             connection.execute("select * from xjcount");
         },
         project, "项目“甲公司2023”的数据库中没有数据表“xjcount”，数据库可能不是本系统建立的或已损坏。"},
        {"bad number", [] { throw jet::Error("Jet SQL: expected a number near '5'", "select top 5 from 凭证表"); },
         project, "项目“甲公司2023”的数据库：“5”处应是一个数字，请检查输入的数字后再试。"},
        {"no project known", [] { throw jet::Error("database is locked", "begin"); }, {},
         "项目数据库正被其他程序使用，请稍后再试。"},
        {"not a cell reference", [] { xl::parse_cell("A0"); }, workbook,
         "工作簿“" + book.string() + "”：“A0”不是有效的单元格地址。"},
        {"damaged workbook", [&] { xl::Application().workbooks().open(garbage("FD应付账款.xlsx")); }, workbook,
         "工作簿“" + book.string() + "”已损坏或不是 Excel 工作簿，无法打开。"},
        {"damaged document", [&] { doc::Document::open(garbage("银行函证.docx")); }, {.project = {}, .file = folder / "银行函证.docx"},
         "文档“" + (folder / "银行函证.docx").string() + "”已损坏或不是 Word 文档，无法打开。"},
        {"file system full",
         [] {
             throw fs::filesystem_error("cannot copy", "/p/凭证.xlsx", std::make_error_code(std::errc::no_space_on_device));
         },
         {}, "写入文件“/p/凭证.xlsx”时磁盘已满，请腾出磁盘空间后再试。"},
        {"a text for the user stays", [] { throw std::runtime_error("项目编号“x”不是数字"); }, project,
         "项目编号“x”不是数字"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = told(c.action, c.about);
        // The layer's own Chinese text, when it has one, follows on a line of its own.
        EXPECT_EQ(text.substr(0, text.find("\n\r")), c.text);
    }
}

TEST_F(Failure, AnUnknownEnglishFailureIsToldInChineseAndPointsToTheTrace) {
    const std::string text = told([] { throw os::Error("cannot start x: not found on PATH"); }, {});
    EXPECT_EQ(text, "文件处理失败（详细信息已写入跟踪文件 " + (folder / "trace.txt").string() + "）。");
}

TEST_F(Failure, TheBoxIsTheErrorBoxAndTheTraceKeepsTheLayersText) {
    auto messages = std::make_shared<ui::ScriptedServices>();
    ui::ServicesScope scope{messages};
    try {
        throw jet::Error("database is locked", "insert into 凭证表 (xmid) values (:xmid)");
    } catch (const std::exception& e) {
        ui::show_failure(e, {.project = "甲", .file = {}}, "切换账套没有完成。");
    }
    ASSERT_EQ(messages->log().size(), 1u);
    EXPECT_EQ(messages->log()[0].kind, ui::Kind::error);
    EXPECT_EQ(messages->log()[0].text, "切换账套没有完成。\n\r项目“甲”的数据库正被其他程序使用，请稍后再试。");
    std::ifstream trace(folder / "trace.txt", std::ios::binary);
    std::stringstream held;
    held << trace.rdbuf();
    // The trace is in code page 936, as every line of it.
    EXPECT_NE(held.str().find(text::to_gbk("database is locked [insert into 凭证表 (xmid) values (:xmid)]")),
              std::string::npos);
}

}  // namespace
