/*
 * Turns a letters description into Letter records and writes each one as a list workbook and a
 * .docx template. read_letters walks the description lines: "letter NAME" opens a new Letter, and
 * every later line adds to the most recently opened one. Lines are split at "|", and for para and
 * table the first part holds option words. write_letter then calls write_book, which writes 基本情况,
 * one sheet per list and 填写说明, and write_template, which passes the page setup and the blocks in
 * order to doc::Builder.
 */
#include "letter_books.h"

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>

#include "description.h"
#include "text/text.h"
#include "xl/xl.h"

namespace letters {
namespace {

// "a | b | c" -> {"a", "b", "c"}, blanks around each part removed.
std::vector<std::string> parts(std::string_view line) {
    // Always returns at least one part: "" gives {""}, and "a||b" gives {"a", "", "b"}. This is
    // why callers may read fields[0] without checking.
    std::vector<std::string> out;
    std::size_t start = 0;
    for (auto bar = line.find('|'); bar != std::string_view::npos; bar = line.find('|', start)) {
        out.push_back(text::trim(line.substr(start, bar - start)));
        start = bar + 1;
    }
    out.push_back(text::trim(line.substr(start)));
    return out;
}

// Splits at any whitespace; an empty or all-blank string gives no words.
std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::istringstream in{std::string(s)};
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// The keys are the suffixes after ":" in a list column. "general" has no key: a column without a
// suffix is general, and ":general" fails.
const std::map<std::string, ColumnFormat> column_formats = {
    {"text", ColumnFormat::text}, {"amount", ColumnFormat::amount}, {"date", ColumnFormat::date}};
// ColumnFormat::general has no code, so such columns keep the sheet's default number format.
const std::map<ColumnFormat, std::string> format_codes = {
    {ColumnFormat::text, "@"}, {ColumnFormat::amount, "#,##0.00"}, {ColumnFormat::date, "yyyy-mm-dd"}};
const std::map<std::string, doc::Align> alignments = {
    {"left", doc::Align::left}, {"center", doc::Align::center}, {"right", doc::Align::right},
    {"justify", doc::Align::justify}};

// The narrowest a list column may be; column_width never returns less.
constexpr double kMinimumWidth = 10;  // characters
// The width of column B of 基本情况, where the values are entered.
constexpr double kBasicValueWidth = 50;

// "银行账号:text" -> the header and its format.
ListColumn list_column(const std::string& field, const std::function<void()>& fail) {
    // Uses the last colon, so "a:b:text" gives the header "a:b". The suffix is not trimmed, so
    // "金额: amount" fails. With no colon, the whole field is the header.
    const auto colon = field.rfind(':');
    if (colon == std::string::npos) return {field, ColumnFormat::general};
    const auto format = column_formats.find(field.substr(colon + 1));
    // fail throws through DescriptionLine::fail, so format is never dereferenced at end().
    if (format == column_formats.end()) fail();
    return {text::trim(field.substr(0, colon)), format->second};
}

double column_width(const std::string& header) {
    // The header's length plus 2 characters of padding, with a floor of 10. A length of 12 gives
    // 14, and a length of 5 gives 10.
    return std::max(kMinimumWidth, double(text::gbk_length(header)) + 2);
}

// Row 1 holds the title and row 2 the grey, bordered headers. The auditor enters items from row 3.
void write_list_sheet(xl::Worksheet& sheet, const ListSheet& list) {
    sheet.set_name(list.name);
    sheet.cells(1, 1).set_value(xl::Value::of_text(list.title));
    sheet.cells(1, 1).set_bold(true);
    sheet.cells(1, 1).set_font_size(14);
    for (std::size_t i = 0; i < list.columns.size(); ++i) {
        const int column = int(i) + 1;
        const ListColumn& c = list.columns[i];
        xl::Range header = sheet.cells(2, column);
        header.set_value(xl::Value::of_text(c.header));
        header.set_bold(true);
        header.set_horizontal_alignment(xl::HAlign::center);
        header.set_interior_color(0xD9D9D9);
        header.border_around();
        sheet.columns(column).set_column_width(column_width(c.header));
        // The format is set on the whole column, so the items entered below the header take it.
        if (auto code = format_codes.find(c.format); code != format_codes.end())
            sheet.columns(column).set_number_format(code->second);
    }
}

void write_book(const Letter& letter, const std::filesystem::path& file) {
    xl::Application app;
    xl::Workbook& book = app.workbooks().add();
    xl::Worksheet* last = nullptr;
    // The first call reuses the new workbook's first sheet, and later calls add a sheet after the
    // previous one. Sheets therefore follow the order basics, lists, notes. If a letter has none
    // of these, the default first sheet stays unnamed.
    auto next_sheet = [&]() -> xl::Worksheet& {
        xl::Worksheet& sheet = last ? book.sheets().add_after(*last) : book.sheets().item(1);
        last = &sheet;
        return sheet;
    };
    if (!letter.basics.empty()) {
        xl::Worksheet& basics = next_sheet();
        basics.set_name("基本情况");
        for (std::size_t i = 0; i < letter.basics.size(); ++i)
            basics.cells(int(i) + 1, 1).set_value(xl::Value::of_text(letter.basics[i]));
        // Only the first basic name sizes column A, plus 8 characters. front() is safe because the
        // block runs only when basics is not empty.
        basics.columns(1).set_column_width(column_width(letter.basics.front()) + 8);
        basics.columns(2).set_column_width(kBasicValueWidth);
    }
    for (const ListSheet& list : letter.lists) write_list_sheet(next_sheet(), list);
    if (!letter.notes.empty()) {
        xl::Worksheet& notes = next_sheet();
        notes.set_name("填写说明");
        notes.columns(1).set_column_width(110);
        for (std::size_t i = 0; i < letter.notes.size(); ++i)
            notes.cells(int(i) + 1, 1).set_value(xl::Value::of_text(letter.notes[i]));
        // Only the first note is bold, as the heading of the instructions.
        notes.cells(1, 1).set_bold(true);
    }
    // The first sheet is activated before saving, so the workbook opens on it.
    book.sheets().item(1).activate();
    book.save_as(file);
    book.close();
}

// The page setup goes first, then each block in description order.
void write_template(const Letter& letter, const std::filesystem::path& file) {
    doc::Document document = doc::Document::create();
    doc::Builder builder(document);
    builder.page(letter.page);
    for (const Block& block : letter.blocks) {
        switch (block.kind) {
        case Block::paragraph: builder.paragraph(block.text, block.format); break;
        case Block::table: builder.table(block.rows, block.table_format); break;
        case Block::page_break: builder.page_break(); break;
        }
    }
    document.save_as(file);
}

}  // namespace

std::vector<Letter> read_letters(const std::filesystem::path& description) {
    std::vector<Letter> out;
    for (const DescriptionLine& entry : description_lines(description)) {
        const std::string& line = entry.text;
        const auto fail = [&] { entry.fail(); };
        // The verb is the text before the first space. With no space, rest is empty and
        // parts(rest) gives {""}.
        const auto space = line.find(' ');
        const std::string verb = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : text::trim(line.substr(space + 1));
        if (verb == "letter") {
            // A letter needs a name, because the name becomes both file names.
            if (rest.empty()) fail();
            Letter letter;
            letter.name = rest;
            out.push_back(std::move(letter));
            continue;
        }
        // Any other verb before the first "letter" line fails, since there is no letter to add to.
        if (out.empty()) fail();
        Letter& letter = out.back();
        // Options before the first "|": words such as bold, center, size=14.
        const std::vector<std::string> fields = parts(rest);
        // Called only by para and table. A word without "=" maps to "", and with duplicate words
        // the last one wins: "size=12 size=14" keeps "14".
        const auto options = [&] {
            std::map<std::string, std::string> found;
            for (const std::string& word : words(fields[0])) {
                const auto eq = word.find('=');
                found[word.substr(0, eq)] = eq == std::string::npos ? "" : word.substr(eq + 1);
            }
            return found;
        };
        // An unknown option fails. "plain" and "widths" are let through because only table reads
        // them, so on a para they are accepted and ignored. A size that is not a number becomes 0.
        const auto format_of = [&](const std::map<std::string, std::string>& o) {
            doc::Format format;
            for (const auto& [name, value] : o) {
                if (name == "bold") format.bold = true;
                else if (name == "size") format.size = text::str_to_float_def(value, 0);
                else if (alignments.count(name)) format.align = alignments.at(name);
                else if (name != "plain" && name != "widths") fail();
            }
            return format;
        };
        // basic and note keep the whole rest, bars included; fields is not used for them.
        if (verb == "basic") {
            letter.basics.push_back(rest);
        } else if (verb == "note") {
            letter.notes.push_back(rest);
        } else if (verb == "list") {
            // A list needs a sheet name, a title and at least one column, as in "list NAME | TITLE
            // | 账号:text | 金额:amount".
            if (fields.size() < 3) fail();
            ListSheet sheet{fields[0], fields[1], {}};
            for (std::size_t i = 2; i < fields.size(); ++i) sheet.columns.push_back(list_column(fields[i], fail));
            letter.lists.push_back(std::move(sheet));
        } else if (verb == "page") {
            // "portrait" or "landscape", then optionally margins=MM (left and right).
            const std::vector<std::string> setup = words(rest);
            // Exactly one or two words are accepted, and the first must be "portrait" or
            // "landscape".
            if (setup.empty() || setup.size() > 2 || (setup[0] != "portrait" && setup[0] != "landscape")) fail();
            letter.page.landscape = setup[0] == "landscape";
            if (setup.size() == 2) {
                if (setup[1].rfind("margins=", 0) != 0) fail();
                // "margins=12.5" sets 12.5 mm on both sides. A value that is not a number reads as
                // 0 and fails at the next check.
                const double mm = text::str_to_float_def(setup[1].substr(8), 0);
                if (mm <= 0) fail();
                letter.page.left_mm = letter.page.right_mm = mm;
            }
        } else if (verb == "para") {
            // fields[0] holds the options and fields[1] the text, so the text itself cannot
            // contain "|".
            if (fields.size() > 2) fail();
            Block paragraph;
            paragraph.text = fields.size() > 1 ? fields[1] : "";
            paragraph.format = format_of(options());
            letter.blocks.push_back(std::move(paragraph));
        } else if (verb == "table") {
            const auto o = options();
            Block table;
            table.kind = Block::table;
            // The table has a header row unless "plain" is given.
            table.table_format.header_row = !o.count("plain");
            table.table_format.cells = format_of(o);
            // "widths=30,40,50" becomes "30|40|50", then {"30", "40", "50"} in mm. A part that is
            // not a number gives a width of 0.
            if (o.count("widths"))
                for (const std::string& mm : parts(text::replace_all(o.at("widths"), ",", "|")))
                    table.table_format.widths_mm.push_back(text::str_to_float_def(mm, 0));
            // The table line's own fields after the options form the first row: "table bold | 项目 |
            // 金额" gives the row {"项目", "金额"}.
            table.rows.emplace_back(fields.begin() + 1, fields.end());
            letter.blocks.push_back(std::move(table));
        } else if (verb == "row") {
            // A row joins the table only while that table is the last block, so a para or break in
            // between makes the row fail. The row's fields[0] (its option part) is ignored.
            if (letter.blocks.empty() || letter.blocks.back().kind != Block::table) fail();
            letter.blocks.back().rows.emplace_back(fields.begin() + 1, fields.end());
        } else if (verb == "break") {
            Block page_break;
            page_break.kind = Block::page_break;
            letter.blocks.push_back(std::move(page_break));
        } else {
            fail();
        }
    }
    return out;
}

// The xlsx and docx share letter.name, so each list workbook sits beside its template.
void write_letter(const Letter& letter, const std::filesystem::path& folder) {
    write_book(letter, folder / (letter.name + ".xlsx"));
    write_template(letter, folder / (letter.name + ".docx"));
}

}  // namespace letters
