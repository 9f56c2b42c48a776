// mutant_check FILE SCRATCH_DIR: what a workbook (.xlsx, .xlsm) or a letter
// (.docx) shows, for the mutation run (bench/mutation/run): the content as
// one canonical text on standard output; then the file saved into
// SCRATCH_DIR and read again, which must show the same.
//
// Exit status: 0 read, saved and read back alike; 3 refused as damaged (the
// message on standard error); 4 the save failed, or the saved copy was
// refused or shows other content (both texts on standard error); 5 another
// error (not a refusal as damaged).

#include "doc/doc.h"
#include "xl/book_data.h"
#include "xl/xl.h"

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kRefused = 3;
constexpr int kSaveFaulty = 4;
constexpr int kOtherError = 5;

// Everything the model read of a workbook: sheets, their rows, columns,
// merges and cells (values, formulas, displayed texts), and defined names.
std::string workbook_content(const fs::path& path) {
    xl::Application app;
    auto& book = app.workbooks().open(path);
    std::ostringstream out;
    for (int s = 1; s <= book.sheets().count(); ++s) {
        auto& sheet = book.sheets()[s];
        auto& data = sheet.data();
        out << "sheet " << sheet.name() << " " << int(sheet.visible()) << " " << data.default_row_height << " "
            << data.default_column_width << "\n";
        for (auto& [column, settings] : data.columns)
            out << "column " << column << " " << settings.width << " " << settings.hidden << " " << settings.style << "\n";
        for (auto& merge : data.merges) out << "merge " << xl::format_range(merge) << "\n";
        for (auto& row : data.rows) {
            out << "row " << row.index << " " << row.height << " " << row.hidden << " " << row.style << "\n";
            for (auto& cell : row.cells) {
                auto range = sheet.cells(row.index, cell.column);
                out << xl::format_cell({row.index, cell.column}) << "\t" << range.value().to_string() << "\t"
                    << (range.has_formula() ? range.formula() : "") << "\t" << range.text() << "\t" << cell.style << "\n";
            }
        }
    }
    for (auto& name : book.data().names)
        out << "name " << name.name << " " << name.sheet << " " << name.hidden << " " << name.formula << "\n";
    return out.str();
}

std::string visible(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

// What the letter merge sees of a document: its paragraphs and tables.
std::string document_content(const fs::path& path) {
    auto document = doc::Document::open(path);
    std::ostringstream out;
    for (auto& paragraph : document.paragraphs()) out << visible(paragraph) << "\n";
    for (auto& table : document.tables()) {
        out << "table " << table.row_count() << " x " << table.column_count() << "\n";
        for (int row = 1; row <= table.row_count(); ++row)
            for (int column = 1; column <= table.column_count(); ++column)
                out << row << "," << column << ": "
                    << (table.has_cell(row, column) ? visible(table.cell_text(row, column)) : "-") << "\n";
    }
    out << "text " << visible(document.text()) << "\n";
    return out.str();
}

bool is_document(const fs::path& path) { return path.extension() == ".docx"; }

std::string content(const fs::path& path) { return is_document(path) ? document_content(path) : workbook_content(path); }

void save_copy(const fs::path& path, const fs::path& copy) {
    if (is_document(path)) {
        doc::Document::open(path).save_as(copy);
    } else {
        xl::Application app;
        app.workbooks().open(path).save_as(copy);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: mutant_check FILE SCRATCH_DIR\n";
        return 2;
    }
    const fs::path path = argv[1];
    std::string read;
    try {
        read = content(path);
    } catch (const xl::DamagedWorkbook& e) {
        std::cerr << e.what() << "\n";
        return kRefused;
    } catch (const doc::Error& e) {
        std::cerr << e.what() << "\n";
        return kRefused;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return kOtherError;
    }
    std::cout << read;
    const fs::path copy = fs::path(argv[2]) / ("saved" + path.extension().string());
    try {
        save_copy(path, copy);
    } catch (const std::exception& e) {
        std::cerr << "the save failed: " << e.what() << "\n";
        return kSaveFaulty;
    }
    std::string again;
    try {
        again = content(copy);
    } catch (const std::exception& e) {
        std::cerr << "the saved copy was refused: " << e.what() << "\n";
        return kSaveFaulty;
    }
    if (again != read) {
        std::cerr << "the saved copy shows other content:\n--- read\n" << read << "--- saved and read again\n" << again;
        return kSaveFaulty;
    }
    return 0;
}
