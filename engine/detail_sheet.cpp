// The detail sheet 明细表 / 账项明细表: every account of the paper with a
// long name, as the balance table lists them; by month, the credit of each
// month beside each account. Values only, no formula per row; the totals
// net by the paper's side, the book movements add up whatever the side.

#include "engine/sheet_fillers.h"

#include "engine/sheet_helpers.h"
#include "xl/xl.h"

namespace engine {

namespace {

using A = AccountColumn;

// The accounts with a long name, of any project, in the table's order.
constexpr std::string_view kDetailFields[] = {"代码", "长科目名", "借贷方向", "期初", "期末", "借方发生", "贷方发生"};
constexpr std::string_view kDetailRows[] = {"from DG7 ", " where ((not 长科目名 is null) and  (trim(长科目名)<>\"\"))  "};
constexpr AccountList kDetailAccounts{kDetailFields, kDetailRows};

// What a row holds: the booked figures, the closing also as audited, the
// credit movement as the movement.
constexpr FieldWrite<A> kRowValues[] = {
    {A::科目编号, "代码", Kind::text},           {A::科目名称, "长科目名", Kind::text},
    {A::方向, "借贷方向", Kind::text},           {A::未审期初数, "期初", Kind::amount},
    {A::审定期初数, "期初", Kind::amount},       {A::未审期末数, "期末", Kind::amount},
    {A::审定期末数, "期末", Kind::amount},       {A::未审借方发生, "借方发生", Kind::amount},
    {A::未审贷方发生, "贷方发生", Kind::amount}, {A::审定发生, "贷方发生", Kind::amount},
    {A::未审发生, "贷方发生", Kind::amount},
};

// The totals under the rows, in the order they are written: by the paper's
// side, then the book movements as plain sums.
constexpr A kSideTotals[] = {A::未审期初数, A::审定期初数, A::未审期末数, A::审定期末数, A::审定发生, A::未审发生};
constexpr A kMovementSums[] = {A::未审借方发生, A::未审贷方发生};

}  // namespace

void MDBto_MXBsheet::OpenData() { Open(nullptr); }

void MDBto_MXBsheet::OpenMonthlyData() { Open(&data_.CreditsByMonth()); }

// By month, the accounts are those the join of the balance table with the
// monthly credits on the code finds: only those with a code.
void MDBto_MXBsheet::Open(const MonthlyCredits* months) {
    accounts_.clear();
    if (const std::vector<Account>* accounts = data_.Accounts(kDetailAccounts, paper_))
        for (const Account& account : *accounts)
            if (!months || !AccountRow{kDetailFields, account}.field("代码").is_null()) accounts_.push_back(&account);
    months_ = months;
}

AccountColumns MDBto_MXBsheet::MapHeaders(xl::Worksheet& sheet, int header_row, int column_count) {
    return MapAccountHeaders(sheet, header_row, column_count, true);
}

void MDBto_MXBsheet::FillSheet() {
    FillKeepingWhatWasWritten([this] { Fill(); });
}

void MDBto_MXBsheet::Fill() {
    xl::Worksheet& sheet = ActiveSheet();
    const int n = LastUsedColumn(sheet);
    const int h = pmqEXCEL::FindHeaderRow(sheet);
    if (h < 1) return;
    const AccountColumns map = MapHeaders(sheet, h, n);
    if (map[A::科目名称] <= 0) return;
    sheet.rows(h + 1, h + 2).set_row_height(kRowHeight);
    int r = h + 2;
    InsertedRows rows(sheet, r, int(accounts_.size()));
    for (std::size_t i = 0; i < accounts_.size(); ++i, ++r) {
        const AccountRow account{kDetailFields, *accounts_[i]};
        rows.reach(r);
        sheet.rows(r).set_row_height(kRowHeight);
        WriteFields<A, 27>(sheet, r, map, account, kRowValues);
        if (!months_) continue;
        if (const MonthlyCredits::Months* months = months_->of(account.field("代码").as_string()))
            for (int month = 1; month <= 12; ++month)
                pmqEXCEL::WriteCell(sheet, map[MonthColumn(month)], r, CellValue((*months)[month - 1], Kind::amount));
    }
    // r is the row below the written rows: the totals cover h + 1 to r.
    for (A column : kSideTotals) WriteTotal(sheet, r, map[column], map[A::方向], h, false);
    if (pmqEXCEL::IsDirection(direction_))
        for (A column : kMovementSums) pmqEXCEL::SumFormula(sheet, r, map[column], h);
    if (map[A::月1] > 0)
        for (int month = 1; month <= 12; ++month)
            WriteTotal(sheet, r, map[MonthColumn(month)], map[A::方向], h, false);
    sheet.columns(map[A::科目名称]).autofit();
    sheet.rows(h + 1).set_row_height(0);
}

}  // namespace engine
