#include "import_fixture.h"

namespace {

using namespace import_test;
using engine::DGImport;

// Ten first-level accounts: enough rows for the code length to be found.
std::vector<Row> first_level_rows() {
    std::vector<Row> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back({T(std::to_string(2001 + i)), T("负债" + std::to_string(i)), T("贷"), N(1), N(0), N(0), N(1)});
    return rows;
}

std::vector<Row> with(std::vector<Row> head, const std::vector<Row>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

class BalanceImport : public ImportTest {
protected:
    bool import_seven() {
        DGImport importer(project, &app);
        const bool done = importer.ImportSevenColumn();
        project = importer.GetProject();
        return done;
    }
    bool import_nine() {
        DGImport importer(project, &app);
        const bool done = importer.ImportNineColumn();
        project = importer.GetProject();
        return done;
    }
};

TEST_F(BalanceImport, SevenColumnsFillTheTrialBalanceWithLongNamesAndTheMapping) {
    run_sql(db, {"insert into 科目底稿对应表 (mbid, 科目名称, 底稿名称) values ('001', '银行存款', '货币资金')",
                 "insert into dgfileinfo (底稿名称, 顺序号, mbid) values ('货币资金', 'ZA1', '001')",
                 "insert into 凭证表 (xmid, 科目编码) values ('0001', '9999')"});
    lay_out("科目表样7列", with({kSevenHeader,
                                  {T("1001"), T("库存现金"), T("借"), N(100), N(50), N(30), N(120)},
                                  {T("1002"), T("银行存款"), T("借"), N(1000), N(0), N(0), N(1000)},
                                  {T("100201"), T("工行"), T("借"), N(600), N(0), N(0), N(600)},
                                  {N(100202), T("建行"), T("借"), N(400), N(0), N(0), N(400)},
                                  {T(" "), T("合计"), T(""), N(1), N(1), N(1), N(1)},
                                  {T("1122"), T("应收账款"), T("借"), N(0), N(0), N(0), N(0)},
                                  {T("1221"), T("其他应收款"), T("借"), N(0), E, N(0), N(0)}},
                                 first_level_rows()));
    ASSERT_TRUE(import_seven());
    EXPECT_EQ(project.kmlen, 4);
    EXPECT_EQ(kmlen_stored(), "4");
    EXPECT_EQ(rows("select 代码, 一级科目代码, 一级科目名称, 长科目名, 借方发生 from DG7 where 代码 like '1%' order by 代码"),
              (std::vector<std::string>{"1001|1001|库存现金|\\库存现金|50", "1002|1002|银行存款||0",
                                        "100201|1002|银行存款|\\银行存款\\工行|0",
                                        "100202|1002|银行存款|\\银行存款\\建行|0",
                                        // a blank amount is no zero: the row stays
                                        "1221|1221|其他应收款|\\其他应收款|null"}));
    EXPECT_EQ(rows("select count(*) from DG7 where xmid='0001'"), (std::vector<std::string>{"15"}));
    EXPECT_EQ(rows("select count(*) from 凭证表"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(rows("select 代码, 底稿名称, dgcode from 项目对应关系 where 代码 like '100%' order by 代码"),
              (std::vector<std::string>{"1001|null|null", "1002|货币资金|ZA1"}));
    EXPECT_EQ(rows("select 对应底稿文件 from DG7 where 代码='100201'"), (std::vector<std::string>{"货币资金"}));
    EXPECT_TRUE(shown().empty());
}

TEST_F(BalanceImport, LongNamesClimbEveryLevel) {
    lay_out("科目表样7列", with({kSevenHeader,
                                  {T("1002"), T("银行存款"), T("借"), N(1), N(0), N(0), N(1)},
                                  {T("100201"), T("工行"), T("借"), N(1), N(0), N(0), N(1)},
                                  {T("10020101"), T("基本户"), T("借"), N(1), N(0), N(0), N(1)},
                                  {T("1002010101"), T("人民币"), T("借"), N(1), N(0), N(0), N(1)},
                                  {T("100202"), T("建行"), T("借"), N(1), N(0), N(0), N(1)},
                                  {T("1003"), T("存放中央银行款项"), T("借"), N(1), N(0), N(0), N(1)},
                                  {T("100301"), T("央行"), T("借"), N(1), N(0), N(0), N(1)}},
                                 first_level_rows()));
    ASSERT_TRUE(import_seven());
    EXPECT_EQ(rows("select 代码, 长科目名 from DG7 where 代码 like '100%' order by 代码"),
              (std::vector<std::string>{"1002|", "100201|", "10020101|", "1002010101|\\银行存款\\工行\\基本户\\人民币",
                                        "100202|\\银行存款\\建行", "1003|", "100301|\\存放中央银行款项\\央行"}));
}

struct KmlenCase {
    const char* shows;
    std::vector<std::pair<int, int>> lengths;  // code length, rows
    int kmlen;
};

TEST_F(BalanceImport, TheFirstLevelLengthIsTheShortestLengthOfMoreThanThreeRows) {
    const KmlenCase cases[] = {
        {"4 beats the longer and the rarer lengths", {{4, 30}, {6, 50}, {8, 3}, {1, 5}}, 4},
        {"a length of three rows does not count", {{4, 3}, {6, 10}}, 6},
        {"four rows are enough", {{3, 4}, {5, 9}}, 3},
        {"no length with more than three rows", {{4, 3}, {6, 3}, {8, 3}}, 0},
    };
    for (const KmlenCase& c : cases) {
        run_sql(db, {"delete from DG7"});
        int serial = 0;
        for (auto [length, count] : c.lengths)
            for (int i = 0; i < count; ++i) {
                const std::string number = std::to_string(100000000 + ++serial);
                run_sql(db, {"insert into DG7 (xmid, 代码) values ('0001', '" + number.substr(number.size() - length) +
                             "')"});
            }
        DGImport importer(project, &app);
        importer.DetectKmlen();
        EXPECT_EQ(importer.GetProject().kmlen, c.kmlen) << c.shows;
    }
}

TEST_F(BalanceImport, NoFirstLevelLengthLeavesTheProjectAsItWas) {
    run_sql(db, {"insert into DG7 (xmid, 代码, 科目名称, 期初) values ('0001', '1001', '旧的', 5)"});
    lay_out("科目表样7列", {kSevenHeader,
                             {T("1001"), T("库存现金"), T("借"), N(1), N(0), N(0), N(1)},
                             {T("1002"), T("银行存款"), T("借"), N(1), N(0), N(0), N(1)}});
    project.kmlen = 4;
    EXPECT_FALSE(import_seven());
    EXPECT_EQ(shown(), (std::vector<std::string>{kNoKmlen, kNotImported}));
    EXPECT_EQ(project.kmlen, 4);
    EXPECT_EQ(kmlen_stored(), "");  // never stored
    EXPECT_EQ(rows("select 代码, 科目名称 from DG7"), (std::vector<std::string>{"1001|旧的"}));
}

struct RefusedCase {
    const char* shows;
    std::vector<Row> sheet;  // laid out on 科目表样7列, or on a sheet of another name when empty
    const char* message;
};

TEST_F(BalanceImport, ARefusedImportTouchesNothing) {
    const RefusedCase cases[] = {
        {"no sheet", {}, "对不起，您的工作簿中无【科目表样7列】表，请执行第二步进行建立！"},
        {"six columns", {{T("代码"), T("科目名称"), T("借贷方向"), T("期初"), T("借方发生"), T("贷方发生")}},
         "对不起，【科目表样7列】表不足7列，无法导入！"},
    };
    run_sql(db, {"insert into DG7 (xmid, 代码) values ('0001', '1001')",
                 "insert into 凭证表 (xmid, 科目编码) values ('0001', '1001')"});
    for (const RefusedCase& c : cases) {
        messages->clear_log();
        if (!c.sheet.empty()) lay_out("科目表样7列", c.sheet);
        EXPECT_FALSE(import_seven()) << c.shows;
        EXPECT_EQ(shown(), (std::vector<std::string>{c.message})) << c.shows;
        EXPECT_EQ(rows("select count(*) from DG7"), (std::vector<std::string>{"1"})) << c.shows;
        EXPECT_EQ(rows("select count(*) from 凭证表"), (std::vector<std::string>{"1"})) << c.shows;
    }
}

TEST_F(BalanceImport, AUsedRangeBelowRowOneLosesNoRow) {
    // The header row was cleared: the used range starts at row 2.
    lay_out("科目表样7列", first_level_rows(), 2);
    ASSERT_TRUE(import_seven());
    EXPECT_EQ(rows("select count(*) from DG7"), (std::vector<std::string>{"10"}));
    EXPECT_EQ(rows("select max(代码) from DG7"), (std::vector<std::string>{"2010"}));
}

TEST_F(BalanceImport, AQuoteInAnAccountNameMapsLikeAnyName) {
    run_sql(db, {"insert into 科目底稿对应表 (mbid, 科目名称, 底稿名称) values ('001', 'O''Neil往来', '其他应收款')"});
    lay_out("科目表样7列", with({kSevenHeader, {T("1221"), T("O'Neil往来"), T("借"), N(1), N(0), N(0), N(1)}},
                                 first_level_rows()));
    ASSERT_TRUE(import_seven());
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(rows("select 科目名称, 底稿名称 from 项目对应关系 where 代码='1221'"),
              (std::vector<std::string>{"O'Neil往来|其他应收款"}));
}

TEST_F(BalanceImport, NineColumnsNumberRepeatedCodesAndNetTheBalances) {
    run_sql(db, {"insert into 凭证表 (xmid, 科目编码) values ('0001', '1001')"});
    lay_out("科目表样9列",
            with({{T("代码"), T("科目名称"), T("借贷方向"), T("期初借方"), T("期初贷方"), T("借方发生"), T("贷方发生"),
                   T("期末借方"), T("期末贷方")},
                  {N(1001), T("库存现金"), T("借"), N(100), N(30), N(5), N(6), N(200), N(50)},
                  {N(1001), T("库存现金"), T("贷"), N(100), N(30), N(5), N(6), N(200), N(50)},
                  {N(1001), T("库存现金"), T(""), N(100), T("-"), E, N(6), T(" 200 "), N(50)},
                  {T("1002"), T("银行存款"), T("借"), N(1), N(0), N(0), N(0), N(1), N(0)},
                  {T("1001"), T("库存现金"), T("借"), N(1), N(0), N(0), N(0), N(1), N(0)}},
                 first_level_rows()));
    ASSERT_TRUE(import_nine());
    EXPECT_EQ(rows("select 代码, 期初, 借方发生, 贷方发生, 期末 from DG7 where 代码 like '100%' order by ID"),
              (std::vector<std::string>{"1001|70|5|6|150", "1001.00001|-70|5|6|-150",
                                        // "-" and blank are 0; a text amount is the number it shows
                                        "1001.00002|-100|0|6|-150", "1002|1|0|0|1", "1001|1|0|0|1"}));
    // The voucher lines stay: the 9-column import replaces the trial balance only.
    EXPECT_EQ(rows("select count(*) from 凭证表"), (std::vector<std::string>{"1"}));
    // The text in an amount column is marked on the sheet.
    EXPECT_EQ(book->sheets()["科目表样9列"].cells(4, 8).interior_color(), 15773696);
}

TEST_F(BalanceImport, AMissingDatabaseImportsNothing) {
    fs::remove(db);
    DGImport importer(project, &app);
    EXPECT_FALSE(importer.ImportSevenColumn());
    EXPECT_FALSE(importer.ImportVouchers());
    EXPECT_FALSE(importer.ImportDxn());
    EXPECT_EQ(shown(), (std::vector<std::string>{"对不起，对应的数据库不存在，无法处理数据，请检查项目建立是否正确！"}));
    EXPECT_FALSE(fs::exists(db));
}

}  // namespace

namespace {

struct SetterCase {
    const char* shows;
    xl::Value cell;
    const char* text;    // what SetTextField leaves, "null" when untouched
    const char* number;  // SetFloatField
    const char* date;    // SetDateField
};

TEST(FieldSetters, EachCellKindIntoTextNumberAndDateFields) {
    const SetterCase cases[] = {
        {"text", T("库存现金"), "库存现金", "0", "null"},
        {"number text", T("12.5"), "12.5", "12.5", "0012-05-01"},  // year 12, May: a date form
        {"whole number", N(1001), "1001", "1001", "null"},
        {"fraction", N(12.5), "12.5", "12.5", "null"},
        {"empty", E, "null", "null", "null"},
        {"date", D(2012, 3, 5), "null", "null", "2012-03-05"},
        {"date text", T("2012/3/5"), "2012/3/5", "0", "2012-03-05"},
        {"error", xl::Value::of_error("#N/A"), "null", "null", "null"},
    };
    const auto shown = [](const jet::Value& v) { return v.is_null() ? std::string("null") : v.as_string(); };
    for (const SetterCase& c : cases) {
        jet::Value text, number, date;
        DGImport::SetTextField(text, c.cell);
        DGImport::SetFloatField(number, c.cell);
        DGImport::SetDateField(date, c.cell);
        EXPECT_EQ(shown(text), c.text) << c.shows;
        EXPECT_EQ(shown(number), c.number) << c.shows;
        EXPECT_EQ(shown(date), c.date) << c.shows;
    }
}

TEST_F(BalanceImport, OrderNumbersFollowTheIdsGapsIncluded) {
    run_sql(db, {"insert into DG7 (代码) values ('1001')", "insert into DG7 (代码) values ('1002')",
                 "insert into DG7 (代码) values ('1003')", "insert into DG7 (代码) values ('1004')",
                 "delete from DG7 where 代码='1003'"});
    DGImport importer(project, &app);
    importer.NumberAuxItems();
    EXPECT_EQ(rows("select 代码, 顺序号 from DG7 order by ID"),
              (std::vector<std::string>{"1001|10000", "1002|20000", "1004|40000"}));
}

}  // namespace

namespace {

class KmlenStore : public BalanceImport {};

// The registry may hold another project than the one imported into: the
// length goes to the imported project's row.
TEST_F(KmlenStore, TheLengthGoesToTheImportedProject) {
    engine::dgsysobj = std::make_unique<engine::DgSys>(home);
    engine::xminfo other;
    other.xmid = "0002";
    other.xmmc = "乙公司审计";
    other.mbid = "001";
    ASSERT_TRUE(engine::dgsysobj->CreateProject(other));
    lay_out("科目表样7列", with({kSevenHeader}, first_level_rows()));
    const bool done = import_seven();
    engine::dgsysobj.reset();
    ASSERT_TRUE(done);
    EXPECT_EQ(column(home / "dginfo.mdb", "select xmid & ':' & kmlen from 底稿单位 order by xmid"),
              (std::vector<std::string>{"0001:4", "0002:"}));
}

}  // namespace
