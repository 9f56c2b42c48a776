#include "xl/calculation.h"

#include "xl/formula.h"
#include "xl/model_ops.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace xl {

namespace {

// Formulas worked out inside one another before the chain is cut and
// taken up from its far end (a running balance down ten thousand rows
// would otherwise run the stack out).
constexpr int max_depth = 64;

// Watched blocks are filed by column and by bands of rows; a block taller
// than tall_bands bands is filed by column alone, one wider than
// wide_columns columns on its own.
constexpr int band_rows = 64;
constexpr int tall_bands = 16;
constexpr int wide_columns = 64;

struct CutChain {
    int cell;  // the formula to work out first
};

// A block as plain cells without "$" flags (whole rows and columns span the sheet).
RangeRef plain_block(RangeRef r) {
    r = cell_range(r.first.row, r.first.column, r.last.row, r.last.column);
    return r;
}

// The part of a block that can hold stored cells.
RangeRef stored_part(const SheetData& sheet, RangeRef r) {
    r = plain_block(r);
    r.last.row = std::max(r.first.row, std::min(r.last.row, sheet.last_row()));
    return r;
}

}  // namespace

struct Calculation::Graph {
    enum class State : std::uint8_t { clean, due, working, gone };

    struct FormulaCell {
        Worksheet* sheet;
        int row;
        int column;
        std::uint32_t formula;  // the text it was built from (pool index + 1)
        std::optional<formula::Node> tree;
        State state = State::due;
        bool waiting = false;  // on the list of chains taken up again
        int array_rows = 0;    // an array formula's block (0: a formula of one value)
        int array_columns = 0;
        bool built_from(const Cell& cell) const {
            return cell.formula == formula && (cell.array_formula() ? int(cell.array_rows) : 0) == array_rows &&
                   (cell.array_formula() ? int(cell.array_columns) : 0) == array_columns;
        }
        // The cells whose values it gives.
        RangeRef block() const {
            return cell_range(row, column, row + std::max(array_rows, 1) - 1, column + std::max(array_columns, 1) - 1);
        }
    };

    // A block of cells some formulas read.
    struct Watch {
        Worksheet* sheet;
        RangeRef block;
        std::vector<int> readers;
        // The count of formulas worked out when every reader was last
        // marked due: while it stands, they all still are.
        std::uint64_t marked_at = ~std::uint64_t(0);
    };

    struct SheetIndex {
        std::map<std::pair<int, int>, int> formulas;  // (row, column) -> formula cell
        std::map<std::pair<int, int>, int> array_parts;  // the other cells of array formulas' blocks
        std::unordered_map<std::uint64_t, std::vector<int>> bands;  // (column, band) -> watches
        std::unordered_map<int, std::vector<int>> tall;             // column -> watches
        std::vector<int> wide;
        std::vector<int> all;
    };

    explicit Graph(Workbook& book) : book(book) {
        std::vector<int> arrays;
        for (auto& sheet : book.data().sheets)
            for (auto& row : sheet->data().rows)
                for (auto& cell : row.cells)
                    if (cell.formula && add(*sheet, row.index, cell)) arrays.push_back(int(cells.size()) - 1);
        for (int id : arrays) mark_array_parts(id);
    }

    // True for an array formula, whose other cells are then to be marked
    // (once no row of the sheet is being walked).
    bool add(Worksheet& sheet, int row, const Cell& cell) {
        int id = int(cells.size());
        auto tree = formula::parse(book.data().strings.at(cell.formula - 1));
        cells.push_back({&sheet, row, cell.column, cell.formula, tree});
        ++due;
        auto& index = sheets[&sheet];
        index.formulas[{row, cell.column}] = id;
        if (tree)
            for (auto& area : formula::precedents(*tree, book, sheet))
                watch(*area.sheet, plain_block(area.range)).readers.push_back(id);
        if (!cell.array_formula()) return false;
        cells.back().array_rows = int(cell.array_rows);
        cells.back().array_columns = int(cell.array_columns);
        return true;
    }

    // The other cells of an array formula's block lead to it: reading one
    // brings the formula up to date first.
    void mark_array_parts(int id) {
        auto& c = cells[std::size_t(id)];
        auto& index = sheets[c.sheet];
        for_stored(c.sheet->data(), c.block(), [&](RowData& row, Cell& cell) {
            if (cell.formula) return;  // its own (or the array formula itself)
            index.array_parts[{row.index, cell.column}] = id;
            cell.array_part = true;
        });
    }

    void remove(int id) {
        auto& c = cells[std::size_t(id)];
        if (c.state == State::due) --due;
        c.state = State::gone;
        auto& index = sheets[c.sheet];
        index.formulas.erase({c.row, c.column});
        if (c.array_rows == 0) return;
        // The block's other cells no longer lead to a formula.
        for_stored(c.sheet->data(), c.block(), [&](RowData& row, Cell& cell) {
            auto part = index.array_parts.find({row.index, cell.column});
            if (part != index.array_parts.end() && part->second == id) cell.array_part = false;
        });
        std::erase_if(index.array_parts, [&](auto& part) { return part.second == id; });
    }

    Watch& watch(Worksheet& sheet, const RangeRef& block) {
        auto key = std::tuple(&sheet, block.first.row, block.first.column, block.last.row, block.last.column);
        auto [it, fresh] = watch_ids.try_emplace(key, int(watches.size()));
        if (!fresh) return watches[std::size_t(it->second)];
        int id = it->second;
        watches.push_back({&sheet, block, {}});
        auto& index = sheets[&sheet];
        index.all.push_back(id);
        if (block.columns() > wide_columns) {
            index.wide.push_back(id);
        } else {
            int first_band = (block.first.row - 1) / band_rows, last_band = (block.last.row - 1) / band_rows;
            for (int column = block.first.column; column <= block.last.column; ++column) {
                if (last_band - first_band >= tall_bands) index.tall[column].push_back(id);
                else
                    for (int band = first_band; band <= last_band; ++band) index.bands[band_key(column, band)].push_back(id);
            }
        }
        return watches.back();
    }

    static std::uint64_t band_key(int column, int band) { return std::uint64_t(column) << 32 | std::uint32_t(band); }

    // f(watch) for the watches that overlap the block (some more than once).
    template <typename F>
    void watches_over(Worksheet& sheet, const RangeRef& block, F f) {
        auto found = sheets.find(&sheet);
        if (found == sheets.end()) return;
        auto& index = found->second;
        auto visit = [&](const std::vector<int>& ids) {
            for (int id : ids)
                if (overlaps(watches[std::size_t(id)].block, block)) f(watches[std::size_t(id)]);
        };
        int first_band = (block.first.row - 1) / band_rows, last_band = (block.last.row - 1) / band_rows;
        if (block.columns() > wide_columns || double(last_band - first_band + 1) * block.columns() > 4096) return visit(index.all);
        for (int column = block.first.column; column <= block.last.column; ++column) {
            for (int band = first_band; band <= last_band; ++band)
                if (auto it = index.bands.find(band_key(column, band)); it != index.bands.end()) visit(it->second);
            if (auto it = index.tall.find(column); it != index.tall.end()) visit(it->second);
        }
        visit(index.wide);
    }

    // Every formula that reads the block, and those that read them, due.
    void mark(Worksheet& sheet, const RangeRef& block) {
        std::vector<std::pair<Worksheet*, RangeRef>> work{{&sheet, block}};
        while (!work.empty()) {
            auto [where, changed] = work.back();
            work.pop_back();
            watches_over(*where, changed, [&](Watch& w) {
                if (w.marked_at == worked) return;
                w.marked_at = worked;
                for (int id : w.readers) {
                    auto& c = cells[std::size_t(id)];
                    if (c.state != State::clean) continue;
                    c.state = State::due;
                    ++due;
                    work.emplace_back(c.sheet, c.block());
                }
            });
        }
    }

    int find(Worksheet& sheet, int row, int column) {
        auto index = sheets.find(&sheet);
        if (index == sheets.end()) return -1;
        auto it = index->second.formulas.find({row, column});
        return it == index->second.formulas.end() ? -1 : it->second;
    }

    // The formula that gives the cell its value: its own, or the array
    // formula whose block holds it.
    int source(Worksheet& sheet, int row, int column) {
        if (int id = find(sheet, row, column); id >= 0) return id;
        auto& parts = sheets[&sheet].array_parts;
        auto it = parts.find({row, column});
        return it == parts.end() ? -1 : it->second;
    }

    // Works out a due formula and, first, the due formulas it reads.
    void compute(int id) {
        std::vector<int> pending{id};
        cells[std::size_t(id)].waiting = true;
        while (!pending.empty()) {
            int top = pending.back();
            if (cells[std::size_t(top)].state != State::due) {
                cells[std::size_t(top)].waiting = false;
                pending.pop_back();
                continue;
            }
            try {
                work_out(top);
            } catch (const CutChain& cut) {
                auto& first = cells[std::size_t(cut.cell)];
                if (first.waiting) {
                    // The chain came round to a formula still waiting on it: a cycle.
                    finish(first, Value::of_error(std::string(formula::circular)));
                } else {
                    first.waiting = true;
                    pending.push_back(cut.cell);
                }
            }
        }
    }

    void work_out(int id) {
        auto& c = cells[std::size_t(id)];
        c.state = State::working;
        ++depth;
        Value value;
        try {
            if (c.tree && c.tree->kind == formula::Node::Kind::external) {
                // Another workbook is not ours to read: the value its file
                // carries stands.
                value = cell_value(book.data(), c.sheet->data().find(c.row, c.column));
                if (value.empty()) value = Value::of_error(std::string(formula::bad_ref));
            } else if (c.tree) {
                formula::Place place{book, *c.sheet, c.row, c.column,
                                     [this](Worksheet& s, int r, int col) { return bring_up(s, r, col); }, indexes};
                if (c.array_rows == 0) {
                    value = formula::evaluate(*c.tree, place);
                } else {
                    auto values = formula::evaluate_array(*c.tree, place, c.array_rows, c.array_columns);
                    value = values.front();
                    store_array_parts(c, values);
                }
            } else {
                value = Value::of_error(std::string(formula::bad_name));
            }
        } catch (...) {
            // Cut short: due again, taken up once what it waits on is done.
            c.state = State::due;
            --depth;
            throw;
        }
        --depth;
        finish(c, value);
    }

    // The values of an array formula's other cells, into those the sheet
    // holds (no cell is added while formulas may be walking the rows).
    void store_array_parts(const FormulaCell& c, const std::vector<Value>& values) {
        for_stored(c.sheet->data(), c.block(), [&](RowData& row, Cell& cell) {
            if (cell.formula) return;
            store_value(book.data(), cell, values[std::size_t(row.index - c.row) * c.array_columns + (cell.column - c.column)]);
        });
    }

    // Called by a formula about to read a cell whose value a formula gives.
    bool bring_up(Worksheet& sheet, int row, int column) {
        int id = source(sheet, row, column);
        if (id < 0) return true;
        auto& c = cells[std::size_t(id)];
        if (c.state == State::working) return false;
        if (c.state != State::due) return true;
        if (depth >= max_depth) throw CutChain{id};
        work_out(id);
        return true;
    }

    void finish(FormulaCell& c, const Value& value) {
        if (auto* cell = c.sheet->data().find(c.row, c.column); cell && cell->formula == c.formula) {
            const auto array_rows = cell->array_rows;
            const auto array_columns = cell->array_columns;
            store_value(book.data(), *cell, value);
            cell->formula = c.formula;
            cell->array_rows = array_rows;
            cell->array_columns = array_columns;
        }
        c.state = State::clean;
        --due;
        ++worked;
    }

    Workbook& book;
    std::vector<FormulaCell> cells;
    std::vector<Watch> watches;
    std::map<std::tuple<Worksheet*, int, int, int, int>, int> watch_ids;
    std::unordered_map<Worksheet*, SheetIndex> sheets;
    formula::Indexes indexes;  // kept until a cell changes
    std::size_t due = 0;
    std::uint64_t worked = 0;  // formulas worked out so far
    int depth = 0;
};

Calculation::Calculation(Workbook& book) : book_(book) {}
Calculation::~Calculation() = default;

Calculation::Graph& Calculation::graph() {
    if (!graph_) graph_ = std::make_unique<Graph>(book_);
    return *graph_;
}

void Calculation::structure_changed() { graph_.reset(); }

void Calculation::cells_changed(Worksheet& sheet, const RangeRef& block) {
    if (!graph_) return;
    auto& g = *graph_;
    g.indexes.clear();
    auto& data = sheet.data();
    auto part = stored_part(data, block);
    // Formulas gone or rewritten.
    auto& formulas = g.sheets[&sheet].formulas;
    std::vector<int> gone;
    for (auto it = formulas.lower_bound({part.first.row, 0}); it != formulas.end() && it->first.first <= part.last.row; ++it) {
        auto [row, column] = it->first;
        if (column < part.first.column || column > part.last.column) continue;
        auto* cell = data.find(row, column);
        if (!cell || !g.cells[std::size_t(it->second)].built_from(*cell)) gone.push_back(it->second);
        else if (g.cells[std::size_t(it->second)].state == Graph::State::clean) {
            g.cells[std::size_t(it->second)].state = Graph::State::due;
            ++g.due;
        }
    }
    for (int id : gone) g.remove(id);
    // Formulas new, and the other cells of every array formula there: a
    // paste or an undo puts them back unmarked.
    std::vector<int> arrays;
    for_stored(data, part, [&](RowData& row, Cell& cell) {
        if (!cell.formula) return;
        if (const int id = g.find(sheet, row.index, cell.column); id >= 0) {
            if (cell.array_formula()) arrays.push_back(id);
        } else if (g.add(sheet, row.index, cell)) {
            arrays.push_back(int(g.cells.size()) - 1);
        }
    });
    for (int id : arrays) g.mark_array_parts(id);
    g.mark(sheet, plain_block(block));
}

void Calculation::refresh(Worksheet& sheet, const RangeRef& block) {
    if (graph_ && graph_->due == 0) return;
    // The other cells of array formulas are marked as the graph is built:
    // before that, one read first would show the value its file or its
    // paste brought.
    if (book_.data().holds_array_formulas) graph();
    auto& data = sheet.data();
    std::vector<std::pair<int, int>> formulas;
    auto given_by_formula = [](const Cell& cell) { return cell.formula || cell.array_part; };
    if (block.single_cell()) {
        // One cell read (the usual case) is found by the sheet's row hint.
        if (auto* cell = data.find(block.first.row, block.first.column); cell && given_by_formula(*cell))
            formulas.emplace_back(block.first.row, block.first.column);
    } else {
        for_stored(data, stored_part(data, block), [&](RowData& row, Cell& cell) {
            if (given_by_formula(cell)) formulas.emplace_back(row.index, cell.column);
        });
    }
    for (auto [row, column] : formulas) {
        auto& g = graph();
        int id = g.source(sheet, row, column);
        if (id >= 0 && g.cells[std::size_t(id)].state == Graph::State::due) g.compute(id);
    }
}

void Calculation::refresh_all() {
    auto& g = graph();
    for (std::size_t id = 0; id < g.cells.size() && g.due > 0; ++id)
        if (g.cells[id].state == Graph::State::due) g.compute(int(id));
}

// --- the object model's notifications ----------------------------------------

void touch_cells(Worksheet& sheet, const RangeRef& block) {
    sheet.workbook().calculation().cells_changed(sheet, block);
    touch(sheet.workbook());
}

void touch_structure(Workbook& book) {
    book.calculation().structure_changed();
    touch(book);
}

void calculate(Worksheet& sheet, const RangeRef& block) { sheet.workbook().calculation().refresh(sheet, block); }

}  // namespace xl
