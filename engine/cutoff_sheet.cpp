// The cut-off test sheet 截止测试: the paper's 15 latest voucher lines,
// sampled or not, and every line that ties with the fifteenth, latest
// first, in the voucher sheets' layout (a template without a 科目名称
// keyword still gets its lines).
//
// Latest means the latest day (year, month, then the date: books that
// number 收, 付 and 转 vouchers apart need the day), then within a day the
// highest voucher number in natural order. Lines of one day and one voucher
// number tie; tied lines keep the table's order.

#include "engine/sheet_fillers.h"

#include "jet/top.h"
#include "text/text.h"

#include <cctype>
#include <compare>

namespace engine {

namespace {

// A voucher number in natural order: the text before its first digit,
// then the digits as a number ("记-9" before "记-10", "0010" with "10"),
// then what follows them.
struct VoucherNumberKey {
    std::string prefix;
    std::string digits;  // without leading zeros
    std::string rest;

    explicit VoucherNumberKey(std::string_view number) {
        const std::string n = text::trim(number);
        std::size_t i = 0;
        while (i < n.size() && !std::isdigit(static_cast<unsigned char>(n[i]))) ++i;
        prefix = n.substr(0, i);
        std::size_t end = i;
        while (end < n.size() && std::isdigit(static_cast<unsigned char>(n[end]))) ++end;
        while (i + 1 < end && n[i] == '0') ++i;
        digits = n.substr(i, end - i);
        rest = n.substr(end);
    }
    auto operator<=>(const VoucherNumberKey& other) const {
        if (auto c = prefix <=> other.prefix; c != 0) return c;
        if (auto c = digits.size() <=> other.digits.size(); c != 0) return c;
        if (auto c = digits <=> other.digits; c != 0) return c;
        return rest <=> other.rest;
    }
};

std::partial_ordering by_day(const DatedLine& a, const DatedLine& b) {
    if (auto c = a.year <=> b.year; c != 0) return c;
    if (auto c = a.month <=> b.month; c != 0) return c;
    return a.date <=> b.date;
}

bool later_day(const DatedLine& a, const DatedLine& b) { return by_day(a, b) > 0; }

// A line with its voucher number made ready for ranking.
struct RankedLine {
    const DatedLine* line;
    VoucherNumberKey number;
};

bool later_line(const RankedLine& a, const RankedLine& b) {
    if (const auto day = by_day(*a.line, *b.line); day != 0) return day > 0;
    return a.number > b.number;
}

constexpr int kListed = 15;  // before the lines that tie with the last of them

// The ids of the latest lines and their ties, latest first. Only the lines
// of the days that can be among them are ranked by voucher number: a
// paper's latest month may hold tens of thousands of lines.
std::vector<long long> latest_ids(std::vector<DatedLine> lines) {
    const std::size_t n = kListed;
    const std::vector<DatedLine> latest_days = jet::top_with_ties(std::move(lines), n, later_day);
    std::vector<RankedLine> ranked;
    for (const DatedLine& line : latest_days) ranked.push_back({&line, VoucherNumberKey(line.number)});
    std::vector<long long> ids;
    for (const RankedLine& line : jet::top_with_ties(std::move(ranked), n, later_line)) ids.push_back(line.line->id);
    return ids;
}

}  // namespace

const LatestRule MDBto_cuteoffsheet::kLatestLines{kListed, latest_ids};

void MDBto_cuteoffsheet::OpenData() { data_.OpenLines(data_.LatestLines(paper_, kLatestLines)); }

void MDBto_cuteoffsheet::FillSheet() {
    FillKeepingWhatWasWritten([this] { FillLines(false); });
}

}  // namespace engine
