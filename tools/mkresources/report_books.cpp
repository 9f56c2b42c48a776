/*
 * Turns a line-based description into workbooks. read_books groups each "sheet" under the latest
 * "book" and keeps the lines below a sheet exactly as written, checking only that their first word
 * is a key of directives. write_book later replays those lines, in order, through the same table
 * against a new sheet. Arguments are therefore parsed only at write time, so a bad range or row
 * number surfaces there as a runtime_error naming the book, the sheet and the line.
 */
#include "report_books.h"

#include <functional>
#include <map>
#include <stdexcept>

#include "description.h"
#include "text/text.h"
#include "xl/xl.h"

namespace reports {
namespace {

// "WORD rest": the first word and the trimmed rest.
std::pair<std::string, std::string> split_word(const std::string& line) {
    // Splits at the first blank only, and only the rest is trimmed; a line with no blank is all
    // word and an empty rest, e.g. "bold" gives {"bold", ""}.
    const auto blank = line.find(' ');
    if (blank == std::string::npos) return {line, ""};
    return {line.substr(0, blank), text::trim(std::string_view(line).substr(blank + 1))};
}

std::vector<std::string> split_bars(const std::string& s) {
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
        const auto bar = s.find('|', start);
        // Every bar yields a field, so "a||b" gives three fields with an empty middle one, and an
        // empty string gives one empty field; with no bar left, a length of npos takes the
        // remainder.
        fields.push_back(text::trim(std::string_view(s).substr(start, bar == std::string::npos ? bar : bar - start)));
        if (bar == std::string::npos) return fields;
        start = bar + 1;
    }
}

xl::Range range_of(xl::Worksheet& sheet, const std::string& address) {
    // Checks the address first so that a bad one is reported with its own text.
    if (!xl::try_parse_range(address)) throw std::runtime_error("not a range: " + address);
    return sheet.range(address);
}

using Directive = std::function<void(xl::Worksheet&, const std::string&)>;

const std::map<std::string, Directive> directives = {
    {"width",
     [](xl::Worksheet& sheet, const std::string& rest) {
         for (const std::string& field : split_bars(rest)) {
             const auto [column, width] = split_word(field);
             // A width that does not parse falls back to 10, e.g. "width A 12 | B x" sets A to 12
             // and B to 10.
             sheet.columns(xl::column_number(column)).set_column_width(text::str_to_float_def(width, 10));
         }
     }},
    {"row",
     [](xl::Worksheet& sheet, const std::string& rest) {
         const std::vector<std::string> fields = split_bars(rest);
         // front() always exists because split_bars returns at least one field; a non-numeric row
         // reads as 0 and is rejected.
         const long long row = text::str_to_int_def(fields.front(), 0);
         if (row < 1) throw std::runtime_error("no row number: " + rest);
         // Field i goes to column i, so "row 3 | x | | y" writes A3 and C3 and leaves B3
         // untouched.
         for (std::size_t i = 1; i < fields.size(); ++i)
             if (!fields[i].empty()) sheet.cells(int(row), int(i)).set_value(fields[i]);
     }},
    {"fill",
     [](xl::Worksheet& sheet, const std::string& rest) {
         const auto [address, input] = split_word(rest);
         const xl::Range range = range_of(sheet, address);
         // Substitutes per cell, e.g. "fill B2:C3 ={c}1*{r}" writes "=B1*2" in B2 and "=C1*3" in
         // C3.
         for (int row = range.row(); row <= range.last_row(); ++row)
             for (int column = range.column(); column <= range.last_column(); ++column)
                 sheet.cells(row, column)
                     .set_value(text::replace_all(text::replace_all(input, "{r}", std::to_string(row)), "{c}",
                                                  xl::column_letters(column)));
     }},
    {"bold", [](xl::Worksheet& sheet, const std::string& rest) { range_of(sheet, rest).set_bold(true); }},
    {"format",
     [](xl::Worksheet& sheet, const std::string& rest) {
         const auto [address, code] = split_word(rest);
         // A code with trailing blanks is written in double quotes.
         const bool quoted = code.size() >= 2 && code.front() == '"' && code.back() == '"';
         // Strips only the outer quotes, so "0.00 " in quotes becomes the code 0.00 with its
         // trailing blank.
         range_of(sheet, address).set_number_format(quoted ? code.substr(1, code.size() - 2) : code);
     }},
    {"font",
     [](xl::Worksheet& sheet, const std::string& rest) {
         const auto [address, size_name] = split_word(rest);
         // The name is everything after the size, so a font name containing blanks survives; an
         // unreadable size becomes 11.
         const auto [size, name] = split_word(size_name);
         const xl::Range range = range_of(sheet, address);
         range.set_font_size(text::str_to_float_def(size, 11));
         range.set_font_name(name);
     }},
};

}  // namespace

std::vector<Book> read_books(const std::filesystem::path& description) {
    std::vector<Book> books;
    for (const DescriptionLine& entry : description_lines(description)) {
        const std::string& line = entry.text;
        const auto [word, rest] = split_word(line);
        // A directive is accepted only once the current book has a sheet. A directive before any
        // sheet, a sheet before any book, a bare "book" or "sheet", or an unknown word all go to
        // entry.fail().
        const bool in_sheet = !books.empty() && !books.back().sheets.empty();
        if (word == "book" && !rest.empty())
            books.push_back(Book{rest, {}});
        else if (word == "sheet" && !rest.empty() && !books.empty())
            books.back().sheets.push_back(Sheet{rest, {}});
        else if (directives.count(word) && in_sheet)
            books.back().sheets.back().lines.push_back(line);
        else
            entry.fail();
    }
    return books;
}

void write_book(const Book& book, const std::filesystem::path& file) {
    if (book.sheets.empty()) throw std::runtime_error(book.file + ": no sheet");
    xl::Application app;
    xl::Workbook& wb = app.workbooks().add();
    xl::Worksheet* last = nullptr;
    for (const Sheet& s : book.sheets) {
        // The first described sheet reuses the new workbook's sheet 1, and each later one is added
        // after the previous, keeping the description's order.
        xl::Worksheet& sheet = last ? wb.sheets().add_after(*last) : wb.sheets().item(1);
        sheet.set_name(s.name);
        for (const std::string& line : s.lines) {
            const auto [word, rest] = split_word(line);
            try {
                // Any exception, including a failed lookup, is rethrown with the book file, the
                // sheet name and the line prefixed to its message.
                directives.at(word)(sheet, rest);
            } catch (const std::exception& e) {
                throw std::runtime_error(book.file + ", " + s.name + ": " + line + ": " + e.what());
            }
        }
        last = &sheet;
    }
    // Activates the first sheet so that the saved file opens on it.
    wb.sheets().item(1).activate();
    wb.save_as(file);
    wb.close();
}

}  // namespace reports
