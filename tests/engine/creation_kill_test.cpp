// Crash safety of project creation: a second program creating a project is
// killed at a chosen point; the project list and the project folder must
// stay sound, and the name usable.

#include "engine/project_registry.h"
#include "engine_fixture.h"

#include <sqlite3.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace {

using namespace engine_test;

// SQLite's own check of a database file.
std::string integrity(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        sqlite3_finalize(check);
    }
    sqlite3_close(db);
    return result;
}

class KilledCreation : public EngineTest {
protected:
    // Starts the second program creating the project name.
    pid_t start_creation(const std::string& name) {
        std::string program = CREATE_PROJECT_CHILD, folder = home.string(), project = name;
        char* argv[] = {program.data(), folder.data(), project.data(), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
        return pid;
    }

    // Waits until the program has done its first step (file exists) or has
    // ended; true when it is still running.
    static bool reaches(pid_t pid, const fs::path& file) {
        for (int i = 0; i < 3000; ++i) {
            if (fs::exists(file)) return true;
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    static void kill_now(pid_t pid) {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
    }

    std::vector<std::string> ids() const { return column(home / "dginfo.mdb", "select xmid from 底稿单位 order by xmid"); }
};

// The point: the database is copied, the row waits for the project list,
// which this program holds for writing.
TEST_F(KilledCreation, BetweenDatabaseAndRowLeavesAFolderWhoseNameCanBeTakenOver) {
    const fs::path database = home / "项目文件夹" / "甲" / "dg.mdb";
    {
        jet::Connection list;
        list.open("Data Source=" + (home / "dginfo.mdb").string() + ";");
        jet::Transaction holding(list);
        const pid_t pid = start_creation("甲");
        ASSERT_TRUE(reaches(pid, database)) << "the creation ended before its row";
        kill_now(pid);
    }
    EXPECT_TRUE(ids().empty());
    EXPECT_EQ(integrity(home / "dginfo.mdb"), "ok");
    EXPECT_EQ(integrity(database), "ok");

    // The name is not blocked: the folder is taken over once the user agrees.
    engine::DgSys registry(home);
    engine::xminfo project;
    project.xmid = registry.NewXmid();
    project.xmmc = "甲";
    project.mbid = "001";
    messages->answer_yes_no(true);
    EXPECT_TRUE(registry.CreateProject(project));
    EXPECT_EQ(ids(), std::vector<std::string>{"0001"});
    EXPECT_EQ(column(home / "dginfo.mdb", "select path from 底稿单位"),
              std::vector<std::string>{(home / "项目文件夹" / "甲").string()});
    EXPECT_EQ(integrity(database), "ok");
    EXPECT_EQ(column(database, "select count(*) as n from DG7"), std::vector<std::string>{"0"});
}

}  // namespace
