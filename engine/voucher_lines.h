#pragma once
// A paper's voucher lines as the voucher-check and cut-off sheets ask for
// them, read on any query: the paper's code, its sampled lines and the
// lines that can be among its latest. PaperData reads them at the paper or
// takes them from the read-ahead thread, which reads them the same way.
//
// A line belongs to a paper when its DGCODE is the paper's code, trimmed
// and in any letter case. The mapping writes the codes trimmed, so the
// statements compare the column as it stands and find a paper's lines on
// its index.

#include "jet/jet.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A voucher line as the cut-off ranks it.
struct DatedLine {
    long long id = 0;
    double year = 0;  // 0 when not a number
    double month = 0;
    double date = 0;  // the day, as a date serial
    std::string number;
};

// Which lines are a paper's latest: the count-th latest line by year and
// month bounds the lines read (a line of an earlier month never ranks
// among them); rank picks the latest among those and gives their ids in
// the sheet's order. The cut-off sheet's rule; a plain function, so that
// the read-ahead thread can apply it too.
struct LatestRule {
    int count;
    std::vector<long long> (*rank)(std::vector<DatedLine> lines);

    bool operator==(const LatestRule&) const = default;
};

struct VoucherLines {
    std::vector<long long> sampled;  // ids, in the table's order
    std::vector<long long> latest;   // ids, as the rule ranks them
};

// The paper's voucher code: dgfileinfo.顺序号 of the paper in the template
// set, trimmed, or "BBB", which no voucher line carries.
std::string PaperVoucherCode(jet::Query& query, std::string_view paper, const std::string& mbid);
// The ids of the code's sampled lines, in the table's order.
std::vector<long long> ReadSampledLines(jet::Query& query, const std::string& code);
// The ids of the code's latest lines by the rule: the lines of the month of
// its count-th latest line (by year and month) and after go to the rule's
// rank in the table's order.
std::vector<long long> ReadLatestLines(jet::Query& query, const std::string& code, const LatestRule& rule);
// Both, for the paper.
VoucherLines ReadPaperLines(jet::Query& query, std::string_view paper, const std::string& mbid,
                            const LatestRule& latest);

}  // namespace engine
