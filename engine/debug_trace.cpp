#include "engine/debug_trace.h"

#include "os/os.h"
#include "text/text.h"

namespace Udebug {

void ResetLog() { os::reset_trace(); }

void ClearLog() { ResetLog(); }

void WriteLog(std::string_view text) { os::append_trace(text::to_gbk(text)); }

void DebugLog(std::string_view text) { WriteLog(text); }

}  // namespace Udebug
