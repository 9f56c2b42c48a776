#pragma once
// A scratch database per test and a way to read rows as text.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jet/jet.h"

namespace jet_test {

// A folder of its own under the build tree, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::path(WPFORGE_BINARY_DIR) / "jet-scratch" /
                (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A new database from a script, opened through its connection string.
inline jet::Connection make_database(const std::filesystem::path& file, std::string_view script) {
    jet::create_database_from_script(file, script);
    jet::Connection c;
    c.open("Provider=Microsoft.Jet.OLEDB.4.0;User ID=admin;Jet OLEDB:Database Password=;Data Source=" +
           file.string() + ";Mode=ReadWrite;Extended Properties=\"\";");
    return c;
}

// Every row of a select, fields joined by "|"; null shows as "<null>".
inline std::vector<std::string> rows(jet::Query& q) {
    q.open();
    std::vector<std::string> out;
    for (q.first(); !q.eof(); q.next()) {
        std::string line;
        for (std::size_t i = 0; i < q.fields().size(); ++i) {
            jet::Value v = q.field(i);
            line += (i ? "|" : "") + (v.is_null() ? std::string("<null>") : v.as_string());
        }
        out.push_back(line);
    }
    return out;
}

inline std::vector<std::string> rows(jet::Connection& c, std::string_view sql) {
    jet::Query q(c);
    q.add(sql);
    return rows(q);
}

}  // namespace jet_test
