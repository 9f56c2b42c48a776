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
#include <mutex>
#include <random>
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
    // xdg-open may hand the target on and end at once, or (on a bare
    // desktop) run the handler itself and end only when the handler ends, or
    // fail when nothing opens the target (status 3). The watch waits at most
    // 3 s: a failure within them is reported, and a handler still running
    // then counts as opened.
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

    const fs::path temp = temp_beside(to);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) fail_writing(std::error_code(errno, std::generic_category()));
    close(fd);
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

// --- Temporary files of a save ---------------------------------------------------

namespace {

constexpr std::string_view kTempStart = ".~wpf-";
constexpr std::string_view kTempEnd = ".tmp";
constexpr std::size_t kHostDigits = 8;
constexpr std::size_t kRandomDigits = 16;

std::string hex(std::uint64_t value, std::size_t digits) {
    std::string out(digits, '0');
    for (std::size_t i = digits; i-- > 0; value >>= 4) out[i] = "0123456789abcdef"[value & 0xF];
    return out;
}

// This machine's mark: a file share may hold temporary files of processes
// on other machines, whose ids say nothing here.
const std::string& host_mark() {
    static const std::string mark = [] {
        char name[256] = {};
        gethostname(name, sizeof name - 1);
        std::uint32_t hash = 2166136261u;  // FNV-1a
        for (const char c : std::string_view(name)) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        return hex(hash, kHostDigits);
    }();
    return mark;
}

bool all_of_kind(std::string_view text, int (*kind)(int)) {
    return std::all_of(text.begin(), text.end(), [&](char c) { return kind(static_cast<unsigned char>(c)) != 0; });
}

bool lower_hex(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A temporary name of this machine's: the process that wrote it, and what
// follows its random part ("NAME.tmp" and a library's ending).
struct OurTemp {
    pid_t pid = 0;
    std::string_view rest;
};

std::optional<OurTemp> our_temp(std::string_view name) {
    if (!name.starts_with(kTempStart)) return std::nullopt;
    name.remove_prefix(kTempStart.size());
    if (name.size() < kHostDigits + 1 || name.substr(0, kHostDigits) != host_mark() || name[kHostDigits] != '-')
        return std::nullopt;
    name.remove_prefix(kHostDigits + 1);
    const auto dash = name.find('-');
    const auto pid_text = name.substr(0, dash);
    if (dash == std::string_view::npos || pid_text.empty() || pid_text.size() > 9 || pid_text[0] == '0' ||
        !all_of_kind(pid_text, std::isdigit))
        return std::nullopt;
    name.remove_prefix(dash + 1);
    if (name.size() < kRandomDigits + 1 || !lower_hex(name.substr(0, kRandomDigits)) || name[kRandomDigits] != '.')
        return std::nullopt;
    return OurTemp{static_cast<pid_t>(std::stol(std::string(pid_text))), name.substr(kRandomDigits + 1)};
}

// What a library writing the temporary file adds to its name: nothing,
// the zip library's ".XXXXXX", the database's logs.
bool library_ending(std::string_view ending) {
    if (ending.empty() || ending == "-wal" || ending == "-shm" || ending == "-journal") return true;
    return ending.size() == 7 && ending[0] == '.' && all_of_kind(ending.substr(1), std::isalnum);
}

// rest is "NAME.tmp" and an ending for the file named file.
bool names_file(std::string_view rest, std::string_view file) {
    return !file.empty() && rest.starts_with(file) && rest.substr(file.size()).starts_with(kTempEnd) &&
           library_ending(rest.substr(file.size() + kTempEnd.size()));
}

// rest is "NAME.tmp" and an ending for some file.
bool names_some_file(std::string_view rest) {
    for (auto end = rest.find(kTempEnd, 1); end != std::string_view::npos; end = rest.find(kTempEnd, end + 1))
        if (library_ending(rest.substr(end + kTempEnd.size()))) return true;
    return false;
}

bool process_runs(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

template <typename Names>
void remove_leftovers(const fs::path& folder, Names names) {
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto ours = our_temp(name);
        std::error_code ignored;
        if (!ours || !names(ours->rest) || it->symlink_status(ignored).type() != fs::file_type::regular) continue;
        if (!process_runs(ours->pid)) fs::remove(it->path(), ignored);
    }
}

}  // namespace

fs::path temp_beside(const fs::path& file) {
    remove_save_leftovers(file);
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}()};
    std::uint64_t draw;
    {
        std::lock_guard lock(mutex);
        draw = random();
    }
    const std::string name = std::string(kTempStart) + host_mark() + "-" + std::to_string(getpid()) + "-" +
                             hex(draw, kRandomDigits) + "." + file.filename().string() + std::string(kTempEnd);
    return file.has_parent_path() ? file.parent_path() / name : fs::path(name);
}

void remove_save_leftovers(const fs::path& file) {
    const std::string name = file.filename().string();
    remove_leftovers(file.parent_path(), [&](std::string_view rest) { return names_file(rest, name); });
}

void remove_save_leftovers_in(const fs::path& folder) { remove_leftovers(folder, names_some_file); }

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
