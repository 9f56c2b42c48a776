#pragma once
// What the system asks of the operating system: open a file or folder with
// the desktop, start a program without waiting, the single-instance lock,
// file copy, the trace file's place and the tick that keeps a window painted
// during long work. Nothing here ever kills a process.

#include "os/current.h"
#include "os/failure.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// What the operating system refused. The text is for developers; the kind
// (from the error number) and the file tell the user.
struct Error : Failure {
    explicit Error(const std::string& message) : Failure(FailureKind::other, message) {}
    Error(FailureKind kind, const std::string& message, std::filesystem::path file = {})
        : Failure(kind, message, std::move(file)) {}
};

// --- The desktop: swappable like the message services ----------------------

class Desktop {
public:
    virtual ~Desktop() = default;
    // Opens a file or folder with its desktop application (xdg-open).
    virtual void open(const std::filesystem::path& target) = 0;
    // Starts a program without waiting for it; throws Error when it cannot
    // be started.
    virtual void start(const std::filesystem::path& program, const std::vector<std::string>& args) = 0;
};

// The current implementation (the real desktop unless swapped).
Desktop& desktop();
// Installs d (null = back to the real one); returns the previous one.
std::shared_ptr<Desktop> set_desktop(std::shared_ptr<Desktop> d);

// Installs d for a scope and puts the previous one back.
using DesktopScope = Scope<Desktop, set_desktop>;

// The desktop double: records every request instead of acting on it.
class RecordingDesktop : public Desktop {
public:
    struct Request {
        enum Kind { open, start } kind;
        std::filesystem::path target;
        std::vector<std::string> args;
    };
    void open(const std::filesystem::path& target) override;
    void start(const std::filesystem::path& program, const std::vector<std::string>& args) override;
    const std::vector<Request>& requests() const { return requests_; }

private:
    std::vector<Request> requests_;
};

// Shortcuts to the current desktop.
void open_with_desktop(const std::filesystem::path& target);
void start_program(const std::filesystem::path& program, const std::vector<std::string>& args = {});

// --- Single instance -------------------------------------------------------------

// A lock named like a mutex, held until the object ends or the process ends.
// Names are letters, digits, "_", "-" and "." (not leading).
class InstanceLock {
public:
    // The lock when no other holder has it; nullopt at once otherwise.
    // Throws Error for an invalid name or when the lock file cannot be made.
    static std::optional<InstanceLock> try_acquire(std::string_view name);
    // Where the lock of that name lives ($XDG_RUNTIME_DIR, else the temp
    // folder with the user id in the name).
    static std::filesystem::path lock_path(std::string_view name);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    ~InstanceLock();

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// --- Files -------------------------------------------------------------------------

enum class Existing { replace, refuse };

// Copies a file. The target appears whole or not at all (written to a
// temporary file beside it, then renamed). Throws Error naming both paths
// and the reason; with Existing::refuse an existing target is an error and
// stays untouched.
void copy_file(const std::filesystem::path& from, const std::filesystem::path& to,
               Existing existing = Existing::replace);

// --- Temporary files of a save ---------------------------------------------------

// A file is written (a workbook or letter saved, a database compacted, a
// project's database copied) to a temporary file beside it, renamed over it
// once complete. The name, ".~wpf-HOST-PID-RANDOM.NAME.tmp" (HOST 8 hex
// digits marking this machine, PID the writing process, RANDOM 16 hex
// digits), is one no user file takes by accident, and tells which process
// wrote it. The libraries that write it may add their own endings (the zip
// library ".XXXXXX", the database "-wal", "-shm", "-journal"). Taking the
// name first removes what earlier writes of file left (remove_save_leftovers
// below), so that no write forgets to.
std::filesystem::path temp_beside(const std::filesystem::path& file);

// Removes what writes of file left when their process ended before the
// rename (killed, crashed): regular files (never a link) whose name is
// exactly such a name for file, written on this machine by a process that
// no longer runs. Nothing else is touched; failures are passed over.
void remove_save_leftovers(const std::filesystem::path& file);
// The same for the leftovers of every file in folder.
void remove_save_leftovers_in(const std::filesystem::path& folder);

// --- Settings ------------------------------------------------------------------------

// The trace file: WPFORGE_TRACE when set and not empty, else test.txt in
// the temp folder.
std::filesystem::path trace_path();
// The trace file holds plain lines with CRLF ends; a fresh one holds the
// line "test:". Writing never fails the caller: a file that cannot be
// written is passed over.
void reset_trace();
// Appends line (bytes as given) as one line; starts the file first when it
// is missing.
void append_trace(std::string_view line);

// --- Long work --------------------------------------------------------------------

// Long work on the UI thread (reading a big workbook, importing, long
// query loops) calls busy_tick() at safe points, between batches; the
// window registers an observer there that repaints it. The observer runs
// at most once per interval, never inside itself, and only on the thread
// that registered it: a tick from another thread does nothing. With nothing
// registered a tick costs an atomic load.
void set_busy_observer(std::function<void()> observer, std::chrono::milliseconds interval);
void clear_busy_observer();
void busy_tick();

}  // namespace os
