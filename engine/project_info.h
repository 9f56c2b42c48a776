#pragma once
// The project header record, the process-wide current project and the
// add-in folder, with the folder rules every unit shares.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// One project's header. Copied by value: every engine object keeps its own.
// Dates are OLE serials (0 = none).
struct xminfo {
    std::string xmid;    // "0001" upward
    std::string xmmc;    // project name, as typed; also its folder's name
    std::string dwmc;    // audited unit
    std::string path;    // project folder, no trailing separator
    std::string dbpath;  // the project database in that folder
    double startrq = 0;
    double endrq = 0;
    std::string 起止时间;  // period text of the working-paper headers
    int kmlen = 0;       // first-level account-code length; 0 until an import
    std::string mbid;    // template set id (table mb)
    std::string mbNAME;
    std::string mbPATH;  // the template set's folder
    std::string 编制人;
    std::string 审核人;
    double 编制日期 = 0;
    double 审核日期 = 0;

    bool operator==(const xminfo&) const = default;
};

// The add-in folder: set once at start-up from the library's own place.
extern std::filesystem::path apppath;
// The current project of the add-in; empty until a project is opened,
// created or re-read.
extern xminfo curxminfo;

// Folder of all projects under a home (add-in) folder.
inline constexpr std::string_view kProjectsFolderName = "项目文件夹";
std::filesystem::path projects_folder(const std::filesystem::path& home);

// The project database of a project folder: the folder text (stored with
// "\" or "/", with or without a trailing separator) plus "dg.mdb". An
// empty (or blank) folder, the record of no project, has none: the empty
// path, which names no file.
std::filesystem::path project_database(std::string_view folder);

// The period text of the headers: "2013年度" for a whole calendar year,
// else "2012年7月至2013年6月".
std::string period_text(double startrq, double endrq);

}  // namespace engine
