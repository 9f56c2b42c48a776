#pragma once
// The project registry: the project list dginfo.mdb in the add-in folder,
// new project ids, project creation (row, folder, an empty project
// database), opening a project and the hand-over of the current project
// through the ISBUSY mark, which always moves in one transaction.

#include "engine/project_info.h"
#include "jet/jet.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class DgSys {
public:
    // Opens home's dginfo.mdb (home with or without a trailing separator);
    // jet::Error when it cannot be opened.
    explicit DgSys(std::filesystem::path home);

    // The registry's record: commands copy it into curxminfo.
    xminfo record;

    // The next project id ("0001" on an empty list). Ids have four digits:
    // with "9999" taken the user is told and the result is empty.
    std::string NewXmid();

    // Writes the record as a new row, creates its folder and makes the row
    // the busy one. A name that is not a safe folder name is refused with
    // a message (false). jet::Error when the row cannot be written.
    bool AppendProject();

    // Creates the project the new-project dialog filled in: its folder, a
    // copy of MB.DAT as its dg.mdb and then its row, made busy. Refused with
    // a message when the name is unsafe or a listed project owns its
    // folder; a folder whose dg.mdb no listed project owns (a creation cut
    // off, a project deleted from the list) is taken over as it is when the
    // user agrees. A failed copy is told and leaves no row. The record
    // changes only when the project was created.
    bool CreateProject(const xminfo& project);

    // Reads the project's row into the record and makes it the busy one;
    // false (record and mark unchanged) when there is no such row or it
    // cannot be read.
    bool LoadProject(std::string_view id);
    bool OpenProject(std::string_view id) { return LoadProject(id); }
    // Loads the first row marked busy; with none the record stays as it is.
    void ReopenBusy();

    // The connection on dginfo.mdb (copies share it).
    jet::Connection Connection() const { return connection_; }

    // The record's template folder; also sets record.mbNAME.
    std::string GetMbPath();
    // Stores the code length in the record and the row; false when the row
    // is gone or the update failed.
    bool SetKmlen(int kmlen);
    // Takes the project and recomputes path, dbpath, mbNAME and mbPATH.
    void SetProject(const xminfo& project);
    // Writes the header fields of the record into its row; false when the
    // row is gone or the update failed.
    bool UpdateHeader();

private:
    using Params = std::vector<std::pair<std::string, jet::Value>>;
    void Prepare(std::string_view sql, const Params& params);
    long long Exec(std::string_view sql, const Params& params = {});
    bool Open(std::string_view sql, const Params& params = {});
    // All rows unmarked and the one row (matched by where, with :xmid) marked.
    void MarkBusy(std::string_view where, const std::string& id);
    // Whether a row of the list has its project in folder.
    bool OwnsFolder(const std::filesystem::path& folder);
    // A project's folder: 项目文件夹 under home plus the name as typed.
    std::string ProjectFolder(std::string_view xmmc) const;
    // Folder, database and template folder of the record.
    void PlaceRecord();

    std::filesystem::path home_;
    jet::Connection connection_;
    jet::Query query_;
};

// The one registry of the add-in, from start-up to shut-down.
extern std::unique_ptr<DgSys> dgsysobj;

}  // namespace engine
