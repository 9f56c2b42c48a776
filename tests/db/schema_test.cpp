// The shipped databases hold every table and column the system names, each
// of the kind its readers and the sheet copier expect; yes/no columns start
// false, autonumbers are never reused, and the saved queries give what
// generation, the audited-rows marking and the monthly detail sheet read.
#include "corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using K = jet::FieldKind;
using corpus::Database;

struct Column {
    Database database;
    const char* table;
    const char* name;
    K kind;
    int size = 0;  // checked where the design fixes a text size
};

constexpr Database P = Database::Project;
constexpr Database R = Database::Registry;

const Column columns[] = {
    {R, "底稿单位", "xmid", K::Text}, {R, "底稿单位", "xmmc", K::Text}, {R, "底稿单位", "dwmc", K::Text},
    {R, "底稿单位", "kmlen", K::Integer}, {R, "底稿单位", "startrq", K::DateTime}, {R, "底稿单位", "endrq", K::DateTime},
    {R, "底稿单位", "起止时间", K::Text}, {R, "底稿单位", "path", K::Text}, {R, "底稿单位", "mbid", K::Text, 3},
    {R, "底稿单位", "mbNAME", K::Text}, {R, "底稿单位", "mbPATH", K::Text}, {R, "底稿单位", "编制人", K::Text},
    {R, "底稿单位", "审核人", K::Text}, {R, "底稿单位", "编制日期", K::DateTime}, {R, "底稿单位", "审核日期", K::DateTime},
    {R, "底稿单位", "ISBUSY", K::Boolean}, {R, "底稿单位", "项目备注", K::Memo},
    {R, "mb", "mbid", K::Text, 3}, {R, "mb", "MBNAME", K::Text}, {R, "mb", "MBPATH", K::Text},
    {R, "编制者", "审计员姓名", K::Text}, {R, "编制者", "类别", K::Text},

    {P, "DG7", "xmid", K::Text}, {P, "DG7", "代码", K::Text}, {P, "DG7", "科目名称", K::Text},
    {P, "DG7", "借贷方向", K::Text}, {P, "DG7", "期初", K::Double}, {P, "DG7", "借方发生", K::Double},
    {P, "DG7", "贷方发生", K::Double}, {P, "DG7", "期末", K::Double}, {P, "DG7", "顺序号", K::Integer},
    {P, "DG7", "ID", K::AutoNumber}, {P, "DG7", "isxm", K::Boolean}, {P, "DG7", "对应底稿文件", K::Text},
    {P, "DG7", "ZDWIDE", K::Integer}, {P, "DG7", "一级科目代码", K::Text}, {P, "DG7", "一级科目名称", K::Text},
    {P, "DG7", "长科目名", K::Text}, {P, "DG7", "IS现金", K::Boolean}, {P, "DG7", "is审定表", K::Boolean},
    {P, "DG7", "报表代码", K::Text}, {P, "DG7", "核算项目名称", K::Text}, {P, "DG7", "核算项目代码", K::Text},

    {P, "凭证表", "id", K::AutoNumber}, {P, "凭证表", "xmid", K::Text}, {P, "凭证表", "日期", K::DateTime},
    {P, "凭证表", "年份", K::Integer}, {P, "凭证表", "月份", K::Integer}, {P, "凭证表", "凭证类型", K::Text},
    {P, "凭证表", "凭证编号", K::Text}, {P, "凭证表", "内编号", K::Text}, {P, "凭证表", "科目编码", K::Text},
    {P, "凭证表", "科目名称", K::Text}, {P, "凭证表", "摘要", K::Text}, {P, "凭证表", "借方", K::Double},
    {P, "凭证表", "贷方", K::Double}, {P, "凭证表", "对方科目", K::Text}, {P, "凭证表", "全凭证号", K::Text},
    {P, "凭证表", "一级编码", K::Text}, {P, "凭证表", "一级名称", K::Text}, {P, "凭证表", "二级代码", K::Text},
    {P, "凭证表", "dgcode", K::Text}, {P, "凭证表", "抽凭标志", K::Boolean}, {P, "凭证表", "项目核算类型", K::Text},
    {P, "凭证表", "项目核算代码", K::Text}, {P, "凭证表", "项目核算名称", K::Text}, {P, "凭证表", "现金否", K::Boolean},
    {P, "凭证表", "xjpz", K::Boolean}, {P, "凭证表", "fitnum", K::Text}, {P, "凭证表", "判断依据", K::Text},
    {P, "凭证表", "现金流量", K::Text}, {P, "凭证表", "经营其他", K::Text},

    {P, "项目对应关系", "xmid", K::Text}, {P, "项目对应关系", "代码", K::Text}, {P, "项目对应关系", "科目名称", K::Text},
    {P, "项目对应关系", "明细代码", K::Text}, {P, "项目对应关系", "明细名称", K::Text}, {P, "项目对应关系", "借贷方向", K::Text},
    {P, "项目对应关系", "底稿名称", K::Text}, {P, "项目对应关系", "对方科目", K::Text}, {P, "项目对应关系", "is现金", K::Boolean},
    {P, "项目对应关系", "借方现金流量", K::Text}, {P, "项目对应关系", "贷方现金流量", K::Text},
    {P, "项目对应关系", "借方流量其他", K::Text}, {P, "项目对应关系", "贷方流量其他", K::Text},
    {P, "项目对应关系", "二级关键字", K::Text}, {P, "项目对应关系", "is增加", K::Boolean}, {P, "项目对应关系", "报表代码", K::Text},
    {P, "项目对应关系", "报表项目", K::Text}, {P, "项目对应关系", "dgcode", K::Text}, {P, "项目对应关系", "iseachmonth", K::Boolean},

    {P, "现金流对应关系", "xmid", K::Text}, {P, "现金流对应关系", "代码", K::Text}, {P, "现金流对应关系", "明细代码", K::Text},
    {P, "现金流对应关系", "科目名称", K::Text}, {P, "现金流对应关系", "明细名称", K::Text}, {P, "现金流对应关系", "借贷方向", K::Text},
    {P, "现金流对应关系", "底稿名称", K::Text}, {P, "现金流对应关系", "对方科目", K::Text}, {P, "现金流对应关系", "is现金", K::Boolean},
    {P, "现金流对应关系", "借方现金流量", K::Text}, {P, "现金流对应关系", "贷方现金流量", K::Text},
    {P, "现金流对应关系", "借方流量其他", K::Text}, {P, "现金流对应关系", "贷方流量其他", K::Text},
    {P, "现金流对应关系", "二级关键字", K::Text}, {P, "现金流对应关系", "is增加", K::Boolean},
    {P, "现金流对应关系", "报表代码", K::Text}, {P, "现金流对应关系", "报表项目", K::Text}, {P, "现金流对应关系", "dgcode", K::Text},
    {P, "现金流对应关系", "iseachmonth", K::Boolean},

    {P, "科目底稿对应表", "mbid", K::Text, 3}, {P, "科目底稿对应表", "科目名称", K::Text}, {P, "科目底稿对应表", "底稿名称", K::Text},
    {P, "科目底稿对应表", "借方现金流量", K::Text}, {P, "科目底稿对应表", "贷方现金流量", K::Text},
    {P, "科目底稿对应表", "借方流量其他", K::Text}, {P, "科目底稿对应表", "贷方流量其他", K::Text},
    {P, "科目底稿对应表", "报表代码", K::Text}, {P, "科目底稿对应表", "报表项目", K::Text},

    {P, "dgfileinfo", "底稿名称", K::Text}, {P, "dgfileinfo", "顺序号", K::Text}, {P, "dgfileinfo", "mbid", K::Text, 3},
    {P, "dgfileinfo", "iseachmonth", K::Boolean},

    {P, "抽凭表", "id", K::Integer}, {P, "抽凭表", "借方", K::Double}, {P, "抽凭表", "贷方", K::Double},
    {P, "抽凭表", "抽凭标志", K::Boolean}, {P, "抽凭表", "RECORDNO", K::AutoNumber},

    {P, "dxnxmyeb", "科目名称", K::Text}, {P, "dxnxmyeb", "科目编号", K::Text}, {P, "dxnxmyeb", "核算项目类型编号", K::Text},
    {P, "dxnxmyeb", "核算项目类型名称", K::Text}, {P, "dxnxmyeb", "借贷方向", K::Text}, {P, "dxnxmyeb", "核算项目编号", K::Text},
    {P, "dxnxmyeb", "核算项目名称", K::Text}, {P, "dxnxmyeb", "未审期初数", K::Double}, {P, "dxnxmyeb", "未审借方发生额", K::Double},
    {P, "dxnxmyeb", "未审贷方发生额", K::Double}, {P, "dxnxmyeb", "未审期末数", K::Double}, {P, "dxnxmyeb", "isuser", K::Boolean},
    {P, "dxnxmyeb", "一级代码", K::Text}, {P, "dxnxmyeb", "底稿名称", K::Text}, {P, "dxnxmyeb", "顺序号", K::Integer},
    {P, "dxnxmyeb", "newkm", K::Text},

    {P, "dxnxmpzb", "科目名称", K::Text}, {P, "dxnxmpzb", "科目编号", K::Text}, {P, "dxnxmpzb", "凭证种类", K::Text},
    {P, "dxnxmpzb", "会计月", K::Integer}, {P, "dxnxmpzb", "凭证编号", K::Text}, {P, "dxnxmpzb", "编号", K::Text},
    {P, "dxnxmpzb", "业务说明", K::Text}, {P, "dxnxmpzb", "核算项目类型编号", K::Text}, {P, "dxnxmpzb", "核算项目类型名称", K::Text},
    {P, "dxnxmpzb", "核算项目ID", K::Text}, {P, "dxnxmpzb", "核算项目名称", K::Text}, {P, "dxnxmpzb", "借方发生额", K::Double},
    {P, "dxnxmpzb", "贷方发生额", K::Double}, {P, "dxnxmpzb", "记账时间", K::DateTime}, {P, "dxnxmpzb", "isuser", K::Boolean},
    {P, "dxnxmpzb", "newkm", K::Text},

    {P, "tmp_xm", "核算项目类型名称", K::Text, 100}, {P, "tmp_xm", "科目编号", K::Text, 30},

    {P, "项目凭证表", "id", K::AutoNumber}, {P, "项目凭证表", "xmid", K::Text}, {P, "项目凭证表", "日期", K::DateTime},
    {P, "项目凭证表", "年份", K::Integer}, {P, "项目凭证表", "月份", K::Integer}, {P, "项目凭证表", "凭证类型", K::Text},
    {P, "项目凭证表", "凭证编号", K::Text}, {P, "项目凭证表", "内编号", K::Text}, {P, "项目凭证表", "科目编码", K::Text},
    {P, "项目凭证表", "科目名称", K::Text}, {P, "项目凭证表", "摘要", K::Text}, {P, "项目凭证表", "借方", K::Double},
    {P, "项目凭证表", "贷方", K::Double}, {P, "项目凭证表", "对方科目", K::Text}, {P, "项目凭证表", "全凭证号", K::Text},
    {P, "项目凭证表", "一级编码", K::Text}, {P, "项目凭证表", "一级名称", K::Text}, {P, "项目凭证表", "二级代码", K::Text},
    {P, "项目凭证表", "dgcode", K::Text}, {P, "项目凭证表", "抽凭标志", K::Boolean}, {P, "项目凭证表", "项目核算类型", K::Text},
    {P, "项目凭证表", "项目核算代码", K::Text}, {P, "项目凭证表", "项目核算名称", K::Text},

    {P, "TMP核算项目", "ID", K::AutoNumber}, {P, "TMP核算项目", "xid", K::Text}, {P, "TMP核算项目", "dm", K::Text},
    {P, "TMP核算项目", "mc", K::Text}, {P, "TMP核算项目", "类型", K::Text}, {P, "TMP核算项目", "名称示例", K::Text},
    {P, "TMP核算项目", "是否关联", K::Boolean},

    {P, "现金流量表项目", "现金流量项目", K::Text}, {P, "现金流量表项目", "金额", K::Double},
    {P, "现金流量表项目", "现金流量简称", K::Text}, {P, "现金流量表项目", "ID", K::AutoNumber},
    {P, "现金流量表项目", "标识", K::Text}, {P, "现金流量表项目", "公式", K::Text},

    {P, "XYZ", "PZH", K::Text}, {P, "XYZ", "JE", K::Double},
    {P, "xjcount", "凭证号", K::Text}, {P, "xjcount", "一级代码", K::Text},
};

// The saved queries and the columns their readers take by name.
const std::map<std::string, std::vector<std::string>> views = {
    {"A对应底稿", {"底稿名称", "借贷方向", "bzf"}},
    {"A科目一对多", {"一级科目代码", "数量"}},
    {"a贷方分月", {"科目编码", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
    {"cashother", {"凭证号", "一级代码", "借", "贷"}},
};

// Tables whose rows ship empty: everything a project writes.
const char* const empty_tables[] = {"DG7", "凭证表", "项目对应关系", "现金流对应关系", "抽凭表", "dxnxmyeb", "dxnxmpzb",
                                    "tmp_xm", "项目凭证表", "TMP核算项目", "XYZ", "xjcount"};

std::vector<std::string> names(const std::vector<jet::FieldInfo>& fields) {
    std::vector<std::string> out;
    for (const jet::FieldInfo& f : fields) out.push_back(f.name);
    return out;
}

class ShippedDatabases : public testing::Test {
protected:
    jet::Connection& open(Database database) {
        jet::Connection& c = database == P ? project_ : registry_;
        if (!c.is_open()) {
            const std::filesystem::path copy = dir_.path() / corpus::shipped(database).filename();
            std::filesystem::copy_file(corpus::shipped(database), copy);
            c = corpus::open(copy);
        }
        return c;
    }
    // A shipped copy with the sample project in it.
    jet::Connection sample(Database database) {
        return corpus::open(corpus::sample_copy(database, dir_.path() / "sample"));
    }
    void SetUp() override { std::filesystem::create_directories(dir_.path() / "sample"); }

private:
    corpus::ScratchDir dir_;
    jet::Connection project_, registry_;
};

TEST_F(ShippedDatabases, EveryColumnHasItsKind) {
    for (const Column& col : columns) {
        std::vector<jet::FieldInfo> fields = open(col.database).fields(col.table);
        auto f = std::find_if(fields.begin(), fields.end(), [&](const jet::FieldInfo& f) { return f.name == col.name; });
        ASSERT_NE(f, fields.end()) << col.table << "." << col.name << " is missing";
        EXPECT_EQ(f->kind, col.kind) << col.table << "." << col.name;
        if (col.size) {
            EXPECT_EQ(f->size, col.size) << col.table << "." << col.name;
        }
        if (col.kind == K::Text) {
            EXPECT_GT(f->size, 0) << col.table << "." << col.name;
        }
    }
}

TEST_F(ShippedDatabases, HoldsNoTableOrColumnBeyondTheList) {
    for (Database database : {P, R}) {
        std::map<std::string, std::set<std::string>> listed;
        for (const Column& col : columns)
            if (col.database == database) listed[col.table].insert(col.name);
        jet::Connection& c = open(database);
        std::set<std::string> tables;
        for (const std::string& table : c.table_names()) {
            tables.insert(table);
            ASSERT_TRUE(listed.contains(table)) << "unlisted table " << table;
            for (const std::string& name : names(c.fields(table)))
                EXPECT_TRUE(listed[table].contains(name)) << "unlisted column " << table << "." << name;
        }
        for (const auto& [table, cols] : listed) EXPECT_TRUE(tables.contains(table)) << table << " is missing";
    }
}

TEST_F(ShippedDatabases, SavedQueriesGiveTheColumnsTheirReadersTake) {
    for (const auto& [view, expected] : views) {
        EXPECT_EQ(names(open(P).fields(view)), expected) << view;
        jet::Query q(open(P));
        q.add("select * from " + view);
        EXPECT_NO_THROW(q.open()) << view;
    }
}

TEST_F(ShippedDatabases, ProjectTablesShipEmpty) {
    for (const char* table : empty_tables) {
        jet::Query q(open(P));
        q.add(std::string("select count(*) as n from ") + table);
        q.open();
        EXPECT_EQ(q.as_integer("n"), 0) << table;
    }
    jet::Query q(open(R));
    q.add("select count(*) as n from 底稿单位");
    q.open();
    EXPECT_EQ(q.as_integer("n"), 0);
}

// A row appended with nothing set reads false (not null) in every yes/no
// column, as a new Jet row does.
TEST_F(ShippedDatabases, YesNoColumnsStartFalse) {
    std::map<std::pair<Database, std::string>, std::vector<std::string>> yes_no;
    for (const Column& col : columns)
        if (col.kind == K::Boolean) yes_no[{col.database, col.table}].push_back(col.name);
    for (const auto& [where, cols] : yes_no) {
        const auto& [database, table] = where;
        open(database).execute("delete from " + table);  // some tables ship seed rows
        jet::Table t(open(database));
        t.open(table);
        t.append();
        t.post();
        jet::Query q(open(database));
        q.add("select * from " + table);
        q.open();
        ASSERT_EQ(q.record_count(), 1u) << table;
        for (const std::string& name : cols) {
            EXPECT_FALSE(q.field(name).is_null()) << table << "." << name;
            EXPECT_FALSE(q.as_boolean(name)) << table << "." << name;
        }
    }
}

// Each new row takes the next id, and a deleted last id is not handed out
// again (the sampling's RECORDNO arithmetic relies on it).
TEST_F(ShippedDatabases, AutonumbersCountUpAndAreNeverReused) {
    for (const Column& col : columns) {
        if (col.kind != K::AutoNumber) continue;
        jet::Connection& c = open(col.database);
        const std::string table = col.table, id = col.name;
        auto append = [&] {
            jet::Table t(c);
            t.open(table);
            t.append();
            t.post();
            jet::Query q(c);
            q.add("select max(" + id + ") as m from " + table);
            q.open();
            return q.as_integer("m");
        };
        const long long first = append();
        EXPECT_GE(first, 1) << table;
        EXPECT_EQ(append(), first + 1) << table;
        c.execute("delete from " + table + " where " + id + "=" + std::to_string(first + 1));
        EXPECT_EQ(append(), first + 2) << table << "." << id << " reused";
    }
}

TEST_F(ShippedDatabases, PapersToGenerateWithTheirSideAndMonthlyFlag) {
    jet::Connection c = sample(P);
    c.execute("update 项目对应关系 set iseachmonth=true where 底稿名称='Z2应收账款.xlsx'");
    c.execute("insert into 项目对应关系 (代码, 借贷方向, 底稿名称) values ('2202', '贷', 'Z1货币资金.xlsx')");
    jet::Query q(c);
    q.add("SELECT * FROM A对应底稿 where  trim(底稿名称)<>\"\" order by 底稿名称");
    q.open();
    struct Paper {
        std::string name, side, bzf;
    };
    std::vector<Paper> got;
    for (q.first(); !q.eof(); q.next()) got.push_back({q.as_string("底稿名称"), q.as_string("借贷方向"), q.as_string("bzf")});
    const std::vector<Paper> expected = {
        {"F5应交税费.xlsx", "贷", "0"},   // its one row is a credit account
        {"S3财务费用.xlsx", "借", "0"},
        {"Z1货币资金.xlsx", "借", "0"},   // two debit rows outweigh one credit row
        {"Z2应收账款.xlsx", "借", "-1"},  // monthly detail reads as the text -1
    };
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name, expected[i].name);
        EXPECT_EQ(got[i].side, expected[i].side) << got[i].name;
        EXPECT_EQ(got[i].bzf, expected[i].bzf) << got[i].name;
    }
}

TEST_F(ShippedDatabases, ExpandedAccountsCountMoreThanOneMappingRow) {
    jet::Query q(sample(P));
    q.add("select 一级科目代码, 数量 from A科目一对多 where 数量>1");
    q.open();
    ASSERT_EQ(q.record_count(), 1u);
    EXPECT_EQ(q.as_string("一级科目代码"), "2221");
    EXPECT_EQ(q.as_integer("数量"), 2);
}

// The monthly detail joins DG7 to a贷方分月 on the code: every leaf row must
// come back, with its credits summed into the month columns.
TEST_F(ShippedDatabases, MonthlyCreditsKeepEveryLeafRow) {
    jet::Connection c = sample(P);
    c.execute("insert into 凭证表 (科目编码, 月份, 借方, 贷方) values (' 1122 ', 3, 0, 20)");
    c.execute("insert into 凭证表 (科目编码, 月份, 借方, 贷方) values ('1122', 11, 0, 7.5)");
    c.execute("insert into DG7 (xmid, 代码, 长科目名) values ('0001', '1131', '\\应收股利')");  // no voucher
    jet::Query leaves(c);
    leaves.add("select count(*) as n from DG7 where (not 长科目名 is null) and trim(长科目名)<>\"\"");
    leaves.open();
    jet::Query q(c);
    q.add("select a.*,b.* from DG7 a,a贷方分月 B ");
    q.add(" where A.代码=b.科目编码  and ((not a.长科目名 is null) and  (trim(a.长科目名)<>\"\"))  ");
    q.open();
    EXPECT_EQ(q.record_count(), static_cast<std::size_t>(leaves.as_integer("n")));
    for (q.first(); !q.eof(); q.next()) {
        if (q.as_string("代码") == "1122") {
            EXPECT_DOUBLE_EQ(q.as_float("3"), 120);  // 100 from the sample voucher, 20 from a code with blanks
            EXPECT_DOUBLE_EQ(q.as_float("11"), 7.5);
            EXPECT_DOUBLE_EQ(q.as_float("1"), 0);
        }
        if (q.as_string("代码") == "6603") {
            EXPECT_EQ(q.as_string("12"), "0");  // debit only
        }
        if (q.as_string("代码") == "1001") {
            EXPECT_EQ(q.as_string("12"), "5");
        }
        if (q.as_string("代码") == "1131") {
            EXPECT_TRUE(q.field("3").is_null());
        }
    }
}

}  // namespace
