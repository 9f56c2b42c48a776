#pragma once
// What the working-paper sheet fillers read from the project database,
// asked for as a sheet names it: the accounts of a paper, the monthly
// credits of accounts, the sampled lines and the latest lines of a paper.
// How each is found stays behind this interface: the balance table read
// once for the whole run, the voucher table summed in parallel
// (monthly_credits.cpp), a paper's lines read ahead on a thread of their own
// (voucher_lines_ahead.cpp) while the run fills earlier papers.

#include "engine/monthly_credits.h"
#include "engine/project_info.h"
#include "engine/voucher_lines.h"
#include "jet/jet.h"

#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class VoucherLinesAhead;

// A row of the balance table as a sheet lists it: its fields in the order
// the sheet's AccountList names them.
using Account = std::vector<jet::Value>;

// Which rows of the balance table a sheet lists: the fields it takes and
// the statement's lines from "from" on (its conditions and order). A
// statement with :xmid is about the project's rows.
struct AccountList {
    std::span<const std::string_view> fields;
    std::span<const std::string_view> from;
};

// An account read by field name, as a query's row is.
struct AccountRow {
    std::span<const std::string_view> fields;
    const Account& values;

    const jet::Value& field(std::string_view name) const;
};

// One generation run's reads (or one sheet's, in a test), on the worker's
// query, which the fillers share.
class PaperData {
public:
    PaperData(const xminfo& project, jet::Query& query);
    ~PaperData();
    PaperData(const PaperData&) = delete;
    PaperData& operator=(const PaperData&) = delete;

    // The paper's rows of the list, in the list's order; none when the
    // paper has none. A paper is found by its name trimmed and in any
    // letter case, as the balance table names it.
    const std::vector<Account>* Accounts(const AccountList& list, std::string_view paper);
    // The credit of each month of every account, found or waited for.
    const MonthlyCredits& CreditsByMonth();
    // The ids of the paper's sampled voucher lines, in the table's order.
    std::vector<long long> SampledLines(std::string_view paper);
    // The ids of the paper's latest lines, by the rule.
    std::vector<long long> LatestLines(std::string_view paper, const LatestRule& rule);
    // The query, opened on these voucher lines with all their fields, in
    // this order, for one walk.
    jet::Query& OpenLines(const std::vector<long long>& ids);

    // For a run over these papers, in this order: their sampled and their
    // latest voucher lines (by the rule) and, with months, the monthly
    // credits are read meanwhile. What cannot be read ahead is read when
    // asked for.
    void ReadAhead(const std::vector<std::string>& papers, const LatestRule& latest, bool months);

    jet::Query& query() { return query_; }

private:
    // The paper's lines read ahead; null when they were not.
    const VoucherLines* Ahead(std::string_view paper) const;

    xminfo project_;
    jet::Query& query_;
    // Each list's rows of every paper, read at its first paper: a statement
    // per paper would scan the whole balance table each time.
    std::unordered_map<const AccountList*, std::unordered_map<std::string, std::vector<Account>>> accounts_;
    std::optional<MonthlyCredits> credits_;
    std::future<MonthlyCredits> credits_ahead_;
    std::unique_ptr<VoucherLinesAhead> lines_ahead_;
};

}  // namespace engine
