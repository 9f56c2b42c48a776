#pragma once
// One project's database (dg.mdb, built from the shipped schema) in the
// test's own add-in folder, and the project record that points at it.

#include "engine_fixture.h"

#include <string>
#include <vector>

namespace engine_test {

// One insert per value list: Jet takes one VALUES list per statement.
inline std::vector<std::string> inserts(const std::string& head, const std::vector<std::string>& value_lists) {
    std::vector<std::string> statements;
    for (const std::string& values : value_lists) statements.push_back(head + " values " + values);
    return statements;
}

class ProjectTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        jet::create_database_from_script(db(), schema("project.sql"));
        project.xmid = "0001";
        project.path = home.string();
        project.kmlen = 4;
        project.mbid = "001";
    }

    fs::path db() const { return home / "dg.mdb"; }
    void sql(const std::vector<std::string>& statements) const { run_sql(db(), statements); }
    std::vector<std::string> values(const std::string& select) const { return column(db(), select); }

    engine::xminfo project;
};

}  // namespace engine_test
