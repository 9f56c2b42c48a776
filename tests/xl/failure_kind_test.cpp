// What kind of failure the spreadsheet layer reports, and the file or text
// it names: the program tells the user from these, never from the text.

#include "fixtures.h"
#include "xl/address.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;
using Kind = os::FailureKind;

TEST(XlFailure, EachFailureSaysItsKindAndWhatItConcerns) {
    const fs::path dir = xltest::scratch_dir("failure_kinds");
    const fs::path old = dir / "old.xls", notes = dir / "notes.xlsx", cut = dir / "cut.xlsx";
    std::ofstream(old, std::ios::binary) << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0');
    std::ofstream(notes, std::ios::binary) << "just some text";
    std::ofstream(cut, std::ios::binary) << "PK\x03\x04 and nothing after";
    xl::Application app;
    const auto open = [&](const fs::path& file) { return [&app, file] { app.workbooks().open(file); }; };
    const auto save_as = [&](const fs::path& file) {
        return [&app, file] { app.workbooks().add().save_as(file); };
    };
    const struct {
        const char* name;
        std::function<void()> action;
        Kind kind;
        fs::path file;
        std::string item;
    } cases[] = {
        {"missing", open(dir / "gone.xlsx"), Kind::missing, dir / "gone.xlsx", ""},
        {"no package", open(notes), Kind::damaged, notes, ""},
        {"cut short", open(cut), Kind::damaged, cut, ""},
        // Nobody, not even the superuser, creates files in /sys.
        {"folder not writable", save_as("/sys/凭证.xlsx"), Kind::read_only, "/sys/凭证.xlsx", ""},
        {"no folder", save_as(dir / "gone" / "凭证.xlsx"), Kind::no_folder, dir / "gone" / "凭证.xlsx", ""},
        {"no cell", [] { xl::parse_cell("A0"); }, Kind::bad_cell, {}, "A0"},
        {"no range", [] { xl::parse_range("A1:ZZZZZ9"); }, Kind::bad_range, {}, "A1:ZZZZZ9"},
        {"no sheet name", [] { xl::parse_reference("!A1"); }, Kind::bad_range, {}, "!A1"},
        // The layer's own words for the user, as the spreadsheet program has them.
        {"old format", open(old), Kind::stated, {}, ""},
        {"no such sheet", [&] { app.workbooks().add().sheets().item("平衡表"); }, Kind::stated, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.action();
            ADD_FAILURE() << "no failure";
        } catch (const xl::Error& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_EQ(e.file(), c.file);
            EXPECT_EQ(e.item(), c.item);
        }
    }
}

}  // namespace
