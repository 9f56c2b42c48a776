/*
 * Tests DgHandle, the worker on one project's dg.mdb. It opens the database found in the record's
 * folder when it is built, shows a message when that database is missing, and can switch to
 * another project's database. It runs statements and reports each failure without stopping, builds
 * the template MB.DAT from its project's database, and compacts database files. Projects are made
 * through DgSys, as the new-project dialog makes them, and rows are inspected with the fixture's
 * column helper.
 */
#include "engine/project_worker.h"

#include "engine/communit.h"
#include "engine/project_registry.h"
#include "engine_fixture.h"

#include <algorithm>

namespace {

using namespace engine_test;
using engine::DgHandle;
using engine::xminfo;

// Shown, as a plain message, when the worker is built for a folder without a database.
constexpr const char* kNoDatabase = "对不起，对应的数据库不存在，无法处理数据，请检查项目建立是否正确！";
// Shown, as an info message, by SetProject when the new database is missing; the trailing blank is
// part of the expected text.
constexpr const char* kNoDatabaseOrProject = "数据库不存在，或者项目建立错误 ";

// Rows of the project's own data in every table that holds it, and rows of
// the template's seed tables.
const std::vector<std::string> kProjectRows = {
    "insert into DG7 (xmid, 代码, 科目名称) values ('0001', '1001', '库存现金')",
    "insert into 凭证表 (xmid, 科目编码, 借方) values ('0001', '1001', 100)",
    "insert into 项目对应关系 (xmid, 代码) values ('0001', '1001')",
    "insert into 现金流对应关系 (xmid, 代码) values ('0001', '1001')",
    "insert into 抽凭表 (id, 借方) values (1, 100)",
    "insert into dxnxmyeb (科目编号) values ('1122')",
    "insert into dxnxmpzb (科目编号) values ('1122')",
    "insert into tmp_xm (科目编号) values ('1122')",
    "insert into 项目凭证表 (xmid, 科目编码) values ('0001', '1001')",
    "insert into TMP核算项目 (xid, dm) values ('0001', '1122')",
    "insert into XYZ (PZH, JE) values ('A', 5)",
    "insert into xjcount (凭证号, 一级代码) values ('记1', '1001')",
};
// Rows of the template's own tables, which MakeTemplate must keep; only the amount of the
// cash-flow line is expected to be reset to 0.
const std::vector<std::string> kSeedRows = {
    "insert into 科目底稿对应表 (mbid, 科目名称, 底稿名称) values ('001', '库存现金', '货币资金')",
    "insert into dgfileinfo (底稿名称, 顺序号, mbid) values ('货币资金', 'ZA', '001')",
    "insert into 现金流量表项目 (现金流量项目, 金额, 现金流量简称) values ('销售商品、提供劳务收到的现金', 1234, 'A')",
};
// The twelve tables that kProjectRows fills, one row each, which must all be empty after
// MakeTemplate.
const char* kProjectTables[] = {"DG7",    "凭证表", "项目对应关系", "现金流对应关系", "抽凭表",
                                "dxnxmyeb", "dxnxmpzb", "tmp_xm", "项目凭证表", "TMP核算项目", "XYZ", "xjcount"};

// The count comes back as text from the first row; at(0) throws if the query returns no row.
std::string count(const fs::path& file, const std::string& table) {
    return column(file, "select count(*) from " + table).at(0);
}

class Worker : public EngineTest {
protected:
    // A project made the way the new-project dialog makes it.
    xminfo create_project(const std::string& name = "甲") {
        // A fresh registry is used for each call, and the id is always 0001; the returned record
        // carries the path that CreateProject set.
        engine::DgSys registry(home);
        xminfo p;
        p.xmid = "0001";
        p.xmmc = name;
        p.mbid = "001";
        EXPECT_TRUE(registry.CreateProject(p));
        return registry.record;
    }
    fs::path template_file() const { return home / "MB.DAT"; }
    // The hidden files beside the template: a save's temporary file left
    // behind, or a user's file it took for its own.
    std::vector<std::string> hidden_files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(home))
            if (entry.path().filename().string().starts_with(".")) names.push_back(entry.path().filename().string());
        // Names are sorted so that before-and-after comparisons do not depend on directory order.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(Worker, AMissingDatabaseIsToldAtCreationAndAtSetProject) {
    const std::string old_template = read_file(template_file());
    xminfo p;
    p.path = (home / "项目文件夹" / "无").string();
    DgHandle worker(p);
    // The missing database is reported at construction, and the connection is never opened.
    EXPECT_FALSE(worker.ok());
    EXPECT_FALSE(worker.Connection().is_open());
    worker.SetProject(p);
    worker.ExecSQLShowingError("delete from DG7");
    worker.MakeTemplate();

    // Only two messages appear: the statement and MakeTemplate on a worker without a database show
    // nothing, and the template is left unchanged.
    ASSERT_EQ(messages->log().size(), 2u);
    EXPECT_EQ(messages->log()[0].kind, ui::Kind::plain);
    EXPECT_EQ(messages->log()[0].text, kNoDatabase);
    EXPECT_EQ(messages->log()[1].kind, ui::Kind::info);
    EXPECT_EQ(messages->log()[1].text, kNoDatabaseOrProject);
    EXPECT_EQ(read_file(template_file()), old_template);
}

TEST_F(Worker, FolderWithOrWithoutTrailingSeparatorOpensTheSameDatabase) {
    xminfo p = create_project();
    // The plain path, a trailing slash and a trailing backslash must all resolve to the same
    // dg.mdb without any message.
    for (const std::string& folder : {p.path, p.path + "/", p.path + "\\"}) {
        p.path = folder;
        DgHandle worker(p);
        EXPECT_TRUE(worker.ok()) << folder;
        EXPECT_EQ(worker.Connection().file(), home / "项目文件夹" / "甲" / "dg.mdb") << folder;
    }
    EXPECT_TRUE(messages->log().empty());
}

TEST_F(Worker, SetProjectSwitchesDatabaseOrKeepsTheOldOneWhenMissing) {
    const xminfo first = create_project("甲");
    const xminfo second = create_project("乙");
    DgHandle worker(first);
    worker.SetProject(second);
    EXPECT_EQ(worker.Connection().file(), home / "项目文件夹" / "乙" / "dg.mdb");

    xminfo missing = second;
    missing.path = (home / "项目文件夹" / "无").string();
    worker.SetProject(missing);
    // A missing database is reported, and the worker stays open on 乙's database.
    EXPECT_EQ(shown(), std::vector<std::string>{kNoDatabaseOrProject});
    EXPECT_TRUE(worker.Connection().is_open());
    EXPECT_EQ(worker.Connection().file(), home / "项目文件夹" / "乙" / "dg.mdb");
}

TEST_F(Worker, ExecSqlReportsAFailureAndTheNextStatementStillRuns) {
    const xminfo p = create_project();
    DgHandle worker(p);
    worker.ExecSQLShowingError("delete from 没有的表");
    worker.ExecSQLShowingError("insert into DG7 (代码, 科目名称) values ('1001', '加:期初')");

    const fs::path db = home / "项目文件夹" / "甲" / "dg.mdb";
    ASSERT_EQ(messages->log().size(), 1u);
    EXPECT_EQ(messages->log()[0].kind, ui::Kind::plain);
    // The report is error:, then the statement, then \r and the connection string of the project's
    // database.
    EXPECT_EQ(messages->log()[0].text, "error:delete from 没有的表\r" + communit::JetConnectionString(db));
    // ":" inside the statement is text, not a parameter.
    EXPECT_EQ(column(db, "select 科目名称 from DG7"), std::vector<std::string>{"加:期初"});
}

TEST_F(Worker, TheConnectionOutlivesTheWorker) {
    const xminfo p = create_project();
    jet::Connection kept;
    {
        DgHandle worker(p);
        // The copy taken here stays open and usable after the worker is destroyed.
        kept = worker.Connection();
    }
    ASSERT_TRUE(kept.is_open());
    EXPECT_EQ(kept.execute("insert into XYZ (PZH, JE) values ('A', 1)"), 1);
}

TEST_F(Worker, MakeTemplateEmptiesTheProjectTablesAndKeepsTheSeed) {
    const xminfo p = create_project();
    const fs::path db = home / "项目文件夹" / "甲" / "dg.mdb";
    run_sql(db, kProjectRows);
    run_sql(db, kSeedRows);
    // The 打包 folder makes MakeTemplate write a second copy, and the hidden user file must survive
    // with its contents.
    fs::create_directories(home / "打包");
    write_file(home / ".MB.DAT.new", "a user's file");
    const std::vector<std::string> hidden_before = hidden_files();

    DgHandle worker(p);
    worker.MakeTemplate();

    EXPECT_EQ(shown(), (std::vector<std::string>{"复制1成功！", "复制2成功！"}));
    EXPECT_EQ(messages->log()[0].kind, ui::Kind::plain);
    // The template, the packed copy and the project's own database must all end up emptied of
    // project rows while keeping the seed rows.
    for (const fs::path& file : {template_file(), home / "打包" / "MB.DAT", db}) {
        for (const char* table : kProjectTables) EXPECT_EQ(count(file, table), "0") << file << " " << table;
        EXPECT_EQ(count(file, "科目底稿对应表"), "1") << file;
        EXPECT_EQ(count(file, "dgfileinfo"), "1") << file;
        // The statement lines stay without the last project's amounts.
        EXPECT_EQ(column(file, "select 现金流量项目 & '=' & 金额 from 现金流量表项目"),
                  std::vector<std::string>{"销售商品、提供劳务收到的现金=0"})
            << file;
    }
    // No temporary file is left behind, and the user's same-named hidden file is not taken over.
    EXPECT_EQ(hidden_files(), hidden_before);
    EXPECT_EQ(read_file(home / ".MB.DAT.new"), "a user's file");
    // The worker goes on working on its project.
    worker.ExecSQLShowingError("insert into DG7 (代码) values ('1002')");
    // The insert lands in the emptied DG7, and no new message is added.
    EXPECT_EQ(count(db, "DG7"), "1");
    EXPECT_EQ(messages->log().size(), 2u);
}

TEST_F(Worker, MakeTemplateWithoutThePackingFolderShowsTheFirstMessageOnly) {
    const xminfo p = create_project();
    DgHandle worker(p);
    worker.MakeTemplate();
    // Without the 打包 folder only the first copy is made, and the folder is not created.
    EXPECT_EQ(shown(), std::vector<std::string>{"复制1成功！"});
    EXPECT_FALSE(fs::exists(home / "打包"));
}

TEST_F(Worker, MakeTemplateLeavesTheOldTemplateWhenTheCopyIsIncomplete) {
    const xminfo p = create_project();
    const fs::path db = home / "项目文件夹" / "甲" / "dg.mdb";
    run_sql(db, kProjectRows);
    const std::string old_template = read_file(template_file());
    const std::vector<std::string> hidden_before = hidden_files();

    // Another program keeps the project database open meanwhile.
    jet::Connection other;
    // A reader holding an open query on DG7 makes the copy come out incomplete.
    communit::OpenAccessDb(other, db);
    jet::Query reader(other);
    reader.add("select * from DG7");
    reader.open();

    DgHandle worker(p);
    worker.MakeTemplate();

    // MakeTemplate refuses with one info message, and leaves both the old MB.DAT and the hidden
    // files as they were.
    ASSERT_EQ(messages->log().size(), 1u);
    EXPECT_EQ(messages->log()[0].kind, ui::Kind::info);
    EXPECT_EQ(messages->log()[0].text,
              "模板数据库生成失败，原有的MB.DAT未作改动：项目数据库仍被其他程序打开，复制所得的数据不完整。");
    EXPECT_EQ(read_file(template_file()), old_template);
    EXPECT_EQ(hidden_files(), hidden_before);
}

TEST_F(Worker, CompactDbKeepsTheFileWhenItFails) {
    write_file(home / "junk.mdb", "not a database");
    // Compacting a file that is not a database leaves its bytes unchanged.
    DgHandle::CompactDb(home / "junk.mdb");
    EXPECT_EQ(read_file(home / "junk.mdb"), "not a database");

    // Compacting a path that does not exist creates nothing there.
    DgHandle::CompactDb(home / "missing.mdb");
    EXPECT_FALSE(fs::exists(home / "missing.mdb"));
}

TEST_F(Worker, CompactDbKeepsTheRows) {
    // The seed rows are added to the template and compacted in place; their counts must stay the
    // same.
    run_sql(template_file(), kSeedRows);
    DgHandle::CompactDb(template_file());
    EXPECT_EQ(count(template_file(), "dgfileinfo"), "1");
    EXPECT_EQ(count(template_file(), "科目底稿对应表"), "1");
}

}  // namespace
