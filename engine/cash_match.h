#pragma once
// Pairing the lines of one cash voucher with its cash lines by amount, in
// memory: a cash receipt (debit) looks for the credits that explain it, a
// cash payment (credit) for the debits; what is left is settled by totals
// and, when a cash line still stands alone, by balancing the rest of the
// voucher. Each line's result is its match mark, written to 凭证表.fitnum by
// the cash-flow window:
//   "OK" + k          paired with the cash line at position k
//   "OK借方"          a cash receipt total and its one credit
//   "OK贷方"          a cash payment total and its one debit
//   "OK其他合计借方"  the non-cash debits and their one cash credit
//   "OK其他合计贷方"  the non-cash credits and their one cash debit
//   "OK挤平数据"      the rest of a voucher whose cash could not be paired
// An empty result means the line is unpaired.
//
// Positions are 1-based, as the marks show them.

#include <array>
#include <cstdint>
#include <string>

namespace engine {

// One voucher line.
struct pzrec {
    std::string key;     // 全凭证号
    double debit = 0;    // 借方
    double credit = 0;   // 贷方
    bool cash = false;   // 现金否
    std::string spare;   // always empty
    std::string result;  // the match mark, empty while unpaired
    std::int32_t id = 0; // 凭证表.ID
};

// a and b are equal to the cent: 100 × (a − b) rounds (halves to even) to 0.
bool equal_to_cent(double a, double b);
// 100 × a and 100 × b, each rounded (halves to even), are equal.
bool equal_in_cents(double a, double b);

// The lines of one voucher, at most kMaxLines.
class CashLines {
public:
    static constexpr int kMaxLines = 500;

    // Empties every position (texts empty, amounts 0, cash false).
    void cleararr();
    // Stores the line at the next position; false (nothing stored) when the
    // voucher already holds kMaxLines lines.
    bool add(const pzrec& line);

    // The number of lines stored, and the line at a position 1..size().
    int size() const { return size_; }
    const pzrec& at(int position) const { return lines_[position - 1]; }

    // Matches the voucher: every cash line takes its turn (loOKfordf for a
    // non-zero debit, else loOKforjf), then loOKforother.
    void calcfit();
    // Cash line k received a: pairs it with credits (single line, backward
    // run, forward run, run from the start).
    void loOKfordf(int k, double a);
    // Cash line k paid a: the same with debits.
    void loOKforjf(int k, double a);
    // The rest of the voucher, by totals, then "OK挤平数据".
    void loOKforother();

private:
    using Amount = double pzrec::*;
    using Equal = bool (*)(double, double);

    pzrec& line(int position) { return lines_[position - 1]; }
    bool unpaired(int position) const { return at(position).result.empty(); }
    // The four steps for cash line k with amount a against the lines'
    // counterpart amounts; single and backward tell how those two steps
    // compare.
    void pair_cash_line(int k, double a, Amount counterpart, Equal single, Equal backward);
    // Marks the unpaired lines first..last whose counterpart amount is not
    // 0, then k.
    void mark_run(int k, int first, int last, Amount counterpart);
    // One phase of the rest of the voucher: the total of the unpaired lines
    // of one kind (cash or not) on one side; the first unpaired line of
    // the partner kind (any line when partner_cash_only is false) whose
    // other side equals it to the cent gets the mark, and so do the lines
    // that made the total.
    void settle_total(bool cash, Amount side, Amount other, bool partner_cash_only, const char* mark);

    std::array<pzrec, kMaxLines> lines_{};
    int size_ = 0;
};

}  // namespace engine
