// Table: the static cursor with filter, sort and editing; field kinds.

#include <gtest/gtest.h>

#include "support.h"

namespace {

using jet_test::rows;

// Five rows chosen for filter and sort. 顺序号 has a null (ZD2) and ties (3 for ZD1 and ZD5, 1 for
// ZD3 and ZD4), and 'Cash' tests comparison without case. The kinds table lists type names and
// aliases so the field-kind test can check how each is mapped.
constexpr std::string_view schema = R"(
create table 科目底稿对应表 (mbid TEXT(3), 科目名称 TEXT(50), 底稿名称 TEXT(100), 顺序号 INTEGER);
insert into 科目底稿对应表 values ('001', '应收账款', 'ZD1', 3);
insert into 科目底稿对应表 values ('001', '其他应收款', 'ZD2', null);
insert into 科目底稿对应表 values ('002', '应收票据', 'ZD3', 1);
insert into 科目底稿对应表 values ('001', '应付账款', 'ZD4', 1);
insert into 科目底稿对应表 values ('001', 'Cash', 'ZD5', 3);
create table kinds (ID COUNTER, t TEXT(30), v VARCHAR(8), c CHAR(2), m MEMO, lt LONGTEXT, i INTEGER, l LONG, s SMALLINT,
                    byt BYTE, d DOUBLE, f FLOAT, sg SINGLE, r REAL, cur CURRENCY, mo MONEY, dt DATETIME, da DATE,
                    yn YESNO, bt BIT, t2 TEXT);
)";

// The scratch folder is declared before the connection, since building db needs dir.path().
class TableTest : public ::testing::Test {
protected:
    jet_test::ScratchDir dir;
    jet::Connection db = jet_test::make_database(dir.path() / "dg.mdb", schema);

    // The visible rows, one field, in cursor order.
    static std::vector<std::string> column(jet::Table& t, const char* field) {
        std::vector<std::string> out;
        for (t.first(); !t.eof(); t.next()) out.push_back(t.as_string(field));
        return out;
    }
};

struct FilterCase {
    const char* filter;
    std::vector<std::string> expected;  // 底稿名称 of the visible rows
};

TEST_F(TableTest, FilterGrammar) {
    // The cases cover "like" with % or * for any run and _ for one character, "and" without a
    // space before it, and parentheses. They also cover "= NULL" matching the null row, 'CASH'
    // matching 'Cash' without case, and a bracketed field name.
    const FilterCase cases[] = {
        {"mbid='001'", {"ZD1", "ZD2", "ZD4", "ZD5"}},
        {"科目名称  like '%应收%'and (mbid='001')", {"ZD1", "ZD2"}},
        {"(科目名称 like '%账款') or (科目名称 like '应收*')", {"ZD1", "ZD3", "ZD4"}},
        {"mbid='001' AND 顺序号=3", {"ZD1", "ZD5"}},
        {"顺序号 >= 2", {"ZD1", "ZD5"}},
        {"顺序号 = NULL", {"ZD2"}},
        {"科目名称='CASH'", {"ZD5"}},
        {"[底稿名称] <> 'ZD1' and mbid='002'", {"ZD3"}},
        {"科目名称 like '应_账款'", {"ZD1", "ZD4"}},
    };
    jet::Table t(db);
    t.open("科目底稿对应表");
    t.set_filtered(true);
    for (const auto& c : cases) {
        t.set_filter(c.filter);
        EXPECT_EQ(column(t, "底稿名称"), c.expected) << c.filter;
        // record_count counts only the rows that pass the filter.
        EXPECT_EQ(t.record_count(), c.expected.size()) << c.filter;
    }
}

TEST_F(TableTest, FilterTakesEffectOnlyWhileFiltered) {
    jet::Table t(db);
    t.open("科目底稿对应表");
    t.set_filter("mbid='002'");
    // A filter that is set but not switched on leaves all 5 rows visible.
    EXPECT_EQ(t.record_count(), 5u);
    t.set_filtered(true);
    EXPECT_EQ(column(t, "底稿名称"), std::vector<std::string>{"ZD3"});
    t.set_filtered(false);
    EXPECT_EQ(t.record_count(), 5u);
    // A bad field name or an unterminated quote is rejected when the filter is set, not when rows
    // are read.
    EXPECT_THROW(t.set_filter("nosuch='1'"), jet::Error);
    EXPECT_THROW(t.set_filter("mbid='1"), jet::Error);
}

TEST_F(TableTest, SortIsStableOverSeveralKeys) {
    jet::Table t(db);
    t.open("科目底稿对应表");
    // Ascending on 顺序号, the null comes first. The 1s are split by mbid (ZD4 with 001 before ZD3
    // with 002), and the 3s, tied on both keys, keep table order, giving ZD1 before ZD5.
    t.set_sort("顺序号,mbid");
    // null first; ties keep the table's order
    EXPECT_EQ(column(t, "底稿名称"), (std::vector<std::string>{"ZD2", "ZD4", "ZD3", "ZD1", "ZD5"}));
    // Descending puts the null last. Ties still keep table order, so ZD1 precedes ZD5 and ZD3
    // precedes ZD4.
    t.set_sort("顺序号 DESC");
    EXPECT_EQ(column(t, "底稿名称"), (std::vector<std::string>{"ZD1", "ZD5", "ZD3", "ZD4", "ZD2"}));
    // An empty sort restores the table's own order.
    t.set_sort("");
    EXPECT_EQ(column(t, "底稿名称"), (std::vector<std::string>{"ZD1", "ZD2", "ZD3", "ZD4", "ZD5"}));
}

TEST_F(TableTest, AppendEditPostAndDeleteWriteThrough) {
    jet::Table t(db);
    t.open("科目底稿对应表");
    t.set_filter("mbid='001'");
    t.set_filtered(true);
    t.append();
    t.set("mbid", "001");
    t.set("科目名称", "存货");
    t.set("底稿名称", "ZD6");
    t.post();
    // The appended row passes the filter and stays current after post().
    EXPECT_EQ(t.as_string("底稿名称"), "ZD6");  // the new row is current
    t.first();
    t.edit();
    t.set("底稿名称", "ZD1a");
    t.post();
    t.next();
    // After first() and next(), the current row is ZD2. Deleting it moves to the next visible row,
    // ZD4. The appended row is written last in the table.
    t.delete_record();  // ZD2
    EXPECT_EQ(t.as_string("底稿名称"), "ZD4");
    EXPECT_EQ(rows(db, "select 底稿名称 from 科目底稿对应表"), (std::vector<std::string>{"ZD1a", "ZD3", "ZD4", "ZD5", "ZD6"}));
    t.first();
    t.edit();
    t.set("底稿名称", "dropped");
    // cancel() drops the pending change and the current row shows its stored value again.
    t.cancel();
    EXPECT_EQ(t.as_string("底稿名称"), "ZD1a");
    EXPECT_THROW(t.set("底稿名称", "x"), jet::Error);  // not in edit mode
}

TEST_F(TableTest, RowsAreEditableByKey) {
    jet::Table t(db);
    t.open("科目底稿对应表");
    // move_to counts from zero, so 2 is the third row, ZD3.
    t.move_to(2);
    long long key = t.key();
    t.set_sort("科目名称");
    // The key survives a re-sort, and locate_key finds the same row at its new place.
    ASSERT_TRUE(t.locate_key(key));
    EXPECT_EQ(t.as_string("底稿名称"), "ZD3");
    t.edit();
    t.set("顺序号", 7);
    // Moving off an edited row posts it, which the select through the connection confirms.
    t.move_to(0);  // moving posts the edit
    EXPECT_EQ(rows(db, "select 顺序号 from 科目底稿对应表 where 底稿名称='ZD3'"), std::vector<std::string>{"7"});
}

TEST_F(TableTest, FieldKindsAndSizes) {
    struct Expect {
        const char* name;
        jet::FieldKind kind;
        int size;
    };
    using K = jet::FieldKind;
    // Aliases fold into one kind: VARCHAR and CHAR to Text, LONGTEXT to Memo, LONG to Integer,
    // FLOAT to Double, REAL to Single, MONEY to Currency, DATE to DateTime, BIT to Boolean. Size
    // is set only for text, and TEXT with no length gets 255.
    const Expect expected[] = {
        {"ID", K::AutoNumber, 0}, {"t", K::Text, 30},     {"v", K::Text, 8},       {"c", K::Text, 2},
        {"m", K::Memo, 0},        {"lt", K::Memo, 0},     {"i", K::Integer, 0},    {"l", K::Integer, 0},
        {"s", K::SmallInt, 0},    {"byt", K::Byte, 0},     {"d", K::Double, 0},     {"f", K::Double, 0},
        {"sg", K::Single, 0},     {"r", K::Single, 0},    {"cur", K::Currency, 0}, {"mo", K::Currency, 0},
        {"dt", K::DateTime, 0},   {"da", K::DateTime, 0}, {"yn", K::Boolean, 0},   {"bt", K::Boolean, 0},
        {"t2", K::Text, 255},
    };
    jet::Table t(db);
    t.open("kinds");
    const auto& fields = t.fields();
    ASSERT_EQ(fields.size(), std::size(expected));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].name, expected[i].name);
        EXPECT_EQ(fields[i].kind, expected[i].kind) << expected[i].name;
        EXPECT_EQ(fields[i].size, expected[i].size) << expected[i].name;
    }
    // A query over the table reports the same kinds.
    jet::Query q(db);
    q.add("select ID, t, dt, yn from kinds");
    q.open();
    auto qf = q.fields();
    EXPECT_EQ(qf[0].kind, K::AutoNumber);
    EXPECT_EQ(qf[1].size, 30);
    EXPECT_EQ(qf[2].kind, K::DateTime);
    EXPECT_EQ(qf[3].kind, K::Boolean);
}

TEST_F(TableTest, YesNoDefaultsFalseAndAutonumbersAreNeverReused) {
    // The three inserts get IDs 1 to 3. After 3 is deleted, the next append gets 4, not 3.
    for (int i = 0; i < 3; ++i) db.execute("insert into kinds (t) values ('x')");
    db.execute("delete from kinds where ID=3");
    jet::Table t(db);
    t.open("kinds");
    t.append();
    t.set("t", "y");
    // Text given to a DATETIME field is stored as a date and reads back with the Date kind.
    t.set("dt", "2012-03-05");
    t.post();
    EXPECT_EQ(t.as_integer("ID"), 4);
    EXPECT_FALSE(t.as_boolean("yn"));
    EXPECT_EQ(t.field("dt").kind(), jet::Value::Kind::Date);
    EXPECT_EQ(t.as_string("dt"), "2012-03-05");
    EXPECT_EQ(rows(db, "select ID, yn, bt from kinds"), (std::vector<std::string>{"1|False|False", "2|False|False", "4|False|False"}));
    // Yes/no fields default to false and refuse null.
    EXPECT_THROW(db.execute("update kinds set yn=null"), jet::Error);
}

}  // namespace
