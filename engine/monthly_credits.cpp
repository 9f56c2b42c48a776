#include "engine/monthly_credits.h"

#include "engine/communit.h"
#include "engine/text_parse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// The sums of each code as stored, kept in the order first met: codes
// stored apart (" 1122" and "1122") come together under one key in that
// order, so the sums add up as the table's lines do.
//
// Open addressing on a power-of-two table, where a standard map was
// measured slower: a look-up per voucher line, and on a million lines its
// divisions by a prime bucket count and a node per code took 1.2 to 1.8
// times as long, which the first monthly paper of a run waited for (about
// 50 ms more on bench/run's books of 1M lines and 20k accounts).
class StoredCodes {
public:
    CodeSums& operator[](std::string_view code) {
        if ((entries_.size() + 1) * 2 > slots_.size()) grow();
        const std::size_t hash = std::hash<std::string_view>{}(code);
        for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
            std::uint32_t& slot = slots_[i];
            if (slot == 0) {
                entries_.push_back({std::string(code), hash, {}});
                slot = std::uint32_t(entries_.size());
                return entries_.back().sums;
            }
            Entry& entry = entries_[slot - 1];
            if (entry.hash == hash && entry.code == code) return entry.sums;
        }
    }

    SumsByCode by_key() const {
        SumsByCode codes;
        for (const Entry& entry : entries_) codes[communit::JetKey(entry.code)].add(entry.sums);
        return codes;
    }

private:
    struct Entry {
        std::string code;
        std::size_t hash;
        CodeSums sums;
    };

    std::size_t mask() const { return slots_.size() - 1; }
    void grow() {
        slots_.assign(std::max<std::size_t>(1024, slots_.size() * 2), 0);  // entry number + 1; 0 is free
        for (std::size_t n = 0; n < entries_.size(); ++n) {
            std::size_t i = entries_[n].hash & mask();
            while (slots_[i] != 0) i = (i + 1) & mask();
            slots_[i] = std::uint32_t(n + 1);
        }
    }

    std::vector<Entry> entries_;
    std::vector<std::uint32_t> slots_;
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
