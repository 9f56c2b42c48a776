#pragma once
// What the host's tests share: a Qt application, a registry file with the
// test add-in registered, and a scratch folder.

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "com/loader.h"

namespace host_test {

namespace fs = std::filesystem;

inline void ensure_qt_app() {
    static int argc = 1;
    static char name[] = "host_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

class HostTest : public testing::Test {
protected:
    void SetUp() override {
        ensure_qt_app();
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(testing::TempDir()) / (std::string("host-") + info->test_suite_name() + "-" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        registry_file = dir / "registry";
        setenv("WPFORGE_REGISTRY", registry_file.c_str(), 1);
        com::Library(TEST_ADDIN).register_server();
    }

    fs::path write(const std::string& name, const std::string& text) const {
        const fs::path file = dir / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    fs::path dir;
    fs::path registry_file;
};

}  // namespace host_test
