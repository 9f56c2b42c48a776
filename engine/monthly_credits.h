#pragma once
// The credit of each month by account code, as the project database's saved
// query a贷方分月 gives it for a code of the balance table: per code of the
// voucher lines (trimmed, in any letter case), Sum(IIf(月份=m, 贷方, 0))
// for each month m. Passes over the voucher table instead of the query's
// sorting of it; tests/fillers ties the two together.

#include "jet/jet.h"

#include <array>
#include <future>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

class MonthlyCredits {
public:
    using Months = std::array<jet::Value, 12>;  // months 1 to 12; null where the query gives null

    // The months of an account's code; null when no voucher line has it.
    const Months* of(std::string_view code) const;

    // By JetKey of the code.
    std::unordered_map<std::string, Months> by_code;
};

// One pass over the voucher table on the query.
MonthlyCredits ReadMonthlyCredits(jet::Query& query);

// The same, started now and found later: stretches of the table are summed
// on threads and connections of their own (the connection's file), and
// added up in the table's order. std::system_error when no thread is to be
// had; jet::Error when the table cannot be cut into stretches.
std::future<MonthlyCredits> ReadMonthlyCreditsAhead(jet::Connection connection);

}  // namespace engine
