// The table cursors' filters and sorts that the system sets, in the ADO
// grammar, on the shipped project database with the sample project: each
// is accepted and shows the rows the equivalent SQL condition selects.
#include "corpus.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* use;
    const char* table;
    const char* filter;  // as the code sets it
    const char* sort;
    const char* where;   // the same condition in SQL
};

const Case cases[] = {
    {"long names: the project's accounts", "DG7", "xmid='0001'", "顺序号,代码", "xmid='0001'"},
    {"mapping look-up and mapping dialog grid", "项目对应关系", "xmid='0001'", "代码", "xmid='0001'"},
    {"cash-flow mapping grid", "现金流对应关系", "xmid='0001'", "代码", "xmid='0001'"},
    {"template grid: the project's set", "科目底稿对应表", "mbid='001'", "底稿名称", "mbid='001'"},
    {"template grid: keyword filter", "科目底稿对应表", "科目名称  like '%应收账款%'and (mbid='001')", "",
     "科目名称 like '%应收账款%' and mbid='001'"},
    {"template grid: keyword filter on Enter with no keyword", "科目底稿对应表", "科目名称  like '%%'and (mbid='001')", "",
     "科目名称 like '%' and mbid='001'"},
    {"template grid: rows like the current account", "科目底稿对应表",
     "(科目名称  like '%银%')  or  (科目名称  like '%行%') or (科目名称  like '%存%')", "",
     "科目名称 like '%银%' or 科目名称 like '%行%' or 科目名称 like '%存%'"},
    {"item numbering: items by account and type", "dxnxmyeb", "", "科目编号,核算项目类型编号", "1=1"},
    {"line matching: lines still to match", "凭证表", "判断依据='1'", "全凭证号", "判断依据='1'"},
};

TEST(TableCursor, FiltersAndSortsOfTheSystemShowTheRowsOfTheirCondition) {
    corpus::ScratchDir dir;
    jet::Connection c = corpus::open(corpus::sample_copy(corpus::Database::Project, dir.path()));
    for (const Case& k : cases) {
        jet::Query q(c);
        q.add(std::string("select count(*) as n from ") + k.table + " where " + k.where);
        q.open();
        const long long expected = q.as_integer("n");
        EXPECT_GT(expected, 0) << k.use << ": the sample has no such row";

        jet::Table t(c);
        t.open(k.table);
        t.set_sort(k.sort);
        t.set_filter(k.filter);
        t.set_filtered(*k.filter != '\0');
        EXPECT_EQ(static_cast<long long>(t.record_count()), expected) << k.use;
    }
}

TEST(TableCursor, RegistryRowOfTheProjectMemo) {
    corpus::ScratchDir dir;
    jet::Connection c = corpus::open(corpus::sample_copy(corpus::Database::Registry, dir.path()));
    jet::Table t(c);
    t.open("底稿单位");
    t.set_filter("xmid='0002'");
    t.set_filtered(true);
    ASSERT_EQ(t.record_count(), 1u);
    t.edit();
    t.set("项目备注", "第一行\r\n第二行");
    t.post();
    jet::Query q(c);
    q.add("select 项目备注 from 底稿单位 where xmid='0002'");
    q.open();
    EXPECT_EQ(q.as_string("项目备注"), "第一行\r\n第二行");
}

}  // namespace
