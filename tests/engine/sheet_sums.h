/*
 * Computes the value a spreadsheet would show for a cell by parsing its formula with a small
 * recursive-descent parser. Evaluator::cell returns a cell's stored value as a number, or runs a
 * Parser over its formula. Parser::expression folds terms joined by + and -. Parser::term reads
 * signs, parentheses, functions, numbers and cell references, and calls back into Evaluator::cell
 * so that referenced formulas are computed in turn. Syntax it cannot read becomes a non-fatal test
 * failure.
 */
#pragma once
// The value of the few formulas our papers and the trial balance hold,
// computed from the sheet's filled cells: + and - of terms, where a term is
// a number, a cell, SUM(range), ROUND(expression, digits) or
// SUMIF(range, "word", range). Enough to read a total the way a spreadsheet
// shows it; anything else fails the test that asks.

#include "xl/address.h"
#include "xl/xl.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <exception>
#include <string>
#include <string_view>

namespace sheet_sums {

class Evaluator {
public:
    explicit Evaluator(xl::Worksheet& sheet) : sheet_(sheet) {}

    // The shown value of a cell: its number, or its formula computed.
    double cell(int row, int column) {
        const xl::Range c = sheet_.cells(row, column);
        if (!c.has_formula()) return number(c.value());
        const std::string formula = c.formula();
        // Parsing starts at index 1, past the formula's leading '='.
        Parser p{*this, formula, 1};
        const double value = p.expression();
        // Unread characters mean part of the formula was not understood; the failure is non-fatal,
        // so the partial value is still returned.
        EXPECT_EQ(p.at, formula.size()) << "formula not understood: " << formula;
        return value;
    }
    double cell(std::string_view address) {
        const xl::CellRef ref = xl::parse_cell(address);
        return cell(ref.row, ref.column);
    }

private:
    // Text converts by std::stod, which reads a leading number and ignores the rest, so "12 kg"
    // gives 12; a value neither numeric nor text counts as 0.
    static double number(const xl::Value& v) {
        if (v.is_numeric()) return v.number;
        if (!v.is_text()) return 0;
        try {
            return std::stod(v.text);
        } catch (const std::exception&) {
            return 0;  // a caption counts nothing, as in a spreadsheet
        }
    }

    struct Parser {
        Evaluator& owner;
        std::string_view text;
        std::size_t at;

        void blanks() {
            while (at < text.size() && text[at] == ' ') ++at;
        }
        bool take(char c) {
            blanks();
            if (at < text.size() && text[at] == c) {
                ++at;
                return true;
            }
            return false;
        }
        double expression() {
            double value = term();
            for (;;) {
                if (take('+')) value += term();
                else if (take('-')) value -= term();
                else return value;
            }
        }
        std::string word() {
            blanks();
            const std::size_t start = at;
            // One word covers a whole number like 12.5, a reference like $D$8 or a range like
            // C7:C9.
            while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '$' ||
                                        text[at] == '.' || text[at] == ':'))
                ++at;
            return std::string(text.substr(start, at - start));
        }
        std::string quoted() {
            blanks();
            EXPECT_TRUE(take('"'));
            const std::size_t end = text.find('"', at);
            std::string s(text.substr(at, end - at));
            at = end + 1;
            return s;
        }
        double term() {
            // Unary minus recurses, so --5 reads as 5.
            if (take('-')) return -term();
            if (take('(')) {
                const double v = expression();
                EXPECT_TRUE(take(')'));
                return v;
            }
            const std::string w = word();
            std::string upper;
            for (char c : w) upper += char(std::toupper(static_cast<unsigned char>(c)));
            if (upper == "SUM" && take('(')) {
                const xl::RangeRef r = xl::parse_range(word());
                EXPECT_TRUE(take(')'));
                double sum = 0;
                for (int row = r.first.row; row <= r.last.row; ++row)
                    for (int column = r.first.column; column <= r.last.column; ++column) sum += owner.cell(row, column);
                return sum;
            }
            if (upper == "ROUND" && take('(')) {
                const double v = expression();
                EXPECT_TRUE(take(','));
                const double digits = expression();
                EXPECT_TRUE(take(')'));
                // Negative digits round to tens: ROUND(1234,-2) scales by 0.01 to 12.34, rounds to
                // 12 and gives 1200.
                const double scale = std::pow(10.0, digits);
                return std::round(v * scale) / scale;
            }
            if (upper == "SUMIF" && take('(')) {
                const xl::RangeRef keys = xl::parse_range(word());
                EXPECT_TRUE(take(','));
                const std::string key = quoted();
                EXPECT_TRUE(take(','));
                const xl::RangeRef amounts = xl::parse_range(word());
                EXPECT_TRUE(take(')'));
                double sum = 0;
                // Only the first column of each range is read, row i of the keys paired with row i
                // of the amounts. SUMIF(C7:C9,"借",I7:I9) adds I7 to I9 where column C's text is
                // exactly 借.
                for (int i = 0; i < keys.rows(); ++i)
                    if (owner.sheet_.cells(keys.first.row + i, keys.first.column).value().to_string() == key)
                        sum += owner.cell(amounts.first.row + i, amounts.first.column);
                return sum;
            }
            // A word starting with a digit is a number; any other word is taken as a cell address.
            if (!w.empty() && std::isdigit(static_cast<unsigned char>(w[0]))) return std::stod(w);
            if (!w.empty()) return owner.cell(w);
            ADD_FAILURE() << "formula not understood: " << text;
            // Jumping to the end stops every enclosing loop, and the check in cell then passes
            // because this failure is already recorded.
            at = text.size();
            return 0;
        }
    };

    // Held by reference, so the worksheet must outlive the evaluator.
    xl::Worksheet& sheet_;
};

}  // namespace sheet_sums
