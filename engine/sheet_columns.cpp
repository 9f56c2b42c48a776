/*
 * Turns a template's hidden keyword row into column numbers for the account and voucher slots,
 * converts database fields into typed cell values, and inserts the rows of a list before filling,
 * taking back the rows a filling never reached. map_headers reads the header row once and tests
 * each cell against an ordered rule table. The public Map functions only pick the table and its
 * size.
 */
#include "engine/sheet_columns.h"

#include "engine/communit.h"
#include "text/text.h"

#include <exception>

namespace engine {

namespace {

using A = AccountColumn;
using V = VoucherColumn;

// --- Keyword tests of the hidden header row, first match wins.

enum class Match {
    contains,
    equals,     // the trimmed header is the word
    this_year,  // contains the word and not "上" (a previous-period column)
};

// One keyword rule: a header that passes it puts its column into slot. Rules are tried in table
// order, so a more specific keyword must come before any shorter keyword it contains.
template <class Slot>
struct HeaderRule {
    Slot slot;
    Match match;
    std::string_view word;
    bool detail_only = false;  // the audited-figures sheet has no such column

    bool passes(std::string_view header) const {
        switch (match) {
        case Match::equals: return header == word;
        // For example, "本年审定发生额" passes and "上年审定发生额" fails, so only the current-period column
        // lands in the slot.
        case Match::this_year: return header.find(word) != header.npos && header.find("上") == header.npos;
        case Match::contains: break;
        }
        return header.find(word) != header.npos;
    }
};

// Marks the rules that map_headers skips unless its detail flag is true.
constexpr bool kDetail = true;

// Two rules may share a slot (账面借方 and 未审借方发生), so either wording in a template fills the same
// slot.
constexpr HeaderRule<A> kAccountHeaders[] = {
    {A::科目编号, Match::contains, "科目编号"},
    {A::科目名称, Match::contains, "科目名称"},
    {A::方向, Match::contains, "方向"},
    {A::未审期末数, Match::contains, "未审期末数"},
    {A::审定期末数, Match::contains, "审定期末数"},
    {A::未审期初数, Match::contains, "未审期初数"},
    {A::未审借方发生, Match::contains, "账面借方", kDetail},
    {A::未审借方发生, Match::contains, "未审借方发生", kDetail},
    {A::未审贷方发生, Match::contains, "账面贷方", kDetail},
    {A::未审贷方发生, Match::contains, "未审贷方发生", kDetail},
    {A::审定期初数, Match::contains, "审定期初数"},
    {A::审定发生, Match::this_year, "审定发生"},
    {A::未审发生, Match::this_year, "未审发生"},
    {A::期末调整借方, Match::contains, "期末调整借方"},
    {A::期末调整贷方, Match::contains, "期末调整贷方"},
    {A::期末重分类借方, Match::contains, "期末重分类借方"},
    {A::期末重分类贷方, Match::contains, "期末重分类贷方"},
    // "11月发生额" and "12月发生额" hold "1月发生额" and "2月发生额".
    {A::月1, Match::equals, "1月发生额", kDetail},
    {A::月2, Match::equals, "2月发生额", kDetail},
    {A::月3, Match::contains, "3月发生额", kDetail},
    {A::月4, Match::contains, "4月发生额", kDetail},
    {A::月5, Match::contains, "5月发生额", kDetail},
    {A::月6, Match::contains, "6月发生额", kDetail},
    {A::月7, Match::contains, "7月发生额", kDetail},
    {A::月8, Match::contains, "8月发生额", kDetail},
    {A::月9, Match::contains, "9月发生额", kDetail},
    {A::月10, Match::contains, "10月发生额", kDetail},
    {A::月11, Match::contains, "11月发生额", kDetail},
    {A::月12, Match::contains, "12月发生额", kDetail},
};

// 对方科目名称 before 科目名称: it holds that word too.
constexpr HeaderRule<V> kVoucherHeaders[] = {
    {V::记账时间, Match::contains, "记账时间"},
    {V::凭证种类, Match::contains, "凭证种类"},
    {V::凭证编号, Match::contains, "凭证编号"},
    {V::业务说明, Match::contains, "业务说明"},
    {V::对方科目名称, Match::contains, "对方科目名称"},
    {V::科目名称, Match::contains, "科目名称"},
    {V::借方发生额, Match::contains, "借方发生额"},
    {V::贷方发生额, Match::contains, "贷方发生额"},
};

// N must equal the size of the slot enum (27 account and 8 voucher slots), since std::array's
// operator[] in SlotColumns does not check the index.
template <class Slot, std::size_t N>
SlotColumns<Slot, N> map_headers(xl::Worksheet& sheet, int header_row, int column_count,
                                 std::span<const HeaderRule<Slot>> rules, bool detail = false) {
    SlotColumns<Slot, N> map;
    if (header_row < 1 || column_count < 1) return map;
    // The whole header row comes back in one read. The block is 1-based, so row.at(1, column) is
    // the cell in the same sheet column.
    const xl::Block row = sheet.range(sheet.cells(header_row, 1), sheet.cells(header_row, column_count)).values();
    for (int column = 1; column <= column_count; ++column) {
        const std::string header = text::trim(row.at(1, column).to_string());
        for (const HeaderRule<Slot>& rule : rules)
            if ((detail || !rule.detail_only) && rule.passes(header)) {
                map[rule.slot] = column;
                break;
            }
    }
    return map;
}

}  // namespace

// Relies on 月1 to 月12 being consecutive in the enum: month 3 gives the index of 月1 plus 2, which
// is 月3.
AccountColumn MonthColumn(int month) { return A(int(A::月1) + month - 1); }

AccountColumns MapAccountHeaders(xl::Worksheet& sheet, int header_row, int column_count, bool detail) {
    return map_headers<A, 27>(sheet, header_row, column_count, kAccountHeaders, detail);
}

VoucherColumns MapVoucherHeaders(xl::Worksheet& sheet, int header_row, int column_count) {
    return map_headers<V, 8>(sheet, header_row, column_count, kVoucherHeaders);
}

// A null field gives an empty value, which WriteCell skips. A blank text field is written as text,
// so it never goes through number or date parsing.
xl::Value CellValue(const jet::Value& field, Kind kind) {
    if (field.is_null()) return {};
    const bool is_text = field.kind() == jet::Value::Kind::Text;
    if (kind == Kind::text || (is_text && text::trim(field.raw_text()).empty()))
        return xl::Value::of_text(text::trim(field.as_string()));
    // Amounts are sums of the books (balances, monthly movements): to the
    // cent, without the float dust of summing.
    if (kind == Kind::amount) {
        // A summed 1234.5600000001, for example, is written as 1234.56.
        if (!is_text) return xl::Value::of_number(communit::RoundToCents(field.as_float()));
        const auto number = text::try_str_to_float(field.raw_text());
        // A text amount that does not parse is written as it stands, untrimmed.
        return number ? xl::Value::of_number(communit::RoundToCents(*number)) : xl::Value::of_text(field.raw_text());
    }
    const double serial = field.as_date_time();
    // A date serial of 0 means no date and leaves the cell empty.
    return serial == 0 ? xl::Value() : xl::Value::of_date(serial);
}

// last_ and reached_ bound the rows still owed: first 10 and count 5 give rows 10 to 14, with
// reached_ at 9. With count 0, last_ equals reached_, so nothing is inserted and the destructor
// removes nothing.
InsertedRows::InsertedRows(xl::Worksheet& sheet, int first, int count)
    : sheet_(sheet), last_(first + count - 1), reached_(first - 1) {
    if (count > 0) sheet.rows(first, last_).insert(xl::ShiftDirection::down);
}

InsertedRows::~InsertedRows() {
    // Continuing the example: a filling that reached row 12 and then threw leaves rows 13 to 14 to
    // remove, while one that reached row 14 leaves none.
    if (reached_ >= last_) return;
    try {
        // Errors are caught here because a destructor is noexcept by default and may be running
        // while the filling's own exception unwinds.
        sheet_.rows(reached_ + 1, last_).remove(xl::ShiftDirection::up);
    } catch (const std::exception&) {
        // Only empty rows stay behind; the filling's own error is on its way.
    }
}

}  // namespace engine
