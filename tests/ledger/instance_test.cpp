// The program itself: a second start ends at once, before any window.

#include <gtest/gtest.h>

#include "os/os.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs ledgerscope to its end with a Qt platform that cannot start: a start
// that goes past the instance check fails there instead of showing a window.
int run_ledgerscope() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!std::string(*e).starts_with("QT_QPA_PLATFORM=")) env.emplace_back(*e);
    env.emplace_back("QT_QPA_PLATFORM=no-such-platform");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = LEDGERSCOPE;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", 0, 0);
    const int spawned = posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

class LedgerSingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        runtime = fs::temp_directory_path() / ("ledgerscope-instance-" + std::to_string(::getpid()));
        fs::create_directories(runtime);
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) saved = old;
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    void TearDown() override {
        if (saved.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        fs::remove_all(runtime);
    }
    fs::path runtime;
    std::string saved;
};

TEST_F(LedgerSingleInstance, ASecondStartEndsAtOnceWithoutAWindow) {
    const auto running = os::InstanceLock::try_acquire("one");
    ASSERT_TRUE(running);
    const int status = run_ledgerscope();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(LedgerSingleInstance, AFirstStartGoesOnToItsWindow) {
    const int status = run_ledgerscope();
    // It got as far as the window system, which this test denies it.
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
