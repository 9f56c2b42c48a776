#pragma once
// What kind of failure a platform layer reports. Every layer's exception
// (jet::Error, xl::Error, doc::Error, com::Error, os::Error, ...) is a
// Failure: besides its text, which is for developers and the trace file, it
// says what kind of failure it is, the file it concerns and the item it
// names (a table, an address, the text that is no number). The program
// tells the user in Chinese what went wrong where from those alone; no
// layer's text is read to find out.
//
// Header only: every layer includes it, none has to link this one for it.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace os {

enum class FailureKind {
    other,        // none of those below: the text is for developers only
    stated,       // the text itself is written for the user, in Chinese
    busy,         // another program holds the file
    read_only,    // the file or its folder may not be written
    disk_full,
    disk_error,   // the disk failed to read or write
    damaged,      // the file is not what it should be, or is cut short
    missing,      // there is no such file
    no_folder,    // the folder a file is written to does not exist
    cannot_open,  // the file is there but cannot be opened
    exists,       // the file is there already and is not replaced
    not_open,     // the file was used after it was closed
    no_table,     // the database has no table or view of the item's name
    no_field,     // the database has no field of the item's name
    bad_number,   // the item should have been a number
    bad_cell,     // the item is no cell address
    bad_range,    // the item is no range address
};

class Failure : public std::runtime_error {
public:
    Failure(FailureKind kind, const std::string& message, std::filesystem::path file = {}, std::string item = {})
        : std::runtime_error(message), kind_(kind), file_(std::move(file)), item_(std::move(item)) {}

    FailureKind kind() const { return kind_; }
    // The file concerned; empty when the layer does not know it.
    const std::filesystem::path& file() const { return file_; }
    // What the failure names, as the user wrote or sees it.
    const std::string& item() const { return item_; }

private:
    FailureKind kind_;
    std::filesystem::path file_;
    std::string item_;
};

// The kind of a failure the system reports by an error number (errno,
// std::errc, a std::filesystem error).
inline FailureKind failure_kind(std::error_code code) {
    using std::errc;
    const std::error_condition c = code.default_error_condition();
    if (c == errc::device_or_resource_busy || c == errc::text_file_busy) return FailureKind::busy;
    if (c == errc::permission_denied || c == errc::operation_not_permitted || c == errc::read_only_file_system)
        return FailureKind::read_only;
    if (c == errc::no_space_on_device || c == errc::file_too_large) return FailureKind::disk_full;
    if (c == errc::io_error) return FailureKind::disk_error;
    if (c == errc::no_such_file_or_directory) return FailureKind::missing;
    if (c == errc::file_exists) return FailureKind::exists;
    return FailureKind::other;
}

// The same for an errno value.
inline FailureKind failure_kind(int error_number) {
    return failure_kind(std::error_code(error_number, std::generic_category()));
}

// The same for a failure to write a file: a name that is not there is the
// file's folder that is missing.
inline FailureKind writing_failure_kind(std::error_code code) {
    const FailureKind kind = failure_kind(code);
    return kind == FailureKind::missing ? FailureKind::no_folder : kind;
}

inline FailureKind writing_failure_kind(int error_number) {
    return writing_failure_kind(std::error_code(error_number, std::generic_category()));
}

}  // namespace os
