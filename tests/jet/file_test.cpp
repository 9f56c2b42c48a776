// Database files: creation from a script, compaction, two writers at once,
// bulk appends.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "child_program.h"
#include "support.h"

namespace {

using jet_test::rows;

std::string bytes_of(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A table a of long texts, rows of them, and the file closed again.
void make_filled(const std::filesystem::path& file, int rows, char fill) {
    jet::create_database_from_script(file, "create table a (x TEXT(200))");
    jet::Connection c;
    c.open("Data Source=" + file.string());
    jet::Appender app(c, "a", {"x"});
    for (int i = 0; i < rows; ++i) {
        jet::Value v(std::string(150, fill));
        app.append(std::span(&v, 1));
    }
    app.finish();
}

TEST(DatabaseFile, ScriptStatementsEndAtSemicolonLines) {
    jet_test::ScratchDir dir;
    auto file = dir.path() / "MB.DAT";
    jet::create_database_from_script(file,
                                     "-- the template\n"
                                     "create table a (\n  x TEXT(5),\n  y INTEGER\n)\n;\n"
                                     "insert into a values ('p;q', 1);\n"
                                     "insert into a values ('r', 2)\n");
    jet::Connection c;
    c.open("Data Source=" + file.string());
    EXPECT_EQ(rows(c, "select x, y from a"), (std::vector<std::string>{"p;q|1", "r|2"}));
}

TEST(DatabaseFile, AFailingScriptLeavesNoFileAndKeepsTheOldOne) {
    jet_test::ScratchDir dir;
    auto file = dir.path() / "MB.DAT";
    jet::create_database_from_script(file, "create table old (x INTEGER)");
    std::string before = bytes_of(file);
    try {
        jet::create_database_from_script(file, "create table a (x INTEGER);\ncreate table a (y INTEGER);\n");
        ADD_FAILURE() << "a failing script succeeded";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.statement(), "create table a (y INTEGER)");
    }
    EXPECT_EQ(bytes_of(file), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(DatabaseFile, CreateRefusesAnExistingFile) {
    jet_test::ScratchDir dir;
    auto file = dir.path() / "new.mdb";
    jet::create_database(file);
    jet::Connection c;
    c.open("Data Source=" + file.string());
    EXPECT_TRUE(c.table_names().empty());
    EXPECT_THROW(jet::create_database(file), jet::Error);
}

TEST(Compact, WritesACompactCopyInPlace) {
    jet_test::ScratchDir dir;
    auto file = dir.path() / "mb.dat";
    make_filled(file, 2000, 'x');
    {
        jet::Connection c;
        c.open("Data Source=" + file.string());
        c.execute("delete from a where len(x) > 10");
        c.execute("insert into a (x) values ('kept')");
    }
    auto before = std::filesystem::file_size(file);
    jet::compact_database(file);
    EXPECT_LT(std::filesystem::file_size(file), before);
    jet::Connection c;
    c.open("Data Source=" + file.string());
    EXPECT_EQ(rows(c, "select x from a"), std::vector<std::string>{"kept"});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);  // the file, -wal, -shm
}

TEST(Compact, TheOriginalStaysWhenTheCopyFails) {
    jet_test::ScratchDir dir;
    auto file = dir.path() / "mb.dat";
    make_filled(file, 200, 'y');
    // Damage a page inside the table: the copy cannot be read.
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(3 * 4096 + 100);
        std::string junk(2000, '\xA5');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    std::string before = bytes_of(file);
    EXPECT_THROW(jet::compact_database(file), jet::Error);
    EXPECT_EQ(bytes_of(file), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    // A file that is no database at all stays as it is too.
    auto text = dir.path() / "notes.dat";
    std::ofstream(text) << "not a database";
    EXPECT_THROW(jet::compact_database(text), jet::Error);
    EXPECT_EQ(bytes_of(text), "not a database");
    EXPECT_THROW(jet::compact_database(dir.path() / "missing.dat"), jet::Error);
}

TEST(Compact, RefusesAFileThatIsOpen) {
    jet_test::ScratchDir dir;
    auto file = dir.path() / "mb.dat";
    jet::Connection c = jet_test::make_database(file, "create table a (x INTEGER)");
    c.execute("insert into a (x) values (1)");
    std::string before = bytes_of(file);
    EXPECT_THROW(jet::compact_database(file), jet::Error);
    EXPECT_EQ(bytes_of(file), before);
    EXPECT_EQ(rows(c, "select x from a"), std::vector<std::string>{"1"});
}

// A copy taken while a writer holds the file has the writer's last commit,
// which a byte copy of the main file alone would miss.
TEST(Copy, CopiesWhatIsCommittedWhileTheSourceIsOpen) {
    jet_test::ScratchDir dir;
    jet::Connection c = jet_test::make_database(dir.path() / "dg.mdb", "create table a (x INTEGER)");
    c.execute("insert into a (x) values (1)");
    jet::copy_database(dir.path() / "dg.mdb", dir.path() / "mb.dat");
    jet::Connection copy;
    copy.open("Data Source=" + (dir.path() / "mb.dat").string());
    EXPECT_EQ(rows(copy, "select x from a"), std::vector<std::string>{"1"});
    // The copy cannot replace a file that is open.
    c.execute("insert into a (x) values (2)");
    EXPECT_THROW(jet::copy_database(dir.path() / "dg.mdb", dir.path() / "mb.dat"), jet::Error);
    EXPECT_EQ(rows(copy, "select x from a"), std::vector<std::string>{"1"});
    copy.close();
    jet::copy_database(dir.path() / "dg.mdb", dir.path() / "mb.dat");
    copy.open("Data Source=" + (dir.path() / "mb.dat").string());
    EXPECT_EQ(rows(copy, "select x from a"), (std::vector<std::string>{"1", "2"}));
}

TEST(Concurrency, TwoProcessesAppendingAtOnceLoseNoRow) {
    jet_test::ScratchDir dir;
    auto file = dir.path() / "dg.mdb";
    jet::create_database_from_script(file, "create table w (id COUNTER, tag TEXT(5), n INTEGER)");
    constexpr int per_writer = 400;
    std::vector<pid_t> children;
    for (const char* tag : {"A", "B"}) {
        pid_t pid = fork();
        if (pid == 0) {
            execl(JET_APPEND_WRITER, JET_APPEND_WRITER, file.c_str(), tag, std::to_string(per_writer).c_str(), nullptr);
            _exit(127);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    jet::Connection c;
    c.open("Data Source=" + file.string());
    EXPECT_EQ(rows(c, "select count(*), count(distinct id), max(id) from w"), std::vector<std::string>{"800|800|800"});
    EXPECT_EQ(rows(c, "select tag, count(*), count(distinct n) from w group by tag"),
              (std::vector<std::string>{"A|400|400", "B|400|400"}));
}

// Another program opens, reads and writes the file while an import holds
// it: it reads what was committed, and its write waits for the import's
// commit instead of failing. A file an older program holds in rollback mode
// makes the opening wait the same way.
TEST(Concurrency, AnotherProgramWorksOnDuringAnImport) {
    for (const char* mode : {"bulk", "rollback"}) {
        jet_test::ScratchDir dir;
        const auto file = dir.path() / "dg.mdb";
        jet::create_database_from_script(file, "create table w (id COUNTER, tag TEXT(5), n INTEGER);\n"
                                               "insert into w (tag, n) values ('old', 0)");
        test_support::ChildProgram loader({JET_BULK_LOADER, file.string(), mode, "20000"});
        ASSERT_EQ(loader.read_line(), "loading") << mode;
        jet::Connection other;
        if (std::string_view(mode) == "bulk") {
            ASSERT_NO_THROW(other.open("Data Source=" + file.string())) << mode;
            EXPECT_EQ(rows(other, "select tag, count(*) from w group by tag"), std::vector<std::string>{"old|1"});
            loader.send_line();
        } else {
            loader.send_line();
            ASSERT_NO_THROW(other.open("Data Source=" + file.string())) << mode;
        }
        EXPECT_NO_THROW(other.execute("insert into w (tag, n) values ('other', 1)")) << mode;
        const int status = loader.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << mode;
        EXPECT_EQ(rows(other, "select tag, count(*) from w group by tag"),
                  (std::vector<std::string>{"new|20000", "other|1"}))
            << mode;
    }
}

TEST(Appender, AppendsInOneTransaction) {
    jet_test::ScratchDir dir;
    jet::Connection c = jet_test::make_database(dir.path() / "dg.mdb",
                                                "create table 凭证表 (id COUNTER, 日期 DATETIME, 摘要 TEXT(100), 借方 DOUBLE, 抽凭标志 YESNO)");
    {
        jet::Appender dropped(c, "凭证表", {"摘要"});
        jet::Value v("lost");
        dropped.append(std::span(&v, 1));
    }  // no finish: nothing stays
    jet::Appender app(c, "凭证表", {"日期", "摘要", "借方"});
    std::vector<jet::Value> row{jet::Date{41000.5}, "收款", 12.25};
    app.append(row);
    row[2] = nullptr;
    app.append(row);
    // The same buffer with other texts: each row keeps its own.
    row[1] = "一段比前一行长得多的摘要文字";
    app.append(row);
    row[1] = "付";
    app.append(row);
    EXPECT_THROW(app.append(std::span(row).first(2)), jet::Error);
    app.finish();
    EXPECT_EQ(app.rows(), 4);
    EXPECT_EQ(rows(c, "select id, 日期, 摘要, 借方, 抽凭标志 from 凭证表"),
              (std::vector<std::string>{"1|2012-04-01 12:00:00|收款|12.25|False", "2|2012-04-01 12:00:00|收款|<null>|False",
                                        "3|2012-04-01 12:00:00|一段比前一行长得多的摘要文字|<null>|False",
                                        "4|2012-04-01 12:00:00|付|<null>|False"}));
}

}  // namespace

namespace {

// Rows enough for several batches and statements of the bulk append, their
// number a multiple of neither (the last ones go in one by one).
constexpr int kManyRows = 20001;

std::vector<jet::Value> many_row(int i) {
    return {jet::Date{41000.0 + i % 365}, "第" + std::to_string(i) + "行的摘要，长过一个短字符串", i % 3 ? jet::Value(i * 0.25) : jet::Value(),
            i % 2 == 0, static_cast<long long>(i)};
}

jet::Connection many_rows_database(const std::filesystem::path& file) {
    return jet_test::make_database(file,
                                   "create table 凭证表 (id COUNTER, 日期 DATETIME, 摘要 TEXT(100), 借方 DOUBLE, 抽凭标志 YESNO, "
                                   "序号 INTEGER NOT NULL);\n"
                                   "create index 凭证表序号 on 凭证表 (序号)");
}

const std::vector<std::string> kManyColumns = {"日期", "摘要", "借方", "抽凭标志", "序号"};

// The given values, value by value as a bulk import gives them: the first
// values values of the row (all when -1), then the row's end unless
// unended. Texts are given from one buffer that is overwritten at once:
// the append keeps its own copy.
void put_values(jet::Appender& app, const std::vector<jet::Value>& row, int values = -1, bool unended = false) {
    std::string text;
    for (std::size_t i = 0; i < (values < 0 ? row.size() : std::size_t(values)); ++i) {
        const jet::Value& value = row[i % row.size()];
        if (value.kind() != jet::Value::Kind::Text) {
            app.put(value);
            continue;
        }
        text = value.raw_text();
        app.put_text(text);
        text.assign(text.size(), '?');
    }
    if (!unended) app.end_row();
}

}  // namespace

TEST(Appender, ManyRowsLandInOrderWithTheirKinds) {
    for (const bool by_value : {false, true}) {
        SCOPED_TRACE(by_value ? "value by value" : "rows of values");
        jet_test::ScratchDir dir;
        jet::Connection c = many_rows_database(dir.path() / "dg.mdb");
        jet::Appender app(c, "凭证表", kManyColumns);
        for (int i = 0; i < kManyRows; ++i) {
            if (by_value)
                put_values(app, many_row(i));
            else
                app.append(many_row(i));
        }
        app.finish();
        EXPECT_EQ(app.rows(), kManyRows);
        jet::Query q(c);
        q.add("select * from 凭证表 order by id");
        q.open();
        int i = 0;
        for (; !q.eof(); q.next(), ++i) {
            const std::vector<jet::Value> row = many_row(i);
            ASSERT_EQ(q.as_integer("id"), i + 1);
            ASSERT_EQ(q.field("日期"), row[0]);
            ASSERT_EQ(q.field("摘要"), row[1]);
            ASSERT_EQ(q.field("借方"), row[2]);
            ASSERT_EQ(q.field("抽凭标志"), row[3]);
            ASSERT_EQ(q.field("序号"), row[4]);
        }
        EXPECT_EQ(i, kManyRows);
        // The index dropped for the load is there again.
        EXPECT_EQ(rows(c, "select name from sqlite_master where type = 'index' and tbl_name = '凭证表'"),
                  (std::vector<std::string>{"凭证表序号"}));
    }
}

// How a row is refused: by the database (a null where the table takes
// none), or by the append, for a row given value by value with a value
// short, a value over, or left without its end (found at the next row, or
// by finish()).
struct Refusal {
    const char* shows;
    const char* message;
    void (*give)(jet::Appender& app, std::vector<jet::Value> row);
};

const Refusal kRefusals[] = {
    {"refused by the database", "NOT NULL constraint failed",
     [](jet::Appender& app, std::vector<jet::Value> row) {
         row[4] = nullptr;
         app.append(std::move(row));
     }},
    {"a value short", "one value per column",
     [](jet::Appender& app, std::vector<jet::Value> row) { put_values(app, row, int(row.size()) - 1); }},
    {"a value over", "one value per column",
     [](jet::Appender& app, std::vector<jet::Value> row) { put_values(app, row, int(row.size()) + 1); }},
    {"not ended", "one value per column",
     [](jet::Appender& app, std::vector<jet::Value> row) { put_values(app, row, 3, true); }},
};

// A refused row fails the append with its message wherever it stands
// (first row, inside a statement of many rows, at a batch boundary, among
// the last rows going in one by one), the append cannot be finished after
// it, and none of its rows stays.
TEST(Appender, ARefusedRowFailsTheWholeAppendWithItsMessage) {
    for (const Refusal& refusal : kRefusals) {
        for (const int refused : {0, 100, 8191, 8192 + 70, kManyRows - 1}) {
            SCOPED_TRACE(std::string(refusal.shows) + " at " + std::to_string(refused));
            jet_test::ScratchDir dir;
            jet::Connection c = many_rows_database(dir.path() / "dg.mdb");
            {
                jet::Appender app(c, "凭证表", kManyColumns);
                std::string message;
                try {
                    for (int i = 0; i < kManyRows; ++i) {
                        if (i == refused)
                            refusal.give(app, many_row(i));
                        else
                            app.append(many_row(i));
                    }
                    app.finish();
                } catch (const jet::Error& e) {
                    message = e.message();
                }
                EXPECT_NE(message.find(refusal.message), std::string::npos) << message;
                EXPECT_THROW(app.finish(), jet::Error);
                EXPECT_THROW(app.put(1), jet::Error);
            }
            EXPECT_EQ(rows(c, "select count(*) from 凭证表"), (std::vector<std::string>{"0"}));
            EXPECT_EQ(rows(c, "select name from sqlite_master where type = 'index' and tbl_name = '凭证表'"),
                      (std::vector<std::string>{"凭证表序号"}));
            // The connection is free for the next work.
            c.execute("insert into 凭证表 (序号) values (1)");
            EXPECT_EQ(rows(c, "select count(*) from 凭证表"), (std::vector<std::string>{"1"}));
        }
    }
}
