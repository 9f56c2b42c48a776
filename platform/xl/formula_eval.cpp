// Working out a formula's tree: the value it gives in its cell, and the
// blocks of cells it reads.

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