#pragma once
// The working-paper sheet fillers (unit CSHandle): one class per kind of
// sheet, each filling the active sheet of a generated paper from the
// project database under the template's hidden keyword row. Each filler's
// rule reads in a file of its own: audited_sheet.cpp (审定表),
// detail_sheet.cpp (明细表), check_sheet.cpp (检查情况表) and
// cutoff_sheet.cpp (截止测试). They find the template's columns through
// sheet_columns.h and ask PaperData (paper_data.h) for what they list.
//
// The generator makes one filler of each class per run, on the run's
// PaperData, and for each recognised sheet sets the paper, activates the
// sheet and calls OpenData (or OpenMonthlyData) and then FillSheet.

#include "engine/paper_data.h"
#include "engine/project_info.h"
#include "engine/sheet_columns.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace xl {
class Application;
class Worksheet;
}  // namespace xl

namespace engine {

// What the generators call on every filler.
class IMDBtoSheet {
public:
    virtual ~IMDBtoSheet() = default;
    // Writes the opened data into the active sheet of the active workbook.
    virtual void FillSheet() = 0;
    // Opens the data of the current paper.
    virtual void OpenData() = 0;
};

class MDBto_sheet : public IMDBtoSheet {
public:
    // The data is the run's: shared, not owned.
    MDBto_sheet(const xminfo& project, xl::Application& excel, PaperData& data);

    // The paper (its template's file name) and its direction ("借" or
    // "贷", the paper's stored 借贷方向), before each sheet.
    void SetPaper(std::string_view name, std::string_view direction);
    const std::string& paper() const { return paper_; }
    const std::string& direction() const { return direction_; }

protected:
    static constexpr double kRowHeight = 15.75;

    xl::Worksheet& ActiveSheet() const;
    // What could not be written for want of a direction: the paper's totals
    // (no code) or an account row's audited formulas. The sheet is filled
    // without them and the user is told once per sheet.
    void NoteMissingDirection(std::string_view code = {});
    void ReportMissingDirections();
    // A SUMIF total by the paper's direction (Pair: without the reference
    // below it); a paper without a direction gets none and is noted.
    void WriteTotal(xl::Worksheet& sheet, int last_row, int amount_column, int direction_column, int header_row,
                    bool with_reference);
    // Runs a filling whose error only stops it: the sheet keeps what was
    // written and the paper's other sheets go on. Missing directions are
    // reported after.
    void FillKeepingWhatWasWritten(const std::function<void()>& fill);

    std::string paper_;
    xl::Application& excel_;
    xminfo project_;
    std::string direction_;
    PaperData& data_;

private:
    bool paper_without_direction_ = false;
    std::vector<std::string> rows_without_direction_;
};

// The audited-figures sheet 审定表: the paper's rows marked is审定表, with
// the audited closing and movement formulas by each row's side and the
// SUMIF totals by the paper's.
class MDBto_SDBsheet : public MDBto_sheet {
public:
    using MDBto_sheet::MDBto_sheet;
    void OpenData() override;
    void FillSheet() override;
    static AccountColumns MapHeaders(xl::Worksheet& sheet, int header_row, int column_count);

private:
    void Fill();
    const std::vector<Account>* accounts_ = nullptr;  // null: the paper has none
};

// The detail sheet 明细表 / 账项明细表: the paper's leaf accounts, with the
// credit movement of each month when opened by month.
class MDBto_MXBsheet : public MDBto_sheet {
public:
    using MDBto_sheet::MDBto_sheet;
    void OpenData() override;
    // A failure to read the months reaches the caller (the sheet is then
    // worth filling without them).
    void OpenMonthlyData();
    void FillSheet() override;
    static AccountColumns MapHeaders(xl::Worksheet& sheet, int header_row, int column_count);

private:
    void Open(const MonthlyCredits* months);
    void Fill();
    std::vector<const Account*> accounts_;
    const MonthlyCredits* months_ = nullptr;  // opened by month
};

// The voucher-check sheet 检查情况表: the paper's sampled voucher lines.
class MDBto_checksheet : public MDBto_sheet {
public:
    using MDBto_sheet::MDBto_sheet;
    void OpenData() override;
    // Errors reach the caller.
    void FillSheet() override;
    static VoucherColumns MapHeaders(xl::Worksheet& sheet, int header_row, int column_count);

protected:
    // Writes the opened lines under the header row in the voucher sheets'
    // layout; with need_name, a template without a 科目名称 keyword gets
    // only the layout.
    void FillLines(bool need_name);

private:
    void WriteLines(xl::Worksheet& sheet, int first_row, const VoucherColumns& map);
};

// The cut-off test sheet 截止测试: the paper's latest voucher lines, the
// same layout as the voucher-check sheet.
class MDBto_cuteoffsheet : public MDBto_checksheet {
public:
    // Which lines the sheet lists (cutoff_sheet.cpp).
    static const LatestRule kLatestLines;

    using MDBto_checksheet::MDBto_checksheet;
    void OpenData() override;
    // Errors stop the filling and leave what was written.
    void FillSheet() override;
};

}  // namespace engine
