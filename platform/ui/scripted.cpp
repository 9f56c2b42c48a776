#include "ui/scripted.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <exception>

namespace ui {

namespace {

const char* kind_name(Kind k) {
    static constexpr std::pair<Kind, const char*> names[] = {
        {Kind::info, "info"},           {Kind::plain, "plain"},
        {Kind::error, "error"},         {Kind::yes_no, "yes_no"},
        {Kind::ok_cancel, "ok_cancel"}, {Kind::open_file, "open_file"},
        {Kind::open_files, "open_files"}, {Kind::save_file, "save_file"},
        {Kind::pick_folder, "pick_folder"}, {Kind::form, "form"},
        {Kind::save_changes, "save_changes"},
    };
    for (const auto& [kind, name] : names)
        if (kind == k) return name;
    return "?";
}

Message picker(Kind kind, const std::string& text) { return Message{kind, Icon::none, {}, text}; }

}  // namespace

void ScriptedServices::answer_yes_no(bool yes) { queue({Kind::yes_no, yes, {}}); }

void ScriptedServices::answer_ok_cancel(bool ok) { queue({Kind::ok_cancel, ok, {}}); }

void ScriptedServices::answer_path(Kind kind, const std::filesystem::path& path) {
    Answer a{kind, false, {}};
    if (!path.empty()) a.paths.push_back(path);
    queue(std::move(a));
}

void ScriptedServices::answer_files(const std::vector<std::filesystem::path>& paths) {
    queue({Kind::open_files, false, paths});
}

void ScriptedServices::queue(Answer a) { answers_.push_back(std::move(a)); }

void ScriptedServices::on_form(const std::string& name, FormScript script) { forms_[name] = std::move(script); }

void ScriptedServices::record(const Message& m) {
    log_.push_back(m);
    if (listener_) listener_(m);
}

std::optional<ScriptedServices::Answer> ScriptedServices::take(Kind kind) {
    if (answers_.empty()) return std::nullopt;
    if (answers_.front().kind != kind)
        throw Error(std::string("scripted answer is for ") + kind_name(answers_.front().kind) + ", but " +
                    kind_name(kind) + " was asked");
    Answer a = std::move(answers_.front());
    answers_.pop_front();
    return a;
}

std::optional<std::filesystem::path> ScriptedServices::one_path(const Message& m) {
    record(m);
    const auto a = take(m.kind);
    if (!a || a->paths.empty()) return std::nullopt;
    return a->paths.front();
}

void ScriptedServices::show(const Message& m) { record(m); }

bool ScriptedServices::ask(const Message& m) {
    record(m);
    const auto a = take(m.kind);
    return a && a->yes;
}

SaveReply ScriptedServices::ask_save(const Message& m) {
    record(m);
    const bool cancel = !answers_.empty() && answers_.front().kind == Kind::ok_cancel && !answers_.front().yes;
    const auto a = take(cancel ? Kind::ok_cancel : Kind::yes_no);
    if (!a || cancel) return SaveReply::cancel;
    return a->yes ? SaveReply::save : SaveReply::discard;
}

std::optional<std::filesystem::path> ScriptedServices::open_file(const Filter& filter,
                                                                 const std::filesystem::path&) {
    return one_path(picker(Kind::open_file, filter));
}

std::vector<std::filesystem::path> ScriptedServices::open_files(const Filter& filter,
                                                                const std::filesystem::path&) {
    record(picker(Kind::open_files, filter));
    auto a = take(Kind::open_files);
    return a ? std::move(a->paths) : std::vector<std::filesystem::path>{};
}

std::optional<std::filesystem::path> ScriptedServices::save_file(const Filter& filter,
                                                                 const std::filesystem::path&) {
    return one_path(picker(Kind::save_file, filter));
}

std::optional<std::filesystem::path> ScriptedServices::pick_folder(const std::filesystem::path& start) {
    return one_path(picker(Kind::pick_folder, start.string()));
}

int ScriptedServices::run_modal(QDialog& form) {
    if (!QApplication::instance()) throw Error("no Qt application to run a form");
    const std::string name = form.objectName().toStdString();
    record(Message{Kind::form, Icon::none, form.windowTitle().toStdString(), name});
    const auto it = forms_.find(name);
    const FormScript script = it != forms_.end() ? it->second : FormScript{};
    // The form really runs (its show handlers fire); the script acts once the
    // loop is up, and whatever is still open then is closed as by the user.
    std::exception_ptr failure;
    QTimer::singleShot(0, &form, [&] {
        if (script) {
            try {
                script(form);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (form.isVisible()) form.reject();
    });
    const int result = form.exec();
    if (failure) std::rethrow_exception(failure);
    return result;
}

}  // namespace ui
