/*
 * Builds and runs the voucher-sampling statements on one shared query and turns their sums into
 * label texts. Every draw runs Reset, then one or more Insert calls, then Mark. Each statement is
 * assembled from fragments by communit::Prepare and then bound by Bind. Because query_ is reused,
 * every method prepares its own statement and closes any result it opened before returning. The
 * free functions turn the pages' texts into counts and steps with half-to-even rounding, and
 * FormatShare and FormatStatistics render the statistics.
 */
#include "ledger/sampling.h"

#include "engine/communit.h"
#include "text/text.h"
#include "xl/number_format.h"

#include <cfenv>
#include <cmath>
#include <initializer_list>
#include <optional>

namespace ledger {

namespace {

// Used by RandomCount and SystematicCountText whenever their text is not an integer.
constexpr long long kDefaultCount = 30;

// The account's lines of the project: the WHERE line every statement shares.
constexpr std::string_view kAccountLines = " WHERE  xmid=:xmid and  trim(科目编码) like :code ";

constexpr std::string_view kInsertInto = " INSERT INTO 抽凭表(id, 借方, 贷方, 抽凭标志)";
constexpr std::string_view kSelectedColumns = "  凭证表.id, 凭证表.借方, 凭证表.贷方, 凭证表.抽凭标志";

// The statistics' four sums: debit lines, credit lines, and both again
// among the flagged lines.
constexpr std::string_view kDebitLines = " and 借方<>0 ";
constexpr std::string_view kCreditLines = " and 贷方<>0 ";
constexpr std::string_view kSampled = "  and 抽凭标志=true ";

// Trims the code, passes it through jet::like_literal and appends "%", so the pattern matches
// every 科目编码 that begins with the trimmed code.
std::string account_pattern(std::string_view code) { return jet::like_literal(text::trim(code)) + "%"; }

constexpr std::string_view kAmountFormat = "#,###";

std::string amount(double value) { return xl::display_number(value, kAmountFormat); }

}  // namespace

std::string FormatShare(double part, double whole) {
    // A zero whole gives an empty text instead of a division by zero.
    if (whole == 0) return {};
    // Hundredths, halves away from zero.
    const double share = part / whole * 100;
    // Example: part 1 of whole 3 gives a share of 33.333…, 3333 hundredths, "33" plus ".33", so
    // "33.33%"; part 1 of 200 gives 50 hundredths and no integer part, so ".5%".
    const long long hundredths = std::llround(std::fabs(share) * 100);
    // The minus sign appears only when something nonzero survives rounding; a share that rounds to
    // 0 gives just "%".
    std::string out = share < 0 && hundredths > 0 ? "-" : "";
    if (hundredths >= 100) out += std::to_string(hundredths / 100);
    // Adding 100 pads the fraction to two digits: 5 hundredths gives "105", which becomes "05".
    std::string fraction = std::to_string(100 + hundredths % 100).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) out += "." + fraction;
    return out + "%";
}

StatisticsTexts FormatStatistics(const Statistics& s) {
    StatisticsTexts t;
    t.all_count = std::to_string(s.count);
    t.selected_count = std::to_string(s.sampled_count);
    t.count_percent = FormatShare(double(s.sampled_count), double(s.count));
    t.debit_all = amount(s.debit);
    t.debit_selected = amount(s.sampled_debit);
    t.debit_percent = FormatShare(s.sampled_debit, s.debit);
    t.credit_all = amount(s.credit);
    t.credit_selected = amount(s.sampled_credit);
    t.credit_percent = FormatShare(s.sampled_credit, s.credit);
    return t;
}

// Saves the current floating-point rounding mode, rounds with to-nearest (ties go to the even
// neighbour), then restores the mode: 2.5 gives 2 and 3.5 gives 4.
long long RoundHalfEven(double value) {
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(mode);
    return static_cast<long long>(rounded);
}

long long RandomCount(std::string_view text) { return text::str_to_int_def(text, kDefaultCount); }

long long PercentCount(std::string_view percent_text, long long count) {
    const auto percent = text::try_str_to_float(percent_text);
    if (!percent) throw SamplingError("'" + std::string(percent_text) + "' 不是有效的数值");
    // Example: "10" percent of 45 lines is 4.5, which rounds to 4.
    return RoundHalfEven(*percent * double(count) / 100);
}

std::string SystematicCountText(std::string_view text) {
    // A parsable text is returned unchanged, not reformatted.
    return text::try_str_to_int(text) ? std::string(text) : std::to_string(kDefaultCount);
}

long long SystematicStep(long long count, long long n) {
    if (n == 0) throw SamplingError("除数为零");
    // Example: 45 lines with n = 10 gives 4.5, so a step of 4.
    return RoundHalfEven(double(count) / double(n));
}

VoucherSampling::VoucherSampling(jet::Connection connection, std::string xmid)
    : query_(std::move(connection)), xmid_(std::move(xmid)) {}

void VoucherSampling::Bind(std::string_view code) {
    // Only parameters the prepared statement names are bound, compared without case, so a
    // statement without :code is bound for :xmid only.
    for (const std::string& name : query_.parameter_names()) {
        if (text::iequals(name, "xmid")) query_.set_param(name, xmid_);
        if (text::iequals(name, "code")) query_.set_param(name, account_pattern(code));
    }
}

long long VoucherSampling::Count(std::string_view code, std::string_view condition) {
    // The condition is appended as it stands, so it must begin with " and " (StratumCounts adds
    // it); LineCount passes an empty one.
    communit::Prepare(query_, {"select count(*) as reccount  from 凭证表 ", kAccountLines, condition});
    Bind(code);
    query_.open();
    // An empty result counts as 0.
    const long long count = query_.eof() ? 0 : query_.as_integer("reccount");
    query_.close();
    return count;
}

long long VoucherSampling::LineCount(std::string_view code) { return Count(code, ""); }

void VoucherSampling::Reset(std::string_view code) {
    // Empties all of 抽凭表, while the following update clears the flags of this account's lines
    // only.
    communit::Prepare(query_, {"delete from 抽凭表"});
    query_.exec_sql();
    communit::Prepare(query_, {" update 凭证表 set 抽凭标志=false", kAccountLines});
    Bind(code);
    query_.exec_sql();
}

void VoucherSampling::Insert(std::string_view code, std::optional<long long> top, std::string_view condition) {
    const std::string selection = top ? " SELECT TOP " + std::to_string(*top) + std::string(kSelectedColumns)
                                      : " SELECT " + std::string(kSelectedColumns);
    // Unlike Count, Insert adds the " and " itself; an empty condition adds nothing.
    const std::string where = condition.empty() ? std::string() : "  and  " + std::string(condition);
    communit::Prepare(query_, {kInsertInto, selection, " FROM 凭证表 ", kAccountLines, where, " ORDER BY Rnd(id)"});
    Bind(code);
    query_.exec_sql();
}

void VoucherSampling::Mark() {
    // Flags every 凭证表 row whose id appears in 抽凭表.
    communit::Prepare(query_, {"update 凭证表 a,抽凭表 b  set a.抽凭标志=true where a.id=B.id"});
    query_.exec_sql();
}

void VoucherSampling::Random(std::string_view code, long long n) {
    Reset(code);
    Insert(code, n, "");
    Mark();
}

void VoucherSampling::Systematic(std::string_view code, long long step, std::string_view start_text) {
    Reset(code);
    // All of the account's lines go into 抽凭表 before step and start are checked.
    Insert(code, std::nullopt, "");
    // The start is the user's text: only a number takes part in the
    // statement, and like a division by 0 anything else fails here.
    const std::string statement = " update 抽凭表  set 抽凭标志=true WHERE  (RECORDNO MOD :step)=:start";
    const auto start = text::try_str_to_float(start_text);
    // These failures are jet::Error carrying the statement, not SamplingError, and they come after
    // Reset has already cleared the account's flags.
    if (step == 0) throw jet::Error(os::FailureKind::stated, "除数为零", statement);
    if (!start) throw jet::Error(os::FailureKind::stated, "'" + std::string(start_text) + "' 不是有效的数值", statement);
    communit::Prepare(query_, {statement});
    // Example: step 3 and start 1 keep the rows whose RECORDNO is 1, 4, 7 and so on.
    query_.set_param("step", step);
    query_.set_param("start", *start);
    query_.exec_sql();
    // Dropping the unflagged rows leaves Mark to flag only the kept ones.
    communit::Prepare(query_, {" DELETE FROM 抽凭表  WHERE 抽凭标志=FALSE"});
    query_.exec_sql();
    Mark();
}

void VoucherSampling::Stratified(std::string_view detail_code, std::string_view ledger_code,
                                 const StratumSizes& sizes) {
    // The flags are cleared for detail_code, while the draws below take lines of ledger_code.
    Reset(detail_code);
    for (std::size_t i = 0; i < kStrata.size(); ++i)
        if (sizes[i] > 0) Insert(ledger_code, sizes[i], kStrata[i]);
    Mark();
}

StratumSizes VoucherSampling::StratumCounts(std::string_view ledger_code) {
    StratumSizes counts{};
    for (std::size_t i = 0; i < kStrata.size(); ++i)
        counts[i] = Count(ledger_code, "  and  " + std::string(kStrata[i]));
    return counts;
}

Statistics VoucherSampling::AccountStatistics(std::string_view code) {
    // Each call returns the line count and the sum of one amount column for the given extra
    // condition.
    const auto sums = [&](std::string_view condition, std::string_view amount) {
        communit::Prepare(query_, {"select count(*) as reccount,sum(" + std::string(amount) + ") as total from 凭证表 ",
                         kAccountLines, condition});
        Bind(code);
        query_.open();
        // A count(*) aggregate yields one row, so no end-of-data check is made.
        const std::pair<long long, double> result{query_.as_integer("reccount"), query_.as_float("total")};
        query_.close();
        return result;
    };
    Statistics s;
    const auto debit = sums(kDebitLines, "借方");
    const auto credit = sums(kCreditLines, "贷方");
    const auto sampled_debit = sums(std::string(kDebitLines) + std::string(kSampled), "借方");
    const auto sampled_credit = sums(std::string(kCreditLines) + std::string(kSampled), "贷方");
    // The debit and credit line counts are added, so a line with both amounts counts twice.
    s.count = debit.first + credit.first;
    s.debit = debit.second;
    s.credit = credit.second;
    s.sampled_count = sampled_debit.first + sampled_credit.first;
    s.sampled_debit = sampled_debit.second;
    s.sampled_credit = sampled_credit.second;
    return s;
}

}  // namespace ledger
