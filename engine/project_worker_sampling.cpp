#include "engine/project_worker.h"

#include "engine/communit.h"
#include "engine/text_parse.h"

#include "jet/top.h"
#include "os/os.h"
#include "ui/ui.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

// How many lines a paper's sample takes, by the paper's line count.
struct SampleSize {
    std::size_t from;     // the smallest line count of the band
    std::size_t random;   // lines drawn at random
    std::size_t largest;  // the largest lines (by line_size)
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

// The most lines a draw of either kind takes before ties: a paper below the
// smallest band draws all its lines at random.
constexpr std::size_t most_lines(std::size_t SampleSize::*lines) {
    std::size_t most = kSampleSizes[std::size(kSampleSizes) - 1].from - 1;
    for (const SampleSize& size : kSampleSizes) most = std::max(most, size.*lines);
    return most;
}

// The lines that can still be among a paper's draw by the smallest key,
// kept while the lines stream past in table order (a paper can have a
// million lines): the `most` smallest keys so far and every line tied with
// the last of them. Any smaller draw is found among them.
class Draw {
public:
    explicit Draw(std::size_t most) : most_(most), prune_at_(4 * most + 64) {}

    void add(long long id, double key) {
        if (most_ == 0) return;
        lines_.push_back({id, key});
        if (lines_.size() >= prune_at_) prune();
    }

    // The draw of count lines (count <= most), as the statement's TOP count
    // draws them: lines of the same key in table order.
    std::vector<long long> ids(std::size_t count) const {
        std::vector<long long> ids;
        for (const Line& line : jet::top_with_ties(lines_, count, by_key)) ids.push_back(line.id);
        return ids;
    }

private:
    struct Line {
        long long id;
        double key;
    };
    static bool by_key(const Line& a, const Line& b) { return a.key < b.key; }

    // Lines whose key is above the most-th smallest so far can be neither
    // drawn nor tied with the last line drawn. Those kept stay ahead of the
    // lines still to come, as in the table.
    void prune() {
        lines_ = jet::top_with_ties(std::move(lines_), most_, by_key);
        // Many ties stay: wait for as many new lines again.
        prune_at_ = 2 * lines_.size() + 4 * most_ + 64;
    }

    std::size_t most_;
    std::size_t prune_at_;
    std::vector<Line> lines_;
};

// The size of a line for the largest-amount draw: its debit and credit
// whatever their sign, so that a red-ink line (a negative amount, as a
// reversal is booked) counts as large as it is.
double line_size(double debit, double credit) { return std::fabs(debit) + std::fabs(credit); }

// One paper's lines as they go past: their count, which sets the sample's
// size, and the candidates of its two draws, the random one by the
// database's random number of each line and the largest by the line's size.
struct PaperDraws {
    std::size_t lines = 0;
    Draw random{most_lines(&SampleSize::random)};
    Draw largest{most_lines(&SampleSize::largest)};

    void add(long long id, double draw, double debit, double credit) {
        ++lines;
        random.add(id, draw);
        largest.add(id, -line_size(debit, credit));
    }

    // The ids in the order they go into 抽凭表: the random draw first.
    std::vector<long long> ids() const {
        const SampleSize size = sample_size(lines);
        std::vector<long long> ids = random.ids(size.random);
        std::vector<long long> more = largest.ids(size.largest);
        ids.insert(ids.end(), more.begin(), more.end());
        return ids;
    }
};

// Every paper code of the mapping once, in the mapping's order.
std::vector<std::string> paper_codes(const jet::Connection& connection) {
    jet::Query papers(connection);
    papers.add("SELECT DISTINcT trim(DGCODE) as DGCODE FROM 项目对应关系  where trim(dgcode)<>\"\"");
    papers.open();
    std::vector<std::string> codes;
    for (; !papers.eof(); papers.next()) {
        std::string key = communit::JetKey(papers.as_string("DGCODE"));
        if (std::find(codes.begin(), codes.end(), key) == codes.end()) codes.push_back(std::move(key));
    }
    return codes;
}

// Every line of the project goes past once, in the table's order. A line
// that carries a paper code takes the next random number of the
// connection's source, as Rnd() in a query over those lines would give it,
// and goes past its paper's draws. The lines are read forward, so that only
// the lines still in a draw stay in memory, and in the plainest form (no
// function of the database per line: the lines are many).
// Gives the ids of the lines marked before, in the table's order.
std::vector<long long> draw_lines(jet::Connection& connection, jet::Query& query, const std::string& xmid,
                                  std::unordered_map<std::string, PaperDraws>& papers) {
    communit::Prepare(query, {"select id, DGCODE, 借方, 贷方, 抽凭标志 from 凭证表 where xmid=:xmid order by id"});
    query.set_param("xmid", xmid);
    query.open_forward();
    std::vector<long long> marked;
    for (long long read = 0; !query.eof(); query.next()) {
        if (++read % 4096 == 0) os::busy_tick();
        const long long id = query.field(std::size_t{0}).as_integer();
        if (query.field(std::size_t{4}).as_boolean()) marked.push_back(id);
        const std::string code = query.field(std::size_t{1}).as_string();
        // Paper codes compare trimmed and without regard to ASCII case, as
        // the database compares them.
        const std::string key = communit::JetKey(code);
        if (key.empty()) continue;
        const double draw = connection.random();
        const auto paper = papers.find(key);
        if (paper == papers.end()) continue;
        paper->second.add(id, draw, query.field(std::size_t{2}).as_float(), query.field(std::size_t{3}).as_float());
    }
    query.close();
    return marked;
}

// Clears the marks of these lines, those of the previous sample or set by
// hand, which the draw's own pass found (no second pass over every line): a
// run of consecutive ids at a time, as the lines marked are mostly few and
// apart, or all.
void clear_marks(jet::Query& query, const std::vector<long long>& ids) {
    communit::Prepare(query, {" update 凭证表 set 抽凭标志=false WHERE id>=:low and id<=:high"});
    for (std::size_t first = 0, last = 0; first < ids.size(); first = last + 1) {
        for (last = first; last + 1 < ids.size() && ids[last + 1] == ids[last] + 1;) ++last;
        query.set_param("low", ids[first]);
        query.set_param("high", ids[last]);
        query.exec_sql();
    }
}

}  // namespace

void DgHandle::SampleVouchers() {
    if (!query_) return;
    jet::Query& query = *query_;
    const std::vector<std::string> codes = paper_codes(connection_);

    // The whole run or nothing: a failure leaves the previous sample.
    jet::Transaction transaction(connection_);
    communit::Prepare(query, {"delete from 抽凭表"});
    query.exec_sql();

    std::unordered_map<std::string, PaperDraws> papers;
    for (const std::string& code : codes) papers.try_emplace(code);
    clear_marks(query, draw_lines(connection_, query, project_.xmid, papers));
    jet::Query insert(connection_);
    insert.add(" INSERT INTO 抽凭表(id, 借方, 贷方, 抽凭标志)");
    insert.add(" SELECT 凭证表.id, 凭证表.借方, 凭证表.贷方, 凭证表.抽凭标志 FROM 凭证表 where 凭证表.id=:id");
    for (const std::string& code : codes) {
        for (long long id : papers.at(code).ids()) {
            insert.set_param("id", id);
            insert.exec_sql();
        }
    }

    communit::Prepare(query, {"update 凭证表 a,抽凭表 b  set a.抽凭标志=true where a.id=B.id"});
    query.exec_sql();
    transaction.commit();
    ui::show_plain("抽凭完毕！");
}

}  // namespace engine
