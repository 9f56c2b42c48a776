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
}  // namespace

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

}  // namespace xl::formula
