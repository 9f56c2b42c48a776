#pragma once
// The working parts of the formula evaluator, shared by the files that
// hold it: what an expression gives (a value, a reference or an array),
// the evaluator that walks a formula's tree, and the table of functions.
// Only the evaluator's own files include it.

#include "xl/formula.h"
#include "xl/formula_values.h"
#include "xl/model_ops.h"

#include "text/text.h"

#include <memory>

namespace xl::formula {

// --- operands -------------------------------------------------------------------

// A block of values made by an operator over arrays (SUMPRODUCT's
// arguments). Open: rows past the end are empty (a whole column bounded
// by its last stored row).
struct Matrix {
    int rows = 0;
    int columns = 0;
    bool open = false;
    std::vector<Value> cells;
    const Value& at(int r, int c) const {
        static const Value none;
        if (rows == 1 && columns == 1) return cells[0];
        if (r >= rows || c >= columns) return none;
        return cells[std::size_t(r) * columns + c];
    }
};

// What an expression gives: a value, a reference, or an array.
struct Operand {
    Value value;
    std::optional<Area> area;
    std::shared_ptr<const Matrix> array;
    static Operand of(Value v) { return {std::move(v), std::nullopt, nullptr}; }
    static Operand error(std::string_view e) { return of(Value::of_error(std::string(e))); }
};

inline Value number(double n) { return Value::of_number(n); }

// The extent of an area that can hold stored cells: whole rows and columns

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
};

const FunctionEntry* find_function(std::string_view name);

// --- the evaluator ---------------------------------------------------------------

class Evaluator {
public:
    explicit Evaluator(const Place& place) : place_(place) {}

    Operand eval(const Node& n) {
        switch (n.kind) {
        case Node::Kind::number: return Operand::of(number(n.number));
        case Node::Kind::text: return Operand::of(Value::of_text(n.text));
        case Node::Kind::boolean: return Operand::of(Value::of_boolean(n.number != 0));
        case Node::Kind::error: return Operand::error(n.text);
        case Node::Kind::missing: return Operand::of({});
        case Node::Kind::external: return Operand::error(bad_ref);
        case Node::Kind::reference: {
            auto sheet = resolve(n);
            if (!sheet) return Operand::error(bad_ref);
            return {{}, Area{sheet, n.range}, nullptr};
        }
        case Node::Kind::name: return name(n.text);
        case Node::Kind::negate:
        case Node::Kind::percent: return unary(n);
        case Node::Kind::binary: return binary(n);
        case Node::Kind::call: return call(n);
        }
        return Operand::error(bad_value);
    }

    Worksheet* resolve(const Node& reference) {
        if (!reference.qualified) return &place_.sheet;
        return place_.book.sheets().find(reference.sheet);
    }

    // --- cells
    Value cell(Worksheet& sheet, int row, int column) {
        auto* c = sheet.data().find(row, column);
        if (!c) return {};
        if (c->formula) {
            if (!place_.refresh(sheet, row, column)) return Value::of_error(std::string(circular));
            c = sheet.data().find(row, column);
        }
        return plain(cell_value(place_.book.data(), c));
    }

    static Value plain(Value v) {
        if (v.kind == ValueKind::date) v.kind = ValueKind::number;
        return v;
    }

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

    // The cell of an area that lies in the formula's row or column.
    Value intersect(const Area& a) {
        auto& r = a.range;
        if (r.rows() == 1 && r.columns() == 1) return cell(*a.sheet, r.first.row, r.first.column);
        if (r.columns() == 1 && place_.row >= r.first.row && place_.row <= r.last.row)
            return cell(*a.sheet, place_.row, r.first.column);
        if (r.rows() == 1 && place_.column >= r.first.column && place_.column <= r.last.column)
            return cell(*a.sheet, r.first.row, place_.column);
        return Value::of_error(std::string(bad_value));
    }

    Value scalar(const Operand& o) {
        if (o.area) return intersect(*o.area);
        if (o.array) return o.array->cells.empty() ? Value{} : o.array->cells.front();
        return o.value;
    }

    std::shared_ptr<const Matrix> matrix(const Operand& o) {
        if (o.array) return o.array;
        auto m = std::make_shared<Matrix>();
        if (!o.area) {
            m->rows = m->columns = 1;
            m->cells.push_back(o.value);
            return m;
        }
        auto r = extent(*o.area);
        m->rows = r.rows();
        m->columns = r.columns();
        m->open = o.area->range.kind != RangeRef::Kind::cells;
        if (double(m->rows) * m->columns > 5e7) fail(bad_value);
        m->cells.resize(std::size_t(m->rows) * m->columns);
        each(*o.area, [&](int dr, int dc, const Value& v) { m->cells[std::size_t(dr) * m->columns + dc] = v; });
        return m;
    }

    // --- operators
    Operand unary(const Node& n) {
        auto operand = eval(n.args[0]);
        auto apply = [&](const Value& v) -> Value {
            if (v.kind == ValueKind::error) return v;
            try {
                double x = to_number(v);
                return number(n.kind == Node::Kind::negate ? -x : x / 100);
            } catch (const Failure& f) {
                return Value::of_error(f.error);
            }
        };
        if (array_mode_ && (operand.area || operand.array)) return elementwise(operand, {}, [&](auto& a, auto&) { return apply(a); });
        return Operand::of(apply(scalar(operand)));
    }

    Operand binary(const Node& n) {
        auto left = eval(n.args[0]);
        auto right = eval(n.args[1]);
        auto& op = n.text;
        if (array_mode_ && (left.area || left.array || right.area || right.array))
            return elementwise(left, right, [&](auto& a, auto& b) { return apply(op, a, b); });
        return Operand::of(apply(op, scalar(left), scalar(right)));
    }

    template <typename F>
    Operand elementwise(const Operand& a, const Operand& b, F f) {
        auto x = matrix(a), y = matrix(b);
        auto m = std::make_shared<Matrix>();
        m->rows = std::max(x->rows, y->rows);
        m->columns = std::max(x->columns, y->columns);
        m->open = x->open && y->open;
        for (int r = 0; r < m->rows; ++r)
            for (int c = 0; c < m->columns; ++c) {
                auto outside = [&](const Matrix& s) {
                    return !s.open && !(s.rows == 1 && s.columns == 1) && (r >= s.rows || c >= s.columns);
                };
                if (outside(*x) || outside(*y)) m->cells.push_back(Value::of_error(std::string(not_available)));
                else m->cells.push_back(f(x->at(r, c), y->at(r, c)));
            }
        return {{}, std::nullopt, m};
    }

    static Value apply(const std::string& op, const Value& a, const Value& b) {
        if (a.kind == ValueKind::error) return a;
        if (b.kind == ValueKind::error) return b;
        try {
            if (op == "&") return Value::of_text(to_text(a) + to_text(b));
            if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
                int c = compare(a, b);
                bool result = op == "=" ? c == 0 : op == "<>" ? c != 0 : op == "<" ? c < 0 : op == ">" ? c > 0 : op == "<=" ? c <= 0 : c >= 0;
                return Value::of_boolean(result);
            }
            double x = to_number(a), y = to_number(b);
            double r = 0;
            // A difference of two equal figures is 0, not their binary noise.
            if (op == "+") r = about_equal(x, -y) ? 0 : snapped(x + y);
            else if (op == "-") r = about_equal(x, y) ? 0 : snapped(x - y);
            else if (op == "*") r = x * y;
            else if (op == "/") {
                if (y == 0) fail(div_zero);
                r = x / y;
            } else {
                if (x == 0 && y <= 0) fail(y == 0 ? bad_number : div_zero);
                r = std::pow(x, y);
            }
            if (!std::isfinite(r)) fail(bad_number);
            return number(r);
        } catch (const Failure& f) {
            return Value::of_error(f.error);
        }
    }

    // --- names and functions
    Operand name(const std::string& text) {
        const BookData::Name* found = nullptr;
        int own = place_.sheet.index() - 1;
        for (auto& n : place_.book.data().names)
            if (text::iequals(n.name, text) && (n.sheet == own || (n.sheet < 0 && !found))) found = &n;
        if (!found || depth_ > 8) return Operand::error(bad_name);
        auto tree = parse(found->formula);
        if (!tree) return Operand::error(bad_name);
        ++depth_;
        auto result = eval(*tree);
        --depth_;
        return result;
    }

    Operand call(const Node& n) {
        auto entry = find_function(n.text);
        if (!entry) return Operand::error(bad_name);
        if (n.args.size() < entry->min_args || n.args.size() > entry->max_args) return Operand::error(bad_value);
        try {
            return entry->function(*this, n);
        } catch (const Failure& f) {
            return Operand::error(f.error);
        }
    }

    // Arguments evaluated as arrays (SUMPRODUCT's).
    Operand array_argument(const Node& n) {
        bool was = array_mode_;
        array_mode_ = true;
        auto result = eval(n);
        array_mode_ = was;
        return result;
    }

    // --- typed arguments: a failure throws
    Value value(const Node& n) {
        auto v = scalar(eval(n));
        if (v.kind == ValueKind::error) fail(v.text);
        return v;
    }
    double number_arg(const Node& n) { return to_number(value(n)); }
    std::string text_arg(const Node& n) { return to_text(value(n)); }
    bool boolean_arg(const Node& n) { return to_boolean(value(n)); }
    Area area_arg(const Node& n) {
        auto o = eval(n);
        if (o.value.kind == ValueKind::error) fail(o.value.text);
        if (!o.area) fail(bad_value);
        return *o.area;
    }

    const Place& place() const { return place_; }

private:
    const Place& place_;
    bool array_mode_ = false;
    int depth_ = 0;
};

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
