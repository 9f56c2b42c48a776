// The temporary files of saves: a name no user file takes, and a clean-up
// that removes only the leftovers of our own writes whose process has
// ended, never the user's files beside them.

#include "../support/leftovers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace {

namespace fs = std::filesystem;
using namespace test_support;

class TempFiles : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("temp-files-test-" + std::to_string(getpid()));
    fs::path file = dir / "报表.xlsx";

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        write_file(file, "the workbook");
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (auto& entry : fs::directory_iterator(dir)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
};

TEST_F(TempFiles, ANameBesideTheFileThatSaysWhichProcessWroteIt) {
    const fs::path temp = os::temp_beside(file);
    EXPECT_EQ(temp.parent_path(), dir);
    const std::regex form("\\.~wpf-[0-9a-f]{8}-" + std::to_string(getpid()) + "-[0-9a-f]{16}\\.报表\\.xlsx\\.tmp");
    EXPECT_TRUE(std::regex_match(temp.filename().string(), form)) << temp;
    EXPECT_NE(os::temp_beside(file), temp);
    EXPECT_EQ(os::temp_beside("dg.mdb").parent_path(), fs::path());
}

TEST_F(TempFiles, OnlyLeftoversOfEndedProcessesAreRemovedAndNothingTheUserKeeps) {
    const pid_t ended = ended_process();
    const fs::path other_leftover = leftover_of(dir / "其他.xlsx", ended);
    std::string foreign = leftover_of(file, ended).filename().string();
    const auto host = foreign.find('-') + 1;
    foreign.replace(host, 8, foreign.compare(host, 8, "00000000") == 0 ? "ffffffff" : "00000000");

    const std::vector<fs::path> removed = {
        leftover_of(file, ended),           // a save killed before its rename
        leftover_of(file, ended, ".Ab12cD"),  // the zip library's file under it
        leftover_of(file, ended, "-wal"),     // a database's log
    };
    std::vector<fs::path> kept = {
        leftover_of(file, getpid()),          // a save of this process, running
        leftover_of(file, getppid()),         // one of a process still running
        other_leftover,                       // another file's: not this save's to remove
        dir / foreign,                        // another machine's (a shared folder)
        leftover_of(file, ended, ".Ab12c"),   // an ending no library writes
        leftover_of(file, ended, ".bak"),
    };
    for (const auto& name : users_look_alikes(file.filename().string())) kept.push_back(dir / name);
    for (const auto& path : removed) write_file(path);
    for (const auto& path : kept) write_file(path);
    // Links and folders are never taken for leftovers, whatever their name.
    const fs::path link = dir / "报表.xlsx.~777", linked_leftover = leftover_of(file, ended, "-shm");
    const fs::path folder_leftover = leftover_of(file, ended, "-journal");
    fs::create_symlink(file, link);
    fs::create_symlink(file, linked_leftover);
    fs::create_directory(folder_leftover);
    kept.insert(kept.end(), {link, linked_leftover, folder_leftover});

    os::remove_save_leftovers(file);
    for (const auto& path : removed) EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
    for (const auto& path : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path;
    EXPECT_EQ(fs::file_size(file), 12u);

    // A folder's clean-up takes every file's leftovers, under the same rule.
    os::remove_save_leftovers_in(dir);
    EXPECT_FALSE(fs::exists(other_leftover));
    kept.erase(std::find(kept.begin(), kept.end(), other_leftover));
    for (const auto& path : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path;
}

TEST_F(TempFiles, ACopyWritesThroughATemporaryFileAndLeavesNone) {
    const fs::path copy = dir / "dg.mdb";
    write_file(leftover_of(copy, ended_process()));
    os::copy_file(file, copy);
    EXPECT_EQ(names(), (std::vector<std::string>{"dg.mdb", "报表.xlsx"}));
}

}  // namespace
