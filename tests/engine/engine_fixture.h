#pragma once
// An add-in folder of its own per test: dginfo.mdb and MB.DAT built from the
// shipped schemas, one template set in table mb, and the scripted message
// double that records what the user is shown.

#include "engine/project_info.h"
#include "jet/jet.h"
#include "ui/scripted.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace engine_test {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

inline std::string schema(const char* name) {
    return read_file(fs::path(WPFORGE_SOURCE_DIR) / "resources" / "db" / name);
}

// Runs statements on a database file through a connection of its own.
inline void run_sql(const fs::path& file, const std::vector<std::string>& statements) {
    jet::Connection connection;
    connection.open("Data Source=" + file.string() + ";");
    for (const std::string& sql : statements) connection.execute(sql);
}

// The first column of every row a select returns, as text.
inline std::vector<std::string> column(const fs::path& file, const std::string& select) {
    jet::Connection connection;
    connection.open("Data Source=" + file.string() + ";");
    jet::Query query(connection);
    query.add(select);
    query.open();
    std::vector<std::string> values;
    for (; !query.eof(); query.next()) values.push_back(query.field(std::size_t{0}).as_string());
    return values;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        home = fs::temp_directory_path() / ("engine-tests-" + std::to_string(::getpid())) /
               (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(home);
        fs::create_directories(home);
        jet::create_database_from_script(home / "dginfo.mdb", schema("dginfo.sql"));
        jet::create_database_from_script(home / "MB.DAT", schema("project.sql"));
        run_sql(home / "dginfo.mdb", {"insert into mb (mbid, MBNAME, MBPATH) values ('001', '新准则', '模板\\新准则')"});
        engine::apppath = home;
    }

    void TearDown() override {
        engine::apppath.clear();
        fs::remove_all(home);
        std::error_code ec;
        fs::remove(home.parent_path(), ec);  // the last test of this run
    }

    // Texts of the messages shown so far, in order.
    std::vector<std::string> shown() const {
        std::vector<std::string> texts;
        for (const ui::Message& m : messages->log()) texts.push_back(m.text);
        return texts;
    }

    fs::path home;
    std::shared_ptr<ui::ScriptedServices> messages = std::make_shared<ui::ScriptedServices>();
    ui::ServicesScope scope{messages};
};

}  // namespace engine_test
