#pragma once
// The scripted double of the message services: it records everything that
// is shown, answers questions and pickers from a queue, and runs a script
// on forms (found by object name) before they close.

#include "ui/ui.h"

#include <deque>
#include <functional>
#include <map>
#include <variant>

namespace ui {

class ScriptedServices : public Services {
public:
    // A queued answer: a bool for yes_no/ok_cancel, a path list for the
    // pickers (empty = cancelled). Answers are taken in order; an answer of
    // another kind at the head of the queue is a script error (ui::Error).
    // With the queue empty a question is answered No/Cancel and a picker is
    // cancelled, as when the user closes the box. The save-changes question
    // takes a yes/no answer (保存 / 不保存) or an OK/Cancel one: cancel (取消).
    struct Answer {
        Kind kind;
        bool yes = false;
        std::vector<std::filesystem::path> paths;
    };
    using FormScript = std::function<void(QDialog&)>;

    void answer_yes_no(bool yes);
    void answer_ok_cancel(bool ok);
    // Answers the next open_file, save_file or pick_folder (kind given);
    // an empty path cancels.
    void answer_path(Kind kind, const std::filesystem::path& path);
    void answer_files(const std::vector<std::filesystem::path>& paths);
    void queue(Answer a);
    std::size_t pending_answers() const { return answers_.size(); }

    // Runs script on every form whose object name is name, once it is shown
    // and before it closes. The script fills widgets and presses buttons;
    // a form still open afterwards is rejected (closed by the user). A form
    // without a script is rejected at once.
    void on_form(const std::string& name, FormScript script);

    // Everything shown, in order.
    const std::vector<Message>& log() const { return log_; }
    void clear_log() { log_.clear(); }
    // Called with every message as it is recorded (batch runs print them).
    void on_record(std::function<void(const Message&)> listener) { listener_ = std::move(listener); }

    void show(const Message& m) override;
    bool ask(const Message& m) override;
    SaveReply ask_save(const Message& m) override;
    std::optional<std::filesystem::path> open_file(const Filter& filter,
                                                   const std::filesystem::path& folder) override;
    std::vector<std::filesystem::path> open_files(const Filter& filter,
                                                  const std::filesystem::path& folder) override;
    std::optional<std::filesystem::path> save_file(const Filter& filter,
                                                   const std::filesystem::path& folder) override;
    std::optional<std::filesystem::path> pick_folder(const std::filesystem::path& start) override;
    int run_modal(QDialog& form) override;

private:
    void record(const Message& m);
    std::optional<Answer> take(Kind kind);
    std::optional<std::filesystem::path> one_path(const Message& m);

    std::vector<Message> log_;
    std::deque<Answer> answers_;
    std::map<std::string, FormScript> forms_;
    std::function<void(const Message&)> listener_;
};

}  // namespace ui
