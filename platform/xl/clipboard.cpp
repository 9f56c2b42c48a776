#include "xl/clipboard.h"

#include "xl/model_ops.h"
#include "xl/number_format.h"
#include "xl/undo.h"

#include "text/text.h"

#include <algorithm>
#include <deque>
#include <future>
#include <thread>
#include <unordered_map>
#include <utility>

namespace xl {

namespace {

// Runs a change kept as one undo step; a change that fails half-way is
// still kept, so that what it did can be undone, and one refused before it
// changed anything leaves no step.
template <typename F>
void undoable(UndoHistory& undo, F change) {
    UndoStep step;
    try {
        change(step);
    } catch (...) {
        if (!step.unchanged()) undo.add(std::move(step));
        throw;
    }
    undo.add(std::move(step));
}

// Blocks of more rows than two bands are written by several threads.
constexpr int rows_per_band = 20000;
constexpr int max_bands = 8;
// Room reserved for a cell's text, so that a band's text seldom grows.
constexpr std::size_t text_bytes_per_cell = 12;
constexpr std::size_t html_bytes_per_cell = 24;

bool spans_rows(const RangeRef& r) { return r.first.row == 1 && r.last.row == max_rows; }
bool spans_columns(const RangeRef& r) { return r.first.column == 1 && r.last.column == max_columns; }

// Where a source block lands when pasted at destination: whole rows at its
// row, whole columns at its column, cut at the sheet's edges.
RangeRef landing(const RangeRef& source, const Range& destination) {
    const int row = spans_rows(source) ? 1 : destination.row();
    const int column = spans_columns(source) ? 1 : destination.column();
    return cell_range(row, column, std::min(max_rows, row + source.rows() - 1),
                      std::min(max_columns, column + source.columns() - 1));
}

// A block as plain cells; a block spanning the sheet's rows (columns) ends
// at the last stored row (column), where the texts other programs take end.
RangeRef stored_extent(const Range& block) {
    RangeRef r = cell_range(block.row(), block.column(), block.last_row(), block.last_column());
    if (!spans_rows(r) && !spans_columns(r)) return r;
    const Range used = block.worksheet().used_range();
    if (spans_rows(r)) r.last.row = std::max(r.first.row, used.last_row());
    if (spans_columns(r)) r.last.column = std::max(r.first.column, used.last_column());
    return r;
}

// --- cut and paste -----------------------------------------------------------------------

// Every formula of the workbook outside the moved block, and every defined
// name, that points into the block follows it; each cell changed is kept
// first.
void follow_move(Workbook& book, const BlockMove& move, UndoStep& step) {
    auto& data = book.data();
    struct Change {
        Worksheet* sheet;
        int row;
        int column;
        std::string formula;
    };
    std::vector<Change> changes;
    for (auto& sheet : data.sheets) {
        const std::string& host = sheet->name();
        const bool source_sheet = text::iequals(host, move.from_sheet);
        for (auto& row : sheet->data().rows)
            for (auto& cell : row.cells) {
                if (!cell.formula) continue;
                if (source_sheet && row.index >= move.block.first.row && row.index <= move.block.last.row &&
                    cell.column >= move.block.first.column && cell.column <= move.block.last.column)
                    continue;  // moves with the block
                const std::string_view formula = data.strings.at(cell.formula - 1);
                if (!source_sheet && formula.find('!') == std::string_view::npos) continue;
                std::string moved = move_block_references(formula, host, host, move);
                if (moved != formula) changes.push_back({sheet.get(), row.index, cell.column, std::move(moved)});
            }
    }
    for (auto& change : changes) {
        const RangeRef cell = cell_range(change.row, change.column);
        step.keep(*change.sheet, cell);
        change.sheet->data().find(change.row, change.column)->formula = data.strings.add(change.formula) + 1;
        touch_cells(*change.sheet, cell);
    }
    std::vector<std::string> names;
    for (const auto& name : data.names) {
        const bool local = name.sheet >= 0 && name.sheet < int(data.sheets.size());
        names.push_back(move_block_references(name.formula, local ? data.sheets[std::size_t(name.sheet)]->name() : "",
                                              local ? data.sheets[std::size_t(name.sheet)]->name() : "", move));
    }
    bool renamed = false;
    for (std::size_t i = 0; i < names.size(); ++i) renamed = renamed || names[i] != data.names[i].formula;
    if (!renamed) return;
    step.keep_names(book);
    for (std::size_t i = 0; i < names.size(); ++i) data.names[i].formula = std::move(names[i]);
    touch_structure(book);
}

// The block's cells and the merges within it put at the target, the
// formulas pointing where they pointed; the source left empty.
void relocate(const Range& source, const Range& target, const BlockMove& move) {
    auto& book = source.worksheet().workbook().data();
    auto& from = source.worksheet().data();
    std::vector<std::pair<int, Cell>> cells;
    for_stored(from, move.block, [&](RowData& row, Cell& cell) { cells.emplace_back(row.index, cell); });
    std::vector<RangeRef> merges;
    for (const auto& m : from.merges)
        if (m.first.row >= move.block.first.row && m.last.row <= move.block.last.row &&
            m.first.column >= move.block.first.column && m.last.column <= move.block.last.column)
            merges.push_back(m);
    Range(source.worksheet(), move.block).clear();
    target.clear();
    auto& to = target.worksheet().data();
    for (auto& [row, cell] : cells) {
        const int r = row + move.row_offset, c = cell.column + move.column_offset;
        if (r > max_rows || c > max_columns) continue;
        Cell& placed = to.at(r, c);
        store_copy(placed, cell, row, move.block);
        if (cell.formula)
            placed.formula =
                book.strings.add(move_block_references(book.strings.at(cell.formula - 1), move.from_sheet, move.to_sheet, move)) + 1;
    }
    for (auto m : merges) {
        m.first.row += move.row_offset, m.last.row += move.row_offset;
        m.first.column += move.column_offset, m.last.column += move.column_offset;
        if (m.last.row <= max_rows && m.last.column <= max_columns) to.merges.push_back(m);
    }
    touch_cells(target.worksheet(), target.ref());
}

// --- text for other programs ---------------------------------------------------------------

void append_field(std::string& out, std::string_view field) {
    if (field.find_first_of("\t\r\n") == std::string_view::npos && !field.starts_with('"')) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void append_html(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\n': out += "<br>"; break;
        default: out += c;
        }
    }
}

// Calls cell(row, column, stored cell or nullptr) for every position of the
// block, row by row, and end_row(row) after each row.
template <typename C, typename E>
void for_positions(const Range& block, const RangeRef& extent, C cell, E end_row) {
    int row = extent.first.row, column = extent.first.column;
    auto finish_row = [&] {
        for (; column <= extent.last.column; ++column) cell(row, column, nullptr);
        end_row(row);
        ++row;
        column = extent.first.column;
    };
    for_stored(block.worksheet().data(), extent, [&](RowData& r, Cell& stored) {
        while (row < r.index) finish_row();
        for (; column < stored.column; ++column) cell(row, column, nullptr);
        cell(row, column++, &stored);
    });
    while (row <= extent.last.row) finish_row();
}

// Writes a block's text band of rows by band: formatting the cells is
// most of the work, so a big block's bands are written by threads of their
// own. The bands' texts joined in order.
template <typename Write>
std::string written_in_bands(const RangeRef& extent, Write write, std::string_view head = {}, std::string_view tail = {}) {
    const int bands = extent.rows() < rows_per_band * 2
                          ? 1
                          : std::clamp<int>(int(std::thread::hardware_concurrency()), 1, max_bands);
    const int band_rows = (extent.rows() + bands - 1) / bands;
    std::vector<std::future<std::string>> pending;
    for (int first = extent.first.row; first <= extent.last.row; first += band_rows) {
        RangeRef band = extent;
        band.first.row = first;
        band.last.row = std::min(extent.last.row, first + band_rows - 1);
        pending.push_back(std::async(bands > 1 ? std::launch::async : std::launch::deferred, [&write, band] {
            std::string out;
            write(out, band);
            return out;
        }));
    }
    std::vector<std::string> texts;
    std::size_t size = head.size() + tail.size();
    for (auto& band : pending) size += texts.emplace_back(band.get()).size();
    std::string out;
    out.reserve(size);
    out += head;
    for (const auto& text : texts) out += text;
    out += tail;
    return out;
}

// The text a cell shows. A text whose format shows it as it stands (General,
// "@") is read in place: a big block holds millions of them.
class ShownText {
public:
    explicit ShownText(const BookData& book) : book_(book) {}

    template <typename Append>
    void append(const Cell& cell, Append append) {
        if (cell.kind == CellKind::text && as_it_stands(cell.style)) return append(book_.strings.at(cell.text));
        append(cell_text(book_, &cell));
    }

private:
    bool as_it_stands(std::uint32_t style) {
        auto [known, fresh] = as_it_stands_.try_emplace(style, false);
        if (fresh) {
            constexpr std::string_view probe = "\x01";
            try {
                known->second = display_text(probe, book_.styles.style(style).number_format) == probe;
            } catch (const Error&) {
            }
        }
        return known->second;
    }

    const BookData& book_;
    std::unordered_map<std::uint32_t, bool> as_it_stands_;
};

// Reads tab-separated rows as spreadsheet programs write them: a field
// that starts with a double quote runs to the closing quote (doubled
// quotes inside stand for one), over tabs and line breaks.
class TextRows {
public:
    explicit TextRows(std::string_view text) : begin_(text.data()), rest_(text) {
        if (rest_.ends_with('\n')) rest_.remove_suffix(1);
        if (rest_.ends_with('\r')) rest_.remove_suffix(1);
        done_ = text.empty();
    }

    // Where the next row starts in the text.
    std::size_t offset() const { return std::size_t(rest_.data() - begin_); }

    // The next row's fields; false after the last row.
    bool next(std::vector<std::string_view>& fields) {
        if (done_) return false;
        fields.clear();
        unquoted_.clear();
        while (true) {
            fields.push_back(rest_.starts_with('"') ? quoted() : plain());
            if (rest_.empty()) {
                done_ = true;
                return true;
            }
            const char separator = rest_.front();
            rest_.remove_prefix(1);
            if (separator == '\n') return true;
        }
    }

private:
    std::string_view plain() {
        std::size_t end = rest_.find_first_of("\t\n");
        std::string_view field = rest_.substr(0, end);
        rest_.remove_prefix(field.size());
        if (field.ends_with('\r') && rest_.starts_with('\n')) field.remove_suffix(1);
        return field;
    }

    // A quote that never closes is read as it stands.
    std::string_view quoted() {
        std::string& field = unquoted_.emplace_back();
        std::size_t at = 1;
        for (; at < rest_.size(); ++at) {
            if (rest_[at] != '"') {
                field += rest_[at];
            } else if (at + 1 < rest_.size() && rest_[at + 1] == '"') {
                field += '"';
                ++at;
            } else {
                break;
            }
        }
        if (at >= rest_.size()) {
            unquoted_.pop_back();
            return plain();
        }
        rest_.remove_prefix(at + 1);
        const std::string_view tail = plain();  // what follows the closing quote, kept
        field += tail;
        return field;
    }

    const char* begin_;
    std::string_view rest_;
    bool done_ = false;
    std::deque<std::string> unquoted_;  // fields read out of quotes; a deque keeps them in place
};

}  // namespace

void type_into(const Range& cell, std::string_view input, UndoHistory& undo) {
    undoable(undo, [&](UndoStep& step) {
        step.keep(cell.worksheet(), cell.ref());
        cell.set_value(input);
    });
}

void clear_cells(const Range& block, UndoHistory& undo) {
    undoable(undo, [&](UndoStep& step) {
        step.keep(block.worksheet(), block.ref());
        block.clear_contents();
    });
}

Range paste_cells(const Range& source, const Range& destination, UndoHistory& undo) {
    const Range target(destination.worksheet(), landing(source.ref(), destination));
    // The copy checks only the part its source's stored cells reach.
    require_whole_arrays(target.worksheet(), {target.ref()});
    undoable(undo, [&](UndoStep& step) {
        step.keep(target.worksheet(), target.ref());
        source.copy(target.cells(1, 1));
    });
    return target;
}

Range move_cells(const Range& source, const Range& destination, UndoHistory& undo) {
    const Range target(destination.worksheet(), landing(source.ref(), destination));
    const RangeRef block = cell_range(source.row(), source.column(), source.last_row(), source.last_column());
    // Array formulas leave the source whole; at the target those moving
    // away may be landed over in part.
    require_whole_arrays(source.worksheet(), {block});
    if (&source.worksheet() == &target.worksheet())
        require_whole_arrays(target.worksheet(), {target.ref(), block});
    else
        require_whole_arrays(target.worksheet(), {target.ref()});
    undoable(undo, [&](UndoStep& step) {
        step.keep(target.worksheet(), target.ref());
        step.keep(source.worksheet(), block);
        Workbook& book = source.worksheet().workbook();
        if (&book != &target.worksheet().workbook()) {
            source.copy(target.cells(1, 1));
            Range(source.worksheet(), block).clear();
            return;
        }
        const BlockMove move{source.worksheet().name(), block, target.worksheet().name(), target.row() - block.first.row,
                             target.column() - block.first.column};
        follow_move(book, move, step);
        relocate(source, target, move);
    });
    return target;
}

std::string block_text(const Range& block) {
    const RangeRef extent = stored_extent(block);
    calculate(block.worksheet(), extent);
    const auto& book = block.worksheet().workbook().data();
    return written_in_bands(extent, [&](std::string& out, const RangeRef& band) {
        out.reserve(std::size_t(band.rows()) * std::size_t(band.columns()) * text_bytes_per_cell);
        ShownText shown(book);
        for_positions(
            block, band,
            [&](int, int column, const Cell* cell) {
                if (column > band.first.column) out += '\t';
                if (cell) shown.append(*cell, [&](std::string_view text) { append_field(out, text); });
            },
            [&](int) { out += '\n'; });
    });
}

std::string block_html(const Range& block) {
    const RangeRef extent = stored_extent(block);
    calculate(block.worksheet(), extent);
    const auto& book = block.worksheet().workbook().data();
    return written_in_bands(
        extent,
        [&](std::string& out, const RangeRef& band) {
            out.reserve(std::size_t(band.rows()) * std::size_t(band.columns()) * html_bytes_per_cell);
            ShownText shown(book);
            out += "<tr>";
            for_positions(
                block, band,
                [&](int, int, const Cell* cell) {
                    const bool is_text = cell && cell->kind == CellKind::text;
                    out += is_text ? "<td style=\"mso-number-format:'\\@'\">" : "<td>";
                    if (cell) shown.append(*cell, [&](std::string_view text) { append_html(out, text); });
                    out += "</td>";
                },
                [&](int row) { out += row < band.last.row ? "</tr>\n<tr>" : "</tr>\n"; });
        },
        "<html><head><meta charset=\"utf-8\"></head><body><table>\n", "</table></body></html>\n");
}

Range paste_text(const Range& destination, std::string_view text, UndoHistory& undo) {
    Worksheet& sheet = destination.worksheet();
    const int first_row = destination.row(), first_column = destination.column();
    // Rows below the sheet's last one are typed by threads, band by band.
    const int fresh_row = std::max(first_row, sheet.data().last_row() + 1);
    struct Band {
        std::size_t offset;
        int first_row;
    };
    std::vector<Band> bands;
    int rows = 0;
    std::size_t columns = 0;
    std::vector<std::string_view> fields;
    for (TextRows reader(text);; ++rows) {
        const int row = first_row + rows;
        if (rows % rows_per_band == 0 || row == fresh_row) bands.push_back({reader.offset(), row});
        if (!reader.next(fields)) break;
        columns = std::max(columns, fields.size());
    }
    if (rows == 0) return destination.cells(1, 1);
    const RangeRef block = cell_range(first_row, first_column, std::min(max_rows, first_row + rows - 1),
                                      std::min(max_columns, first_column + int(columns) - 1));
    require_whole_arrays(sheet, {block});
    undoable(undo, [&](UndoStep& step) {
        step.keep(sheet, block);
        TypedRows typist(sheet, first_column, block.columns());
        std::deque<std::future<TypedRows::Prepared>> pending;
        for (std::size_t b = 0; b < bands.size(); ++b) {
            const std::size_t end = b + 1 < bands.size() ? bands[b + 1].offset : text.size();
            const std::string_view band = text.substr(bands[b].offset, end - bands[b].offset);
            const int row = bands[b].first_row;
            if (row > block.last.row) break;
            if (row < fresh_row) {
                int r = row;
                for (TextRows reader(band); r <= block.last.row && reader.next(fields); ++r) typist.type(r, fields);
                continue;
            }
            if (pending.size() >= max_bands) {
                auto prepared = pending.front().get();
                pending.pop_front();
                typist.store(prepared);
            }
            pending.push_back(std::async(std::launch::async, [&typist, band, row, last = block.last.row] {
                TypedRows::Prepared prepared;
                std::vector<std::string_view> line;
                int r = row;
                for (TextRows reader(band); r <= last && reader.next(line); ++r) typist.prepare(prepared, r, line);
                return prepared;
            }));
        }
        for (; !pending.empty(); pending.pop_front()) {
            auto prepared = pending.front().get();
            typist.store(prepared);
        }
        typist.finish(block);
    });
    return Range(sheet, block);
}

}  // namespace xl
