#include "engine/project_worker.h"

#include "text/text.h"
#include "ui/ui.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

// How many lines a paper's sample takes, by the paper's line count.
struct SampleSize {
    std::size_t from;     // the smallest line count of the band
    std::size_t random;   // lines drawn at random
    std::size_t largest;  // lines of the largest debit plus credit
};
constexpr SampleSize kSampleSizes[] = {
    {1000, 25, 35}, {500, 15, 30}, {200, 15, 20}, {50, 15, 15}, {20, 10, 10},
};

// Below the smallest band every line is drawn at random.
SampleSize sample_size(std::size_t count) {
    for (const SampleSize& size : kSampleSizes)
        if (count >= size.from) return size;
    return {0, count, 0};
}

struct VoucherLine {
    long long id;
    double amount;  // 借方 + 贷方, an empty amount counting 0
    double draw;    // the database's random number of the line
};

// Jet's TOP: the first `count` lines in the given order and every further
// line that ties with the last of them on the sort key.
template <typename Key>
std::vector<long long> top_with_ties(std::vector<VoucherLine> lines, std::size_t count, Key key) {
    std::stable_sort(lines.begin(), lines.end(),
                     [&](const VoucherLine& a, const VoucherLine& b) { return key(a) < key(b); });
    std::vector<long long> ids;
    for (const VoucherLine& line : lines) {
        if (ids.size() >= count && key(line) != key(lines[count - 1])) break;
        ids.push_back(line.id);
    }
    return ids;
}

// The ids drawn for one paper, in the order they go into 抽凭表: the random
// draw first, then the largest amounts.
std::vector<long long> SamplePaper(const std::vector<VoucherLine>& lines) {
    const SampleSize size = sample_size(lines.size());
    std::vector<long long> ids;
    if (size.random > 0) ids = top_with_ties(lines, size.random, [](const VoucherLine& l) { return l.draw; });
    if (size.largest > 0) {
        std::vector<long long> largest =
            top_with_ties(lines, size.largest, [](const VoucherLine& l) { return -l.amount; });
        ids.insert(ids.end(), largest.begin(), largest.end());
    }
    return ids;
}

// Paper codes (read trimmed) compare without regard to ASCII case, as the
// database compares text.
std::string paper_key(std::string_view code) { return text::upper_ascii(code); }

// Puts a statement into the query, ready to run or open.
void prepare(jet::Query& query, std::initializer_list<std::string_view> lines) {
    query.close();
    query.clear();
    for (std::string_view line : lines) query.add(line);
}

// Every paper code of the mapping once, in the mapping's order.
std::vector<std::string> paper_codes(const jet::Connection& connection) {
    jet::Query papers(connection);
    papers.add("SELECT DISTINcT trim(DGCODE) as DGCODE FROM 项目对应关系  where trim(dgcode)<>\"\"");
    papers.open();
    std::vector<std::string> codes;
    for (; !papers.eof(); papers.next()) {
        std::string key = paper_key(papers.as_string("DGCODE"));
        if (std::find(codes.begin(), codes.end(), key) == codes.end()) codes.push_back(std::move(key));
    }
    return codes;
}

// The project's lines that carry a paper code, by paper, each with its
// amount and a random number from the database's source: one pass over the
// voucher table for every paper.
std::unordered_map<std::string, std::vector<VoucherLine>> lines_by_paper(jet::Query& query, const std::string& xmid) {
    prepare(query, {"select id, trim(DGCODE) as code, iif(借方 is null,0,借方)+iif(贷方 is null,0,贷方) as amount, "
                    "Rnd(id) as draw",
                    " from 凭证表 where xmid=:xmid and trim(DGCODE)<>\"\""});
    query.set_param("xmid", xmid);
    query.open();
    std::unordered_map<std::string, std::vector<VoucherLine>> lines;
    for (; !query.eof(); query.next())
        lines[paper_key(query.as_string("code"))].push_back(
            {query.as_integer("id"), query.as_float("amount"), query.as_float("draw")});
    query.close();
    return lines;
}

}  // namespace

void DgHandle::SampleVouchers() {
    if (!query_) return;
    jet::Query& query = *query_;
    const std::vector<std::string> codes = paper_codes(connection_);

    // The whole run or nothing: a failure leaves the previous sample.
    jet::Transaction transaction(connection_);
    prepare(query, {"delete from 抽凭表"});
    query.exec_sql();
    prepare(query, {" update 凭证表 set 抽凭标志=false", " WHERE  xmid=:xmid and 抽凭标志"});
    query.set_param("xmid", project_.xmid);
    query.exec_sql();

    const auto lines = lines_by_paper(query, project_.xmid);
    jet::Query insert(connection_);
    insert.add(" INSERT INTO 抽凭表(id, 借方, 贷方, 抽凭标志)");
    insert.add(" SELECT 凭证表.id, 凭证表.借方, 凭证表.贷方, 凭证表.抽凭标志 FROM 凭证表 where 凭证表.id=:id");
    for (const std::string& code : codes) {
        const auto paper = lines.find(code);
        if (paper == lines.end()) continue;
        for (long long id : SamplePaper(paper->second)) {
            insert.set_param("id", id);
            insert.exec_sql();
        }
    }

    prepare(query, {"update 凭证表 a,抽凭表 b  set a.抽凭标志=true where a.id=B.id"});
    query.exec_sql();
    transaction.commit();
    ui::show_plain("抽凭完毕！");
}

}  // namespace engine
