#include "xl/formula_refs.h"

#include "text/text.h"
#include "xl/address.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

namespace xl {

bool is_formula_word_char(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '.' ||
           u == '$' || u == '\\' || u >= 0x80;
}

std::size_t formula_word_end(std::string_view s, std::size_t pos) {
    while (pos < s.size() && is_formula_word_char(s[pos])) ++pos;
    return pos;
}

std::optional<ReferenceAt> reference_at(std::string_view s, std::size_t start) {
    std::size_t end = formula_word_end(s, start);
    if (end == start || (end < s.size() && s[end] == '(')) return std::nullopt;
    if (end < s.size() && s[end] == ':') {
        // A range, unless what follows the colon is a function or a sheet.
        const std::size_t end2 = formula_word_end(s, end + 1);
        if (end2 > end + 1 && !(end2 < s.size() && (s[end2] == '(' || s[end2] == '!')))
            if (auto range = try_parse_range(s.substr(start, end2 - start))) return ReferenceAt{end2, *range};
    }
    auto range = try_parse_range(s.substr(start, end - start));
    if (!range || !range->single_cell()) return std::nullopt;
    return ReferenceAt{end, *range};
}

namespace {

// A reference found in formula text.
struct Found {
    std::string_view qualifier;         // as written, with its "!"; empty when none
    std::optional<std::string> sheet;   // the sheet it names, unquoted
    bool other_workbook = false;        // "[1]Sheet1!" or a 3-D "Sheet1:Sheet3!": never one sheet of ours
    std::string_view range_text;        // as written
    RangeRef range;
};

using Rewrite = std::function<std::string(const Found&)>;

constexpr std::array<std::string_view, 8> error_literals = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                                            "#NAME?", "#NUM!",   "#N/A",    "#GETTING_DATA"};


// Walks the formula and hands each reference to rewrite; everything else
// is copied as it stands.
class Scanner {
public:
    Scanner(std::string_view formula, const Rewrite& rewrite) : s_(formula), rewrite_(rewrite) {}

    std::string run() {
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == '"') {
                copy_string();
            } else if (c == '#') {
                copy_error();
            } else if (c == '\'') {
                quoted_qualifier();
            } else if (c == '[') {
                bracket();
            } else if (is_formula_word_char(c)) {
                word();
            } else {
                out_ += c;
                ++pos_;
            }
        }
        return out_;
    }

private:
    void copy_to(std::size_t end) {
        out_ += s_.substr(pos_, end - pos_);
        pos_ = end;
    }

    void copy_string() {
        std::size_t end = pos_ + 1;
        while (end < s_.size()) {
            if (s_[end] == '"' && !(end + 1 < s_.size() && s_[end + 1] == '"')) break;
            end += s_[end] == '"' ? 2 : 1;
        }
        copy_to(std::min(end + 1, s_.size()));
    }

    void copy_error() {
        for (std::string_view e : error_literals) {
            if (s_.size() - pos_ >= e.size() && text::iequals(s_.substr(pos_, e.size()), e)) {
                copy_to(pos_ + e.size());
                return;
            }
        }
        copy_to(pos_ + 1);
    }

    // 'My Sheet'!A1
    void quoted_qualifier() {
        std::size_t end = pos_ + 1;
        std::string name;
        while (end < s_.size()) {
            if (s_[end] == '\'') {
                if (end + 1 < s_.size() && s_[end + 1] == '\'') {
                    name += '\'';
                    end += 2;
                    continue;
                }
                break;
            }
            name += s_[end++];
        }
        if (end + 1 < s_.size() && s_[end + 1] == '!') {
            bool other = name.find(':') != std::string::npos || name.starts_with("[");
            qualified(end + 2, std::move(name), other);
        } else {
            copy_to(std::min(end + 1, s_.size()));
        }
    }

    // [1]Sheet1!A1 (another workbook) or a table's [Column].
    void bracket() {
        std::size_t close = s_.find(']', pos_);
        if (close == std::string_view::npos) {
            copy_to(s_.size());
            return;
        }
        std::size_t end = formula_word_end(s_, close + 1);
        if (end > close + 1 && end < s_.size() && s_[end] == '!') {
            qualified(end + 1, std::string(s_.substr(pos_, end - pos_)), true);
            return;
        }
        // Structured references nest brackets: copy through the matching one.
        int depth = 0;
        std::size_t i = pos_;
        for (; i < s_.size(); ++i) {
            if (s_[i] == '[') ++depth;
            if (s_[i] == ']' && --depth == 0) break;
        }
        copy_to(std::min(i + 1, s_.size()));
    }

    void word() {
        std::size_t end = formula_word_end(s_, pos_);
        if (end < s_.size() && s_[end] == '!') {
            qualified(end + 1, std::string(s_.substr(pos_, end - pos_)), false);
            return;
        }
        // Sheet1:Sheet3!A1
        if (end < s_.size() && s_[end] == ':') {
            std::size_t end2 = formula_word_end(s_, end + 1);
            if (end2 > end + 1 && end2 < s_.size() && s_[end2] == '!') {
                qualified(end2 + 1, std::string(s_.substr(pos_, end2 - pos_)), true);
                return;
            }
        }
        if (end < s_.size() && s_[end] == '(') {  // a function
            copy_to(end + 1);
            return;
        }
        if (!reference(pos_, {}, std::nullopt, false)) copy_to(end);
    }

    void qualified(std::size_t range_start, std::string sheet, bool other) {
        if (!reference(range_start, s_.substr(pos_, range_start - pos_), std::move(sheet), other))
            copy_to(range_start);  // a defined name on a sheet, or #REF!: copied on the next steps
    }

    // A cell, or a range of cells, rows or columns, at start. Emits it and
    // returns true when there is one.
    bool reference(std::size_t start, std::string_view qualifier, std::optional<std::string> sheet, bool other) {
        const auto found = reference_at(s_, start);
        if (!found) return false;
        out_ += rewrite_(Found{qualifier, std::move(sheet), other, s_.substr(start, found->end - start), found->range});
        pos_ = found->end;
        return true;
    }

    std::string_view s_;
    const Rewrite& rewrite_;
    std::size_t pos_ = 0;
    std::string out_;
};

std::string rewrite(std::string_view formula, const Rewrite& rewrite) { return Scanner(formula, rewrite).run(); }

std::string as_written(const Found& f) { return std::string(f.qualifier) + std::string(f.range_text); }

std::string replaced(const Found& f, const std::optional<RangeRef>& range) {
    return std::string(f.qualifier) + (range ? format_range(*range) : "#REF!");
}

// One axis of a reference, first..last, after the shift. False when all of
// it was deleted or it was pushed off the sheet.
bool shift_span(int& first, int& last, int at, int count, int limit) {
    if (first == 1 && last == limit) return true;  // a whole row or column stays whole
    if (count > 0) {
        if (at <= first) first += count;
        if (at <= last) last += count;
        if (first > limit) return false;
        last = std::min(last, limit);
        return true;
    }
    const int removed = -count, block_last = at + removed - 1;
    if (block_last < first) {
        first -= removed;
        last -= removed;
    } else if (at <= last) {
        first = std::min(first, at);
        last = last > block_last ? last - removed : at - 1;
    }
    return first <= last;
}

bool move_part(int& value, bool absolute, int offset, int limit) {
    if (!absolute) value += offset;
    return value >= 1 && value <= limit;
}

}  // namespace

std::string shift_references(std::string_view formula, std::string_view host_sheet, const Shift& shift) {
    if (shift.at < 1) throw Error(os::FailureKind::other, "rows and columns count from 1: " + std::to_string(shift.at));
    if (shift.count == 0) return std::string(formula);
    return rewrite(formula, [&](const Found& f) {
        std::string_view sheet = f.sheet ? std::string_view(*f.sheet) : host_sheet;
        if (f.other_workbook || !text::iequals(sheet, shift.sheet)) return as_written(f);
        RangeRef r = f.range;
        if (shift.across_first > 0) {
            bool rows = shift.axis == Shift::Axis::rows;
            int low = rows ? r.first.column : r.first.row, high = rows ? r.last.column : r.last.row;
            if (low < shift.across_first || high > shift.across_last) return as_written(f);
        }
        bool kept = shift.axis == Shift::Axis::rows
                        ? shift_span(r.first.row, r.last.row, shift.at, shift.count, max_rows)
                        : shift_span(r.first.column, r.last.column, shift.at, shift.count, max_columns);
        if (r == f.range) return as_written(f);
        return replaced(f, kept ? std::optional(r) : std::nullopt);
    });
}

bool shift_may_change(std::string_view formula, std::string_view host_sheet, const Shift& shift) {
    if (shift.count == 0) return false;
    // Unqualified references point into the host sheet.
    if (!text::iequals(host_sheet, shift.sheet) && formula.find('!') == std::string_view::npos) return false;
    if (shift.axis != Shift::Axis::rows) return true;
    // A reference that reaches row at or below writes that row's number; a
    // whole column (A:A) carries no number and stays whole.
    long long number = 0;
    for (char c : formula) {
        if (c < '0' || c > '9') {
            number = 0;
            continue;
        }
        number = std::min<long long>(number * 10 + (c - '0'), max_rows + 1LL);
        if (number >= shift.at) return true;
    }
    return false;
}

std::string move_relative_references(std::string_view formula, int row_offset, int column_offset) {
    return rewrite(formula, [&](const Found& f) {
        RangeRef r = f.range;
        bool rows_move = r.kind != RangeRef::Kind::columns, columns_move = r.kind != RangeRef::Kind::rows;
        bool kept = true;
        for (CellRef* cell : {&r.first, &r.last}) {
            if (rows_move) kept = move_part(cell->row, cell->row_absolute, row_offset, max_rows) && kept;
            if (columns_move) kept = move_part(cell->column, cell->column_absolute, column_offset, max_columns) && kept;
        }
        if (!kept) return replaced(f, std::nullopt);
        if (r == f.range) return as_written(f);
        return replaced(f, normalised(r));  // a "$" corner and a moving one may change places
    });
}

std::string move_block_references(std::string_view formula, std::string_view host_sheet, std::string_view new_host,
                                  const BlockMove& move) {
    const RangeRef& block = move.block;
    const bool changed_sheet = !text::iequals(host_sheet, new_host);
    return rewrite(formula, [&](const Found& f) {
        const std::string_view sheet = f.sheet ? std::string_view(*f.sheet) : host_sheet;
        RangeRef r = f.range;
        const bool inside = !f.other_workbook && text::iequals(sheet, move.from_sheet) &&
                            r.first.row >= block.first.row && r.last.row <= block.last.row &&
                            r.first.column >= block.first.column && r.last.column <= block.last.column;
        if (!inside) {
            if (changed_sheet && f.qualifier.empty()) return quote_sheet_name(host_sheet) + "!" + std::string(f.range_text);
            return as_written(f);
        }
        for (CellRef* cell : {&r.first, &r.last}) {
            if (r.kind != RangeRef::Kind::columns) cell->row += move.row_offset;
            if (r.kind != RangeRef::Kind::rows) cell->column += move.column_offset;
        }
        if (f.qualifier.empty() && text::iequals(move.to_sheet, new_host)) return format_range(r);
        if (f.sheet && text::iequals(*f.sheet, move.to_sheet)) return std::string(f.qualifier) + format_range(r);
        return quote_sheet_name(move.to_sheet) + "!" + format_range(r);
    });
}

std::string rename_sheet_references(std::string_view formula, std::string_view old_name, std::string_view new_name) {
    return rename_sheet_references(formula, {{std::string(old_name), std::string(new_name)}});
}

std::string rename_sheet_references(std::string_view formula,
                                    const std::vector<std::pair<std::string, std::string>>& renames) {
    return rewrite(formula, [&](const Found& f) {
        if (!f.other_workbook && f.sheet)
            for (const auto& [old_name, new_name] : renames)
                if (text::iequals(*f.sheet, old_name)) return quote_sheet_name(new_name) + "!" + std::string(f.range_text);
        return as_written(f);
    });
}

std::optional<std::string> relocate_references(std::string_view formula, std::string_view host_sheet,
                                               const std::vector<Relocation>& relocations) {
    bool followed = true;
    std::string moved = rewrite(formula, [&](const Found& f) {
        const std::string_view sheet = f.sheet ? std::string_view(*f.sheet) : host_sheet;
        const auto block = std::find_if(relocations.begin(), relocations.end(),
                                        [&](const Relocation& r) { return text::iequals(r.sheet, sheet); });
        RangeRef r = f.range;
        if (f.other_workbook || block == relocations.end() || r.kind != RangeRef::Kind::cells ||
            r.last.row > block->rows || r.first.row + block->row_offset < 1 ||
            r.last.row + block->row_offset > max_rows || r.first.column + block->column_offset < 1 ||
            r.last.column + block->column_offset > max_columns) {
            followed = false;
            return as_written(f);
        }
        for (CellRef* cell : {&r.first, &r.last}) {
            cell->row += block->row_offset;
            cell->column += block->column_offset;
        }
        return format_range(r);
    });
    if (!followed) return std::nullopt;
    return moved;
}

}  // namespace xl
