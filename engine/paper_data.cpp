#include "engine/paper_data.h"

#include "engine/communit.h"
#include "engine/text_parse.h"
#include "engine/voucher_lines_ahead.h"
#include "text/text.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace engine {

namespace {

using PaperAccounts = std::unordered_map<std::string, std::vector<Account>>;

// The list's rows of every paper (by the paper's JetKey), walked once.
PaperAccounts read_paper_accounts(jet::Query& query, const AccountList& list, const xminfo& project) {
    std::string select = "select ";
    for (std::string_view field : list.fields) select += std::string(field) + ", ";
    communit::Prepare(query, {select + "UCASE(trim(对应底稿文件)) as 底稿键 "});
    for (std::string_view line : list.from) query.add(line);
    for (const std::string& name : query.parameter_names())
        if (text::iequals(name, "xmid")) query.set_param(name, text::trim(project.xmid));
    query.open_forward();
    PaperAccounts accounts;
    for (; !query.eof(); query.next()) {
        const jet::Value paper = query.field(list.fields.size());
        if (paper.is_null()) continue;  // equals no paper name
        Account& account = accounts[paper.as_string()].emplace_back();
        for (std::size_t i = 0; i < list.fields.size(); ++i) account.push_back(query.field(i));
    }
    query.close();
    return accounts;
}

std::string id_list(const std::vector<long long>& ids) {
    std::string list = "0";  // no line has id 0: the list is never empty
    for (const long long id : ids) list += "," + std::to_string(id);
    return list;
}

}  // namespace

const jet::Value& AccountRow::field(std::string_view name) const {
    const auto at = std::find(fields.begin(), fields.end(), name);
    return values.at(std::size_t(at - fields.begin()));
}

PaperData::PaperData(const xminfo& project, jet::Query& query) : project_(project), query_(query) {}

PaperData::~PaperData() = default;

const std::vector<Account>* PaperData::Accounts(const AccountList& list, std::string_view paper) {
    auto read = accounts_.find(&list);
    if (read == accounts_.end()) read = accounts_.emplace(&list, read_paper_accounts(query_, list, project_)).first;
    const auto found = read->second.find(communit::JetKey(paper));
    return found == read->second.end() ? nullptr : &found->second;
}

const MonthlyCredits& PaperData::CreditsByMonth() {
    if (!credits_ && credits_ahead_.valid()) {
        try {
            credits_ = credits_ahead_.get();
        } catch (const std::exception&) {
            // Read again below, on the run's own connection.
        }
    }
    if (!credits_) credits_ = ReadMonthlyCredits(query_);
    return *credits_;
}

const VoucherLines* PaperData::Ahead(std::string_view paper) const {
    return lines_ahead_ ? lines_ahead_->of(paper) : nullptr;
}

std::vector<long long> PaperData::SampledLines(std::string_view paper) {
    if (const VoucherLines* ahead = Ahead(paper)) return ahead->sampled;
    return ReadSampledLines(query_, PaperVoucherCode(query_, paper, project_.mbid));
}

std::vector<long long> PaperData::LatestLines(std::string_view paper, const LatestRule& rule) {
    const VoucherLines* ahead = lines_ahead_ && lines_ahead_->latest_rule() == rule ? Ahead(paper) : nullptr;
    if (ahead) return ahead->latest;
    return ReadLatestLines(query_, PaperVoucherCode(query_, paper, project_.mbid), rule);
}

jet::Query& PaperData::OpenLines(const std::vector<long long>& ids) {
    // The ids alone find the lines: with the paper's code as well, the
    // database would go through all of the paper's lines on its index.
    const std::string lines = "select * from 凭证表 a where a.id in (" + id_list(ids) + ")";
    if (std::is_sorted(ids.begin(), ids.end())) {
        communit::Prepare(query_, {lines, " order by a.id"});
        query_.open_forward();
        return query_;
    }
    std::string order = ",";
    for (const long long id : ids) order += std::to_string(id) + ",";
    communit::Prepare(query_, {lines, " order by instr(:order, \",\" & a.id & \",\")"});
    query_.set_param("order", order);
    query_.open();
    return query_;
}

void PaperData::ReadAhead(const std::vector<std::string>& papers, const LatestRule& latest, bool months) {
    if (months && !credits_ && !credits_ahead_.valid()) {
        try {
            credits_ahead_ = ReadMonthlyCreditsAhead(query_.connection());
        } catch (const std::system_error&) {
            // No thread to be had: the first monthly paper reads them itself.
        } catch (const jet::Error&) {
            // The table cannot be read here: the first monthly paper tries again.
        }
    }
    try {
        lines_ahead_ = std::make_unique<VoucherLinesAhead>(query_.connection().connection_string(), project_.mbid,
                                                           papers, latest);
    } catch (const std::system_error&) {
        // No thread to be had: each paper reads its own lines.
    }
}

}  // namespace engine
