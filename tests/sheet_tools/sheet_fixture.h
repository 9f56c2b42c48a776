#pragma once
// Small sheets written row by row as a user types them ("'1001" is text,
// "" leaves the cell empty) and read back as displayed texts; the scripted
// message double installed for each test and the trace sent to a file of
// the test's own.

#include "os/os.h"
#include "text/text.h"
#include "ui/scripted.h"
#include "xl/xl.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace sheet_tools_test {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

inline void ensure_qt_app() {
    static int argc = 1;
    static char name[] = "sheet_tools_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

inline void fill(xl::Worksheet& sheet, const Rows& rows, int first_row = 1) {
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].empty()) sheet.cells(first_row + int(r), int(c) + 1).set_value(rows[r][c]);
}

// The displayed texts of the used range's rows and columns, from A1.
inline Rows texts(xl::Worksheet& sheet) {
    const xl::Range used = sheet.used_range();
    Rows rows;
    for (int r = 1; r <= used.last_row(); ++r) {
        Row row;
        for (int c = 1; c <= used.last_column(); ++c) row.push_back(sheet.cells(r, c).text());
        rows.push_back(row);
    }
    return rows;
}

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_qt_app();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        trace = std::filesystem::path(testing::TempDir()) /
                (std::string(info->test_suite_name()) + "." + info->name() + ".trace.txt");
        std::filesystem::remove(trace);
        setenv("WPFORGE_TRACE", trace.c_str(), 1);
        book = &app.workbooks().add();
    }

    xl::Worksheet& sheet() { return book->sheets()[1]; }

    // The messages shown, as "info: text" / "plain: text" / "ok_cancel: text".
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (const ui::Message& m : messages->log()) {
            const char* kind = m.kind == ui::Kind::info        ? "info: "
                               : m.kind == ui::Kind::ok_cancel ? "ok_cancel: "
                               : m.kind == ui::Kind::plain     ? "plain: "
                                                               : "other: ";
            out.push_back(kind + m.text);
        }
        return out;
    }

    // The trace file's lines (code page 936 on disk).
    std::vector<std::string> trace_lines() const {
        std::ifstream in(trace, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        const std::string utf8 = text::from_gbk(s.str());
        std::vector<std::string> lines;
        for (std::string_view line : text::split_lines(utf8)) lines.emplace_back(line);
        return lines;
    }

    std::shared_ptr<ui::ScriptedServices> messages = std::make_shared<ui::ScriptedServices>();
    ui::ServicesScope scope{messages};
    std::filesystem::path trace;
    xl::Application app;
    xl::Workbook* book = nullptr;
};

}  // namespace sheet_tools_test
