/*
 * Pairs the lines of one voucher in memory: calcfit sends each cash line through pair_cash_line,
 * which tries four steps in turn: one line of the same amount, a backward running sum, a forward
 * run from the cash line, and a run from the voucher's start. loOKforother then settles what is
 * left by totals. The only shared state is each line's result text, and an empty result means
 * unpaired. Every step therefore skips lines an earlier step has marked, so the order of the cash
 * lines decides which one gets a contested line.
 */
#include "engine/cash_match.h"

#include <cmath>
#include <string>

namespace engine {

namespace {

// Rounds to the nearest whole number, halves to the even neighbour.
double round_even(double x) {
    const double r = std::round(x);  // halves away from zero
    // Corrects std::round's halves to the even neighbour: for 2.5, r is 3 and odd, giving 2; for
    // -2.5, r is -3, and subtracting -1 gives -2.
    if (std::fabs(x - std::trunc(x)) == 0.5 && std::fmod(r, 2.0) != 0) return r - std::copysign(1.0, x);
    return r;
}

bool exactly_equal(double a, double b) { return a == b; }

// The marks of the rest of the voucher.
constexpr const char* kDebitTotal = "OK借方";
constexpr const char* kCreditTotal = "OK贷方";
constexpr const char* kOtherDebitTotal = "OK其他合计借方";
constexpr const char* kOtherCreditTotal = "OK其他合计贷方";
constexpr const char* kBalanced = "OK挤平数据";

}  // namespace

// Rounds the difference, while equal_in_cents rounds each side first. For 0.014 and 0.006 the
// difference is 0.8 cents and rounds to 1, so they are not equal here, yet both sides round to 1
// cent there.
bool equal_to_cent(double a, double b) { return round_even(100 * (a - b)) == 0; }

bool equal_in_cents(double a, double b) { return round_even(100 * a) == round_even(100 * b); }

void CashLines::cleararr() {
    lines_.fill(pzrec{});
    size_ = 0;
}

bool CashLines::add(const pzrec& line) {
    // The line is refused at capacity, so a caller that ignores false silently drops it.
    if (size_ >= kMaxLines) return false;
    lines_[std::size_t(size_)] = line;
    ++size_;
    return true;
}

void CashLines::calcfit() {
    for (int k = 1; k <= size_; ++k) {
        const pzrec& cash = at(k);
        // A non-zero debit makes a receipt; any other cash line is treated as a payment of its
        // credit.
        if (!cash.cash) continue;
        if (cash.debit != 0)
            loOKfordf(k, cash.debit);
        else
            loOKforjf(k, cash.credit);
    }
    loOKforother();
}

// The two directions use different comparators for the single and backward steps; the forward
// steps always compare to the cent.
void CashLines::loOKfordf(int k, double a) { pair_cash_line(k, a, &pzrec::credit, equal_to_cent, exactly_equal); }

void CashLines::loOKforjf(int k, double a) { pair_cash_line(k, a, &pzrec::debit, equal_in_cents, equal_to_cent); }

void CashLines::mark_run(int k, int first, int last, Amount counterpart) {
    // For k = 3 every marked line gets "OK3"; lines in the run whose counterpart is 0 stay
    // unpaired.
    const std::string mark = "OK" + std::to_string(k);
    for (int j = first; j <= last; ++j)
        if (unpaired(j) && at(j).*counterpart != 0) line(j).result = mark;
    line(k).result = mark;
}

void CashLines::pair_cash_line(int k, double a, Amount counterpart, Equal single, Equal backward) {
    // Skips a cash line already marked by an earlier cash line's run.
    if (!unpaired(k)) return;
    // One line of the same amount.
    for (int i = 1; i <= size_; ++i)
        if (unpaired(i) && single(at(i).*counterpart, a)) {
            // The first unpaired line in position order wins, before or after k, including k
            // itself.
            line(i).result = "OK" + std::to_string(k);
            line(k).result = line(i).result;
            return;
        }
    // The lines before the cash line, nearest first.
    double s = 0;
    // For k = 4 with credits 30 at 3 and 70 at 2 and a = 100, the sum reaches 100 at i = 2, so
    // positions 2 to 4 are marked.
    for (int i = k; i >= 1; --i) {
        if (!unpaired(i)) continue;
        s += at(i).*counterpart;
        if (backward(s, a)) {
            mark_run(k, i, k, counterpart);
            return;
        }
    }
    // The lines from the cash line on, then from the voucher's start.
    for (const int start : {k, 1}) {
        s = 0;
        for (int i = start; i <= size_; ++i) {
            if (!unpaired(i)) continue;
            s += at(i).*counterpart;
            if (equal_to_cent(s, a)) {
                mark_run(k, start, i, counterpart);
                return;
            }
        }
    }
}

void CashLines::settle_total(bool cash, Amount side, Amount other, bool partner_cash_only, const char* mark) {
    double total = 0;
    for (int i = 1; i <= size_; ++i)
        if (unpaired(i) && at(i).cash == cash && at(i).*side != 0) total += at(i).*side;
    // An empty side marks nothing.
    if (total == 0) return;
    for (int i = 1; i <= size_; ++i) {
        if (!unpaired(i) || (partner_cash_only && !at(i).cash) || !equal_to_cent(at(i).*other, total)) continue;
        line(i).result = mark;
        for (int j = 1; j <= size_; ++j)
            if (unpaired(j) && at(j).cash == cash && at(j).*side != 0) line(j).result = mark;
        return;
    }
}

void CashLines::loOKforother() {
    // Cash totals go first; the non-cash totals then only find cash partners that those phases
    // left unmarked.
    settle_total(true, &pzrec::debit, &pzrec::credit, false, kDebitTotal);
    settle_total(true, &pzrec::credit, &pzrec::debit, false, kCreditTotal);
    settle_total(false, &pzrec::debit, &pzrec::credit, true, kOtherDebitTotal);
    settle_total(false, &pzrec::credit, &pzrec::debit, true, kOtherCreditTotal);
    bool cash_left = false;
    for (int i = 1; i <= size_; ++i) cash_left = cash_left || (at(i).cash && unpaired(i));
    // Lines stay unpaired unless a cash line is still unpaired, in which case every unpaired line
    // gets kBalanced.
    if (!cash_left) return;
    for (int i = 1; i <= size_; ++i)
        if (unpaired(i)) line(i).result = kBalanced;
}

}  // namespace engine
