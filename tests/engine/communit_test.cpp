#include "engine/communit.h"

#include "engine_fixture.h"

namespace {

using namespace engine_test;

TEST(JetConnectionString, TheJetProviderTextAroundTheFile) {
    EXPECT_EQ(communit::JetConnectionString("/p/dg.mdb"),
              "Provider=Microsoft.Jet.OLEDB.4.0;User ID=admin;Jet OLEDB:Database Password=;"
              "Data Source=/p/dg.mdb;Mode=ReadWrite;Extended Properties=\"\";");
}

class Communit : public EngineTest {};

TEST_F(Communit, OpenAccessDbOpensAndKeepsTheConnectionText) {
    jet::Connection connection;
    communit::OpenAccessDb(connection, home / "MB.DAT");
    EXPECT_TRUE(connection.is_open());
    EXPECT_EQ(connection.connection_string(), communit::JetConnectionString(home / "MB.DAT"));
    // Reopening on another file closes the first.
    communit::OpenAccessDb(connection, home / "dginfo.mdb");
    EXPECT_EQ(connection.file(), home / "dginfo.mdb");
}

TEST_F(Communit, OpenAccessDbRaisesOnAMissingFileAndCreatesNothing) {
    jet::Connection connection;
    EXPECT_THROW(communit::OpenAccessDb(connection, home / "none.mdb"), jet::Error);
    EXPECT_FALSE(fs::exists(home / "none.mdb"));
}

struct FieldCase {
    const char* table;
    const char* field;
    bool found;
};

TEST_F(Communit, FieldTestsCompareTrimmedNamesExactly) {
    const FieldCase cases[] = {
        {"DG7", "ZDWIDE", true},    {"DG7", "zdwide", false},  {"DG7", " ZDWIDE ", true},
        {"DG7", "代码", true},      {"DG7", "代码 ", true},    {"DG7", "ZDWID", false},
        {"凭证表", "ZDWIDE", false}, {"没有的表", "ZDWIDE", false},
    };
    jet::Connection connection;
    communit::OpenAccessDb(connection, home / "MB.DAT");
    for (const FieldCase& c : cases) {
        EXPECT_EQ(communit::TableHasField(connection, c.table, c.field), c.found) << c.table << " " << c.field;
        if (std::string(c.table) != "DG7") continue;
        jet::Query query(connection);
        query.add("select * from DG7");
        query.open();
        EXPECT_EQ(communit::QueryHasField(query, c.field), c.found) << c.field;
    }
}

TEST_F(Communit, CopyFileShellReplacesTheTargetOrReportsFailure) {
    write_file(home / "a.txt", "new");
    write_file(home / "b.txt", "old");
    EXPECT_TRUE(communit::CopyFileShell(home / "a.txt", home / "b.txt"));
    EXPECT_EQ(read_file(home / "b.txt"), "new");
    EXPECT_FALSE(communit::CopyFileShell(home / "missing.txt", home / "b.txt"));
    EXPECT_EQ(read_file(home / "b.txt"), "new");
    EXPECT_FALSE(communit::CopyFileShell(home / "a.txt", home / "no-folder" / "b.txt"));
}

TEST_F(Communit, ShowInfoIsTheHintBox) {
    communit::ShowInfo("处理完毕！");
    ASSERT_EQ(messages->log().size(), 1u);
    EXPECT_EQ(messages->log()[0].kind, ui::Kind::info);
    EXPECT_EQ(messages->log()[0].caption, "提示");
    EXPECT_EQ(messages->log()[0].text, "处理完毕！");
}

}  // namespace
