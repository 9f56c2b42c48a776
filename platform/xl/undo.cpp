#include "xl/undo.h"

#include "xl/model_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

namespace xl {

namespace {

// --- packing ------------------------------------------------------------------------------
//
// A block's rows, each: the row number less the previous one's, the count of
// its cells in the block, for whole rows its own settings; then each cell:
// a head byte (kind, whether a style, a formula and an array formula's
// block follow, how the number is written), its column less the previous
// one's, style, formula, the array's rows and columns, number, text. Most
// figures are whole or in hundredths and take a few bytes.

enum NumberForm : std::uint8_t { zero, whole, hundredths, raw };
constexpr std::uint8_t has_style = 1 << 3, has_formula = 1 << 4, form_shift = 5, has_array = 1 << 7;
constexpr std::uint8_t row_hidden = 1, row_has_style = 2, row_has_height = 4;
constexpr double exact_limit = 9007199254740992.0;  // 2^53

class Packer {
public:
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            bytes_.push_back(std::uint8_t(v | 0x80));
            v >>= 7;
        }
        bytes_.push_back(std::uint8_t(v));
    }
    void signed_varint(long long v) { varint((std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63)); }
    void byte(std::uint8_t b) { bytes_.push_back(b); }
    void real(double d) {
        std::uint8_t raw_bytes[sizeof d];
        std::memcpy(raw_bytes, &d, sizeof d);
        bytes_.insert(bytes_.end(), std::begin(raw_bytes), std::end(raw_bytes));
    }
    std::vector<std::uint8_t> take() {
        bytes_.shrink_to_fit();
        return std::move(bytes_);
    }

private:
    std::vector<std::uint8_t> bytes_;
};

class Unpacker {
public:
    explicit Unpacker(const std::vector<std::uint8_t>& bytes) : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}
    bool done() const { return at_ == end_; }
    std::uint64_t varint() {
        std::uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            const std::uint8_t b = *at_++;
            v |= std::uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
    }
    long long signed_varint() {
        const std::uint64_t v = varint();
        return (long long)(v >> 1) ^ -(long long)(v & 1);
    }
    std::uint8_t byte() { return *at_++; }
    double real() {
        double d;
        std::memcpy(&d, at_, sizeof d);
        at_ += sizeof d;
        return d;
    }

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
};

NumberForm form_of(double number, long long& packed) {
    if (number == 0) return std::signbit(number) ? raw : zero;
    if (std::abs(number) < exact_limit / 100) {
        packed = std::llround(number * 100);
        if (packed % 100 == 0 && double(packed / 100) == number) {
            packed /= 100;
            return whole;
        }
        if (double(packed) / 100 == number) return hundredths;
    }
    return raw;
}

void pack_cell(Packer& out, const Cell& cell, int previous_column) {
    long long packed = 0;
    const NumberForm form = form_of(cell.number, packed);
    out.byte(std::uint8_t(std::uint8_t(cell.kind) | (cell.style ? has_style : 0) | (cell.formula ? has_formula : 0) |
                          (cell.array_formula() ? has_array : 0) | (form << form_shift)));
    out.varint(std::uint64_t(cell.column - previous_column));
    if (cell.style) out.varint(cell.style);
    if (cell.formula) out.varint(cell.formula);
    if (cell.array_formula()) {
        out.varint(cell.array_rows);
        out.varint(cell.array_columns);
    }
    if (form == whole || form == hundredths) out.signed_varint(packed);
    if (form == raw) out.real(cell.number);
    if (cell.kind == CellKind::text || cell.kind == CellKind::error) out.varint(cell.text);
}

Cell unpack_cell(Unpacker& in, int previous_column) {
    Cell cell;
    const std::uint8_t head = in.byte();
    cell.kind = CellKind(head & 7);
    cell.column = previous_column + int(in.varint());
    if (head & has_style) cell.style = std::uint32_t(in.varint());
    if (head & has_formula) cell.formula = std::uint32_t(in.varint());
    if (head & has_array) {
        cell.array_rows = std::uint32_t(in.varint());
        cell.array_columns = std::uint16_t(in.varint());
    }
    switch (NumberForm((head & ~has_array) >> form_shift)) {
    case zero: break;
    case whole: cell.number = double(in.signed_varint()); break;
    case hundredths: cell.number = double(in.signed_varint()) / 100; break;
    case raw: cell.number = in.real(); break;
    }
    if (cell.kind == CellKind::text || cell.kind == CellKind::error) cell.text = std::uint32_t(in.varint());
    return cell;
}

// A row's own settings (whole rows only).
struct RowSettings {
    double height = -1;
    bool hidden = false;
    std::uint32_t style = 0;
    bool has_style = false;
    bool plain() const { return height < 0 && !hidden && !has_style; }
};

RowSettings settings_of(const RowData& row) { return {row.height, row.hidden, row.style, row.has_style}; }

void set_settings(RowData& row, const RowSettings& s) {
    row.height = s.height;
    row.hidden = s.hidden;
    row.style = s.style;
    row.has_style = s.has_style;
}

// The cells of a row that lie in columns first..last.
std::pair<std::size_t, std::size_t> cells_within(const RowData& row, int first, int last) {
    auto less = [](const Cell& c, int column) { return c.column < column; };
    auto lo = std::lower_bound(row.cells.begin(), row.cells.end(), first, less);
    auto hi = std::lower_bound(lo, row.cells.end(), last + 1, less);
    return {std::size_t(lo - row.cells.begin()), std::size_t(hi - row.cells.begin())};
}

// Packs a row's part of the block; rows with nothing there are left out.
void pack_row(Packer& out, const RowData& row, const RangeRef& block, bool whole_rows, int& previous_row) {
    const auto [lo, hi] = cells_within(row, block.first.column, block.last.column);
    const RowSettings settings = settings_of(row);
    if (lo == hi && !(whole_rows && !settings.plain())) return;
    out.varint(std::uint64_t(row.index - previous_row));
    previous_row = row.index;
    out.varint(hi - lo);
    if (whole_rows) {
        out.byte(std::uint8_t((settings.hidden ? row_hidden : 0) | (settings.has_style ? row_has_style : 0) |
                              (settings.height >= 0 ? row_has_height : 0)));
        if (settings.has_style) out.varint(settings.style);
        if (settings.height >= 0) out.real(settings.height);
    }
    int previous_column = block.first.column - 1;
    for (std::size_t i = lo; i < hi; ++i) {
        pack_cell(out, row.cells[i], previous_column);
        previous_column = row.cells[i].column;
    }
}

// A packed row: its number, settings and cells.
struct PackedRow {
    int index = 0;
    RowSettings settings;
    std::vector<Cell> cells;
};

PackedRow unpack_row(Unpacker& in, const RangeRef& block, bool whole_rows, int& previous_row) {
    PackedRow row;
    row.index = previous_row + int(in.varint());
    previous_row = row.index;
    const std::size_t count = in.varint();
    if (whole_rows) {
        const std::uint8_t flags = in.byte();
        row.settings.hidden = flags & row_hidden;
        row.settings.has_style = flags & row_has_style;
        if (flags & row_has_style) row.settings.style = std::uint32_t(in.varint());
        if (flags & row_has_height) row.settings.height = in.real();
    }
    row.cells.reserve(count);
    int previous_column = block.first.column - 1;
    for (std::size_t i = 0; i < count; ++i) {
        row.cells.push_back(unpack_cell(in, previous_column));
        previous_column = row.cells.back().column;
    }
    return row;
}

auto row_position(std::vector<RowData>& rows, int row) {
    return std::lower_bound(rows.begin(), rows.end(), row, [](const RowData& r, int i) { return r.index < i; });
}

}  // namespace

// --- steps --------------------------------------------------------------------------------

// One block of cells kept, or a workbook's names.
struct UndoStep::Kept {
    Worksheet* sheet = nullptr;
    Workbook* book = nullptr;
    RangeRef block;  // plain cells; whole rows or columns span the sheet
    std::vector<std::uint8_t> cells;
    std::vector<RangeRef> merges;  // those that overlap the block
    std::vector<std::pair<int, ColumnData>> columns;  // whole columns' own settings
    std::vector<BookData::Name> names;

    bool whole_rows() const { return block.first.column == 1 && block.last.column == max_columns; }
    bool whole_columns() const { return block.first.row == 1 && block.last.row == max_rows; }

    std::size_t bytes() const {
        std::size_t n = sizeof *this + cells.capacity() + merges.capacity() * sizeof(RangeRef) +
                        columns.capacity() * sizeof(columns.front());
        for (const auto& name : names) n += sizeof name + name.name.capacity() + name.formula.capacity();
        return n;
    }

    // What the sheet's block holds now, packed.
    void read() {
        auto& data = sheet->data();
        Packer out;
        int previous_row = block.first.row - 1;
        for_rows(data, [&](const RowData& row) { pack_row(out, row, block, whole_rows(), previous_row); });
        cells = out.take();
        merges.clear();
        for (const auto& m : data.merges)
            if (overlaps(m, block)) merges.push_back(m);
        columns.clear();
        if (whole_columns())
            for (auto it = data.columns.lower_bound(block.first.column);
                 it != data.columns.end() && it->first <= block.last.column; ++it)
                columns.emplace_back(*it);
    }

    bool unchanged() const {
        if (!sheet) return book->data().names == names;
        Kept now;
        now.sheet = sheet;
        now.block = block;
        now.read();
        return now.cells == cells && now.merges == merges && now.columns == columns;
    }

    // Puts the kept state into the sheet and keeps the sheet's instead.
    void exchange_cells() {
        auto& data = sheet->data();
        auto begin = row_position(data.rows, block.first.row);
        auto end = row_position(data.rows, block.last.row + 1);
        std::vector<RowData> present(std::make_move_iterator(begin), std::make_move_iterator(end));
        const auto at = data.rows.erase(begin, end) - data.rows.begin();

        Packer out;
        int out_row = block.first.row - 1, in_row = block.first.row - 1;
        Unpacker in(cells);
        std::optional<PackedRow> next;
        if (!in.done()) next = unpack_row(in, block, whole_rows(), in_row);
        std::vector<RowData> rows;
        rows.reserve(present.size());
        auto p = present.begin();
        while (p != present.end() || next) {
            const int index = p != present.end() && (!next || p->index <= next->index) ? p->index : next->index;
            RowData row;
            if (p != present.end() && p->index == index) row = std::move(*p++);
            else row.index = index;
            pack_row(out, row, block, whole_rows(), out_row);
            const auto [lo, hi] = cells_within(row, block.first.column, block.last.column);
            std::vector<Cell> merged(row.cells.begin(), row.cells.begin() + std::ptrdiff_t(lo));
            if (whole_rows()) set_settings(row, {});
            if (next && next->index == index) {
                if (whole_rows()) set_settings(row, next->settings);
                merged.insert(merged.end(), next->cells.begin(), next->cells.end());
                next.reset();
                if (!in.done()) next = unpack_row(in, block, whole_rows(), in_row);
            }
            merged.insert(merged.end(), row.cells.begin() + std::ptrdiff_t(hi), row.cells.end());
            row.cells = std::move(merged);
            if (!row.plain()) rows.push_back(std::move(row));
        }
        data.rows.insert(data.rows.begin() + at, std::make_move_iterator(rows.begin()),
                         std::make_move_iterator(rows.end()));
        cells = out.take();

        std::vector<RangeRef> present_merges;
        std::erase_if(data.merges, [&](const RangeRef& m) {
            if (!overlaps(m, block)) return false;
            present_merges.push_back(m);
            return true;
        });
        data.merges.insert(data.merges.end(), merges.begin(), merges.end());
        merges = std::move(present_merges);

        if (whole_columns()) {
            std::vector<std::pair<int, ColumnData>> present_columns;
            auto first = data.columns.lower_bound(block.first.column);
            auto last = data.columns.upper_bound(block.last.column);
            present_columns.assign(first, last);
            data.columns.erase(first, last);
            data.columns.insert(columns.begin(), columns.end());
            columns = std::move(present_columns);
        }
        touch_cells(*sheet, block);
    }

    void exchange_names() {
        std::swap(book->data().names, names);
        touch_structure(*book);
    }

private:
    template <typename F>
    void for_rows(SheetData& data, F f) const {
        for (auto row = row_position(data.rows, block.first.row); row != data.rows.end() && row->index <= block.last.row; ++row)
            f(*row);
    }
};

UndoStep::UndoStep() = default;
UndoStep::~UndoStep() = default;
UndoStep::UndoStep(UndoStep&&) noexcept = default;
UndoStep& UndoStep::operator=(UndoStep&&) noexcept = default;

void UndoStep::keep(Worksheet& sheet, const RangeRef& block) {
    Kept& kept = kept_.emplace_back();
    kept.sheet = &sheet;
    kept.book = &sheet.workbook();
    kept.block = cell_range(block.first.row, block.first.column, block.last.row, block.last.column);
    kept.read();
}

void UndoStep::keep_names(Workbook& book) {
    Kept& kept = kept_.emplace_back();
    kept.book = &book;
    kept.names = book.data().names;
}

bool UndoStep::empty() const { return kept_.empty(); }

bool UndoStep::unchanged() const {
    return std::all_of(kept_.begin(), kept_.end(), [](const Kept& kept) { return kept.unchanged(); });
}

std::size_t UndoStep::bytes() const {
    std::size_t n = sizeof *this;
    for (const auto& kept : kept_) n += kept.bytes();
    return n;
}

Range UndoStep::exchange(bool reverse) {
    auto each = [](Kept& kept) {
        if (kept.sheet) kept.exchange_cells();
        else kept.exchange_names();
    };
    if (reverse) std::for_each(kept_.rbegin(), kept_.rend(), each);
    else std::for_each(kept_.begin(), kept_.end(), each);
    const auto first = std::find_if(kept_.begin(), kept_.end(), [](const Kept& k) { return k.sheet != nullptr; });
    return Range(*first->sheet, first->block);
}

bool UndoStep::alive(Application& app) const {
    auto open = [&](const Kept& kept) {
        for (int b = 1; b <= app.workbooks().count(); ++b) {
            Workbook& book = app.workbooks().item(b);
            if (&book != kept.book) continue;
            if (!kept.sheet) return true;
            for (const auto& sheet : book.data().sheets)
                if (sheet.get() == kept.sheet) return true;
        }
        return false;
    };
    return std::all_of(kept_.begin(), kept_.end(), open);
}

// --- history ------------------------------------------------------------------------------

void UndoHistory::add(UndoStep step) {
    if (step.empty()) return;
    undone_.clear();
    done_.push_back(std::move(step));
    if (done_.size() > depth) done_.pop_front();
}

std::optional<Range> UndoHistory::undo() { return move_step(done_, undone_, true); }

std::optional<Range> UndoHistory::redo() { return move_step(undone_, done_, false); }

std::optional<Range> UndoHistory::move_step(std::deque<UndoStep>& from, std::deque<UndoStep>& to, bool reverse) {
    if (from.empty()) return std::nullopt;
    if (!from.back().alive(app_)) {
        clear();
        return std::nullopt;
    }
    UndoStep step = std::move(from.back());
    from.pop_back();
    const Range changed = step.exchange(reverse);
    to.push_back(std::move(step));
    return changed;
}

void UndoHistory::clear() {
    done_.clear();
    undone_.clear();
}

std::size_t UndoHistory::bytes() const {
    std::size_t n = 0;
    for (const auto& step : done_) n += step.bytes();
    for (const auto& step : undone_) n += step.bytes();
    return n;
}

}  // namespace xl
