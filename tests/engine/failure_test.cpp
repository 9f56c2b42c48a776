// What the user reads about a failure: one Chinese sentence chosen by the
// failure's kind, naming the project or file concerned; the layer's own
// text in the trace, never in the box.

#include "com/guid.h"
#include "doc/doc.h"
#include "engine/failure_text.h"
#include "jet/jet.h"
#include "os/os.h"
#include "text/text.h"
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
using Kind = os::FailureKind;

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

    // A database with the table a (x).
    fs::path database() const {
        const fs::path file = folder / "t.mdb";
        if (!fs::exists(file)) jet::create_database_from_script(file, "create table a (x integer);");
        return file;
    }
    jet::Connection connected() const {
        jet::Connection connection;
        connection.open("Data Source=" + database().string() + ";");
        return connection;
    }

    // What the user reads when action fails, and what the layer said.
    struct Told {
        std::string text;
        std::string layer_text;
    };
    static Told told(const std::function<void()>& action, const engine::Concerning& about) {
        try {
            action();
        } catch (const std::exception& e) {
            return {engine::traced_failure_text(e, about), e.what()};
        }
        return {"no failure", ""};
    }

    std::string trace() const {
        std::ifstream in(folder / "trace.txt", std::ios::binary);
        std::stringstream held;
        held << in.rdbuf();
        return held.str();
    }

    fs::path folder;
    std::string shared_trace;
};

TEST_F(Failure, KnownKindsAreToldInChineseNamingTheProjectOrFile) {
    const engine::Concerning project{.project = "甲公司2023", .file = {}};
    const fs::path book = folder / "FD应付账款.xlsx";
    const engine::Concerning workbook{.project = {}, .file = book};
    const struct {
        const char* name;
        std::function<void()> action;
        engine::Concerning about;
        std::string text;
    } cases[] = {
        {"busy",
         [&] {
             jet::Connection other = connected();
             jet::Transaction writing(other);
             other.execute("insert into a values (1)");
             jet::Connection connection = connected();
             connection.set_busy_timeout(0);
             connection.execute("insert into a values (2)");
         },
         project, "项目“甲公司2023”的数据库正被其他程序使用，请稍后再试。"},
        {"read-only",
         [] { throw jet::Error(Kind::read_only, "attempt to write a readonly database", "update 底稿单位 set kmlen=4"); },
         project, "项目“甲公司2023”的数据库是只读的，不能写入，请检查文件及其文件夹的权限。"},
        {"disk full",
         [] { throw jet::Error(Kind::disk_full, "database or disk is full", "insert into dg7 values (1)"); }, project,
         "写入项目“甲公司2023”的数据库时磁盘已满，请腾出磁盘空间后再试。"},
        {"disk error", [] { throw jet::Error(Kind::disk_error, "disk I/O error", "select * from dg7"); }, project,
         "读写项目“甲公司2023”的数据库时磁盘出错，请检查磁盘后再试。"},
        {"not open", [] { jet::Connection().execute("select * from dg7"); }, project,
         "项目“甲公司2023”的数据库没有打开，请重新打开项目后再试。"},
        {"damaged database",
         [&] {
             jet::Connection connection;
             connection.open("Data Source=" + garbage("dg.mdb").string() + ";");
         },
         project, "项目“甲公司2023”的数据库已损坏，无法打开。"},
        {"missing table", [&] { connected().execute("select * from xjcount"); }, project,
         "项目“甲公司2023”的数据库中没有数据表“xjcount”，数据库可能不是本系统建立的或已损坏。"},
        {"bad number", [&] { connected().execute("select top '5' x from a"); }, project,
         "项目“甲公司2023”的数据库：“5”处应是一个数字，请检查输入的数字后再试。"},
        {"no project known", [] { throw jet::Error(Kind::busy, "database is locked", "begin"); }, {},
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
        EXPECT_EQ(told(c.action, c.about).text, c.text);
    }
}

// Each layer's failure of each kind, with the file the error names itself
// or the one the place showing the box knows: the sentence is the kind's,
// never the layer's text, which goes to the trace.
TEST_F(Failure, EachKindOfEachLayerIsToldByItsKindAndTheLayersTextGoesToTheTrace) {
    const fs::path named = "/p/甲公司/FD应付账款.xlsx";
    const engine::Concerning nothing{};
    const engine::Concerning project{.project = "甲公司2023", .file = {}};
    const struct {
        const char* layer;
        Kind kind;
        std::function<void()> fail;
        engine::Concerning about;
        std::string text;
    } cases[] = {
        {"database", Kind::missing,
         [] {
             throw jet::Error(Kind::missing, "could not find file '/p/dg.mdb'", "Data Source=/p/dg.mdb", "/p/dg.mdb");
         },
         project, "找不到数据库文件“/p/dg.mdb”，请检查文件是否还在。"},
        {"database", Kind::cannot_open,
         [] { throw jet::Error(Kind::cannot_open, "unable to open database file", "open", "/p/dg.mdb"); }, project,
         "无法打开数据库文件“/p/dg.mdb”，请检查文件及其文件夹的权限。"},
        {"database", Kind::no_field,
         [] { throw jet::Error(Kind::no_field, "no such column: 借方", "select 借方 from dg7", {}, "借方"); }, project,
         "项目“甲公司2023”的数据库中没有字段“借方”，数据库可能不是本系统建立的或已损坏。"},
        {"database", Kind::damaged,
         [] { throw jet::Error(Kind::damaged, "file is not a database", "open", "/p/dg.mdb"); }, nothing,
         "数据库文件“/p/dg.mdb”已损坏，无法打开。"},
        {"database", Kind::other, [] { throw jet::Error("near \"selec\": syntax error", "selec 1"); }, project,
         "项目“甲公司2023”的数据库处理失败（详细信息已写入跟踪文件 " + (folder / "trace.txt").string() + "）。"},
        {"workbook", Kind::damaged, [&] { throw xl::DamagedWorkbook("文件 x 已损坏 (Not a zip archive)", named); },
         nothing, "工作簿“" + named.string() + "”已损坏或不是 Excel 工作簿，无法打开。"},
        {"workbook", Kind::missing, [&] { throw xl::Error(Kind::missing, "找不到文件 x", named); }, nothing,
         "找不到工作簿“" + named.string() + "”，请检查文件是否还在。"},
        {"workbook", Kind::read_only, [&] { throw xl::Error(Kind::read_only, "无法写入 x: Permission denied", named); },
         nothing, "工作簿“" + named.string() + "”是只读的，不能写入，请检查文件及其文件夹的权限。"},
        {"workbook", Kind::disk_full, [&] { throw xl::Error(Kind::disk_full, "无法写入 x: No space left", named); },
         nothing, "写入工作簿“" + named.string() + "”时磁盘已满，请腾出磁盘空间后再试。"},
        {"workbook", Kind::bad_range, [] { xl::parse_range("A1:ZZZZZ9"); }, nothing,
         "“A1:ZZZZZ9”不是有效的单元格区域。"},
        {"workbook", Kind::bad_range, [] { xl::parse_range("A1:ZZZZZ9"); }, {.project = {}, .file = named},
         "工作簿“" + named.string() + "”：“A1:ZZZZZ9”不是有效的单元格区域。"},
        {"workbook", Kind::stated, [] { throw xl::Error("下标越界: 找不到工作表 平衡表"); }, nothing,
         "下标越界: 找不到工作表 平衡表"},
        {"document", Kind::disk_error,
         [] { throw doc::Error(Kind::disk_error, "无法保存文档 x (Input/output error)", "/p/函证.docx"); }, nothing,
         "读写文档“/p/函证.docx”时磁盘出错，请检查磁盘后再试。"},
        {"document", Kind::busy, [] { throw doc::Error(Kind::busy, "无法保存文档 x (Device or resource busy)"); },
         {.project = {}, .file = "/p/函证.docx"}, "文档“/p/函证.docx”正被其他程序使用，请稍后再试。"},
        {"file", Kind::missing,
         [] { throw os::Error(Kind::missing, "cannot copy a to b: the source file does not exist", "/p/MB.DAT"); },
         project, "找不到文件“/p/MB.DAT”，请检查文件是否还在。"},
        {"workbook", Kind::no_folder,
         [&] { throw xl::Error(Kind::no_folder, "无法写入 x: No such file or directory", named); }, nothing,
         "工作簿“" + named.string() + "”所在的文件夹不存在，无法写入。"},
        {"file", Kind::exists,
         [] { throw os::Error(Kind::exists, "cannot copy a to b: the target file exists", "/p/dg.mdb"); }, nothing,
         "文件“/p/dg.mdb”已经存在，没有覆盖。"},
        {"file", Kind::read_only,
         [] {
             throw fs::filesystem_error("rename", "/p/dg.mdb", std::make_error_code(std::errc::read_only_file_system));
         },
         nothing, "文件“/p/dg.mdb”是只读的，不能写入，请检查文件及其文件夹的权限。"},
        {"file", Kind::other,
         [] { throw com::Error("cannot load /p/libwpforge.so: undefined symbol", "/p/libwpforge.so"); }, nothing,
         "文件“/p/libwpforge.so”处理失败（详细信息已写入跟踪文件 " + (folder / "trace.txt").string() + "）。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layer) + " " + std::to_string(static_cast<int>(c.kind)));
        const Told result = told(c.fail, c.about);
        EXPECT_EQ(result.text, c.text);
        if (c.kind != Kind::stated) {
            EXPECT_EQ(result.text.find(result.layer_text), std::string::npos) << "the layer's text is not the user's";
            EXPECT_NE(trace().find(text::to_gbk(result.layer_text)), std::string::npos) << "the layer's text is traced";
        }
    }
}

TEST_F(Failure, AWorkbookThatIsNoZipIsToldAsDamagedNamingItsFile) {
    const fs::path truncated = folder / "truncated.xlsx";
    std::ofstream(truncated, std::ios::binary) << "PK\x03\x04 and then nothing";
    const Told result = told([&] { xl::Application().workbooks().open(truncated); }, {});
    EXPECT_EQ(result.text, "工作簿“" + truncated.string() + "”已损坏或不是 Excel 工作簿，无法打开。");
    EXPECT_NE(trace().find("Not a zip archive"), std::string::npos);
}

TEST_F(Failure, AnUnknownEnglishFailureIsToldInChineseAndPointsToTheTrace) {
    const std::string text = told([] { throw os::Error("cannot start x: not found on PATH"); }, {}).text;
    EXPECT_EQ(text, "文件处理失败（详细信息已写入跟踪文件 " + (folder / "trace.txt").string() + "）。");
    EXPECT_NE(trace().find("cannot start x: not found on PATH"), std::string::npos);
}

TEST_F(Failure, TheBoxIsTheErrorBoxAndTheTraceKeepsTheLayersText) {
    auto messages = std::make_shared<ui::ScriptedServices>();
    ui::ServicesScope scope{messages};
    try {
        throw jet::Error(Kind::busy, "database is locked", "insert into 凭证表 (xmid) values (:xmid)");
    } catch (const std::exception& e) {
        engine::show_failure(e, {.project = "甲", .file = {}}, "切换账套没有完成。");
    }
    ASSERT_EQ(messages->log().size(), 1u);
    EXPECT_EQ(messages->log()[0].kind, ui::Kind::error);
    EXPECT_EQ(messages->log()[0].text, "切换账套没有完成。\n\r项目“甲”的数据库正被其他程序使用，请稍后再试。");
    // The trace is in code page 936, as every line of it.
    EXPECT_NE(trace().find(text::to_gbk("database is locked [insert into 凭证表 (xmid) values (:xmid)]")),
              std::string::npos);
}

}  // namespace
