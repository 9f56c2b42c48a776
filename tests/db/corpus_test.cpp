// Every statement of the system runs on the shipped databases: it passes the
// Jet translator and SQLite accepts and executes it on a fresh copy holding
// a small sample project.
#include "corpus.h"

#include "text/text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace {

const std::filesystem::path corpus_file = std::filesystem::path(WPFORGE_SOURCE_DIR) / "tests/db/data/statements.sql";

const std::vector<corpus::Entry>& entries() {
    static const std::vector<corpus::Entry> all = corpus::read(corpus_file);
    return all;
}

bool is_select(const corpus::Entry& e) {
    std::string first = text::trim(e.lines.front());
    return text::upper_ascii(first.substr(0, 6)) == "SELECT";
}

std::string describe(const corpus::Entry& e, const std::string& sql, const jet::Error& error) {
    std::string translated;
    try {
        translated = jet::translate(sql);
    } catch (const jet::Error& t) {
        translated = "(not translated: " + t.message() + ")";
    }
    return e.name + "\n  Jet:    " + sql + "\n  SQLite: " + translated + "\n  error:  " + error.message();
}

class Statement : public testing::TestWithParam<corpus::Entry> {};

TEST_P(Statement, TranslatesAndRuns) {
    const corpus::Entry& e = GetParam();
    corpus::ScratchDir dir;
    jet::Connection c = corpus::open(corpus::sample_copy(e.database, dir.path()));
    for (const std::string& setup : e.setup) c.execute(setup);

    jet::Query q(c);
    // The runners switch parameter parsing off; statements with parameters
    // run on queries that parse them.
    q.set_param_check(!e.params.empty());
    for (const std::string& line : e.lines) q.add(line);
    try {
        for (const auto& [name, value] : e.params) q.set_param(name, value);
        if (is_select(e)) {
            q.open();
            // Reading every field of every row is what the grids do.
            for (q.first(); !q.eof(); q.next())
                for (std::size_t i = 0; i < q.fields().size(); ++i) (void)q.field(i).as_string();
        } else {
            q.exec_sql();
        }
    } catch (const jet::Error& error) {
        ADD_FAILURE() << describe(e, q.sql(), error);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, Statement, testing::ValuesIn(entries()),
                         [](const testing::TestParamInfo<corpus::Entry>& info) {
                             return corpus::test_name(info.param.name);
                         });

TEST(CorpusFile, EveryEntryHasAUniqueName) {
    std::set<std::string> seen;
    for (const corpus::Entry& e : entries()) {
        std::string name = corpus::test_name(e.name);
        EXPECT_FALSE(name.empty()) << e.name;
        EXPECT_TRUE(seen.insert(name).second) << "twice: " << e.name;
    }
}

TEST(CorpusFile, ReaderKeepsStatementLinesAndReadsMetaLines) {
    corpus::ScratchDir dir;
    const std::filesystem::path file = dir.path() / "c.sql";
    std::ofstream(file) << "-- a comment before any entry: with a colon\n"
                           "-- name: first\n"
                           "-- db: registry\n"
                           "-- param: dwmc = '  上海 '\n"
                           "-- param: d = #2013-12-31#\n"
                           "-- param: n = -4\n"
                           "-- param: x = 2.5\n"
                           "update  底稿单位 set \tdwmc=:dwmc\n"
                           " WHERE  xmid='0001' \n"
                           "\n"
                           "-- a comment after it\n"
                           "-- name: second\n"
                           "-- setup: drop table tmp_xm\n"
                           "create table tmp_xm(a char(1))\n";
    const std::vector<corpus::Entry> read = corpus::read(file);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "first");
    EXPECT_EQ(read[0].database, corpus::Database::Registry);
    EXPECT_EQ(read[0].lines, (std::vector<std::string>{"update  底稿单位 set \tdwmc=:dwmc", " WHERE  xmid='0001' "}));
    ASSERT_EQ(read[0].params.size(), 4u);
    EXPECT_EQ(read[0].params[0], (std::pair<std::string, jet::Value>{"dwmc", jet::Value("  上海 ")}));
    EXPECT_EQ(read[0].params[1].second.kind(), jet::Value::Kind::Date);
    EXPECT_EQ(read[0].params[1].second.as_string(), "2013-12-31");
    EXPECT_EQ(read[0].params[2].second, jet::Value(-4LL));
    EXPECT_EQ(read[0].params[3].second, jet::Value(2.5));
    EXPECT_EQ(read[1].database, corpus::Database::Project);
    EXPECT_EQ(read[1].setup, std::vector<std::string>{"drop table tmp_xm"});
    EXPECT_EQ(corpus::test_name("ledger: one voucher (A对应底稿)"), "ledger_one_voucher_a");
}

}  // namespace
