// Working out a formula's tree: operators, references and the table of
// functions, with the spreadsheet's rules for types, errors and criteria.

#include "xl/formula.h"
#include "xl/formula_values.h"
#include "xl/number_format.h"
#include "xl/model_ops.h"

#include "text/text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace xl::formula {

namespace {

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

Value number(double n) { return Value::of_number(n); }

// The extent of an area that can hold stored cells: whole rows and columns
// end at the sheet's last row and column.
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

// --- function helpers ---------------------------------------------------------------

// f(value) for every value the arguments hold, the spreadsheet's way:
// references and arrays give their numbers only (texts, booleans and
// blanks are passed over), values typed as arguments are converted.
template <typename F>
void each_number(Evaluator& e, const Node& call, F f) {
    for (auto& arg : call.args) {
        auto o = e.eval(arg);
        auto take = [&](const Value& v) {
            if (v.kind == ValueKind::error) fail(v.text);
            if (v.kind == ValueKind::number) f(v.number);
        };
        if (o.area) e.each(*o.area, [&](int, int, const Value& v) { take(v); });
        else if (o.array) for (auto& v : o.array->cells) take(v);
        else if (arg.kind != Node::Kind::missing) f(to_number(e.scalar(o)));
    }
}

Operand fn_sum(Evaluator& e, const Node& call) {
    Sum total;
    each_number(e, call, [&](double x) { total.add(x); });
    return Operand::of(number(total.total()));
}

Operand fn_min_max(Evaluator& e, const Node& call, bool max) {
    std::optional<double> best;
    each_number(e, call, [&](double x) { best = !best ? x : max ? std::max(*best, x) : std::min(*best, x); });
    return Operand::of(number(best.value_or(0)));
}
Operand fn_min(Evaluator& e, const Node& call) { return fn_min_max(e, call, false); }
Operand fn_max(Evaluator& e, const Node& call) { return fn_min_max(e, call, true); }

Operand fn_average(Evaluator& e, const Node& call) {
    Sum total;
    int count = 0;
    each_number(e, call, [&](double x) {
        total.add(x);
        ++count;
    });
    if (count == 0) fail(div_zero);
    return Operand::of(number(total.total() / count));
}

Operand fn_count(Evaluator& e, const Node& call, bool any) {
    int count = 0;
    for (auto& arg : call.args) {
        auto o = e.eval(arg);
        auto counts = [&](const Value& v) { return any ? !v.empty() : v.kind == ValueKind::number; };
        if (o.area) e.each(*o.area, [&](int, int, const Value& v) { count += counts(v); });
        else if (o.array) for (auto& v : o.array->cells) count += counts(v);
        else if (arg.kind != Node::Kind::missing) {
            auto v = e.scalar(o);
            count += any || v.kind == ValueKind::number || v.kind == ValueKind::boolean ||
                     (v.kind == ValueKind::text && text::try_str_to_float(v.text));
        }
    }
    return Operand::of(number(count));
}
Operand fn_count_numbers(Evaluator& e, const Node& call) { return fn_count(e, call, false); }
Operand fn_counta(Evaluator& e, const Node& call) { return fn_count(e, call, true); }

Operand fn_logic(Evaluator& e, const Node& call, bool all) {
    std::optional<bool> result;
    auto take = [&](bool b) { result = !result ? b : all ? (*result && b) : (*result || b); };
    for (auto& arg : call.args) {
        auto o = e.eval(arg);
        auto from_block = [&](const Value& v) {
            if (v.kind == ValueKind::error) fail(v.text);
            if (v.kind == ValueKind::number || v.kind == ValueKind::boolean) take(v.number != 0);
        };
        if (o.area) e.each(*o.area, [&](int, int, const Value& v) { from_block(v); });
        else if (o.array) for (auto& v : o.array->cells) from_block(v);
        else {
            auto v = e.scalar(o);
            if (v.kind == ValueKind::error) fail(v.text);
            take(to_boolean(v));
        }
    }
    if (!result) fail(bad_value);
    return Operand::of(Value::of_boolean(*result));
}
Operand fn_and(Evaluator& e, const Node& call) { return fn_logic(e, call, true); }
Operand fn_or(Evaluator& e, const Node& call) { return fn_logic(e, call, false); }
Operand fn_not(Evaluator& e, const Node& call) { return Operand::of(Value::of_boolean(!e.boolean_arg(call.args[0]))); }

Operand fn_if(Evaluator& e, const Node& call) {
    bool condition = e.boolean_arg(call.args[0]);
    std::size_t branch = condition ? 1 : 2;
    if (branch >= call.args.size()) return Operand::of(Value::of_boolean(false));
    if (call.args[branch].kind == Node::Kind::missing) return Operand::of(number(0));
    return e.eval(call.args[branch]);
}

Operand fn_iferror(Evaluator& e, const Node& call) {
    auto v = e.scalar(e.eval(call.args[0]));
    if (v.kind != ValueKind::error) return Operand::of(v);
    return e.eval(call.args[1]);
}

// --- rounding

// x * 10^digits with the binary noise of the product taken off (2.675 *
// 100 is 267.49999999999997), as the spreadsheet rounds decimal figures.
double scaled(double x, int digits) {
    double y = x * std::pow(10.0, digits);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", y);
    return std::strtod(buffer, nullptr);
}

template <typename R>
Operand rounded(Evaluator& e, const Node& call, R round) {
    double x = e.number_arg(call.args[0]);
    int digits = call.args.size() > 1 ? int(std::trunc(e.number_arg(call.args[1]))) : 0;
    double y = round(std::abs(scaled(x, digits)));
    double result = std::copysign(y / std::pow(10.0, digits), x);
    return Operand::of(number(result == 0 ? 0 : result));
}
Operand fn_round(Evaluator& e, const Node& call) { return rounded(e, call, [](double y) { return std::floor(y + 0.5); }); }
Operand fn_roundup(Evaluator& e, const Node& call) { return rounded(e, call, [](double y) { return std::ceil(y); }); }
Operand fn_rounddown(Evaluator& e, const Node& call) { return rounded(e, call, [](double y) { return std::floor(y); }); }
Operand fn_int(Evaluator& e, const Node& call) { return Operand::of(number(std::floor(e.number_arg(call.args[0])))); }
Operand fn_abs(Evaluator& e, const Node& call) { return Operand::of(number(std::abs(e.number_arg(call.args[0])))); }

// --- criteria

// Where the cells of one value stand in a criteria range, by value, read
// once while no cell changes.
using Positions = std::vector<std::pair<int, int>>;  // (row offset, column offset), row by row

}  // namespace

struct Indexes::Store {
    std::map<std::tuple<Worksheet*, int, int, int, int>, std::unordered_map<std::string, Positions>> by_range;
};

Indexes::Indexes() : store_(std::make_unique<Store>()) {}
Indexes::~Indexes() = default;
void Indexes::clear() { store_->by_range.clear(); }

namespace {

const Positions& positions_of(Evaluator& e, const Area& range, const std::string& key) {
    auto& r = range.range;
    auto& by_range = e.place().indexes.store().by_range;
    auto at = std::tuple(range.sheet, r.first.row, r.first.column, r.last.row, r.last.column);
    auto found = by_range.find(at);
    if (found == by_range.end()) {
        std::unordered_map<std::string, Positions> index;
        e.each(range, [&](int dr, int dc, const Value& v) {
            for (auto& k : Criterion::cell_keys(v)) index[k].emplace_back(dr, dc);
        });
        found = by_range.emplace(at, std::move(index)).first;
    }
    static const Positions none;
    auto positions = found->second.find(key);
    return positions == found->second.end() ? none : positions->second;
}

// f(row offset, column offset) for every cell of the range the criterion
// takes: from the range's index for a plain value, else by reading the
// range (blank cells only when the criterion can take a blank).
template <typename F>
void matching(Evaluator& e, const Area& range, const Criterion& criterion, F f) {
    if (auto key = criterion.key()) {
        for (auto [dr, dc] : positions_of(e, range, *key)) f(dr, dc);
        return;
    }
    if (!criterion.matches({})) return e.each(range, [&](int dr, int dc, const Value& v) {
        if (criterion.matches(v)) f(dr, dc);
    });
    auto r = extent(range);
    for (int row = r.first.row; row <= r.last.row; ++row)
        for (int column = r.first.column; column <= r.last.column; ++column)
            if (criterion.matches(e.cell(*range.sheet, row, column))) f(row - r.first.row, column - r.first.column);
}

// The cell of sum that stands where (dr, dc) stands in the criteria range.
Value offset_cell(Evaluator& e, const Area& sum, int dr, int dc) {
    int row = sum.range.first.row + dr, column = sum.range.first.column + dc;
    if (row > max_rows || column > max_columns) return {};
    return e.cell(*sum.sheet, row, column);
}

void add_number(Sum& total, const Value& v) {
    if (v.kind == ValueKind::error) fail(v.text);
    if (v.kind == ValueKind::number) total.add(v.number);
}

Operand fn_sumif(Evaluator& e, const Node& call) {
    auto range = e.area_arg(call.args[0]);
    auto criterion = Criterion::of(e.value(call.args[1]));
    auto sum = call.args.size() > 2 && call.args[2].kind != Node::Kind::missing ? e.area_arg(call.args[2]) : range;
    Sum total;
    matching(e, range, criterion, [&](int dr, int dc) { add_number(total, offset_cell(e, sum, dr, dc)); });
    return Operand::of(number(total.total()));
}

Operand fn_countif(Evaluator& e, const Node& call) {
    auto range = e.area_arg(call.args[0]);
    auto criterion = Criterion::of(e.value(call.args[1]));
    int count = 0;
    matching(e, range, criterion, [&](int, int) { ++count; });
    return Operand::of(number(count));
}

// SUMIFS / COUNTIFS: pairs of (range, criterion) from argument first;
// f(row offset, column offset) for every position all of them take. A
// plain value's pair leads: its index names the few positions to check.
template <typename F>
void matching_all(Evaluator& e, const Node& call, std::size_t first, F f) {
    if ((call.args.size() - first) % 2 != 0 || call.args.size() == first) fail(bad_value);
    std::vector<std::pair<Area, Criterion>> pairs;
    for (std::size_t i = first; i < call.args.size(); i += 2)
        pairs.emplace_back(e.area_arg(call.args[i]), Criterion::of(e.value(call.args[i + 1])));
    auto lead = std::find_if(pairs.begin(), pairs.end(), [](auto& p) { return p.second.key().has_value(); });
    if (lead != pairs.end()) std::iter_swap(pairs.begin(), lead);
    auto& shape = pairs.front().first.range;
    for (auto& [area, criterion] : pairs)
        if (area.range.rows() != shape.rows() || area.range.columns() != shape.columns()) fail(bad_value);
    matching(e, pairs.front().first, pairs.front().second, [&](int dr, int dc) {
        for (std::size_t i = 1; i < pairs.size(); ++i)
            if (!pairs[i].second.matches(offset_cell(e, pairs[i].first, dr, dc))) return;
        f(dr, dc);
    });
}

Operand fn_sumifs(Evaluator& e, const Node& call) {
    auto sum = e.area_arg(call.args[0]);
    Sum total;
    matching_all(e, call, 1, [&](int dr, int dc) { add_number(total, offset_cell(e, sum, dr, dc)); });
    return Operand::of(number(total.total()));
}

Operand fn_countifs(Evaluator& e, const Node& call) {
    int count = 0;
    matching_all(e, call, 0, [&](int, int) { ++count; });
    return Operand::of(number(count));
}

Operand fn_sumproduct(Evaluator& e, const Node& call) {
    std::vector<std::shared_ptr<const Matrix>> arrays;
    for (auto& arg : call.args) {
        auto o = e.array_argument(arg);
        if (!o.area && !o.array && o.value.kind == ValueKind::error) fail(o.value.text);
        arrays.push_back(e.matrix(o));
    }
    auto& lead = *arrays.front();
    int rows = 0, columns = lead.columns;
    for (auto& m : arrays) {
        if (m->columns != columns || (!m->open && !lead.open && m->rows != lead.rows)) fail(bad_value);
        rows = std::max(rows, m->rows);
    }
    Sum total;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            double product = 1;
            for (auto& m : arrays) {
                auto& v = m->at(r, c);
                if (v.kind == ValueKind::error) fail(v.text);
                product *= v.kind == ValueKind::number ? v.number : 0;
            }
            total.add(product);
        }
    return Operand::of(number(total.total()));
}

// --- lookups

// The position (from 0) of what among count values: the first equal one
// (wildcards in text) for type 0; in a list sorted up (type 1) the last
// not above it, sorted down (-1) the last not below it. Values of the
// other kind (text against numbers) are passed over.
template <typename At>
std::optional<int> position(const Value& what, int count, At at, int type) {
    std::optional<int> found;
    auto criterion = Criterion::exactly(what);
    for (int i = 0; i < count; ++i) {
        auto v = at(i);
        if (type == 0) {
            if (criterion.matches(v)) return i;
            continue;
        }
        if (v.empty() || (v.kind == ValueKind::text) != (what.kind == ValueKind::text)) continue;
        if (compare(v, what) * type > 0) break;
        found = i;
    }
    return found;
}

// position() along a one-column (down) or one-row area; an exact search
// takes its candidates from the area's index, so that a lookup in every row
// of a long list reads the list once.
std::optional<int> position_in(Evaluator& e, const Area& line, bool down, const Value& what, int type) {
    auto r = extent(line);
    auto at = [&](int i) { return e.cell(*line.sheet, r.first.row + (down ? i : 0), r.first.column + (down ? 0 : i)); };
    auto criterion = Criterion::exactly(what);
    if (auto key = criterion.key(); key && type == 0) {
        for (auto [dr, dc] : positions_of(e, line, *key))
            if (criterion.matches(at(down ? dr : dc))) return down ? dr : dc;
        return std::nullopt;
    }
    return position(what, down ? r.rows() : r.columns(), at, type);
}

Operand lookup(Evaluator& e, const Node& call, bool vertical) {
    auto what = e.value(call.args[0]);
    auto table = e.area_arg(call.args[1]);
    int index = int(std::trunc(e.number_arg(call.args[2])));
    bool sorted = call.args.size() < 4 || call.args[3].kind == Node::Kind::missing || e.boolean_arg(call.args[3]);
    auto r = extent(table);
    if (index < 1) fail(bad_value);
    if (index > (vertical ? table.range.columns() : table.range.rows())) fail(bad_ref);
    auto keys = table;  // the first column (row) of the table
    if (vertical) keys.range.last.column = keys.range.first.column;
    else keys.range.last.row = keys.range.first.row;
    auto at = position_in(e, keys, vertical, what, sorted ? 1 : 0);
    if (!at) fail(not_available);
    auto v = vertical ? e.cell(*table.sheet, r.first.row + *at, r.first.column + index - 1)
                      : e.cell(*table.sheet, r.first.row + index - 1, r.first.column + *at);
    return Operand::of(v.empty() ? number(0) : v);
}
Operand fn_vlookup(Evaluator& e, const Node& call) { return lookup(e, call, true); }
Operand fn_hlookup(Evaluator& e, const Node& call) { return lookup(e, call, false); }

Operand fn_match(Evaluator& e, const Node& call) {
    auto what = e.value(call.args[0]);
    int type = call.args.size() > 2 && call.args[2].kind != Node::Kind::missing ? int(e.number_arg(call.args[2])) : 1;
    type = type > 0 ? 1 : type < 0 ? -1 : 0;
    auto o = e.eval(call.args[1]);
    if (!o.area && !o.array && o.value.kind == ValueKind::error) fail(o.value.text);
    std::optional<int> at;
    if (o.area) {
        auto r = extent(*o.area);
        if (r.rows() != 1 && r.columns() != 1) fail(not_available);
        at = position_in(e, *o.area, r.columns() == 1, what, type);
    } else {
        auto m = e.matrix(o);
        at = position(what, int(m->cells.size()), [&](int i) { return m->cells[std::size_t(i)]; }, type);
    }
    if (!at) fail(not_available);
    return Operand::of(number(*at + 1));
}

Operand fn_index(Evaluator& e, const Node& call) {
    auto o = e.eval(call.args[0]);
    if (!o.area && !o.array && o.value.kind == ValueKind::error) fail(o.value.text);
    auto index = [&](std::size_t i) {
        return i < call.args.size() && call.args[i].kind != Node::Kind::missing ? int(std::trunc(e.number_arg(call.args[i]))) : 0;
    };
    int row = index(1), column = index(2);
    int rows = o.area ? o.area->range.rows() : o.array ? o.array->rows : 1;
    int columns = o.area ? o.area->range.columns() : o.array ? o.array->columns : 1;
    // One index into a single row picks a column.
    if (call.args.size() == 2 && rows == 1) std::swap(row, column);
    if (row < 0 || column < 0 || row > rows || column > columns) fail(bad_ref);
    if (!o.area) {
        if (row == 0 || column == 0) {
            if (rows * columns != 1) fail(bad_value);
            row = column = 1;
        }
        return Operand::of(o.array ? o.array->at(row - 1, column - 1) : o.value);
    }
    auto range = o.area->range;
    if (row > 0) range.first.row = range.last.row = range.first.row + row - 1;
    if (column > 0) range.first.column = range.last.column = range.first.column + column - 1;
    range.kind = RangeRef::Kind::cells;
    return {{}, Area{o.area->sheet, range}, nullptr};
}

// --- text

// UTF-8 text counted in characters.
std::vector<std::size_t> character_starts(std::string_view s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
    return starts;
}

// Characters first (from 0) .. first + count - 1.
std::string characters(std::string_view s, long long first, long long count) {
    auto starts = character_starts(s);
    long long n = (long long)starts.size();
    first = std::clamp(first, 0LL, n);
    long long last = std::clamp(first + std::max(count, 0LL), first, n);
    auto begin = first < n ? starts[std::size_t(first)] : s.size();
    auto end = last < n ? starts[std::size_t(last)] : s.size();
    return std::string(s.substr(begin, end - begin));
}

long long count_arg(Evaluator& e, const Node& call, std::size_t i, long long fallback) {
    if (i >= call.args.size()) return fallback;
    double n = e.number_arg(call.args[i]);
    if (n < 0) fail(bad_value);
    return (long long)std::trunc(n);
}

Operand fn_left(Evaluator& e, const Node& call) {
    auto s = e.text_arg(call.args[0]);
    return Operand::of(Value::of_text(characters(s, 0, count_arg(e, call, 1, 1))));
}

Operand fn_right(Evaluator& e, const Node& call) {
    auto s = e.text_arg(call.args[0]);
    long long n = count_arg(e, call, 1, 1), length = (long long)character_starts(s).size();
    return Operand::of(Value::of_text(characters(s, std::max(0LL, length - n), n)));
}

Operand fn_mid(Evaluator& e, const Node& call) {
    auto s = e.text_arg(call.args[0]);
    double start = std::trunc(e.number_arg(call.args[1]));
    if (start < 1) fail(bad_value);
    return Operand::of(Value::of_text(characters(s, (long long)start - 1, count_arg(e, call, 2, 0))));
}

Operand fn_len(Evaluator& e, const Node& call) {
    return Operand::of(number(double(character_starts(e.text_arg(call.args[0])).size())));
}

Operand fn_trim(Evaluator& e, const Node& call) {
    std::string out;
    for (char c : e.text_arg(call.args[0]))
        if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return Operand::of(Value::of_text(out));
}

Operand fn_text(Evaluator& e, const Node& call) {
    auto v = e.value(call.args[0]);
    auto format = e.text_arg(call.args[1]);
    try {
        if (v.kind == ValueKind::text) {
            if (auto n = text::try_str_to_float(v.text)) return Operand::of(Value::of_text(display_number(*n, format)));
            return Operand::of(Value::of_text(display_text(v.text, format)));
        }
        return Operand::of(Value::of_text(display_number(to_number(v), format)));
    } catch (const Error&) {
        fail(bad_value);
    }
}

Operand fn_value(Evaluator& e, const Node& call) {
    auto v = e.value(call.args[0]);
    if (v.kind == ValueKind::text) {
        auto n = text::try_str_to_float(v.text);
        if (!n) fail(bad_value);
        return Operand::of(number(*n));
    }
    return Operand::of(number(to_number(v)));
}

Operand fn_concatenate(Evaluator& e, const Node& call) {
    std::string out;
    for (auto& arg : call.args) out += e.text_arg(arg);
    return Operand::of(Value::of_text(out));
}

// --- dates

Operand fn_date(Evaluator& e, const Node& call) {
    long long year = (long long)std::trunc(e.number_arg(call.args[0]));
    long long month = (long long)std::trunc(e.number_arg(call.args[1]));
    double day = std::trunc(e.number_arg(call.args[2]));
    if (year < 1900) year += 1900;
    // Months and days past their end carry over, as the spreadsheet does.
    long long months = year * 12 + month - 1;
    auto first = text::encode_date(int(months / 12), int(months % 12) + 1, 1);
    if (!first || months < 0) fail(bad_number);
    double serial = *first + day - 1;
    if (serial < 0) fail(bad_number);
    return Operand::of(number(serial));
}

template <typename Part>
Operand date_part(Evaluator& e, const Node& call, Part part) {
    double serial = e.number_arg(call.args[0]);
    if (serial < 0) fail(bad_number);
    return Operand::of(number(part(text::decode_date(std::floor(serial)))));
}
Operand fn_year(Evaluator& e, const Node& call) { return date_part(e, call, [](const text::DateTime& d) { return d.year; }); }
Operand fn_month(Evaluator& e, const Node& call) { return date_part(e, call, [](const text::DateTime& d) { return d.month; }); }
Operand fn_day(Evaluator& e, const Node& call) { return date_part(e, call, [](const text::DateTime& d) { return d.day; }); }
Operand fn_today(Evaluator&, const Node&) { return Operand::of(number(text::today())); }

constexpr std::size_t many = 255;

// Every function the workbooks use, by name.
constexpr FunctionEntry functions[] = {
    {"ABS", fn_abs, 1, 1},
    {"AND", fn_and, 1, many},
    {"AVERAGE", fn_average, 1, many},
    {"CONCATENATE", fn_concatenate, 1, many},
    {"COUNT", fn_count_numbers, 1, many},
    {"COUNTA", fn_counta, 1, many},
    {"COUNTIF", fn_countif, 2, 2},
    {"COUNTIFS", fn_countifs, 2, many},
    {"DATE", fn_date, 3, 3},
    {"DAY", fn_day, 1, 1},
    {"HLOOKUP", fn_hlookup, 3, 4},
    {"IF", fn_if, 1, 3},
    {"IFERROR", fn_iferror, 2, 2},
    {"INDEX", fn_index, 2, 3},
    {"INT", fn_int, 1, 1},
    {"LEFT", fn_left, 1, 2},
    {"LEN", fn_len, 1, 1},
    {"MATCH", fn_match, 2, 3},
    {"MAX", fn_max, 1, many},
    {"MID", fn_mid, 3, 3},
    {"MIN", fn_min, 1, many},
    {"MONTH", fn_month, 1, 1},
    {"NOT", fn_not, 1, 1},
    {"OR", fn_or, 1, many},
    {"RIGHT", fn_right, 1, 2},
    {"ROUND", fn_round, 2, 2},
    {"ROUNDDOWN", fn_rounddown, 2, 2},
    {"ROUNDUP", fn_roundup, 2, 2},
    {"SUM", fn_sum, 1, many},
    {"SUMIF", fn_sumif, 2, 3},
    {"SUMIFS", fn_sumifs, 3, many},
    {"SUMPRODUCT", fn_sumproduct, 1, many},
    {"TEXT", fn_text, 2, 2},
    {"TODAY", fn_today, 0, 0},
    {"TRIM", fn_trim, 1, 1},
    {"VALUE", fn_value, 1, 1},
    {"VLOOKUP", fn_vlookup, 3, 4},
    {"YEAR", fn_year, 1, 1},
};

const FunctionEntry* find_function(std::string_view name) {
    auto it = std::lower_bound(std::begin(functions), std::end(functions), name,
                               [](const FunctionEntry& f, std::string_view n) { return f.name < n; });
    return it != std::end(functions) && it->name == name ? it : nullptr;
}

void collect(const Node& n, Workbook& book, Worksheet& host, std::vector<Area>& out, int depth) {
    if (n.kind == Node::Kind::reference) {
        auto sheet = n.qualified ? book.sheets().find(n.sheet) : &host;
        if (sheet) out.push_back({sheet, n.range});
    } else if (n.kind == Node::Kind::name && depth < 8) {
        int own = host.index() - 1;
        for (auto& name : book.data().names)
            if (text::iequals(name.name, n.text) && (name.sheet == own || name.sheet < 0))
                if (auto tree = parse(name.formula)) collect(*tree, book, host, out, depth + 1);
    }
    for (auto& arg : n.args) collect(arg, book, host, out, depth);
}

}  // namespace

std::vector<Area> precedents(const Node& formula, Workbook& book, Worksheet& host) {
    std::vector<Area> out;
    collect(formula, book, host, out, 0);
    return out;
}

Value evaluate(const Node& formula, const Place& place) {
    Evaluator e(place);
    Value result;
    try {
        result = e.scalar(e.eval(formula));
    } catch (const Failure& f) {
        return Value::of_error(f.error);
    }
    if (result.empty()) return number(0);
    if (result.kind == ValueKind::number && !std::isfinite(result.number)) return Value::of_error(std::string(bad_number));
    return result;
}

}  // namespace xl::formula
