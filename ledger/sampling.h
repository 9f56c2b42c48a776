#pragma once
// The ledger's voucher sampling: draws over the voucher lines of one
// account (random by count, systematic, by amount stratum), the stratum
// counts and the statistics of an account's sample. Each draw empties 抽凭表, clears the flags of the detail account's
// lines, fills 抽凭表 with the chosen lines and flags them in 凭证表; the
// voucher-check sheet of a generated paper reads those flags.
//
// Account codes and the project id are bound as parameters; a line belongs
// to an account when its trimmed 科目编码 begins with the code. Random
// orders come from the connection's Rnd source (seedable in tests).

#include "jet/jet.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ledger {

// A draw that cannot run (a divisor of 0, a value that is not a number).
struct SamplingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The amount strata of the stratified draw (<0, 0-10,000, 10,000-99,999,
// 100,000-999,999, 1,000,000-9,999,999, >10,000,000), each a condition on
// 借方 + 贷方 appended to the statements as it stands. The second ends below
// 9999: a line of 0, or of 9999 up to 10000, lies in no stratum.
inline constexpr std::array<std::string_view, 6> kStrata = {
    "  借方+贷方<0",
    "借方+贷方>0 and  借方+贷方<9999",
    "借方 + 贷方 >= 10000 and 借方 + 贷方 <100000",
    "借方 + 贷方 >= 100000 and 借方 + 贷方 < 1000000",
    "借方 + 贷方 >= 1000000 and 借方 + 贷方 < 10000000",
    "借方 + 贷方 >= 10000000",
};
using StratumSizes = std::array<long long, kStrata.size()>;

// The sample of a detail account. A line with both a debit and a credit
// counts twice; a line with neither is not counted.
struct Statistics {
    long long count = 0;
    long long sampled_count = 0;
    double debit = 0;
    double sampled_debit = 0;
    double credit = 0;
    double sampled_credit = 0;
};

// The texts of the statistics panel's labels.
struct StatisticsTexts {
    std::string all_count;        // lblALLcount
    std::string selected_count;   // lblselectCOUNT
    std::string count_percent;    // lblpercentcount
    std::string debit_all;        // lblJFall
    std::string debit_selected;   // lblJFselect
    std::string debit_percent;    // LBLJFpercent
    std::string credit_all;       // lblDFall
    std::string credit_selected;  // lbldfSELECT
    std::string credit_percent;   // LBLDFpercent

    bool operator==(const StatisticsTexts&) const = default;
};
// Amounts "#,###" (a zero amount is empty), shares "###.##%" (empty when
// the whole is 0), counts in decimal.
StatisticsTexts FormatStatistics(const Statistics& s);
// part / whole × 100 as the old FormatFloat shows "###.##%": no leading 0,
// up to two decimals without trailing zeros (halves away from zero), the
// percent sign a literal; empty when whole is 0.
std::string FormatShare(double part, double whole);

// Rounding of the sizes: the nearest whole number, a half to the even one.
long long RoundHalfEven(double value);

// The random page's count: its text as an integer, 30 when it is not one.
long long RandomCount(std::string_view text);
// The random page's percentage of `count` lines; SamplingError when the
// text is not a number.
long long PercentCount(std::string_view percent_text, long long count);
// The systematic page's count text, as shown after reading it: "30" when
// it is not an integer.
std::string SystematicCountText(std::string_view text);
// The step of the systematic draw: count / n rounded; SamplingError for
// n = 0.
long long SystematicStep(long long count, long long n);

class VoucherSampling {
public:
    VoucherSampling(jet::Connection connection, std::string xmid);

    // The number of voucher lines of the account.
    long long LineCount(std::string_view code);
    // TOP n lines of the account in random order.
    void Random(std::string_view code, long long n);
    // Every line of the account in random order into 抽凭表; those whose
    // RECORDNO leaves the start value as remainder of step are kept and
    // flagged. A step of 0 or a start that is not a number fails
    // after the lines went into 抽凭表, as the statement on RECORDNO would.
    void Systematic(std::string_view code, long long step, std::string_view start_text);
    // Clears the flags of the detail account; draws TOP sizes[i] random
    // lines of each stratum of the general-ledger account.
    void Stratified(std::string_view detail_code, std::string_view ledger_code, const StratumSizes& sizes);
    // The lines of each stratum of the general-ledger account.
    StratumSizes StratumCounts(std::string_view ledger_code);
    // The statistics of the account's flags (always read from 凭证表).
    Statistics AccountStatistics(std::string_view code);

private:
    // The start of each draw: 抽凭表 emptied, the account's flags cleared.
    void Reset(std::string_view code);
    // The account's lines (the first `top` of them, or all) in random
    // order into 抽凭表; condition narrows the account's lines.
    void Insert(std::string_view code, std::optional<long long> top, std::string_view condition);
    // Flags the lines of 抽凭表 in 凭证表.
    void Mark();
    long long Count(std::string_view code, std::string_view condition);
    // Binds :xmid and :code (the account's LIKE pattern) where present.
    void Bind(std::string_view code);

    jet::Query query_;
    std::string xmid_;
};

}  // namespace ledger
