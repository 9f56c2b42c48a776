#include "engine/voucher_lines.h"

#include "engine/communit.h"
#include "engine/text_parse.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace engine {

namespace {

// Opens the statement's lines for the code (:dgcode), with more parameters
// when the statement has them, for one walk forward.
void open_lines(jet::Query& query, std::initializer_list<std::string_view> lines, const std::string& code,
                const std::vector<std::pair<std::string_view, jet::Value>>& more = {}) {
    communit::Prepare(query, lines);
    query.set_param("dgcode", code);
    for (const auto& [name, value] : more) query.set_param(name, value);
    query.open_forward();
}

// The year and month of the code's count-th latest line, found on the code
// index without going through the others. None when the code has fewer
// lines, or when one of those lines has a year or month that is not a
// whole number (then every line is read).
std::optional<std::pair<long long, long long>> first_latest_month(jet::Query& query, const std::string& code,
                                                                  int count) {
    open_lines(query, {"select 年份, 月份 from 凭证表 a", "WHERE   A.DGCODE=:dgcode", " order by a.年份 desc, a.月份 desc"},
               code);
    for (int line = 1;; ++line, query.next()) {
        if (query.eof()) return std::nullopt;
        const jet::Value year = query.field("年份"), month = query.field("月份");
        if (year.kind() != jet::Value::Kind::Integer || month.kind() != jet::Value::Kind::Integer) return std::nullopt;
        if (line == count) return std::pair(year.as_integer(), month.as_integer());
    }
}

}  // namespace

std::string PaperVoucherCode(jet::Query& query, std::string_view paper, const std::string& mbid) {
    communit::Prepare(query, {"select 顺序号 as  dm from dgfileinfo ", " where  UCASE(trim(底稿名称))=:dgmc and mbid=:mbid"});
    query.set_param("dgmc", communit::JetKey(paper));
    query.set_param("mbid", mbid);
    query.open();
    return query.eof() ? std::string("BBB") : std::string(communit::JetTrim(query.as_string("dm")));
}

std::vector<long long> ReadSampledLines(jet::Query& query, const std::string& code) {
    // The paper-code index holds the sample mark: no line is read for them.
    open_lines(query, {"select a.id from 凭证表 a", "WHERE  a.抽凭标志 AND A.DGCODE=:dgcode", " order by a.id"}, code);
    std::vector<long long> ids;
    for (; !query.eof(); query.next()) ids.push_back(query.field(std::size_t{0}).as_integer());
    return ids;
}

std::vector<long long> ReadLatestLines(jet::Query& query, const std::string& code, const LatestRule& rule) {
    // A line of a month before the month of the count-th latest line ranks
    // below all of those: only the later years, then the year's later
    // months are read, each a stretch of the index (which holds year and
    // month too).
    constexpr std::string_view kLines = "select id, 年份, 月份, 日期, 凭证编号 from 凭证表 a WHERE A.DGCODE=:dgcode";
    if (const auto since = first_latest_month(query, code, rule.count))
        open_lines(query, {kLines, " and a.年份>:year union all", kLines, " and a.年份=:year and a.月份>=:month"}, code,
                   {{"year", since->first}, {"month", since->second}});
    else
        open_lines(query, {kLines}, code);
    std::vector<DatedLine> lines;
    for (; !query.eof(); query.next())  // by position: id, 年份, 月份, 日期, 凭证编号
        lines.push_back({query.field(std::size_t{0}).as_integer(), query.field(std::size_t{1}).as_float(),
                         query.field(std::size_t{2}).as_float(), query.field(std::size_t{3}).as_float(),
                         query.field(std::size_t{4}).as_string()});
    std::sort(lines.begin(), lines.end(), [](const DatedLine& a, const DatedLine& b) { return a.id < b.id; });
    return rule.rank(std::move(lines));
}

VoucherLines ReadPaperLines(jet::Query& query, std::string_view paper, const std::string& mbid,
                            const LatestRule& latest) {
    const std::string code = PaperVoucherCode(query, paper, mbid);
    return {ReadSampledLines(query, code), ReadLatestLines(query, code, latest)};
}

}  // namespace engine
