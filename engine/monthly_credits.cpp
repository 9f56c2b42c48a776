#include "engine/monthly_credits.h"

#include "engine/communit.h"
#include "engine/text_parse.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace engine {

namespace {

// The month (1 to 12) a voucher line counts in, or 0.
int month_of(const jet::Value& month) {
    if (month.kind() != jet::Value::Kind::Integer && month.kind() != jet::Value::Kind::Float) return 0;
    const double m = month.as_float();
    return m >= 1 && m <= 12 && m == std::floor(m) ? int(m) : 0;
}

// What a code's voucher lines of one month add up to.
struct MonthSums {
    long long lines = 0;
    long long credits = 0;  // lines with a credit
    double sum = 0;
};

struct CodeSums {
    std::array<MonthSums, 12> months{};
    long long other_lines = 0;  // of no month 1 to 12

    long long lines() const {
        long long all = other_lines;
        for (const MonthSums& month : months) all += month.lines;
        return all;
    }
    void add(const CodeSums& later) {
        for (std::size_t m = 0; m < months.size(); ++m) {
            months[m].lines += later.months[m].lines;
            months[m].credits += later.months[m].credits;
            months[m].sum += later.months[m].sum;
        }
        other_lines += later.other_lines;
    }
};

// Sums by JetKey, each added up in the table's order.
using SumsByCode = std::unordered_map<std::string, CodeSums>;

// A text key looked up by a view, with no key made for a code already met.
struct ViewHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The sums of each code as stored, kept in the order first met: codes
// stored apart (" 1122" and "1122") come together under one key in that
// order, so the sums add up as the table's lines do.
class StoredCodes {
public:
    CodeSums& operator[](std::string_view code) {
        if (const auto found = index_.find(code); found != index_.end()) return entries_[found->second].second;
        index_.emplace(std::string(code), entries_.size());
        return entries_.emplace_back(std::string(code), CodeSums{}).second;
    }

    SumsByCode by_key() const {
        SumsByCode codes;
        for (const auto& [code, sums] : entries_) codes[communit::JetKey(code)].add(sums);
        return codes;
    }

private:
    std::unordered_map<std::string, std::size_t, ViewHash, std::equal_to<>> index_;
    std::vector<std::pair<std::string, CodeSums>> entries_;
};

// A stretch of the voucher table by id, both ends included.
using IdStretch = std::pair<long long, long long>;

// The sums of the voucher lines in the stretch (all lines without one), in
// the table's order.
SumsByCode sum_credits(jet::Query& query, std::optional<IdStretch> stretch) {
    StoredCodes stored;
    if (stretch) {
        communit::Prepare(query, {"select 科目编码, 月份, 贷方 from 凭证表 where id>=:first and id<=:last"});
        query.set_param("first", stretch->first);
        query.set_param("last", stretch->second);
    } else {
        communit::Prepare(query, {"select 科目编码, 月份, 贷方 from 凭证表"});
    }
    query.open_forward();
    for (; !query.eof(); query.next()) {
        const jet::Value code = query.field(std::size_t{0});
        if (code.is_null()) continue;  // joins no row
        CodeSums& sums = stored[code.raw_text()];
        const int month = month_of(query.field(std::size_t{1}));
        if (month == 0) {
            ++sums.other_lines;
            continue;
        }
        MonthSums& sum = sums.months[month - 1];
        ++sum.lines;
        const jet::Value credit = query.field(std::size_t{2});
        if (credit.is_null()) continue;
        ++sum.credits;
        sum.sum += credit.as_float();
    }
    query.close();
    return stored.by_key();
}

SumsByCode sum_credits_on_own_connection(const std::string& connection_text, IdStretch stretch) {
    jet::Connection connection;
    connection.open(connection_text);
    jet::Query query(connection);
    return sum_credits(query, stretch);
}

// The table's ids cut into about equal stretches, one per helper thread.
std::vector<IdStretch> id_stretches(jet::Connection connection) {
    // Each end by a statement of its own: together they would read the table.
    jet::Query bound(std::move(connection));
    const auto end = [&bound](std::string_view select) {
        communit::Prepare(bound, {select});
        bound.open();
        return bound.field(std::size_t{0});
    };
    const jet::Value first = end("select min(id) from 凭证表"), last = end("select max(id) from 凭证表");
    if (first.is_null() || last.is_null()) return {};
    const long long low = first.as_integer(), high = last.as_integer();
    const long long count = std::clamp<long long>(std::thread::hardware_concurrency() / 2, 1, 4);
    const long long length = (high - low) / count + 1;
    std::vector<IdStretch> stretches;
    for (long long start = low; start <= high; start += length)
        stretches.emplace_back(start, std::min(high, start + length - 1));
    return stretches;
}

// That sum is null only when every line of the code is of month m without
// a credit.
MonthlyCredits months_of(const SumsByCode& codes) {
    MonthlyCredits credits;
    for (const auto& [code, sums] : codes) {
        auto& months = credits.by_code[code];
        const long long lines = sums.lines();
        for (std::size_t m = 0; m < months.size(); ++m)
            if (sums.months[m].credits > 0 || sums.months[m].lines < lines) months[m] = sums.months[m].sum;
    }
    return credits;
}

}  // namespace

const MonthlyCredits::Months* MonthlyCredits::of(std::string_view code) const {
    const auto found = by_code.find(communit::JetKey(code));
    return found == by_code.end() ? nullptr : &found->second;
}

MonthlyCredits ReadMonthlyCredits(jet::Query& query) { return months_of(sum_credits(query, std::nullopt)); }

std::future<MonthlyCredits> ReadMonthlyCreditsAhead(jet::Connection connection) {
    // Each thread has a connection of its own and gives back its sums.
    return std::async(std::launch::async, [text = connection.connection_string(),
                                           stretches = id_stretches(connection)] {
        if (stretches.empty()) return MonthlyCredits{};
        std::vector<std::future<SumsByCode>> later;
        for (std::size_t i = 1; i < stretches.size(); ++i)
            later.push_back(std::async(std::launch::async, sum_credits_on_own_connection, text, stretches[i]));
        SumsByCode codes = sum_credits_on_own_connection(text, stretches.front());
        for (std::future<SumsByCode>& part : later)
            for (const auto& [code, sums] : part.get()) codes[code].add(sums);
        return months_of(codes);
    });
}

}  // namespace engine
