#include "engine/xls_to_mdb.h"

#include "engine/input_sheets.h"
#include "engine/sheet_helpers.h"
#include "engine/text_parse.h"
#include "text/text.h"
#include "ui/ui.h"
#include "xl/xl.h"

#include <cmath>

namespace engine {

namespace {

std::string type_code(jet::FieldKind kind) {
    switch (kind) {
    case jet::FieldKind::Text: return "c";
    case jet::FieldKind::Integer:
    case jet::FieldKind::SmallInt:
    case jet::FieldKind::Byte: return "n";
    case jet::FieldKind::Double:
    case jet::FieldKind::Single:
    case jet::FieldKind::Currency: return "f";
    case jet::FieldKind::DateTime: return "d";
    case jet::FieldKind::Boolean: return "l";
    default: return "-";
    }
}

template <typename F>
std::vector<std::string> per_field(const jet::Connection& connection, std::string_view table, F f) {
    std::vector<std::string> out;
    for (const jet::FieldInfo& field : connection.fields(table)) out.push_back(f(field));
    return out;
}

// One cell into its field by the field's type code; nullopt leaves the
// field null.
std::optional<jet::Value> field_value(const xl::Range& cell, const xl::Value& value, char code, int size) {
    switch (code) {
    case 'd':
        if (value.is_numeric()) return jet::Value(jet::Date{value.number});
        return std::nullopt;
    case 'n':
    case 'f': {
        std::optional<double> number;
        if (value.is_numeric() || value.kind == xl::ValueKind::boolean)
            number = value.number;
        else if (value.is_text())
            number = AmountOfText(value.text);
        if (!number) return std::nullopt;
        if (code == 'n') return jet::Value(static_cast<long long>(std::llround(*number)));
        return jet::Value(*number);
    }
    case 'c': {
        const std::string shown = cell.text();
        if (shown.find("E+") != std::string::npos && value.is_numeric())
            return jet::Value(text::float_to_str(value.number));
        return jet::Value(communit::LeftChars(text::trim(shown), size));
    }
    default: return std::nullopt;
    }
}

}  // namespace

void PmqMdb::ClearTable(std::string_view table) {
    jet::Query query(connection_);
    query.add("delete from  " + std::string(table));
    query.exec_sql();
}

XlsToMdb::XlsToMdb(xl::Application& excel, jet::Connection connection)
    : mdb_(connection), connection_(std::move(connection)), workbook_(&excel.active_workbook()) {}

std::vector<std::string> XlsToMdb::FieldNames(const jet::Connection& connection, std::string_view table) {
    return per_field(connection, table, [](const jet::FieldInfo& f) { return f.name; });
}

std::vector<std::string> XlsToMdb::FieldTypeCodes(const jet::Connection& connection, std::string_view table) {
    return per_field(connection, table, [](const jet::FieldInfo& f) { return type_code(f.kind); });
}

std::vector<std::string> XlsToMdb::FieldSizes(const jet::Connection& connection, std::string_view table) {
    return per_field(connection, table, [](const jet::FieldInfo& f) { return std::to_string(f.size); });
}

int XlsToMdb::IndexOfText(std::string_view wanted, const std::vector<std::string>& list) {
    const std::string key = text::trim(wanted);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (text::trim(list[i]) == key) return int(i);
    return -1;
}

void XlsToMdb::ConvertColumns(xl::Worksheet& sheet, int column, std::string_view code) {
    if (column < 1 || column > 50) return;
    const std::string c = text::lower_ascii(code);
    if (c == "n" || c == "f") ConvertNumberColumn(sheet, column);
    if (c == "d") ConvertDateColumn(sheet, column);
}

void XlsToMdb::ConvertNumberColumn(xl::Worksheet& sheet, int column) { BlankAmountsToZero(sheet, column, false); }

bool XlsToMdb::ConvertDateColumn(xl::Worksheet& sheet, int column) { return DateTextsToDates(sheet, column); }

bool XlsToMdb::Transfer(std::string_view sheet_name, std::string_view table, bool clear_first,
                        std::string_view field_list, std::string_view header_list) {
    xl::Worksheet* sheet = nullptr;
    try {
        sheet = communit::FindInputSheet(*workbook_, sheet_name);
        if (!sheet) {
            sheet = &workbook_->sheets().add();
            sheet->set_name(sheet_name);
        }
    } catch (const std::exception&) {
        ui::show_plain("ERROR: EXCEL文件未打开！");
        return false;
    }
    std::vector<std::string> names, codes, sizes;
    try {
        if (clear_first) mdb_.ClearTable(table);
        names = FieldNames(connection_, table);
        codes = FieldTypeCodes(connection_, table);
        sizes = FieldSizes(connection_, table);
    } catch (const std::exception&) {
        ui::show_plain("数据库中无对应的表！请检查。");
        return false;
    }
    columns_.clear();
    sizes_.clear();
    codes_.clear();
    headers_.clear();
    const int last_column = LastUsedColumn(*sheet);
    std::vector<std::string> sheet_headers;
    for (int c = 1; c <= last_column; ++c) sheet_headers.push_back(text::trim(sheet->cells(1, c).text()));
    fields_ = communit::SplitText(field_list, ",");
    headers_ = communit::SplitText(header_list, ",");
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const int at = IndexOfText(fields_[i], names);
        if (at < 0) {
            ui::show_plain("有字段不匹配数据库，请检查 ！" + fields_[i] + "==");
            return false;
        }
        codes_.push_back(codes[at]);
        sizes_.push_back(int(text::str_to_int_def(sizes[at], 0)));
        const int column = i < headers_.size() ? 1 + IndexOfText(headers_[i], sheet_headers) : 0;
        columns_.push_back(column);
        ConvertColumns(*sheet, column, codes_.back());
    }
    CopyRows(table, *sheet);
    return true;
}

void XlsToMdb::CopyRows(std::string_view table, xl::Worksheet& sheet) {
    // Every sheet row becomes a table row; a field without a column (or of
    // a kind that is not copied) stays null.
    std::vector<std::string> columns;
    for (const std::string& field : fields_) columns.push_back(text::trim(field));
    if (columns.empty()) return;
    jet::Appender appender(connection_, table, columns);
    std::vector<jet::Value> values(columns.size());
    const int last = LastUsedRow(sheet);
    rows_copied_ = 0;
    for (int row = 2; row <= last; ++row) {
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            values[i] = jet::Value();
            if (columns_[i] <= 0 || codes_[i].empty()) continue;
            const xl::Range cell = sheet.cells(row, columns_[i]);
            values[i] = field_value(cell, cell.value(), codes_[i][0], sizes_[i]).value_or(jet::Value());
        }
        appender.append(values);
        ++rows_copied_;
    }
    appender.finish();
}

}  // namespace engine
