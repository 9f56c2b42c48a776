#pragma once
// The input sheets an auditor lays the entity's data out on before an
// import: the 7-column and 9-column balance tables, the voucher sheet and
// the four export-layout sheets of the outside audit software, with the
// sheet look-ups the imports share.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace xl {
class Application;
class Workbook;
class Worksheet;
}  // namespace xl

namespace communit {

// The first sheet of the workbook whose name, trimmed and upper-cased
// (Latin letters only), equals the trimmed, upper-cased name; nullptr when
// none. Every import finds its input sheets this way, in its test and in
// its copy alike.
xl::Worksheet* FindInputSheet(xl::Workbook& book, std::string_view name);

// The active workbook has such a sheet. False without a workbook.
bool SheetExists(xl::Application& excel, std::string_view name);

// Builds one sheet (reused when it exists, shown when hidden) with its
// header row from comma lists of headers and column widths; a first cell
// that does not hold the first header gets a new row above the content.
// Hands back the sheet, or null when it could not be had (the user is told
// "建立Worksheet失败！").
xl::Worksheet* CreateSheetWithHeaders(xl::Application& excel, std::string_view name, std::string_view headers,
                                      std::string_view widths);

}  // namespace communit

namespace engine {

// RGB 238, 158, 240: the header colour of every input sheet.
inline constexpr std::int32_t kInputHeaderColour = 15769326;

// The fixed input sheets as the builders lay them out and the imports read
// them: their names and header rows (column A onward).
inline constexpr std::string_view kSevenColumnSheet = "科目表样7列";
inline constexpr std::string_view kNineColumnSheet = "科目表样9列";
inline constexpr std::string_view kVoucherSheet = "凭证表";
inline constexpr std::array<std::string_view, 7> kSevenColumnHeaders = {"代码",     "科目名称", "借贷方向", "期初",
                                                                        "借方发生", "贷方发生", "期末"};
inline constexpr std::array<std::string_view, 9> kNineColumnHeaders = {
    "代码", "科目名称", "借贷方向", "期初借方", "期初贷方", "借方发生", "贷方发生", "期末借方", "期末贷方"};
inline constexpr std::array<std::string_view, 9> kVoucherHeaders = {
    "日期", "凭证类型", "凭证号", "摘要", "科目代码", "科目名称", "借方", "贷方", "对方科目"};
// The text format of a code column: a code pasted there keeps its zeros.
inline constexpr std::string_view kCodeFormat = "@";

// The number a text in an amount column shows ("1,234.56", "(500)",
// "¥300"), read as the workbook reads typed text; none for a text that
// shows no number or shows a date.
std::optional<double> AmountOfText(std::string_view text);

// The same test through the application the commands hold.
inline bool HasSheet(xl::Application& excel, std::string_view name) { return communit::SheetExists(excel, name); }

class createsheet {
public:
    explicit createsheet(xl::Application& excel) : ExcelApp(excel) {}

    void CreateSevenColumn();
    void CreateNineColumn();
    void CreateVoucherSheet();
    void CreateDxnSheets();

    // A sheet of the active workbook whose trimmed name is exactly name.
    bool SheetExists(std::string_view name) const;

private:
    struct Layout;
    void CreateFixed(const Layout& layout);

    xl::Application& ExcelApp;
};

}  // namespace engine
