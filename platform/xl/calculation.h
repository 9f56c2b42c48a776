#pragma once
// Keeping a workbook's formula values up to date. The formulas and the
// blocks of cells they read form a graph, built when a formula's value is
// first wanted; a change to cells marks the formulas that read them (and
// theirs in turn) as due, and a due formula is worked out when its value
// is read or the workbook saved. Its value is kept in the cell as the
// file's cached value. Rows, columns or sheets that move drop the graph.

#include "xl/xl.h"

#include <memory>

namespace xl {

class Calculation {
public:
    explicit Calculation(Workbook& book);
    ~Calculation();
    Calculation(const Calculation&) = delete;
    Calculation& operator=(const Calculation&) = delete;

    // The values or formulas of a block changed.
    void cells_changed(Worksheet& sheet, const RangeRef& block);
    // Sheets added, removed or renamed, rows or columns moved.
    void structure_changed();
    // The formula cells of the block worked out where due.
    void refresh(Worksheet& sheet, const RangeRef& block);
    // Every formula of the workbook worked out where due.
    void refresh_all();

private:
    struct Graph;
    Graph& graph();
    Workbook& book_;
    std::unique_ptr<Graph> graph_;  // none until a value is wanted, and after a structural change
};

}  // namespace xl
