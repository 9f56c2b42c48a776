#include "ui/ui.h"

#include "ui/qt_services.h"

namespace ui {

namespace {

os::Current<Services, QtServices> current;

Message box(Kind kind, Icon icon, std::string_view caption, std::string_view text) {
    return Message{kind, icon, std::string(caption), std::string(text)};
}

}  // namespace

Services& services() { return current.get(); }

std::shared_ptr<Services> set_services(std::shared_ptr<Services> s) { return current.set(std::move(s)); }

void ShowInfo(std::string_view text) {
    services().show(box(Kind::info, Icon::information, "提示", text));
}

void show_plain(std::string_view text, std::string_view caption) {
    services().show(box(Kind::plain, Icon::none, caption, text));
}

void show_error(std::string_view text, std::string_view caption) {
    services().show(box(Kind::error, Icon::stop, caption, text));
}

bool ask_yes_no(std::string_view caption, std::string_view text) {
    return services().ask(box(Kind::yes_no, Icon::question, caption, text));
}

SaveReply ask_save_changes(std::string_view caption, std::string_view text) {
    return services().ask_save(box(Kind::save_changes, Icon::question, caption, text));
}

bool ask_ok_cancel(Ask kind, std::string_view text) {
    // The captions and icons of the old framework's message dialog.
    struct Look {
        const char* caption;
        Icon icon;
    };
    static constexpr Look looks[] = {
        {"信息", Icon::information},  // Ask::information
        {"确认", Icon::question},     // Ask::confirmation
    };
    const Look& look = looks[static_cast<int>(kind)];
    return services().ask(box(Kind::ok_cancel, look.icon, look.caption, text));
}

std::optional<std::filesystem::path> open_file(const Filter& filter, const std::filesystem::path& folder) {
    return services().open_file(filter, folder);
}

std::vector<std::filesystem::path> open_files(const Filter& filter, const std::filesystem::path& folder) {
    return services().open_files(filter, folder);
}

std::optional<std::filesystem::path> save_file(const Filter& filter, const std::filesystem::path& folder) {
    return services().save_file(filter, folder);
}

std::optional<std::filesystem::path> pick_folder(const std::filesystem::path& start) {
    return services().pick_folder(start);
}

int run_modal(QDialog& form) { return services().run_modal(form); }

}  // namespace ui
