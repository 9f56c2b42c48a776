#pragma once
// The per-project worker: one command's (or one dialog's) access to a
// project's dg.mdb. Its connection may outlive it: a window can keep the
// connection of a worker it has already freed (copies share it).
//
// The worker's operations on the project live in one source file each
// (project_worker_*.cpp); project_worker.cpp holds the shell: creation,
// connection, the statement runner, compaction and the template command.

#include "engine/project_info.h"
#include "jet/jet.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xl {
class Application;
}

namespace engine {

// Report code (as DG7 stores it) -> the decimal text of a total.
using CodeTotals = std::unordered_map<std::string, std::string>;

class DgHandle {
public:
    // Opens the project's dg.mdb; when it is missing the user is told and
    // the worker has no connection (ok() false).
    explicit DgHandle(const xminfo& project);
    DgHandle(const DgHandle&) = delete;
    DgHandle& operator=(const DgHandle&) = delete;

    // Opens a new connection on the project's dg.mdb and makes it the
    // worker's; when the file is missing the user is told and nothing
    // changes.
    void Reconnect();
    // Takes the project and reconnects.
    void SetProject(const xminfo& project);

    // The worker's connection (closed when it has none).
    jet::Connection Connection() const { return connection_; }

    // Runs one statement as it stands (":" is no parameter). A failure is
    // shown as "error:", the statement, "\r" and the connection text, and
    // the caller goes on with its next statement.
    void ExecSQLShowingError(std::string_view sql);

    // Compacts a database file in place; a failure leaves the file as it
    // was and is not reported.
    static void CompactDb(const std::filesystem::path& file);

    // The developer command: turns the project's database into the shipped
    // empty project database (apppath's MB.DAT) and its copy in 打包.
    void MakeTemplate();

    // Mapping maintenance (project_worker_mapping.cpp): the rows of the
    // audited-figures sheets, the confirmed mapping spread and learned, and
    // the look-up rerun over every mapping row.
    void MarkAuditedRows();
    void ConfirmMapping();
    void RemapFromTemplate();
    // Merges the auxiliary item types chosen in tmp_xm into DG7
    // (project_worker_merge.cpp); a failure leaves the data as it was.
    void MergeAuxItems();

    // The report codes of the mapping spread to DG7, then the total of one
    // column ("期末", "期初" or "贷方发生") of the audited-figures rows per
    // report code (project_worker_report.cpp); "贷方发生" counts only rows
    // without a closing balance. A failing statement raises jet::Error.
    CodeTotals ReportCodeTotals(std::string_view column);

    // Draws the voucher sample of every working paper anew
    // (project_worker_sampling.cpp).
    void SampleVouchers();

    // Working-paper generation (project_worker_generation.cpp): every
    // paper the project lists, or the papers of the chosen list lines
    // (PaperLine). Each paper that fails is told and the run goes on.
    void GenerateAll();
    void GenerateSelected(const std::vector<std::string>& lines);
    // One line per paper of the project, with its stored direction.
    std::vector<std::string> PaperList();
    // A sheet of the active workbook whose trimmed name is exactly name.
    bool SheetExists(std::string_view name) const;

    // dg.mdb existed when the worker was created.
    bool ok() const { return ok_; }
    const xminfo& project() const { return project_; }

    // The spreadsheet application of the command that made the worker.
    xl::Application* ExcelApp = nullptr;

private:
    // Empties every table of the project's own data in one transaction;
    // the template's seed tables keep their rows.
    void EmptyProjectTables();
    // Puts a compacted copy of the project database in place of the
    // template; false (told, template untouched) when that failed.
    bool WriteTemplate(const std::filesystem::path& target);

    jet::Connection connection_;
    bool ok_ = true;
    xminfo project_;
    std::optional<jet::Query> query_;
};

}  // namespace engine
