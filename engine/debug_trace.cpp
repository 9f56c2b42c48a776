#include "engine/debug_trace.h"

#include "os/os.h"
#include "text/text.h"

#include <fstream>
#include <string>

namespace Udebug {

namespace {

// One line in code page 936 with a CRLF end. A failure is passed over: the
// trace is for developers and must never end the command that writes it.
void write_line(std::ios::openmode mode, std::string_view text) {
    try {
        std::ofstream out(os::trace_path(), std::ios::binary | mode);
        out << text::to_gbk(text) << "\r\n";
    } catch (...) {
    }
}

bool exists() {
    std::error_code ec;
    return std::filesystem::exists(os::trace_path(), ec);
}

}  // namespace

void ResetLog() { write_line(std::ios::trunc, "test:"); }

void ClearLog() { ResetLog(); }

void WriteLog(std::string_view text) {
    if (!exists()) ResetLog();
    write_line(std::ios::app, text);
}

void DebugLog(std::string_view text) { WriteLog(text); }

}  // namespace Udebug
