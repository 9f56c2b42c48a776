// Tidying an auditee's balance sheet: the header flattened, the footer
// removed and the debit/credit column marked, seen in the cells afterwards.

#include "engine/kmyeb.h"
#include "sheet_fixture.h"

#include <string>

namespace {

using namespace sheet_tools_test;

// The kind prefix comes from how shown() reports each message: ok_cancel for the question, info
// for the notice.
constexpr const char* kAskMovements = "ok_cancel: 是否要删除本期发生数的列？\r\n";
constexpr const char* kTidied = "info: 格式已整理完毕";

// The leading apostrophe keeps the code as text; once tidied, the expected cells show it without
// the apostrophe.
const Row kData1 = {"'1001", "库存现金", "1", "0", "2", "1", "2", "0"};
const Row kData2 = {"'1002", "银行存款", "5", "0", "3", "4", "4", "0"};

// An export with a title, a unit line and a two-row header whose captions
// are merged over both rows or over a debit and a credit column.
void two_row_header(xl::Worksheet& sheet) {
    // Rows 3 and 4 form the header. Each caption merged over a debit and a credit column is
    // expected to join the row-4 caption, as in 期初余额借方.
    fill(sheet, {{"科目余额表"},
                 {"单位：元"},
                 {"科目编码", "科目名称", "期初余额", "", "本期发生额", "", "期末余额", ""},
                 {"", "", "借方", "贷方", "借方", "贷方", "借方", "贷方"},
                 kData1,
                 kData2});
    for (const char* merge : {"A3:A4", "B3:B4", "C3:D3", "E3:F3", "G3:H3"}) sheet.range(merge).merge();
}

class Tidy : public SheetTest {
protected:
    // Builds a new Dokmyeb over app for each call; it works on the active sheet.
    void tidy() { engine::Dokmyeb(app).TidyHeader(); }
};

// Answering OK drops the 本期发生额 pair. The title and unit rows go, six columns remain, the header
// merges are undone, and A1 ends active.
TEST_F(Tidy, ATwoRowMergedHeaderBecomesOneRowAndTheMovementColumnsGoOnOk) {
    two_row_header(sheet());
    messages->answer_ok_cancel(true);
    tidy();
    EXPECT_EQ(texts(sheet()), (Rows{{"科目编码", "科目名称", "期初余额借方", "期初余额贷方", "期末余额借方", "期末余额贷方"},
                                    {"1001", "库存现金", "1", "0", "2", "0"},
                                    {"1002", "银行存款", "5", "0", "4", "0"}}));
    EXPECT_FALSE(sheet().range("A1").merge_cells());
    EXPECT_EQ(shown(), (std::vector<std::string>{kAskMovements, kTidied}));
    EXPECT_EQ(app.active_cell().address(), "$A$1");
}

// Cancel keeps all eight flattened columns. The header and two data rows make three rows.
TEST_F(Tidy, CancelKeepsEveryColumn) {
    two_row_header(sheet());
    messages->answer_ok_cancel(false);
    tidy();
    EXPECT_EQ(texts(sheet())[0], (Row{"科目编码", "科目名称", "期初余额借方", "期初余额贷方", "本期发生额借方",
                                      "本期发生额贷方", "期末余额借方", "期末余额贷方"}));
    EXPECT_EQ(texts(sheet()).size(), 3u);
}

// A filled first row is taken as the header: nothing is removed, no question is asked, and the 合计
// row survives because three rows are too few for the footer rule.
TEST_F(Tidy, AFilledFirstRowChangesNothingAndAsksNothing) {
    const Rows rows = {{"代码", "名称", "余额"}, {"'1001", "库存现金", "1"}, {"", "合计", "1"}};
    fill(sheet(), rows);
    tidy();
    EXPECT_EQ(texts(sheet()), (Rows{{"代码", "名称", "余额"}, {"1001", "库存现金", "1"}, {"", "合计", "1"}}));
    EXPECT_EQ(shown(), (std::vector<std::string>{kTidied}));
}

// Only the title, with one cell filled, is dropped; the unit line stays above the header. texts()
// pads it to the sheet's three columns.
TEST_F(Tidy, TheUnitLineAboveAFilledHeaderStaysAndOnlyTheTitleGoes) {
    fill(sheet(), {{"科目余额表"}, {"单位：元"}, {"代码", "名称", "余额"}, {"'1001", "库存现金", "1"}});
    messages->answer_ok_cancel(true);
    tidy();
    EXPECT_EQ(texts(sheet()), (Rows{{"单位：元", "", ""}, {"代码", "名称", "余额"}, {"1001", "库存现金", "1"}}));
    EXPECT_EQ(shown(), (std::vector<std::string>{kAskMovements, kTidied}));
}

// No row among the first 50 has more than one cell, so rows 1 to 49 are deleted and row 50 leads.
// That leaves rows 50 to 55, six in all, too few to lose a footer.
TEST_F(Tidy, WithoutAFilledRowAmongTheFirstFiftyRowFiftyBecomesTheHeader) {
    for (int r = 1; r <= 55; ++r) sheet().cells(r, 1).set_value("行" + std::to_string(r));
    sheet().cells(55, 2).set_value("宽");
    tidy();
    EXPECT_EQ(sheet().cells(1, 1).text(), "行50");
    EXPECT_EQ(sheet().used_range().last_row(), 6);
}

TEST_F(Tidy, TheFooterGoesFromTheUppermostSparseRowOfTheLastTwentyOne) {
    struct Case {
        const char* what;
        int rows;
        std::vector<int> sparse;     // rows with two cells empty
        std::vector<int> one_empty;  // rows with one cell empty
        int rows_after;
    };
    // Of 30 rows only rows 10 to 30 are examined. A sparse row 27 removes rows 27 to 30, leaving
    // 26, while row 25 with one empty cell does not count. In the last case row 9 is ignored and
    // 29 and 30 go, leaving 28. With 25 rows and no sparse row, the last row still goes.
    for (const Case& c : std::vector<Case>{
             {"twenty rows: nothing goes", 20, {20}, {}, 20},
             {"no sparse row: the last row goes all the same", 25, {}, {}, 24},
             {"a sparse row and all below it go", 30, {27}, {25}, 26},
             {"only the last twenty-one rows are looked at", 30, {9, 29}, {}, 28},
         }) {
        xl::Worksheet& s = book->sheets().add();
        // The third argument is the first row written, so each call fills row r with a text code,
        // a name and 1.
        for (int r = 1; r <= c.rows; ++r) fill(s, {{"'" + std::to_string(r), "名" + std::to_string(r), "1"}}, r);
        for (int r : c.sparse) s.range(s.cells(r, 2), s.cells(r, 3)).clear();
        for (int r : c.one_empty) s.cells(r, 3).clear();
        // The added sheet is made active, because tidying works on the active sheet.
        s.cells(1, 1).select();
        tidy();
        EXPECT_EQ(s.used_range().last_row(), c.rows_after) << c.what;
        EXPECT_EQ(s.cells(1, 1).text(), "1") << c.what;
    }
}

class Mark : public SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        fill(sheet(), {{"代码", "科目名称", "借贷方向"}});
    }
    // Column 3 of the data rows after marking.
    Row directions() {
        engine::Dokmyeb(app).MarkDirection();
        Row out;
        for (int r = 2; r <= sheet().used_range().last_row(); ++r) out.push_back(sheet().cells(r, 3).text());
        return out;
    }
};

// Sub-accounts follow their four-character parent, and 累计折旧 takes 贷 although its code starts with
// 1. The 7001 group gets "" even over the 贷 already present, while a number code keeps its X. The
// trace lists data rows 1, 3, 5, 6, 7 and 8, the four-character text codes, each with its side.
TEST_F(Mark, CodeNameAndFirstLevelAccountGiveTheSide) {
    fill(sheet(),
         {{"'1001", "库存现金"},
          {"'100101", "人民币"},
          {"'1602", "累计折旧"},
          {"'160201", "房屋"},
          {"'6001", "主营业务收入"},
          {"'4103", "本年利润"},
          {"'5101", "制造费用"},
          {"'7001", "其他"},
          {"'700101", "明细", "贷"},
          {"1122", "应收账款", "X"},
          {"'2202 ", "应付账款", "借"}},
         2);
    EXPECT_EQ(directions(), (Row{"借", "借", "贷", "贷", "贷", "贷", "借", "", "", "X", "贷"}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"info: 处理完毕！"}));
    const std::vector<std::string> trace = trace_lines();
    EXPECT_EQ(trace.front(), "test:");
    EXPECT_EQ(std::vector<std::string>(trace.begin() + 1, trace.end()),
              (std::vector<std::string>{"行1 :借", "行3 :贷", "行5 :贷", "行6 :贷", "行7 :借", "行8 :"}));
}

// 1001 entered as a number keeps its 借 and does not start a group, so 160201 still follows 1602
// and gets 贷.
TEST_F(Mark, NumberCodesKeepTheirSideAndDoNotStartAGroup) {
    fill(sheet(), {{"'1602", "累计折旧"}, {"1001", "库存现金", "借"}, {"'160201", "房屋"}}, 2);
    EXPECT_EQ(directions(), (Row{"贷", "借", "贷"}));
}

// The 22-character code beginning with the first code's twenty characters is expected to take 借
// like that code, though its name reads as income.
TEST_F(Mark, CodesOfTwentyCharactersOrMoreTakeTwentyAsTheFirstLevel) {
    fill(sheet(),
         {{"'10000000000000000000", "资产"},
          {"'1000000000000000000001", "其他业务收入"},
          {"'2000000000000000000001", "负债"}},
         2);
    EXPECT_EQ(directions(), (Row{"借", "借", "贷"}));
}

TEST_F(Mark, ASingleDataRowIsMarked) {
    fill(sheet(), {{"'1001", "库存现金"}}, 2);
    EXPECT_EQ(directions(), (Row{"借"}));
}

// With only the header row there is nothing to mark; the header stays as it was and the done
// message still appears.
TEST_F(Mark, AListWithoutDataRowsKeepsItsHeader) {
    engine::Dokmyeb(app).MarkDirection();
    EXPECT_EQ(texts(sheet()), (Rows{{"代码", "科目名称", "借贷方向"}}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"info: 处理完毕！"}));
}

}  // namespace
