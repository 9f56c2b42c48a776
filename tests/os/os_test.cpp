#include "os/os.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A private folder per case; the lock lives there too (XDG_RUNTIME_DIR).
class Os : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("os-test-" + std::to_string(getpid()));

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

    // Waits (up to 10 s) for a started program to leave its file.
    static bool appears(const fs::path& p) {
        for (int i = 0; i < 1000 && !fs::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fs::exists(p);
    }

    static bool no_child_left() { return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

    // Runs f in another process; its exit code.
    template <class F>
    static int in_other_process(F f) {
        const pid_t pid = fork();
        if (pid == 0) _exit(f());
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(Os, StartedProgramRunsWithItsArgumentsAsGivenAndLeavesNoChild) {
    const fs::path out = dir / "out.txt";
    // The argument reaches the program verbatim: no shell reads it.
    os::start_program("sh", {"-c", "printf '%s' \"$1\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"", "sh",
                             "a b;$(rm -rf x)'\"", out.string()});
    EXPECT_TRUE(no_child_left());
    ASSERT_TRUE(appears(out));
    EXPECT_EQ(read(out), "a b;$(rm -rf x)'\"");
    EXPECT_TRUE(no_child_left());
}

TEST_F(Os, AProgramThatCannotStartIsAnError) {
    const fs::path not_executable = dir / "plain.txt";
    write(not_executable, "x");
    const fs::path cases[] = {dir / "missing", not_executable, "no-such-program-anywhere", ""};
    for (const fs::path& p : cases) {
        SCOPED_TRACE(p.string());
        EXPECT_THROW(os::start_program(p), os::Error);
        EXPECT_TRUE(no_child_left());
    }
}

TEST_F(Os, OpenWithTheDesktopHandsTheAbsolutePathToXdgOpen) {
    // A stand-in xdg-open first on PATH reports what it was given.
    const fs::path bin = dir / "bin", out = dir / "opened.txt";
    fs::create_directories(bin);
    write(bin / "xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$OPENED.tmp\" && mv \"$OPENED.tmp\" \"$OPENED\"\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string old_path = std::getenv("PATH");
    setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
    setenv("OPENED", out.c_str(), 1);

    const std::pair<fs::path, fs::path> cases[] = {
        {dir / "项目文件夹" / "甲 公司", dir / "项目文件夹" / "甲 公司"},
        {"--help", fs::current_path() / "--help"},
    };
    for (const auto& [target, given] : cases) {
        SCOPED_TRACE(target.string());
        os::open_with_desktop(target);
        ASSERT_TRUE(appears(out));
        EXPECT_EQ(read(out), "1|" + given.string());
        fs::remove(out);
    }
    setenv("PATH", old_path.c_str(), 1);
    EXPECT_TRUE(no_child_left());
}

TEST_F(Os, OpenWithTheDesktopFailsWhenXdgOpenFindsNoWayToOpen) {
    // As on a server or a bare desktop: xdg-open has no file manager to hand
    // the folder to and ends unsuccessfully.
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    const std::string old_path = std::getenv("PATH");
    setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
    const std::pair<std::string, bool> cases[] = {
        {"echo 'xdg-open: no method available' >&2; exit 3", false},
        {"exit 4", false},
        {"kill -9 $$", false},
        {"exit 0", true},
    };
    for (const auto& [body, opens] : cases) {
        SCOPED_TRACE(body);
        write(bin / "xdg-open", "#!/bin/sh\n" + body + "\n");
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        if (opens) {
            EXPECT_NO_THROW(os::open_with_desktop(dir));
        } else {
            try {
                os::open_with_desktop(dir);
                ADD_FAILURE() << "opened";
            } catch (const os::Error& e) {
                EXPECT_EQ(e.kind(), os::FailureKind::cannot_open);
            }
        }
    }
    setenv("PATH", old_path.c_str(), 1);
    EXPECT_TRUE(no_child_left());
}

TEST_F(Os, TheDesktopDoubleRecordsInsteadOfActing) {
    auto recording = std::make_shared<os::RecordingDesktop>();
    {
        os::DesktopScope scope(recording);
        os::open_with_desktop("/home/a/项目文件夹/甲");
        os::start_program("/opt/wpforge/ledgerscope", {"x"});
    }
    ASSERT_EQ(recording->requests().size(), 2u);
    EXPECT_EQ(recording->requests()[0].kind, os::RecordingDesktop::Request::open);
    EXPECT_EQ(recording->requests()[0].target, fs::path("/home/a/项目文件夹/甲"));
    EXPECT_EQ(recording->requests()[1].kind, os::RecordingDesktop::Request::start);
    EXPECT_EQ(recording->requests()[1].target, fs::path("/opt/wpforge/ledgerscope"));
    EXPECT_EQ(recording->requests()[1].args, std::vector<std::string>{"x"});
    EXPECT_NE(&os::desktop(), recording.get());
    EXPECT_TRUE(no_child_left());
}

TEST_F(Os, ASecondHolderOfTheLockFailsAtOnceUntilTheFirstReleases) {
    const auto other_acquires = [] { return in_other_process([] { return os::InstanceLock::try_acquire("one") ? 0 : 1; }); };
    auto first = os::InstanceLock::try_acquire("one");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(os::InstanceLock::lock_path("one").parent_path(), dir);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(other_acquires(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    first.reset();
    EXPECT_EQ(other_acquires(), 0);
}

TEST_F(Os, TheLockIsReleasedWhenItsHolderEndsAndNotHeldByProgramsItStarted) {
    // A holder process that ends without releasing.
    EXPECT_EQ(in_other_process([] {
                  static auto held = os::InstanceLock::try_acquire("one");
                  return held ? 0 : 1;
              }),
              0);
    auto lock = os::InstanceLock::try_acquire("one");
    ASSERT_TRUE(lock.has_value());
    // A program started while the lock is held must not keep it.
    const fs::path started = dir / "started";
    os::start_program("sh", {"-c", "exec >/dev/null 2>&1; touch \"$1\"; sleep 3", "sh", started.string()});
    ASSERT_TRUE(appears(started));
    lock.reset();
    EXPECT_TRUE(os::InstanceLock::try_acquire("one").has_value());
}

TEST_F(Os, LockNamesCannotReachOutsideTheLockFolder) {
    for (const char* name : {"", ".hidden", "a/b", "../one", "a b", "名"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(os::InstanceLock::try_acquire(name), os::Error);
    }
    unsetenv("XDG_RUNTIME_DIR");
    const fs::path fallback = os::InstanceLock::lock_path("one");
    EXPECT_EQ(fallback.parent_path(), fs::temp_directory_path());
    EXPECT_NE(fallback.filename().string().find(std::to_string(getuid())), std::string::npos);
}

TEST_F(Os, CopyFileReplacesOrRefusesAndLeavesNoTempFile) {
    const fs::path from = dir / "MB.DAT", to = dir / "dg.mdb";
    write(from, std::string("template\0bytes", 14));
    os::copy_file(from, to);
    EXPECT_EQ(read(to), std::string("template\0bytes", 14));

    write(to, "project data");
    EXPECT_THROW(os::copy_file(from, to, os::Existing::refuse), os::Error);
    EXPECT_EQ(read(to), "project data");

    write(from, "new template");
    os::copy_file(from, to, os::Existing::replace);
    EXPECT_EQ(read(to), "new template");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(Os, CopyFileErrorsNameThePathsAndTheReason) {
    const std::pair<fs::path, fs::path> cases[] = {
        {dir / "missing.mdb", dir / "dg.mdb"},
        {dir / "a.mdb", dir / "no-folder" / "dg.mdb"},
    };
    write(dir / "a.mdb", "a");
    for (const auto& [from, to] : cases) {
        try {
            os::copy_file(from, to);
            ADD_FAILURE() << "copied " << from;
        } catch (const os::Error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(from.string()), std::string::npos) << what;
            EXPECT_NE(what.find(to.string()), std::string::npos) << what;
        }
    }
    EXPECT_FALSE(fs::exists(dir / "dg.mdb"));
}

TEST_F(Os, FailuresToCopyOrStartSayTheirKindAndTheFileConcerned) {
    write(dir / "a.mdb", "a");
    write(dir / "dg.mdb", "project data");
    write(dir / "plain.txt", "x");
    const struct {
        const char* name;
        std::function<void()> action;
        os::FailureKind kind;
        fs::path file;
    } cases[] = {
        {"source missing", [&] { os::copy_file(dir / "missing.mdb", dir / "b.mdb"); }, os::FailureKind::missing,
         dir / "missing.mdb"},
        {"target there", [&] { os::copy_file(dir / "a.mdb", dir / "dg.mdb", os::Existing::refuse); },
         os::FailureKind::exists, dir / "dg.mdb"},
        {"no folder", [&] { os::copy_file(dir / "a.mdb", dir / "no-folder" / "dg.mdb"); }, os::FailureKind::no_folder,
         dir / "no-folder" / "dg.mdb"},
        // Nobody, not even the superuser, creates files in /sys.
        {"folder not writable", [&] { os::copy_file(dir / "a.mdb", "/sys/dg.mdb"); }, os::FailureKind::read_only,
         "/sys/dg.mdb"},
        {"program missing", [&] { os::start_program(dir / "missing"); }, os::FailureKind::missing, dir / "missing"},
        {"program not on PATH", [] { os::start_program("no-such-program-anywhere"); }, os::FailureKind::missing,
         "no-such-program-anywhere"},
        {"not a program", [&] { os::start_program(dir / "plain.txt"); }, os::FailureKind::cannot_open,
         dir / "plain.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.action();
            ADD_FAILURE() << "no failure";
        } catch (const os::Error& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.file(), c.file);
        }
    }
}

TEST_F(Os, TracePathIsTheSettingElseTestTxtInTheTempFolder) {
    setenv("WPFORGE_TRACE", "/var/tmp/trace.txt", 1);
    EXPECT_EQ(os::trace_path(), fs::path("/var/tmp/trace.txt"));
    setenv("WPFORGE_TRACE", "", 1);
    EXPECT_EQ(os::trace_path(), fs::temp_directory_path() / "test.txt");
    unsetenv("WPFORGE_TRACE");
    EXPECT_EQ(os::trace_path(), fs::temp_directory_path() / "test.txt");
}

// The busy tick reaches the registered observer, at most once per interval
// (an hour here: no second call; zero: every call), never inside itself and
// never from another thread; with nothing registered it does nothing.
TEST(BusyTick, ReachesTheObserverOncePerIntervalOnItsOwnThreadOnly) {
    int calls = 0;
    os::busy_tick();  // nothing registered
    os::set_busy_observer([&] { ++calls; }, std::chrono::hours(1));
    os::busy_tick();
    os::busy_tick();
    EXPECT_EQ(calls, 1);

    os::set_busy_observer([&] {
        ++calls;
        os::busy_tick();
    }, std::chrono::milliseconds(0));
    calls = 0;
    os::busy_tick();
    os::busy_tick();
    std::thread([] { os::busy_tick(); }).join();
    EXPECT_EQ(calls, 2);

    os::clear_busy_observer();
    os::busy_tick();
    EXPECT_EQ(calls, 2);
}

}  // namespace
