/*
 * Tests the pure path and period helpers. period_text turns two date serials made by
 * text::encode_date into one phrase: a single year only when the span runs from 1 January to 31
 * December of that year, otherwise the year and month of both ends. project_database appends
 * dg.mdb to a project folder, whatever separators the folder uses, and gives an empty path for a
 * blank folder. projects_folder places the projects folder under the home.
 */
#include "engine/project_info.h"

#include "text/text.h"

#include <gtest/gtest.h>

namespace {

// encode_date's result is dereferenced without a check, so only valid dates may be passed here.
double date(int y, int m, int d) { return *text::encode_date(y, m, d); }

struct PeriodCase {
    double start, end;
    const char* text;
};

// Only 2013-01-01 to 2013-12-31 is a whole year; one month short at either end, or a second year,
// switches to the month form.
TEST(PeriodText, WholeYearOrMonthsOfBothEnds) {
    const PeriodCase cases[] = {
        {date(2013, 1, 1), date(2013, 12, 31), "2013年度"},
        {date(2013, 1, 1), date(2014, 12, 31), "2013年1月至2014年12月"},
        {date(2012, 7, 1), date(2013, 6, 30), "2012年7月至2013年6月"},
        {date(2013, 1, 1), date(2013, 11, 30), "2013年1月至2013年11月"},
        {date(2013, 2, 1), date(2013, 12, 31), "2013年2月至2013年12月"},
    };
    for (const PeriodCase& c : cases) EXPECT_EQ(engine::period_text(c.start, c.end), c.text) << c.text;
}

TEST(ProjectDatabase, OneFileWithOrWithoutTrailingSeparator) {
    // The trailing slash and the all-backslash spelling must give the same file as the plain
    // folder.
    const char* folders[] = {"/data/项目文件夹/甲", "/data/项目文件夹/甲/", "\\data\\项目文件夹\\甲\\"};
    for (const char* folder : folders)
        EXPECT_EQ(engine::project_database(folder), std::filesystem::path("/data/项目文件夹/甲/dg.mdb")) << folder;
}

// The record of no project names no database, never dg.mdb of the current
// folder.
TEST(ProjectDatabase, NoFolderNoDatabase) {
    for (const char* folder : {"", " ", "\t"}) EXPECT_TRUE(engine::project_database(folder).empty()) << folder;
}

// Leading and trailing blanks belong to the folder name and must not be trimmed away.
TEST(ProjectDatabase, BlanksOfTheNameStay) {
    EXPECT_EQ(engine::project_database("/data/ 甲 "), std::filesystem::path("/data/ 甲 /dg.mdb"));
}

// A trailing separator on the home must not double or alter the separator before the projects
// folder.
TEST(ProjectsFolder, UnderTheHomeWithOrWithoutSeparator) {
    EXPECT_EQ(engine::projects_folder("/opt/wpforge"), std::filesystem::path("/opt/wpforge/项目文件夹"));
    EXPECT_EQ(engine::projects_folder("/opt/wpforge/"), std::filesystem::path("/opt/wpforge/项目文件夹"));
}

}  // namespace
