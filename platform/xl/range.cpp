// Range: reading and writing cells, formats, rows and columns, structure,
// copy and replace.

#include "xl/model_ops.h"
#include "xl/number_format.h"
#include "xl/serial_dates.h"
#include "xl/text_measure.h"
#include "xl/typed_text.h"

#include "text/text.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace xl {

namespace {

// Reads and writes a worksheet's cells through Range. Typed text becomes a number, date, boolean,
// text or formula, and cells are created on demand with the style their row or column gives.
// Format changes copy each distinct style once per call, change the copy and intern it. Whole-row
// and whole-column ranges are clipped by bounded to the stored extent, so loops grow with stored
// data rather than sheet size. Most mutators check arrays, edit SheetData, call prune_rows to drop
// what is left blank, then touch or touch_cells; TypedRows is a bulk path where prepare builds
// rows off the sheet, store interns and appends them, and finish prunes and marks the block.
// date_format is given to a date stored into a cell whose style shows no date.
constexpr std::string_view date_format = "yyyy-mm-dd";

// --- typed input ---------------------------------------------------------------

struct Input {
    Value value;
    std::string_view format;  // a format the input asks for ("0%", a date)
};

// What typing the text into a cell stores: a number the text shows (with
// the format it asks for), a boolean, else the text itself. A leading
// apostrophe keeps the rest as text.
Input parse_input(std::string_view typed) {
    // Empty text gives a default-constructed Input with no format; the callers test its value's
    // empty() to decide whether to skip or clear.
    if (typed.empty()) return {};
    // The apostrophe is checked before any number parsing, so "'12" stores the text 12 rather than
    // the number 12.
    if (typed.front() == '\'') return {Value::of_text(std::string(typed.substr(1))), {}};
    // read_number_text is tried before the boolean words, so only text it rejects can become TRUE
    // or FALSE; its date flag decides whether the number is stored as a date.
    if (const auto number = read_number_text(typed))
        return {number->date ? Value::of_date(number->value) : Value::of_number(number->value), number->format};
    // Only the boolean words are matched after trimming and without case, so " true " becomes a
    // boolean, while the text fallback below keeps the untrimmed input.
    const auto trimmed = text::trim_view(typed);
    if (text::iequals(trimmed, "TRUE")) return {Value::of_boolean(true), {}};
    if (text::iequals(trimmed, "FALSE")) return {Value::of_boolean(false), {}};
    return {Value::of_text(std::string(typed)), {}};
}

// What typing input into a cell stores; nullopt for a formula. A cell
// formatted as text keeps the input as text, and a date typed into a cell
// already formatted as a date keeps that format.
std::optional<Input> typed_value(std::string_view input, bool text_format, bool date_format) {
    // A cell formatted as text keeps what is typed, a formula's text too; a
    // leading apostrophe is the typist's text mark, not part of the text.
    if (text_format) return Input{Value::of_text(std::string(input.starts_with('\'') ? input.substr(1) : input)), {}};
    // Size must exceed one, so a lone "=" is not a formula and falls through to parse_input.
    if (input.size() > 1 && input.front() == '=') return std::nullopt;
    auto parsed = parse_input(input);
    // Dropping the parsed format leaves the cell's own date format in force, because callers apply
    // only a non-empty format.
    if (parsed.value.kind == ValueKind::date && date_format) parsed.format = {};
    return parsed;
}

// The text flag is the number format "@"; both flags come from the style the position shows.
std::optional<Input> typed_value(std::string_view input, const StyleTable& styles, std::uint32_t style) {
    return typed_value(input, styles.style(style).number_format == "@", styles.is_date(style));
}

// ASCII only: bytes outside A-Z, including every byte of a multibyte UTF-8 character, compare
// exactly.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Case-insensitive (ASCII) search, as the program's default find does.
std::size_t find_text(std::string_view haystack, std::string_view needle, bool match_case, std::size_t from = 0) {
    // A needle without ASCII letters reads the same in any case, so the plain, faster
    // string_view::find is used.
    if (match_case || needle.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") == needle.npos)
        return haystack.find(needle, from);
    // Guards the iterator arithmetic below, which would run past the end for a start beyond the
    // haystack.
    if (from > haystack.size()) return std::string_view::npos;
    auto at = std::search(haystack.begin() + std::ptrdiff_t(from), haystack.end(), needle.begin(), needle.end(),
                          [](char a, char b) { return lower(a) == lower(b); });
    // The result is an offset from the haystack's start, not from from, matching what
    // string_view::find returns.
    return at == haystack.end() && !needle.empty() ? std::string_view::npos : std::size_t(at - haystack.begin());
}

// True when every character of word is in chars; an empty word gives true.
bool only(std::string_view word, std::string_view chars) {
    return word.find_first_not_of(chars) == std::string_view::npos;
}

// A number is shown with digits, "." and "E", a sign only at its start or
// after the E (or as NAN, INF).
bool number_may_hold(std::string_view word) {
    if (!only(word, "0123456789+-.eEnNaAiIfF")) return false;
    // For example, "1E-5" passes because its minus follows E, while "12-3" fails at index 2
    // because its minus follows a digit.
    for (std::size_t i = 1; i < word.size(); ++i)
        if ((word[i] == '+' || word[i] == '-') && word[i - 1] != 'e' && word[i - 1] != 'E') return false;
    return true;
}

// What find and replace read in a cell: its formula, else its value as the
// formula bar shows it. Texts and formulas are read in place; a number or
// date is not formatted for a word it cannot show (a sheet of numbers is
// searched quickly, also for a date such as 1999-10-10).
class Content {
public:
    // Both flags are computed once per search from the sought word, so each numeric cell costs two
    // boolean checks instead of formatting; for "abc" the b rules out numbers and the letters rule
    // out dates, so every numeric cell is skipped.
    Content(const BookData& book, std::string_view what)
        : book_(book), numbers_may_hold_(number_may_hold(what)), dates_may_hold_(only(what, "0123456789/: ")) {}

    // nullopt when the cell cannot hold the word.
    std::optional<std::string_view> of(const Cell& cell) {
        // Formula ids are stored plus one so that 0 means no formula; minus one gives the string
        // table index.
        if (cell.formula) return book_.strings.at(cell.formula - 1);
        if (cell.kind == CellKind::text) return book_.strings.at(cell.text);
        // Only number-kind cells are filtered; boolean and error cells always go on to be
        // formatted below.
        if (cell.kind == CellKind::number &&
            !(book_.styles.is_date(cell.style) ? dates_may_hold_ : numbers_may_hold_))
            return std::nullopt;
        // shown_ owns the formatted text, so the returned view stays valid only until the next
        // call to of.
        shown_ = cell_formula_text(book_, &cell);
        return shown_;
    }

private:
    const BookData& book_;
    bool numbers_may_hold_;
    bool dates_may_hold_;
    std::string shown_;
};

}  // namespace

// --- cell values ------------------------------------------------------------------

ValueView cell_view(const BookData& book, const Cell* cell) {
    // A missing cell and an empty cell both read as the default, empty view.
    if (!cell) return {};
    switch (cell->kind) {
    case CellKind::empty: return {};
    case CellKind::number:
        // A number whose style shows a date is reported as a date; the stored kind is number
        // either way.
        return {book.styles.is_date(cell->style) ? ValueKind::date : ValueKind::number, cell->number, {}};
    case CellKind::text: return {ValueKind::text, 0, book.strings.at(cell->text)};
    // Any nonzero stored number counts as true and is normalised to 1.0.
    case CellKind::boolean: return {ValueKind::boolean, cell->number != 0 ? 1.0 : 0.0, {}};
    case CellKind::error: return {ValueKind::error, 0, book.strings.at(cell->text)};
    }
    return {};
}

Value cell_value(const BookData& book, const Cell* cell) { return cell_view(book, cell).value(); }

std::string cell_formula_text(const BookData& book, const Cell* cell) {
    if (!cell) return "";
    // A formula cell shows its formula text, not its computed value.
    if (cell->formula) return std::string(book.strings.at(cell->formula - 1));
    auto value = cell_value(book, cell);
    if (value.kind == ValueKind::date) {
        // The formula bar shows dates in the short form yyyy/m/d.
        auto d = serial_date(value.number);
        // Month, day and hour are not zero-padded, while minutes and seconds are, so a time of
        // nine hours, five minutes and three seconds shows as 9:05:03.
        auto date = std::to_string(d.year) + "/" + std::to_string(d.month) + "/" + std::to_string(d.day);
        // A date with no time part, or a time of exactly midnight, shows the date alone.
        if (d.hour || d.minute || d.second)
            date += " " + std::to_string(d.hour) + ":" + (d.minute < 10 ? "0" : "") + std::to_string(d.minute) + ":" +
                    (d.second < 10 ? "0" : "") + std::to_string(d.second);
        return date;
    }
    if (value.kind == ValueKind::boolean) return value.number != 0 ? "TRUE" : "FALSE";
    // Numbers, texts and errors fall through to Value::to_string.
    return value.to_string();
}

std::string cell_text(const BookData& book, const Cell* cell) {
    auto value = cell_value(book, cell);
    // A null cell reads style 0, the book's default style.
    auto& format = book.styles.style(cell ? cell->style : 0).number_format;
    switch (value.kind) {
    case ValueKind::empty: return "";
    case ValueKind::number:
    case ValueKind::date:
        // If display_number throws Error for the format, the plain number from float_to_str is
        // shown instead.
        try {
            return display_number(value.number, format);
        } catch (const Error&) {
            return text::float_to_str(value.number);
        }
    case ValueKind::text: return display_text(value.text, format);
    case ValueKind::boolean: return display_boolean(value.number != 0);
    // Errors are shown as their stored text, with no number format applied.
    case ValueKind::error: return value.text;
    }
    return "";
}

// --- Range basics -------------------------------------------------------------------

namespace {

BookData& book_of(const Range& r) { return r.worksheet().workbook().data(); }
SheetData& sheet_of(const Range& r) { return r.worksheet().data(); }

// The part of a range that can hold stored cells: whole rows and columns end
// at the last stored row and column.
RangeRef bounded(const Range& r) {
    // A cell block under 1e8 positions is returned as it is, such as a 10 by 10 block of 100; the
    // product is taken in double so that a huge block cannot overflow int.
    auto ref = r.ref();
    auto& sheet = sheet_of(r);
    if (ref.kind == RangeRef::Kind::cells && ref.rows() * double(ref.columns()) < 1e8) return ref;
    // At least row and column 1. A range that starts past the stored extent ends with last before
    // first, an empty block that loops over nothing.
    int last_row = std::max(1, sheet.last_row());
    int last_column = 1;
    // Each row's last cell is taken as its highest column, so cells within a row are expected in
    // column order.
    for (auto& row : sheet.rows)
        if (!row.cells.empty()) last_column = std::max(last_column, row.cells.back().column);
    // The result is always a cells block, even for row or column ranges.
    ref.kind = RangeRef::Kind::cells;
    ref.last.row = std::min(ref.last.row, last_row);
    ref.last.column = std::min(ref.last.column, last_column);
    return ref;
}

// The style a position without a cell shows: its row's, else its column's.
std::uint32_t style_around(const SheetData& sheet, const RowData* row, int column) {
    // A row's own style wins over its column's; with neither, style 0 is shown.
    if (row && row->has_style) return row->style;
    if (auto c = sheet.columns.find(column); c != sheet.columns.end()) return c->second.style;
    return 0;
}

// The style a position shows: its cell's, else its row's, else its column's.
std::uint32_t style_at(const SheetData& sheet, int row, int column) {
    // A stored cell's style wins even when it is 0, so a cell restyled to the default hides its
    // row's and column's formats.
    if (auto cell = sheet.find(row, column)) return cell->style;
    return style_around(sheet, sheet.find_row(row), column);
}

// The cell at a position, created with the format its row or column gives
// when it is not stored yet.
Cell& cell_at(SheetData& sheet, int row, int column) {
    // An existing cell is returned unchanged, keeping its style.
    if (auto existing = sheet.find(row, column)) return *existing;
    // The style is read before sheet.at creates the cell; afterwards style_at would find the new
    // cell and return its default style.
    auto style = style_at(sheet, row, column);
    auto& cell = sheet.at(row, column);
    cell.style = style;
    return cell;
}

// Every format getter reads the top-left position only.
const Style& style_of(const Range& r) {
    return book_of(r).styles.style(style_at(sheet_of(r), r.row(), r.column()));
}

// Drops cells and rows left with nothing of their own among rows first..last.
void prune_rows(SheetData& sheet, int first = 1, int last = max_rows) {
    // Rows are kept sorted by index, so two binary searches find the rows in first..last.
    auto begin = std::lower_bound(sheet.rows.begin(), sheet.rows.end(), first,
                                  [](const RowData& r, int i) { return r.index < i; });
    auto end = std::upper_bound(begin, sheet.rows.end(), last, [](int i, const RowData& r) { return i < r.index; });
    // Within the span, each row first loses its blank cells; the row itself goes only when plain()
    // holds for what is left.
    auto kept = std::remove_if(begin, end, [](RowData& row) {
        std::erase_if(row.cells, [](const Cell& c) { return c.blank(); });
        return row.plain();
    });
    sheet.rows.erase(kept, end);
}

void prune_rows(SheetData& sheet, const RangeRef& ref) { prune_rows(sheet, ref.first.row, ref.last.row); }

// Applies change to the style of every position of the range: whole rows
// and columns through their own format and their stored cells.
template <typename F>
void restyle(const Range& r, F change) {
    auto& book = book_of(r);
    auto& sheet = sheet_of(r);
    // Maps each old style id to its new interned id, so each distinct style is changed and
    // interned once per call; a column of thousands of cells sharing two styles makes two intern
    // calls.
    std::map<std::uint32_t, std::uint32_t> done;
    auto restyled = [&](std::uint32_t id) {
        auto [it, fresh] = done.try_emplace(id, 0);
        if (fresh) {
            auto style = book.styles.style(id);
            change(style);
            it->second = book.styles.intern(style, id);
        }
        return it->second;
    };
    auto ref = r.ref();
    if (ref.kind == RangeRef::Kind::rows) {
        for (int i = ref.first.row; i <= ref.last.row; ++i) {
            auto& row = sheet.row_at(i);
            // A row without a style of its own starts from style 0, and is then marked styled so
            // that its positions without cells show the new format.
            row.style = restyled(row.has_style ? row.style : 0);
            row.has_style = true;
            for (auto& cell : row.cells) cell.style = restyled(cell.style);
        }
    } else if (ref.kind == RangeRef::Kind::columns) {
        // Operator[] creates column data for columns that have none yet.
        for (int c = ref.first.column; c <= ref.last.column; ++c) sheet.columns[c].style = restyled(sheet.columns[c].style);
        // Stored cells in these columns are restyled too, because a cell's own style hides its
        // column's.
        for_stored(sheet, bounded(r), [&](RowData&, Cell& cell) { cell.style = restyled(cell.style); });
    } else {
        // A plain block gives every position a cell through cell_at, so an empty position keeps
        // the new format.
        for (int i = ref.first.row; i <= ref.last.row; ++i)
            for (int c = ref.first.column; c <= ref.last.column; ++c) {
                auto& cell = cell_at(sheet, i, c);
                cell.style = restyled(cell.style);
            }
    }
    // Pruning then drops the cells and rows left blank or plain over the range's rows.
    prune_rows(sheet, r.ref());
    touch(r.worksheet().workbook());
}

}  // namespace

std::string Range::address() const { return format_range(absolute(ref_)); }

Range Range::cells(int row, int column) const {
    // Offsets are 1-based from the top-left: cells(1, 1) is the top-left itself, and from B2,
    // cells(2, 3) gives row 3, column 4, that is D3.
    return sheet_->cells(ref_.first.row + row - 1, ref_.first.column + column - 1);
}

Range Range::entire_row() const { return Range(*sheet_, row_range(ref_.first.row, ref_.last.row)); }

// A block narrower than the sheet gives that row's span of its columns; a block spanning every
// column, or a row or column range, gives the whole row.
Range Range::rows(int index) const {
    int row = ref_.first.row + index - 1;
    if (ref_.kind == RangeRef::Kind::cells && !(ref_.first.column == 1 && ref_.last.column == max_columns))
        return Range(*sheet_, cell_range(row, ref_.first.column, row, ref_.last.column));
    return Range(*sheet_, row_range(row, row));
}

Range Range::columns(int index) const {
    int column = ref_.first.column + index - 1;
    if (ref_.kind == RangeRef::Kind::cells && !(ref_.first.row == 1 && ref_.last.row == max_rows))
        return Range(*sheet_, cell_range(ref_.first.row, column, ref_.last.row, column));
    return Range(*sheet_, column_range(column, column));
}

// --- contents ---------------------------------------------------------------------------

Value Range::value() const {
    // Only the top-left is calculated, so a formula there is current before it is read.
    calculate(*sheet_, cell_range(row(), column()));
    return cell_value(book_of(*this), sheet_of(*this).find(row(), column()));
}

void Range::set_value(std::string_view input) const {
    // The input is typed against the top-left's style, and the one resulting value is then written
    // to the whole range.
    const auto typed = typed_value(input, book_of(*this).styles, style_at(sheet_of(*this), row(), column()));
    // Formula input is routed to set_formula, which sends non-formula text back here, so the two
    // calls do not loop.
    if (!typed) return set_formula(input);
    set_value(typed->value);
    // A format the input asked for, such as a percent, is applied to the whole range after the
    // value.
    if (!typed->format.empty()) set_number_format(typed->format);
}

void Range::set_value(const Value& value) const {
    // The array check uses the full, unbounded range, while the writes below use only its bounded
    // part.
    require_whole_arrays(*sheet_, {ref_});
    auto& book = book_of(*this);
    auto& sheet = sheet_of(*this);
    // A whole column set to a value writes only down to the last stored row.
    auto ref = bounded(*this);
    for (int r = ref.first.row; r <= ref.last.row; ++r)
        for (int c = ref.first.column; c <= ref.last.column; ++c) {
            store_value(book, cell_at(sheet, r, c), value);
        }
    // The date format is added only when the top-left does not already show a date.
    if (value.kind == ValueKind::date && !book.styles.is_date(style_at(sheet, row(), column())))
        set_number_format(date_format);
    // Storing an empty value clears cells, so the block is pruned afterwards.
    if (value.kind == ValueKind::empty) prune_rows(sheet, ref);
    touch_cells(*sheet_, ref);
}

// The stored cells of a range as a block of values or of value views, its
// formulas computed first.
template <typename Block, typename Read>
Block stored_block(const Range& range, Read read) {
    // The block has the bounded size; positions without a stored cell keep Block's default
    // entries.
    auto ref = bounded(range);
    calculate(range.worksheet(), ref);
    Block block(ref.rows(), ref.columns());
    auto& book = book_of(range);
    for_stored(sheet_of(range), ref, [&](RowData& row, Cell& cell) {
        // Block indices are 1-based, relative to the bounded block's top-left.
        block.at(row.index - ref.first.row + 1, cell.column - ref.first.column + 1) = read(book, &cell);
    });
    return block;
}

Block Range::values() const { return stored_block<Block>(*this, cell_value); }

BlockView Range::value_views() const { return stored_block<BlockView>(*this, cell_view); }

void Range::set_values(const Block& block) const {
    auto& book = book_of(*this);
    auto& sheet = sheet_of(*this);
    // The written block is clipped at the sheet's last row and column; an empty block gives
    // nullopt and writes nothing.
    const auto written = block.rows() > 0 && block.columns() > 0
                             ? std::optional(cell_range(ref_.first.row, ref_.first.column,
                                                        std::min(max_rows, ref_.first.row + block.rows() - 1),
                                                        std::min(max_columns, ref_.first.column + block.columns() - 1)))
                             : std::nullopt;
    if (written) require_whole_arrays(*sheet_, {*written});
    // A date in a cell whose format shows none gets that format's date form,
    // found once per format for the whole block.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> date_styles;
    // date_styles caches each non-date style's date form, found by linear search because a block
    // usually holds few distinct styles.
    auto store = [&](Cell& cell, const Value& value) {
        store_value(book, cell, value);
        if (value.kind != ValueKind::date || book.styles.is_date(cell.style)) return;
        auto known = std::find_if(date_styles.begin(), date_styles.end(), [&](auto& p) { return p.first == cell.style; });
        if (known == date_styles.end()) {
            auto style = book.styles.style(cell.style);
            style.number_format = date_format;
            // known is end() here, so the new pair is appended.
            known = date_styles.insert(known, {cell.style, book.styles.intern(style, cell.style)});
        }
        cell.style = known->second;
    };
    auto column_of = [&](int c) { return ref_.first.column + c - 1; };
    for (int r = 1; r <= block.rows(); ++r) {
        int row = ref_.first.row + r - 1;
        // A row that already has cells takes the per-cell path, where cell_at finds or creates
        // each cell.
        if (auto existing = sheet.find_row(row); existing && !existing->cells.empty()) {
            for (int c = 1; c <= block.columns(); ++c) {
                auto& value = block.at(r, c);
                // An empty value over a missing cell creates nothing; over an existing cell it
                // clears that cell.
                if (value.empty() && !sheet.find(row, column_of(c))) continue;
                store(cell_at(sheet, row, column_of(c)), value);
            }
            continue;
        }
        // A row without cells (the usual case: a sheet being filled) gets
        // its cells in one go, in column order.
        int count = 0;
        // Counting first lets a row of empty values create no row at all, and makes the reserve
        // below exact.
        for (int c = 1; c <= block.columns(); ++c) count += !block.at(r, c).empty();
        if (count == 0) continue;
        // row_at may return an existing row without cells, for example one kept for its height, so
        // appending in column order keeps its cells sorted.
        auto& data = sheet.row_at(row);
        data.cells.reserve(std::size_t(count));
        for (int c = 1; c <= block.columns(); ++c) {
            auto& value = block.at(r, c);
            if (value.empty()) continue;
            auto& cell = data.cells.emplace_back();
            cell.column = column_of(c);
            // style_around is used because the cell is not yet findable; the row's style, else the
            // column's, is its starting style.
            cell.style = style_around(sheet, &data, cell.column);
            store(cell, value);
        }
    }
    // When the block has no rows, last is first minus one and nothing is pruned.
    prune_rows(sheet, ref_.first.row, ref_.first.row + block.rows() - 1);
    // With nothing written, the whole workbook is marked changed instead of a block.
    if (written)
        touch_cells(*sheet_, *written);
    else
        touch(sheet_->workbook());
}

namespace {

// A formula into every cell of a range, each cell's as written for the
// top-left one. The caller marks the cells changed: typed rows do so once
// for their whole block.
void store_formulas(const Range& range, std::string_view formula) {
    auto& book = book_of(range);
    auto& sheet = sheet_of(range);
    auto ref = bounded(range);
    for (int r = ref.first.row; r <= ref.last.row; ++r)
        for (int c = ref.first.column; c <= ref.last.column; ++c) {
            // For "=A1" written to B2:C3, B2 keeps the text, and C3 gets it with relative
            // references moved one row down and one column right.
            auto text = (r == ref.first.row && c == ref.first.column)
                            ? std::string(formula)
                            : move_relative_references(formula, r - ref.first.row, c - ref.first.column);
            // strings.add returns the text's index; plus one keeps 0 free to mean no formula.
            store_formula(cell_at(sheet, r, c), book.strings.add(text) + 1);
        }
}

}  // namespace

// Each column's style and its text and date flags are cached once from the column's own format,
// with no row; columns past max_columns are not cached, so their fields are ignored.
TypedRows::TypedRows(Worksheet& sheet, int column, int columns) : sheet_(sheet), column_(column) {
    const auto& styles = sheet.workbook().data().styles;
    for (int c = column; c < column + columns && c <= max_columns; ++c) {
        const std::uint32_t style = style_around(sheet.data(), nullptr, c);
        columns_.push_back({style, styles.style(style).number_format == "@", styles.is_date(style)});
    }
}

// type writes straight into the sheet using the live style of each position; fields past the
// cached columns are ignored.
void TypedRows::type(int row, const std::vector<std::string_view>& fields) {
    auto& book = sheet_.workbook().data();
    auto& sheet = sheet_.data();
    for (std::size_t i = 0; i < fields.size() && i < columns_.size(); ++i) {
        const int c = column_ + int(i);
        auto typed = typed_value(fields[i], book.styles, style_at(sheet, row, c));
        if (!typed) {
            // A formula goes through store_formulas for its single cell; nothing is marked changed
            // here, since finish does that for the whole block.
            store_formulas(Range(sheet_, cell_range(row, c)), fields[i]);
            continue;
        }
        // An empty field over a missing cell creates nothing.
        if (typed->value.empty() && !sheet.find(row, c)) continue;
        Cell& cell = cell_at(sheet, row, c);
        store_value(book, cell, typed->value);
        // formatted caches the interned style per style and format pair, so a column of percents
        // interns once.
        if (!typed->format.empty()) cell.style = formatted(cell.style, typed->format);
    }
}

// prepare is const and touches neither the sheet nor the string table; it uses the cached column
// styles, so row styles are not applied.
void TypedRows::prepare(Prepared& into, int row, const std::vector<std::string_view>& fields) const {
    // r is this row's index in into.rows; with the cell index, it lets store patch text ids and
    // styles later.
    const std::size_t r = into.rows.size();
    RowData& data = into.rows.emplace_back();
    data.index = row;
    data.cells.reserve(std::min(fields.size(), columns_.size()));
    for (std::size_t i = 0; i < fields.size() && i < columns_.size(); ++i) {
        const ColumnStyle& column = columns_[i];
        auto typed = typed_value(fields[i], column.text, column.date);
        if (!typed) {
            into.formulas.push_back({CellRef{row, column_ + int(i)}, std::string(fields[i])});
            continue;
        }
        // Empty fields make no cell in the prepared row.
        if (typed->value.empty()) continue;
        Cell& cell = data.cells.emplace_back();
        cell.column = column_ + int(i);
        cell.style = column.style;
        // The value is stored except for its text; texts are queued in into.texts so that store
        // can add them to the string table.
        store_value_but_text(cell, typed->value);
        const std::size_t at = data.cells.size() - 1;
        // Positions are saved as indices rather than pointers, so they stay valid while cells and
        // rows are appended.
        if (cell.kind == CellKind::text || cell.kind == CellKind::error)
            into.texts.push_back({r, at, std::move(typed->value.text)});
        if (!typed->format.empty()) into.formats.push_back({r, at, std::string(typed->format)});
    }
}

// Texts and formats are patched first, because their indices point into prepared.rows before those
// rows are moved away.
void TypedRows::store(Prepared& prepared) {
    auto& book = sheet_.workbook().data();
    for (auto& text : prepared.texts) prepared.rows[text.row].cells[text.cell].text = book.strings.add(text.text);
    for (auto& format : prepared.formats) {
        Cell& cell = prepared.rows[format.row].cells[format.cell];
        cell.style = formatted(cell.style, format.text);
    }
    auto& rows = sheet_.data().rows;
    for (auto& row : prepared.rows)
        if (!row.cells.empty()) rows.push_back(std::move(row));
    // Formulas are stored last, once their rows exist, and cell_at finds or creates their cells.
    for (auto& [at, formula] : prepared.formulas) store_formulas(Range(sheet_, cell_range(at.row, at.column)), formula);
}

// formats_ is searched linearly and keeps a style and format pair's interned result for the life
// of this TypedRows.
std::uint32_t TypedRows::formatted(std::uint32_t style, std::string_view format) {
    for (const auto& known : formats_)
        if (known.style == style && known.format == format) return known.formatted;
    auto& styles = sheet_.workbook().data().styles;
    auto changed = styles.style(style);
    changed.number_format = std::string(format);
    formats_.push_back({style, std::string(format), styles.intern(changed, style)});
    return formats_.back().formatted;
}

// Called after type or store: it prunes the block's rows and marks its cells changed in one step.
void TypedRows::finish(const RangeRef& block) {
    prune_rows(sheet_.data(), block);
    touch_cells(sheet_, block);
}

std::string Range::formula() const { return cell_formula_text(book_of(*this), sheet_of(*this).find(row(), column())); }

void Range::set_formula(std::string_view formula) const {
    // Text without a leading "=" is typed as a value instead.
    if (formula.empty() || formula.front() != '=') return set_value(formula);
    require_whole_arrays(*sheet_, {ref_});
    store_formulas(*this, formula);
    // Only the bounded part is marked changed, matching what store_formulas wrote.
    touch_cells(*sheet_, bounded(*this));
}

bool Range::has_formula() const {
    auto cell = sheet_of(*this).find(row(), column());
    return cell && cell->formula;
}

// Unlike formula(), this is the displayed text after calculating the top-left and applying its
// number format.
std::string Range::text() const {
    calculate(*sheet_, cell_range(row(), column()));
    return cell_text(book_of(*this), sheet_of(*this).find(row(), column()));
}

void Range::clear_contents() const {
    require_whole_arrays(*sheet_, {ref_});
    auto& sheet = sheet_of(*this);
    // Clearing contents keeps each cell's style; rows and cells left blank are pruned afterwards.
    for_stored(sheet, bounded(*this), [&](RowData&, Cell& cell) { empty_contents(cell); });
    prune_rows(sheet, ref_);
    touch_cells(*sheet_, ref_);
}

void Range::clear() const {
    require_whole_arrays(*sheet_, {ref_});
    auto& sheet = sheet_of(*this);
    // Each stored cell is reset to a default cell that keeps only its column, so its style is lost
    // too.
    for_stored(sheet, bounded(*this), [&](RowData&, Cell& cell) { cell = Cell{.number = 0, .column = cell.column}; });
    // Only merges lying wholly inside the range are removed; partly overlapping merges stay.
    std::erase_if(sheet.merges, [&](const RangeRef& m) {
        return m.first.row >= ref_.first.row && m.last.row <= ref_.last.row && m.first.column >= ref_.first.column &&
               m.last.column <= ref_.last.column;
    });
    prune_rows(sheet, ref_);
    touch_cells(*sheet_, ref_);
}

// --- formats -----------------------------------------------------------------------------

std::string Range::number_format() const { return style_of(*this).number_format; }
void Range::set_number_format(std::string_view code) const {
    // Every format setter changes only its own field of each style the range shows, through
    // restyle.
    restyle(*this, [&](Style& s) { s.number_format = std::string(code); });
}
std::int32_t Range::interior_color() const { return style_of(*this).fill; }
void Range::set_interior_color(std::int32_t color) const { restyle(*this, [&](Style& s) { s.fill = color; }); }
Font Range::font() const { return style_of(*this).font; }
void Range::set_font_name(std::string_view name) const {
    restyle(*this, [&](Style& s) { s.font.name = std::string(name); });
}
void Range::set_font_size(double size) const { restyle(*this, [&](Style& s) { s.font.size = size; }); }
void Range::set_bold(bool bold) const { restyle(*this, [&](Style& s) { s.font.bold = bold; }); }
void Range::set_font_color(std::int32_t color) const { restyle(*this, [&](Style& s) { s.font.color = color; }); }
HAlign Range::horizontal_alignment() const { return style_of(*this).horizontal; }
void Range::set_horizontal_alignment(HAlign align) const { restyle(*this, [&](Style& s) { s.horizontal = align; }); }
VAlign Range::vertical_alignment() const { return style_of(*this).vertical; }
void Range::set_vertical_alignment(VAlign align) const { restyle(*this, [&](Style& s) { s.vertical = align; }); }
bool Range::wrap_text() const { return style_of(*this).wrap; }
void Range::set_wrap_text(bool wrap) const { restyle(*this, [&](Style& s) { s.wrap = wrap; }); }

// --- borders -----------------------------------------------------------------------------

namespace {

// The lines between columns (vertical) or rows x and x + 1, for x in
// first..last, over the range's rows (columns). A line is stored on the
// cells before it (right, bottom) and after it (left, top); cells outside
// the range are only touched to lose their side.
void draw_lines(const Range& r, bool vertical, int first, int last, const Border& line) {
    const auto& ref = r.ref();
    const int low = vertical ? ref.first.column : ref.first.row;
    const int high = vertical ? ref.last.column : ref.last.row;
    const int limit = vertical ? max_columns : max_rows;
    // Clearing reaches cells outside the range, from 1 to the sheet's limit, so neighbours lose
    // the side that faces the range; drawing stays within low..high.
    const bool clearing = line.line == BorderLine::none;
    auto sides = [&](int from, int to, BorderEdge side) {
        from = std::max(from, clearing ? 1 : low);
        to = std::min(to, clearing ? limit : high);
        // Lines across the whole sheet stay on the cells before them, so
        // that no cell is made for every row (column) of the sheet.
        if (from > to || (from == 2 && to == limit)) return;
        // The block is the range's rows by columns from..to for vertical lines, or rows from..to
        // by the range's columns for horizontal ones.
        int r1 = vertical ? ref.first.row : from, r2 = vertical ? ref.last.row : to;
        int c1 = vertical ? from : ref.first.column, c2 = vertical ? to : ref.last.column;
        // Whole columns (rows) when the block spans the sheet; the far
        // side of the sheet's last row (column) is never seen.
        auto block = r1 == 1 && r2 >= max_rows - 1       ? column_range(c1, c2)
                     : c1 == 1 && c2 >= max_columns - 1 ? row_range(r1, r2)
                                                        : cell_range(r1, c1, r2, c2);
        restyle(Range(r.worksheet(), block), [&](Style& s) { s.border = with_border_side(s.border, side, line); });
    };
    // Line x sits on the right or bottom of position x and the left or top of x plus 1; for a
    // right edge on columns 2..4, left sides would go on column 5, which is past high when
    // drawing, so only clearing touches it.
    sides(first, last, vertical ? BorderEdge::right : BorderEdge::bottom);
    sides(first + 1, last + 1, vertical ? BorderEdge::left : BorderEdge::top);
}

}  // namespace

Border Range::border(BorderEdge edge) const {
    auto side = [&](int row, int column, BorderEdge s) {
        // Each side is read from the style its position shows, cell first, then row, then column.
        return border_side(book_of(*this).styles.style(style_at(sheet_of(*this), row, column)).border, s);
    };
    switch (edge) {
    case BorderEdge::left:
    case BorderEdge::top: return side(row(), column(), edge);
    case BorderEdge::right: return side(row(), last_column(), edge);
    case BorderEdge::bottom: return side(last_row(), column(), edge);
    // Inside lines are read from the top-left's right or bottom side; a single column or row has
    // none and gives an empty Border.
    case BorderEdge::inside_vertical: return column_count() > 1 ? side(row(), column(), BorderEdge::right) : Border{};
    case BorderEdge::inside_horizontal: return row_count() > 1 ? side(row(), column(), BorderEdge::bottom) : Border{};
    }
    return {};
}

void Range::set_border(BorderEdge edge, BorderLine line, std::int32_t color) const {
    const bool vertical = edge == BorderEdge::left || edge == BorderEdge::right || edge == BorderEdge::inside_vertical;
    const int low = vertical ? column() : row();
    const int high = vertical ? last_column() : last_row();
    // The edge as the lines after columns (rows) first..last.
    auto [first, last] = edge == BorderEdge::left || edge == BorderEdge::top       ? std::pair(low - 1, low - 1)
                         : edge == BorderEdge::right || edge == BorderEdge::bottom ? std::pair(high, high)
                                                                                   : std::pair(low, high - 1);
    draw_lines(*this, vertical, first, last, {line, color});
}

void Range::border_around(BorderLine line, std::int32_t color) const {
    // Each edge is its own restyle pass over its own block.
    for (auto edge : {BorderEdge::left, BorderEdge::top, BorderEdge::right, BorderEdge::bottom})
        set_border(edge, line, color);
}

void Range::set_borders(BorderLine line, std::int32_t color) const {
    border_around(line, color);
    set_border(BorderEdge::inside_vertical, line, color);
    set_border(BorderEdge::inside_horizontal, line, color);
}

// --- rows and columns ------------------------------------------------------------------------

double Range::row_height() const {
    auto& sheet = sheet_of(*this);
    auto row = sheet.find_row(ref_.first.row);
    // No row data means the default height; a hidden row reads 0, and a negative stored height
    // means unset.
    if (!row) return sheet.default_row_height;
    if (row->hidden) return 0;
    return row->height >= 0 ? row->height : sheet.default_row_height;
}

void Range::set_row_height(double points) const {
    // Heights outside 0..max_row_height are rejected with an Error.
    if (points < 0 || points > max_row_height) throw Error("行高须在 0 到 409 磅之间");
    auto& sheet = sheet_of(*this);
    // Whole rows past the last stored row are skipped: for rows 5 to the sheet's end on a sheet
    // whose last row is 20, rows 5..20 are set, and at least the first row always is.
    for (int i = ref_.first.row; i <= std::min(ref_.last.row, std::max(ref_.first.row, sheet.last_row())); ++i) {
        auto& row = sheet.row_at(i);
        // Below one point the row is hidden, as the program does.
        row.hidden = points < 1;
        if (points > 0) row.height = points;
    }
    // Pruning drops rows left plain by the change.
    prune_rows(sheet, ref_);
    touch(sheet_->workbook());
}

double Range::column_width() const {
    auto& sheet = sheet_of(*this);
    auto it = sheet.columns.find(ref_.first.column);
    if (it == sheet.columns.end()) return sheet.default_column_width;
    if (it->second.hidden) return 0;
    return it->second.width >= 0 ? it->second.width : sheet.default_column_width;
}

void Range::set_column_width(double width) const {
    if (width < 0 || width > max_column_width) throw Error("列宽须在 0 到 255 之间");
    auto& sheet = sheet_of(*this);
    for (int c = ref_.first.column; c <= ref_.last.column; ++c) {
        auto& column = sheet.columns[c];
        // A width of 0 hides the column and keeps its previous width.
        column.hidden = width == 0;
        if (width > 0) column.width = width;
    }
    touch(sheet_->workbook());
}

bool Range::hidden() const {
    // Column ranges test the first column's width; any other range tests its first row's height.
    if (ref_.kind == RangeRef::Kind::columns) return column_width() == 0;
    return row_height() == 0;
}

void Range::set_hidden(bool hidden) const {
    auto& sheet = sheet_of(*this);
    if (ref_.kind == RangeRef::Kind::columns) {
        for (int c = ref_.first.column; c <= ref_.last.column; ++c) sheet.columns[c].hidden = hidden;
    } else {
        for (int i = ref_.first.row; i <= ref_.last.row; ++i) sheet.row_at(i).hidden = hidden;
        prune_rows(sheet, ref_);
    }
    touch(sheet_->workbook());
}

double Range::width() const {
    double points = 0;
    // column_pixels turns each width into pixels, and the factor 0.75 turns pixels into points at
    // 96 pixels per inch.
    for (int c = ref_.first.column; c <= ref_.last.column; ++c) points += column_pixels(sheet_->columns(c).column_width()) * 0.75;
    return points;
}

double Range::height() const {
    double points = 0;
    auto& sheet = sheet_of(*this);
    for (int i = ref_.first.row; i <= ref_.last.row; ++i) {
        auto row = sheet.find_row(i);
        // Each row counts as in row_height: missing gives the default, hidden gives 0, unset gives
        // the default.
        points += !row ? sheet.default_row_height : row->hidden ? 0 : row->height >= 0 ? row->height : sheet.default_row_height;
    }
    return points;
}

void Range::autofit() const {
    auto& book = book_of(*this);
    auto& sheet = sheet_of(*this);
    // Merged cells are skipped, since their text spans several columns or rows.
    auto merged = [&](int row, int column) {
        return std::any_of(sheet.merges.begin(), sheet.merges.end(), [&](const RangeRef& m) {
            return row >= m.first.row && row <= m.last.row && column >= m.first.column && column <= m.last.column;
        });
    };
    auto block = ref_.kind == RangeRef::Kind::cells ? ref_ : bounded(*this);
    // Calculating first makes formula cells measure their current text.
    calculate(*sheet_, block);
    if (ref_.kind == RangeRef::Kind::rows) {
        block.first.column = 1;
        for (int i = ref_.first.row; i <= std::min(ref_.last.row, std::max(ref_.first.row, sheet.last_row())); ++i) {
            double height = 0;
            if (auto row = sheet.find_row(i))
                for (auto& cell : row->cells) {
                    if (merged(i, cell.column)) continue;
                    auto& style = book.styles.style(cell.style);
                    auto width = sheet_->columns(cell.column).column_width();
                    height = std::max(height, fit_row_height(cell_text(book, &cell), style.font.size, style.wrap, width));
                }
            auto& row = sheet.row_at(i);
            // A fitted height not above the default is stored as -1, meaning unset, and the row is
            // shown again.
            row.height = height > sheet.default_row_height ? height : -1;
            row.hidden = false;
        }
        prune_rows(sheet, ref_);
    } else {
        // widths keeps the widest fit per column; columns with no positive fit keep their width.
        std::map<int, double> widths;
        for_stored(sheet, block, [&](RowData& row, Cell& cell) {
            if (merged(row.index, cell.column)) return;
            auto size = book.styles.style(cell.style).font.size;
            auto& width = widths[cell.column];
            width = std::max(width, fit_column_width(cell_text(book, &cell), size));
        });
        for (auto [column, width] : widths)
            if (width > 0) {
                sheet.columns[column].width = width;
                sheet.columns[column].hidden = false;
            }
    }
    touch(sheet_->workbook());
}

// --- structure -----------------------------------------------------------------------------

namespace {

// A block spanning every column acts as whole rows, one spanning every row
// as whole columns.
RangeRef::Kind line_kind(const RangeRef& ref) {
    // For example, a block over rows 5..7 and every column acts as rows 5..7.
    if (ref.kind != RangeRef::Kind::cells) return ref.kind;
    if (ref.first.column == 1 && ref.last.column == max_columns) return RangeRef::Kind::rows;
    if (ref.first.row == 1 && ref.last.row == max_rows) return RangeRef::Kind::columns;
    return RangeRef::Kind::cells;
}

}  // namespace

void Range::insert(ShiftDirection shift) const {
    auto kind = line_kind(ref_);
    // Whole rows and whole columns shift the whole sheet by the range's count; remove passes the
    // same count negated.
    if (kind == RangeRef::Kind::rows) return shift_sheet(*sheet_, Shift::Axis::rows, ref_.first.row, ref_.rows());
    if (kind == RangeRef::Kind::columns)
        return shift_sheet(*sheet_, Shift::Axis::columns, ref_.first.column, ref_.columns());
    // Any direction other than right shifts rows down.
    if (shift == ShiftDirection::right) shift_block(*sheet_, ref_, Shift::Axis::columns, ref_.columns());
    else shift_block(*sheet_, ref_, Shift::Axis::rows, ref_.rows());
}

void Range::remove(ShiftDirection shift) const {
    auto kind = line_kind(ref_);
    if (kind == RangeRef::Kind::rows) return shift_sheet(*sheet_, Shift::Axis::rows, ref_.first.row, -ref_.rows());
    if (kind == RangeRef::Kind::columns)
        return shift_sheet(*sheet_, Shift::Axis::columns, ref_.first.column, -ref_.columns());
    if (shift == ShiftDirection::left) shift_block(*sheet_, ref_, Shift::Axis::columns, -ref_.columns());
    else shift_block(*sheet_, ref_, Shift::Axis::rows, -ref_.rows());
}

void Range::merge() const {
    // A single cell has nothing to merge.
    if (ref_.single_cell()) return;
    require_whole_arrays(*sheet_, {ref_});
    auto& sheet = sheet_of(*this);
    auto block = bounded(*this);
    // Existing merges that overlap the new one are dropped first, so merges never overlap.
    std::erase_if(sheet.merges, [&](const RangeRef& m) { return overlaps(m, ref_); });
    // Only the top-left value stays, as the program keeps it.
    for_stored(sheet, block, [&](RowData& row, Cell& cell) {
        if (row.index != ref_.first.row || cell.column != ref_.first.column) empty_contents(cell);
    });
    // The merge is stored as a cells block in the range's full coordinates.
    sheet.merges.push_back(cell_range(ref_.first.row, ref_.first.column, ref_.last.row, ref_.last.column));
    prune_rows(sheet, ref_);
    touch_cells(*sheet_, ref_);
}

void Range::unmerge() const {
    std::erase_if(sheet_of(*this).merges, [&](const RangeRef& m) { return overlaps(m, ref_); });
    touch(sheet_->workbook());
}

// False when the top-left belongs to no merge, since merge_area then returns that single cell.
bool Range::merge_cells() const { return !merge_area().ref().single_cell(); }

Range Range::merge_area() const {
    for (auto& m : sheet_of(*this).merges)
        if (overlaps(m, cell_range(row(), column()))) return Range(*sheet_, m);
    return Range(*sheet_, cell_range(row(), column()));
}

// --- copy, find, replace ------------------------------------------------------------------

void Range::copy(const Range& destination) const {
    auto& from_book = book_of(*this);
    auto& to_book = book_of(destination);
    auto& from = sheet_of(*this);
    auto& to = sheet_of(destination);
    bool same_book = &from_book == &to_book;
    auto source = bounded(*this);
    // dr and dc map the source's top-left to the destination's top-left; the destination's size is
    // ignored.
    int dr = destination.row() - ref_.first.row;
    int dc = destination.column() - ref_.first.column;

    // Cells are copied out first, since source and destination may overlap and the destination is
    // cleared before placing.
    std::vector<std::pair<int, Cell>> cells;
    for_stored(from, source, [&](RowData& row, Cell& cell) { cells.emplace_back(row.index, cell); });
    std::vector<RangeRef> merges;
    // Only merges wholly inside the source go along.
    for (auto& m : from.merges)
        if (m.first.row >= ref_.first.row && m.last.row <= ref_.last.row && m.first.column >= ref_.first.column &&
            m.last.column <= ref_.last.column)
            merges.push_back(m);
    std::map<int, ColumnData> columns;
    // Column formats go along only when the source covers whole columns; row heights and styles
    // only when it covers whole rows.
    if (ref_.kind == RangeRef::Kind::columns || (ref_.first.row == 1 && ref_.last.row == max_rows))
        for (auto& [c, data] : from.columns)
            if (c >= ref_.first.column && c <= ref_.last.column) columns[c] = data;
    std::vector<RowData> heights;
    if (ref_.kind == RangeRef::Kind::rows || (ref_.first.column == 1 && ref_.last.column == max_columns))
        for (auto& row : from.rows)
            if (row.index >= ref_.first.row && row.index <= ref_.last.row) heights.push_back({row.index, row.height, row.hidden, row.style, row.has_style, {}});

    // Within one book, style ids are kept; across books each is interned in the target, while 0
    // stays 0.
    auto style = [&](std::uint32_t id) { return same_book || !id ? id : to_book.styles.intern(from_book.styles.style(id)); };
    auto target = source;
    target.first.row += dr, target.last.row += dr, target.first.column += dc, target.last.column += dc;
    require_whole_arrays(destination.worksheet(), {target});
    to_book.holds_array_formulas = to_book.holds_array_formulas || from_book.holds_array_formulas;
    // The target's stored cells are reset and its overlapping merges dropped before placing.
    for_stored(to, target, [&](RowData&, Cell& cell) { cell = Cell{.number = 0, .column = cell.column}; });
    std::erase_if(to.merges, [&](const RangeRef& m) { return overlaps(m, target); });
    for (auto& [row, cell] : cells) {
        // Cells that would fall past the sheet's last row or column are dropped.
        if (row + dr > max_rows || cell.column + dc > max_columns) continue;
        auto& placed = to.at(row + dr, cell.column + dc);
        store_copy(placed, cell, row, source);
        placed.style = style(cell.style);
        // Text ids belong to a book's string table, so only a copy across books adds the text
        // again.
        if (!same_book && (cell.kind == CellKind::text || cell.kind == CellKind::error))
            placed.text = to_book.strings.add(from_book.strings.at(cell.text));
        // A formula is always added again, with its relative references moved by dr and dc.
        if (cell.formula) {
            auto moved = move_relative_references(from_book.strings.at(cell.formula - 1), dr, dc);
            placed.formula = to_book.strings.add(moved) + 1;
        }
    }
    for (auto m : merges) {
        m.first.row += dr, m.last.row += dr, m.first.column += dc, m.last.column += dc;
        to.merges.push_back(m);
    }
    // Column data is copied by value and re-keyed by the column offset.
    for (auto [c, data] : columns) {
        data.style = style(data.style);
        to.columns[c + dc] = data;
    }
    for (auto& h : heights) {
        auto& row = to.row_at(h.index + dr);
        row.height = h.height;
        row.hidden = h.hidden;
        row.has_style = h.has_style;
        row.style = style(h.style);
    }
    // The whole destination sheet is pruned, since copied rows may lie anywhere.
    prune_rows(to);
    touch_cells(destination.worksheet(), target);
}

// The clipboard holds the Range itself, so pasting reads the source cells as they are at paste
// time.
void Range::copy() const { sheet_->workbook().application().set_clipboard(*this); }

void Range::paste_special(PasteType type) const {
    auto& app = sheet_->workbook().application();
    // Pasting with an empty clipboard throws an Error.
    if (!app.clipboard()) throw Error("剪贴板中没有可粘贴的单元格");
    auto source = *app.clipboard();
    // A paste of everything is a plain copy, with merges, columns and rows.
    if (type == PasteType::all) return source.copy(*this);
    auto& from_book = book_of(source);
    auto& to_book = book_of(*this);
    auto& to = sheet_of(*this);
    auto block = bounded(source);
    calculate(source.worksheet(), block);
    int dr = row() - block.first.row, dc = column() - block.first.column;
    auto target = block;
    target.first.row += dr, target.last.row += dr, target.first.column += dc, target.last.column += dc;
    // Pasting only formats changes no contents, so no array check is needed.
    if (type != PasteType::formats) require_whole_arrays(*sheet_, {target});
    to_book.holds_array_formulas = to_book.holds_array_formulas || from_book.holds_array_formulas;
    for_stored(sheet_of(source), block, [&](RowData& row, Cell& cell) {
        auto& placed = to.at(row.index + dr, cell.column + dc);
        if (type == PasteType::formats) {
            // A formats paste sets only the style, interned anew when the source is in another
            // book.
            placed.style = &from_book == &to_book ? cell.style : to_book.styles.intern(from_book.styles.style(cell.style));
            return;
        }
        // Cells without a formula fall through to the value paste below.
        if (type == PasteType::formulas && cell.formula) {
            store_formula(placed,
                          to_book.strings.add(move_relative_references(from_book.strings.at(cell.formula - 1), dr, dc)) + 1,
                          copied_array(cell, row.index, block));
            return;
        }
        // Values come from the source after calculate, so a formula's result is pasted, not the
        // formula.
        store_value(to_book, placed, cell_value(from_book, &cell));
        // A date keeps showing as a date: a target style without a date format gets date_format.
        if (placed.kind == CellKind::number && from_book.styles.is_date(cell.style) && !to_book.styles.is_date(placed.style)) {
            auto style = to_book.styles.style(placed.style);
            style.number_format = date_format;
            placed.style = to_book.styles.intern(style, placed.style);
        }
    });
    prune_rows(to);
    touch_cells(*sheet_, target);
}

bool Range::replace(std::string_view what, std::string_view replacement, LookAt look_at, bool match_case) const {
    // An empty word never matches, and nothing is changed.
    if (what.empty()) return false;
    auto& book = book_of(*this);
    auto& sheet = sheet_of(*this);
    struct Change {
        int row, column;
        std::string input;
    };
    // Changes are collected first and applied after the scan, since set_value changes the rows
    // being walked.
    std::vector<Change> changes;
    Content contents(book, what);
    for_stored(sheet, bounded(*this), [&](RowData& row, Cell& cell) {
        // Empty cells without a formula have nothing to read.
        if (cell.kind == CellKind::empty && !cell.formula) return;
        const auto shown = contents.of(cell);
        if (!shown) return;
        const std::string_view content = *shown;
        std::string result;
        if (look_at == LookAt::whole) {
            bool equal = match_case ? content == what : text::iequals(content, what);
            if (!equal) return;
            result = replacement;
        } else {
            // Matches are replaced left to right without overlap: replacing "aa" in "aaa" with "b"
            // gives "ba".
            std::size_t from = 0, at = find_text(content, what, match_case);
            if (at == std::string::npos) return;
            for (; at != std::string::npos; at = find_text(content, what, match_case, from)) {
                result.append(content, from, at - from);
                result += replacement;
                from = at + what.size();
            }
            result.append(content, from);
        }
        changes.push_back({row.index, cell.column, std::move(result)});
    });
    for (auto& change : changes) {
        auto cell = sheet_->cells(change.row, change.column);
        // A text cell stays text; others are read again as typed input.
        if (auto stored = sheet.find(change.row, change.column); stored->kind == CellKind::text && !stored->formula)
            cell.set_value(Value::of_text(change.input));
        else
            cell.set_value(std::string_view(change.input));
    }
    // True when at least one cell was rewritten.
    return !changes.empty();
}

std::optional<Range> Range::find(std::string_view what, LookAt look_at, bool match_case) const {
    auto& book = book_of(*this);
    std::optional<Range> found;
    Content contents(book, what);
    for_stored(sheet_of(*this), bounded(*this), [&](RowData& row, Cell& cell) {
        // Once a match is found, later cells return at once, so the first match in for_stored's
        // order is kept.
        if (found || (cell.kind == CellKind::empty && !cell.formula)) return;
        const auto shown = contents.of(cell);
        if (!shown) return;
        const std::string_view content = *shown;
        bool hit = look_at == LookAt::whole ? (match_case ? content == what : text::iequals(content, what))
                                             : find_text(content, what, match_case) != std::string::npos;
        // The result is the single matching cell, not the whole range.
        if (hit) found = sheet_->cells(row.index, cell.column);
    });
    return found;
}

}  // namespace xl
