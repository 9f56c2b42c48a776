#include "import_fixture.h"
#include "os/os.h"

namespace {

using namespace import_test;
using engine::DGImport;

const Row kVoucherHeader = {T("日期"), T("凭证类型"), T("凭证号"), T("摘要"), T("科目代码"),
                            T("科目名称"), T("借方"), T("贷方"), T("对方科目")};

class VoucherImport : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        project.kmlen = 4;
        run_sql(db, {"insert into DG7 (xmid, 代码, 科目名称, 一级科目名称) values ('0001', '1002', '银行存款', '银行存款')",
                     "insert into 项目对应关系 (xmid, 代码, dgcode) values ('0001', '1002', 'ZA1')"});
    }
    bool import() {
        DGImport importer(project, &app);
        return importer.ImportVouchers();
    }
};

TEST_F(VoucherImport, LinesGetTheirDatesNumbersAndFirstLevelAccount) {
    run_sql(db, {"insert into 凭证表 (xmid, 科目编码) values ('0001', '旧')",
                 "insert into DG7 (xmid, 代码, 科目名称, 一级科目名称) values ('0001', 'AB12', '其他', '其他')"});
    xl::Worksheet& sheet = lay_out("凭证表", {kVoucherHeader,
                                              {D(2012, 3, 5), T("记"), T("15"), T("收款"), T("100201"), T("工行"),
                                               N(100), E, T("应收账款")},
                                              {N(20121105), T("转账"), N(8), T("结转"), N(100201), T("工行"), T("-"),
                                               N(20), E},
                                              {T("2012年3月5日"), T("记"), T("16"), E, T("1002"), E, N(1), N(0), E},
                                              {E, T("记"), T("17"), E, T("1002"), E, N(1), N(0), E},
                                              {D(2012, 3, 5), E, T("18"), E, T("\tab1201"), E, N(2), N(0), E},
                                              {E, E, E, E, E, E, E, E, T("空行")}});
    ASSERT_TRUE(import());
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(rows("select 日期, 年份, 月份, 全凭证号, 一级编码, 一级名称, 借方, 贷方, dgcode, xmid from 凭证表 order by id"),
              (std::vector<std::string>{
                  "2012-03-05|2012|3| 2012_ 3_记15|1002|银行存款|100|0|ZA1|0001",
                  "2012-11-05|2012|11| 2012_ 11_转账8|1002|银行存款|0|20|ZA1|0001",
                  "2012-03-05|2012|3| 2012_ 3_记16|1002|银行存款|1|0|ZA1|0001",
                  "null|null|null|null|1002|银行存款|1|0|ZA1|0001",
                  // no type, no full number; the first-level name of a code in
                  // any letter case
                  "2012-03-05|2012|3|null|ab12|其他|2|0|null|0001",
                  // an empty row inside the used range is a line of zeros
                  "null|null|null|null|null|null|0|0|null|0001"}));
    EXPECT_EQ(sheet.cells(3, 1).value().kind, xl::ValueKind::date);
    EXPECT_EQ(sheet.cells(3, 7).value(), N(0));
}

TEST_F(VoucherImport, AHeaderOnlySheetImportsNothingAndLeavesTheSheetAlone) {
    xl::Worksheet& sheet = lay_out("凭证表", {kVoucherHeader});
    ASSERT_TRUE(import());
    EXPECT_EQ(rows("select count(*) from 凭证表"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(sheet.cells(1, 1).value(), T("日期"));
    EXPECT_EQ(sheet.cells(1, 7).value(), T("借方"));
    EXPECT_EQ(sheet.used_range().address(), "$A$1:$I$1");
}

TEST_F(VoucherImport, BlocksOfFiveThousandLoseNoLine) {
    std::vector<Row> lines = {kVoucherHeader};
    for (int i = 1; i <= 10001; ++i)
        lines.push_back({D(2012, 1 + i % 12, 1), T("记"), T(std::to_string(i)), E, T("1002"), E, N(i), N(0), E});
    lay_out("凭证表", lines);
    ASSERT_TRUE(import());
    EXPECT_EQ(rows("select count(*), sum(借方) from 凭证表"),
              (std::vector<std::string>{"10001|50015001"}));
}

// Between blocks the import ticks (os/os.h), so that the window stays
// painted though the lines change no cell: a block more, a tick more.
TEST_F(VoucherImport, EachBlockTicks) {
    const auto line = [](int i) -> Row {
        return {D(2012, 1, 1), T("记"), T(std::to_string(i)), E, T("1002"), E, N(i), N(0), E};
    };
    int ticks = 0;
    os::set_busy_observer([&] { ++ticks; }, std::chrono::milliseconds(0));
    lay_out("凭证表", {kVoucherHeader, line(1)});
    ASSERT_TRUE(import());
    const int ticks_of_one_block = ticks;
    std::vector<Row> lines;
    for (int i = 2; i <= 10001; ++i) lines.push_back(line(i));
    lay_out("凭证表", lines, 3);
    ticks = 0;
    ASSERT_TRUE(import());
    os::clear_busy_observer();
    EXPECT_EQ(ticks - ticks_of_one_block, 2);
    EXPECT_EQ(rows("select count(*) from 凭证表"), (std::vector<std::string>{"10001"}));
}

TEST_F(VoucherImport, WithoutAProjectOrASheetNothingHappens) {
    run_sql(db, {"insert into 凭证表 (xmid, 科目编码) values ('0001', '旧')"});
    EXPECT_FALSE(import());
    lay_out("凭证表", {{T("日期"), T("凭证类型"), T("凭证号"), T("摘要"), T("科目代码"), T("科目名称"), T("借方"), T("贷方")}});
    EXPECT_FALSE(import());
    project.xmid = "";
    EXPECT_FALSE(import());
    EXPECT_EQ(shown(), (std::vector<std::string>{"活动工作簿中无【凭证表】！", "对不起，【凭证表】表不足9列，无法导入！",
                                                 "请先打开项目后再导入凭证！"}));
    EXPECT_EQ(rows("select count(*) from 凭证表"), (std::vector<std::string>{"1"}));
}

TEST_F(VoucherImport, LinesTakeThePaperOfTheirDetailCodeBeforeTheirFirstLevelCode) {
    run_sql(db, {"insert into 项目对应关系 (xmid, 代码, 明细代码, dgcode) values ('0001', '1122', '', 'ZF1')",
                 "insert into 项目对应关系 (xmid, 代码, 明细代码, dgcode) values ('0001', '1122', ' 112201 ', 'ZF2')",
                 "insert into 项目对应关系 (xmid, 代码, 明细代码, dgcode) values ('0001', 'abcd', null, 'ZL1')",
                 "insert into 项目对应关系 (xmid, 代码, 明细代码, dgcode) values ('0001', '2202', 'ab01', 'ZB1')",
                 // a later row for the same code sets it last
                 "insert into 项目对应关系 (xmid, 代码, 明细代码, dgcode) values ('0001', ' 2241', null, 'ZQ1')",
                 "insert into 项目对应关系 (xmid, 代码, 明细代码, dgcode) values ('0001', '2241 ', null, 'ZQ2')"});
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"112201", "ZF2"},  {"112202", "ZF1"}, {"1122", "ZF1"}, {" 112201", "ZF2"}, {"ABCD01", "ZL1"},
        {"AB01", "ZB1"},    {"Ab01 ", "ZB1"},  {"224101", "ZQ2"}, {"9999", "null"},   {"2202", "null"}};
    std::vector<Row> lines = {kVoucherHeader};
    for (const auto& [code, paper] : cases) lines.push_back({D(2012, 1, 1), T("记"), T("1"), E, T(code), E, N(1), N(0), E});
    lay_out("凭证表", lines);
    ASSERT_TRUE(import());
    std::vector<std::string> expected;
    for (const auto& [code, paper] : cases) expected.push_back(code + "|" + paper);
    const std::string lines_and_papers = "select 科目编码, dgcode from 凭证表 where xmid='0001' order by id";
    EXPECT_EQ(rows(lines_and_papers), expected);
    // The mapping's confirmation sets the same codes.
    DGImport(project, &app).RefreshVoucherDgcode();
    EXPECT_EQ(rows(lines_and_papers), expected);

    // Another project's lines in the table get theirs on an import too.
    run_sql(db, {"insert into 凭证表 (xmid, 科目编码, 一级编码) values ('0002', '112201', '1122')"});
    ASSERT_TRUE(import());
    EXPECT_EQ(rows(lines_and_papers), expected);
    EXPECT_EQ(rows("select dgcode from 凭证表 where xmid='0002'"), (std::vector<std::string>{"ZF2"}));
}

}  // namespace
