#pragma once
// The formula language the workbooks use: text is read into a small tree
// (formula_parser.cpp), and the tree is worked out into a value
// (formula_eval.cpp) against the workbook's cells.

#include "xl/xl.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xl::formula {

// The error values a formula can give.
inline constexpr std::string_view div_zero = "#DIV/0!";
inline constexpr std::string_view bad_value = "#VALUE!";
inline constexpr std::string_view bad_ref = "#REF!";
inline constexpr std::string_view bad_name = "#NAME?";
inline constexpr std::string_view not_available = "#N/A";
inline constexpr std::string_view bad_number = "#NUM!";
// The intersection of references that have no cell in common.
inline constexpr std::string_view no_intersection = "#NULL!";
// Every error value, as formulas and criteria write them.
inline constexpr std::array<std::string_view, 7> error_values = {no_intersection, div_zero, bad_value, bad_ref,
                                                                 bad_name,        bad_number, not_available};
// What every cell of a circular chain of formulas shows.
inline constexpr std::string_view circular = bad_ref;

struct Node {
    enum class Kind {
        number,     // number
        text,       // text
        boolean,    // number 0/1
        error,      // text: the error value
        reference,  // sheet (empty: the formula's own), range; text "#REF!" once the sheet is known missing
        name,       // text: a defined name
        negate,     // args[0]
        percent,    // args[0]
        binary,     // text: the operator; args[0], args[1]. The reference operators
                    // are ":" (the block spanning both), " " (the cells both hold)
                    // and "," (both: a union, written in parentheses)
        call,       // text: the function, upper case; args
        missing,    // an argument left out: f(a,,b)
        external    // the whole formula: it reads another workbook ([1]Sheet1!A1)
    };
    Kind kind = Kind::missing;
    double number = 0;
    std::string text;
    std::string sheet;
    bool qualified = false;  // the reference names its sheet
    RangeRef range;
    std::vector<Node> args;
};

// The tree of a formula ("=A1+1", or without the "="); nullopt when the
// text is not a formula the language can read.
std::optional<Node> parse(std::string_view formula);

// A block of cells a formula refers to, on a sheet of the workbook.
struct Area {
    Worksheet* sheet = nullptr;
    RangeRef range;
};

// Every block of cells the formula reads, defined names followed; a
// reference to a sheet that does not exist is left out.
std::vector<Area> precedents(const Node& formula, Workbook& book, Worksheet& host);

// What formulas learn about blocks of cells while no cell changes: where
// each value stands in a SUMIF range, so that a SUMIF over a whole column
// in every row reads the column once.
class Indexes {
public:
    Indexes();
    ~Indexes();
    void clear();
    struct Store;
    Store& store() { return *store_; }

private:
    std::unique_ptr<Store> store_;
};

// Where a formula is worked out.
struct Place {
    Workbook& book;
    Worksheet& sheet;
    int row = 1;
    int column = 1;
    // Called before a formula cell's value is read: brings it up to date.
    // False when the cell is waiting on this very formula (a cycle).
    std::function<bool(Worksheet&, int row, int column)> refresh;
    Indexes& indexes;
};

// The formula's value in its cell: a number, text, boolean or error
// (never empty; a reference to an empty cell gives 0).
Value evaluate(const Node& formula, const Place& place);

// An array formula's values over its block of cells (rows x columns, from
// the formula's own cell), row by row. Its operators and functions work on
// whole arrays; the result spreads over the block as the spreadsheet
// spreads it: a single value into every cell, a single row down, a single
// column across, and #N/A past the end of a larger one.
std::vector<Value> evaluate_array(const Node& formula, const Place& place, int rows, int columns);

}  // namespace xl::formula
