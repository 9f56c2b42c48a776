#include "engine/sheet_fillers.h"

#include "engine/communit.h"
#include "engine/sheet_helpers.h"
#include "engine/text_parse.h"
#include "text/text.h"
#include "xl/xl.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <span>
#include <system_error>
#include <thread>

namespace engine {

namespace {

using A = AccountColumn;
using V = VoucherColumn;

constexpr std::string_view kNoMappingRows = "项目对应关系表中无内容，请重新设置！！";
constexpr double kRowHeight = 15.75;

// --- Keyword tests of the hidden header row, first match wins.

enum class Match {
    contains,
    equals,     // the trimmed header is the word
    this_year,  // contains the word and not "上" (a previous-period column)
};

template <class Slot>
struct HeaderRule {
    Slot slot;
    Match match;
    std::string_view word;
    bool detail_only = false;  // the audited-figures sheet has no such column

    bool passes(std::string_view header) const {
        switch (match) {
        case Match::equals: return header == word;
        case Match::this_year: return header.find(word) != header.npos && header.find("上") == header.npos;
        case Match::contains: break;
        }
        return header.find(word) != header.npos;
    }
};

constexpr bool kDetail = true;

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

// Each column of the header row goes to the slot of the first rule its
// trimmed text passes; a later column with the same keyword wins.
template <class Slot, std::size_t N>
SlotColumns<Slot, N> map_headers(xl::Worksheet& sheet, int header_row, int column_count,
                                 std::span<const HeaderRule<Slot>> rules, bool detail = false) {
    SlotColumns<Slot, N> map;
    if (header_row < 1 || column_count < 1) return map;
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

// --- Values, written with their kinds: codes and names as text (leading
// zeros and long codes kept), amounts as numbers, dates as dates.

enum class Kind { text, amount, date };

xl::Value cell_value(const jet::Value& field, Kind kind) {
    if (field.is_null()) return {};
    const bool is_text = field.kind() == jet::Value::Kind::Text;
    if (kind == Kind::text || (is_text && text::trim(field.raw_text()).empty()))
        return xl::Value::of_text(text::trim(field.as_string()));
    // Amounts are sums of the books (balances, monthly movements): to the
    // cent, without the float dust of summing.
    if (kind == Kind::amount) {
        if (!is_text) return xl::Value::of_number(communit::RoundToCents(field.as_float()));
        const auto number = text::try_str_to_float(field.raw_text());
        return number ? xl::Value::of_number(communit::RoundToCents(*number)) : xl::Value::of_text(field.raw_text());
    }
    const double serial = field.as_date_time();
    return serial == 0 ? xl::Value() : xl::Value::of_date(serial);
}

template <class Slot>
struct FieldWrite {
    Slot slot;
    std::string_view field;
    Kind kind;
};

constexpr FieldWrite<A> kAuditedFields[] = {
    {A::科目编号, "代码", Kind::text},         {A::科目名称, "科目名称", Kind::text},
    {A::方向, "借贷方向", Kind::text},         {A::未审期初数, "期初", Kind::amount},
    {A::审定期初数, "期初", Kind::amount},     {A::未审期末数, "期末", Kind::amount},
    {A::未审发生, "贷方发生", Kind::amount},   {A::审定发生, "贷方发生", Kind::amount},
};

constexpr FieldWrite<A> kDetailFields[] = {
    {A::科目编号, "代码", Kind::text},           {A::科目名称, "长科目名", Kind::text},
    {A::方向, "借贷方向", Kind::text},           {A::未审期初数, "期初", Kind::amount},
    {A::审定期初数, "期初", Kind::amount},       {A::未审期末数, "期末", Kind::amount},
    {A::审定期末数, "期末", Kind::amount},       {A::未审借方发生, "借方发生", Kind::amount},
    {A::未审贷方发生, "贷方发生", Kind::amount}, {A::审定发生, "贷方发生", Kind::amount},
    {A::未审发生, "贷方发生", Kind::amount},
};

constexpr FieldWrite<V> kVoucherFields[] = {
    {V::记账时间, "日期", Kind::date},       {V::凭证种类, "凭证类型", Kind::text},
    {V::凭证编号, "凭证编号", Kind::text},   {V::业务说明, "摘要", Kind::text},
    {V::科目名称, "科目名称", Kind::text},   {V::对方科目名称, "对方科目", Kind::text},
    {V::借方发生额, "借方", Kind::amount},   {V::贷方发生额, "贷方", Kind::amount},
};

// Reader: a query on its row, or anything else with field(name).
template <class Slot, std::size_t N, class Reader>
void write_fields(xl::Worksheet& sheet, int row, const SlotColumns<Slot, N>& map, const Reader& reader,
                  std::span<const FieldWrite<Slot>> fields) {
    for (const FieldWrite<Slot>& f : fields)
        pmqEXCEL::WriteCell(sheet, map[f.slot], row, cell_value(reader.field(f.field), f.kind));
}

// The totals of each sheet kind, in the order they are written.
constexpr A kAuditedClosingTotals[] = {A::未审期末数, A::审定期末数, A::未审期初数, A::审定期初数};
constexpr A kAuditedMovementTotals[] = {A::审定发生, A::未审发生};
constexpr A kDetailTotals[] = {A::未审期初数, A::审定期初数, A::未审期末数, A::审定期末数, A::审定发生, A::未审发生};
constexpr A kDetailMovementTotals[] = {A::未审借方发生, A::未审贷方发生};

A month_column(int month) { return A(int(A::月1) + month - 1); }

// Empties the query and gives it the statement's lines, with :name
// parameters on (the worker's runner may have left them off).
void prepare(jet::Query& query, std::initializer_list<std::string_view> lines) {
    query.close();
    query.clear();
    query.set_param_check(true);
    for (std::string_view line : lines) query.add(line);
}

// A paper name as the statements compare it: trimmed, ASCII upper case.
std::string paper_key(std::string_view paper) { return text::upper_ascii(text::trim(paper)); }

// The accounts of every paper: the fields of the balance table's rows that
// the statement's tail (from "from" on) selects, walked once.
PaperAccounts read_paper_accounts(jet::Query& query, std::span<const std::string_view> fields,
                                  std::initializer_list<std::string_view> tail,
                                  const std::vector<std::pair<std::string_view, jet::Value>>& params = {}) {
    std::string select = "select ";
    for (std::string_view field : fields) select += std::string(field) + ", ";
    prepare(query, {select + "UCASE(trim(对应底稿文件)) as 底稿键 "});
    for (std::string_view line : tail) query.add(line);
    for (const auto& [name, value] : params) query.set_param(name, value);
    query.open_forward();
    PaperAccounts accounts;
    for (; !query.eof(); query.next()) {
        const jet::Value paper = query.field(fields.size());
        if (paper.is_null()) continue;  // equals no paper name
        Account& account = accounts[paper.as_string()].emplace_back();
        for (std::size_t i = 0; i < fields.size(); ++i) account.push_back(query.field(i));
    }
    query.close();
    return accounts;
}

// An account read by field name, as a query's row is.
struct AccountRow {
    std::span<const std::string_view> fields;  // the names of values
    const Account& values;

    const jet::Value& field(std::string_view name) const {
        const auto at = std::find(fields.begin(), fields.end(), name);
        return values.at(std::size_t(at - fields.begin()));
    }
};

// An account list's rows, inserted at once (each taking the format of the
// row above them): a client has tens of thousands of sub-accounts, and each
// insertion moves every row and formula below it. Rows a filling that
// stopped half-way did not reach are taken out again, so the sheet is left
// as when the rows went in one by one.
class AccountRows {
public:
    AccountRows(xl::Worksheet& sheet, int first, int count)
        : sheet_(sheet), last_(first + count - 1), reached_(first - 1) {
        if (count > 0) sheet.rows(first, last_).insert(xl::ShiftDirection::down);
    }
    AccountRows(const AccountRows&) = delete;
    AccountRows& operator=(const AccountRows&) = delete;
    ~AccountRows() {
        if (reached_ >= last_) return;
        try {
            sheet_.rows(reached_ + 1, last_).remove(xl::ShiftDirection::up);
        } catch (const std::exception&) {
            // Only empty rows stay behind; the filling's own error is on its way.
        }
    }
    void reach(int row) { reached_ = row; }

private:
    xl::Worksheet& sheet_;
    int last_;
    int reached_;
};

}  // namespace

// --- MDBto_sheet

MDBto_sheet::MDBto_sheet(const xminfo& project, xl::Application& excel, jet::Query& query)
    : excel_(excel), project_(project), query_(query) {}

void MDBto_sheet::SetPaper(std::string_view name, std::string_view direction) {
    paper_ = name;
    direction_ = text::trim(direction);
}

xl::Worksheet& MDBto_sheet::ActiveSheet() const { return excel_.active_sheet(); }

void MDBto_sheet::NoteMissingDirection(std::string_view code) {
    if (code.empty())
        paper_without_direction_ = true;
    else
        rows_without_direction_.emplace_back(code);
}

void MDBto_sheet::ReportMissingDirections() {
    std::string message;
    if (paper_without_direction_)
        message = "底稿“" + paper_ + "”没有借贷方向（借或贷），其审定数公式和合计未写入，请检查科目与底稿对应关系。";
    if (!rows_without_direction_.empty()) {
        if (!message.empty()) message += "\n\r";
        message += "底稿“" + paper_ + "”中以下科目没有借贷方向（借或贷），其审定发生额公式未写入：";
        for (std::size_t i = 0; i < rows_without_direction_.size(); ++i)
            message += (i ? "、" : "") + rows_without_direction_[i];
    }
    paper_without_direction_ = false;
    rows_without_direction_.clear();
    if (!message.empty()) communit::ShowInfo(message);
}

void MDBto_sheet::WriteTotal(xl::Worksheet& sheet, int last_row, int amount_column, int direction_column,
                             int header_row, bool with_reference) {
    if (amount_column <= 0 || direction_column <= 0) return;
    if (!pmqEXCEL::IsDirection(direction_)) return NoteMissingDirection();
    if (with_reference)
        pmqEXCEL::SumifFormula(sheet, last_row, amount_column, direction_column, header_row, direction_);
    else
        pmqEXCEL::SumifFormulaPair(sheet, last_row, amount_column, direction_column, header_row, direction_);
}

void MDBto_sheet::FillKeepingWhatWasWritten(const std::function<void()>& fill) {
    try {
        fill();
    } catch (const std::exception&) {
        // Dropped on purpose: generation goes on with the paper's next sheet.
    }
    ReportMissingDirections();
}

// --- MDBto_SDBsheet

namespace {

// The fields of an audited-figures sheet's account (kAuditedFields reads them).
constexpr std::string_view kAuditedAccountFields[] = {"代码", "科目名称", "借贷方向", "期初", "贷方发生", "期末"};

}  // namespace

void MDBto_SDBsheet::OpenData() {
    if (!accounts_)
        accounts_ = read_paper_accounts(query_, kAuditedAccountFields,
                                        {" from DG7 A ", "where  a.xmid=:xmid  and a.is审定表=true", "  order by a.代码"},
                                        {{"xmid", text::trim(project_.xmid)}});
    const auto found = accounts_->find(paper_key(paper_));
    paper_accounts_ = found == accounts_->end() ? nullptr : &found->second;
}

AccountColumns MDBto_SDBsheet::MapHeaders(xl::Worksheet& sheet, int header_row, int column_count) {
    return map_headers<A, 27>(sheet, header_row, column_count, kAccountHeaders);
}

void MDBto_SDBsheet::FillSheet() {
    if (!paper_accounts_) {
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
    const std::vector<Account>& accounts = *paper_accounts_;
    const int last = h + 1 + int(accounts.size());
    const int adjustments[] = {map[A::期末调整借方], map[A::期末调整贷方], map[A::期末重分类借方], map[A::期末重分类贷方]};
    const auto formula = [&](A base, int row, std::string_view direction) {
        return pmqEXCEL::CellFormula(map[base], adjustments[0], adjustments[1], adjustments[2], adjustments[3], row,
                                     direction);
    };
    int r = h + 2;
    AccountRows rows(sheet, r, int(accounts.size()));
    for (std::size_t i = 0; i < accounts.size(); ++i, ++r) {
        const AccountRow account{kAuditedAccountFields, accounts[i]};
        rows.reach(r);
        sheet.rows(r).set_row_height(kRowHeight);
        sheet.rows(h + 1).set_row_height(0);
        if (map[A::科目名称] <= 0) continue;
        write_fields<A, 27>(sheet, r, map, account, kAuditedFields);
        if (map[A::审定期末数] > 0) {
            if (const auto f = formula(A::未审期末数, r, direction_))
                sheet.cells(r, map[A::审定期末数]).set_formula(*f);
            else
                NoteMissingDirection();
            if (r == last) {
                for (A column : kAuditedClosingTotals) WriteTotal(sheet, r, map[column], map[A::方向], h, true);
                for (A column : {A::未审期末数, A::审定期末数, A::审定期初数})
                    if (map[column] > 0) sheet.columns(map[column]).autofit();
            }
        }
        if (map[A::审定发生] > 0) {
            // The movement follows the account's own side.
            if (const auto f = formula(A::未审发生, r, text::trim(account.field("借贷方向").as_string())))
                sheet.cells(r, map[A::审定发生]).set_formula(*f);
            else
                NoteMissingDirection(text::trim(account.field("代码").as_string()));
            if (r == last)
                for (A column : kAuditedMovementTotals) WriteTotal(sheet, r, map[column], map[A::方向], h, true);
        }
    }
}

// --- MDBto_MXBsheet

void MDBto_MXBsheet::OpenData() { Open(false); }

namespace {

// The fields of a detail sheet's account (kDetailFields reads them).
constexpr std::string_view kAccountFields[] = {"代码", "长科目名", "借贷方向", "期初", "期末", "借方发生", "贷方发生"};

// The month (1 to 12) a voucher line counts in, or 0.
int month_of(const jet::Value& month) {
    if (month.kind() != jet::Value::Kind::Integer && month.kind() != jet::Value::Kind::Float) return 0;
    const double m = month.as_float();
    return m >= 1 && m <= 12 && m == std::floor(m) ? int(m) : 0;
}

// What a code's voucher lines of one month add up to.
struct MonthSums {
    long long lines = 0;
    long long credits = 0;  // lines with a credit
    double sum = 0;
};

struct CodeSums {
    std::array<MonthSums, 12> months{};
    long long other_lines = 0;  // of no month 1 to 12

    long long lines() const {
        long long all = other_lines;
        for (const MonthSums& month : months) all += month.lines;
        return all;
    }
    void add(const CodeSums& later) {
        for (std::size_t m = 0; m < months.size(); ++m) {
            months[m].lines += later.months[m].lines;
            months[m].credits += later.months[m].credits;
            months[m].sum += later.months[m].sum;
        }
        other_lines += later.other_lines;
    }
};

using SumsByCode = std::unordered_map<std::string, CodeSums>;  // by JetKey

// The sums of each code as stored, in the order first met. Open addressing
// on a power-of-two table: in a pass of a million look-ups, the standard
// map's divisions by its prime bucket count were most of the time.
class StoredCodes {
public:
    CodeSums& operator[](std::string_view code) {
        if ((entries_.size() + 1) * 2 > slots_.size()) grow();
        const std::size_t hash = std::hash<std::string_view>{}(code);
        for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
            std::uint32_t& slot = slots_[i];
            if (slot == 0) {
                entries_.push_back({std::string(code), hash, {}});
                slot = std::uint32_t(entries_.size());
                return entries_.back().sums;
            }
            Entry& entry = entries_[slot - 1];
            if (entry.hash == hash && entry.code == code) return entry.sums;
        }
    }

    template <class Visit>
    void for_each(Visit visit) const {
        for (const Entry& entry : entries_) visit(entry.code, entry.sums);
    }

private:
    struct Entry {
        std::string code;
        std::size_t hash;
        CodeSums sums;
    };

    std::size_t mask() const { return slots_.size() - 1; }
    void grow() {
        slots_.assign(std::max<std::size_t>(1024, slots_.size() * 2), 0);  // entry number + 1; 0 is free
        for (std::size_t n = 0; n < entries_.size(); ++n) {
            std::size_t i = entries_[n].hash & mask();
            while (slots_[i] != 0) i = (i + 1) & mask();
            slots_[i] = std::uint32_t(n + 1);
        }
    }

    std::vector<Entry> entries_;
    std::vector<std::uint32_t> slots_;
};

// A stretch of the voucher table by id, both ends included.
using IdStretch = std::pair<long long, long long>;

// The sums of the voucher lines in the stretch (all lines without one), in
// the table's order.
SumsByCode sum_movements(jet::Query& query, std::optional<IdStretch> stretch) {
    StoredCodes stored;
    if (stretch) {
        prepare(query, {"select 科目编码, 月份, 贷方 from 凭证表 where id>=:first and id<=:last"});
        query.set_param("first", stretch->first);
        query.set_param("last", stretch->second);
    } else {
        prepare(query, {"select 科目编码, 月份, 贷方 from 凭证表"});
    }
    query.open_forward();
    for (; !query.eof(); query.next()) {
        const jet::Value code = query.field(std::size_t{0});
        if (code.is_null()) continue;  // joins no row
        CodeSums& sums = stored[code.raw_text()];
        const int month = month_of(query.field(std::size_t{1}));
        if (month == 0) {
            ++sums.other_lines;
            continue;
        }
        MonthSums& sum = sums.months[month - 1];
        ++sum.lines;
        const jet::Value credit = query.field(std::size_t{2});
        if (credit.is_null()) continue;
        ++sum.credits;
        sum.sum += credit.as_float();
    }
    query.close();
    // Codes stored apart may have one key (" 1122" and "1122").
    SumsByCode codes;
    stored.for_each([&codes](const std::string& code, const CodeSums& sums) { codes[communit::JetKey(code)].add(sums); });
    return codes;
}

SumsByCode sum_movements_on_own_connection(const std::string& connection_text, IdStretch stretch) {
    jet::Connection connection;
    connection.open(connection_text);
    jet::Query query(connection);
    return sum_movements(query, stretch);
}

// The table's ids cut into about equal stretches, one per helper thread.
std::vector<IdStretch> id_stretches(jet::Connection connection) {
    // Each end by a statement of its own: together they would read the table.
    jet::Query bound(std::move(connection));
    const auto end = [&bound](std::string_view select) {
        bound.clear();
        bound.add(select);
        bound.open();
        return bound.field(std::size_t{0});
    };
    const jet::Value first = end("select min(id) from 凭证表"), last = end("select max(id) from 凭证表");
    if (first.is_null() || last.is_null()) return {};
    const long long low = first.as_integer(), high = last.as_integer();
    const long long count = std::clamp<long long>(std::thread::hardware_concurrency() / 2, 1, 4);
    const long long length = (high - low) / count + 1;
    std::vector<IdStretch> stretches;
    for (long long start = low; start <= high; start += length)
        stretches.emplace_back(start, std::min(high, start + length - 1));
    return stretches;
}

MonthlyMovements months_of(const SumsByCode& codes) {
    // What the saved query a贷方分月 gives for each trial-balance code (it
    // joins on the trimmed codes, letter case aside): per code of the
    // voucher lines, Sum(IIf(月份=m, 贷方, 0)) for each month m. That sum
    // is null only when every line of the code is of month m without a
    // credit. Passes over the table instead of the query's sorting of it.
    MonthlyMovements movements;
    for (const auto& [code, sums] : codes) {
        auto& months = movements[code];
        const long long lines = sums.lines();
        for (std::size_t m = 0; m < months.size(); ++m)
            if (sums.months[m].credits > 0 || sums.months[m].lines < lines) months[m] = sums.months[m].sum;
    }
    return movements;
}

MonthlyMovements read_monthly_movements(jet::Query& query) { return months_of(sum_movements(query, std::nullopt)); }

}  // namespace

void MDBto_MXBsheet::ReadMonthlyMovementsAhead() {
    if (movements_ || movements_ahead_.valid()) return;
    try {
        // Stretches of the table are summed on threads of their own, each
        // with its own connection, and added up in the table's order.
        movements_ahead_ = std::async(std::launch::async, [text = query_.connection().connection_string(),
                                                           stretches = id_stretches(query_.connection())] {
            if (stretches.empty()) return MonthlyMovements{};
            std::vector<std::future<SumsByCode>> later;
            for (std::size_t i = 1; i < stretches.size(); ++i)
                later.push_back(std::async(std::launch::async, sum_movements_on_own_connection, text, stretches[i]));
            SumsByCode codes = sum_movements_on_own_connection(text, stretches.front());
            for (std::future<SumsByCode>& part : later)
                for (const auto& [code, sums] : part.get()) codes[code].add(sums);
            return months_of(codes);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the first monthly paper reads them itself.
    } catch (const jet::Error&) {
        // The table cannot be read here: the first monthly paper tries again.
    }
}

void MDBto_MXBsheet::OpenMonthlyData() {
    if (!movements_ && movements_ahead_.valid()) {
        try {
            movements_ = movements_ahead_.get();
        } catch (const std::exception&) {
            // Read again below, on the run's own connection.
        }
    }
    if (!movements_) movements_ = read_monthly_movements(query_);
    // The rows of a join of DG7 with a贷方分月 on the code, in the same
    // order: every row with a code meets exactly one row of the query,
    // whose months Fill takes from movements_.
    Open(true);
}

void MDBto_MXBsheet::Open(bool monthly) {
    if (!accounts_)
        accounts_ = read_paper_accounts(query_, kAccountFields,
                                        {"from DG7 ", " where ((not 长科目名 is null) and  (trim(长科目名)<>\"\"))  "});
    paper_accounts_.clear();
    if (const auto found = accounts_->find(paper_key(paper_)); found != accounts_->end())
        for (const Account& account : found->second)
            if (!monthly || !AccountRow{kAccountFields, account}.field("代码").is_null())
                paper_accounts_.push_back(&account);
    monthly_ = monthly;
}

AccountColumns MDBto_MXBsheet::MapHeaders(xl::Worksheet& sheet, int header_row, int column_count) {
    return map_headers<A, 27>(sheet, header_row, column_count, kAccountHeaders, kDetail);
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
    AccountRows rows(sheet, r, int(paper_accounts_.size()));
    for (std::size_t i = 0; i < paper_accounts_.size(); ++i, ++r) {
        const AccountRow account{kAccountFields, *paper_accounts_[i]};
        rows.reach(r);
        sheet.rows(r).set_row_height(kRowHeight);
        write_fields<A, 27>(sheet, r, map, account, kDetailFields);
        if (!monthly_) continue;
        const auto months = movements_->find(communit::JetKey(account.field("代码").as_string()));
        if (months == movements_->end()) continue;
        for (int month = 1; month <= 12; ++month)
            pmqEXCEL::WriteCell(sheet, map[month_column(month)], r, cell_value(months->second[month - 1], Kind::amount));
    }
    // r is the row below the written rows: the totals cover h + 1 to r.
    for (A column : kDetailTotals) WriteTotal(sheet, r, map[column], map[A::方向], h, false);
    if (pmqEXCEL::IsDirection(direction_))
        for (A column : kDetailMovementTotals) pmqEXCEL::SumFormula(sheet, r, map[column], h);
    if (map[A::月1] > 0)
        for (int month = 1; month <= 12; ++month)
            WriteTotal(sheet, r, map[month_column(month)], map[A::方向], h, false);
    sheet.columns(map[A::科目名称]).autofit();
    sheet.rows(h + 1).set_row_height(0);
}

// --- MDBto_checksheet

namespace {

// The paper's voucher code: dgfileinfo.顺序号 of the paper in the template
// set, or "BBB", which no voucher line carries.
std::string paper_code(jet::Query& query, std::string_view paper, const std::string& mbid) {
    prepare(query, {"select 顺序号 as  dm from dgfileinfo ", " where  UCASE(trim(底稿名称))=:dgmc and mbid=:mbid"});
    query.set_param("dgmc", paper_key(paper));
    query.set_param("mbid", mbid);
    query.open();
    return query.eof() ? std::string("BBB") : query.as_string("dm");
}

// Opens the statement's lines for the voucher code (:dgcode), with more
// parameters when the statement has them, for one walk forward.
void open_lines(jet::Query& query, std::initializer_list<std::string_view> lines, const std::string& code,
                const std::vector<std::pair<std::string_view, jet::Value>>& more = {}) {
    prepare(query, lines);
    query.set_param("dgcode", code);
    for (const auto& [name, value] : more) query.set_param(name, value);
    query.open_forward();
}

// The ids of the code's sampled lines, in the table's order: the paper-code
// index holds the sample mark, so no line is read for them.
std::vector<long long> sampled_ids(jet::Query& query, const std::string& code) {
    open_lines(query, {"select a.id from 凭证表 a", "WHERE  a.抽凭标志 AND A.DGCODE=:dgcode", " order by a.id"}, code);
    std::vector<long long> ids;
    for (; !query.eof(); query.next()) ids.push_back(query.field(std::size_t{0}).as_integer());
    return ids;
}

std::string id_list(const std::vector<long long>& ids) {
    std::string list = "0";  // no line has id 0: the list is never empty
    for (const long long id : ids) list += "," + std::to_string(id);
    return list;
}

}  // namespace

std::string MDBto_checksheet::PaperCode() { return paper_code(query_, paper_, project_.mbid); }

const VoucherLinesAhead::Lines* MDBto_checksheet::LinesReadAhead() const {
    return lines_ahead_ ? lines_ahead_->of(paper_) : nullptr;
}

// In the table's order (the paper-code index orders by more than the code).
void MDBto_checksheet::OpenData() {
    const VoucherLinesAhead::Lines* ahead = LinesReadAhead();
    // The ids alone find the lines: with the paper's code as well, the
    // database would go through all of the paper's lines on its index.
    prepare(query_, {"select A.* from 凭证表 a where a.id in (" +
                         id_list(ahead ? ahead->sampled : sampled_ids(query_, PaperCode())) + ")",
                     " order by a.id"});
    query_.open_forward();
}

VoucherColumns MDBto_checksheet::MapHeaders(xl::Worksheet& sheet, int header_row, int column_count) {
    return map_headers<V, 8>(sheet, header_row, column_count, kVoucherHeaders);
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
    std::vector<std::array<xl::Value, 8>> lines;
    std::size_t complete = 0;
    std::exception_ptr failure;
    try {
        for (query_.first(); !query_.eof(); ++complete, query_.next()) {
            auto& line = lines.emplace_back();
            for (const FieldWrite<V>& f : kVoucherFields)
                line[std::size_t(f.slot)] = cell_value(query_.field(f.field), f.kind);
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

// --- MDBto_cuteoffsheet

namespace {

constexpr int kCutoffLines = 15;  // the statement's TOP

// The year and month from which on the paper has kCutoffLines lines or
// more: those of its kCutoffLines-th latest line, found on the code index
// without going through the others. None when it has fewer, or when one of
// those lines has a year or month that is not a whole number (the statement
// then reads every line).
std::optional<std::pair<long long, long long>> first_latest_month(jet::Query& query, const std::string& code) {
    prepare(query, {"select 年份, 月份 from 凭证表 a", "WHERE   A.DGCODE=trim(:dgcode)",
                    " order by a.年份 desc, a.月份 desc"});
    query.set_param("dgcode", code);
    query.open_forward();
    for (int line = 1;; ++line, query.next()) {
        if (query.eof()) return std::nullopt;
        const jet::Value year = query.field("年份"), month = query.field("月份");
        if (year.kind() != jet::Value::Kind::Integer || month.kind() != jet::Value::Kind::Integer) return std::nullopt;
        if (line == kCutoffLines) return std::pair(year.as_integer(), month.as_integer());
    }
}

// A voucher number in natural order: the text before its first digit,
// then the digits as a number ("记-9" before "记-10", "0010" with "10"),
// then what follows them.
struct VoucherNumberKey {
    std::string prefix;
    std::string digits;  // without leading zeros
    std::string rest;

    explicit VoucherNumberKey(std::string_view number) {
        const std::string n = text::trim(number);
        std::size_t i = 0;
        while (i < n.size() && !std::isdigit(static_cast<unsigned char>(n[i]))) ++i;
        prefix = n.substr(0, i);
        std::size_t end = i;
        while (end < n.size() && std::isdigit(static_cast<unsigned char>(n[end]))) ++end;
        while (i + 1 < end && n[i] == '0') ++i;
        digits = n.substr(i, end - i);
        rest = n.substr(end);
    }
    auto operator<=>(const VoucherNumberKey& other) const {
        if (auto c = prefix <=> other.prefix; c != 0) return c;
        if (auto c = digits.size() <=> other.digits.size(); c != 0) return c;
        if (auto c = digits <=> other.digits; c != 0) return c;
        return rest <=> other.rest;
    }
    bool operator==(const VoucherNumberKey&) const = default;
};

struct CutoffLine {
    double year = 0;
    double month = 0;
    double date = 0;  // books that number 收, 付 and 转 apart need the day to find the latest
    std::string number;
    long long id = 0;

    // Latest day first.
    bool day_after(const CutoffLine& other) const {
        if (year != other.year) return year > other.year;
        if (month != other.month) return month > other.month;
        return date > other.date;
    }
    bool same_day(const CutoffLine& other) const {
        return year == other.year && month == other.month && date == other.date;
    }
};

// A line ranked by its day and then its voucher number in natural order.
struct RankedLine {
    const CutoffLine* line;
    VoucherNumberKey number;

    // Latest first; a tie keeps the table's order.
    bool ranks_with(const RankedLine& other) const { return line->same_day(*other.line) && number == other.number; }
    bool operator<(const RankedLine& other) const {
        if (!line->same_day(*other.line)) return line->day_after(*other.line);
        if (number != other.number) return number > other.number;
        return line->id < other.line->id;
    }
};

// The ids of the kCutoffLines latest lines and of every line that ties with
// the last of them, latest first. Only the lines of the days that can be
// among them are ranked by voucher number: a paper's latest month may hold
// tens of thousands of lines.
std::vector<long long> latest_ids(std::vector<CutoffLine>& lines) {
    const auto by_day = [](const CutoffLine& a, const CutoffLine& b) { return a.day_after(b); };
    auto candidates_end = lines.end();
    if (lines.size() > std::size_t(kCutoffLines)) {
        const auto last = lines.begin() + (kCutoffLines - 1);
        std::nth_element(lines.begin(), last, lines.end(), by_day);
        const CutoffLine day = *last;
        candidates_end = std::partition(lines.begin(), lines.end(),
                                        [&day](const CutoffLine& line) { return !day.day_after(line); });
    }
    std::vector<RankedLine> ranked;
    for (auto line = lines.begin(); line != candidates_end; ++line) ranked.push_back({&*line, VoucherNumberKey(line->number)});
    std::sort(ranked.begin(), ranked.end());
    std::vector<long long> ids;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        if (i >= std::size_t(kCutoffLines) && !ranked[i].ranks_with(ranked[kCutoffLines - 1])) break;
        ids.push_back(ranked[i].line->id);
    }
    return ids;
}

// The ids of the paper's latest lines (latest_ids), read on its code.
std::vector<long long> latest_line_ids(jet::Query& query, const std::string& code) {
    // Paper codes are stored trimmed (they come from the template set's
    // paper list), so the code column is compared as it stands and its
    // index finds the paper's lines. A line of a month before the latest
    // fifteen lines' months ranks below all of them: only those months are
    // read (the index holds year and month too): the later years, then the
    // year's later months, each a stretch of the index. Within a month the
    // latest day ranks first, then the voucher number, ranked here as the
    // database cannot order "记-0047" naturally; the lines then come in that
    // order.
    constexpr std::string_view kLines = "select id, 年份, 月份, 日期, 凭证编号 from 凭证表 a WHERE A.DGCODE=trim(:dgcode)";
    if (const auto since = first_latest_month(query, code))
        open_lines(query, {kLines, " and a.年份>:year union all", kLines, " and a.年份=:year and a.月份>=:month"}, code,
                   {{"year", since->first}, {"month", since->second}});
    else
        open_lines(query, {kLines}, code);
    std::vector<CutoffLine> lines;
    for (; !query.eof(); query.next())  // by position: id, 年份, 月份, 日期, 凭证编号
        lines.push_back({query.field(std::size_t{1}).as_float(), query.field(std::size_t{2}).as_float(),
                         query.field(std::size_t{3}).as_float(), query.field(std::size_t{4}).as_string(),
                         query.field(std::size_t{0}).as_integer()});
    return latest_ids(lines);
}

}  // namespace

void MDBto_cuteoffsheet::OpenData() {
    const VoucherLinesAhead::Lines* ahead = LinesReadAhead();
    const std::vector<long long> ids = ahead ? ahead->latest : latest_line_ids(query_, PaperCode());
    std::string order = ",";
    for (const long long id : ids) order += std::to_string(id) + ",";
    // The ids alone find the lines: with the paper's code as well, the
    // database would go through all of the paper's lines on its index.
    prepare(query_, {"select * from 凭证表 a where a.id in (" + id_list(ids) + ")",
                     " order by instr(:order, \",\" & a.id & \",\")"});
    query_.set_param("order", order);
    query_.open();
}

void MDBto_cuteoffsheet::FillSheet() {
    FillKeepingWhatWasWritten([this] { FillLines(false); });
}

// --- VoucherLinesAhead

VoucherLinesAhead::VoucherLinesAhead(std::string connection_text, std::string mbid, std::vector<std::string> papers)
    : papers_(std::move(papers)), lines_(papers_.size()) {
    thread_ = std::thread([this, text = std::move(connection_text), mbid = std::move(mbid)] { Read(text, mbid); });
}

VoucherLinesAhead::~VoucherLinesAhead() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    thread_.join();
}

void VoucherLinesAhead::Read(const std::string& connection_text, const std::string& mbid) {
    try {
        jet::Connection connection;
        connection.open(connection_text);
        jet::Query query(connection);
        for (std::size_t i = 0; i < papers_.size(); ++i) {
            const std::string code = paper_code(query, papers_[i], mbid);
            Lines lines{sampled_ids(query, code), latest_line_ids(query, code)};
            std::lock_guard lock(mutex_);
            if (stopped_) return;
            lines_[i] = std::move(lines);
            papers_read_ = i + 1;
            read_.notify_all();
        }
    } catch (const std::exception&) {
        // The papers not read yet read their lines themselves.
        std::lock_guard lock(mutex_);
        stopped_ = true;
        read_.notify_all();
    }
}

const VoucherLinesAhead::Lines* VoucherLinesAhead::of(std::string_view paper) {
    const auto found = std::find(papers_.begin(), papers_.end(), paper);
    if (found == papers_.end()) return nullptr;
    const std::size_t i = std::size_t(found - papers_.begin());
    std::unique_lock lock(mutex_);
    read_.wait(lock, [&] { return papers_read_ > i || stopped_; });
    return papers_read_ > i ? &lines_[i] : nullptr;
}

// --- The stored direction

std::string StoredPaperDirection(jet::Connection connection, std::string_view paper) {
    jet::Query query(std::move(connection));
    query.add("select 借贷方向 from A对应底稿 where UCASE(trim(底稿名称))=:dgmc");
    query.set_param("dgmc", paper_key(paper));
    query.open();
    return query.eof() ? std::string() : text::trim(query.as_string("借贷方向"));
}

}  // namespace engine
