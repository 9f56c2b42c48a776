// Working out a formula's tree: the operators, references and names, the
// call of a function (element by element in an array formula), the value
// a formula gives in its cell, and the blocks of cells it reads.

#include "xl/formula_evaluator.h"

#include "text/text.h"

#include <algorithm>
#include <cmath>

namespace xl::formula {

RangeRef extent(const Area& a) {
    auto r = a.range;
    if (r.kind == RangeRef::Kind::cells) return r;
    auto& sheet = a.sheet->data();
    if (r.kind == RangeRef::Kind::columns) r.last.row = std::max(r.first.row, std::min(r.last.row, sheet.last_row()));
    if (r.kind == RangeRef::Kind::rows) {
        int last = 1;
        for (auto& row : sheet.rows)
            if (!row.cells.empty()) last = std::max(last, row.cells.back().column);
        r.last.column = std::max(r.first.column, std::min(r.last.column, last));
    }
    r.kind = RangeRef::Kind::cells;
    return r;
}

namespace {

bool is_reference_operator(std::string_view op) { return op == ":" || op == " " || op == ","; }

// The block from the top-left of a to the bottom-right of b's (span) or
// the cells both hold (!span): whole columns or rows stay whole when both
// are. nullopt when they hold none in common.
std::optional<RangeRef> joined(const RangeRef& a, const RangeRef& b, bool span) {
    auto pick = [&](int x, int y, bool low) { return (low == span) ? std::min(x, y) : std::max(x, y); };
    const int first_row = pick(a.first.row, b.first.row, true), first_column = pick(a.first.column, b.first.column, true);
    const int last_row = pick(a.last.row, b.last.row, false), last_column = pick(a.last.column, b.last.column, false);
    if (first_row > last_row || first_column > last_column) return std::nullopt;
    RangeRef r = cell_range(first_row, first_column, last_row, last_column);
    if (a.kind == b.kind) r.kind = a.kind;
    return r;
}

// The reference operators: ":" the block spanning both sides, " " the
// cells both hold, "," both (a union).
Operand reference_operator(std::string_view op, const Operand& left, const Operand& right) {
    for (auto* side : {&left, &right})
        if (!side->many() && side->value.kind == ValueKind::error) return *side;
    auto areas = [](const Operand& o) { return o.area ? std::vector<Area>{*o.area} : o.areas; };
    auto a = areas(left), b = areas(right);
    if (a.empty() || b.empty()) return Operand::error(bad_value);
    if (op == ",") {
        a.insert(a.end(), b.begin(), b.end());
        return {{}, std::nullopt, nullptr, std::move(a)};
    }
    if (a.size() != 1 || b.size() != 1 || a[0].sheet != b[0].sheet) return Operand::error(bad_value);
    auto range = joined(a[0].range, b[0].range, op == ":");
    if (!range) return Operand::error(no_intersection);
    return Operand::reference({a[0].sheet, *range});
}

// A value as the literal of a formula's tree (an empty one as an
// argument left out, which functions read as a blank cell).
Node literal(const Value& v) {
    Node n;
    n.number = v.number;
    n.text = v.text;
    switch (v.kind) {
    case ValueKind::empty: n.kind = Node::Kind::missing; break;
    case ValueKind::number:
    case ValueKind::date: n.kind = Node::Kind::number; break;
    case ValueKind::boolean: n.kind = Node::Kind::boolean; break;
    case ValueKind::text: n.kind = Node::Kind::text; break;
    case ValueKind::error: n.kind = Node::Kind::error; break;
    }
    return n;
}

}  // namespace

Operand Evaluator::eval(const Node& n) {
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
        return Operand::reference({sheet, n.range});
    }
    case Node::Kind::name: return name(n.text);
    case Node::Kind::negate:
    case Node::Kind::percent: return unary(n);
    case Node::Kind::binary: return binary(n);
    case Node::Kind::call: return call(n);
    }
    return Operand::error(bad_value);
}

Worksheet* Evaluator::resolve(const Node& reference) {
    if (!reference.qualified) return &place_.sheet;
    return place_.book.sheets().find(reference.sheet);
}

// --- cells and operands

Value Evaluator::cell(Worksheet& sheet, int row, int column) {
    auto* c = sheet.data().find(row, column);
    if (!c) return {};
    if (c->formula || c->array_part) {
        if (!place_.refresh(sheet, row, column)) return Value::of_error(std::string(circular));
        c = sheet.data().find(row, column);
    }
    auto v = cell_value(place_.book.data(), c);
    if (v.kind == ValueKind::date) v.kind = ValueKind::number;
    return v;
}

// The cell of an area that lies in the formula's row or column.
Value Evaluator::intersect(const Area& a) {
    auto& r = a.range;
    if (r.rows() == 1 && r.columns() == 1) return cell(*a.sheet, r.first.row, r.first.column);
    if (r.columns() == 1 && place_.row >= r.first.row && place_.row <= r.last.row)
        return cell(*a.sheet, place_.row, r.first.column);
    if (r.rows() == 1 && place_.column >= r.first.column && place_.column <= r.last.column)
        return cell(*a.sheet, r.first.row, place_.column);
    return Value::of_error(std::string(bad_value));
}

Value Evaluator::scalar(const Operand& o) {
    if (o.area) return intersect(*o.area);
    if (o.array) return o.array->cells.empty() ? Value{} : o.array->cells.front();
    if (!o.areas.empty()) return Value::of_error(std::string(bad_value));
    return o.value;
}

std::shared_ptr<const Matrix> Evaluator::matrix(const Operand& o) {
    if (o.array) return o.array;
    if (!o.areas.empty()) fail(bad_value);
    auto m = std::make_shared<Matrix>();
    if (!o.area) {
        m->rows = m->columns = 1;
        m->cells.push_back(o.value);
        return m;
    }
    auto r = extent(*o.area);
    m->rows = r.rows();
    m->columns = r.columns();
    m->open = o.area->range.kind == RangeRef::Kind::columns;
    if (double(m->rows) * m->columns > 5e7) fail(bad_value);
    m->cells.resize(std::size_t(m->rows) * m->columns);
    each(*o.area, [&](int dr, int dc, const Value& v) { m->cells[std::size_t(dr) * m->columns + dc] = v; });
    return m;
}

Operand Evaluator::array_argument(const Node& n) {
    bool was = array_mode_;
    array_mode_ = true;
    auto result = eval(n);
    array_mode_ = was;
    return result;
}

Value Evaluator::value(const Node& n) {
    auto v = scalar(eval(n));
    if (v.kind == ValueKind::error) fail(v.text);
    return v;
}

Area Evaluator::area_arg(const Node& n) {
    auto o = eval(n);
    if (!o.many() && o.value.kind == ValueKind::error) fail(o.value.text);
    if (!o.area) fail(bad_value);
    return *o.area;
}

// --- operators

Operand Evaluator::unary(const Node& n) {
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
    if (array_mode_ && operand.many()) return combined({matrix(operand)}, [&](auto& v) { return apply(*v[0]); });
    return Operand::of(apply(scalar(operand)));
}

Operand Evaluator::binary(const Node& n) {
    auto left = eval(n.args[0]);
    auto right = eval(n.args[1]);
    auto& op = n.text;
    if (is_reference_operator(op)) return reference_operator(op, left, right);
    if (array_mode_ && (left.many() || right.many()))
        return combined({matrix(left), matrix(right)}, [&](auto& v) { return apply(op, *v[0], *v[1]); });
    return Operand::of(apply(op, scalar(left), scalar(right)));
}

Value Evaluator::apply(const std::string& op, const Value& a, const Value& b) {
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

Operand Evaluator::name(const std::string& text) {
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

Operand Evaluator::call(const Node& n) {
    auto entry = find_function(n.text);
    if (!entry) return Operand::error(bad_name);
    if (n.args.size() < entry->min_args || n.args.size() > entry->max_args) return Operand::error(bad_value);
    try {
        if (array_mode_ && entry->elementwise) return elementwise_call(*entry, n);
        return entry->function(*this, n);
    } catch (const Failure& f) {
        return Operand::error(f.error);
    }
}

// A function of single values in an array formula: its arguments are
// worked out once, and the function is called with their values, for
// each element where an argument is an array.
Operand Evaluator::elementwise_call(const FunctionEntry& entry, const Node& n) {
    std::vector<Operand> args;
    for (auto& arg : n.args) args.push_back(eval(arg));
    Node values;
    values.kind = Node::Kind::call;
    values.text = n.text;
    values.args.resize(n.args.size());
    auto call_with = [&](auto value_of) {
        for (std::size_t i = 0; i < n.args.size(); ++i) values.args[i] = literal(value_of(i));
        try {
            return scalar(entry.function(*this, values));
        } catch (const Failure& f) {
            return Value::of_error(f.error);
        }
    };
    if (std::none_of(args.begin(), args.end(), [](const Operand& o) { return o.many(); }))
        return Operand::of(call_with([&](std::size_t i) { return scalar(args[i]); }));
    std::vector<std::shared_ptr<const Matrix>> arrays;
    for (auto& o : args) arrays.push_back(matrix(o));
    return combined(arrays, [&](const std::vector<const Value*>& v) { return call_with([&](std::size_t i) { return *v[i]; }); });
}

// --- the blocks a formula reads

namespace {

void collect(const Node& n, Workbook& book, Worksheet& host, std::vector<Area>& out, int depth) {
    if (n.kind == Node::Kind::reference) {
        auto sheet = n.qualified ? book.sheets().find(n.sheet) : &host;
        if (sheet) out.push_back({sheet, n.range});
    } else if (n.kind == Node::Kind::name && depth < 8) {
        int own = host.index() - 1;
        for (auto& name : book.data().names)
            if (text::iequals(name.name, n.text) && (name.sheet == own || name.sheet < 0))
                if (auto tree = parse(name.formula)) collect(*tree, book, host, out, depth + 1);
    } else if (n.kind == Node::Kind::binary && n.text == ":") {
        // The block between two references holds cells neither names.
        std::vector<Area> ends;
        for (auto& arg : n.args) collect(arg, book, host, ends, depth);
        bool one_sheet = std::all_of(ends.begin(), ends.end(), [&](const Area& a) { return a.sheet == ends.front().sheet; });
        if (!ends.empty() && one_sheet) {
            RangeRef span = ends.front().range;
            for (auto& a : ends) span = *joined(span, a.range, true);
            ends = {{ends.front().sheet, span}};
        }
        out.insert(out.end(), ends.begin(), ends.end());
        return;
    }
    for (auto& arg : n.args) collect(arg, book, host, out, depth);
}

// A formula's value as a cell holds it.
Value settled(Value v) {
    if (v.empty()) return number(0);
    if (v.kind == ValueKind::number && !std::isfinite(v.number)) return Value::of_error(std::string(bad_number));
    return v;
}

}  // namespace

std::vector<Area> precedents(const Node& formula, Workbook& book, Worksheet& host) {
    std::vector<Area> out;
    collect(formula, book, host, out, 0);
    return out;
}

Value evaluate(const Node& formula, const Place& place) {
    Evaluator e(place, false);
    try {
        return settled(e.scalar(e.eval(formula)));
    } catch (const Failure& f) {
        return Value::of_error(f.error);
    }
}

std::vector<Value> evaluate_array(const Node& formula, const Place& place, int rows, int columns) {
    Evaluator e(place, true);
    std::shared_ptr<const Matrix> result;
    try {
        result = e.matrix(e.eval(formula));
    } catch (const Failure& f) {
        return std::vector<Value>(std::size_t(rows) * columns, Value::of_error(f.error));
    }
    std::vector<Value> values;
    values.reserve(std::size_t(rows) * columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            auto* v = result->at(r, c);
            values.push_back(v ? settled(*v) : Value::of_error(std::string(not_available)));
        }
    return values;
}

}  // namespace xl::formula
