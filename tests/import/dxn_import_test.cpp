#include "engine/project_worker.h"
#include "import_fixture.h"

namespace {

using namespace import_test;
using engine::DGImport;

constexpr const char* kImported = "数据已成功导入至数据库！";

class DxnImport : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        // The balance sheet as the outside software exports it, columns in
        // its own order; one header with a trailing blank, amounts as text
        // with a currency sign and separators.
        lay_out("dxnkmyeb", {{T("上级科目名称"), T("科目编号"), T("科目名称"), T("借贷方向"), T("账面期初数 "),
                              T("账面借方发生额"), T("账面贷方发生额"), T("账面期末数")},
                             {E, N(1001), T("库存现金"), T("借"), N(10), N(0), N(0), N(10)},
                             {E, N(1002), T("银行存款"), T("借"), T("\xC2\xA5" "100"), T("1,00.0"), T("(1,000.00)"),
                              N(0)},
                             {E, N(1122), T("应收账款"), T("借"), N(0), N(100), N(0), N(100)},
                             {E, N(2202), T("应付账款"), T("贷"), N(0), N(0), N(50), N(50)},
                             {T("应付账款"), N(220201), T("材料款"), T("贷"), N(0), N(0), N(50), N(50)},
                             {E, N(6001), T("主营业务收入"), T("贷"), N(0), N(0), N(0), N(0)}});
        // Without year and month columns: both come from the date.
        lay_out("dxnpzb", {{T("记账时间"), T("凭证编号"), T("凭证种类"), T("编号"),
                            T("业务说明"), T("科目编号"), T("科目名称"), T("借方发生额"), T("贷方发生额"),
                            T("对方科目名称")},
                           {T("2012-03-05 10:30:00"), T("15"), T("记账凭证"), T("1"), T("收款"),
                            N(1122), T("应收账款"), N(100), E, T("银行存款")},
                           {D(2012, 3, 5), T("15"), T("记账凭证"), T("2"), T("收款"), N(1002),
                            T("银行存款"), E, N(100), E},
                           {N(20120406), T("16"), T("记"), T("1"), T("付款"), N(220201), T("材料款"), E, N(50), E}});
        lay_out("dxnxmyeb", {{T("科目名称"), T("科目编号"), T("核算项目类型编号"), T("核算项目类型名称"), T("借贷方向"),
                              T("核算项目编号"), T("核算项目名称"), T("未审期初数"), T("未审借方发生额"),
                              T("未审贷方发生额"), T("未审期末数")},
                             item("1122", "01", "客户", "C1", "甲公司", 100),
                             item("1122", "02", "部门", "D1", "一部", 60),
                             item("1122", "01", "客户", "C2", "乙公司", 0),
                             item("1122", "02", "部门", "D2", "二部", 40),
                             item("1122", "01", "客户", "C3", "丙公司", 0),
                             item("9999", "01", "客户", "X1", "外户", 5)});
        lay_out("dxnxmpzb", {{T("科目名称"), T("科目编号"), T("凭证种类"), T("会计月"), T("凭证编号"), T("编号"),
                              T("业务说明"), T("核算项目类型编号"), T("核算项目类型名称"), T("核算项目ID"),
                              T("核算项目名称"), T("借方发生额"), T("贷方发生额"), T("记账时间")},
                             {T("应收账款"), N(1122), T("记账凭证"), N(3), T("15"), T("1"), T("收款"), T("01"),
                              T("客户"), T("C1"), T("甲公司"), N(100), E, D(2012, 3, 5)}});
    }

    static Row item(const char* account, const char* type, const char* type_name, const char* id, const char* name,
                    double movement) {
        return {T("应收账款"), T(account), T(type), T(type_name), T("借"), T(id), T(name), N(0), N(movement), N(0),
                N(movement)};
    }

    bool import() {
        DGImport importer(project, &app);
        const bool done = importer.ImportDxn();
        project = importer.GetProject();
        return done;
    }

    void merge(const std::vector<std::string>& chosen) {
        run_sql(db, {"delete from tmp_xm"});
        for (const std::string& c : chosen)
            run_sql(db, {"insert into tmp_xm (核算项目类型名称, 科目编号) values ('" + c + "', '1122')"});
        engine::DgHandle worker(project);
        worker.MergeAuxItems();
    }
};

TEST_F(DxnImport, TheExportSheetsFillTheTrialBalanceVouchersAndItems) {
    run_sql(db, {"insert into DG7 (xmid, 代码) values ('0001', '旧')"});
    ASSERT_TRUE(import());
    EXPECT_EQ(shown(), (std::vector<std::string>{kImported}));
    EXPECT_EQ(project.kmlen, 4);
    EXPECT_EQ(kmlen_stored(), "4");
    EXPECT_EQ(rows("select 代码, 期初, 期末, 顺序号, 长科目名, xmid from DG7 order by 顺序号"),
              (std::vector<std::string>{"1001|10|10|10000|\\库存现金|0001", "1002|100|0|20000|\\银行存款|0001",
                                        "1122|0|100|30000|\\应收账款|0001", "2202|0|50|40000||0001",
                                        "220201|0|50|50000|\\应付账款\\材料款|0001"}));
    // A text that shows no number leaves its field empty.
    EXPECT_EQ(rows("select 借方发生, 贷方发生 from DG7 where 代码='1002'"), (std::vector<std::string>{"null|-1000"}));
    EXPECT_EQ(rows("select 日期, 年份, 月份, 全凭证号, 内编号, 一级编码, 一级名称, 借方, 贷方, 对方科目 from 凭证表 order by id"),
              (std::vector<std::string>{
                  "2012-03-05|2012|3| 2012_3_记账15|1|1122|应收账款|100|0|银行存款",
                  "2012-03-05|2012|3| 2012_3_记账15|2|1002|银行存款|0|100|",
                  "2012-04-06|2012|4| 2012_4_记16|1|2202|应付账款|0|50|"}));
    EXPECT_EQ(rows("select 核算项目编号, newkm, 顺序号 from dxnxmyeb order by 科目编号, 核算项目类型编号, 核算项目编号"),
              (std::vector<std::string>{"C1|1122.0001|30001", "C2|1122.0002|30002", "C3|1122.0003|30003",
                                        "D1|1122.0001|30001", "D2|1122.0002|30002", "X1|9999.0001|0"}));
    EXPECT_EQ(rows("select newkm from dxnxmpzb"), (std::vector<std::string>{"1122.0001"}));
    EXPECT_EQ(rows("select count(*) from 项目对应关系"), (std::vector<std::string>{"4"}));
}

TEST_F(DxnImport, AFailedCopyLeavesTheProjectAsItWasAndSaysSo) {
    run_sql(db, {"insert into DG7 (xmid, 代码) values ('0001', '旧')", "drop table dxnxmpzb"});
    EXPECT_FALSE(import());
    EXPECT_EQ(shown(), (std::vector<std::string>{"数据库中无对应的表！请检查。", "数据导入失败，项目数据库保持导入前的内容。"}));
    EXPECT_EQ(rows("select 代码 from DG7"), (std::vector<std::string>{"旧"}));
    EXPECT_EQ(kmlen_stored(), "");  // never stored
}

// Blanks around a sheet's name and its letter case do not matter: the sheet
// the import tests for is the sheet it copies.
TEST_F(DxnImport, ASheetNamedWithBlanksAroundItIsTheSheetCopied) {
    for (const auto& [sheet, named] : {std::pair{"dxnpzb", " dxnpzb "}, {"dxnkmyeb", " DXNKMYEB "}}) {
        SCOPED_TRACE(named);
        book->sheets()[sheet].set_name(named);
        run_sql(db, {"delete from DG7", "delete from 凭证表", "insert into 凭证表 (xmid, 科目编码) values ('0001', '旧')"});
        messages->clear_log();
        ASSERT_TRUE(import());
        EXPECT_EQ(shown(), (std::vector<std::string>{kImported}));
        EXPECT_EQ(rows("select 科目编码 from 凭证表 order by id"), (std::vector<std::string>{"1122", "1002", "220201"}));
        EXPECT_EQ(rows("select count(*) from DG7"), (std::vector<std::string>{"5"}));
        EXPECT_EQ(book->sheets().count(), 5) << "no sheet added for the copy";
        book->sheets()[named].set_name(sheet);
    }
}

// A voucher or balance sheet that gives no row would leave the project
// without its vouchers or balances: the import fails and says why.
TEST_F(DxnImport, ASheetWithoutRowsFailsTheImportAndKeepsTheProject) {
    run_sql(db, {"insert into DG7 (xmid, 代码) values ('0001', '旧')",
                 "insert into 凭证表 (xmid, 科目编码) values ('0001', '旧')"});
    // The vouchers emptied first, then the balances too.
    for (const auto& [sheet, named] : {std::pair{"dxnpzb", "DXNpzb"}, {"dxnkmyeb", "dxnkmyeb"}}) {
        SCOPED_TRACE(sheet);
        book->sheets()[sheet].range("A2:Z100").entire_row().remove();
        messages->clear_log();
        EXPECT_FALSE(import());
        EXPECT_EQ(shown(), (std::vector<std::string>{"数据导入失败，项目数据库保持导入前的内容。\n\r工作表【" +
                                                     std::string(named) + "】中没有读到数据行。"}));
        EXPECT_EQ(rows("select 代码 from DG7"), (std::vector<std::string>{"旧"}));
        EXPECT_EQ(rows("select 科目编码 from 凭证表"), (std::vector<std::string>{"旧"}));
    }
}

TEST_F(DxnImport, WithoutTheBalanceSheetNothingIsImported) {
    book->sheets()["dxnkmyeb"].set_name("余额表");
    run_sql(db, {"insert into DG7 (xmid, 代码) values ('0001', '旧')"});
    EXPECT_FALSE(import());
    EXPECT_EQ(shown(), (std::vector<std::string>{"活动工作簿中无【dxnkmyeb】表，无法导入数据！"}));
    EXPECT_EQ(rows("select 代码 from DG7"), (std::vector<std::string>{"旧"}));
}

TEST_F(DxnImport, MergingItemTypesAgainReplacesTheEarlierChoice) {
    ASSERT_TRUE(import());
    merge({"客户"});
    EXPECT_EQ(rows("select 代码, 科目名称, 期末, 一级科目代码, 一级科目名称, xmid from DG7 where isxm order by 代码"),
              (std::vector<std::string>{"1122.0001|甲公司|100|1122|应收账款|0001"}));
    EXPECT_EQ(rows("select 科目编码, 科目名称, 二级代码 from 凭证表 where 内编号='1' and 凭证编号='15'"),
              (std::vector<std::string>{"1122.0001|甲公司|1122"}));

    // The second choice has no line of voucher 15: the line is the account's again.
    merge({"部门"});
    EXPECT_EQ(rows("select 代码, 科目名称 from DG7 where isxm order by 代码, 科目名称"),
              (std::vector<std::string>{"1122.0001|一部", "1122.0002|二部"}));
    EXPECT_EQ(rows("select 科目编码, 科目名称, 二级代码 from 凭证表 where 内编号='1' and 凭证编号='15'"),
              (std::vector<std::string>{"1122|应收账款|null"}));

    // Nothing chosen: nothing changes.
    merge({});
    EXPECT_EQ(rows("select count(*) from DG7 where isxm"), (std::vector<std::string>{"2"}));
}

}  // namespace
