#pragma once
// The developers' trace file (unit Udebug): plain lines in code page 936
// with CRLF ends, at os::trace_path(). A fresh file holds the line "test:".
// Every call opens, writes and closes the file. Tracing never fails a
// command: a file that cannot be written is passed over.

#include <string_view>

namespace Udebug {

// Starts the trace afresh: the single line "test:".
void ResetLog();
// The same as ResetLog (the name the column copy and the letters use).
void ClearLog();
// Appends text as one line; starts the file first when it is missing.
void WriteLog(std::string_view text);
// The same as WriteLog.
void DebugLog(std::string_view text);

}  // namespace Udebug
