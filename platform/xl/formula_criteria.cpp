// The functions that take criteria (SUMIF, COUNTIF and their -S forms,
// SUMPRODUCT) and the look-ups (VLOOKUP, HLOOKUP, MATCH, INDEX).

#include "xl/formula_evaluator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace xl::formula {

namespace {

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

// The cell of an area that stands where (dr, dc) stands in the criteria
// range.
Value offset_cell(Evaluator& e, const Area& area, int dr, int dc) {
    int row = area.range.first.row + dr, column = area.range.first.column + dc;
    if (row > max_rows || column > max_columns) return {};
    return e.cell(*area.sheet, row, column);
}

void add_number(Sum& total, const Value& v) {
    if (v.kind == ValueKind::error) fail(v.text);
    if (v.kind == ValueKind::number) total.add(v.number);
}

// A criteria range and its criterion.
struct Pair {
    Area range;
    Criterion criterion;
};

// The rows, from the top of areas of `rows` rows, that can hold a stored
// cell in any of them: below, every cell of every one is blank.
int stored_rows(const std::vector<Area>& areas, int rows) {
    int stored = 0;
    for (auto& a : areas) stored = std::max(stored, a.sheet->data().last_row() - a.range.first.row + 1);
    return std::clamp(stored, 0, rows);
}

// f(row offset, column offset) for every position of the criteria ranges
// (all of one shape) whose cells every criterion takes. A plain value's
// pair leads: its index names the few positions to check; else the lead's
// cells are read, blank ones only when its criterion takes a blank. Past
// the last row that holds a cell in the ranges (and in `summed`, the cells
// that go with them) all are blank: blanks(count) is told how many such
// positions every criterion takes, without reading them one by one.
template <typename F, typename B>
void matching(Evaluator& e, std::vector<Pair> pairs, const std::vector<Area>& summed, F f, B blanks) {
    auto keyed = std::find_if(pairs.begin(), pairs.end(), [](auto& p) { return p.criterion.key().has_value(); });
    if (keyed != pairs.end()) std::iter_swap(pairs.begin(), keyed);
    const auto& [lead, criterion] = pairs.front();
    auto others_take = [&](int dr, int dc) {
        for (std::size_t i = 1; i < pairs.size(); ++i)
            if (!pairs[i].criterion.matches(offset_cell(e, pairs[i].range, dr, dc))) return false;
        return true;
    };
    if (auto key = criterion.key()) {
        for (auto [dr, dc] : positions_of(e, lead, *key))
            if (others_take(dr, dc)) f(dr, dc);
        return;
    }
    if (!criterion.matches({})) return e.each(lead, [&](int dr, int dc, const Value& v) {
        if (criterion.matches(v) && others_take(dr, dc)) f(dr, dc);
    });
    std::vector<Area> areas = summed;
    for (auto& p : pairs) areas.push_back(p.range);
    const int rows = lead.range.rows(), columns = lead.range.columns(), stored = stored_rows(areas, rows);
    for (int dr = 0; dr < stored; ++dr)
        for (int dc = 0; dc < columns; ++dc)
            if (criterion.matches(offset_cell(e, lead, dr, dc)) && others_take(dr, dc)) f(dr, dc);
    if (stored < rows && std::all_of(pairs.begin(), pairs.end(), [](auto& p) { return p.criterion.matches({}); }))
        blanks(double(rows - stored) * columns);
}

// SUMIFS and COUNTIFS: the pairs of (range, criterion) from argument
// first, every range of the shape of the first (or of shape, when given).
std::vector<Pair> criteria_pairs(Evaluator& e, const Node& call, std::size_t first, const Area* shape) {
    if ((call.args.size() - first) % 2 != 0 || call.args.size() == first) fail(bad_value);
    std::vector<Pair> pairs;
    for (std::size_t i = first; i < call.args.size(); i += 2)
        pairs.push_back({e.area_arg(call.args[i]), Criterion::of(e.value(call.args[i + 1]))});
    const auto& model = shape ? shape->range : pairs.front().range.range;
    for (auto& p : pairs)
        if (p.range.range.rows() != model.rows() || p.range.range.columns() != model.columns()) fail(bad_value);
    return pairs;
}

// --- lookups

// The position (from 0) of what among count values: the first equal one
// (wildcards in text) for type 0; in a list sorted up (type 1) the last
// not above it, sorted down (-1) the last not below it. Values of the
// other kind (text against numbers) are passed over.
template <typename At>
std::optional<int> position(const Value& what, int count, At at, int type) {
    // A blank looked up is equal to nothing, not even a blank or empty text.
    if (type == 0 && what.empty()) return std::nullopt;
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
}  // namespace

// SUMIF's sum range may differ in shape: its cells are read from its
// top-left over the shape of the criteria range.
Operand fn_sumif(Evaluator& e, const Node& call) {
    auto range = e.area_arg(call.args[0]);
    auto criterion = Criterion::of(e.value(call.args[1]));
    auto sum = call.args.size() > 2 && call.args[2].kind != Node::Kind::missing ? e.area_arg(call.args[2]) : range;
    sum.range = cell_range(sum.range.first.row, sum.range.first.column, sum.range.first.row + range.range.rows() - 1,
                           sum.range.first.column + range.range.columns() - 1);
    Sum total;
    matching(e, {{range, criterion}}, {sum}, [&](int dr, int dc) { add_number(total, offset_cell(e, sum, dr, dc)); },
             [](double) {});
    return Operand::of(number(total.total()));
}

Operand fn_countif(Evaluator& e, const Node& call) {
    auto range = e.area_arg(call.args[0]);
    double count = 0;
    matching(e, {{range, Criterion::of(e.value(call.args[1]))}}, {}, [&](int, int) { ++count; },
             [&](double blank) { count += blank; });
    return Operand::of(number(count));
}

Operand fn_sumifs(Evaluator& e, const Node& call) {
    auto sum = e.area_arg(call.args[0]);
    Sum total;
    matching(e, criteria_pairs(e, call, 1, &sum), {sum}, [&](int dr, int dc) { add_number(total, offset_cell(e, sum, dr, dc)); },
             [](double) {});
    return Operand::of(number(total.total()));
}

Operand fn_countifs(Evaluator& e, const Node& call) {
    double count = 0;
    matching(e, criteria_pairs(e, call, 0, nullptr), {}, [&](int, int) { ++count; }, [&](double blank) { count += blank; });
    return Operand::of(number(count));
}

Operand fn_sumproduct(Evaluator& e, const Node& call) {
    std::vector<std::shared_ptr<const Matrix>> arrays;
    for (auto& arg : call.args) {
        auto o = e.array_argument(arg);
        if (!o.many() && o.value.kind == ValueKind::error) fail(o.value.text);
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
                auto* v = m->at(r, c);  // none: past the end of a block beside a whole column
                if (v && v->kind == ValueKind::error) fail(v->text);
                product *= v && v->kind == ValueKind::number ? v->number : 0;
            }
            total.add(product);
        }
    return Operand::of(number(total.total()));
}

Operand fn_vlookup(Evaluator& e, const Node& call) { return lookup(e, call, true); }
Operand fn_hlookup(Evaluator& e, const Node& call) { return lookup(e, call, false); }

Operand fn_match(Evaluator& e, const Node& call) {
    auto what = e.value(call.args[0]);
    int type = call.args.size() > 2 && call.args[2].kind != Node::Kind::missing ? int(e.number_arg(call.args[2])) : 1;
    type = type > 0 ? 1 : type < 0 ? -1 : 0;
    auto o = e.eval(call.args[1]);
    if (!o.many() && o.value.kind == ValueKind::error) fail(o.value.text);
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
    if (!o.many() && o.value.kind == ValueKind::error) fail(o.value.text);
    if (!o.areas.empty()) fail(bad_value);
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
        return Operand::of(o.array ? *o.array->at(row - 1, column - 1) : o.value);
    }
    auto range = o.area->range;
    if (row > 0) range.first.row = range.last.row = range.first.row + row - 1;
    if (column > 0) range.first.column = range.last.column = range.first.column + column - 1;
    range.kind = RangeRef::Kind::cells;
    return Operand::reference({o.area->sheet, range});
}

}  // namespace xl::formula
