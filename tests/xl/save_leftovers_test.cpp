// A save killed before its rename leaves its temporary file beside the
// workbook; the next save of that workbook removes it, and only it: the
// user's files beside the workbook stay, however alike their names.

#include "../support/leftovers.h"
#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace test_support;

TEST(SaveLeftovers, TheNextSaveRemovesWhatKilledSavesOfTheWorkbookLeftAndNothingElse) {
    const fs::path dir = xltest::scratch_dir("save_leftovers");
    const fs::path file = dir / "报表.xlsx";
    xl::Application app;
    xl::Workbook& book = app.workbooks().add();
    book.sheets().item(1).range("A1").set_value(1.0);
    book.save_as(file);

    const pid_t ended = ended_process();
    const std::vector<fs::path> removed = {leftover_of(file, ended), leftover_of(file, ended, ".Ab12cD")};
    std::vector<fs::path> kept = {leftover_of(file, getpid()), leftover_of(dir / "其他底稿.xlsx", ended)};
    for (const auto& name : users_look_alikes("报表.xlsx")) kept.push_back(dir / name);
    for (const auto& path : removed) write_file(path);
    for (const auto& path : kept) write_file(path);
    write_file(dir / "备份.xlsx", "the user's");
    fs::create_symlink(dir / "备份.xlsx", dir / "报表.xlsx.~777");
    kept.push_back(dir / "报表.xlsx.~777");

    book.sheets().item(1).range("A1").set_value(2.0);
    book.save();

    for (const auto& path : removed) EXPECT_FALSE(fs::exists(path)) << path;
    for (const auto& path : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path;
    EXPECT_EQ(fs::file_size(dir / "备份.xlsx"), 10u);
    xl::Application reader;
    EXPECT_EQ(reader.workbooks().open(file).sheets().item(1).range("A1").value(), xl::Value::of_number(2));
}

}  // namespace
