/*
 * Generates a year of demonstration books: a chart of accounts with customer and supplier items,
 * opening balances that balance, and vouchers posted month by month. Books builds the chart in its
 * constructor (sorted by code, parents found, 未分配利润 absorbing the opening difference), then run
 * posts each month's vouchers through post, which checks that they balance and keeps month and
 * year nets per account. The month-end vouchers read those nets, so they have to follow the
 * month's ordinary vouchers. After the months, vouchers are renumbered in date order (in the full
 * year), compact books drop untouched accounts, and totals rolls leaves up into their parents. All
 * randomness comes from one seeded generator.
 */
#include "demo_ledger.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <stdexcept>

#include "text/text.h"

namespace demo {
namespace {

// splitmix64: small, fast and the same on every platform (the standard
// distributions are not), so a seed always gives the same books.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // The state only ever moves by a fixed increment; the returned value is that state mixed by
    // xor-shifts and multiplications.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A whole number in [low, high].
    long long between(long long low, long long high) { return low + (long long)(next() % std::uint64_t(high - low + 1)); }
    // A whole yuan amount in [low, high] yuan, in fen.
    Fen yuan(long long low, long long high) { return between(low, high) * 100; }

private:
    std::uint64_t state_;
};

// debit marks an account whose normal balance is on the debit side.
struct ChartRow {
    const char* code;
    const char* name;
    bool debit;
};

// The company's chart: first-level codes of the standard chart of accounts,
// with the sub-accounts a small manufacturer keeps. Customers (1122) and
// suppliers (1123, 2202) are auxiliary items added below.
constexpr ChartRow chart[] = {
    {"1001", "库存现金", true},
    {"1002", "银行存款", true},
    {"100201", "工商银行基本户", true},
    {"100202", "建设银行一般户", true},
    {"1122", "应收账款", true},
    {"1123", "预付账款", true},
    {"1221", "其他应收款", true},
    {"122101", "备用金", true},
    {"122102", "押金保证金", true},
    {"1231", "坏账准备", false},
    {"1403", "原材料", true},
    {"140301", "钢材", true},
    {"140302", "电子元件", true},
    {"1405", "库存商品", true},
    {"1601", "固定资产", true},
    {"160101", "房屋及建筑物", true},
    {"160102", "机器设备", true},
    {"160103", "运输设备", true},
    {"1602", "累计折旧", false},
    {"1701", "无形资产", true},
    {"2001", "短期借款", false},
    {"2202", "应付账款", false},
    {"2211", "应付职工薪酬", false},
    {"221101", "工资", false},
    {"221102", "社会保险费", false},
    {"2221", "应交税费", false},
    {"222101", "应交增值税", false},
    {"22210101", "进项税额", false},
    {"22210102", "销项税额", false},
    {"222102", "未交增值税", false},
    {"222103", "应交所得税", false},
    {"222104", "应交城市维护建设税", false},
    {"222105", "应交教育费附加", false},
    {"222106", "应交个人所得税", false},
    {"2241", "其他应付款", false},
    {"4001", "实收资本", false},
    {"4101", "盈余公积", false},
    {"4103", "本年利润", false},
    {"4104", "利润分配", false},
    {"410401", "未分配利润", false},
    {"5001", "生产成本", true},
    {"5101", "制造费用", true},
    {"6001", "主营业务收入", false},
    {"6051", "其他业务收入", false},
    {"6401", "主营业务成本", true},
    {"6403", "税金及附加", true},
    {"6601", "销售费用", true},
    {"660101", "职工薪酬", true},
    {"660102", "广告费", true},
    {"660103", "运输费", true},
    {"6602", "管理费用", true},
    {"660201", "职工薪酬", true},
    {"660202", "折旧费", true},
    {"660203", "办公费", true},
    {"660204", "差旅费", true},
    {"6603", "财务费用", true},
    {"660301", "利息支出", true},
    {"660302", "手续费", true},
    {"6711", "营业外支出", true},
    {"6801", "所得税费用", true},
};

// What a client's books add: the contra accounts beside their assets, the
// profit-and-loss accounts their provisions go to, and more sub-accounts.
constexpr ChartRow client_chart[] = {
    {"100203", "招商银行专户", true},   {"100204", "农业银行贷款户", true}, {"1471", "存货跌价准备", false},
    {"160104", "电子设备", true},       {"160105", "办公设备", true},       {"1603", "固定资产减值准备", false},
    {"170101", "土地使用权", true},     {"170102", "软件", true},           {"1702", "累计摊销", false},
    {"1703", "无形资产减值准备", false}, {"224101", "押金", false},          {"224102", "代扣款项", false},
    {"660205", "无形资产摊销", true},   {"660206", "业务招待费", true},     {"6701", "资产减值损失", true},
    {"6702", "信用减值损失", true},
};

// Opening balances of a client's added leaves, in yuan.
const std::map<std::string, long long> client_openings = {
    {"100203", 300000}, {"100204", 150000}, {"1471", 45000},   {"160104", 280000}, {"160105", 90000},
    {"1603", 120000},   {"170101", 600000}, {"170102", 200000}, {"1702", 180000},  {"1703", 25000},
    {"224101", 20000},  {"224102", 10000},
};

// Opening balances of the base chart's leaves, in yuan, signed by side.
// 未分配利润 takes the difference so that the books balance.
const std::map<std::string, long long> openings = {
    {"1001", 8000},      {"100201", 2600000}, {"100202", 400000}, {"122101", 20000},
    {"122102", 50000},   {"1231", 160000},    {"140301", 600000}, {"140302", 350000},
    {"1405", 900000},    {"160101", 5000000}, {"160102", 3200000}, {"160103", 600000},
    {"1602", 2400000},   {"1701", 800000},    {"2001", 1000000},  {"221101", 320000},
    {"222102", 85000},   {"222103", 60000},   {"222104", 5950},   {"222105", 4250},
    {"2241", 30000},     {"4001", 8000000},   {"4101", 300000},
};

constexpr int base_customers = 24;
constexpr int base_suppliers = 16;
const char* const places[] = {"东方", "华信", "长江", "远航", "金桥", "恒达", "瑞丰", "宏远", "安泰", "新程"};
const char* const trades[] = {"商贸", "机电", "电子", "物流", "贸易", "科技", "实业", "制造"};

// The place cycles every index and the trade every ten, so names repeat after 80; from 80 on a
// count is added, e.g. i = 85 gives places[5] + trades[0] + "1".
std::string company_name(int i) {
    std::string name = std::string(places[i % 10]) + trades[(i / 10) % 8];
    if (i >= 80) name += std::to_string(i / 80);
    return name + "有限公司";
}

// n with leading zeros to at least width digits.
std::string padded(long long n, std::size_t width) {
    // padded(47, 4) gives "0047"; a longer number is kept whole, so padded(12345, 4) gives
    // "12345".
    std::string s = std::to_string(n);
    return std::string(s.size() < width ? width - s.size() : 0, '0') + s;
}

// One voucher being written: its lines, balanced before it is posted.
struct Voucher {
    std::string summary;
    std::vector<std::pair<std::string, Fen>> lines;  // code, debit (>0) or credit (<0)
    // Zero amounts are dropped, so a voucher built only from zeros has no lines, and post rejects
    // it.
    void dr(const std::string& code, Fen amount) { if (amount) lines.emplace_back(code, amount); }
    void cr(const std::string& code, Fen amount) { if (amount) lines.emplace_back(code, -amount); }
};

class Books {
public:
    // In client mode the extra customer and supplier counts are drawn first, so this draw order
    // fixes every later random number. base_rows counts two rows per supplier, one under 2202 and
    // one under 1123, and leaves out client_chart rows.
    Books(const Options& options) : options_(options), random_(options.seed) {
        ledger_.company = "演示精密机械有限公司";
        ledger_.year = options.year;
        int customers = base_customers, suppliers = base_suppliers;
        if (options.client) {
            customers += int(random_.between(20, 40));
            suppliers += int(random_.between(10, 20));
        }
        int base_rows = int(std::size(chart)) + customers + suppliers * 2;
        if (options.accounts > base_rows) {
            // Grow customers and suppliers three to two until the chart is big enough.
            int extra = options.accounts - base_rows;
            // The extra rows split three to two, and suppliers are halved because each adds two
            // rows; extra = 10 gives customers + (30 + 4) / 5 = 6 and suppliers + 24 / 5 / 2 + 1 =
            // 3, so 12 rows.
            customers += (extra * 3 + 4) / 5;
            suppliers += (extra * 2 + 4) / 5 / 2 + 1;
        }
        build_chart(customers, suppliers);
    }

    Ledger run() {
        int months = options_.compact ? 1 : 12;
        long long target = options_.lines > 0 ? options_.lines : 1500;
        for (int month = 1; month <= months; ++month) {
            // post numbers vouchers from 1 within each month; compact books keep these numbers,
            // since only the full year renumbers by date.
            month_ = month;
            number_ = 0;
            if (options_.compact) {
                compact_month();
                continue;
            }
            // The quota is cumulative: with 1500 lines month 1 stops at 125 and month 6 at 750.
            // The start-of-month vouchers count towards it, the month-end ones spill into the next
            // month's count, and a voucher can overshoot since it adds at least two lines.
            long long quota = (target * month) / 12;
            std::size_t month_start = ledger_.lines.size();
            month_fixed_start();
            while ((long long)ledger_.lines.size() < quota) ordinary();
            month_fixed_end();
            number_in_date_order(month_start);
        }
        // keep_touched removes accounts and rebuilds the index before totals looks codes up by
        // position.
        if (options_.compact) keep_touched();
        totals();
        return std::move(ledger_);
    }

private:
    void add_account(std::string code, std::string name, bool debit, bool aux) {
        // Accounts are appended unsorted; build_chart sorts them and then sets which are leaves
        // and their openings.
        ledger_.accounts.push_back({std::move(code), std::move(name), debit, true, aux, 0, 0, 0});
    }

    void build_chart(int customers, int suppliers) {
        for (const auto& row : chart) add_account(row.code, row.name, row.debit, false);
        if (options_.client)
            for (const auto& row : client_chart) add_account(row.code, row.name, row.debit, false);
        // Item numbers of one width, so that no item's code begins another's.
        item_width_ = std::max<std::size_t>(4, std::to_string(std::max(customers, suppliers)).size());
        for (int i = 0; i < customers; ++i) customers_.push_back(aux_item("1122", i + 1, company_name(i)));
        // Payable and prepaid items share numbers and names, so item n under 1123 is the same
        // supplier as item n under 2202.
        for (int i = 0; i < suppliers; ++i) suppliers_.push_back(aux_item("2202", i + 1, company_name(i + 40)));
        for (int i = 0; i < suppliers; ++i) prepaid_.push_back(aux_item("1123", i + 1, company_name(i + 40)));
        // Sorting by code puts each parent straight before its children, e.g. "1002", "100201",
        // "100202", "1122".
        std::sort(ledger_.accounts.begin(), ledger_.accounts.end(),
                  [](const Account& a, const Account& b) { return a.code < b.code; });
        // Positions changed in the sort, so the code index is rebuilt.
        reindex();
        // A code that begins another, longer code is a parent.
        for (std::size_t i = 0; i + 1 < ledger_.accounts.size(); ++i) {
            const auto& next = ledger_.accounts[i + 1].code;
            const auto& code = ledger_.accounts[i].code;
            // Only the next account is checked, since a parent's first child follows it in sorted
            // order: "1002" followed by "100201" is a parent, "100202" followed by "1122" is a
            // leaf; the last account keeps its leaf flag.
            ledger_.accounts[i].leaf = !(next.size() > code.size() && next.compare(0, code.size(), code) == 0);
        }
        // Debit-side openings add and credit-side ones subtract; 410401 is credit-side, so setting
        // its opening to the remainder makes credits match debits, e.g. debits 100 and credits 80
        // give it 20.
        Fen difference = 0;
        for (auto& a : ledger_.accounts) {
            if (!a.leaf) continue;
            auto client = client_openings.find(a.code);
            auto it = openings.find(a.code);
            // Client openings win over base ones; random amounts are drawn only for customer and
            // supplier items, in code order, and a prepaid item gets an opening one time in four.
            if (options_.client && client != client_openings.end()) a.opening = client->second * 100;
            else if (it != openings.end()) a.opening = it->second * 100;
            else if (a.code.starts_with("1122.")) a.opening = random_.yuan(20000, 300000);
            else if (a.code.starts_with("2202.")) a.opening = random_.yuan(10000, 200000);
            else if (a.code.starts_with("1123.") && random_.between(0, 3) == 0) a.opening = random_.yuan(5000, 50000);
            difference += a.debit_side ? a.opening : -a.opening;
        }
        account("410401").opening = difference;
    }

    // Items under 2202 are credit-side and all others debit-side; the code looks like "1122.0007".
    std::string aux_item(const std::string& parent, int n, std::string name) {
        std::string code = parent + "." + padded(n, item_width_);
        add_account(code, std::move(name), parent != "2202", true);
        return code;
    }

    void reindex() {
        index_.clear();
        for (std::size_t i = 0; i < ledger_.accounts.size(); ++i) index_[ledger_.accounts[i].code] = i;
    }

    // Both lookups use at(), so an unknown code throws std::out_of_range.
    Account& account(const std::string& code) { return ledger_.accounts.at(index_.at(code)); }

    // Posts a voucher dated at day/last day of the month.
    void post(const Voucher& v, int day) {
        Fen balance = 0;
        for (const auto& [code, amount] : v.lines) balance += amount;
        // Every line is signed debit-positive, so a balanced voucher sums to zero.
        if (balance != 0 || v.lines.empty()) throw std::logic_error("unbalanced demonstration voucher: " + v.summary);
        // This number only identifies the voucher within the month until number_in_date_order
        // replaces it.
        ++number_;
        // Day 31 stands for the last day of any month.
        auto date = text::encode_date(ledger_.year, month_, day);
        while (!date) date = text::encode_date(ledger_.year, month_, --day);
        for (const auto& [code, amount] : v.lines) {
            const Account& a = account(code);
            if (!a.leaf) throw std::logic_error("demonstration voucher posts to a parent: " + code);
            std::string counter;
            // The counter is the name of the first line on the other side; in the payroll voucher
            // both credit lines take 221101's name and the debit takes 100201's.
            for (const auto& [other, other_amount] : v.lines)
                if ((other_amount > 0) != (amount > 0)) {
                    counter = account(other).name;
                    break;
                }
            ledger_.lines.push_back({*date, kind_of(v), padded(number_, 4), v.summary, a.code, a.name,
                                     amount > 0 ? amount : 0, amount < 0 ? -amount : 0, counter});
            // Both nets are debit minus credit; month_net_ is cleared at each month start,
            // year_net_ never.
            month_net_[code] += amount;
            year_net_[code] += amount;
        }
    }

    // A client's books number receipts (收), payments (付) and the rest (转)
    // apart, unless the seed keeps one kind (记) for all; ours are all 记.
    std::string kind_of(const Voucher& v) const {
        // The first cash or bank line decides the kind, and starts_with("1002") takes in every
        // bank sub-account: debit is 收, credit 付, none 转.
        if (!options_.client || options_.seed % 3 == 0) return "记";
        for (const auto& [code, amount] : v.lines)
            if (code == "1001" || code.starts_with("1002")) return amount > 0 ? "收" : "付";
        return "转";
    }

    // The number a voucher shows: ours "0047"; a client's "记-0047", or
    // "收-3" (each kind on its own), padded when the seed says so.
    std::string voucher_number(const std::string& kind, long long n) const {
        // Seed mod 3 chooses the style: 0 gives "记-0047", 1 gives "收-3", 2 gives "收-0003".
        if (!options_.client) return padded(n, 4);
        const bool pad = options_.seed % 3 != 1;
        return kind + "-" + (pad ? padded(n, 4) : std::to_string(n));
    }

    // Days up to 28 exist in every month, so ordinary vouchers never need stepping back.
    int day() { return int(random_.between(1, 28)); }
    const std::string& pick(const std::vector<std::string>& codes) { return codes[random_.next() % codes.size()]; }

    void sale() {
        const auto& c = pick(customers_);
        // Net is whole yuan, so 13% tax is exact in fen: 5000 yuan is 500000 fen and its tax 65000
        // fen.
        Fen net = random_.yuan(5000, 200000), tax = net * 13 / 100;
        Voucher v{"销售产品给" + account(c).name, {}};
        v.dr(c, net + tax);
        v.cr("6001", net);
        v.cr("22210102", tax);
        post(v, day());
    }
    // The balance of a leaf so far, by its normal side.
    Fen balance(const std::string& code) {
        const Account& a = account(code);
        // A credit-side supplier with an opening of 10000 yuan and a net of -2000 yuan owes 12000
        // yuan.
        return a.opening + (a.debit_side ? year_net_[code] : -year_net_[code]);
    }

    // Customers pay at most what they owe; one who owes nothing buys instead.
    void receipt() {
        const auto& c = pick(customers_);
        // 100000 fen is 1000 yuan; falling back to a sale still posts a voucher, so the quota loop
        // moves on.
        if (balance(c) < 100000) return sale();
        // The receipt is capped at what the customer owes, so customer balances never go negative.
        Fen amount = std::min(random_.yuan(5000, 200000), balance(c));
        Voucher v{"收到" + account(c).name + "货款", {}};
        v.dr("100201", amount);
        v.cr(c, amount);
        post(v, day());
    }
    void purchase() {
        const auto& s = pick(suppliers_);
        bool steel = random_.between(0, 1) == 0;
        Fen net = random_.yuan(5000, 150000), tax = net * 13 / 100;
        Voucher v{std::string("采购") + (steel ? "钢材" : "电子元件"), {}};
        v.dr(steel ? "140301" : "140302", net);
        v.dr("22210101", tax);
        v.cr(s, net + tax);
        post(v, day());
    }
    void payment() {
        const auto& s = pick(suppliers_);
        // Below 1000 yuan owed the supplier is bought from instead, so the payment loop always
        // posts.
        if (balance(s) < 100000) return purchase();
        Fen amount = std::min(random_.yuan(5000, 150000), balance(s));
        Voucher v{"支付" + account(s).name + "货款", {}};
        v.dr(s, amount);
        v.cr("100201", amount);
        post(v, day());
    }
    void expense() {
        static const std::array<std::pair<const char*, const char*>, 4> kinds = {{
            {"660203", "报销办公费"}, {"660204", "报销差旅费"}, {"660102", "支付广告费"}, {"660103", "支付运输费"}}};
        const auto& [code, summary] = kinds[random_.next() % kinds.size()];
        Fen amount = random_.yuan(200, 20000);
        Voucher v{summary, {}};
        v.dr(code, amount);
        // Amounts run from 20000 to 2000000 fen; under 200000 fen (2000 yuan) they leave cash, the
        // rest the bank.
        v.cr(amount < 200000 ? "1001" : "100201", amount);  // small amounts are paid in cash
        post(v, day());
    }
    void small_one() {
        Voucher v;
        switch (random_.between(0, 3)) {
            // Each credit copies the first line's amount; every draw is at least 10 yuan, so that
            // line exists.
            case 0: v = {"银行手续费", {}}; v.dr("660302", random_.yuan(10, 500)); v.cr("100201", v.lines[0].second); break;
            case 1: v = {"提取备用现金", {}}; v.dr("1001", random_.yuan(5000, 20000)); v.cr("100201", v.lines[0].second); break;
            case 2: v = {"职工预借差旅费", {}}; v.dr("122101", random_.yuan(1000, 5000)); v.cr("1001", v.lines[0].second); break;
            default: {
                const auto& s = pick(prepaid_);
                v = {"预付" + account(s).name + "材料款", {}};
                v.dr(s, random_.yuan(5000, 50000));
                v.cr("100201", v.lines[0].second);
            }
        }
        post(v, day());
    }

    void ordinary() {
        // Out of 12: sales 3, receipts 3, purchases 2, payments 1, expenses 2, small vouchers 1.
        switch (random_.between(0, 11)) {
            case 0: case 1: case 2: sale(); break;
            case 3: case 4: case 5: receipt(); break;
            case 6: case 7: purchase(); break;
            case 8: payment(); break;
            case 9: case 10: expense(); break;
            default: small_one();
        }
    }

    // Payroll paid at the start of each month, for the month before.
    void month_fixed_start() {
        // Cleared here so that month-end vouchers see only this month's postings, payroll
        // included.
        month_net_.clear();
        // 320000 yuan is also what month_fixed_end accrues and the opening of 221101, so wages
        // owed are paid down each month; 2% is withheld and paid on the 15th, 640000 fen of
        // 32000000.
        Fen payroll = 320000 * 100;
        Fen tax = payroll * 2 / 100;
        Voucher v{"发放上月工资", {}};
        v.dr("221101", payroll);
        v.cr("100201", payroll - tax);
        v.cr("222106", tax);
        post(v, 10);
        Voucher t{"缴纳上月个人所得税", {}};
        t.dr("222106", tax);
        t.cr("100201", tax);
        post(t, 15);
    }

    void month_fixed_end() {
        const int end = 31;
        Voucher wages{"计提本月工资", {}};
        // The three debits, 220000 + 40000 + 60000 yuan, match the single credit.
        wages.dr("5001", 220000 * 100);
        wages.dr("660101", 40000 * 100);
        wages.dr("660201", 60000 * 100);
        wages.cr("221101", 320000 * 100);
        post(wages, end);

        Voucher dep{"计提本月折旧", {}};
        dep.dr("5101", 38000 * 100);
        dep.dr("660202", 12000 * 100);
        dep.cr("1602", 50000 * 100);
        post(dep, end);

        if (options_.client) {
            transfer("摊销无形资产", "660205", "1702", 15000 * 100);
            Voucher entertainment{"报销业务招待费", {}};
            entertainment.dr("660206", random_.yuan(1000, 8000));
            entertainment.cr("100203", entertainment.lines[0].second);
            post(entertainment, day());
            if (month_ == 12) {
                transfer("计提坏账准备", "6702", "1231", random_.yuan(10000, 60000));
                transfer("计提存货跌价准备", "6701", "1471", random_.yuan(5000, 30000));
                transfer("计提固定资产减值准备", "6701", "1603", random_.yuan(10000, 50000));
                transfer("计提无形资产减值准备", "6701", "1703", random_.yuan(5000, 20000));
            }
        }

        Voucher use{"生产领用材料", {}};
        Fen steel = random_.yuan(60000, 120000), parts = random_.yuan(30000, 70000);
        use.dr("5001", steel + parts);
        use.cr("140301", steel);
        use.cr("140302", parts);
        post(use, end);

        // Overhead goes into 5001 first, then all of 5001's month net (wages, materials and
        // overhead) into stock; cost of sales then takes 70% of the month's revenue, which is a
        // credit and so negated: revenue of 1000000 fen gives 700000 fen.
        transfer("结转制造费用", "5001", "5101", month_net_["5101"]);
        transfer("完工产品入库", "1405", "5001", month_net_["5001"]);
        // Cost of sales at 70% of the month's revenue, no more than the stock.
        transfer("结转销售成本", "6401", "1405", std::min(-month_net_["6001"] * 70 / 100, balance("1405")));

        // The 10% debit is split 7% and the remainder, so the parts always add up: 1234 fen gives
        // 123 = 86 + 37.
        Fen output_vat = -month_net_["22210102"];
        Voucher surcharge{"计提城建税及教育费附加", {}};
        surcharge.dr("6403", output_vat * 10 / 100);
        surcharge.cr("222104", output_vat * 7 / 100);
        surcharge.cr("222105", output_vat * 10 / 100 - output_vat * 7 / 100);
        if (output_vat > 0) post(surcharge, end);

        // Interest is paid in months 3, 6, 9 and 12.
        if (month_ % 3 == 0) {
            Voucher interest{"支付短期借款利息", {}};
            interest.dr("660301", 13500 * 100);
            interest.cr("100201", 13500 * 100);
            post(interest, end);
        }
        if (month_ == 12) {
            // Months 1 to 11 are closed into 本年利润 already; December not yet.
            Fen profit = -year_net_["4103"];
            for (const auto& a : ledger_.accounts)
                if (a.leaf && a.code[0] == '6') profit -= month_net_[a.code];
            if (profit > 0) transfer("计提本年所得税", "6801", "222103", profit * 25 / 100);
        }
        // Closing comes last, after income tax, so every profit-and-loss posting of the month is
        // swept.
        close_month(end);
    }

    // Debit one account, credit another, when the amount is not zero.
    void transfer(const char* summary, const char* to, const char* from, Fen amount) {
        // A zero or negative amount posts nothing, e.g. cost of sales when stock has run out.
        if (amount <= 0) return;
        Voucher v{summary, {}};
        v.dr(to, amount);
        v.cr(from, amount);
        post(v, 31);
    }

    // Every profit-and-loss account is closed into 本年利润 at month end.
    void close_month(int end) {
        // Costs are debit-side with positive nets and are credited out; income nets are negative
        // and are debited out by their negation.
        Voucher income{"结转本月收入", {}}, costs{"结转本月成本费用", {}};
        Fen income_total = 0, cost_total = 0;
        for (const auto& a : ledger_.accounts) {
            if (!a.leaf || a.code[0] != '6') continue;
            Fen net = month_net_[a.code];
            if (net == 0) continue;
            if (a.debit_side) {
                costs.cr(a.code, net);
                cost_total += net;
            } else {
                income.dr(a.code, -net);
                income_total += -net;
            }
        }
        income.cr("4103", income_total);
        costs.dr("4103", cost_total);
        // The 4103 debit was appended last; rotating the reversed range moves it to the front of
        // the costs voucher.
        std::rotate(costs.lines.rbegin(), costs.lines.rbegin() + 1, costs.lines.rend());
        // Without the guard a voucher holding only the dropped zero total would have no lines and
        // post would throw.
        if (income_total) post(income, end);
        if (cost_total) post(costs, end);
    }

    // Vouchers are numbered in the order of their dates within the month, as
    // the books number them; the lines of one voucher share its date.
    void number_in_date_order(std::size_t month_start) {
        auto first = ledger_.lines.begin() + std::ptrdiff_t(month_start);
        // A stable sort keeps posting order within a day, so one voucher's lines, which share a
        // date, stay together.
        std::stable_sort(first, ledger_.lines.end(),
                         [](const VoucherLine& a, const VoucherLine& b) { return a.date < b.date; });
        // Maps each provisional number to its final one; per_kind counts each kind apart, so 收, 转,
        // 收 become 收-0001, 转-0001, 收-0002 for a seed of 2 mod 3.
        std::map<std::string, std::string> renumbered;
        std::map<std::string, long long> per_kind;
        for (auto it = first; it != ledger_.lines.end(); ++it) {
            auto [pos, added] = renumbered.try_emplace(it->number, "");
            if (added) pos->second = voucher_number(it->type, ++per_kind[it->type]);
            it->number = pos->second;
        }
    }

    // Four vouchers and no month-end closing, so compact books have no accruals or closing
    // entries.
    void compact_month() {
        sale();
        receipt();
        purchase();
        expense();
    }

    // Line amounts go onto the leaves they were posted to; parents get theirs only by the roll-up
    // below.
    void totals() {
        for (const auto& line : ledger_.lines) {
            Account& a = account(line.code);
            a.debit += line.debit;
            a.credit += line.credit;
        }
        // Parents carry the sums of their leaves (a parent's code begins its
        // children's); the chart keeps one side per first-level account, so
        // the signed sums add up.
        for (const auto& leaf : ledger_.accounts) {
            if (!leaf.leaf) continue;
            // Every proper prefix that is an account takes the leaf's amounts: "22210101" adds
            // into "222101" and "2221", and "1122.0001" into "1122".
            for (std::size_t n = 1; n < leaf.code.size(); ++n) {
                auto parent = index_.find(leaf.code.substr(0, n));
                if (parent == index_.end()) continue;
                Account& p = ledger_.accounts[parent->second];
                p.opening += leaf.opening;
                p.debit += leaf.debit;
                p.credit += leaf.credit;
            }
        }
    }

    // Keeps the leaves the vouchers touch and their parents.
    void keep_touched() {
        std::set<std::string> used;
        for (const auto& line : ledger_.lines) used.insert(line.code);
        // An account stays when its code begins some posted code, which keeps the posted leaves
        // and all their parents.
        std::erase_if(ledger_.accounts, [&](const Account& a) {
            return std::none_of(used.begin(), used.end(), [&](const std::string& code) { return code.starts_with(a.code); });
        });
        reindex();
    }

    Options options_;
    Random random_;
    Ledger ledger_;
    // Code to position in accounts; must be rebuilt after any sort or removal.
    std::map<std::string, std::size_t> index_;
    std::vector<std::string> customers_, suppliers_, prepaid_;
    std::map<std::string, Fen> month_net_, year_net_;  // debit minus credit
    std::size_t item_width_ = 4;
    int month_ = 1;
    // Vouchers posted so far this month, reset by run each month.
    int number_ = 0;
};

}  // namespace

// Each call builds fresh Books from the options, so equal options give equal ledgers.
Ledger make_ledger(const Options& options) { return Books(options).run(); }

}  // namespace demo
