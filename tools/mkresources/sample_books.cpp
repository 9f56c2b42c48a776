/*
 * Builds the sample import workbooks. read_books takes "book FILE | SHEET | ..." lines, where each
 * field after the file must be a key of fillers, and "note" lines that attach to the latest book.
 * write_book builds one compact demonstration ledger and lets each named filler write its sheet in
 * order. It then appends the notes sheet with one note per row.
 */
#include "sample_books.h"

#include <functional>
#include <map>
#include <stdexcept>

#include "demo_ledger.h"
#include "description.h"
#include "text/text.h"
#include "xl/xl.h"

namespace samples {
namespace {

using Filler = std::function<void(const demo::Ledger&, xl::Worksheet&)>;
// Book sheet names must be keys here: read_books rejects any other name, and write_book looks them
// up with at().
const std::map<std::string, Filler> fillers = {
    {"科目表样7列", demo::fill_seven_column},
    {"科目表样9列", demo::fill_nine_column},
    {"凭证表", demo::fill_vouchers},
};

}  // namespace

std::vector<Book> read_books(const std::filesystem::path& description) {
    std::vector<Book> books;
    for (const DescriptionLine& entry : description_lines(description)) {
        const std::string& line = entry.text;
        auto fail = [&] { entry.fail(); };
        if (line.starts_with("book ")) {
            Book b;
            std::string rest = line.substr(5);
            for (std::size_t start = 0;;) {
                auto bar = rest.find('|', start);
                std::string field = text::trim(std::string_view(rest).substr(start, bar == std::string::npos ? bar : bar - start));
                // E.g. "book a.xlsx | 凭证表" gives file a.xlsx and one sheet; an unknown sheet name
                // fails the line.
                if (b.file.empty()) b.file = field;
                else if (fillers.count(field)) b.sheets.push_back(field);
                else fail();
                if (bar == std::string::npos) break;
                start = bar + 1;
            }
            // Needed because write_book adds the notes sheet after the last filled sheet, which
            // requires at least one.
            if (b.sheets.empty()) fail();
            books.push_back(std::move(b));
        } else if (line == "note" || line.starts_with("note ")) {
            if (books.empty()) fail();
            // A bare "note" records an empty row; otherwise the text after "note " is kept
            // untrimmed.
            books.back().notes.push_back(line.size() > 5 ? line.substr(5) : "");
        } else {
            fail();
        }
    }
    return books;
}

void write_book(const Book& book, const std::filesystem::path& file) {
    demo::Options options;
    options.compact = true;
    // Built once per book and shared by all of its fillers.
    const demo::Ledger ledger = demo::make_ledger(options);

    xl::Application app;
    xl::Workbook& wb = app.workbooks().add();
    xl::Worksheet* last = nullptr;
    for (const auto& name : book.sheets) {
        xl::Worksheet& sheet = last ? wb.sheets().add_after(*last) : wb.sheets().item(1);
        fillers.at(name)(ledger, sheet);
        last = &sheet;
    }
    xl::Worksheet& notes = wb.sheets().add_after(*last);
    notes.set_name(notes_sheet);
    notes.columns(1).set_column_width(110);
    for (std::size_t i = 0; i < book.notes.size(); ++i)
        notes.cells(int(i) + 1, 1).set_value(xl::Value::of_text(book.notes[i]));
    // The first note is styled as the sheet's heading.
    notes.cells(1, 1).set_bold(true);
    notes.cells(1, 1).set_font_size(14);
    wb.sheets().item(1).activate();
    wb.save_as(file);
    wb.close();
}

}  // namespace samples
