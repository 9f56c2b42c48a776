// The kind of a database failure, the item it names and the file it
// concerns come from SQLite's result code and the file's schema, never from
// SQLite's text.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "support.h"

namespace {

namespace fs = std::filesystem;
using Kind = os::FailureKind;

struct Caught {
    Kind kind = Kind::other;
    std::string item;
    fs::path file;
};

Caught caught(const std::function<void()>& action) {
    try {
        action();
    } catch (const jet::Error& e) {
        return {e.kind(), e.item(), e.file()};
    }
    ADD_FAILURE() << "no failure";
    return {};
}

class DatabaseFailure : public ::testing::Test {
protected:
    jet::Connection open() const {
        jet::Connection c;
        c.open("Data Source=" + file.string());
        return c;
    }

    jet_test::ScratchDir dir;
    fs::path file = dir.path() / "dg.mdb";
    jet::Connection connection = jet_test::make_database(file, "create table a (x INTEGER, y TEXT(10));\n"
                                                               "create table b (z INTEGER);");
};

TEST_F(DatabaseFailure, AStatementIsToldByTheTableOrFieldTheFileLacks) {
    const struct {
        const char* statement;
        Kind kind;
        const char* item;
    } cases[] = {
        {"select * from xjcount", Kind::no_table, "xjcount"},
        {"select a.x from a, gone where a.x = gone.x", Kind::no_table, "gone"},
        {"insert into gone values (1)", Kind::no_table, "gone"},
        {"update gone set x = 1", Kind::no_table, "gone"},
        {"delete from gone where x = 1", Kind::no_table, "gone"},
        {"select x from a where x in (select z from gone)", Kind::no_table, "gone"},
        {"select 借方 from a", Kind::no_field, "借方"},
        {"select a.nope from a", Kind::no_field, "nope"},
        {"select x from a where nope = 1", Kind::no_field, "nope"},
        {"update a set nope = 1", Kind::no_field, "nope"},
        {"insert into a (x, nope) values (1, 2)", Kind::no_field, "nope"},
        {"select x from a order by z", Kind::no_field, "z"},
        // Every name is there: the statement is wrong in another way.
        {"select x from a where x in (select x, y from a)", Kind::other, ""},
        // A number where the statement needs one.
        {"select top 'zehn' x from a", Kind::bad_number, "zehn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        const Caught failure = caught([&] { connection.execute(c.statement); });
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.item, c.item);
    }
}

TEST_F(DatabaseFailure, TheNamesAStatementGivesItsColumnsAreNoMissingFields) {
    jet::Query q(connection);
    q.add("select x + 1 as next, y from a order by next");
    EXPECT_NO_THROW(q.open());
}

TEST_F(DatabaseFailure, TablesOpenedByNameAreToldAsMissingTables) {
    jet::Table table(connection);
    const Caught opened = caught([&] { table.open("凭证表"); });
    EXPECT_EQ(opened.kind, Kind::no_table);
    EXPECT_EQ(opened.item, "凭证表");
    const Caught listed = caught([&] { connection.fields("凭证表"); });
    EXPECT_EQ(listed.kind, Kind::no_table);
    EXPECT_EQ(listed.item, "凭证表");
}

TEST_F(DatabaseFailure, AWriterWaitingInVainIsBusy) {
    jet::Connection other = open();
    jet::Transaction writing(other);
    other.execute("insert into b values (1)");
    connection.set_busy_timeout(0);
    const Caught failure = caught([&] { connection.execute("insert into b values (2)"); });
    EXPECT_EQ(failure.kind, Kind::busy);
    EXPECT_EQ(fs::canonical(failure.file), fs::canonical(file));
}

TEST_F(DatabaseFailure, FilesThatAreNoDatabaseOrAreGoneNameThemselves) {
    const fs::path garbage = dir.path() / "junk.mdb";
    std::ofstream(garbage, std::ios::binary) << "these bytes are no database at all, not even close to one";
    const Caught damaged = caught([&] { jet::Connection().open("Data Source=" + garbage.string()); });
    EXPECT_EQ(damaged.kind, Kind::damaged);
    EXPECT_EQ(fs::canonical(damaged.file), fs::canonical(garbage));

    const fs::path gone = dir.path() / "gone.mdb";
    const Caught missing = caught([&] { jet::Connection().open("Data Source=" + gone.string()); });
    EXPECT_EQ(missing.kind, Kind::missing);
    EXPECT_EQ(missing.file, gone);

    const Caught copied = caught([&] { jet::copy_database(gone, dir.path() / "copy.mdb"); });
    EXPECT_EQ(copied.kind, Kind::missing);
    EXPECT_EQ(copied.file, gone);

    const Caught created = caught([&] { jet::create_database(file); });
    EXPECT_EQ(created.kind, Kind::exists);
    EXPECT_EQ(created.file, file);
}

TEST_F(DatabaseFailure, AClosedConnectionIsNotOpen) {
    connection.close();
    EXPECT_EQ(caught([&] { connection.execute("select x from a"); }).kind, Kind::not_open);
}

}  // namespace
