#include "session.h"

#include "engine/failure_text.h"
#include "os/os.h"
#include "ui/ui.h"
#include "xl/clipboard.h"

namespace host {
namespace {

// The host's own ribbon tab: the file commands.
const char* const own_custom_ui = R"(<customUI xmlns="http://schemas.microsoft.com/office/2009/07/customui">
  <ribbon><tabs>
    <tab id="host.file" label="文件">
      <group id="host.file.group" label="文件">
        <button id="host.new" label="新建" size="large" onAction="file_new"/>
        <button id="host.open" label="打开" size="large" onAction="file_open"/>
        <button id="host.save" label="保存" size="large" onAction="file_save"/>
        <button id="host.save_as" label="另存为" size="large" onAction="file_save_as"/>
        <button id="host.close" label="关闭" size="large" onAction="file_close"/>
      </group>
      <group id="host.print.group" label="打印">
        <button id="host.print" label="打印" size="large" onAction="file_print"/>
        <button id="host.preview" label="打印预览" size="large" onAction="file_preview"/>
      </group>
    </tab>
  </tabs></ribbon>
</customUI>)";

const ui::Filter workbook_filter = "Excel 工作簿|*.xlsx;*.xlsm|所有文件|*.*";
const ui::Filter save_filter = "Excel 工作簿|*.xlsx|Excel 启用宏的工作簿|*.xlsm";

template <class Control>
void require_one(const std::vector<std::pair<const com::Addin*, const Control*>>& found, std::string_view kind,
                 std::string_view path) {
    if (found.empty()) throw Error("no " + std::string(kind) + " control at " + std::string(path));
    if (found.size() > 1) throw Error("more than one " + std::string(kind) + " control at " + std::string(path));
    if (!found.front().second->visible) throw Error("the " + std::string(kind) + " control at " + std::string(path) + " is hidden");
}

}  // namespace

Session::Session(std::shared_ptr<ui::Services> messages, std::shared_ptr<os::Desktop> desktop)
    : own_ribbon_(com::Ribbon::parse(own_custom_ui)) {
    ui::set_services(messages);
    os::set_desktop(desktop);
    services_.application = &application_;
    services_.messages = std::move(messages);
    services_.desktop = std::move(desktop);
    services_.busy_tick = [] { os::busy_tick(); };
}

Session::~Session() {
    shutdown();
    ui::set_services(nullptr);
    os::set_desktop(nullptr);
}

void Session::load_addins(const com::Registry& registry) {
    for (const com::RegisteredAddin& registered : com::registered_addins(registry)) {
        if (registered.load_behavior != 3) continue;
        try {
            auto addin = std::make_unique<com::Addin>(registered, services_);
            addin->ribbon().on_change([this] { controls_changed(); });
            addins_.push_back(std::move(addin));
        } catch (const std::exception& e) {
            engine::show_failure(e, {}, "无法加载加载项 " + registered.prog_id + "。");
        }
    }
    controls_changed();
}

void Session::startup_complete() {
    for (const auto& addin : addins_) guarded([&] { addin->startup_complete(); });
    controls_changed();
}

void Session::shutdown() {
    for (const auto& addin : addins_) guarded([&] { addin->begin_shutdown(); });
    while (!addins_.empty()) {
        guarded([&] { addins_.back()->disconnect(); });
        addins_.pop_back();
    }
}

void Session::click_ribbon(std::string_view path) {
    std::vector<std::pair<const com::Addin*, const com::RibbonControl*>> found;
    for (const com::RibbonControl* c : own_ribbon_.find(path)) found.emplace_back(nullptr, c);
    for (const auto& addin : addins_)
        for (const com::RibbonControl* c : addin->ribbon().find(path)) found.emplace_back(addin.get(), c);
    require_one(found, "ribbon", path);
    run(found.front().first, found.front().second->on_action);
}

void Session::click_bar(std::string_view path) {
    std::vector<std::pair<const com::Addin*, const com::BarControl*>> found;
    for (const auto& addin : addins_)
        for (const com::BarControl* c : addin->command_bars().find_controls(path)) found.emplace_back(addin.get(), c);
    require_one(found, "command-bar", path);
    if (found.front().second->popup) throw Error("the command-bar control at " + std::string(path) + " is a pop-up");
    run(found.front().first, found.front().second->handler);
}

void Session::run(const com::Addin* owner, std::string_view handler) {
    if (handler.empty()) return;
    run_action([&] {
        if (owner) {
            // Whatever the command did to the cells, the history no longer
            // describes them.
            undo_.clear();
            for (const auto& addin : addins_)
                if (addin.get() == owner) addin->invoke(handler);
            return;
        }
        // The host's own commands.
        const std::pair<std::string_view, std::function<void()>> commands[] = {
            {file_command::new_book, [this] { new_workbook(); }},
            {file_command::open, [this] { open_workbook(); }},
            {file_command::save, [this] { save_workbook(); }},
            {file_command::save_as, [this] { save_workbook_as(); }},
            {file_command::close, [this] { close_workbook(); }},
            {file_command::print, [this] { if (printer_) printer_(false); }},
            {file_command::preview, [this] { if (printer_) printer_(true); }},
        };
        for (const auto& [name, command] : commands)
            if (name == handler) command();
    });
}

void Session::run_action(const std::function<void()>& action) {
    guarded(action);
    controls_changed();
}

void Session::guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        engine::show_failure(e);
    }
}

std::string Session::dump_ribbon() const {
    std::string out = own_ribbon_.dump();
    for (const auto& addin : addins_) out += addin->ribbon().dump();
    return out;
}

std::string Session::dump_bars() const {
    std::string out;
    for (const auto& addin : addins_) out += addin->command_bars().dump();
    return out;
}

void Session::new_workbook() { application_.workbooks().add(); }

void Session::open_workbook() {
    if (const auto file = ui::open_file(workbook_filter)) open(*file);
}

xl::Workbook& Session::open(const std::filesystem::path& file) { return application_.workbooks().open(file); }

void Session::save_workbook() { save(application_.active_workbook()); }

void Session::save_workbook_as() { save_as(application_.active_workbook()); }

void Session::save(xl::Workbook& book) {
    if (book.path().empty())
        save_as(book);
    else
        book.save();
}

void Session::save_as(xl::Workbook& book) {
    if (const auto file = ui::save_file(save_filter, book.path().parent_path())) book.save_as(*file);
}

void Session::close_workbook() {
    if (application_.display_alerts)
        close_asking(application_.active_workbook());
    else
        close_without_saving();
}

void Session::close_without_saving() {
    undo_.clear();
    application_.active_workbook().close(false);
}

bool Session::close_all() {
    bool closed = false;
    guarded([&] {
        xl::Workbooks& books = application_.workbooks();
        while (books.count() > 0)
            if (!close_asking(books.item(1))) return;
        closed = true;
    });
    return closed;
}

bool Session::close_asking(xl::Workbook& book) {
    if (!book.saved()) {
        // The question is about this workbook: it is the one shown.
        application_.set_active(&book);
        application_.changed();
        switch (ui::ask_save_changes("sheethost", "是否保存对“" + book.name() + "”的更改？")) {
        case ui::SaveReply::cancel: return false;
        case ui::SaveReply::save:
            save(book);
            if (!book.saved()) return false;  // the save was cancelled: keep it open
            break;
        case ui::SaveReply::discard: break;
        }
    }
    undo_.clear();
    book.close(false);
    return true;
}

void Session::select_sheet(std::string_view name) { application_.active_workbook().sheets().item(name).activate(); }

void Session::select_cell(std::string_view address) { application_.active_sheet().range(address).select(); }

xl::Range Session::selection() { return application_.active_sheet().selection(); }

void Session::type(const xl::Range& cell, std::string_view input) { xl::type_into(cell, input, undo_); }

std::string Session::copy() {
    const xl::Range block = selection();
    block.copy();
    cut_.reset();
    return xl::block_text(block);
}

std::string Session::cut() {
    std::string text = copy();
    cut_ = application_.clipboard();
    return text;
}

void Session::paste() {
    const std::optional<xl::Range> source = application_.clipboard();
    if (!source) return;
    const xl::Range at = selection();
    if (cut_ == source) {
        // A refused move leaves the cut waiting.
        const xl::Range moved = xl::move_cells(*source, at, undo_);
        cut_.reset();
        application_.set_cut_copy_mode(false);
        moved.select();
    } else {
        xl::paste_cells(*source, at, undo_).select();
    }
}

void Session::paste_tsv(std::string_view text) {
    if (text.empty()) return;  // an empty clipboard pastes nothing
    xl::paste_text(selection(), text, undo_).select();
}

void Session::clear() { xl::clear_cells(selection(), undo_); }

void Session::undo() {
    if (const auto changed = undo_.undo()) changed->select();
}

void Session::redo() {
    if (const auto changed = undo_.redo()) changed->select();
}

void Session::controls_changed() {
    if (controls_changed_) controls_changed_();
}

}  // namespace host
