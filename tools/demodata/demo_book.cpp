// The input sheets as the sheet builders lay them out: headers in row 1
// coloured 15769326, column widths as given; data from row 2.

#include <algorithm>

#include "demo_ledger.h"
#include "xl/xl.h"

namespace demo {
namespace {

// One sheet's layout; lay_out reads headers and widths by the same index, so widths needs at least
// as many entries as headers, and the three layouts below have equal counts.
struct Layout {
    const char* sheet;
    std::vector<const char*> headers;
    std::vector<double> widths;
};

const Layout seven = {"科目表样7列",
                      {"代码", "科目名称", "借贷方向", "期初", "借方发生", "贷方发生", "期末"},
                      {10, 25, 8, 16, 16, 16, 16}};
const Layout nine = {"科目表样9列",
                     {"代码", "科目名称", "借贷方向", "期初借方", "期初贷方", "借方发生", "贷方发生", "期末借方", "期末贷方"},
                     {10, 25, 8, 16, 16, 16, 16, 16, 16}};
const Layout vouchers = {"凭证表",
                         {"日期", "凭证类型", "凭证号", "摘要", "科目代码", "科目名称", "借方", "贷方", "对方科目"},
                         {10, 7, 7, 25, 12, 12, 12, 12, 23}};

constexpr std::int32_t header_color = 15769326;
// Rows go to the sheet in blocks of at most this many, so 45000 rows are written as 20000, 20000
// and 5000 rows starting at sheet rows 2, 20002 and 40002.
constexpr int rows_per_block = 20000;

// Names the sheet, writes each header into row 1 with its column width, then colours the whole
// header range from column 1 to n in one call.
void lay_out(xl::Worksheet& sheet, const Layout& layout) {
    sheet.set_name(layout.sheet);
    int n = int(layout.headers.size());
    for (int c = 1; c <= n; ++c) {
        sheet.cells(1, c).set_value(xl::Value::of_text(layout.headers[c - 1]));
        sheet.columns(c).set_column_width(layout.widths[c - 1]);
    }
    sheet.range(sheet.cells(1, 1), sheet.cells(1, n)).set_interior_color(header_color);
}

// Fen are hundredths of a yuan, so 123456 fen is written as the number 1234.56.
xl::Value money(Fen fen) { return xl::Value::of_number(double(fen) / 100); }
xl::Value text(const std::string& s) { return xl::Value::of_text(s); }

// Writes rows 2 onwards in blocks, each row made by fill(row, index).
template <class Fill>
void write_rows(xl::Worksheet& sheet, std::size_t count, int columns, Fill fill) {
    // start counts ledger items from 0; the block lands at sheet row start + 2 because row 1 holds
    // the headers, and block row r holds item start + r - 1.
    for (std::size_t start = 0; start < count; start += rows_per_block) {
        int n = int(std::min<std::size_t>(rows_per_block, count - start));
        xl::Block block(n, columns);
        for (int r = 1; r <= n; ++r) fill(block, r, start + std::size_t(r - 1));
        sheet.cells(int(start) + 2, 1).set_values(block);
    }
}

// Debit and credit columns of a balance signed by the normal side.
std::pair<Fen, Fen> split(const Account& a, Fen balance) {
    // The balance is first made debit-positive; a credit-side account with 500 gives debit -500
    // and so {0, 500}, while one with -200 (a debit balance) gives {200, 0}.
    Fen debit = a.debit_side ? balance : -balance;
    return debit >= 0 ? std::pair<Fen, Fen>{debit, 0} : std::pair<Fen, Fen>{0, -debit};
}

}  // namespace

// One row per account, with opening and closing each in a single column signed by the account's
// normal side.
void fill_seven_column(const Ledger& ledger, xl::Worksheet& sheet) {
    lay_out(sheet, seven);
    write_rows(sheet, ledger.accounts.size(), 7, [&](xl::Block& b, int r, std::size_t i) {
        const Account& a = ledger.accounts[i];
        b.at(r, 1) = text(a.code);
        b.at(r, 2) = text(a.name);
        b.at(r, 3) = text(a.side());
        b.at(r, 4) = money(a.opening);
        b.at(r, 5) = money(a.debit);
        b.at(r, 6) = money(a.credit);
        b.at(r, 7) = money(a.closing());
    });
}

// Same rows as the seven-column sheet, but opening and closing are each split into a debit and a
// credit column by split.
void fill_nine_column(const Ledger& ledger, xl::Worksheet& sheet) {
    lay_out(sheet, nine);
    write_rows(sheet, ledger.accounts.size(), 9, [&](xl::Block& b, int r, std::size_t i) {
        const Account& a = ledger.accounts[i];
        auto [open_dr, open_cr] = split(a, a.opening);
        auto [close_dr, close_cr] = split(a, a.closing());
        b.at(r, 1) = text(a.code);
        b.at(r, 2) = text(a.name);
        b.at(r, 3) = text(a.side());
        b.at(r, 4) = money(open_dr);
        b.at(r, 5) = money(open_cr);
        b.at(r, 6) = money(a.debit);
        b.at(r, 7) = money(a.credit);
        b.at(r, 8) = money(close_dr);
        b.at(r, 9) = money(close_cr);
    });
}

// One row per voucher line rather than per voucher, with the date written as a date value.
void fill_vouchers(const Ledger& ledger, xl::Worksheet& sheet) {
    lay_out(sheet, vouchers);
    write_rows(sheet, ledger.lines.size(), 9, [&](xl::Block& b, int r, std::size_t i) {
        const VoucherLine& v = ledger.lines[i];
        b.at(r, 1) = xl::Value::of_date(v.date);
        b.at(r, 2) = text(v.type);
        b.at(r, 3) = text(v.number);
        b.at(r, 4) = text(v.summary);
        b.at(r, 5) = text(v.code);
        b.at(r, 6) = text(v.name);
        b.at(r, 7) = money(v.debit);
        b.at(r, 8) = money(v.credit);
        b.at(r, 9) = text(v.counter);
    });
}

// Sheet order ends up as seven-column, nine-column, then vouchers, since each new sheet is added
// after the one before; the first sheet is activated before saving so the file opens on it.
void write_workbook(const Ledger& ledger, const std::filesystem::path& file) {
    xl::Application app;
    xl::Workbook& book = app.workbooks().add();
    xl::Worksheet& first = book.sheets().item(1);
    fill_seven_column(ledger, first);
    fill_nine_column(ledger, book.sheets().add_after(first));
    fill_vouchers(ledger, book.sheets().add_after(book.sheets().item(2)));
    first.activate();
    book.save_as(file);
    book.close();
}

}  // namespace demo
