#include "os/os.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace os {

namespace fs = std::filesystem;

namespace {

std::string reason(int err) { return std::strerror(err); }

// A program that is not there, or is there and will not run.
[[noreturn]] void cannot_start(const fs::path& program, int err) {
    throw Error(err == ENOENT ? FailureKind::missing : FailureKind::cannot_open,
                "cannot start " + program.string() + ": " + reason(err), program);
}

// The program file: a name with "/" as it stands, else the first
// executable of that name on PATH.
fs::path resolve_program(const fs::path& program) {
    const std::string name = program.string();
    if (name.empty()) throw Error("cannot start a program without a name");
    if (name.find('/') != std::string::npos) return program;
    const char* path_env = std::getenv("PATH");
    const std::string search = path_env && *path_env ? path_env : "/usr/local/bin:/usr/bin:/bin";
    std::size_t begin = 0;
    while (begin <= search.size()) {
        const std::size_t end = std::min(search.find(':', begin), search.size());
        const fs::path candidate = fs::path(search.substr(begin, end - begin)) / program;
        if (end > begin && access(candidate.c_str(), X_OK) == 0) return candidate;
        begin = end + 1;
    }
    throw Error(FailureKind::missing, "cannot start " + name + ": not found on PATH", program);
}

std::string text_of(const std::vector<std::string>& args) {
    std::string all;
    for (const std::string& arg : args) all += (all.empty() ? "" : " ") + arg;
    return all;
}

// Starts the program detached: the intermediate child exits soon and is
// reaped here, the program itself is adopted by init, so no zombie is left
// and nobody waits for it. An exec failure comes back through a pipe that
// closes by itself when the exec succeeds. With a watch, the intermediate
// child waits that long for the program to end, and an unsuccessful end
// comes back through the pipe as the negated exit status: a program that
// hands the work on (xdg-open) fails at once when it finds no way to do it.
void spawn_detached(const fs::path& program, const std::vector<std::string>& args,
                    std::chrono::milliseconds watch = {}) {
    const fs::path file = resolve_program(program);
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) cannot_start(file, errno);
    const pid_t child = fork();
    if (child < 0) {
        const int err = errno;
        close(pipefd[0]);
        close(pipefd[1]);
        cannot_start(file, err);
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        close(pipefd[0]);
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            setsid();
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            struct sigaction dfl {};
            dfl.sa_handler = SIG_DFL;
            sigaction(SIGPIPE, &dfl, nullptr);
            execv(file.c_str(), argv.data());
        }
        if (grandchild > 0) {
            const timespec step{0, 20'000'000};
            for (auto waited = std::chrono::milliseconds(0); waited < watch; waited += std::chrono::milliseconds(20)) {
                int status = 0;
                if (waitpid(grandchild, &status, WNOHANG) == grandchild) {
                    const int failed = WIFEXITED(status) ? -WEXITSTATUS(status) : -128;
                    if (failed != 0) [[maybe_unused]] const ssize_t n = write(pipefd[1], &failed, sizeof failed);
                    break;
                }
                nanosleep(&step, nullptr);
            }
            _exit(0);
        }
        const int err = errno;  // the fork or the exec failed
        [[maybe_unused]] const ssize_t n = write(pipefd[1], &err, sizeof err);
        _exit(127);
    }
    close(pipefd[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    while ((n = read(pipefd[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    close(pipefd[0]);
    if (n != static_cast<ssize_t>(sizeof err)) return;
    if (err < 0)
        throw Error(FailureKind::cannot_open,
                    program.string() + " ended with status " + std::to_string(-err) + " for " + text_of(args), program);
    cannot_start(file, err);
}

class RealDesktop : public Desktop {
public:
    // Absolute, so that no target can read as an option of xdg-open.
    // xdg-open ends within moments when it has handed the target on, or has
    // found nothing to open it with (no file manager on a bare desktop).
    void open(const fs::path& target) override {
        spawn_detached("xdg-open", {fs::absolute(target).string()}, std::chrono::seconds(3));
    }
    void start(const fs::path& program, const std::vector<std::string>& args) override {
        spawn_detached(program, args);
    }
};

Current<Desktop, RealDesktop> current;

bool valid_lock_name(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// --- Desktop -------------------------------------------------------------------

Desktop& desktop() { return current.get(); }

std::shared_ptr<Desktop> set_desktop(std::shared_ptr<Desktop> d) { return current.set(std::move(d)); }

void RecordingDesktop::open(const fs::path& target) { requests_.push_back({Request::open, target, {}}); }

void RecordingDesktop::start(const fs::path& program, const std::vector<std::string>& args) {
    requests_.push_back({Request::start, program, args});
}

void open_with_desktop(const fs::path& target) { desktop().open(target); }

void start_program(const fs::path& program, const std::vector<std::string>& args) {
    desktop().start(program, args);
}

// --- Single instance -------------------------------------------------------------

fs::path InstanceLock::lock_path(std::string_view name) {
    if (!valid_lock_name(name)) throw Error("invalid instance lock name: " + std::string(name));
    std::error_code ec;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && fs::is_directory(runtime, ec)) return fs::path(runtime) / ("wpforge-" + std::string(name) + ".lock");
    return fs::temp_directory_path() / ("wpforge-" + std::to_string(getuid()) + "-" + std::string(name) + ".lock");
}

std::optional<InstanceLock> InstanceLock::try_acquire(std::string_view name) {
    const fs::path path = lock_path(name);
    // Close-on-exec: a program we start must not inherit the lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        const int err = errno;
        throw Error(failure_kind(err), "cannot create the lock file " + path.string() + ": " + reason(err), path);
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return InstanceLock(fd);
    const int err = errno;
    close(fd);
    if (err == EWOULDBLOCK) return std::nullopt;
    throw Error(failure_kind(err), "cannot lock " + path.string() + ": " + reason(err), path);
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

// The file stays: removing it would let a third process lock a new file
// while the second still holds the old one.
InstanceLock::~InstanceLock() {
    if (fd_ >= 0) close(fd_);
}

// --- Files -------------------------------------------------------------------------

void copy_file(const fs::path& from, const fs::path& to, Existing existing) {
    // The kind and file the user is told: the source when it is missing,
    // else the target, which is what is written.
    const auto fail = [&](FailureKind kind, const std::string& why, const fs::path& file) {
        throw Error(kind, "cannot copy " + from.string() + " to " + to.string() + ": " + why, file);
    };
    const auto fail_writing = [&](std::error_code why) { fail(writing_failure_kind(why), why.message(), to); };
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) fail(FailureKind::missing, "the source file does not exist", from);
    if (existing == Existing::refuse && fs::exists(fs::symlink_status(to, ec)))
        fail(FailureKind::exists, "the target file exists", to);

    const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + to.filename().string() + ".copy-XXXXXX")).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) fail_writing(std::error_code(errno, std::generic_category()));
    close(fd);
    const fs::path temp(pattern);
    fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        const std::error_code why = ec;
        fs::remove(temp, ec);
        fail_writing(why);
    }
    const unsigned flags = existing == Existing::refuse ? RENAME_NOREPLACE : 0;
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.c_str(), flags) != 0) {
        const int err = errno;
        fs::remove(temp, ec);
        fail_writing(std::error_code(err, std::generic_category()));
    }
}

namespace {

// A save writes its file continuously and renames it at once: one untouched
// for this long is nobody's.
constexpr auto kLeftoverAge = std::chrono::minutes(10);

bool is_save_leftover(std::string_view candidate, std::string_view file_name) {
    const std::string prefix = std::string(file_name) + ".~";
    if (!candidate.starts_with(prefix)) return false;
    std::string_view rest = candidate.substr(prefix.size());
    const auto digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
    if (digits == 0) return false;
    rest.remove_prefix(digits);
    return rest.empty() || (rest.size() == 7 && rest[0] == '.' && std::all_of(rest.begin() + 1, rest.end(), [](char c) {
                                return std::isalnum(static_cast<unsigned char>(c));
                            }));
}

}  // namespace

void remove_save_leftovers(const fs::path& file) {
    const std::string name = file.filename().string();
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    for (fs::directory_iterator it(file.has_parent_path() ? file.parent_path() : fs::path("."), ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (!is_save_leftover(it->path().filename().string(), name) || !it->is_regular_file(ignored)) continue;
        const auto written = it->last_write_time(ignored);
        if (!ignored && now - written > kLeftoverAge) fs::remove(it->path(), ignored);
    }
}

// --- Settings ------------------------------------------------------------------------

fs::path trace_path() {
    const char* setting = std::getenv("WPFORGE_TRACE");
    if (setting && *setting) return setting;
    return fs::temp_directory_path() / "test.txt";
}

namespace {

void write_trace(std::ios::openmode mode, std::string_view line) {
    try {
        std::ofstream out(trace_path(), std::ios::binary | mode);
        out << line << "\r\n";
    } catch (...) {
        // The trace is for developers: it never ends what writes it.
    }
}

}  // namespace

void reset_trace() { write_trace(std::ios::trunc, "test:"); }

void append_trace(std::string_view line) {
    std::error_code ec;
    if (!fs::exists(trace_path(), ec)) reset_trace();
    write_trace(std::ios::app, line);
}

}  // namespace os

namespace os {

// --- Long work --------------------------------------------------------------------

namespace {

struct BusyObserver {
    std::function<void()> observer;
    std::chrono::steady_clock::duration interval{};
    std::chrono::steady_clock::time_point last{};
    bool running = false;
};

// The registering thread; none (the default id) when nothing is registered.
// The observer's fields are touched by that thread only.
std::atomic<std::thread::id> busy_thread;
BusyObserver busy_observer;

}  // namespace

void set_busy_observer(std::function<void()> observer, std::chrono::milliseconds interval) {
    busy_thread.store(std::thread::id());
    busy_observer = {std::move(observer), interval, {}, false};
    if (busy_observer.observer) busy_thread.store(std::this_thread::get_id());
}

void clear_busy_observer() { set_busy_observer(nullptr, {}); }

void busy_tick() {
    if (busy_thread.load(std::memory_order_acquire) != std::this_thread::get_id()) return;
    BusyObserver& b = busy_observer;
    if (b.running) return;
    const auto now = std::chrono::steady_clock::now();
    if (b.last != std::chrono::steady_clock::time_point{} && now - b.last < b.interval) return;
    b.last = now;
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(b.running);
    b.observer();
}

}  // namespace os
