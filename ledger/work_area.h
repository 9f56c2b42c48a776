#pragma once
// The ledger program's project registry (dgsystem) on the project list it
// shares with the add-in, and its handle on one project database
// (dgWorkArea), which the window's views and the generation work on.

#include "engine/project_info.h"
#include "engine/project_registry.h"
#include "jet/jet.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xl {
class Application;
}

namespace ledger {

// What the user is told when the current project has no database.
inline constexpr std::string_view kNoDatabase = "数据库不存在，或者项目建立错误 ";

// The registry of the add-in without what creates projects: this program
// only reads the list, moves the ISBUSY mark and stores a found kmlen.
class dgsystem {
public:
    // Opens folder's dginfo.mdb; jet::Error when it cannot be opened.
    explicit dgsystem(const std::filesystem::path& folder) : registry_(folder) {}

    const engine::xminfo& record() const { return registry_.record; }

    // Reads the row into the record and makes it the only busy one.
    bool LoadProject(std::string_view xmid) { return registry_.LoadProject(xmid); }
    bool OpenProject(std::string_view xmid) { return registry_.OpenProject(xmid); }
    // Loads the first busy row; errors are dropped.
    void ReopenBusy() { registry_.ReopenBusy(); }

    jet::Connection Connection() const { return registry_.Connection(); }

    // Stores the project's kmlen in its row of 底稿单位; false when there is
    // no row or a statement fails. The registry's own record stays.
    bool SetKmlen(const engine::xminfo& project);

    // The xmid of the first busy row, none without one; jet::Error when the
    // list cannot be read.
    std::optional<std::string> BusyXmid();
    // Puts the busy mark back on the row of xmid, or on no row; errors are
    // dropped.
    void RestoreMark(const std::optional<std::string>& xmid);

    // The registry the shared open-project dialog works on.
    engine::DgSys& registry() { return registry_; }

private:
    engine::DgSys registry_;
};

class dgWorkArea {
public:
    // Unconnected: opens and shows nothing.
    dgWorkArea() = default;
    dgWorkArea(const dgWorkArea&) = delete;
    dgWorkArea& operator=(const dgWorkArea&) = delete;

    // Takes a copy of the project and reconnects.
    void SetProject(const engine::xminfo& project);
    // Opens a new connection on the project's dg.mdb and makes it the work
    // area's (the old one is closed); when the file is missing the user is
    // told "数据库不存在，或者项目建立错误 " and the old connection stays.
    void Reconnect();
    // A connection on the project's dg.mdb; none when the file is missing
    // (the user is told as by Reconnect); jet::Error when it cannot be
    // opened.
    static std::optional<jet::Connection> OpenDatabase(const engine::xminfo& project);
    // Takes the project with its opened connection; the old one is closed.
    void Take(const engine::xminfo& project, jet::Connection connection);

    jet::Connection Connection() const { return connection_; }
    const engine::xminfo& project() const { return project_; }

    // --- Working-paper generation (work_area_generation.cpp)
    // The application the papers are generated in: set before each
    // generation by the window.
    xl::Application* ExcelApp = nullptr;
    // Generates each "paper>>direction" entry in order from its template
    // into the project folder. Unlike the add-in's generation it stops at
    // the first failure, which reaches the caller; the alerts are off
    // meanwhile and as they were afterwards, however it ends.
    void GenerateSelected(const std::vector<std::string>& entries);
    // dg7.is审定表 for the audited-figures sheets, at the shortest code of
    // the project (which becomes the work area's kmlen).
    void MarkAuditedRows();
    // Drops the dg7 rows without a code, then the shortest code length of
    // the project's rows (0 without any); -1 when the look-up fails.
    int FirstLevelLength();

private:
    engine::xminfo project_;
    jet::Connection connection_;

    // --- Working-paper generation: state (ledger_generation.cpp)
};

}  // namespace ledger
