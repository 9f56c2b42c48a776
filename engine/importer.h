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
// transaction (ImportTransaction): a refused or failed import leaves the
// project's data as it was and tells the user; it reports false.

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
    // shown as "error:", the statement, "\r" and the connection text, and
    // the caller goes on; within an import it fails that import, which is
    // then rolled back.
    void ExecSQLFailingImport(std::string_view sql);

    // The imports. Each checks its sheet first and then writes in one
    // transaction: a refused or failed import leaves the project's data as
    // it was and tells the user; it reports false. A text amount is the
    // number it shows; an amount that is still no number, or a voucher date
    // no form reads, refuses the import and is named. A code cell holding a
    // number with a decimal part (its trailing zeros may be lost) is asked
    // about first; 否 imports nothing.
    bool ImportSevenColumn();
    bool ImportNineColumn();
    bool ImportVouchers();
    // A balance import and then the voucher sheet's, as one import: both
    // land or neither, and no other import of the project falls between
    // them.
    enum class Balance { seven_column, nine_column };
    bool ImportWithVouchers(Balance balance);
    // ImportSevenColumn or ImportNineColumn.
    bool ImportBalance(Balance balance);
    bool ImportDxn();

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

    // One import command's work on dg.mdb, all or nothing. Made, it begins
    // the transaction and is the importer's import under way; gone without
    // a commit, it rolls the transaction back and puts back the code length
    // the record had.
    class ImportTransaction {
    public:
        // bulk: a large load (jet::Transaction's).
        ImportTransaction(DGImport& importer, bool bulk);
        ~ImportTransaction();
        ImportTransaction(const ImportTransaction&) = delete;
        ImportTransaction& operator=(const ImportTransaction&) = delete;

        // A statement of ExecSQLFailingImport failed (the user was shown
        // it): the import goes on but is not committed.
        void StatementFailed() { statement_failed_ = true; }
        // A balance import found the first-level code length (in the
        // record): it is stored in the project list once committed.
        void KmlenFound() { kmlen_found_ = true; }
        // Commits, unless a statement failed; false: nothing committed.
        bool Commit();

    private:
        DGImport& importer_;
        const int kmlen_before_;
        jet::Transaction transaction_;
        bool statement_failed_ = false;
        bool kmlen_found_ = false;
        bool committed_ = false;
    };

    // Runs the steps of one import command in one transaction: committed
    // when they report true and no statement failed; otherwise rolled back
    // and the user told. A cell the import cannot read as its column asks
    // (an amount, a date) is told in words that name it.
    bool RunImport(const std::function<bool()>& steps);

    // The runner with bound parameters (values never change the text).
    void ExecSQLFailingImport(std::string_view sql, const Params& params);
    // Runs a statement; a failure raises and ends the import.
    void ExecSQLOrThrow(std::string_view sql, const Params& params = {});
    // The importer's query holding one statement with its parameters.
    jet::Query& Prepare(std::string_view sql, const Params& params);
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
    InputArea VoucherSheet();

    // The rows of a balance sheet in the 7-column form, read and checked
    // before anything is written; none when the sheet was refused (told).
    // A cell that is no amount raises, naming it.
    std::optional<xl::Block> ReadSevenColumn();
    std::optional<xl::Block> ReadNineColumn();
    std::optional<xl::Block> ReadBalance(Balance balance);
    // The balance rows in place of the project's; false when no
    // first-level length was found (told).
    bool WriteBalance(Balance balance, const xl::Block& rows);
    // Appends the rows of a balance block (7-column form) to DG7.
    void AppendBalanceRows(const xl::Block& rows);
    // The voucher sheet's lines in place of the project's.
    void WriteVouchers(const InputArea& input);
    // The voucher sheet's own conversions (dates, blank amounts) on a block
    // of its rows from first_row on (its date, debit and credit columns),
    // written back to the sheet.
    static void ConvertVoucherCells(xl::Worksheet& sheet, int first_row, xl::Block& block);

    // After a balance import: code length, xmid, first-level codes and
    // names, rows without amounts dropped, long names. False (told) when no
    // first-level length was found; the length is then left as it was.
    bool AfterImport();
    // Stores the record's kmlen in the project list for this project.
    void StoreKmlen();
    // The first-level name of each trial-balance code (any letter case): a
    // voucher line takes the one of its first-level code.
    communit::JetKeyMap<jet::Value> FirstLevelNames();
    // 一级科目名称 of every DG7 row from its first-level row.
    void FillFirstLevelNames();
    // Undoes an earlier merge on the voucher lines it re-coded.
    void RestoreMergedVouchers();
    void ImportDxnVouchers();

    jet::Connection connection_;
    xl::Application* excel_;
    xminfo project_;
    std::optional<jet::Query> query_;
    // The import under way, null between imports.
    ImportTransaction* import_ = nullptr;
};

}  // namespace engine
