// Prints a .docx's body paragraphs and its tables cell by cell, to see
// what the letter merge sees.
//   doccat FILE.docx

#include "doc/doc.h"

#include <iostream>

namespace {

// Control characters made visible, one paragraph per line.
std::string visible(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\f') out += "\\f";
        else out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: doccat FILE.docx\n";
        return 2;
    }
    try {
        auto document = doc::Document::open(argv[1]);
        for (auto& paragraph : document.paragraphs()) std::cout << visible(paragraph) << '\n';
        int number = 0;
        for (auto& table : document.tables()) {
            std::cout << "\n[table " << ++number << ": " << table.row_count() << " x " << table.column_count() << "]\n";
            for (int row = 1; row <= table.row_count(); ++row) {
                std::cout << row << ':';
                for (int column = 1; column <= table.column_count(); ++column)
                    std::cout << (column == 1 ? " " : " | ")
                              << (table.has_cell(row, column) ? visible(table.cell_text(row, column)) : "-");
                std::cout << '\n';
            }
        }
    } catch (const doc::Error& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
