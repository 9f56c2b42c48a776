#pragma once
// An add-in folder of its own per test: dginfo.mdb with the shipped template
// set, the empty project database MB.DAT, and helpers that read back what
// the commands wrote.

#include "jet/jet.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace addin_test {

namespace fs = std::filesystem;

inline void ensure_qt_app() {
    static int argc = 1;
    static char name[] = "addin_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

inline std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string source(const char* relative) { return read_file(fs::path(WPFORGE_SOURCE_DIR) / relative); }

// Runs statements on a database file through a connection of its own.
inline void run_sql(const fs::path& file, const std::vector<std::string>& statements) {
    jet::Connection connection;
    connection.open("Data Source=" + file.string() + ";");
    for (const std::string& sql : statements) connection.execute(sql);
}

// Every row a select returns, its fields joined by "|".
inline std::vector<std::string> rows(const fs::path& file, const std::string& select) {
    jet::Connection connection;
    connection.open("Data Source=" + file.string() + ";");
    jet::Query query(connection);
    query.add(select);
    query.open();
    std::vector<std::string> out;
    for (; !query.eof(); query.next()) {
        std::string row;
        for (std::size_t i = 0; i < query.fields().size(); ++i)
            row += (i ? "|" : "") + query.field(i).as_string();
        out.push_back(row);
    }
    return out;
}

class AddinFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_qt_app();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::path(WPFORGE_BINARY_DIR) / "test-scratch" / "addin" /
                 (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        jet::create_database_from_script(folder / "dginfo.mdb",
                                         source("resources/db/dginfo.sql") + "\n" +
                                             source("resources/db/seed/dginfo/10-template-sets.sql"));
        jet::create_database_from_script(folder / "MB.DAT", source("resources/db/project.sql"));
    }

    void TearDown() override {
        if (!HasFailure()) fs::remove_all(folder);
    }

    fs::path dginfo() const { return folder / "dginfo.mdb"; }
    fs::path projects() const { return folder / "项目文件夹"; }

    // A project row with its folder and database, as a finished creation
    // leaves it.
    void add_project(const std::string& id, const std::string& name, const std::string& unit, bool busy) {
        const fs::path dir = projects() / name;
        fs::create_directories(dir);
        fs::copy_file(folder / "MB.DAT", dir / "dg.mdb");
        run_sql(dginfo(), {"insert into 底稿单位 (xmid, xmmc, dwmc, path, mbid, ISBUSY) values ('" + id + "', '" +
                           name + "', '" + unit + "', '" + dir.string() + "', '001', " + (busy ? "TRUE" : "FALSE") +
                           ")"});
    }

    // "xmid|xmmc|ISBUSY" of every project row, by id.
    std::vector<std::string> project_rows() const {
        return rows(dginfo(), "select xmid, xmmc, ISBUSY from 底稿单位 order by xmid");
    }

    fs::path folder;
};

}  // namespace addin_test
