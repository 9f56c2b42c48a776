#pragma once
// The importer (unit CSdgImport): copies what the auditor laid out on the
// input sheets of the active workbook into the project's dg.mdb: a balance
// table in the 7-column or 9-column layout into DG7, the voucher sheet into
// 凭证表, or the outside audit software's export sheets into DG7, 凭证表
// and the auxiliary-item tables. After a balance import it derives the
// first-level code length, codes and names and the long account names, and
// has the account-to-working-paper mapping rebuilt.
//
// Every import checks its sheet first and then replaces its tables in one
// transaction: a refused or failed import leaves the project's data as it
// was and tells the user; it reports false.

#include "engine/project_info.h"
#include "engine/text_parse.h"
#include "jet/jet.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xl {
class Application;
class Block;
class Worksheet;
struct Value;
struct ValueView;
}  // namespace xl

namespace engine {

class DGImport {
public:
    // Opens the project's dg.mdb; when it is missing the user is told and
    // the importer has no connection: every import then does nothing.
    // excel may be null for the work that reads no sheet (the merge).
    DGImport(const xminfo& project, xl::Application* excel);
    ~DGImport();
    DGImport(const DGImport&) = delete;
    DGImport& operator=(const DGImport&) = delete;

    // The connection (closed when the importer has none).
    jet::Connection CON() const { return connection_; }
    bool ok() const { return query_.has_value(); }
    // The record with the code length the last balance import found.
    xminfo GetProject() const { return project_; }

    // Runs one statement as it stands (":" is no parameter). A failure is
    // shown as "error:", the statement, "\r" and the connection text; the
    // caller goes on, and the import it belongs to is not committed.
    void ExecSQL(std::string_view sql);

    bool ImportSevenColumn();
    bool ImportNineColumn();
    bool ImportVouchers();
    // A balance import (ImportSevenColumn or ImportNineColumn) and then the
    // voucher sheet's, as one import: both land or neither, and no other
    // import of the project falls between them.
    using BalanceImport = bool (DGImport::*)();
    bool ImportWithVouchers(BalanceImport balance);
    bool ImportDxn();

    // After a balance import: code length, xmid, first-level codes and
    // names, rows without amounts dropped, long names. False (told) when no
    // first-level length was found; the length is then left as it was.
    bool AfterImport();
    // Sets the record's kmlen: the shortest code length of at least two
    // characters that more than three rows of DG7 have; 0 when none.
    void DetectKmlen();
    // DG7.长科目名 of every leaf: "\" and the names of its parents and its
    // own, e.g. \银行存款\工行; a parent row has none.
    void BuildLongNames();
    // Order numbers of DG7 and the auxiliary items, item codes newkm.
    void NumberAuxItems();
    // Adds the auxiliary items of the types chosen in tmp_xm to DG7 as
    // accounts of their own and re-codes their voucher lines, after
    // undoing an earlier merge. All or nothing: a failing statement raises
    // or is shown, and nothing of the merge stays.
    void MergeAuxItems();

    // The mapping routines on this importer's connection and runner.
    void RebuildMapping();
    void RemapFromTemplate();
    void RefreshDG7Links();
    void RefreshVoucherDgcode();

    // One field from one cell value; a cell the field cannot take leaves
    // the field as it was.
    static void SetTextField(jet::Value& field, const xl::Value& cell);
    static void SetTextField(jet::Value& field, const xl::ValueView& cell);
    static void SetFloatField(jet::Value& field, const xl::Value& cell);
    static void SetDateField(jet::Value& field, const xl::Value& cell);

private:
    using Params = std::vector<std::pair<std::string, jet::Value>>;
    // The runner with bound parameters (values never change the text).
    void ExecSQL(std::string_view sql, const Params& params);
    // The importer's query holding one statement with its parameters.
    jet::Query& Prepare(std::string_view sql, const Params& params);
    // Runs a statement; a failure raises and ends the import.
    void Run(std::string_view sql, const Params& params = {});
    // The field of the select's first row; 0 when it finds no row.
    long long ReadInteger(std::string_view select, std::string_view field);
    // The sheet of the active workbook for an import, at least columns
    // wide, and the last row it uses; no sheet (the user told) when it is
    // missing or too narrow.
    struct InputArea {
        xl::Worksheet* sheet = nullptr;
        int last_row = 0;
    };
    InputArea InputSheet(std::string_view name, int columns, std::string_view missing);
    // Runs one import in a transaction, committed when no step failed.
    bool Replace(const std::function<bool()>& body);
    // Stores the record's kmlen in the project list for this project.
    void StoreKmlen();
    // Appends the rows of a balance block (7-column form) to DG7.
    void AppendBalanceRows(const xl::Block& rows);
    // The voucher sheet's own conversions (dates, blank amounts) on a block
    // of its rows from first_row on (its date, debit and credit columns),
    // written back to the sheet.
    static void ConvertVoucherCells(xl::Worksheet& sheet, int first_row, xl::Block& block);
    // The first-level name of each trial-balance code (any letter case): a
    // voucher line takes the one of its first-level code.
    communit::CaseBlindMap<jet::Value> FirstLevelNames();
    // 一级科目名称 of every DG7 row from its first-level row.
    void FillFirstLevelNames();
    // Undoes an earlier merge on the voucher lines it re-coded.
    void RestoreMergedVouchers();
    void ImportDxnVouchers();

    jet::Connection connection_;
    xl::Application* excel_;
    xminfo project_;
    std::optional<jet::Query> query_;
    bool failed_ = false;
    bool importing_ = false;
    bool kmlen_found_ = false;
};

}  // namespace engine
