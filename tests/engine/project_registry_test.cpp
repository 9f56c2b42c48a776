/*
 * Tests DgSys, the project registry kept in the 底稿单位 table of dginfo.mdb under the home.
 * CreateProject checks the name, copies MB.DAT into 项目文件夹/<name>/dg.mdb, writes the project's row
 * and moves the ISBUSY mark to it; LoadProject and OpenProject read a row back into record and
 * move the mark the same way. NewXmid, ReopenBusy, SetKmlen and UpdateHeader each read or write
 * that same table. The EngineTest fixture supplies the home, the scripted messages and the helpers
 * run_sql and column, which the tests use to set up and inspect the table directly.
 */
#include "engine/project_registry.h"

#include "engine_fixture.h"
#include "text/text.h"

namespace {

using namespace engine_test;
using engine::DgSys;
using engine::xminfo;

// Shown as an info message when copying the template database fails, as in
// AFailedCopyLeavesNoRowAndNoMark.
constexpr const char* kCopyFailed = "处理过程中数据库文件复制失败，项目建立失败！";

double date(int y, int m, int d) { return *text::encode_date(y, m, d); }

class Registry : public EngineTest {
protected:
    // The project list database; every row check below reads 底稿单位 from this file.
    fs::path list() const { return home / "dginfo.mdb"; }

    // What the new-project dialog hands over.
    xminfo project(const std::string& id, const std::string& name) const {
        xminfo p;
        p.xmid = id;
        p.xmmc = name;
        p.dwmc = name + "有限公司";
        p.startrq = date(2013, 1, 1);
        p.endrq = date(2013, 12, 31);
        p.mbid = "001";
        return p;
    }

    // Ids of the rows carrying the ISBUSY mark, sorted; the tests expect at most one such row
    // after any registry call.
    std::vector<std::string> busy_ids() const {
        return column(list(), "select xmid from 底稿单位 where ISBUSY order by xmid");
    }
    std::vector<std::string> ids() const { return column(list(), "select xmid from 底稿单位 order by xmid"); }
    fs::path folder(const std::string& name) const { return home / "项目文件夹" / name; }
};

struct IdCase {
    std::vector<std::string> taken;
    std::string next;
};

// The next id is the highest taken id plus one, padded to four digits, not the row count plus one:
// for {"0012", "0003"} the highest is 12, so the result is "0013".
TEST_F(Registry, NewXmidCountsOnFromTheHighestId) {
    const IdCase cases[] = {
        {{}, "0001"},
        {{"0001", "0002"}, "0003"},
        {{"0099"}, "0100"},
        {{"0012", "0003"}, "0013"},
        {{"9998"}, "9999"},
    };
    DgSys registry(home);
    // The table is emptied before each case, and one registry serves all cases, so NewXmid must
    // read the table afresh on every call.
    for (const IdCase& c : cases) {
        run_sql(list(), {"delete from 底稿单位"});
        for (const std::string& id : c.taken) run_sql(list(), {"insert into 底稿单位 (xmid) values ('" + id + "')"});
        EXPECT_EQ(registry.NewXmid(), c.next);
    }
    EXPECT_TRUE(messages->log().empty());
}

// 9999 is the highest four-digit id; one more would need five digits, so NewXmid returns an empty
// id and shows the limit message.
TEST_F(Registry, NewXmidRefusesPast9999) {
    run_sql(list(), {"insert into 底稿单位 (xmid) values ('9999')"});
    DgSys registry(home);
    EXPECT_EQ(registry.NewXmid(), "");
    EXPECT_EQ(shown(), std::vector<std::string>{"项目数量已达上限（9999），无法建立新项目！"});
    // The dialog hands the empty id on: nothing is created.
    EXPECT_FALSE(registry.CreateProject(project("", "甲")));
    EXPECT_EQ(ids(), std::vector<std::string>{"9999"});
    EXPECT_FALSE(fs::exists(folder("甲")));
}

TEST_F(Registry, CreateProjectMakesFolderDatabaseAndBusyRow) {
    DgSys registry(home);
    ASSERT_TRUE(registry.CreateProject(project("0001", "甲")));
    // A name with blanks inside and at both ends, kept exactly as given.
    ASSERT_TRUE(registry.CreateProject(project("0002", " 乙 项目 ")));
    EXPECT_TRUE(messages->log().empty());

    // Blanks of the name are kept in the folder and the stored path.
    const fs::path dir = folder(" 乙 项目 ");
    // The new database is a byte-for-byte copy of the template MB.DAT.
    EXPECT_EQ(read_file(dir / "dg.mdb"), read_file(home / "MB.DAT"));
    EXPECT_EQ(registry.record.path, dir.string());
    EXPECT_EQ(registry.record.dbpath, (dir / "dg.mdb").string());
    // The period text is derived from the dates: 2013-01-01 to 2013-12-31 gives 2013年度.
    EXPECT_EQ(registry.record.起止时间, "2013年度");
    EXPECT_EQ(registry.record.mbNAME, "新准则");
    EXPECT_EQ(registry.record.mbPATH, (home / "模板" / "新准则").string());

    // & joins text in this SQL dialect, so the xmmc, path, 起止时间 and mbNAME columns of the row are
    // checked in one string.
    EXPECT_EQ(column(list(), "select xmmc & '|' & path & '|' & 起止时间 & '|' & mbNAME from 底稿单位 where xmid='0002'"),
              std::vector<std::string>{" 乙 项目 |" + dir.string() + "|2013年度|新准则"});
    // The mark moved to the new project.
    EXPECT_EQ(busy_ids(), std::vector<std::string>{"0002"});
}

// SetProject only fills the path fields of record from the home; no table row is written.
TEST_F(Registry, HomeWithOrWithoutTrailingSeparatorPlacesTheSameFolder) {
    DgSys plain(home);
    DgSys trailing(home.string() + "/");
    plain.SetProject(project("0001", "甲"));
    trailing.SetProject(project("0001", "甲"));
    EXPECT_EQ(plain.record.path, folder("甲").string());
    EXPECT_EQ(trailing.record.path, plain.record.path);
    EXPECT_EQ(trailing.record.mbPATH, plain.record.mbPATH);
}

TEST_F(Registry, UnsafeNamesAreRefused) {
    const char* empty = "项目名称不能为空，项目建立失败！";
    const char* unsafe = "项目名称不能是“.”，也不能含有“/”、“\\”、“..”或控制字符，项目建立失败！";
    // Each 甲 takes 3 bytes in UTF-8, so 86 of them make 258 bytes, past the 255-byte limit (85 × 3
    // = 255).
    const char* too_long = "项目名称太长（最多 255 个字节，约 85 个汉字），项目建立失败！";
    const std::pair<std::string, const char*> cases[] = {
        {"", empty},         {"   ", empty},     {"../甲", unsafe}, {"..", unsafe},   {".", unsafe},
        {"甲/乙", unsafe},   {"甲\\乙", unsafe}, {"/tmp", unsafe},  {"甲..乙", unsafe}, {"甲\t乙", unsafe},
        {"甲\n", unsafe},    {"甲\x7f", unsafe},
        // Longer than a folder name may be: 86 Chinese characters.
        {[] { std::string n; for (int i = 0; i < 86; ++i) n += "甲"; return n; }(), too_long},
    };
    DgSys registry(home);
    for (const auto& [name, message] : cases) {
        // The log is cleared for each case so that exactly one message per refused name can be
        // checked.
        messages->clear_log();
        EXPECT_FALSE(registry.CreateProject(project("0001", name))) << name;
        EXPECT_EQ(shown(), std::vector<std::string>{message}) << name;
    }
    // No row is written and no folder is made, not even home/甲 for the path-escaping names.
    EXPECT_TRUE(ids().empty());
    EXPECT_FALSE(fs::exists(home / "项目文件夹"));
    EXPECT_FALSE(fs::exists(home / "甲"));
}

// A folder whose database no listed project owns (its row deleted from the
// list, or never written) blocks its name only until the user agrees to
// take it over; its database is never replaced.
TEST_F(Registry, ANameWhoseDatabaseNoProjectOwnsIsTakenOverWhenTheUserAgrees) {
    // Both answers are tried, each from a clean list and projects folder.
    for (const bool agree : {false, true}) {
        SCOPED_TRACE(agree ? "taken over" : "declined");
        run_sql(list(), {"delete from 底稿单位"});
        fs::remove_all(home / "项目文件夹");
        DgSys registry(home);
        // Project 0001 makes the folder; a row is added to its database so that any replacement of
        // the database would show, and then the list rows are deleted, leaving the folder with no
        // listed owner.
        ASSERT_TRUE(registry.CreateProject(project("0001", "甲")));
        run_sql(folder("甲") / "dg.mdb", {"insert into DG7 (代码) values ('1001')"});
        run_sql(list(), {"delete from 底稿单位"});
        messages->clear_log();

        // The yes/no answer is scripted before CreateProject because the question is asked during
        // that call.
        messages->answer_yes_no(agree);
        EXPECT_EQ(registry.CreateProject(project("0002", "甲")), agree);
        ASSERT_EQ(messages->log().size(), 1u);
        EXPECT_EQ(messages->log()[0].kind, ui::Kind::yes_no);
        EXPECT_EQ(messages->log()[0].caption, "建立新审计项目");
        EXPECT_EQ(shown()[0], "项目文件夹“" + folder("甲").string() +
                                  "”中已有数据库，但项目列表中没有项目使用它（上次建立项目时可能中断，或该项目已从列表中删除）。"
                                  "\n\r是否用这个文件夹和其中的数据库建立项目？");
        // Either answer leaves the existing database and its row untouched.
        EXPECT_EQ(column(folder("甲") / "dg.mdb", "select 代码 from DG7"), std::vector<std::string>{"1001"});
        EXPECT_EQ(ids(), agree ? std::vector<std::string>{"0002"} : std::vector<std::string>{});
        EXPECT_EQ(busy_ids(), ids());
        // When the user declines, record keeps the earlier project 0001.
        EXPECT_EQ(registry.record.xmid, agree ? "0002" : "0001");
    }
}

// A folder whose owner is still listed is refused outright, with no question asked.
TEST_F(Registry, ANameWhoseFolderAListedProjectOwnsIsRefused) {
    DgSys registry(home);
    ASSERT_TRUE(registry.CreateProject(project("0001", "甲")));
    EXPECT_FALSE(registry.CreateProject(project("0002", "甲")));
    EXPECT_EQ(shown(), std::vector<std::string>{"该项目名称已被使用，项目文件夹中已有数据库，请换一个项目名称！"});
    EXPECT_EQ(ids(), std::vector<std::string>{"0001"});
}

TEST_F(Registry, AFailedCopyLeavesNoRowAndNoMark) {
    DgSys registry(home);
    ASSERT_TRUE(registry.CreateProject(project("0001", "甲")));
    // Without MB.DAT the copy step of the next creation fails.
    fs::remove(home / "MB.DAT");

    EXPECT_FALSE(registry.CreateProject(project("0002", "乙")));
    EXPECT_EQ(shown(), std::vector<std::string>{kCopyFailed});
    EXPECT_EQ(messages->log()[0].kind, ui::Kind::info);
    // The failed creation leaves no row of its own, and the mark and the record stay with 0001.
    EXPECT_EQ(ids(), std::vector<std::string>{"0001"});
    EXPECT_EQ(busy_ids(), std::vector<std::string>{"0001"});
    EXPECT_FALSE(fs::exists(folder("乙") / "dg.mdb"));
    EXPECT_EQ(registry.record.xmmc, "甲");
}

TEST_F(Registry, LoadProjectReadsTheRowAndMovesTheMark) {
    DgSys registry(home);
    ASSERT_TRUE(registry.CreateProject(project("0001", "甲")));
    ASSERT_TRUE(registry.CreateProject(project("0002", "乙")));
    run_sql(list(), {"update 底稿单位 set kmlen=4, 编制人='张三' where xmid='0001'"});

    // The id is given with blanks around it; LoadProject still finds 0001, so the id is trimmed
    // before the lookup.
    EXPECT_TRUE(registry.LoadProject(" 0001 "));
    EXPECT_EQ(registry.record.xmmc, "甲");
    EXPECT_EQ(registry.record.dwmc, "甲有限公司");
    EXPECT_EQ(registry.record.kmlen, 4);
    EXPECT_EQ(registry.record.编制人, "张三");
    EXPECT_EQ(registry.record.startrq, date(2013, 1, 1));
    EXPECT_EQ(registry.record.endrq, date(2013, 12, 31));
    // A date never set reads back as 0.
    EXPECT_EQ(registry.record.审核日期, 0);
    EXPECT_EQ(registry.record.path, folder("甲").string());
    EXPECT_EQ(registry.record.dbpath, (folder("甲") / "dg.mdb").string());
    EXPECT_EQ(busy_ids(), std::vector<std::string>{"0001"});
}

TEST_F(Registry, LoadProjectOfAMissingIdChangesNothing) {
    DgSys registry(home);
    ASSERT_TRUE(registry.CreateProject(project("0001", "甲")));
    const xminfo before = registry.record;

    // An unknown id leaves the record and the busy mark as they were.
    EXPECT_FALSE(registry.OpenProject("0042"));
    EXPECT_EQ(registry.record, before);
    EXPECT_EQ(busy_ids(), std::vector<std::string>{"0001"});
}

// The only row is not marked busy, so the record stays default-constructed.
TEST_F(Registry, ReopenBusyWithNoneKeepsTheRecord) {
    run_sql(list(), {"insert into 底稿单位 (xmid, xmmc) values ('0001', '甲')"});
    DgSys registry(home);
    registry.ReopenBusy();
    EXPECT_EQ(registry.record, xminfo{});
}

// Two rows are marked. The expected record is 0002, the row inserted first rather than the lowest
// id, and the mark on 0001 is cleared.
TEST_F(Registry, ReopenBusyWithTwoMarkedLoadsTheFirstAndLeavesOneMark) {
    run_sql(list(), {"insert into 底稿单位 (xmid, xmmc, ISBUSY) values ('0002', '乙', true)",
                     "insert into 底稿单位 (xmid, xmmc, ISBUSY) values ('0001', '甲', true)",
                     "insert into 底稿单位 (xmid, xmmc, ISBUSY) values ('0003', '丙', false)"});
    DgSys registry(home);
    registry.ReopenBusy();
    EXPECT_EQ(registry.record.xmid, "0002");
    EXPECT_EQ(registry.record.xmmc, "乙");
    EXPECT_EQ(busy_ids(), std::vector<std::string>{"0002"});
}

// With the row present the column is written; once the row is gone SetKmlen returns false but
// still sets record.kmlen.
TEST_F(Registry, SetKmlenWritesTheRowOrOnlyTheRecordWhenTheRowIsGone) {
    DgSys registry(home);
    ASSERT_TRUE(registry.CreateProject(project("0001", "甲")));
    EXPECT_TRUE(registry.SetKmlen(4));
    EXPECT_EQ(column(list(), "select kmlen from 底稿单位"), std::vector<std::string>{"4"});

    run_sql(list(), {"delete from 底稿单位"});
    EXPECT_FALSE(registry.SetKmlen(6));
    EXPECT_EQ(registry.record.kmlen, 6);
    EXPECT_TRUE(ids().empty());
}

// A second registry reading the same row must get back every header field written by the first.
TEST_F(Registry, UpdateHeaderRoundTrip) {
    DgSys registry(home);
    ASSERT_TRUE(registry.CreateProject(project("0001", "甲")));
    xminfo header = registry.record;
    header.dwmc = "甲股份有限公司";
    header.startrq = date(2012, 7, 1);
    header.endrq = date(2013, 6, 30);
    header.起止时间 = "2012年7月至2013年6月";
    header.编制人 = "张三";
    header.审核人 = "李四";
    header.编制日期 = date(2013, 8, 15);
    header.审核日期 = date(2013, 8, 20);
    registry.SetProject(header);
    ASSERT_TRUE(registry.UpdateHeader());

    DgSys other(home);
    ASSERT_TRUE(other.LoadProject("0001"));
    EXPECT_EQ(other.record, registry.record);
}

// UpdateHeader only updates an existing row; with no row for 0007 it returns false and inserts
// nothing.
TEST_F(Registry, UpdateHeaderWithoutRowIsFalse) {
    DgSys registry(home);
    registry.SetProject(project("0007", "甲"));
    EXPECT_FALSE(registry.UpdateHeader());
    EXPECT_TRUE(ids().empty());
}

// The constructor throws jet::Error when the list is missing and does not create the list.
TEST_F(Registry, AMissingListFailsCreation) {
    fs::remove(list());
    EXPECT_THROW(DgSys{home}, jet::Error);
    EXPECT_FALSE(fs::exists(list()));
}

}  // namespace
