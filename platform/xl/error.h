#pragma once
// The exception types of the spreadsheet layer. Like the program it stands
// in for, the layer words most of its messages for the user, in Chinese: a
// message on its own is such a text (kind stated). A failure of a kind the
// program knows (a damaged or missing file, a full disk, an address that is
// none) says its kind instead, and its text is for the trace.

#include "os/failure.h"

#include <filesystem>
#include <string>

namespace xl {

struct Error : os::Failure {
    explicit Error(const std::string& message) : Failure(os::FailureKind::stated, message) {}
    Error(os::FailureKind kind, const std::string& message, std::filesystem::path file = {}, std::string item = {})
        : Failure(kind, message, std::move(file), std::move(item)) {}
};

// A workbook file that cannot be read as one: a damaged or hostile package,
// or content beyond the sheet's limits. The message says what is wrong, for
// the trace; the file is given where the place that finds it knows it.
struct DamagedWorkbook : Error {
    explicit DamagedWorkbook(const std::string& message, std::filesystem::path file = {})
        : Error(os::FailureKind::damaged, message, std::move(file)) {}
};

}  // namespace xl
