/*
 * Implements the worksheet helpers. The column conversions read a data column once as a block,
 * change values in memory and write back only when something changed. Header placeholders are
 * replaced from a table of project fields. The formula builders take their signs and sides from
 * the two-entry side table, so any direction other than a trimmed 借 or 贷 gives no sign and no
 * total. FindHeaderRow locates the hidden keyword row that the fillers map their columns from.
 */
#include "engine/sheet_helpers.h"

#include "engine/placeholders.h"
#include "engine/text_parse.h"
#include "text/text.h"
#include "xl/xl.h"

#include <cmath>
#include <regex>
#include <utility>

namespace engine {

namespace {

// The cells of one column from row 2 to the last used row; nullopt when
// the sheet has no row below its header.
std::optional<xl::Range> data_column(xl::Worksheet& sheet, int column) {
    // Row 1 is the header, so a sheet whose last used row is 1 or 0 has no data to convert.
    const int last = LastUsedRow(sheet);
    if (last < 2) return std::nullopt;
    return sheet.range(sheet.cells(2, column), sheet.cells(last, column));
}

// Only empty cells and texts that trim to nothing or to "-" count as blank. A number, including 0,
// never does.
bool is_blank_amount(const xl::Value& v) {
    if (v.empty()) return true;
    if (!v.is_text()) return false;
    const std::string t = text::trim(v.text);
    return t.empty() || t == "-";
}

// The header placeholders of a working-paper template, in the order they
// are replaced, and the record's text that takes each one's place.
struct Placeholder {
    std::string_view text;
    std::string (*value)(const xminfo&);
};

// A date that was never set (0) leaves its placeholder blank.
std::string header_date(double serial) { return serial == 0 ? std::string() : text::format_date(serial); }

// The date entries go through header_date, so an unset date gives an empty value, and
// ReplaceInSheet then clears the cells holding only that placeholder.
constexpr Placeholder kPlaceholders[] = {
    {placeholder::unit, [](const xminfo& p) { return p.dwmc; }},
    {placeholder::preparer, [](const xminfo& p) { return p.编制人; }},
    {placeholder::prepared, [](const xminfo& p) { return header_date(p.编制日期); }},
    {placeholder::prepared_slashed, [](const xminfo& p) { return header_date(p.编制日期); }},
    {placeholder::reviewer, [](const xminfo& p) { return p.审核人; }},
    {placeholder::reviewed, [](const xminfo& p) { return header_date(p.审核日期); }},
    {placeholder::reviewed_slashed, [](const xminfo& p) { return header_date(p.审核日期); }},
    {placeholder::period_end, [](const xminfo& p) { return header_date(p.endrq); }},
    {placeholder::period, [](const xminfo& p) { return p.起止时间; }},
};

// The two sides and what each one gives the formulas.
struct Side {
    std::string_view word;
    std::string_view opposite;
    std::string_view sign;      // SignByDirection
    std::string_view sign_rev;  // SignByDirectionRev
};

// sign is the sign of the opposite-side terms in CellFormula and sign_rev that of the same-side
// terms, so 借 gives + for c2 and c4 and - for c3 and c5.
constexpr Side kSides[] = {
    {"借", "贷", "-", "+"},
    {"贷", "借", "+", "-"},
};

// The match is exact after trimming: " 借 " finds the first side, while "借方" finds none.
const Side* side_of(std::string_view direction) {
    const std::string word = text::trim(direction);
    for (const Side& side : kSides)
        if (side.word == word) return &side;
    return nullptr;
}

// "C6:C20".
std::string column_range(int column, int first_row, int last_row) {
    const std::string letters = pmqEXCEL::ColumnLetter(column);
    return letters + std::to_string(first_row) + ":" + letters + std::to_string(last_row);
}

// The SUMIF total of SumifFormula; false when nothing was written.
bool write_sumif_total(xl::Worksheet& sheet, int last_row, int amount_column, int direction_column, int header_row,
                       std::string_view direction) {
    const Side* side = side_of(direction);
    if (amount_column <= 0 || direction_column <= 0 || !side) return false;
    // Example: with header row 5, last row 20, amount column C, direction column B and 贷, the
    // formula sums C6:C20 where B is 贷, subtracts the rows where B is 借, and goes into C22.
    const int first_row = header_row + 1;
    const std::string sides = column_range(direction_column, first_row, last_row);
    const std::string amounts = column_range(amount_column, first_row, last_row);
    const std::string formula = "=sumif(" + sides + ",\"" + std::string(side->word) + "\" ," + amounts + ")" +
                                "-sumif(" + sides + ",\"" + std::string(side->opposite) + "\"," + amounts + ")";
    sheet.cells(last_row + 2, amount_column).set_formula(formula);
    return true;
}

// h:mm, h:mm:ss or h:mm:ss.fff, as a package writes a date's time.
bool is_time_of_day(std::string_view text) {
    // regex_match needs the whole tail to match, so "10:30" and "0:00:00.5" pass but "25:00" and
    // "10:30 AM" do not. The static regex is built only once.
    static const std::regex time(R"(([01]?[0-9]|2[0-3]):[0-5][0-9](:[0-5][0-9](\.[0-9]+)?)?)");
    return std::regex_match(text.begin(), text.end(), time);
}

}  // namespace

int LastUsedRow(xl::Worksheet& sheet) { return sheet.used_range().last_row(); }
int LastUsedColumn(xl::Worksheet& sheet) { return sheet.used_range().last_column(); }

void pmqEXCEL::ColumnToText(xl::Worksheet& sheet, int column) {
    const int last = LastUsedRow(sheet);
    // Each non-text cell is rewritten on its own with the text the sheet displays for it, so a
    // number shown with a format keeps its formatted text.
    for (int row = 2; row <= last; ++row) {
        const xl::Range cell = sheet.cells(row, column);
        const xl::Value value = cell.value();
        if (value.is_text() || value.empty()) continue;  // already text as displayed
        cell.set_value(xl::Value::of_text(cell.text()));
    }
}

void pmqEXCEL::ColumnToNumber(xl::Worksheet& sheet, int column) { BlankAmountsToZero(sheet, column, true); }

bool pmqEXCEL::ColumnIsDate(xl::Worksheet& sheet, int column) {
    DateTextsToDates(sheet, column);
    return true;
}

bool BlankAmountToZero(xl::Value& value) {
    if (!is_blank_amount(value)) return false;
    value = xl::Value::of_number(0);
    return true;
}

// A number is rounded to a whole number and read as its digits, so 20120305 reaches TextToDate as
// "20120305". Other kinds, and texts that do not read as dates, leave the value and give false.
bool DateTextToDate(xl::Value& value) {
    std::optional<double> date;
    if (value.kind == xl::ValueKind::number)
        date = pmqEXCEL::TextToDate(text::float_to_str(std::round(value.number)));
    else if (value.is_text())
        date = pmqEXCEL::TextToDate(value.text);
    if (!date) return false;
    value = xl::Value::of_date(*date);
    return true;
}

void BlankAmountsToZero(xl::Worksheet& sheet, int column, bool mark_text) {
    const auto range = data_column(sheet, column);
    if (!range) return;
    xl::Block block = range->values();
    bool changed = false;
    // r is 1-based in both the block and the range, so range->cells(r, 1) is sheet row r + 1.
    for (int r = 1; r <= block.rows(); ++r) {
        xl::Value& v = block.at(r, 1);
        if (BlankAmountToZero(v))
            changed = true;
        else if (v.is_text() && mark_text)
            range->cells(r, 1).set_interior_color(pmqEXCEL::kTextInNumberColour);
    }
    // The block is written back in one call, and only when a blank was replaced; colouring alone
    // needs no write.
    if (changed) range->set_values(block);
}

bool DateTextsToDates(xl::Worksheet& sheet, int column) {
    const auto range = data_column(sheet, column);
    if (!range) return false;
    xl::Block block = range->values();
    bool changed = false;
    // The conversion comes first in the expression so that it runs for every row. With changed
    // first, short-circuiting would skip each row after the first change.
    for (int r = 1; r <= block.rows(); ++r) changed = DateTextToDate(block.at(r, 1)) || changed;
    if (changed) range->set_values(block);
    return true;
}

std::optional<double> pmqEXCEL::TextToDate(std::string_view s) {
    // The date is cut off at its time, never at a length: a cut after ten
    // bytes read 2023年2月28日 as the 2nd and "2023/2/1 0:00:00" as the 10th.
    const std::string_view trimmed = text::trim_view(s);
    // The last blank splits the text: in "2023/2/1 0:00:00" the tail "0:00:00" is a time, so only
    // "2023/2/1" is read. A tail that is not a time sends the whole trimmed text on.
    const std::size_t blank = trimmed.find_last_of(' ');
    if (blank != std::string_view::npos && is_time_of_day(trimmed.substr(blank + 1)))
        return communit::TextToDate(text::trim_view(trimmed.substr(0, blank)));
    return communit::TextToDate(trimmed);
}

void pmqEXCEL::FillPlaceholders(xl::Workbook& book, const xminfo& project) {
    // When the audited unit is empty, every placeholder is skipped, dates and names included.
    if (project.dwmc.empty()) return;
    const int count = book.sheets().count();
    for (int index = 1; index <= count; ++index) FillSheetPlaceholders(book, index, project);
}

void pmqEXCEL::FillSheetPlaceholders(xl::Workbook& book, int index, const xminfo& project) {
    for (const Placeholder& placeholder : kPlaceholders)
        ReplaceInSheet(book, index, placeholder.text, placeholder.value(project));
}

void pmqEXCEL::ReplaceInSheet(xl::Workbook& book, int index, std::string_view placeholder, std::string_view value) {
    const std::string trimmed = text::trim(value);
    // Padding is counted in code page 936 bytes. A 10-byte placeholder and a 6-byte value give 4
    // blanks. A 9-byte value gives a difference of 1 and no blanks, and a longer value gives a
    // negative difference and no blanks.
    const auto padding = static_cast<long long>(text::gbk_length(placeholder)) -
                         static_cast<long long>(text::gbk_length(trimmed));
    const std::string replacement = padding >= 2 ? trimmed + std::string(std::size_t(padding), ' ') : trimmed;
    try {
        xl::Range cells = book.sheets().item(index).cells();
        // For an empty value, cells that are exactly the placeholder are cleared one by one until
        // find returns none. replace then removes the placeholder from cells that also hold other
        // text.
        if (trimmed.empty())
            while (const auto cell = cells.find(placeholder, xl::LookAt::whole)) cell->clear_contents();
        cells.replace(placeholder, replacement);
    } catch (const xl::Error&) {
        // One sheet that refuses does not stop the others.
    }
}

bool pmqEXCEL::IsDirection(std::string_view direction) { return side_of(direction) != nullptr; }

std::string pmqEXCEL::OppositeSide(std::string_view direction) {
    const Side* side = side_of(direction);
    return side ? std::string(side->opposite) : std::string();
}

std::string pmqEXCEL::SignByDirection(std::string_view direction) {
    const Side* side = side_of(direction);
    return side ? std::string(side->sign) : std::string();
}

std::string pmqEXCEL::SignByDirectionRev(std::string_view direction) {
    const Side* side = side_of(direction);
    return side ? std::string(side->sign_rev) : std::string();
}

std::string pmqEXCEL::ColumnLetter(int column) { return xl::column_letters(column); }

// The column check lets callers pass a slot's 0 for a keyword the template lacks.
void pmqEXCEL::WriteCell(xl::Worksheet& sheet, int column, int row, const xl::Value& value) {
    if (column > 0 && IsWritten(value)) sheet.cells(row, column).set_value(value);
}

bool pmqEXCEL::IsWritten(const xl::Value& value) {
    return !value.empty() && !(value.is_text() && text::trim(value.text).empty());
}

std::optional<std::string> pmqEXCEL::CellFormula(int base, int c2, int c3, int c4, int c5, int row,
                                                 std::string_view direction) {
    // Example for 借 with base C, c2 D and c3 E at row 6: "=C6+D6-E6". For 贷 the same columns give
    // "=C6-D6+E6".
    const std::string plus = SignByDirectionRev(direction);
    const std::string minus = SignByDirection(direction);
    const std::pair<int, const std::string&> signed_terms[] = {{c2, plus}, {c3, minus}, {c4, plus}, {c5, minus}};
    std::string formula = "=";
    if (base > 0) formula += ColumnLetter(base) + std::to_string(row);
    for (const auto& [column, sign] : signed_terms) {
        if (column <= 0) continue;
        // The sign is checked only when a column needs it, so an invalid direction still gives
        // "=C6" when only the base is present.
        if (sign.empty()) return std::nullopt;
        formula += sign + ColumnLetter(column) + std::to_string(row);
    }
    return formula;
}

void pmqEXCEL::SumifFormula(xl::Worksheet& sheet, int last_row, int amount_column, int direction_column,
                            int header_row, std::string_view direction) {
    if (!write_sumif_total(sheet, last_row, amount_column, direction_column, header_row, direction)) return;
    // With last row 20 and column C, C24 gets "=C22", and only when the total itself was written.
    sheet.cells(last_row + 4, amount_column)
        .set_formula("=" + ColumnLetter(amount_column) + std::to_string(last_row + 2));
}

void pmqEXCEL::SumifFormulaPair(xl::Worksheet& sheet, int last_row, int amount_column, int direction_column,
                                int header_row, std::string_view direction) {
    write_sumif_total(sheet, last_row, amount_column, direction_column, header_row, direction);
}

void pmqEXCEL::SumFormula(xl::Worksheet& sheet, int last_row, int amount_column, int header_row) {
    if (amount_column <= 0) return;
    // Example: header row 5, last row 20 and column C put "=sum(C6:C20)" into C22.
    sheet.cells(last_row + 2, amount_column)
        .set_formula("=sum(" + column_range(amount_column, header_row + 1, last_row) + ")");
}

int pmqEXCEL::FindHeaderRow(xl::Worksheet& sheet) {
    try {
        // Rows 4 to 10 are tried from the top down. A row whose next row holds other text in
        // column B is skipped, whatever its height.
        for (int row = 4; row <= 10; ++row) {
            const std::string below = text::trim(sheet.cells(row + 1, 2).text());
            if (!below.empty() && below != "\\") continue;
            if (sheet.rows(row).row_height() < 1) return row;
        }
    } catch (const xl::Error&) {
        // A sheet that cannot be read has no header row.
    }
    return -1;
}

}  // namespace engine
