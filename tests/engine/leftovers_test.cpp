// A project creation killed while it copied the empty database leaves the
// copy's temporary file in the project's folder: the next creation or
// opening of a project for that folder removes it, and nothing of the
// auditor's beside it.

#include "engine/project_registry.h"

#include "../support/leftovers.h"
#include "engine_fixture.h"
#include "text/text.h"

namespace {

using namespace engine_test;
using namespace test_support;

class ProjectLeftovers : public EngineTest {
protected:
    engine::xminfo project(const std::string& id, const std::string& name) const {
        engine::xminfo p;
        p.xmid = id;
        p.xmmc = name;
        p.dwmc = name + "有限公司";
        p.startrq = *text::encode_date(2013, 1, 1);
        p.endrq = *text::encode_date(2013, 12, 31);
        p.mbid = "001";
        return p;
    }
    fs::path folder(const std::string& name) const { return home / "项目文件夹" / name; }

    // A killed copy's leftover in the folder, and the auditor's own files.
    std::pair<fs::path, std::vector<fs::path>> leave_files(const fs::path& in) const {
        fs::create_directories(in);
        const fs::path killed = leftover_of(in / "dg.mdb", ended_process());
        test_support::write_file(killed);
        std::vector<fs::path> kept = {leftover_of(in / "dg.mdb", getpid()), in / "dg.mdb.bak", in / "审定表.xlsx.~1"};
        for (const auto& path : kept) test_support::write_file(path);
        return {killed, kept};
    }
};

TEST_F(ProjectLeftovers, CreatingAProjectRemovesWhatAKilledCreationLeftInItsFolder) {
    const auto [killed, kept] = leave_files(folder("甲"));
    engine::DgSys registry(home);
    ASSERT_TRUE(registry.CreateProject(project("0001", "甲")));
    EXPECT_FALSE(fs::exists(killed));
    for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::exists(folder("甲") / "dg.mdb"));
}

TEST_F(ProjectLeftovers, OpeningAProjectRemovesTheLeftoversInItsFolder) {
    engine::DgSys registry(home);
    ASSERT_TRUE(registry.CreateProject(project("0001", "甲")));
    const auto [killed, kept] = leave_files(folder("甲"));
    ASSERT_TRUE(registry.OpenProject("0001"));
    EXPECT_FALSE(fs::exists(killed));
    for (const auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
}

}  // namespace
