// Cells as an accounting package's grid copies them: amounts as text with
// separators, parentheses and currency signs import as the numbers they
// show. A cell an import cannot take as its column asks (an amount that is
// no number, a voucher date no form reads) stops the import before anything
// lands, naming the cell. A code pasted as a number with a decimal part may
// have lost its trailing zeros: the import asks first.

#include "import_fixture.h"

namespace {

using namespace import_test;
using engine::DGImport;

const Row kNineHeader = {T("代码"),     T("科目名称"), T("借贷方向"), T("期初借方"), T("期初贷方"),
                         T("借方发生"), T("贷方发生"), T("期末借方"), T("期末贷方")};
const Row kVoucherHeader = {T("日期"), T("凭证类型"), T("凭证号"), T("摘要"),  T("科目代码"),
                            T("科目名称"), T("借方"), T("贷方"), T("对方科目")};

// Ten first-level accounts (enough for the code length), each with a line.
std::vector<Row> seven_rows() {
    std::vector<Row> rows = {kSevenHeader};
    for (int i = 0; i < 10; ++i)
        rows.push_back({T(std::to_string(2001 + i)), T("负债" + std::to_string(i)), T("贷"), N(1), N(0), N(0), N(1)});
    return rows;
}

std::vector<Row> nine_rows() {
    std::vector<Row> rows = {kNineHeader};
    for (int i = 0; i < 10; ++i)
        rows.push_back({T(std::to_string(2001 + i)), T("负债" + std::to_string(i)), T("贷"), N(0), N(1), N(0), N(0),
                        N(0), N(1)});
    return rows;
}

std::vector<Row> voucher_rows() {
    std::vector<Row> rows = {kVoucherHeader};
    for (int i = 0; i < 10; ++i)
        rows.push_back({D(2023, 3, i + 1), T("记"), T(std::to_string(i + 1)), T("摘要"), T(std::to_string(2001 + i)),
                        T("负债"), N(10), N(0), E});
    return rows;
}

// A copy of rows with one cell (sheet row, column) replaced.
std::vector<Row> with_cell(std::vector<Row> rows, int row, int column, xl::Value value) {
    rows[std::size_t(row - 1)][std::size_t(column - 1)] = std::move(value);
    return rows;
}

enum class Import { seven, nine, vouchers, seven_with_vouchers };

class PastedCells : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        project.kmlen = 4;
        run_sql(db, {"insert into DG7 (xmid, 代码, 科目名称) values ('0001', '1001', '旧科目')",
                     "insert into 凭证表 (xmid, 科目编码, 摘要) values ('0001', '1001', '旧凭证')"});
    }

    // A workbook of its own, active, holding the sheets.
    void books(const std::vector<std::pair<std::string, std::vector<Row>>>& sheets) {
        book = &app.workbooks().add();
        for (const auto& [name, rows] : sheets) lay_out(name, rows);
    }

    bool import(Import which) {
        DGImport importer(project, &app);
        switch (which) {
        case Import::seven: return importer.ImportSevenColumn();
        case Import::nine: return importer.ImportNineColumn();
        case Import::vouchers: return importer.ImportVouchers();
        case Import::seven_with_vouchers: return importer.ImportWithVouchers(DGImport::Balance::seven_column);
        }
        return false;
    }

    std::vector<std::string> contents() const {
        std::vector<std::string> out = rows("select 代码, 科目名称 from DG7 order by ID");
        for (const std::string& r : rows("select 科目编码, 摘要 from 凭证表 order by ID")) out.push_back(r);
        return out;
    }
};

TEST_F(PastedCells, AmountsAsTextImportAsTheNumbersTheyShow) {
    const std::vector<std::pair<xl::Value, double>> amounts = {
        {T("1,234,567.89"), 1234567.89}, {T("(500.00)"), -500}, {T("-2,000.00"), -2000},
        {T("\xC2\xA5" "300"), 300},      {T(" 12,345 "), 12345}, {N(7.5), 7.5}};
    std::vector<Row> seven = seven_rows(), nine = nine_rows(), vouchers = voucher_rows();
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        const int row = int(i) + 2;
        seven[std::size_t(row - 1)][4] = amounts[i].first;      // 借方发生
        nine[std::size_t(row - 1)][3] = amounts[i].first;       // 期初借方, direction 贷
        nine[std::size_t(row - 1)][4] = N(0);                   // 期初贷方
        vouchers[std::size_t(row - 1)][7] = amounts[i].first;   // 贷方
    }
    const auto expected = [&](double sign) {
        std::vector<std::string> out;
        for (const auto& [cell, number] : amounts) out.push_back(text::float_to_str(sign * number));
        return out;
    };
    books({{"科目表样7列", seven}, {"凭证表", vouchers}});
    ASSERT_TRUE(import(Import::seven_with_vouchers));
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(rows("select 借方发生 from DG7 where 代码 between '2001' and '2006' order by 代码"), expected(1));
    EXPECT_EQ(rows("select 贷方 from 凭证表 where 凭证编号 in ('1', '2', '3', '4', '5', '6') order by ID"), expected(1));
    books({{"科目表样9列", nine}});
    ASSERT_TRUE(import(Import::nine));
    EXPECT_TRUE(shown().empty());
    // 期初 of a credit row: 期初贷方 (0) minus 期初借方.
    EXPECT_EQ(rows("select 期初 from DG7 where 代码 between '2001' and '2006' order by 代码"), expected(-1));
}

struct RefusedCase {
    const char* shows;
    Import import;
    std::vector<std::pair<std::string, std::vector<Row>>> sheets;
    const char* message;
};

TEST_F(PastedCells, ACellThatIsNoAmountOrDateStopsTheImportAndIsNamed) {
    const RefusedCase cases[] = {
        {"an amount of the 7-column sheet", Import::seven,
         {{"科目表样7列", with_cell(seven_rows(), 9, 5, T("12.3.4"))}},
         "科目表样7列 第9行 “借方发生” 的 “12.3.4” 不是金额，数据未导入。"},
        {"the sheet's own header names the column", Import::seven,
         {{"科目表样7列", with_cell(with_cell(seven_rows(), 1, 7, T("期末余额")), 11, 7, T("约一百"))}},
         "科目表样7列 第11行 “期末余额” 的 “约一百” 不是金额，数据未导入。"},
        {"separators out of place", Import::seven,
         {{"科目表样7列", with_cell(seven_rows(), 10, 6, T("1,23"))}},
         "科目表样7列 第10行 “贷方发生” 的 “1,23” 不是金额，数据未导入。"},
        {"a date text in an amount column", Import::seven,
         {{"科目表样7列", with_cell(seven_rows(), 4, 4, T("2023-01-01"))}},
         "科目表样7列 第4行 “期初” 的 “2023-01-01” 不是金额，数据未导入。"},
        {"a date in an amount column", Import::seven,
         {{"科目表样7列", with_cell(seven_rows(), 2, 4, D(2023, 1, 1))}},
         "科目表样7列 第2行 “期初” 的 “2023-01-01” 不是金额，数据未导入。"},
        {"an amount of the 9-column sheet", Import::nine,
         {{"科目表样9列", with_cell(nine_rows(), 4, 5, T("abc"))}},
         "科目表样9列 第4行 “期初贷方” 的 “abc” 不是金额，数据未导入。"},
        {"a debit of the voucher sheet", Import::vouchers,
         {{"凭证表", with_cell(voucher_rows(), 6, 7, T("1.2.3"))}},
         "凭证表 第6行 “借方” 的 “1.2.3” 不是金额，数据未导入。"},
        {"a credit of the voucher sheet", Import::vouchers,
         {{"凭证表", with_cell(voucher_rows(), 3, 8, T("贷100"))}},
         "凭证表 第3行 “贷方” 的 “贷100” 不是金额，数据未导入。"},
        {"a day that does not exist", Import::vouchers,
         {{"凭证表", with_cell(voucher_rows(), 8, 1, T("2025-02-30"))}},
         "凭证表 第8行 “日期” 的 “2025-02-30” 不是日期，数据未导入。"},
        {"a date as free text", Import::vouchers,
         {{"凭证表", with_cell(voucher_rows(), 2, 1, T("三月五日"))}},
         "凭证表 第2行 “日期” 的 “三月五日” 不是日期，数据未导入。"},
        // The balance table went in first: it is rolled back with the rest.
        {"a voucher date after the balance table", Import::seven_with_vouchers,
         {{"科目表样7列", seven_rows()}, {"凭证表", with_cell(voucher_rows(), 11, 1, T("2023-13-01"))}},
         "凭证表 第11行 “日期” 的 “2023-13-01” 不是日期，数据未导入。"},
    };
    const std::vector<std::string> before = contents();
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.shows);
        messages->clear_log();
        books(c.sheets);
        EXPECT_FALSE(import(c.import));
        EXPECT_EQ(shown(), std::vector<std::string>{c.message});
        EXPECT_EQ(contents(), before);
        EXPECT_EQ(kmlen_stored(), "");
    }
}

TEST_F(PastedCells, BlankAndDashAmountsAndEmptyDatesStillImport) {
    books({{"科目表样7列", with_cell(with_cell(seven_rows(), 2, 5, T(" ")), 3, 6, T("-"))},
           {"凭证表", with_cell(with_cell(voucher_rows(), 2, 1, E), 3, 8, T(" - "))}});
    ASSERT_TRUE(import(Import::seven_with_vouchers));
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(rows("select 借方发生, 贷方发生 from DG7 where 代码 in ('2001', '2002') order by 代码"),
              (std::vector<std::string>{"0|0", "0|0"}));
    EXPECT_EQ(rows("select 日期, 贷方 from 凭证表 where 凭证编号 in ('1', '2') order by 凭证编号"),
              (std::vector<std::string>{"null|0", "2023-03-02|0"}));
}

// Date texts as a package writes them, with or without a time of day,
// import as the day they name.
TEST_F(PastedCells, DateTextsImportAsTheDayTheyName) {
    const std::vector<std::pair<const char*, const char*>> dates = {
        {"2023年2月28日", "2023-02-28"},   {"2023年12月31日", "2023-12-31"}, {"2023/2/1 0:00:00", "2023-02-01"},
        {"2023-03-05 10:30:00", "2023-03-05"}, {"2023/2/8", "2023-02-08"},
    };
    std::vector<Row> vouchers = voucher_rows();
    for (std::size_t i = 0; i < dates.size(); ++i) vouchers = with_cell(vouchers, int(i) + 2, 1, T(dates[i].first));
    books({{"凭证表", vouchers}});
    ASSERT_TRUE(import(Import::vouchers));
    EXPECT_TRUE(shown().empty());
    std::vector<std::string> expected;
    for (const auto& [text, day] : dates) expected.push_back(day);
    EXPECT_EQ(rows("select 日期 from 凭证表 where 凭证编号 in ('1', '2', '3', '4', '5') order by val(凭证编号)"), expected);
}

struct CodeCase {
    const char* shows;
    Import import;
    std::vector<std::pair<std::string, std::vector<Row>>> sheets;
    const char* question;  // none: nothing asked
};

TEST_F(PastedCells, ACodeWithADecimalPartIsAskedAboutOnceBeforeTheImport) {
    const CodeCase cases[] = {
        {"7-column", Import::seven,
         {{"科目表样7列", with_cell(with_cell(seven_rows(), 5, 1, N(2001.001)), 7, 1, N(2002.01))}},
         "科目表样7列 第5行的科目代码 2001.001 是数字，可能丢失了末尾的 0（如 2001.0010）。是否继续导入？"},
        {"9-column", Import::nine, {{"科目表样9列", with_cell(nine_rows(), 3, 1, N(2001.1))}},
         "科目表样9列 第3行的科目代码 2001.1 是数字，可能丢失了末尾的 0（如 2001.10）。是否继续导入？"},
        {"the voucher sheet's code column", Import::vouchers,
         {{"凭证表", with_cell(voucher_rows(), 4, 5, N(2001.02))}},
         "凭证表 第4行的科目代码 2001.02 是数字，可能丢失了末尾的 0（如 2001.020）。是否继续导入？"},
        // One question for both sheets: the balance sheet's cell first.
        {"both sheets", Import::seven_with_vouchers,
         {{"科目表样7列", with_cell(seven_rows(), 6, 1, N(2001.3))},
          {"凭证表", with_cell(voucher_rows(), 4, 5, N(2001.02))}},
         "科目表样7列 第6行的科目代码 2001.3 是数字，可能丢失了末尾的 0（如 2001.30）。是否继续导入？"},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.shows);
        for (const bool yes : {false, true}) {
            run_sql(db, {"delete from DG7", "delete from 凭证表",
                         "insert into DG7 (xmid, 代码, 科目名称) values ('0001', '1001', '旧科目')",
                         "insert into 凭证表 (xmid, 科目编码, 摘要) values ('0001', '1001', '旧凭证')"});
            const std::vector<std::string> before = contents();
            messages->clear_log();
            books(c.sheets);
            messages->answer_yes_no(yes);
            EXPECT_EQ(import(c.import), yes);
            ASSERT_FALSE(messages->log().empty());
            EXPECT_EQ(messages->log().front().text, c.question);
            EXPECT_EQ(messages->log().size(), 1u);  // asked once, nothing else said
            if (yes)
                EXPECT_NE(contents(), before);
            else
                EXPECT_EQ(contents(), before);
        }
    }
}

TEST_F(PastedCells, WholeNumberAndTextCodesAskNothing) {
    books({{"科目表样7列", with_cell(with_cell(seven_rows(), 2, 1, N(2001)), 3, 1, T("2002.0010"))},
           {"凭证表", with_cell(voucher_rows(), 2, 5, N(2001))}});
    ASSERT_TRUE(import(Import::seven_with_vouchers));
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(rows("select 代码 from DG7 where 代码 like '2002%'"), std::vector<std::string>{"2002.0010"});
}

}  // namespace
