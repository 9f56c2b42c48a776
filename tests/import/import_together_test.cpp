// A balance table and its vouchers go in as one import: a failure or a crash
// anywhere in it leaves the project's database as it was, byte for byte,
// and the user is told that only when it is true.

#include "child_program.h"
#include "import_fixture.h"

#include <sqlite3.h>
#include <signal.h>

#include <memory>
#include <optional>
#include <set>

namespace {

using namespace import_test;
using engine::DGImport;

const Row kVoucherHeader = {T("日期"), T("凭证类型"), T("凭证号"), T("摘要"),  T("科目代码"),
                            T("科目名称"), T("借方"),   T("贷方"),   T("对方科目")};

// Books told apart by their tag: accounts 1001 upward, one voucher line on
// each of ten of them.
std::vector<Row> balance_rows(const std::string& tag, int accounts) {
    std::vector<Row> rows = {kSevenHeader};
    for (int i = 0; i < accounts; ++i)
        rows.push_back({T(std::to_string(1001 + i)), T(tag + "科目" + std::to_string(i)), T("借"), N(i + 1), N(0), N(0),
                        N(i + 1)});
    return rows;
}

std::vector<Row> voucher_rows(const std::string& tag) {
    std::vector<Row> rows = {kVoucherHeader};
    for (int i = 0; i < 10; ++i)
        rows.push_back({D(2023, 3, i + 1), T("记"), T(std::to_string(i + 1)), T(tag + "摘要"),
                        T(std::to_string(1001 + i)), T(tag + "科目" + std::to_string(i)), N(10 * (i + 1)), E, T("")});
    return rows;
}

// Statements outside the layer's dialect (triggers), on a file of its own.
void raw_sql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

std::string integrity(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    std::string result;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

class ImportTogether : public ImportTest {
protected:
    // A workbook of its own, active, holding the books.
    void books(const std::string& tag, int accounts = 10) {
        book = &app.workbooks().add();
        lay_out("科目表样7列", balance_rows(tag, accounts));
        lay_out("凭证表", voucher_rows(tag));
    }

    bool import_both() {
        DGImport importer(project, &app);
        const bool done = importer.ImportWithVouchers(DGImport::Balance::seven_column);
        project = importer.GetProject();
        return done;
    }

    // What the project holds: the balance table, the vouchers, the mapping.
    std::vector<std::string> contents() const {
        std::vector<std::string> out = rows("select 代码, 科目名称, 期末, 长科目名 from DG7 order by 代码");
        for (const std::string& r : rows("select 科目编码, 摘要, 借方, 一级名称, 全凭证号 from 凭证表 order by 凭证编号"))
            out.push_back(r);
        for (const std::string& r : rows("select 代码, 科目名称 from 项目对应关系 order by 代码")) out.push_back(r);
        return out;
    }
};

TEST_F(ImportTogether, BothSheetsLandTogether) {
    books("旧");
    ASSERT_TRUE(import_both());
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(rows("select count(*) from DG7"), std::vector<std::string>{"10"});
    EXPECT_EQ(rows("select 科目编码, 一级名称, 全凭证号 from 凭证表 where 凭证编号='3'"),
              std::vector<std::string>{"1003|旧科目2| 2023_ 3_记3"});
    EXPECT_EQ(kmlen_stored(), "4");
}

struct FailureCase {
    const char* shows;
    int accounts;             // of the new books
    std::string trigger;      // put on the database before the import
    bool held;                // another program writes the file the whole time
    const char* first_shown;  // how the first message begins
    std::string last_shown = kNotImported;  // how the last one begins
};

TEST_F(ImportTogether, AFailureAnywhereLeavesTheDatabaseByteForByteAsItWas) {
    books("旧");
    ASSERT_TRUE(import_both());
    const std::string imported = read_file(db);
    const FailureCase cases[] = {
        {"no first-level length", 2, "", false, kNoKmlen},
        {"a statement of the runner fails",
         10,
         "INSERT INTO dxnxmyeb (科目编号) VALUES ('1001');"
         "CREATE TRIGGER refuse BEFORE DELETE ON dxnxmyeb BEGIN SELECT RAISE(ABORT, 'refused'); END",
         false,
         "error:"},
        {"a statement of the mapping fails",
         10,
         "CREATE TRIGGER refuse BEFORE INSERT ON 项目对应关系 BEGIN SELECT RAISE(ABORT, 'refused'); END",
         false,
         kNotImported},
        {"a voucher line is refused",
         10,
         "CREATE TRIGGER refuse BEFORE INSERT ON 凭证表 BEGIN SELECT RAISE(ABORT, 'refused'); END",
         false,
         kNotImported},
        // In Chinese, naming the project, the database's own text in the trace.
        {"another program holds the database", 10, "", true, kNotImported,
         std::string(kNotImported) + "\n\r项目“甲公司审计”的数据库正被其他程序使用，请稍后再试。"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.shows);
        write_file(db, imported);
        if (!c.trigger.empty()) raw_sql(db, c.trigger);
        const std::vector<std::string> before_rows = contents();
        const std::string before = read_file(db);
        messages->clear_log();
        books("新", c.accounts);
        {
            jet::Connection other;
            std::optional<jet::Transaction> writing;
            if (c.held) {
                other.open("Data Source=" + jet::connection_value(db.string()));
                writing.emplace(other);
            }
            DGImport importer(project, &app);
            // The program goes on writing longer than the import waits.
            importer.CON().set_busy_timeout(50);
            EXPECT_FALSE(importer.ImportWithVouchers(DGImport::Balance::seven_column));
            project = importer.GetProject();
        }
        const std::vector<std::string> told = shown();
        ASSERT_FALSE(told.empty());
        EXPECT_TRUE(told.front().starts_with(c.first_shown)) << told.front();
        EXPECT_TRUE(told.back().starts_with(c.last_shown)) << told.back();
        EXPECT_TRUE(read_file(db) == before) << "dg.mdb changed";
        EXPECT_EQ(contents(), before_rows);
        EXPECT_EQ(project.kmlen, 4);
    }
}

// The import as its own program, killed at a chosen statement: before the
// balance table is in, between the balance table and the vouchers, and with
// everything written but not committed. The old books stay, byte for byte.
TEST_F(ImportTogether, AnImportKilledAnywhereLeavesTheOldBooks) {
    books("旧");
    ASSERT_TRUE(import_both());
    const std::vector<std::string> old_contents = contents();
    const std::string old_bytes = read_file(db);
    books("新");
    const fs::path workbook = home / "新.xlsx";
    book->save_as(workbook);
    for (const char* statement : {"INSERT INTO \"DG7\"", "INSERT INTO \"凭证表\"", "COMMIT"}) {
        SCOPED_TRACE(statement);
        const int status = test_support::ChildProgram({IMPORT_CHILD, home, workbook, statement}).wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the import ran to its end";
        EXPECT_TRUE(read_file(db) == old_bytes) << "dg.mdb changed";
        EXPECT_EQ(contents(), old_contents);
        EXPECT_EQ(integrity(db), "ok");
        EXPECT_EQ(kmlen_stored(), "4");
    }
    // Not killed, the same program imports the new books.
    const int status = test_support::ChildProgram({IMPORT_CHILD, home, workbook, "no such statement"}).wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(rows("select 科目名称 from DG7 where 代码='1003'"), std::vector<std::string>{"新科目2"});
    EXPECT_EQ(rows("select 摘要 from 凭证表 where 凭证编号='3'"), std::vector<std::string>{"新摘要"});
}

// Two programs import other books into one project at once: the second
// waits for the first, and the project holds one whole set of books.
TEST_F(ImportTogether, TwoImportsAtOnceLeaveOneWholeSetOfBooks) {
    std::vector<fs::path> workbooks;
    for (const char* tag : {"甲", "乙"}) {
        books(tag);
        workbooks.push_back(home / (std::string(tag) + ".xlsx"));
        book->save_as(workbooks.back());
    }
    std::vector<std::unique_ptr<test_support::ChildProgram>> children;
    for (const fs::path& workbook : workbooks)
        children.push_back(std::make_unique<test_support::ChildProgram>(
            std::vector<std::string>{IMPORT_CHILD, home, workbook, "no such statement"}));
    for (const auto& child : children) {
        const int status = child->wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an import failed";
    }
    // The tag of every name and description: one set of books only.
    std::set<std::string> tags;
    for (const std::string& name : rows("select left(科目名称, 1) from DG7 union select left(摘要, 1) from 凭证表"))
        tags.insert(name);
    EXPECT_EQ(tags.size(), 1u);
    EXPECT_EQ(rows("select count(*) from DG7"), std::vector<std::string>{"10"});
    EXPECT_EQ(rows("select count(*) from 凭证表"), std::vector<std::string>{"10"});
}

}  // namespace
