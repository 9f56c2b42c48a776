#pragma once
// The columns of a working-paper template as the sheet fillers find and
// write them: the keyword of each column in the template's hidden row, the
// kind each value is written with, and the rows a list is inserted into.

#include "engine/sheet_helpers.h"
#include "jet/jet.h"
#include "xl/xl.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace engine {

// The column of each template keyword, 0 where the template has none.
template <class Slot, std::size_t N>
struct SlotColumns {
    std::array<int, N> columns{};
    int& operator[](Slot slot) { return columns[std::size_t(slot)]; }
    int operator[](Slot slot) const { return columns[std::size_t(slot)]; }
};

// The keywords of the audited-figures and detail sheets.
enum class AccountColumn {
    科目编号, 科目名称, 方向, 未审期初数, 审定期初数, 未审借方发生, 未审贷方发生, 未审期末数, 审定期末数,
    未审发生, 审定发生, 期末调整借方, 期末调整贷方, 期末重分类借方, 期末重分类贷方,
    月1, 月2, 月3, 月4, 月5, 月6, 月7, 月8, 月9, 月10, 月11, 月12,
};
using AccountColumns = SlotColumns<AccountColumn, 27>;
AccountColumn MonthColumn(int month);  // 1 to 12

// The keywords of the voucher-check and cut-off sheets.
enum class VoucherColumn { 记账时间, 凭证种类, 凭证编号, 业务说明, 科目名称, 对方科目名称, 借方发生额, 贷方发生额 };
using VoucherColumns = SlotColumns<VoucherColumn, 8>;

// Each column of the header row goes to the slot of the first keyword its
// trimmed text passes; a later column with the same keyword wins. Nothing
// is found when the header row is below 1. The audited-figures sheet has
// neither the book movement columns nor the months (detail false).
AccountColumns MapAccountHeaders(xl::Worksheet& sheet, int header_row, int column_count, bool detail);
VoucherColumns MapVoucherHeaders(xl::Worksheet& sheet, int header_row, int column_count);

// How a field is written: codes and names as text (leading zeros and long
// codes kept), amounts as numbers to the cent, dates as dates.
enum class Kind { text, amount, date };
xl::Value CellValue(const jet::Value& field, Kind kind);

// A field of the database written into a keyword's column.
template <class Slot>
struct FieldWrite {
    Slot slot;
    std::string_view field;
    Kind kind;
};

// Writes the fields of a row into their columns (an empty value writes
// nothing). Reader: a query on its row, or anything else with field(name).
template <class Slot, std::size_t N, class Reader>
void WriteFields(xl::Worksheet& sheet, int row, const SlotColumns<Slot, N>& map, const Reader& reader,
                 std::span<const FieldWrite<Slot>> fields) {
    for (const FieldWrite<Slot>& f : fields)
        pmqEXCEL::WriteCell(sheet, map[f.slot], row, CellValue(reader.field(f.field), f.kind));
}

// The rows of a list, inserted at once (each taking the format of the row
// above them): a client has tens of thousands of sub-accounts, and each
// insertion moves every row and formula below it. Rows that a filling
// stopped half-way did not reach are taken out again, so the sheet is left
// as when the rows went in one by one.
class InsertedRows {
public:
    InsertedRows(xl::Worksheet& sheet, int first, int count);
    InsertedRows(const InsertedRows&) = delete;
    InsertedRows& operator=(const InsertedRows&) = delete;
    ~InsertedRows();
    // The filling has reached this row.
    void reach(int row) { reached_ = row; }

private:
    xl::Worksheet& sheet_;
    int last_;
    int reached_;
};

}  // namespace engine

