// The Jet dialect, rule by rule: statements run through the layer and the
// rows they leave or return.

#include <gtest/gtest.h>

#include "support.h"

#include "jet/top.h"

#include <algorithm>

namespace {

using jet_test::rows;

constexpr std::string_view schema = R"(
create table T (id COUNTER, k TEXT(10), n INTEGER, x DOUBLE, d DATETIME, b YESNO, s TEXT(50));
insert into T (k, n, x, s, b) values ('a', 1, 1.5, 'Apple', true);
insert into T (k, n, x, s, b) values ('b', 2, -2, 'banana', false);
insert into T (k, n, x, s, b) values ('c', 2, 0.5, null, TRUE);
insert into T (k, n, x, s, b) values ('d', 2, null, '苹果', False);
insert into T (k, n, x, s, b) values ('e', 3, 10, "", false);
create table DG7 (ID COUNTER, xmid TEXT(10), 代码 TEXT(20), 科目名称 TEXT(50), 一级科目代码 TEXT(20), 一级科目名称 TEXT(50), isxm YESNO);
insert into DG7 (xmid, 代码, 科目名称) values ('0001', '1001', '现金');
insert into DG7 (xmid, 代码, 科目名称) values ('0001', '100101', '现金-人民币');
insert into DG7 (xmid, 代码, 科目名称) values ('0001', '1002', '银行存款');
insert into DG7 (xmid, 代码, 科目名称) values ('0001', '100201', '工行');
create table 凭证表 (id COUNTER, 全凭证号 TEXT(60), 科目编码 TEXT(20), 一级编码 TEXT(20), 一级名称 TEXT(50), xjpz YESNO, 借方 DOUBLE);
insert into 凭证表 (全凭证号, 科目编码, xjpz, 借方) values (' 2012_1_记1', '100101', true, 10);
insert into 凭证表 (全凭证号, 科目编码, xjpz, 借方) values (' 2012_1_记1', '1002', false, 0);
insert into 凭证表 (全凭证号, 科目编码, xjpz, 借方) values (' 2012_1_记2', '100201', true, 5);
create table 抽凭表 (id INTEGER, 借方 DOUBLE, 贷方 DOUBLE, 抽凭标志 YESNO, RECORDNO COUNTER);
)";

struct Case {
    const char* rule;
    std::vector<const char*> run;  // statements run first, in order
    const char* select;
    std::vector<std::string> expected;
};

const Case cases[] = {
    // TOP
    {"TOP keeps the rows tied with the last one", {}, "select top 2 k from T order by n", {"a", "b", "c", "d"}},
    {"TOP on a descending key", {}, "SELECT TOP 1 k FROM T ORDER BY n DESC", {"e"}},
    {"TOP ties are decided on every key", {}, "select top 2 k from T order by n, k", {"a", "b"}},
    {"TOP 0 returns no row", {}, "select top 0 k from T order by n", {}},
    {"TOP without ORDER BY is a plain limit", {}, "select top 2 k from T", {"a", "b"}},
    {"TOP inside INSERT ... SELECT", {"insert into 抽凭表(id, 借方) select top 1 id, x from T order by n desc"},
     "select id, 借方 from 抽凭表", {"5|10"}},
    // multi-table UPDATE
    {"UPDATE over a self-join, aliases in another letter case",
     {"update DG7 set 一级科目代码=left(代码,'4')",
      " update DG7 A , DG7 B  set a.一级科目名称=B.科目名称 where trim(a.一级科目代码)=trim(B.代码)"},
     "select 代码, 一级科目名称 from DG7", {"1001|现金", "100101|现金", "1002|银行存款", "100201|银行存款"}},
    {"UPDATE sets the columns of the table named in SET",
     {"update 凭证表 set 一级编码=left(科目编码,4)",
      "update DG7 A, 凭证表 b set b.一级名称=a.科目名称 where trim(b.一级编码)=trim(a.代码)"},
     "select 科目编码, 一级名称 from 凭证表", {"100101|现金", "1002|银行存款", "100201|银行存款"}},
    {"UPDATE of one table through its alias", {"update 凭证表 A set A.借方=A.借方*2 WHERE A.xjpz"},
     "select 借方 from 凭证表", {"20", "0", "10"}},
    {"UPDATE ... INNER JOIN ... SET",
     {"UPDATE DG7 a INNER JOIN DG7 b ON left(a.代码, 4) = b.代码 SET a.一级科目名称 = b.科目名称 WHERE len(a.代码) > 4"},
     "select 代码, 一级科目名称 from DG7", {"1001|<null>", "100101|现金", "1002|<null>", "100201|银行存款"}},
    // & and +
    {"& reads null as empty text; + gives null when either side is null", {},
     "select 'a' & null, null & null, 'a' + null, null + 1, 'a' + 'b', 1 + 2, '1' + '2', 1.5 & '', n & s from T where k='a'",
     {"a||<null>|<null>|ab|3|12|1.5|1Apple"}},
    // functions
    {"str() puts a blank before a number that is not negative", {},
     "select str(n), str(-n), str(x), str(0), str(s) from T where k='c'", {" 2|-2| .5| 0|<null>"}},
    {"left/right/mid count characters; the count may be quoted text", {},
     "select left('100101','4'), right('100101', 2), mid('100101', 3, 2), mid('abc', 2), left('现金存款', 2), left(null, 2) from T where k='a'",
     {"1001|01|01|bc|现金|<null>"}},
    {"instr is 1-based and finds the empty text at the start", {},
     "select instr(\"ACEG\", ''), INSTR(\"ACEG\", 'e'), instr('BDF', 'A'), instr(4, 'ABCABC', 'C'), instr('现金存款', '存'), instr(s, 'a') from T where k='c'",
     {"1|3|0|6|3|<null>"}},
    {"strcomp compares without case by default, the bytes with 0", {},
     "select strcomp('Z10', 'z10'), strcomp('Z10', 'z10', 0), strcomp('Z10', 'Z10', 0), strcomp('a', 'B'), "
     "strcomp('现金', '现金', 0), strcomp(s, 'a'), strcomp('Z10', 'Z10 ', 0) from T where k='c'",
     {"0|-1|0|-1|0|<null>|-1"}},
    {"len, trim, ltrim, rtrim, ucase, lcase", {},
     "select len('现金ab'), len(null), len(12), trim('  a b  '), ltrim('  a '), rtrim(' a  '), ucase('abc现金'), lcase('ABC') from T where k='a'",
     {"4|<null>|2|a b|a | a|ABC现金|abc"}},
    {"arithmetic: / divides as floating point, \\ and MOD round to whole numbers", {},
     "select 7/2, 7 mod 3, 7\\2, -n, int(-1.5), abs(-3), iif(n>1,'big','small'), val(' 12.5abc'), val('x') from T where k='b'",
     {"3.5|1|3|-2|-2|3|big|12.5|0"}},
    {"year, month and day of a date; #date# literals", {"update T set d=#2012-03-05# where k='a'"},
     "select k, year(d), month(d), day(d), d from T where d = #2012-03-05#", {"a|2012|3|5|2012-03-05"}},
    // conditions and comparisons
    {"a bare yes/no column is a condition", {}, "select k from T where b", {"a", "c"}},
    {"NOT of a bare yes/no column", {}, "select k from T where not b", {"b", "d", "e"}},
    {"true and false in any letter case", {}, "select k from T where b=True or k='e' and b=FALSE", {"a", "c", "e"}},
    {"not x is null", {}, "select k from T where not s is null", {"a", "b", "d", "e"}},
    {"\"\" is the empty text and \"a\"\"b\" holds a quote", {}, "select k, \"a\"\"b\" from T where s=\"\"", {"e|a\"b"}},
    {"text compares without regard to ASCII case", {}, "select k from T where s='APPLE' or s in ('BANANA')", {"a", "b"}},
    {"ORDER BY puts null first and ignores ASCII case", {}, "select s from T order by s",
     {"<null>", "", "Apple", "banana", "苹果"}},
    {"GROUP BY ignores ASCII case", {"insert into T (k, s) values ('f', 'APPLE')"},
     "select count(*) from T group by s having count(*)>1", {"2"}},
    {"LIKE with % and _", {}, "select k from T where s like '%AN%' or s like '_pple'", {"a", "b"}},
    {"LIKE on Chinese text", {}, "select k from T where s like '苹%'", {"d"}},
    {"LIKE takes [set] and [%] for a literal percent", {"update T set s='50%' where k='e'"},
     "select k from T where s like '%[%]' or s like '[bc]%'", {"b", "e"}},
    // sub-selects over the table being written
    {"INSERT ... SELECT from the same table sees the rows as they were",
     {"insert into 凭证表(全凭证号)  select  DISTINCT 全凭证号 from 凭证表  where xjpz=true "},
     "select count(*), count(科目编码) from 凭证表", {"5|3"}},
    {"UPDATE ... WHERE ... IN (select from the same table)",
     {"UPDATE 凭证表 set xjpz=true where  (全凭证号 IN (SELECT 全凭证号 FROM 凭证表 where  xjpz ))",
      "update 凭证表 set 借方=1 where 全凭证号 in (select 全凭证号 from 凭证表 where 借方=10)"},
     "select 科目编码, xjpz, 借方 from 凭证表", {"100101|True|1", "1002|True|1", "100201|True|5"}},
    {"DELETE ... WHERE ... NOT IN (select)", {"delete from DG7 where 代码 not in (select 科目编码 from 凭证表)"},
     "select 代码 from DG7", {"100101", "1002", "100201"}},
    // INSERT
    {"INSERT ... SELECT keeps the ORDER BY order", {"insert into 抽凭表(id, 借方) select id, x from T order by x desc"},
     "select id from 抽凭表", {"5", "1", "3", "2", "4"}},
    {"INSERT without a column list fills the columns of the selected names",
     {"create table xjcount (ID COUNTER, 凭证号 TEXT(60), 一级代码 TEXT(20))",
      "insert into  xjcount  select distinct 全凭证号 as 凭证号 ,科目编码 as 一级代码 from 凭证表  where xjpz"},
     "select ID, 凭证号, 一级代码 from xjcount", {"1| 2012_1_记1|100101", "2| 2012_1_记2|100201"}},
    {"INSERT of a Jet text literal built into a select", {"insert into T (k, s) select \"g\", s from T where k='a'"},
     "select k, s from T where k='g'", {"g|Apple"}},
    {"an autonumber is never given again", {"delete from T where k='e'", "insert into T (k) values ('f')"},
     "select id, k from T where id >= 4", {"4|d", "6|f"}},
    // aggregates, DISTINCT, GROUP BY, HAVING
    {"aggregates", {}, "select count(*), sum(n), min(k), max(k), avg(n), count(s) from T", {"5|10|a|e|2|4"}},
    {"DISTINCT", {}, "SELECT DISTINcT n FROM T where n<>1", {"2", "3"}},
    {"GROUP BY with HAVING", {}, "select min(n) as zdlen from T WHERE n>=2 group by n having count(*)>2  ", {"2"}},
    {"a sub-select in the select list", {}, "select k, (select max(n) from T) as m from T where k='a'", {"a|3"}},
    // names
    {"[bracketed] names, aliases in any case, a trailing ;", {}, "select [k] from [T] AS q where Q.[n]=3;", {"e"}},
    {"table.column and table.[column]", {}, "SELECT Max(T.k) AS mk, max(T.[n]) as mn FROM T", {"e|3"}},
    {"statement text in several lines with tabs", {}, "select\tk\n from T\n where n=1", {"a"}},
    // DDL
    {"ALTER TABLE ADD COLUMN; a new yes/no column reads false",
     {"ALTER TABLE  T ADD COLUMN  ZDWIDE INTEGER ", "alter table T add column flag YESNO",
      "update  T set  zdwide= len(trim(k)) "},
     "select k, zdwide, flag from T where k='a'", {"a|1|False"}},
    {"CREATE and DROP VIEW", {"create view V as select k from T where n=2", "drop view V", "create view V as select k from T where n=3"},
     "select * from V", {"e"}},
    {"CREATE TABLE with CHAR(n), DROP TABLE",
     {"create table tmp_xm(核算项目类型名称 char(100),科目编号 char(30))", "insert into  tmp_xm(核算项目类型名称,科目编号) values('客户', '1122')",
      "drop table tmp_xm", "create table tmp_xm(核算项目类型名称 char(100),科目编号 char(30))",
      "insert into  tmp_xm(核算项目类型名称,科目编号) values('供应商', '2202')"},
     "select * from tmp_xm", {"供应商|2202"}},
    {"the systematic sample: RECORDNO MOD k",
     {"insert into 抽凭表(id) select id from T", " update 抽凭表  set 抽凭标志=true WHERE  (RECORDNO MOD 2)=1",
      " DELETE FROM 抽凭表  WHERE 抽凭标志=FALSE"},
     "select id from 抽凭表", {"1", "3", "5"}},
};

class Dialect : public ::testing::TestWithParam<Case> {};

TEST_P(Dialect, Rule) {
    const Case& c = GetParam();
    jet_test::ScratchDir dir;
    jet::Connection db = jet_test::make_database(dir.path() / "dg.mdb", schema);
    for (const char* st : c.run) db.execute(st);
    EXPECT_EQ(rows(db, c.select), c.expected) << c.rule << "\n" << jet::translate(c.select);
}

// The rule's words as a test name.
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string out;
    for (char ch : std::string_view(info.param.rule)) {
        bool alnum = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (alnum)
            out += ch;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    return out + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Jet, Dialect, ::testing::ValuesIn(cases), case_name);

// A program that ranks rows itself keeps the rows a statement's TOP keeps:
// the same amounts, ties across the n-th row, either direction.
TEST(DialectTop, TheProgramsTopKeepsTheRowsOfTheStatementsTop) {
    const struct {
        std::vector<double> amounts;  // of rows 1, 2, ... in the table's order
        std::size_t n;
        bool descending;
    } cases[] = {
        {{5, 3, 5, 1, 5, 2}, 2, true},     // three tie with the 2nd
        {{5, 3, 5, 1, 5, 2}, 4, true},     // the 4th is alone
        {{4, -7, 0, -7, 9, -7}, 1, false},  // red ink first, tied three times
        {{1, 2, 3}, 5, false},              // fewer rows than n
        {{2, 2, 2, 2}, 1, true},            // every row ties
        {{8, 6, 7}, 0, true},               // TOP 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "TOP " << c.n << (c.descending ? " desc" : " asc"));
        jet_test::ScratchDir dir;
        jet::Connection db = jet_test::make_database(dir.path() / "dg.mdb", "create table L (id COUNTER, x DOUBLE);");
        for (double amount : c.amounts) db.execute("insert into L (x) values (" + std::to_string(amount) + ")");

        struct Row {
            long long id;
            double x;
        };
        const auto before = [&](const Row& a, const Row& b) { return c.descending ? a.x > b.x : a.x < b.x; };
        // The statement leaves its ties in an order of its own: the table's here.
        std::vector<Row> by_statement;
        for (const std::string& row : rows(db, "select top " + std::to_string(c.n) + " id, x from L order by x" +
                                                   (c.descending ? " desc" : "")))
            by_statement.push_back({std::stoll(row), std::stod(row.substr(row.find('|') + 1))});
        std::stable_sort(by_statement.begin(), by_statement.end(), [&](const Row& a, const Row& b) {
            return before(a, b) || (!before(b, a) && a.id < b.id);
        });

        std::vector<Row> table;
        for (std::size_t i = 0; i < c.amounts.size(); ++i) table.push_back({static_cast<long long>(i) + 1, c.amounts[i]});
        const std::vector<Row> by_program = jet::top_with_ties(table, c.n, before);

        ASSERT_EQ(by_program.size(), by_statement.size());
        for (std::size_t i = 0; i < by_program.size(); ++i) EXPECT_EQ(by_program[i].id, by_statement[i].id) << i;
    }
}

// Statements Jet rejects fail with the database's message and the text.
TEST(DialectErrors, FailuresCarryTheStatement) {
    jet_test::ScratchDir dir;
    jet::Connection db = jet_test::make_database(dir.path() / "dg.mdb", schema);
    const char* bad[] = {
        "select nosuch from T",                      // unknown column
        "select * from nosuch",                      // unknown table
        "select frob(k) from T",                     // unknown function
        "update T set k='it's' where n=1",           // a quote inside the quoted value
        "select \"nosuch\" from T where k='a' and", // cut short
        "update T set n=str(s) where k='a'",         // str() of text that is no number
    };
    for (const char* st : bad) {
        try {
            db.execute(st);
            ADD_FAILURE() << "ran: " << st;
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.statement(), st);
            EXPECT_FALSE(e.message().empty());
        }
    }
    // The failed statement changed nothing.
    EXPECT_EQ(rows(db, "select k, n from T where k='a'"), std::vector<std::string>{"a|1"});
}

}  // namespace
