#pragma once
// One run of the spreadsheet host, window or batch alike: the spreadsheet
// application, the loaded add-ins and every action a user can take (file
// commands, selecting sheets and cells, pasting, clicking ribbon and
// command-bar controls). The window and the batch runner call the same
// operations.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "com/loader.h"
#include "com/ribbon.h"
#include "xl/undo.h"
#include "xl/xl.h"

namespace host {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The host's own version text (Application.Version).
inline constexpr const char* default_version = "16.0";

// Handler names of the host's own file commands.
namespace file_command {
inline constexpr std::string_view new_book = "file_new";
inline constexpr std::string_view open = "file_open";
inline constexpr std::string_view save = "file_save";
inline constexpr std::string_view save_as = "file_save_as";
inline constexpr std::string_view close = "file_close";
inline constexpr std::string_view print = "file_print";
inline constexpr std::string_view preview = "file_preview";
}  // namespace file_command

class Session {
public:
    // Installs the message services and desktop for the host's own code and
    // hands the same ones to every add-in.
    Session(std::shared_ptr<ui::Services> messages, std::shared_ptr<os::Desktop> desktop);
    ~Session();  // shuts down what is still loaded
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    xl::Application& application() { return application_; }

    // Loads and connects every add-in of the registry whose LoadBehavior is
    // 3; one that fails is reported in an error box and left out.
    void load_addins(const com::Registry& registry);
    // Reports start-up complete to every add-in.
    void startup_complete();
    // Begin shut-down for all, then each is disconnected and unloaded.
    void shutdown();

    // The host's ribbon (its file commands) and the add-ins', in order.
    const com::Ribbon& own_ribbon() const { return own_ribbon_; }
    const std::vector<std::unique_ptr<com::Addin>>& addins() const { return addins_; }

    // A click on the control at a caption path. Throws Error when no control
    // or more than one is there. A control without a handler, or naming a
    // handler its add-in does not know, does nothing.
    void click_ribbon(std::string_view path);
    void click_bar(std::string_view path);
    // What a click on a control runs: the host's own command or the
    // add-in's handler. An error escaping it is shown in the error box.
    void run(const com::Addin* owner, std::string_view handler);
    // Any other user action, with the same error box.
    void run_action(const std::function<void()>& action);
    // The window's print and preview of the active sheet (none in batch).
    void set_printer(std::function<void(bool preview)> printer) { printer_ = std::move(printer); }

    std::string dump_ribbon() const;
    std::string dump_bars() const;

    // --- File commands (the pickers and questions go through ui)
    void new_workbook();
    void open_workbook();
    void save_workbook();
    void save_workbook_as();
    // 「关闭」: the save question unless DisplayAlerts is off.
    void close_workbook();
    // The active workbook closed, its changes dropped.
    void close_without_saving();
    // Closing the window or quitting: every workbook closes, asking
    // 保存 / 不保存 / 取消 for each changed one whatever DisplayAlerts says.
    // False when the user cancelled (that workbook and those after it stay
    // open) or a save failed (shown in the error box).
    bool close_all();
    xl::Workbook& open(const std::filesystem::path& file);

    // --- Selection and editing on the active workbook. Typing, clearing,
    // pasting and cutting are kept in the undo history; a command of an
    // add-in clears it, as spreadsheet programs do after a macro, and so
    // does closing a workbook.
    void select_sheet(std::string_view name);
    // A cell or block of the active sheet ("B3", "A2:G5", "3:5"); its
    // top-left becomes the active cell.
    void select_cell(std::string_view address);
    // The active sheet's selected block.
    xl::Range selection();
    // Typed input into a cell (a formula stays a formula).
    void type(const xl::Range& cell, std::string_view input);
    // The selection onto the host's clipboard; its tab-separated text, for
    // other programs.
    std::string copy();
    // The same, the cells to be moved by the next paste.
    std::string cut();
    // The host's clipboard pasted at the selection's top-left (a cut moves
    // its cells, once); the pasted block is selected. Nothing when the
    // clipboard is empty.
    void paste();
    // Tab-separated rows from another program pasted at the selection's
    // top-left, each field read as typed input; the block is selected.
    void paste_tsv(std::string_view text);
    // The selection's contents (Delete).
    void clear();
    // The last edit undone (redone); its cells are selected.
    void undo();
    void redo();
    const xl::UndoHistory& undo_history() const { return undo_; }

    // Called after anything that may have changed the ribbon or the command
    // bars (the window rebuilds them).
    void on_controls_change(std::function<void()> observer) { controls_changed_ = std::move(observer); }

private:
    // Runs the action; an error escaping it is shown in the error box.
    static void guarded(const std::function<void()>& action);
    void save(xl::Workbook& book);
    void save_as(xl::Workbook& book);
    // Asks 保存 / 不保存 / 取消 for a changed workbook, then closes it;
    // false when it stays open.
    bool close_asking(xl::Workbook& book);
    void controls_changed();

    xl::Application application_;
    xl::UndoHistory undo_{application_};
    std::optional<xl::Range> cut_;  // the block cut, while it is the clipboard's
    com::HostServices services_;
    com::Ribbon own_ribbon_;
    std::vector<std::unique_ptr<com::Addin>> addins_;
    std::function<void()> controls_changed_;
    std::function<void(bool)> printer_;
};

}  // namespace host
