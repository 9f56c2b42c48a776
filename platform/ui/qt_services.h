#pragma once
// The Qt implementation of the message services: real QMessageBox and
// QFileDialog, forms run with exec().

#include "ui/ui.h"

#include <QString>
#include <memory>

class QMessageBox;

namespace ui {

class QtServices : public Services {
public:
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
};

// The box for a message, ready to exec (kept apart so it can be checked
// without showing it).
std::unique_ptr<QMessageBox> make_box(const Message& m);
// "\n\r", "\r\n" and a lone "\r" become one line break, for display.
QString display_text(std::string_view text);
// "Excel|*.xlsx;*.xls|All|*.*" -> "Excel (*.xlsx *.xls);;All (*.*)".
QString qt_filter(const Filter& filter);

}  // namespace ui
