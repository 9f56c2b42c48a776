#pragma once
// The working parts of the formula evaluator, shared by the files that
// hold it: what an expression gives (a value, references or an array),
// the evaluator that walks a formula's tree, and the table of functions.
// Only the evaluator's own files include it.

#include "xl/formula.h"
#include "xl/formula_values.h"
#include "xl/model_ops.h"

#include <memory>

namespace xl::formula {

// --- operands -------------------------------------------------------------------

// A block of values made by an operator over arrays (an array formula's,
// SUMPRODUCT's arguments). Open: rows past the end are empty (a whole
// column bounded by its last stored row). A single row spreads down and a
// single column across, as the spreadsheet pairs them with larger arrays.
struct Matrix {
    int rows = 0;
    int columns = 0;
    bool open = false;
    std::vector<Value> cells;
    bool single() const { return rows == 1 && columns == 1 && !open; }
    // The element that stands at (r, c) of a larger array; none where this
    // one ends before it (blank past an open end).
    const Value* at(int r, int c) const {
        static const Value blank;
        if (rows == 1 && !open) r = 0;
        if (columns == 1) c = 0;
        if (c >= columns) return nullptr;
        if (r < rows) return &cells[std::size_t(r) * columns + c];
        return open ? &blank : nullptr;
    }
};

// What an expression gives: a value, a reference, a union of references
// ("(A1,B2)"), or an array.
struct Operand {
    Value value;
    std::optional<Area> area;
    std::shared_ptr<const Matrix> array;
    std::vector<Area> areas;  // a union: two or more areas
    static Operand of(Value v) { return {std::move(v), std::nullopt, nullptr, {}}; }
    static Operand error(std::string_view e) { return of(Value::of_error(std::string(e))); }
    static Operand reference(Area a) { return {{}, std::move(a), nullptr, {}}; }
    static Operand of_array(std::shared_ptr<const Matrix> m) { return {{}, std::nullopt, std::move(m), {}}; }
    // More than one value: a reference to a block, a union or an array.
    bool many() const { return area || array || !areas.empty(); }
};

inline Value number(double n) { return Value::of_number(n); }

// The extent of an area that can hold stored cells: whole rows and columns
// end at the sheet's last row and column.
RangeRef extent(const Area& a);

class Evaluator;
using Function = Operand (*)(Evaluator&, const Node&);

struct FunctionEntry {
    std::string_view name;
    Function function;
    std::size_t min_args;
    std::size_t max_args;
    // Its arguments are single values: in an array formula, arrays given
    // to it are worked element by element (LEN(A1:A3) is three lengths).
    bool elementwise = false;
};

const FunctionEntry* find_function(std::string_view name);

// --- the evaluator ---------------------------------------------------------------

class Evaluator {
public:
    // array: the formula is an array formula, its operators and functions
    // work on whole arrays.
    Evaluator(const Place& place, bool array) : place_(place), array_mode_(array) {}

    Operand eval(const Node& n);

    // --- cells
    Value cell(Worksheet& sheet, int row, int column);

    // f(row offset, column offset, value) for every stored cell of the
    // area, row by row.
    template <typename F>
    void each(const Area& a, F f) {
        auto r = extent(a);
        for_stored(a.sheet->data(), r, [&](RowData& row, Cell& c) {
            if (c.kind == CellKind::empty && !c.formula) return;
            int index = row.index, column = c.column;
            auto value = cell(*a.sheet, index, column);
            f(index - r.first.row, column - r.first.column, value);
        });
    }

    // f(value) for every value the operand holds when it holds many: the
    // stored cells of its areas, the elements of its array. False for a
    // single value, which f is not given.
    template <typename F>
    bool each_held(const Operand& o, F f) {
        if (o.array) {
            for (auto& v : o.array->cells) f(v);
            return true;
        }
        if (o.area) each(*o.area, [&](int, int, const Value& v) { f(v); });
        for (auto& a : o.areas) each(a, [&](int, int, const Value& v) { f(v); });
        return o.many();
    }

    // The one value an operand stands for in a cell: a block gives the
    // cell in the formula's row or column, an array its first element.
    Value scalar(const Operand& o);
    // The operand as an array (a union has none: #VALUE!).
    std::shared_ptr<const Matrix> matrix(const Operand& o);
    // An array of the shape the arrays make together (the most rows and
    // columns), each element f(the elements at its place), or #N/A where
    // one of them ends before it.
    template <typename F>
    Operand combined(const std::vector<std::shared_ptr<const Matrix>>& arrays, F f);

    // Arguments evaluated as arrays (SUMPRODUCT's).
    Operand array_argument(const Node& n);

    // --- typed arguments: a failure throws
    Value value(const Node& n);
    double number_arg(const Node& n) { return to_number(value(n)); }
    std::string text_arg(const Node& n) { return to_text(value(n)); }
    bool boolean_arg(const Node& n) { return to_boolean(value(n)); }
    Area area_arg(const Node& n);

    const Place& place() const { return place_; }

private:
    Worksheet* resolve(const Node& reference);
    Value intersect(const Area& a);
    Operand unary(const Node& n);
    Operand binary(const Node& n);
    static Value apply(const std::string& op, const Value& a, const Value& b);
    Operand name(const std::string& text);
    Operand call(const Node& n);
    Operand elementwise_call(const FunctionEntry& entry, const Node& n);

    const Place& place_;
    bool array_mode_ = false;
    int depth_ = 0;
};

template <typename F>
Operand Evaluator::combined(const std::vector<std::shared_ptr<const Matrix>>& arrays, F f) {
    auto m = std::make_shared<Matrix>();
    bool larger = false, open = true;  // some array holds more than one value; all those are open
    for (auto& a : arrays) {
        m->rows = std::max(m->rows, a->rows);
        m->columns = std::max(m->columns, a->columns);
        if (a->single()) continue;
        larger = true;
        open = open && a->open;
    }
    m->open = larger && open;
    m->cells.reserve(std::size_t(m->rows) * m->columns);
    std::vector<const Value*> elements(arrays.size());
    for (int r = 0; r < m->rows; ++r)
        for (int c = 0; c < m->columns; ++c) {
            bool all = true;
            for (std::size_t i = 0; i < arrays.size(); ++i) all = (elements[i] = arrays[i]->at(r, c)) && all;
            m->cells.push_back(all ? f(elements) : Value::of_error(std::string(not_available)));
        }
    return Operand::of_array(std::move(m));
}

// The functions of formula_criteria.cpp: criteria and lookups.
Operand fn_sumif(Evaluator& e, const Node& call);
Operand fn_countif(Evaluator& e, const Node& call);
Operand fn_sumifs(Evaluator& e, const Node& call);
Operand fn_countifs(Evaluator& e, const Node& call);
Operand fn_sumproduct(Evaluator& e, const Node& call);
Operand fn_vlookup(Evaluator& e, const Node& call);
Operand fn_hlookup(Evaluator& e, const Node& call);
Operand fn_match(Evaluator& e, const Node& call);
Operand fn_index(Evaluator& e, const Node& call);

}  // namespace xl::formula
