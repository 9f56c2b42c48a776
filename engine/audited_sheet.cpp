// The audited-figures sheet 审定表: one row per account of the paper that
// the balance table marks is审定表, by code; each row's audited closing
// and movement as formulas over the adjustment columns, by the row's own
// side (a debit adjustment lowers a contra account's credit balance); the
// totals net by the paper's side.

#include "engine/sheet_fillers.h"

#include "engine/communit.h"
#include "engine/sheet_helpers.h"
#include "text/text.h"
#include "xl/xl.h"

namespace engine {

namespace {

using A = AccountColumn;

constexpr std::string_view kNoMappingRows = "项目对应关系表中无内容，请重新设置！！";

// The project's accounts marked for the audited-figures sheets, by code.
constexpr std::string_view kAuditedFields[] = {"代码", "科目名称", "借贷方向", "期初", "贷方发生", "期末"};
constexpr std::string_view kAuditedRows[] = {" from DG7 A ", "where  a.xmid=:xmid  and a.is审定表=true",
                                             "  order by a.代码"};
constexpr AccountList kAuditedAccounts{kAuditedFields, kAuditedRows};

// What a row holds: the opening and closing as booked, both also as the
// audited opening; the credit movement as booked and audited.
constexpr FieldWrite<A> kRowValues[] = {
    {A::科目编号, "代码", Kind::text},         {A::科目名称, "科目名称", Kind::text},
    {A::方向, "借贷方向", Kind::text},         {A::未审期初数, "期初", Kind::amount},
    {A::审定期初数, "期初", Kind::amount},     {A::未审期末数, "期末", Kind::amount},
    {A::未审发生, "贷方发生", Kind::amount},   {A::审定发生, "贷方发生", Kind::amount},
};

// The totals under the last row, in the order they are written.
constexpr A kClosingTotals[] = {A::未审期末数, A::审定期末数, A::未审期初数, A::审定期初数};
constexpr A kMovementTotals[] = {A::审定发生, A::未审发生};

}  // namespace

void MDBto_SDBsheet::OpenData() { accounts_ = data_.Accounts(kAuditedAccounts, paper_); }

AccountColumns MDBto_SDBsheet::MapHeaders(xl::Worksheet& sheet, int header_row, int column_count) {
    return MapAccountHeaders(sheet, header_row, column_count, false);
}

void MDBto_SDBsheet::FillSheet() {
    if (!accounts_) {
        communit::ShowInfo(kNoMappingRows);
        return;
    }
    FillKeepingWhatWasWritten([this] { Fill(); });
}

void MDBto_SDBsheet::Fill() {
    xl::Worksheet& sheet = ActiveSheet();
    const int h = pmqEXCEL::FindHeaderRow(sheet);
    if (h < 1) return;
    sheet.rows(h + 1).set_row_height(kRowHeight);
    const AccountColumns map = MapHeaders(sheet, h, LastUsedColumn(sheet));
    const std::vector<Account>& accounts = *accounts_;
    const int last = h + 1 + int(accounts.size());
    int r = h + 2;
    InsertedRows rows(sheet, r, int(accounts.size()));
    for (std::size_t i = 0; i < accounts.size(); ++i, ++r) {
        const AccountRow account{kAuditedFields, accounts[i]};
        rows.reach(r);
        sheet.rows(r).set_row_height(kRowHeight);
        sheet.rows(h + 1).set_row_height(0);
        if (map[A::科目名称] <= 0) continue;
        WriteFields<A, 27>(sheet, r, map, account, kRowValues);
        // An audited figure: the booked one plus and minus the adjustments,
        // by the row's side; a row without a side gets none and is noted.
        const std::string side = text::trim(account.field("借贷方向").as_string());
        bool noted = false;
        const auto write_audited = [&](A column, A booked) {
            const auto f = pmqEXCEL::CellFormula(map[booked], map[A::期末调整借方], map[A::期末调整贷方],
                                                 map[A::期末重分类借方], map[A::期末重分类贷方], r, side);
            if (f) {
                sheet.cells(r, map[column]).set_formula(*f);
            } else if (!noted) {
                NoteMissingDirection(text::trim(account.field("代码").as_string()));
                noted = true;
            }
        };
        if (map[A::审定期末数] > 0) {
            write_audited(A::审定期末数, A::未审期末数);
            if (r == last) {
                for (A column : kClosingTotals) WriteTotal(sheet, r, map[column], map[A::方向], h, true);
                for (A column : {A::未审期末数, A::审定期末数, A::审定期初数})
                    if (map[column] > 0) sheet.columns(map[column]).autofit();
            }
        }
        if (map[A::审定发生] > 0) {
            write_audited(A::审定发生, A::未审发生);
            if (r == last)
                for (A column : kMovementTotals) WriteTotal(sheet, r, map[column], map[A::方向], h, true);
        }
    }
}

}  // namespace engine
