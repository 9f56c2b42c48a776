// The voucher-check sheet 检查情况表: the paper's sampled voucher lines, in
// the table's order, under the voucher sheets' fixed column layout. A
// template without a 科目名称 keyword gets the layout only.

#include "engine/sheet_fillers.h"

#include "engine/sheet_helpers.h"
#include "xl/xl.h"

#include <algorithm>
#include <exception>

namespace engine {

namespace {

using V = VoucherColumn;

// What a line shows, each value in the column of its keyword.
constexpr FieldWrite<V> kLineValues[] = {
    {V::记账时间, "日期", Kind::date},       {V::凭证种类, "凭证类型", Kind::text},
    {V::凭证编号, "凭证编号", Kind::text},   {V::业务说明, "摘要", Kind::text},
    {V::科目名称, "科目名称", Kind::text},   {V::对方科目名称, "对方科目", Kind::text},
    {V::借方发生额, "借方", Kind::amount},   {V::贷方发生额, "贷方", Kind::amount},
};

}  // namespace

void MDBto_checksheet::OpenData() { data_.OpenLines(data_.SampledLines(paper_)); }

VoucherColumns MDBto_checksheet::MapHeaders(xl::Worksheet& sheet, int header_row, int column_count) {
    return MapVoucherHeaders(sheet, header_row, column_count);
}

void MDBto_checksheet::FillSheet() { FillLines(true); }

void MDBto_checksheet::FillLines(bool need_name) {
    xl::Worksheet& sheet = ActiveSheet();
    const int n = LastUsedColumn(sheet);
    const int h = pmqEXCEL::FindHeaderRow(sheet);
    if (h < 1) return;
    const VoucherColumns map = MapHeaders(sheet, h, n);
    // The same layout on every voucher sheet, whatever its keywords.
    sheet.columns(2, 3).autofit();
    sheet.columns(5).set_column_width(25);
    sheet.columns(14, 17).set_column_width(0);
    sheet.columns(18).set_column_width(17);
    sheet.rows(h + 1, h + 2).set_row_height(kRowHeight);
    if (need_name && map[V::科目名称] <= 0) return;
    WriteLines(sheet, h + 2, map);
    sheet.rows(h + 1).set_row_height(0);
}

void MDBto_checksheet::WriteLines(xl::Worksheet& sheet, int first_row, const VoucherColumns& map) {
    // A sample runs to thousands of lines, and each insertion moves every
    // row and formula below it: the rows go in at once (each taking the
    // format of the row above them), then the values as one block, then
    // the row heights. A line that cannot be read ends the block as it
    // would end a line by line filling: the lines before it and its fields
    // read so far are written, and the error goes on.
    jet::Query& lines_read = data_.query();
    std::vector<std::array<xl::Value, 8>> lines;
    std::size_t complete = 0;
    std::exception_ptr failure;
    try {
        for (lines_read.first(); !lines_read.eof(); ++complete, lines_read.next()) {
            auto& line = lines.emplace_back();
            for (const FieldWrite<V>& f : kLineValues)
                line[std::size_t(f.slot)] = CellValue(lines_read.field(f.field), f.kind);
        }
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (!lines.empty()) {
        const int last_row = first_row + int(lines.size()) - 1;
        sheet.rows(first_row, last_row).insert(xl::ShiftDirection::down);
        const auto [low, high] = std::minmax_element(map.columns.begin(), map.columns.end());
        const int first_column = std::max(*low, 1);
        if (*high >= first_column) {
            xl::Block block(int(lines.size()), *high - first_column + 1);
            for (std::size_t i = 0; i < lines.size(); ++i)
                for (std::size_t slot = 0; slot < map.columns.size(); ++slot)
                    if (map.columns[slot] > 0 && pmqEXCEL::IsWritten(lines[i][slot]))
                        block.at(int(i) + 1, map.columns[slot] - first_column + 1) = std::move(lines[i][slot]);
            sheet.cells(first_row, first_column).set_values(block);
        }
        if (complete > 0) sheet.rows(first_row, first_row + int(complete) - 1).autofit();
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace engine
