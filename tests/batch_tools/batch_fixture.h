#pragma once
// The batch and merge windows against an Excel of their own: workbooks
// written to a temporary folder, a printer that records every job, and the
// scripted message double that answers the dialogs and drives the windows
// through their widgets.

#include "addin_fixture.h"
#include "ui/scripted.h"
#include "xl/xl.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace batch_test {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Every print job: its sheets' names, "|" between them; a preview is
// marked "preview:".
class RecordingPrinter : public xl::Printer {
public:
    void print(const std::vector<xl::Worksheet*>& sheets, bool preview) override {
        std::string job = preview ? "preview:" : "";
        for (std::size_t i = 0; i < sheets.size(); ++i) job += (i ? "|" : "") + sheets[i]->name();
        jobs.push_back(job);
    }
    Names jobs;
};

// A widget of a window by its object name.
template <class Widget>
Widget& widget(const QObject& window, const char* name) {
    auto* found = window.findChild<Widget*>(QString::fromUtf8(name));
    if (!found) throw std::runtime_error(std::string("no widget ") + name);
    return *found;
}

inline void press(const QObject& window, const char* button) { widget<QPushButton>(window, button).click(); }

// Types the keyword and presses Enter in it, as the user does: the key
// goes on to the window when the box does not take it.
inline void type_keyword(const QObject& window, const std::string& keyword) {
    auto& box = widget<QLineEdit>(window, "edt1");
    box.setText(QString::fromStdString(keyword));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&box, &enter);
}

inline QListWidget& sheet_list(const QObject& window) { return widget<QListWidget>(window, "CheckListBox1"); }

// The list's items as "name" or "name✓" when ticked.
inline Names items(const QObject& window) {
    Names out;
    const QListWidget& list = sheet_list(window);
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.item(i)->text().toStdString() + (list.item(i)->checkState() == Qt::Checked ? "✓" : ""));
    return out;
}

inline void tick(const QObject& window, const Names& names) {
    QListWidget& list = sheet_list(window);
    for (int i = 0; i < list.count(); ++i)
        for (const std::string& name : names)
            if (list.item(i)->text().toStdString() == name) list.item(i)->setCheckState(Qt::Checked);
}

// The names of a workbook's sheets in order; a hidden one in brackets.
inline Names sheet_names(xl::Workbook& book) {
    Names out;
    for (int p = 1; p <= book.sheets().count(); ++p) {
        xl::Worksheet& sheet = book.sheets()[p];
        out.push_back(sheet.visible() == xl::Visibility::visible ? sheet.name() : "[" + sheet.name() + "]");
    }
    return out;
}

// A new workbook whose sheets are named in order (the first renames
// Sheet1); each sheet's A1 holds its own name; the first sheet is active.
inline xl::Workbook& make_book(xl::Application& excel, const Names& names) {
    xl::Workbook& made = excel.workbooks().add();
    xl::Sheets& sheets = made.sheets();
    for (std::size_t i = 0; i < names.size(); ++i) {
        xl::Worksheet& sheet = i == 0 ? sheets[1] : sheets.add_after(sheets[sheets.count()]);
        sheet.set_name(names[i]);
        sheet.cells(1, 1).set_value(xl::Value::of_text(names[i]));
    }
    sheets[1].activate();
    return made;
}

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        addin_test::ensure_qt_app();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() / "wpforge-batch-tools" / info->test_suite_name() / info->name();
        fs::remove_all(folder);
        fs::create_directories(folder);
        excel.set_printer(&printer);
    }
    void TearDown() override {
        excel.workbooks().close_all();
        if (!HasFailure()) fs::remove_all(folder);
    }

    xl::Workbook& book(const Names& names) { return make_book(excel, names); }

    // Saves a workbook of those sheets under the folder and closes it.
    fs::path saved_book(const std::string& file, const Names& names) {
        xl::Workbook& made = book(names);
        const fs::path path = folder / file;
        made.save_as(path);
        made.close();
        return path;
    }

    // Runs a window modally; the script acts on it once it is up.
    void run(QDialog& window, std::function<void(QDialog&)> script) {
        messages->on_form(window.objectName().toStdString(), std::move(script));
        ui::run_modal(window);
    }

    // The boxes shown, as "kind: text" (forms left out).
    Names boxes() const {
        static const std::map<ui::Kind, const char*> kinds = {
            {ui::Kind::info, "info"},           {ui::Kind::plain, "plain"},       {ui::Kind::error, "error"},
            {ui::Kind::yes_no, "yes_no"},       {ui::Kind::ok_cancel, "ok_cancel"}, {ui::Kind::open_files, "open_files"},
            {ui::Kind::save_file, "save_file"}, {ui::Kind::open_file, "open_file"}, {ui::Kind::pick_folder, "pick_folder"}};
        Names out;
        for (const ui::Message& m : messages->log())
            if (m.kind != ui::Kind::form) out.push_back(std::string(kinds.at(m.kind)) + ": " + m.text);
        return out;
    }

    fs::path folder;
    xl::Application excel;
    RecordingPrinter printer;
    std::shared_ptr<ui::ScriptedServices> messages = std::make_shared<ui::ScriptedServices>();
    ui::ServicesScope scope{messages};
};

}  // namespace batch_test
