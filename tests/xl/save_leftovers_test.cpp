// A save killed before its rename leaves its temporary file beside the
// workbook; the next save of that workbook removes it.

#include "fixtures.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(SaveLeftovers, TheNextSaveOfAWorkbookRemovesWhatKilledSavesOfItLeft) {
    const fs::path dir = xltest::scratch_dir("save_leftovers");
    const fs::path file = dir / "FD应付账款.xlsx";
    xl::Application app;
    xl::Workbook& book = app.workbooks().add();
    book.sheets().item(1).range("A1").set_value(1.0);
    book.save_as(file);

    const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const struct {
        const char* name;
        bool old;
        bool removed;
    } files[] = {
        {"FD应付账款.xlsx.~3678160275133871221", true, true},         // a save's temporary file
        {"FD应付账款.xlsx.~3678160275133871221.Ab12Cd", true, true},  // the zip library's, under it
        {"FD应付账款.xlsx.~42", false, false},                        // a save running now
        {"其他底稿.xlsx.~3678", true, false},                           // another workbook's
        {"FD应付账款.xlsx.~备份", true, false},                          // not a save's
        {".~lock.FD应付账款.xlsx#", true, false},                       // another program's lock
    };
    for (const auto& f : files) {
        std::ofstream(dir / f.name) << "partial";
        if (f.old) fs::last_write_time(dir / f.name, an_hour_ago);
    }
    book.sheets().item(1).range("A1").set_value(2.0);
    book.save();

    for (const auto& f : files) EXPECT_EQ(fs::exists(dir / f.name), !f.removed) << f.name;
    xl::Application reader;
    EXPECT_EQ(reader.workbooks().open(file).sheets().item(1).range("A1").value(), xl::Value::of_number(2));
}

}  // namespace
