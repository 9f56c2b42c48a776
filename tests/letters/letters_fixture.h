#pragma once
// A scratch folder per test with a list workbook open in an application
// (as the auditor has it) and its letter template beside it; the message
// and desktop doubles; readers for the letters written.

#include "doc/builder.h"
#include "doc/doc.h"
#include "os/os.h"
#include "ui/scripted.h"
#include "xl/xl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace letters_test {

namespace fs = std::filesystem;

// A sheet of a list workbook: its rows as the auditor types them.
struct Sheet {
    std::string name;
    std::vector<std::vector<std::string>> rows;
};

class LettersTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::path(WPFORGE_BINARY_DIR) / "test-scratch" / "letters" /
                 (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The letters reset the trace: each case traces into a file of its
        // own, so cases running at once do not see each other's lines.
        if (const char* trace = std::getenv("WPFORGE_TRACE")) shared_trace = trace;
        setenv("WPFORGE_TRACE", (folder / "trace.txt").c_str(), 1);
    }
    void TearDown() override {
        setenv("WPFORGE_TRACE", shared_trace.c_str(), 1);
        if (!HasFailure()) fs::remove_all(folder);
    }

    // Writes the list into folder and leaves it open (and active) in app.
    xl::Workbook& write_list(const std::string& file, const std::vector<Sheet>& sheets) {
        xl::Workbook& book = app.workbooks().add();
        xl::Worksheet* last = nullptr;
        for (const Sheet& s : sheets) {
            xl::Worksheet& sheet = last ? book.sheets().add_after(*last) : book.sheets().item(1);
            sheet.set_name(s.name);
            for (std::size_t r = 0; r < s.rows.size(); ++r)
                for (std::size_t c = 0; c < s.rows[r].size(); ++c)
                    if (!s.rows[r][c].empty()) sheet.cells(int(r) + 1, int(c) + 1).set_value(s.rows[r][c]);
            last = &sheet;
        }
        book.sheets().item(1).activate();
        book.save_as(folder / file);
        return book;
    }

    // Writes a template built by build into folder.
    void write_template(const std::string& file, const std::function<void(doc::Builder&)>& build) const {
        doc::Document document = doc::Document::create();
        doc::Builder builder(document);
        build(builder);
        document.save_as(folder / file);
    }

    fs::path output() const { return folder / "temp.docx"; }

    std::string shared_trace;

    std::vector<std::string> message_texts() const {
        std::vector<std::string> texts;
        for (const ui::Message& m : messages->log()) texts.push_back(m.text);
        return texts;
    }

    fs::path folder;
    xl::Application app;
    std::shared_ptr<ui::ScriptedServices> messages = std::make_shared<ui::ScriptedServices>();
    ui::ServicesScope messages_scope{messages};
    std::shared_ptr<os::RecordingDesktop> desk = std::make_shared<os::RecordingDesktop>();
    os::DesktopScope desk_scope{desk};
};

// A table's rows, cells joined by "|".
inline std::vector<std::string> table_rows(const doc::Table& table) {
    std::vector<std::string> rows;
    for (int r = 1; r <= table.row_count(); ++r) {
        std::string row;
        for (int c = 1; c <= table.column_count(); ++c)
            row += (c > 1 ? "|" : "") + (table.has_cell(r, c) ? table.cell_text(r, c) : std::string("-"));
        rows.push_back(row);
    }
    return rows;
}

// The body's own paragraphs without the empty ones.
inline std::vector<std::string> filled_paragraphs(const doc::Document& document) {
    std::vector<std::string> out;
    for (const std::string& p : document.paragraphs())
        if (!p.empty()) out.push_back(p);
    return out;
}

}  // namespace letters_test
