#include "engine/input_sheets.h"

#include "engine/communit.h"
#include "engine/text_parse.h"
#include "text/text.h"
#include "xl/typed_text.h"
#include "xl/xl.h"

#include <span>
#include <string>
#include <vector>

namespace communit {

namespace {

xl::Worksheet* find_sheet(xl::Application& excel, std::string_view name) {
    if (!excel.has_active_workbook()) return nullptr;
    return FindInputSheet(excel.active_workbook(), name);
}

xl::Worksheet& take_or_add(xl::Application& excel, std::string_view name) {
    if (xl::Worksheet* sheet = find_sheet(excel, name)) {
        if (sheet->visible() != xl::Visibility::visible) sheet->set_visible(xl::Visibility::visible);
        sheet->activate();
        return *sheet;
    }
    xl::Worksheet& added = excel.active_workbook().sheets().add();
    added.set_name(name);
    return added;
}

}  // namespace

xl::Worksheet* FindInputSheet(xl::Workbook& book, std::string_view name) {
    xl::Sheets& sheets = book.sheets();
    const std::string wanted = JetKey(name);
    for (int i = 1; i <= sheets.count(); ++i)
        if (JetKey(sheets[i].name()) == wanted) return &sheets[i];
    return nullptr;
}

bool SheetExists(xl::Application& excel, std::string_view name) {
    try {
        return find_sheet(excel, name) != nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

xl::Worksheet* CreateSheetWithHeaders(xl::Application& excel, std::string_view name, std::string_view header_list,
                                      std::string_view width_list) {
    xl::Worksheet* sheet = nullptr;
    try {
        sheet = &take_or_add(excel, name);
    } catch (const std::exception&) {
        ShowInfo("建立Worksheet失败！");
        return nullptr;
    }
    const std::vector<std::string> headers = SplitText(header_list, ",");
    const std::vector<std::string> widths = SplitText(width_list, ",");
    const int count = int(headers.size());
    if (count > 0 && text::trim(sheet->cells(1, 1).text()) != text::trim(headers[0]))
        sheet->rows(1).insert(xl::ShiftDirection::down);
    for (int i = 1; i <= count; ++i) sheet->cells(1, i).set_value(xl::Value::of_text(headers[i - 1]));
    for (int j = 1; j <= int(widths.size()); ++j)
        sheet->columns(j).set_column_width(double(text::str_to_int_def(widths[j - 1], 0)));
    const xl::Range header_row = sheet->rows(1);
    header_row.set_vertical_alignment(xl::VAlign::center);
    header_row.set_horizontal_alignment(xl::HAlign::center);
    header_row.set_row_height(35);
    if (count > 0) {
        const xl::Range cells = sheet->range(sheet->cells(1, 1), sheet->cells(1, count));
        cells.set_interior_color(engine::kInputHeaderColour);
        cells.set_font_size(9);
    }
    return sheet;
}

}  // namespace communit

namespace engine {

std::optional<double> AmountOfText(std::string_view text) {
    const auto number = xl::read_number_text(text);
    if (!number || number->date) return std::nullopt;
    return number->value;
}

namespace {

// The sheet of the active workbook whose trimmed name is exactly name.
xl::Worksheet* exact_sheet(xl::Application& excel, std::string_view name) {
    xl::Sheets& sheets = excel.active_workbook().sheets();
    for (int i = 1; i <= sheets.count(); ++i)
        if (text::trim(sheets[i].name()) == name) return &sheets[i];
    return nullptr;
}

std::string twenties(int n) {
    std::string list;
    for (int i = 0; i < n; ++i) list += i ? ",20" : "20";
    return list;
}

struct DxnLayout {
    const char* sheet;
    const char* headers;
    int widths;  // that many columns of width 20
};

// In the order they are built: each new one lands before the active sheet.
const DxnLayout kDxnLayouts[] = {
    {"dxnxmpzb",
     "科目名称,科目编号,凭证种类,会计月,凭证编号,编号,业务说明,核算项目类型编号,核算项目类型名称,核算项目ID,"
     "核算项目名称,货币种类,汇率,借方数量,核算项目序号,借方发生额,借方发生额_外币,贷方数量,贷方发生额",
     20},
    {"dxnxmyeb",
     "科目名称,科目编号,核算项目类型编号,核算项目类型名称,借贷方向,核算项目编号,核算项目名称,上期期初数,"
     "账面上期借方发生额,账面上期贷方发生额,账面上期发生额,账面期初数,账面借方发生额,账面贷方发生额,账面发生额,"
     "账面期末数",
     16},
    {"dxnpzb", "会计年,会计月,记账时间,凭证编号,凭证种类,编号,业务说明,科目编号,科目名称,借方发生额,贷方发生额", 11},
    {"dxnkmyeb",
     "上级科目名称,科目编号,科目名称,科目类别,借贷方向,是否明细科目,科目级次,账面期初数,账面借方发生额,"
     "账面贷方发生额,账面期末数",
     11},
};

}  // namespace

struct createsheet::Layout {
    std::string_view sheet;
    std::span<const std::string_view> headers;
    std::vector<double> widths;
    int code_column;  // formatted as text
};

void createsheet::CreateSevenColumn() {
    CreateFixed({kSevenColumnSheet, kSevenColumnHeaders, {10, 25, 8, 16, 16, 16, 16}, 1});
}

void createsheet::CreateNineColumn() {
    CreateFixed({kNineColumnSheet, kNineColumnHeaders, {10, 25, 8, 16, 16, 16, 16, 16, 16}, 1});
}

void createsheet::CreateVoucherSheet() {
    CreateFixed({kVoucherSheet, kVoucherHeaders, {10, 7, 7, 25, 12, 12, 12, 12, 23}, 5});
}

void createsheet::CreateDxnSheets() {
    for (const DxnLayout& layout : kDxnLayouts)
        communit::CreateSheetWithHeaders(ExcelApp, layout.sheet, layout.headers, twenties(layout.widths));
}

bool createsheet::SheetExists(std::string_view name) const {
    return exact_sheet(ExcelApp, name) != nullptr;
}

void createsheet::CreateFixed(const Layout& layout) {
    xl::Worksheet* sheet = exact_sheet(ExcelApp, layout.sheet);
    if (sheet) {
        sheet->select();
    } else {
        sheet = &ExcelApp.active_workbook().sheets().add();
        sheet->set_name(layout.sheet);
    }
    const int count = int(layout.headers.size());
    for (int c = 1; c <= count; ++c)
        sheet->cells(1, c).set_value(xl::Value::of_text(std::string(layout.headers[std::size_t(c - 1)])));
    for (int c = 1; c <= int(layout.widths.size()); ++c) sheet->columns(c).set_column_width(layout.widths[c - 1]);
    sheet->columns(layout.code_column).set_number_format(kCodeFormat);
    sheet->range(sheet->cells(1, 1), sheet->cells(1, count)).set_interior_color(kInputHeaderColour);
}

}  // namespace engine
