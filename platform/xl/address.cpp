#include "xl/address.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace xl {

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The user is told the text and whether a cell or a range was wanted.
[[noreturn]] void bad(os::FailureKind kind, std::string_view what, std::string_view text) {
    throw Error(kind, std::string(what) + ": \"" + std::string(text) + "\"", {}, std::string(text));
}

// Reads an optional "$" and a run of letters (is_column) or digits from
// text at pos; returns the number, or 0 when the run is missing or out of
// range.
int read_part(std::string_view text, std::size_t& pos, bool is_column, bool& absolute) {
    absolute = pos < text.size() && text[pos] == '$';
    std::size_t start = pos + (absolute ? 1 : 0), end = start;
    while (end < text.size() && (is_column ? is_letter(text[end]) : is_digit(text[end]))) ++end;
    if (end == start || end - start > (is_column ? 3 : 7)) return 0;
    int value = 0;
    for (std::size_t i = start; i < end; ++i)
        value = is_column ? value * 26 + (std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1)
                          : value * 10 + (text[i] - '0');
    if (value < 1 || value > (is_column ? max_columns : max_rows)) return 0;
    pos = end;
    return value;
}

std::string part_text(int value, bool absolute, bool is_column) {
    return (absolute ? "$" : "") + (is_column ? column_letters(value) : std::to_string(value));
}

// The part of a range text on one side of ":": a cell, a row or a column;
// nullopt when it is none of them.
std::optional<RangeRef::Kind> read_corner(std::string_view text, CellRef& cell) {
    std::size_t pos = 0;
    bool absolute = false;
    int column = read_part(text, pos, true, absolute);
    if (column) {
        cell.column = column;
        cell.column_absolute = absolute;
        if (pos == text.size()) return RangeRef::Kind::columns;
    }
    int row = read_part(text, pos, false, absolute);
    if (row == 0 || pos != text.size()) return std::nullopt;
    cell.row = row;
    cell.row_absolute = absolute;
    return column ? RangeRef::Kind::cells : RangeRef::Kind::rows;
}

void check_bounds(int row, int column) {
    if (row < 1 || row > max_rows || column < 1 || column > max_columns)
        throw Error(os::FailureKind::other,
                    "cell out of range: row " + std::to_string(row) + ", column " + std::to_string(column));
}

bool is_plain_name_char(unsigned char c) { return is_letter(c) || is_digit(c) || c == '_' || c == '.' || c >= 0x80; }

// Whether a bare name would be read as something other than a sheet name:
// a cell ("A1"), an R1C1 form ("R1C1", "R", "C") or a boolean.
bool looks_like_reference(std::string_view name) {
    std::size_t pos = 0;
    bool absolute = false;
    if (read_part(name, pos, true, absolute) && read_part(name, pos, false, absolute) && pos == name.size())
        return true;
    std::string upper;
    for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "R" || upper == "C" || upper == "TRUE" || upper == "FALSE") return true;
    // R1C1, R1, C1 and the like.
    if (upper[0] == 'R' || upper[0] == 'C') {
        std::size_t i = 1;
        auto digits = [&] { while (i < upper.size() && is_digit(upper[i])) ++i; };
        digits();
        if (upper[0] == 'R' && i < upper.size() && upper[i] == 'C') {
            ++i;
            digits();
        }
        return i == upper.size();
    }
    return false;
}

}  // namespace

std::string column_letters(int column) {
    if (column < 1 || column > max_columns)
        throw Error(os::FailureKind::other, "column out of range: " + std::to_string(column));
    std::string letters;
    for (; column > 0; column = (column - 1) / 26) letters.insert(letters.begin(), char('A' + (column - 1) % 26));
    return letters;
}

int column_number(std::string_view letters) {
    std::size_t pos = 0;
    bool absolute = false;
    int column = read_part(letters, pos, true, absolute);
    if (column == 0 || absolute || pos != letters.size()) bad(os::FailureKind::bad_range, "not a column", letters);
    return column;
}

CellRef parse_cell(std::string_view text) {
    CellRef cell;
    if (read_corner(text, cell) != RangeRef::Kind::cells) bad(os::FailureKind::bad_cell, "not a cell reference", text);
    return cell;
}

std::optional<RangeRef> try_parse_range(std::string_view text) {
    RangeRef range;
    std::size_t colon = text.find(':');
    auto kind = read_corner(text.substr(0, colon), range.first);
    if (!kind) return std::nullopt;
    range.kind = *kind;
    if (colon == std::string_view::npos) {
        if (range.kind != RangeRef::Kind::cells) return std::nullopt;  // a row or column needs both ends
        range.last = range.first;
        return range;
    }
    if (read_corner(text.substr(colon + 1), range.last) != range.kind) return std::nullopt;
    if (range.kind == RangeRef::Kind::rows) {
        range.first.column = 1;
        range.last.column = max_columns;
    } else if (range.kind == RangeRef::Kind::columns) {
        range.first.row = 1;
        range.last.row = max_rows;
    }
    return normalised(range);
}

RangeRef parse_range(std::string_view text) {
    auto range = try_parse_range(text);
    if (!range) bad(os::FailureKind::bad_range, "not a range", text);
    return *range;
}

Reference parse_reference(std::string_view text) {
    Reference ref;
    std::size_t bang = text.rfind('!');
    if (bang == std::string_view::npos) {
        ref.range = parse_range(text);
        return ref;
    }
    std::string_view name = text.substr(0, bang);
    if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') {
        for (std::size_t i = 1; i + 1 < name.size(); ++i) {
            if (name[i] == '\'') {
                if (name[i + 1] != '\'' || i + 2 >= name.size())
                    bad(os::FailureKind::bad_range, "bad quote in sheet name", text);
                ++i;
            }
            ref.sheet += name[i];
        }
    } else {
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
                return is_plain_name_char(static_cast<unsigned char>(c));
            }))
            bad(os::FailureKind::bad_range, "sheet name needs quotes", text);
        ref.sheet = name;
    }
    if (ref.sheet.empty()) bad(os::FailureKind::bad_range, "empty sheet name", text);
    ref.range = parse_range(text.substr(bang + 1));
    return ref;
}

std::string format_cell(const CellRef& cell) {
    return part_text(cell.column, cell.column_absolute, true) + part_text(cell.row, cell.row_absolute, false);
}

std::string format_range(const RangeRef& range) {
    switch (range.kind) {
    case RangeRef::Kind::rows:
        return part_text(range.first.row, range.first.row_absolute, false) + ":" +
               part_text(range.last.row, range.last.row_absolute, false);
    case RangeRef::Kind::columns:
        return part_text(range.first.column, range.first.column_absolute, true) + ":" +
               part_text(range.last.column, range.last.column_absolute, true);
    case RangeRef::Kind::cells:
        break;
    }
    if (range.first == range.last) return format_cell(range.first);
    return format_cell(range.first) + ":" + format_cell(range.last);
}

std::string format_reference(const Reference& reference) {
    std::string range = format_range(reference.range);
    return reference.sheet.empty() ? range : quote_sheet_name(reference.sheet) + "!" + range;
}

RangeRef cell_range(int row, int column) { return cell_range(row, column, row, column); }

RangeRef cell_range(int first_row, int first_column, int last_row, int last_column) {
    check_bounds(first_row, first_column);
    check_bounds(last_row, last_column);
    RangeRef range{RangeRef::Kind::cells, {first_row, first_column}, {last_row, last_column}};
    return normalised(range);
}

RangeRef row_range(int first_row, int last_row) {
    RangeRef range = cell_range(first_row, 1, last_row, max_columns);
    range.kind = RangeRef::Kind::rows;
    return range;
}

RangeRef column_range(int first_column, int last_column) {
    RangeRef range = cell_range(1, first_column, max_rows, last_column);
    range.kind = RangeRef::Kind::columns;
    return range;
}

RangeRef normalised(RangeRef range) {
    CellRef& first = range.first;
    CellRef& last = range.last;
    if (first.row > last.row) {
        std::swap(first.row, last.row);
        std::swap(first.row_absolute, last.row_absolute);
    }
    if (first.column > last.column) {
        std::swap(first.column, last.column);
        std::swap(first.column_absolute, last.column_absolute);
    }
    return range;
}

RangeRef absolute(RangeRef range) {
    for (CellRef* cell : {&range.first, &range.last}) {
        cell->row_absolute = range.kind != RangeRef::Kind::columns;
        cell->column_absolute = range.kind != RangeRef::Kind::rows;
    }
    return range;
}

std::string quote_sheet_name(std::string_view name) {
    bool plain = !name.empty() && !is_digit(name[0]) && !looks_like_reference(name) &&
                 std::all_of(name.begin(), name.end(),
                             [](char c) { return is_plain_name_char(static_cast<unsigned char>(c)); });
    if (plain) return std::string(name);
    std::string quoted = "'";
    for (char c : name) {
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    return quoted + "'";
}

}  // namespace xl
