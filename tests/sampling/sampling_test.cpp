#include "engine/project_worker.h"
#include "project_fixture.h"

#include <algorithm>
#include <optional>
#include <set>

namespace {

using namespace engine_test;
using engine::DgHandle;

using Rows = std::vector<std::string>;

struct Line {
    std::string dgcode;
    std::optional<double> debit, credit;
};

class Sampling : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        worker = std::make_unique<DgHandle>(project);
        worker->Connection().seed_random(20121231);
    }

    // Mapping rows carrying these paper codes.
    void papers(const Rows& codes) {
        for (const std::string& code : codes)
            sql({"insert into 项目对应关系 (xmid, 代码, dgcode) values ('0001', '1001', '" + code + "')"});
    }
    // Voucher lines, ids from 1 in the given order.
    void lines(const std::vector<Line>& lines) {
        jet::Appender append(worker->Connection(), "凭证表", {"xmid", "dgcode", "借方", "贷方"});
        for (const Line& l : lines) {
            const jet::Value row[] = {"0001", l.dgcode, l.debit ? jet::Value(*l.debit) : jet::Value(),
                                      l.credit ? jet::Value(*l.credit) : jet::Value()};
            append.append(row);
        }
        append.finish();
    }
    // count lines of one paper, line i (from 1) debiting base + i.
    void lines_of(const std::string& code, int count, double base = 0) {
        std::vector<Line> all;
        for (int i = 1; i <= count; ++i) all.push_back({code, base + i, std::nullopt});
        lines(all);
    }

    // 抽凭表's ids in order of insertion.
    std::vector<long long> drawn() const {
        std::vector<long long> ids;
        for (const std::string& id : values("select id from 抽凭表 order by RECORDNO")) ids.push_back(std::stoll(id));
        return ids;
    }
    std::set<long long> marked() const {
        std::set<long long> ids;
        for (const std::string& id : values("select id from 凭证表 where 抽凭标志")) ids.insert(std::stoll(id));
        return ids;
    }

    std::unique_ptr<DgHandle> worker;
};

std::vector<long long> ids_from(long long first, long long last) {
    std::vector<long long> ids;
    for (long long id = first; id >= last; --id) ids.push_back(id);
    return ids;
}

TEST_F(Sampling, SampleSizesFollowThePapersLineCount) {
    const struct {
        int lines;
        std::size_t random, largest;
    } cases[] = {
        {7, 7, 0},     {19, 19, 0},   {20, 10, 10},  {49, 10, 10},  {50, 15, 15},   {199, 15, 15},
        {200, 15, 20}, {499, 15, 20}, {500, 15, 30}, {999, 15, 30}, {1000, 25, 35},
    };
    // Beside the paper under test, a paper of 30 lines with larger amounts.
    papers({"ZA", "ZC"});
    for (const auto& c : cases) {
        sql({"delete from 凭证表"});
        lines_of("ZC", 30, 1e6);
        lines_of("ZA", c.lines);
        const long long first = std::stoll(values("select min(id) from 凭证表 where dgcode='ZA'").at(0));
        const long long last = first + c.lines - 1;
        worker->SampleVouchers();

        const std::vector<long long> ids = drawn();
        const std::size_t of_za = c.random + c.largest;
        ASSERT_EQ(ids.size(), of_za + 20) << c.lines;
        // The papers in the mapping's order; the random draw first, then the
        // largest amounts, largest first.
        const std::vector<long long> largest(ids.begin() + static_cast<long>(c.random),
                                             ids.begin() + static_cast<long>(of_za));
        EXPECT_EQ(largest, ids_from(last, last - static_cast<long long>(c.largest) + 1)) << c.lines;
        const std::set<long long> random(ids.begin(), ids.begin() + static_cast<long>(c.random));
        EXPECT_EQ(random.size(), c.random) << c.lines;
        EXPECT_TRUE(std::all_of(random.begin(), random.end(), [&](long long id) { return id >= first && id <= last; }));
        EXPECT_TRUE(
            std::all_of(ids.begin() + static_cast<long>(of_za), ids.end(), [&](long long id) { return id < first; }));
        // A line drawn twice is marked once.
        EXPECT_EQ(marked(), std::set<long long>(ids.begin(), ids.end())) << c.lines;
    }
    EXPECT_EQ(shown(), Rows(std::size(cases), "抽凭完毕！"));
}

TEST_F(Sampling, LinesTiedWithTheLastLargestAreDrawnTooAndEmptyAmountsCountZero) {
    papers({"ZA"});
    std::vector<Line> all;
    all.push_back({"ZA", std::nullopt, 900});  // an empty debit does not hide the credit
    for (int i = 0; i < 7; ++i) all.push_back({"ZA", 500, std::nullopt});
    for (int i = 0; i < 5; ++i) all.push_back({"ZA", std::nullopt, 300});  // the 10th is one of these
    for (int i = 1; i <= 11; ++i) all.push_back({"ZA", i, 0});
    all.push_back({"ZA", std::nullopt, std::nullopt});
    lines(all);  // 25 lines: 10 at random, 10 largest and their ties
    worker->SampleVouchers();

    const std::vector<long long> ids = drawn();
    ASSERT_EQ(ids.size(), 10u + 13u);
    const std::set<long long> largest(ids.begin() + 10, ids.end());
    EXPECT_EQ(largest, (std::set<long long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(ids[10], 1);  // the largest amount first
}

// The largest lines are the largest amounts whatever their sign: a red-ink
// line (a reversal booked as a negative debit) larger than every other is
// drawn first, and a negative credit counts by its size too.
TEST_F(Sampling, TheLargestDrawRanksLinesByTheirSizeRedInkIncluded) {
    papers({"ZA"});
    std::vector<Line> all;
    for (int i = 1; i <= 23; ++i) all.push_back({"ZA", i * 1000.0, std::nullopt});
    all.push_back({"ZA", -658795.11, std::nullopt});  // id 24
    all.push_back({"ZA", std::nullopt, -30500});       // id 25
    lines(all);  // 25 lines: 10 at random, 10 largest
    worker->SampleVouchers();

    const std::vector<long long> ids = drawn();
    ASSERT_EQ(ids.size(), 20u);
    EXPECT_EQ(std::vector<long long>(ids.begin() + 10, ids.end()),
              (std::vector<long long>{24, 25, 23, 22, 21, 20, 19, 18, 17, 16}));
}

TEST_F(Sampling, TiesWithTheLastLargestFarApartInABigPaperAreAllDrawnInTheTablesOrder) {
    // 1000 lines: the 30 largest at the end of the table, then 48 lines
    // of 500 spread over it, the rest below 20.
    papers({"ZA"});
    std::vector<Line> all;
    for (int i = 1; i <= 1000; ++i)
        all.push_back({"ZA", i > 970 ? 10000.0 + i : i % 20 == 0 ? 500.0 : double(i % 20), std::nullopt});
    lines(all);
    worker->SampleVouchers();

    const std::vector<long long> ids = drawn();
    std::vector<long long> largest = ids_from(1000, 971);
    for (long long id = 20; id <= 960; id += 20) largest.push_back(id);
    ASSERT_EQ(ids.size(), 25u + largest.size());
    EXPECT_EQ(std::vector<long long>(ids.begin() + 25, ids.end()), largest);
}

TEST_F(Sampling, OnlyTheLinesOfMappedPapersAreDrawnEachPaperOnce) {
    // A paper code written with blanks or in another case is the same paper.
    papers({"ZA", " ZA ", "ZC", "ZD"});  // ZD has no line
    lines({{"ZA", 1, 0}, {" ZA", 2, 0}, {"za ", 3, 0}, {"ZB", 4, 0}, {"", 5, 0}, {"ZC", 6, 0}, {"ZC", 7, 0}});
    sql({"insert into 凭证表 (xmid, 借方) values ('0001', 8)"});  // no code at all
    worker->SampleVouchers();

    const std::vector<long long> ids = drawn();
    EXPECT_EQ(std::set<long long>(ids.begin(), ids.end()), (std::set<long long>{1, 2, 3, 6, 7}));
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(marked(), (std::set<long long>{1, 2, 3, 6, 7}));
}

TEST_F(Sampling, APaperOfSeveralMappingRowsIsDrawnOnce) {
    papers({"ZA", "za", " ZA "});
    lines_of("ZA", 3);
    worker->SampleVouchers();
    EXPECT_EQ(drawn().size(), 3u);
}

TEST_F(Sampling, ARunReplacesThePreviousSample) {
    papers({"ZA"});
    lines_of("ZA", 3);
    lines({{"", 9, 0}});
    sql({"update 凭证表 set 抽凭标志=true where id=4", "insert into 抽凭表 (id, 借方) values (4, 9)"});
    // Another project's marked line in the same file is left alone.
    sql({"insert into 凭证表 (xmid, dgcode, 借方, 抽凭标志) values ('0002', 'ZA', 5, true)"});
    worker->SampleVouchers();
    EXPECT_EQ(marked(), (std::set<long long>{1, 2, 3, 5}));
    EXPECT_EQ(values("select count(*) from 抽凭表 where id=4"), Rows{"0"});
}

TEST_F(Sampling, NoPaperCodeLeavesNoSample) {
    papers({""});
    lines_of("ZA", 3);
    sql({"update 凭证表 set 抽凭标志=true", "insert into 抽凭表 (id, 借方) values (1, 1)"});
    worker->SampleVouchers();
    EXPECT_TRUE(marked().empty());
    EXPECT_TRUE(drawn().empty());
    ASSERT_EQ(messages->log().size(), 1u);
    EXPECT_EQ(messages->log()[0].kind, ui::Kind::plain);
    EXPECT_EQ(messages->log()[0].text, "抽凭完毕！");
}

TEST_F(Sampling, AFailedRunLeavesThePreviousSampleAsItWas) {
    papers({"ZA"});
    lines_of("ZA", 3);
    // A sample table the draw cannot write into.
    sql({"update 凭证表 set 抽凭标志=true where id=2", "drop table 抽凭表",
         "create table 抽凭表 (id INTEGER, 借方 DOUBLE, 抽凭标志 YESNO, RECORDNO COUNTER)",
         "insert into 抽凭表 (id, 借方) values (2, 2)"});
    EXPECT_THROW(worker->SampleVouchers(), jet::Error);
    EXPECT_EQ(marked(), std::set<long long>{2});
    EXPECT_EQ(values("select id from 抽凭表"), Rows{"2"});
    EXPECT_TRUE(shown().empty());
}

TEST_F(Sampling, TheRandomDrawFollowsTheConnectionsSeed) {
    papers({"ZA"});
    lines_of("ZA", 1000);
    const auto random_part = [&](std::uint64_t seed) {
        worker->Connection().seed_random(seed);
        worker->SampleVouchers();
        std::vector<long long> ids = drawn();
        ids.resize(25);
        return ids;
    };
    const std::vector<long long> first = random_part(7);
    EXPECT_EQ(random_part(7), first);
    EXPECT_NE(random_part(8), first);
    // Not simply the first lines of the paper.
    EXPECT_GT(*std::max_element(first.begin(), first.end()), 100);
}

}  // namespace
