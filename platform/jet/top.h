#pragma once
// Jet's SELECT TOP n for rows ranked in a program: the rows a statement
// "SELECT TOP n ... ORDER BY key" keeps. The statements get the same rule
// from the translator (translate.cpp); tests/jet ties the two together.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

namespace jet {

// The first n rows by `less` and every further row tied with the n-th
// (neither ranks before the other), in rank order; tied rows keep the order
// they came in (the table's). TOP 0 keeps no row. The rows are never all
// sorted: only those that rank no later than the n-th.
template <class Row, class Less>
std::vector<Row> top_with_ties(std::vector<Row> rows, std::size_t n, Less less) {
    if (n == 0) return {};
    if (rows.size() > n) {
        std::vector<std::size_t> order(rows.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        const auto nth = order.begin() + static_cast<std::ptrdiff_t>(n - 1);
        std::nth_element(order.begin(), nth, order.end(),
                         [&](std::size_t a, std::size_t b) { return less(rows[a], rows[b]); });
        const Row last = rows[*nth];
        // Fewer than n rows rank before the n-th: every row left is kept.
        std::erase_if(rows, [&](const Row& row) { return less(last, row); });
    }
    std::stable_sort(rows.begin(), rows.end(), less);
    return rows;
}

}  // namespace jet
