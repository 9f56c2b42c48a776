#pragma once
// The value rules formulas share: how a value is read as a number, text or
// boolean, how two values compare, and the criteria of SUMIF and COUNTIF.

#include "xl/xl.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xl::formula {

// A value that cannot be read as what is needed, or an error value met
// where a plain one was needed: it becomes the result of the function or
// operator at hand.
struct Failure {
    std::string error;
};
[[noreturn]] void fail(std::string_view error);

// The number a text shows, read as typing reads it ("1,000", "(300.00)",
// "12%", "2024-01-15", "10:30"); nullopt for other texts.
std::optional<double> number_in_text(std::string_view text);
// Empty is 0, booleans 0/1, a text holding a number that number; errors
// and other texts fail.
double to_number(const Value& value);
// Numbers in general form (15 significant digits), TRUE/FALSE, empty "".
std::string to_text(const Value& value);
// Numbers other than 0 and the texts TRUE/FALSE (any case).
bool to_boolean(const Value& value);
// -1, 0, 1: numbers before texts before booleans; texts without regard to
// case; an empty value as the other side's kind would hold it (0, "", FALSE).
int compare(const Value& a, const Value& b);
// Equal as the spreadsheet sees figures: the last bits of binary noise
// (0.1 + 0.2 against 0.3) do not count.
bool about_equal(double a, double b);

// A figure that is a short decimal but for the binary noise of the sums
// that made it (16144729.940000001) as that decimal; others as they are.
double snapped(double x);

// A total of many figures with the rounding error of each addition carried
// along (Neumaier), so that a column of amounts in cents adds up to the
// cents; a total that is only the binary noise of its figures is 0.
class Sum {
public:
    void add(double x);
    double total() const;

private:
    double sum_ = 0;
    double carried_ = 0;
    double largest_ = 0;
};

// A criterion as SUMIF and COUNTIF read one: a value, or text such as
// "借", ">0", "<>", "<=100", "=", "A*" (wildcards * and ?, ~ escapes them),
// "#N/A" (the cells holding that error), ">=2024-01-01" (the operand read
// as typing reads it; a text cell never takes part in an order).
class Criterion {
public:
    static Criterion of(const Value& criterion);
    // Equal to the value (MATCH and VLOOKUP's exact search): a number only
    // takes numbers; text takes wildcards.
    static Criterion exactly(const Value& value);
    bool matches(const Value& cell) const;
    // For a criterion that takes the cells equal to one value (no order, no
    // wildcard, not blank): the key those cells carry (an exact criterion
    // takes only some of them); nullopt otherwise.
    std::optional<std::string> key() const;
    // The keys of a cell: one for each such criterion that takes it.
    static std::vector<std::string> cell_keys(const Value& cell);

private:
    enum class Op { eq, ne, lt, le, gt, ge };
    bool equal(const Value& cell) const;
    Op op_ = Op::eq;
    Value operand_;
    bool wildcard_ = false;
    bool number_text_ = true;  // a text holding the number counts as the number
    bool empty_text_blank_ = false;  // a cell of empty text counts as blank
};

}  // namespace xl::formula
