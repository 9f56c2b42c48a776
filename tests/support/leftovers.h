#pragma once
// Temporary files as a save killed before its rename leaves them, for the
// tests of every layer that saves: the name os::temp_beside gives, written
// by a process that has ended (or one still running), and the user's own
// files that look alike and must stay.

#include "os/os.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace test_support {

// The id of a process that has ended: a child that exits at once, reaped.
inline pid_t ended_process() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// The temporary name a save of file by process pid would take, with a
// library's ending (".Ab12cD", "-wal", ...) when given. It is taken for the
// file's name in a folder that does not exist, since taking it beside file
// would remove the leftovers a test has already written there.
inline std::filesystem::path leftover_of(const std::filesystem::path& file, pid_t pid, const std::string& ending = "") {
    std::string name = os::temp_beside(std::filesystem::path("/nonexistent") / file.filename()).filename().string();
    const std::string ours = "-" + std::to_string(getpid()) + "-";
    name.replace(name.find(ours), ours.size(), "-" + std::to_string(pid) + "-");
    return file.parent_path() / (name + ending);
}

inline void write_file(const std::filesystem::path& path, const std::string& text = "partial") {
    std::ofstream(path, std::ios::binary) << text;
}

// Files beside 报表.xlsx that are the user's though they look like a save's
// temporary files (numbered copies, backups, an editor's lock): each stays
// whatever is saved beside it.
inline std::vector<std::string> users_look_alikes(const std::string& file) {
    return {file + ".~1", file + ".~2025", file + ".~20240301.backup", file + ".~3.bak123", file + ".~99.abcdef",
            "." + file + ".copy-Ab12Cd", ".~lock." + file + "#"};
}

}  // namespace test_support
