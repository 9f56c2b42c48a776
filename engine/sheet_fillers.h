#pragma once
// The working-paper sheet fillers (unit CSHandle): one class per kind of
// sheet, each filling the active sheet of a generated paper from the
// project database under the template's hidden keyword row.
//
// The generator makes one filler of each class per run with the worker's
// project, spreadsheet application and query, and for each recognised
// sheet sets the paper, activates the sheet and calls OpenData (or
// OpenMonthlyData) and then FillSheet.

#include "engine/project_info.h"
#include "jet/jet.h"

#include <array>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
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
    // Opens the data of the current paper on the query.
    virtual void OpenData() = 0;
};

// The column of each template keyword, 0 where the template has none.
template <class Slot, std::size_t N>
struct SlotColumns {
    std::array<int, N> columns{};
    int& operator[](Slot slot) { return columns[std::size_t(slot)]; }
    int operator[](Slot slot) const { return columns[std::size_t(slot)]; }
};

// The keywords of the audited-figures and detail sheets.
enum class AccountColumn {
    科目编号, 科目名称, 方向, 未审期初数, 审定期初数, 未审借方发生, 未审贷方发生, 未审期末数, 审定期末数,
    未审发生, 审定发生, 期末调整借方, 期末调整贷方, 期末重分类借方, 期末重分类贷方,
    月1, 月2, 月3, 月4, 月5, 月6, 月7, 月8, 月9, 月10, 月11, 月12,
};
using AccountColumns = SlotColumns<AccountColumn, 27>;

// The keywords of the voucher-check and cut-off sheets.
enum class VoucherColumn { 记账时间, 凭证种类, 凭证编号, 业务说明, 科目名称, 对方科目名称, 借方发生额, 贷方发生额 };
using VoucherColumns = SlotColumns<VoucherColumn, 8>;

// Accounts of the balance table by paper (the paper name as the statements
// compare it), in a statement's order; each account's fields as the
// filler's statement names them.
using Account = std::vector<jet::Value>;
using PaperAccounts = std::unordered_map<std::string, std::vector<Account>>;

class MDBto_sheet : public IMDBtoSheet {
public:
    // The query is the worker's: shared, not owned.
    MDBto_sheet(const xminfo& project, xl::Application& excel, jet::Query& query);

    // The paper (its template's file name) and its direction ("借" or
    // "贷", the paper's stored 借贷方向), before each sheet.
    void SetPaper(std::string_view name, std::string_view direction);
    const std::string& paper() const { return paper_; }
    const std::string& direction() const { return direction_; }

protected:
    xl::Worksheet& ActiveSheet() const;
    // Formulas that could not be written for want of a direction: the
    // paper's own (no code) or an account row's. The sheet is filled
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
    jet::Query& query_;

private:
    bool paper_without_direction_ = false;
    std::vector<std::string> rows_without_direction_;
};

// The audited-figures sheet 审定表: the paper's rows marked is审定表, with
// the audited closing and movement formulas and the SUMIF totals.
class MDBto_SDBsheet : public MDBto_sheet {
public:
    using MDBto_sheet::MDBto_sheet;
    void OpenData() override;
    void FillSheet() override;
    static AccountColumns MapHeaders(xl::Worksheet& sheet, int header_row, int column_count);

private:
    void Fill();
    // Read at the first audited-figures sheet of the run: a statement per
    // paper scanned the whole balance table each time.
    std::optional<PaperAccounts> accounts_;
    const std::vector<Account>* paper_accounts_ = nullptr;  // null: the paper has none
};

// The credit movement of each month by code (JetKey), as the saved query
// a贷方分月 gives it.
using MonthlyMovements = std::unordered_map<std::string, std::array<jet::Value, 12>>;

// The detail sheet 明细表 / 账项明细表: the paper's leaf accounts, with the
// credit movement of each month when opened by month.
class MDBto_MXBsheet : public MDBto_sheet {
public:
    using MDBto_sheet::MDBto_sheet;
    void OpenData() override;
    void OpenMonthlyData();
    void FillSheet() override;
    static AccountColumns MapHeaders(xl::Worksheet& sheet, int header_row, int column_count);
    // Starts reading the monthly movements on a connection of its own, while
    // the run goes on with other papers; the first monthly paper takes them.
    void ReadMonthlyMovementsAhead();

private:
    // Takes the paper's accounts; monthly: only those with a code, as the
    // join with the monthly movements finds them.
    void Open(bool monthly);
    void Fill();
    bool monthly_ = false;
    // Read at the first detail sheet of the run: a statement per paper
    // scanned the whole balance table each time.
    std::optional<PaperAccounts> accounts_;
    std::vector<const Account*> paper_accounts_;
    // Read at the first monthly paper of the run: the saved query sums the
    // whole voucher table, the same for every paper.
    std::optional<MonthlyMovements> movements_;
    std::future<MonthlyMovements> movements_ahead_;
};

// The voucher lines of the papers' check and cut-off sheets, found paper by
// paper in the run's order on a connection and thread of their own while
// the run fills the earlier papers.
class VoucherLinesAhead {
public:
    struct Lines {
        std::vector<long long> sampled;  // the check sheet's ids, in the table's order
        std::vector<long long> latest;   // the cut-off sheet's ids, latest first
    };
    // Starts the thread; std::system_error when there is none to be had.
    VoucherLinesAhead(std::string connection_text, std::string mbid, std::vector<std::string> papers);
    ~VoucherLinesAhead();
    VoucherLinesAhead(const VoucherLinesAhead&) = delete;
    VoucherLinesAhead& operator=(const VoucherLinesAhead&) = delete;

    // The paper's lines, waiting for them; null when the paper is not one
    // of the run's or its lines could not be read.
    const Lines* of(std::string_view paper);

private:
    void Read(const std::string& connection_text, const std::string& mbid);

    const std::vector<std::string> papers_;
    std::vector<Lines> lines_;  // one per paper, sized once
    std::mutex mutex_;
    std::condition_variable read_;
    std::size_t papers_read_ = 0;  // the first papers_read_ of lines_ are there
    bool stopped_ = false;         // by a failure, or by the run's end
    std::thread thread_;
};

// The voucher-check sheet 检查情况表: the paper's sampled voucher lines.
class MDBto_checksheet : public MDBto_sheet {
public:
    using MDBto_sheet::MDBto_sheet;
    void OpenData() override;
    // Errors reach the caller.
    void FillSheet() override;
    static VoucherColumns MapHeaders(xl::Worksheet& sheet, int header_row, int column_count);
    // Takes the papers' lines from there when it has them (not owned).
    void TakeLinesFrom(VoucherLinesAhead* ahead) { lines_ahead_ = ahead; }

protected:
    // The paper's voucher code: dgfileinfo.顺序号 of the paper in the
    // project's template set, or "BBB", which no voucher line carries.
    std::string PaperCode();
    const VoucherLinesAhead::Lines* LinesReadAhead() const;
    // Writes the query's lines under the header row; with need_name, a
    // template without a 科目名称 keyword gets only the column layout.
    void FillLines(bool need_name);

private:
    void WriteLines(xl::Worksheet& sheet, int first_row, const VoucherColumns& map);
    VoucherLinesAhead* lines_ahead_ = nullptr;
};

// The cut-off test sheet 截止测试: the paper's latest voucher lines, the
// same layout as the voucher-check sheet.
class MDBto_cuteoffsheet : public MDBto_checksheet {
public:
    using MDBto_checksheet::MDBto_checksheet;
    // The 15 latest lines by year, month and voucher number (in natural
    // order: the text before the digits, then the digits as a number),
    // with every line that ties with the fifteenth.
    void OpenData() override;
    // Errors stop the filling and leave what was written.
    void FillSheet() override;
};

// The paper's stored direction: 借贷方向 of its A对应底稿 row, trimmed;
// empty when the paper is not listed.
std::string StoredPaperDirection(jet::Connection connection, std::string_view paper);

}  // namespace engine
