#include "engine/input_sheets.h"

#include "import_fixture.h"

namespace {

using namespace import_test;
using engine::createsheet;

std::vector<std::string> sheet_names(xl::Workbook& book) {
    std::vector<std::string> names;
    for (int i = 1; i <= book.sheets().count(); ++i) names.push_back(book.sheets()[i].name());
    return names;
}

std::vector<std::string> header_row(xl::Worksheet& sheet) {
    std::vector<std::string> headers;
    for (int c = 1; !sheet.cells(1, c).value().empty(); ++c) headers.push_back(sheet.cells(1, c).text());
    return headers;
}

std::vector<double> widths(xl::Worksheet& sheet, int n) {
    std::vector<double> out;
    for (int c = 1; c <= n; ++c) out.push_back(sheet.columns(c).column_width());
    return out;
}

class InputSheets : public ImportTest {};

TEST_F(InputSheets, TheSevenColumnCommandLaysOutBothSheets) {
    createsheet builder(app);
    builder.CreateVoucherSheet();
    builder.CreateSevenColumn();
    EXPECT_EQ(sheet_names(*book), (std::vector<std::string>{"科目表样7列", "凭证表", "Sheet1"}));
    EXPECT_EQ(app.active_sheet().name(), "科目表样7列");

    xl::Worksheet& balance = book->sheets()["科目表样7列"];
    EXPECT_EQ(header_row(balance),
              (std::vector<std::string>{"代码", "科目名称", "借贷方向", "期初", "借方发生", "贷方发生", "期末"}));
    EXPECT_EQ(widths(balance, 7), (std::vector<double>{10, 25, 8, 16, 16, 16, 16}));
    EXPECT_EQ(balance.cells(1, 1).interior_color(), 15769326);
    EXPECT_EQ(balance.cells(1, 7).interior_color(), 15769326);
    EXPECT_EQ(balance.cells(1, 8).interior_color(), xl::no_fill_color);

    xl::Worksheet& vouchers = book->sheets()["凭证表"];
    EXPECT_EQ(header_row(vouchers), (std::vector<std::string>{"日期", "凭证类型", "凭证号", "摘要", "科目代码", "科目名称",
                                                              "借方", "贷方", "对方科目"}));
    EXPECT_EQ(widths(vouchers, 9), (std::vector<double>{10, 7, 7, 25, 12, 12, 12, 12, 23}));
    EXPECT_EQ(vouchers.cells(1, 9).interior_color(), 15769326);
}

TEST_F(InputSheets, TheNineColumnSheetHasDebitAndCreditBalances) {
    createsheet(app).CreateNineColumn();
    xl::Worksheet& sheet = book->sheets()["科目表样9列"];
    EXPECT_EQ(header_row(sheet), (std::vector<std::string>{"代码", "科目名称", "借贷方向", "期初借方", "期初贷方",
                                                           "借方发生", "贷方发生", "期末借方", "期末贷方"}));
    EXPECT_EQ(widths(sheet, 9), (std::vector<double>{10, 25, 8, 16, 16, 16, 16, 16, 16}));
    EXPECT_EQ(sheet.cells(1, 9).interior_color(), 15769326);
}

// A code pasted into a code column keeps its zeros (1122.0010): the column
// is formatted as text, the others are not.
TEST_F(InputSheets, TheCodeColumnsAreText) {
    createsheet builder(app);
    builder.CreateVoucherSheet();
    builder.CreateSevenColumn();
    builder.CreateNineColumn();
    const std::pair<const char*, int> code_columns[] = {{"科目表样7列", 1}, {"科目表样9列", 1}, {"凭证表", 5}};
    for (const auto& [name, code] : code_columns) {
        SCOPED_TRACE(name);
        xl::Worksheet& sheet = book->sheets()[name];
        for (int c = 1; c <= 9; ++c) EXPECT_EQ(sheet.cells(5000, c).number_format() == "@", c == code) << c;
    }
    // On disk too, for the rows still to be pasted.
    book->save_as(home / "sheets.xlsx");
    xl::Application reader;
    xl::Workbook& saved = reader.workbooks().open(home / "sheets.xlsx");
    EXPECT_EQ(saved.sheets()["凭证表"].cells(70000, 5).number_format(), "@");
    EXPECT_NE(saved.sheets()["凭证表"].cells(70000, 7).number_format(), "@");
}

TEST_F(InputSheets, RerunningAFixedBuilderRewritesRowOneAndKeepsTheData) {
    lay_out("科目表样7列", {{T("旧表头")}, {T("1001"), T("库存现金")}});
    createsheet(app).CreateSevenColumn();
    xl::Worksheet& sheet = book->sheets()["科目表样7列"];
    EXPECT_EQ(sheet.cells(1, 1).text(), "代码");
    EXPECT_EQ(sheet.cells(2, 2).text(), "库存现金");
    EXPECT_EQ(book->sheets().count(), 2);
    EXPECT_EQ(app.active_sheet().name(), "科目表样7列");
}

TEST_F(InputSheets, TheExportSheetsComeInFrontInReverseOrder) {
    createsheet(app).CreateDxnSheets();
    EXPECT_EQ(sheet_names(*book),
              (std::vector<std::string>{"dxnkmyeb", "dxnpzb", "dxnxmyeb", "dxnxmpzb", "Sheet1"}));
    EXPECT_EQ(app.active_sheet().name(), "dxnkmyeb");
    xl::Worksheet& items = book->sheets()["dxnxmpzb"];
    EXPECT_EQ(header_row(items).size(), 19u);
    EXPECT_EQ(items.cells(1, 16).text(), "借方发生额");
    EXPECT_EQ(items.columns(20).column_width(), 20);  // one width more than headers
    EXPECT_EQ(items.rows(1).row_height(), 35);
    EXPECT_EQ(items.cells(1, 19).interior_color(), 15769326);
    EXPECT_EQ(items.cells(1, 20).interior_color(), xl::no_fill_color);
    EXPECT_EQ(items.cells(1, 1).font().size, 9);
    EXPECT_EQ(items.cells(1, 1).horizontal_alignment(), xl::HAlign::center);
    EXPECT_EQ(items.cells(1, 1).vertical_alignment(), xl::VAlign::center);
    EXPECT_EQ(header_row(book->sheets()["dxnkmyeb"]).front(), "上级科目名称");
    EXPECT_EQ(header_row(book->sheets()["dxnxmyeb"]).size(), 16u);
    EXPECT_EQ(header_row(book->sheets()["dxnpzb"]).size(), 11u);
}

TEST_F(InputSheets, ExportSheetsAreReusedAndGetAHeaderRowOnlyWhenTheirFirstCellDiffers) {
    createsheet(app).CreateDxnSheets();
    lay_out("dxnpzb", {{}, {N(2012), N(3)}});
    createsheet(app).CreateDxnSheets();  // A1 holds the first header: no row inserted
    EXPECT_EQ(book->sheets().count(), 5);
    EXPECT_EQ(book->sheets()["dxnpzb"].cells(2, 1).value(), N(2012));

    // A user's data from row 1 moves down under the new header row.
    xl::Worksheet& kmyeb = book->sheets()["dxnkmyeb"];
    kmyeb.cells(1, 1).set_value(T("银行存款"));
    kmyeb.set_name("DXNKMYEB");
    book->sheets()["dxnpzb"].set_visible(xl::Visibility::hidden);
    createsheet(app).CreateDxnSheets();
    EXPECT_EQ(book->sheets().count(), 5);
    EXPECT_EQ(kmyeb.cells(1, 1).text(), "上级科目名称");
    EXPECT_EQ(kmyeb.cells(2, 1).text(), "银行存款");
    EXPECT_EQ(book->sheets()["dxnpzb"].visible(), xl::Visibility::visible);
}

TEST_F(InputSheets, SheetLookUpsIgnoreBlanksAndLetterCase) {
    lay_out(" 科目表样7列 ", {});
    lay_out("DxnKmYeb", {});
    EXPECT_TRUE(engine::HasSheet(app, "科目表样7列"));
    EXPECT_TRUE(communit::SheetExists(app, "dxnkmyeb "));
    EXPECT_FALSE(communit::SheetExists(app, "凭证表"));
    // The fixed builders compare the trimmed name exactly.
    EXPECT_TRUE(createsheet(app).SheetExists("科目表样7列"));
    EXPECT_FALSE(createsheet(app).SheetExists("dxnkmyeb"));
    xl::Application empty;
    EXPECT_FALSE(communit::SheetExists(empty, "dxnkmyeb"));
}

}  // namespace
