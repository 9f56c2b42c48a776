#pragma once
// libwpforge.so as the host loads it, from an add-in folder of the test's
// own laid out like the build's (project list, empty project database,
// template set), driven by batch scripts; and readers of what landed on
// disk.

#include "../host/batch_run.h"
#include "batch.h"
#include "com/loader.h"
#include "jet/jet.h"
#include "os/os.h"
#include "session.h"
#include "ui/scripted.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace generation_batch {

namespace fs = std::filesystem;

inline constexpr const char* kDemoUnit = "演示精密机械有限公司";

inline void ensure_qt_app() {
    static int argc = 1;
    static char name[] = "generation_batch_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

inline void write_file(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Every row a select returns, each field as text.
inline std::vector<std::vector<std::string>> rows(const fs::path& db, const std::string& select,
                                                  const std::vector<std::pair<std::string, std::string>>& params = {}) {
    jet::Connection connection;
    connection.open("Data Source=" + jet::connection_value(db.string()) + ";");
    jet::Query query(connection);
    query.add(select);
    for (const auto& [name, value] : params) query.set_param(name, jet::Value(value));
    query.open();
    std::vector<std::vector<std::string>> out;
    for (; !query.eof(); query.next()) {
        std::vector<std::string> row;
        for (std::size_t i = 0; i < query.fields().size(); ++i) row.push_back(query.field(i).as_string());
        out.push_back(row);
    }
    return out;
}

class GenerationBatch : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_qt_app();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::path(WPFORGE_BINARY_DIR) / "test-scratch" / "generation" /
                 (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const char* item : {"dginfo.mdb", "MB.DAT", "底稿模板"})
            fs::copy(fs::path(WPFORGE_ADDIN_DIR) / item, folder / item, fs::copy_options::recursive);
        // A copy per test: the add-in folder is the library's own, and the
        // loader would take a library it already holds for the same one.
        fs::copy_file(WPFORGE_LIBRARY, folder / "libwpforge.so");
        registry_file = folder / "registry";
        setenv("WPFORGE_REGISTRY", registry_file.c_str(), 1);
        com::Library(folder / "libwpforge.so").register_server();
    }

    void TearDown() override {
        if (!HasFailure()) fs::remove_all(folder);
    }

    // Runs a script in a fresh session from start-up to shut-down and
    // returns what it printed.
    std::string run(const std::string& script) {
        return host_test::run_batch(messages, desktop, registry_file, script);
    }

    fs::path dginfo() const { return folder / "dginfo.mdb"; }
    fs::path projects() const { return folder / "项目文件夹"; }

    // A project as a finished creation leaves it: folder, empty database
    // and row (template set 001), busy or not.
    void add_project(const std::string& id, const std::string& name, bool busy) {
        const fs::path dir = projects() / name;
        fs::create_directories(dir);
        fs::copy_file(folder / "MB.DAT", dir / "dg.mdb");
        jet::Connection connection;
        connection.open("Data Source=" + dginfo().string() + ";");
        jet::Query query(connection);
        query.add(
            "insert into 底稿单位 (xmid, xmmc, dwmc, path, mbid, mbNAME, mbPATH, ISBUSY) values (:id, :name, :unit, "
            ":path, '001', '企业会计准则', :templates, :busy)");
        query.set_param("id", jet::Value(id));
        query.set_param("name", jet::Value(name));
        query.set_param("unit", jet::Value(std::string(kDemoUnit)));
        query.set_param("path", jet::Value(dir.string()));
        query.set_param("templates", jet::Value((folder / "底稿模板" / "企业会计准则").string()));
        query.set_param("busy", jet::Value(busy));
        query.exec_sql();
    }

    fs::path folder;
    fs::path registry_file;
    std::shared_ptr<ui::ScriptedServices> messages = std::make_shared<ui::ScriptedServices>();
    std::shared_ptr<os::RecordingDesktop> desktop = std::make_shared<os::RecordingDesktop>();
};

}  // namespace generation_batch
