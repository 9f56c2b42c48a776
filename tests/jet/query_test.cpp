// Query: statement text, parameters, reading fields; connections.

#include <gtest/gtest.h>

#include "support.h"
#include "text/text.h"

namespace {

using jet_test::rows;

// Two tables for the query tests. In the first, row 0001 has kmlen 4 and row 0002 sets only xmid
// and xmmc, so its other fields are null and the null-reading tests rely on that. The second
// table's item texts hold colons, which the parameter scanner must not take for parameters.
constexpr std::string_view schema = R"(
create table 底稿单位 (xmid TEXT(4), xmmc TEXT(100), startrq DATETIME, kmlen INTEGER, ISBUSY YESNO, 审计费 CURRENCY, 备注 MEMO);
insert into 底稿单位 (xmid, xmmc, kmlen) values ('0001', '甲公司', 4);
insert into 底稿单位 (xmid, xmmc) values ('0002', '乙公司');
create table 现金流量表项目 (ID COUNTER, 现金流量项目 TEXT(100), 金额 DOUBLE);
insert into 现金流量表项目 (现金流量项目, 金额) values ('加:期初现金及现金等价物余额', 0);
insert into 现金流量表项目 (现金流量项目, 金额) values ('六、期末现金及现金等价物余额', 0);
)";

// Each test gets its own scratch folder and a fresh database built from the schema. The member
// order matters: dir is built before db, whose initializer needs dir.path(). In reverse order, db
// goes before dir removes the folder.
class QueryTest : public ::testing::Test {
protected:
    jet_test::ScratchDir dir;
    jet::Connection db = jet_test::make_database(dir.path() / "dginfo.mdb", schema);

    // Returns a query already opened and positioned on its first row, so callers can read fields
    // without calling first().
    jet::Query opened(std::string_view sql) {
        jet::Query q(db);
        q.add(sql);
        q.open();
        return q;
    }
};

// The double-quoted literal also holds a colon, but only :JE is reported. The name is bound as
// "je", so parameters match without case. Only the first row's text matches, so exec_sql reports 1
// and the second amount stays 0.
TEST_F(QueryTest, ParametersSkipQuotedLiterals) {
    jet::Query q(db);
    q.add("UPDATE 现金流量表项目 set 金额=:JE WHERE trim(现金流量项目)=\"加:期初现金及现金等价物余额\"");
    EXPECT_EQ(q.parameter_names(), std::vector<std::string>{"JE"});
    q.set_param("je", 12.5);
    EXPECT_EQ(q.exec_sql(), 1);
    EXPECT_EQ(rows(db, "select 金额 from 现金流量表项目"), (std::vector<std::string>{"12.5", "0"}));
}

// Successive add() calls form one statement, so parameters are found across lines. :id and :ID
// count as one parameter, listed once under its first spelling. That gives {"kmlen", "id"}, and
// one set_param fills both places. Both conditions match only row 0002, so one row changes.
TEST_F(QueryTest, ParametersInSeveralLinesAndRepeated) {
    jet::Query q(db);
    q.add("update  底稿单位 set \tkmlen=:kmlen");
    q.add(" WHERE  trim(xmid)=:id or xmid=:ID");
    EXPECT_EQ(q.parameter_names(), (std::vector<std::string>{"kmlen", "id"}));
    q.set_param("kmlen", 6);
    q.set_param("id", "0002");
    EXPECT_EQ(q.exec_sql(), 1);
    EXPECT_EQ(rows(db, "select xmid, kmlen from 底稿单位"), (std::vector<std::string>{"0001|4", "0002|6"}));
    // Binding a name that the statement does not use throws, even after the statement has run.
    EXPECT_THROW(q.set_param("nosuch", 1), jet::Error);
}

// With parameter checking off, the statement is not scanned at all. parameter_names() is empty and
// the quoted 'a:b' is stored as written.
TEST_F(QueryTest, WithoutParameterParsingAColonIsNoParameter) {
    jet::Query q(db);
    q.set_param_check(false);
    q.add("update 底稿单位 set xmmc='a:b' where xmid='0001'");
    EXPECT_TRUE(q.parameter_names().empty());
    EXPECT_EQ(q.exec_sql(), 1);
    EXPECT_EQ(rows(db, "select xmmc from 底稿单位 where xmid='0001'"), std::vector<std::string>{"a:b"});
}

TEST_F(QueryTest, DatesBoundAsParametersComeBackAsDates) {
    // encode_date_time gives a double day serial through a dereferenced result; the test reuses
    // this number to compare what comes back.
    double serial = *text::encode_date_time({2013, 6, 30, 14, 5, 0, 0});
    jet::Query q(db);
    q.add("update 底稿单位 set startrq=:startrq where xmid='0001'");
    // Wrapping the serial in jet::Date binds it as a date rather than a plain double, so the
    // column reads back with the Date kind.
    q.set_param("startrq", jet::Date{serial});
    q.exec_sql();
    // clear() empties the statement text so the same query object can be reused for the select;
    // without it the select would be appended to the update.
    q.clear();
    q.add("select startrq, year(startrq) as y from 底稿单位 where xmid='0001'");
    q.open();
    EXPECT_EQ(q.field("startrq").kind(), jet::Value::Kind::Date);
    // Field names are looked up without case. The date round-trips to the same serial and formats
    // as "YYYY-MM-DD HH:MM:SS".
    EXPECT_DOUBLE_EQ(q.as_date_time("STARTRQ"), serial);
    EXPECT_EQ(q.as_string("startrq"), "2013-06-30 14:05:00");
    EXPECT_EQ(q.as_integer("y"), 2013);
}

// Row 0002 has nulls in kmlen, 审计费 and the rest. Each reader turns null into its type's zero: 0,
// "", 0.0 or false. Asking for an unknown field throws rather than returning null.
TEST_F(QueryTest, FieldsByNameWithoutCaseAndNullReadsAsZeroOrEmpty) {
    jet::Query q = opened("select * from 底稿单位 where xmid='0002'");
    ASSERT_EQ(q.record_count(), 1u);
    EXPECT_EQ(q.as_string("XMMC"), "乙公司");
    EXPECT_EQ(q.as_integer("KMLEN"), 0);
    EXPECT_EQ(q.as_string("kmlen"), "");
    EXPECT_EQ(q.as_float("审计费"), 0.0);
    EXPECT_FALSE(q.as_boolean("isbusy"));
    EXPECT_THROW(q.field("nosuch"), jet::Error);
}

// An aggregate over no rows still yields one row, with a null max that reads as "". A plain select
// over no rows is at eof at once, and reading a field there gives zero instead of throwing.
TEST_F(QueryTest, ASelectWithoutRowsReadsAsZeroOrEmpty) {
    EXPECT_EQ(opened("select max(xmid) as xid from 底稿单位 where xmid='9999'").as_string("xid"), "");
    jet::Query q = opened("select * from 底稿单位 where xmid='9999'");
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.record_count(), 0u);
    EXPECT_EQ(q.as_integer("kmlen"), 0);
}

// record_count is known straight after open, before any walk. After the walk ends at eof, first()
// rewinds to row 0001.
TEST_F(QueryTest, WalksRowsAndCountsThem) {
    jet::Query q = opened("select xmid from 底稿单位");
    EXPECT_EQ(q.record_count(), 2u);
    std::vector<std::string> seen;
    for (q.first(); !q.eof(); q.next()) seen.push_back(q.as_string("xmid"));
    EXPECT_EQ(seen, (std::vector<std::string>{"0001", "0002"}));
    q.first();
    EXPECT_EQ(q.as_string("xmid"), "0001");
}

// The rows are fetched at open. A later update and delete through the connection change neither
// the count (still 2) nor the values read (kmlen still 4).
TEST_F(QueryTest, AnOpenedSelectIsASnapshot) {
    jet::Query q = opened("select xmid, kmlen from 底稿单位");
    db.execute("update 底稿单位 set kmlen=9");
    db.execute("delete from 底稿单位 where xmid='0002'");
    EXPECT_EQ(q.record_count(), 2u);
    EXPECT_EQ(q.as_integer("kmlen"), 4);
}

// --- Reading forward

const char* kind_name(jet::Value::Kind kind) {
    // Maps each value kind to the label used in typed_rows' expected strings.
    switch (kind) {
    case jet::Value::Kind::Null: return "null";
    case jet::Value::Kind::Integer: return "integer";
    case jet::Value::Kind::Float: return "float";
    case jet::Value::Kind::Text: return "text";
    case jet::Value::Kind::Date: return "date";
    case jet::Value::Kind::Boolean: return "boolean";
    }
    // Reached only for a kind value outside the listed enumerators.
    return "?";
}

// Every row of a select, each field as "kind value", joined by "|".
std::vector<std::string> typed_rows(jet::Connection& db, std::string_view sql, bool forward) {
    jet::Query q(db);
    q.add(sql);
    // The flag picks the read mode, so one loop compares the forward reader with the snapshot on
    // identical statements.
    forward ? q.open_forward() : q.open();
    std::vector<std::string> out;
    for (q.first(); !q.eof(); q.next()) {
        std::string line;
        for (std::size_t i = 0; i < q.fields().size(); ++i)
            line += std::string(i ? "|" : "") + kind_name(q.field(i).kind()) + " " + q.field(i).as_string();
        out.push_back(line);
    }
    return out;
}

TEST_F(QueryTest, ReadForwardGivesTheRowsAndKindsOfTheSnapshot) {
    // Fills every field of row 0001 to get one value of each kind. A #…# literal with no time part
    // shows as the date alone, "2013-06-30".
    db.execute("update 底稿单位 set startrq=#2013-06-30#, ISBUSY=true, 审计费=1200.5, 备注='说明' where xmid='0001'");
    struct Case {
        std::string_view sql;
        std::vector<std::string> rows;
    };
    // The cases cover every kind, with nulls in row 0002 except ISBUSY, which reads as boolean
    // False rather than null. They also cover an empty result, aggregates (count as integer, max
    // over a DOUBLE as float) and a computed, descending-ordered column.
    const Case cases[] = {
        {"select xmid, kmlen, startrq, ISBUSY, 审计费, 备注 from 底稿单位",
         {"text 0001|integer 4|date 2013-06-30|boolean True|float 1200.5|text 说明",
          "text 0002|null |null |boolean False|null |null "}},
        {"select * from 底稿单位 where xmid='9999'", {}},
        {"select count(*) as n, max(金额) as m from 现金流量表项目", {"integer 2|float 0"}},
        {"select xmmc & '!' as t from 底稿单位 order by xmid desc", {"text 乙公司!", "text 甲公司!"}},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags any failure with the statement, since all cases share one loop.
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(typed_rows(db, c.sql, true), c.rows);
        EXPECT_EQ(typed_rows(db, c.sql, false), c.rows);
    }
}

TEST_F(QueryTest, ReadForwardReadsFieldsByNameAndNullPastTheEnd) {
    jet::Query q(db);
    q.add("select xmid, xmmc from 底稿单位 where xmid=:id");
    q.set_param("id", "0002");
    // open_forward already sits on the first row, so fields read without first(). has_field_ci
    // matches the upper-case name.
    q.open_forward();
    EXPECT_TRUE(q.active());
    EXPECT_TRUE(q.has_field_ci("XMMC"));
    EXPECT_EQ(q.as_string("XMMC"), "乙公司");
    EXPECT_THROW(q.field("nosuch"), jet::Error);
    // There is only one matching row, so one next() reaches the end, and a field read there gives
    // null instead of throwing.
    q.next();
    EXPECT_TRUE(q.eof());
    EXPECT_TRUE(q.field("xmmc").is_null());
    q.next();  // past the end stays there
    EXPECT_TRUE(q.eof());
}

TEST_F(QueryTest, ReadForwardCannotGoBackNorCount) {
    jet::Query q(db);
    q.add("select xmid from 底稿单位");
    q.open_forward();
    // The forward reader cannot know its row count, so record_count throws.
    EXPECT_THROW(q.record_count(), jet::Error);
    // first() is allowed only while nothing has been passed. Once next() has moved on, first()
    // throws and leaves the current row where it was.
    q.first();  // still on the first row
    EXPECT_EQ(q.as_string("xmid"), "0001");
    q.next();
    EXPECT_EQ(q.as_string("xmid"), "0002");
    EXPECT_THROW(q.first(), jet::Error);
    EXPECT_EQ(q.as_string("xmid"), "0002");
}

// The rows before a failing one are read; the failure comes with the step
// that meets it and ends the read.
TEST_F(QueryTest, ReadForwardRaisesAnErrorAtTheRowThatFails) {
    // Row 1 gets length 2, so left() gives "加:". Row 2 gets -1, which makes left() fail. A third,
    // valid row is added after it, to show the read stops at the failure instead of skipping over
    // it.
    db.execute("update 现金流量表项目 set 金额=2 where id=1");
    db.execute("update 现金流量表项目 set 金额=-1 where id=2");
    db.execute("insert into 现金流量表项目 (现金流量项目, 金额) values ('后', 1)");
    jet::Query q(db);
    q.add("select id, left(现金流量项目, 金额) as k from 现金流量表项目");
    // The snapshot evaluates every row at open, so the bad row fails the whole open and no row is
    // available.
    EXPECT_THROW(q.open(), jet::Error);
    q.open_forward();
    EXPECT_EQ(q.as_string("k"), "加:");
    try {
        q.next();
        ADD_FAILURE() << "the second row reads";
    } catch (const jet::Error& e) {
        // The error comes from the step that reaches row 2. Its message names a mismatch.
        EXPECT_NE(e.message().find("mismatch"), std::string::npos) << e.message();
    }
    // After the failure the read is over: eof holds and the third row is never reached.
    EXPECT_TRUE(q.eof());
    // Dropping succeeds only because the failed read released the table.
    db.execute("drop table 现金流量表项目");  // nothing reads it any more
}

// A pending read keeps its table from being dropped: closing early, or
// reaching the end, ends it; opened again, the read starts anew.
TEST_F(QueryTest, ReadForwardEndsItsReadAtCloseOrAtTheEnd) {
    jet::Query q(db);
    q.add("select xmid from 底稿单位");
    q.open_forward();
    // While the forward read is pending, the table is held and cannot be dropped.
    EXPECT_THROW(db.execute("drop table 底稿单位"), jet::Error);
    // close() ends the read. The query becomes inactive and reads as at eof.
    q.close();
    EXPECT_FALSE(q.active());
    EXPECT_TRUE(q.eof());
    // Reopening starts again from the first row, not where the earlier read stopped.
    q.open_forward();
    EXPECT_EQ(q.as_string("xmid"), "0001");
    q.next();
    // The second next() passes the last of the two rows. Reaching the end releases the table, so
    // the drop below succeeds and a new forward open on it throws.
    q.next();
    EXPECT_TRUE(q.eof());
    db.execute("drop table 底稿单位");
    EXPECT_THROW(q.open_forward(), jet::Error);
}

TEST_F(QueryTest, ExecSqlCountsTheRowsChanged) {
    jet::Query q(db);
    q.add("UPDATE  底稿单位 SET ISBUSY=FALSE");
    // exec_sql returns the number of rows changed. Both rows here give 2, the trimmed key match
    // below gives 1, and a create table changes no rows, giving 0.
    EXPECT_EQ(q.exec_sql(), 2);
    q.clear();
    q.add("UPDATE  底稿单位 SET ISBUSY=TRUE WHERE  trim(xmid)='0002'");
    EXPECT_EQ(q.exec_sql(), 1);
    q.clear();
    q.add("create table x (a TEXT(1))");
    EXPECT_EQ(q.exec_sql(), 0);
    EXPECT_EQ(rows(db, "select xmid from 底稿单位 WHERE ISBUSY=TRUE"), std::vector<std::string>{"0002"});
}

TEST_F(QueryTest, HasFieldComparesTrimmedNamesExactly) {
    // table_has_field trims the given name but compares case exactly, so " kmlen " matches and
    // "KMLEN" does not. A missing table gives false instead of throwing.
    EXPECT_TRUE(jet::table_has_field(db, "底稿单位", "kmlen"));
    EXPECT_TRUE(jet::table_has_field(db, "底稿单位", " kmlen "));
    EXPECT_FALSE(jet::table_has_field(db, "底稿单位", "KMLEN"));
    EXPECT_FALSE(jet::table_has_field(db, "nosuch", "kmlen"));
    jet::Query q = opened("select xmid as zdwide from 底稿单位");
    // query_has_field follows the same trimmed, case-exact rule on the query's column alias; only
    // has_field_ci ignores case.
    EXPECT_TRUE(jet::query_has_field(q, "zdwide "));
    EXPECT_FALSE(jet::query_has_field(q, "ZDWIDE"));
    EXPECT_TRUE(q.has_field_ci("ZDWIDE"));
}

// Rnd(column) draws per row from the connection's source: a seed repeats
// the draw, and TOP n over a random order gives exactly n rows.
TEST_F(QueryTest, RndIsDrawnPerRowFromASeedableSource) {
    // 40 rows are added to the 2 already there, giving 42. That makes an accidental repeat of the
    // order, or of the id order, unlikely.
    for (int i = 0; i < 40; ++i) db.execute("insert into 现金流量表项目 (现金流量项目) values ('x')");
    // Reseeding before every draw makes the order depend only on the seed. Seed 7 twice gives
    // equal lists, and seed 8 gives a different one.
    auto draw = [&](std::uint64_t seed) {
        db.seed_random(seed);
        return rows(db, "select id from 现金流量表项目 ORDER BY Rnd(id)");
    };
    auto a = draw(7), b = draw(7), c = draw(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    auto sorted = a;
    std::sort(sorted.begin(), sorted.end());
    // The order is not the sorted order of the ids, so Rnd really reorders the rows.
    EXPECT_NE(a, sorted);
    db.seed_random(3);
    // TOP 5 over the random order still returns exactly 5 rows.
    EXPECT_EQ(rows(db, "SELECT TOP 5  id FROM 现金流量表项目 ORDER BY Rnd(id)").size(), 5u);
}


// The program draws from the same source as Rnd: after the same seed, its
// draws are the numbers Rnd gives the rows one by one.
TEST_F(QueryTest, TheConnectionsDrawsAreRndsNumbers) {
    // 5 rows plus the schema's 2 give 7 draws to compare.
    for (int i = 0; i < 5; ++i) db.execute("insert into 现金流量表项目 (现金流量项目) values ('x')");
    db.seed_random(11);
    jet::Query q = opened("select Rnd(id) as draw from 现金流量表项目 order by id");
    std::vector<double> by_rnd;
    // No first() is needed because opened() is already on the first row. Each row's Rnd value is
    // gathered in id order.
    for (; !q.eof(); q.next()) by_rnd.push_back(q.field("draw").as_float());
    db.seed_random(11);
    std::vector<double> drawn;
    // After the same seed 11, calling random() once per row must give the numbers Rnd gave, in the
    // same order.
    for (std::size_t i = 0; i < by_rnd.size(); ++i) drawn.push_back(db.random());
    ASSERT_GE(by_rnd.size(), 5u);
    EXPECT_EQ(drawn, by_rnd);
    // Neighbouring rows differ, so Rnd is drawn per row and not once per statement.
    EXPECT_NE(by_rnd[0], by_rnd[1]);
}
TEST(Connection, OpeningAMissingFileFailsAndCreatesNothing) {
    jet_test::ScratchDir dir;
    auto file = dir.path() / "dg.mdb";
    std::string cs = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file.string() + ";Mode=ReadWrite;";
    jet::Connection c;
    try {
        // The file does not exist, so open throws. The error's statement() carries the full
        // connection string.
        c.open(cs);
        ADD_FAILURE() << "opened a missing file";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.statement(), cs);
    }
    EXPECT_FALSE(c.is_open());
    // The failed open leaves the connection closed and creates no file. It still remembers the
    // connection string it was given.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(c.connection_string(), cs);
}

TEST(Connection, CopiesShareOneConnectionThatOutlivesItsMaker) {
    jet_test::ScratchDir dir;
    jet::Connection kept;
    {
        jet::Connection worker = jet_test::make_database(dir.path() / "dg.mdb", "create table a (x INTEGER)");
        // Assigning makes kept share worker's connection, which stays open after worker leaves its
        // scope.
        kept = worker;
    }
    EXPECT_TRUE(kept.is_open());
    EXPECT_EQ(kept.execute("insert into a (x) values (1)"), 1);
    jet::Connection other = kept;
    // Closing any copy closes the shared connection, so kept is closed too and execute through it
    // throws.
    other.close();
    EXPECT_FALSE(kept.is_open());
    EXPECT_THROW(kept.execute("select * from a"), jet::Error);
}

TEST(Connection, StoredBackslashPathsOpen) {
    jet_test::ScratchDir dir;
    jet::create_database_from_script(dir.path() / "dg.mdb", "create table a (x INTEGER)");
    // Every "/" of the folder path becomes "\\", and the open still finds the file. A string with
    // no Provider key also opens.
    std::string stored = text::replace_all(dir.path().string(), "/", "\\") + "\\dg.mdb";
    jet::Connection c;
    c.open("Data Source=" + stored + ";Mode=ReadWrite;");
    EXPECT_EQ(c.table_names(), std::vector<std::string>{"a"});
}

TEST(Connection, TransactionsAreAllOrNothing) {
    jet_test::ScratchDir dir;
    jet::Connection c = jet_test::make_database(dir.path() / "dg.mdb", "create table a (x INTEGER)");
    {
        // The inner transaction is never committed, so its insert of 2 is rolled back when it
        // leaves scope, while the outer commit keeps 1.
        jet::Transaction tx(c);
        c.execute("insert into a (x) values (1)");
        {
            jet::Transaction inner(c);
            c.execute("insert into a (x) values (2)");
        }  // not committed: only the inner part goes
        tx.commit();
    }
    // The insert into a missing table throws before commit, so the transaction rolls back at scope
    // exit and 3 is not kept. The final check shows only "1".
    try {
        jet::Transaction tx(c);
        c.execute("insert into a (x) values (3)");
        c.execute("insert into nosuch (x) values (4)");
        tx.commit();
    } catch (const jet::Error&) {
    }
    EXPECT_EQ(rows(c, "select x from a"), std::vector<std::string>{"1"});
}

// A bulk load keeps the file shared: another connection opens and reads
// what was committed meanwhile, and its write waits for the load.
TEST(Connection, ABulkTransactionKeepsTheFileShared) {
    jet_test::ScratchDir dir;
    jet::Connection c = jet_test::make_database(dir.path() / "dg.mdb", "create table a (x INTEGER)");
    c.execute("insert into a (x) values (1)");
    // The first pass does not commit, so the load rolls back and the table holds 1 again for the
    // second pass. The second pass commits, leaving only 2.
    for (const bool commit : {false, true}) {
        // The second argument opens a bulk transaction. The file stays open to other connections,
        // which see only what was committed, here the 1.
        jet::Transaction load(c, true);
        c.execute("delete from a");
        c.execute("insert into a (x) values (2)");
        jet::Connection other;
        other.open(c.connection_string());
        EXPECT_EQ(rows(other, "select x from a"), std::vector<std::string>{"1"});
        // With a zero busy timeout the competing write fails at once instead of waiting for the
        // load.
        other.set_busy_timeout(0);  // the load ends only after this statement
        EXPECT_THROW(other.execute("insert into a (x) values (3)"), jet::Error);
        if (commit) load.commit();
    }
    EXPECT_EQ(rows(c, "select x from a"), std::vector<std::string>{"2"});
}

// Any file name reads back whole from the connection text, quoted where it
// holds what the text uses itself.
TEST(Connection, EveryFileNameSurvivesTheConnectionText) {
    jet_test::ScratchDir dir;
    // The names hold the characters the connection text uses itself (; = ' ") as well as %, _ and
    // leading or trailing spaces. Each gets its own folder with a database in it.
    for (const char* name : {"甲;乙", "甲=乙", "甲'乙", "甲\"乙", "甲%乙_丙", "甲 乙", " 甲乙 ", "甲\";'乙", "plain"}) {
        const auto file = dir.path() / name / "dg.mdb";
        std::filesystem::create_directories(file.parent_path());
        jet::create_database_from_script(file, "create table a (x INTEGER)");
        // connection_value quotes a path only where needed. The open must recover exactly the same
        // file, and a plain name is returned unchanged.
        const std::string value = jet::connection_value(file.string());
        jet::Connection c;
        c.open("Provider=Microsoft.Jet.OLEDB.4.0;User ID=admin;Data Source=" + value + ";Mode=ReadWrite;");
        EXPECT_EQ(c.file(), file) << name;
        EXPECT_EQ(c.table_names(), std::vector<std::string>{"a"}) << name;
        if (std::string_view(name) == "plain") {
            EXPECT_EQ(value, file.string()) << "a plain name stands as it is";
        }
    }
}

TEST(Connection, AQuotedDataSourceMayHoldSemicolonsAndItsQuoteDoubled) {
    jet_test::ScratchDir dir;
    const auto file = dir.path() / "a;b'c" / "dg.mdb";
    std::filesystem::create_directories(file.parent_path());
    jet::create_database_from_script(file, "create table a (x INTEGER)");
    const std::string folder = dir.path().string();
    // Three spellings are tried. One is single-quoted, with the inner quote doubled. One is
    // double-quoted, with spaces around the key, the '=' and the closing quote. The last is
    // double-quoted with no trailing ';'. The ';' inside quotes must not end the value.
    for (const std::string& text : {"Data Source='" + folder + "/a;b''c/dg.mdb';Mode=ReadWrite;",
                                    "User ID=admin; Data Source = \"" + folder + "/a;b'c/dg.mdb\" ;Mode=ReadWrite",
                                    "Data Source=\"" + folder + "/a;b'c/dg.mdb\""}) {
        jet::Connection c;
        c.open(text);
        EXPECT_EQ(c.file(), file) << text;
    }
}

}  // namespace
