#pragma once
// The message services every command uses: the information box captioned
// "提示", the plain box, questions, file and folder pickers and the modal
// runner for forms. They go through one process-wide implementation: the Qt
// one in a window session, a scripted double in tests and batch runs.
//
// Texts are kept exactly as given; lines of multi-line texts are separated
// by "\n\r" in the callers' texts and only the Qt boxes normalise them for
// display.

#include "os/current.h"
#include "os/failure.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QDialog;

namespace ui {

// A box or form that cannot be shown; the text is for developers.
struct Error : os::Failure {
    explicit Error(const std::string& message) : Failure(os::FailureKind::other, message) {}
};

// What was shown. Pickers and forms are recorded too, so a test reads one
// log of everything the user would have met.
enum class Kind {
    info,         // caption "提示", information icon, OK
    plain,        // OK, no icon; caption empty = the application's title
    error,        // the application's error box: stop icon, OK
    yes_no,       // question icon, Yes and No
    ok_cancel,    // information or confirmation icon, OK and Cancel
    open_file,    // open picker, one file
    open_files,   // open picker, several files
    save_file,    // save picker
    pick_folder,  // folder picker
    form,         // a modal form run through run_modal
    save_changes, // question icon, 保存 / 不保存 / 取消
};

enum class Icon { none, information, question, warning, stop };

struct Message {
    Kind kind = Kind::plain;
    Icon icon = Icon::none;
    std::string caption;
    // The box text; for pickers the filter (open/save) or start folder;
    // for forms the form's object name.
    std::string text;
};

// A picker filter in the old form: "description|patterns|description|
// patterns...", patterns separated by ";" (e.g. "*.xlsx|*.xlsx").
using Filter = std::string;

// The answers to the save-changes question; closing the box is cancel.
enum class SaveReply { save, discard, cancel };

class Services {
public:
    virtual ~Services() = default;
    // info, plain and error boxes (OK only).
    virtual void show(const Message& m) = 0;
    // yes_no and ok_cancel: true for Yes/OK.
    virtual bool ask(const Message& m) = 0;
    // save_changes.
    virtual SaveReply ask_save(const Message& m) = 0;
    virtual std::optional<std::filesystem::path> open_file(const Filter& filter,
                                                           const std::filesystem::path& folder) = 0;
    virtual std::vector<std::filesystem::path> open_files(const Filter& filter,
                                                          const std::filesystem::path& folder) = 0;
    virtual std::optional<std::filesystem::path> save_file(const Filter& filter,
                                                           const std::filesystem::path& folder) = 0;
    virtual std::optional<std::filesystem::path> pick_folder(const std::filesystem::path& start) = 0;
    // Runs the form modally; returns its result (QDialog::Accepted/Rejected
    // or the code given to done()).
    virtual int run_modal(QDialog& form) = 0;
};

// The current implementation (the Qt one unless swapped).
Services& services();
// Installs s (null = back to the Qt one); returns the previous one.
std::shared_ptr<Services> set_services(std::shared_ptr<Services> s);

// Installs s for a scope and puts the previous one back.
using ServicesScope = os::Scope<Services, set_services>;

// --- The boxes the commands show ------------------------------------------

// Caption "提示", information icon, OK.
void ShowInfo(std::string_view text);
// The framework's simple box: OK, no icon.
void show_plain(std::string_view text, std::string_view caption = {});
// The application's error box (an unhandled failure of a handler).
void show_error(std::string_view text, std::string_view caption = {});
// Yes/No with a caption and the question icon; true for Yes.
bool ask_yes_no(std::string_view caption, std::string_view text);
// 保存 / 不保存 / 取消 before a changed workbook closes, question icon.
SaveReply ask_save_changes(std::string_view caption, std::string_view text);
// The OK/Cancel dialog: "information" (caption "信息") or "confirmation"
// (caption "确认", question icon). True only for OK; closing is Cancel.
enum class Ask { information, confirmation };
bool ask_ok_cancel(Ask kind, std::string_view text);

// --- Pickers: nullopt / empty when cancelled ---------------------------------

std::optional<std::filesystem::path> open_file(const Filter& filter,
                                               const std::filesystem::path& folder = {});
std::vector<std::filesystem::path> open_files(const Filter& filter,
                                              const std::filesystem::path& folder = {});
std::optional<std::filesystem::path> save_file(const Filter& filter,
                                               const std::filesystem::path& folder = {});
std::optional<std::filesystem::path> pick_folder(const std::filesystem::path& start = {});

// --- Forms ---------------------------------------------------------------------

int run_modal(QDialog& form);

}  // namespace ui
