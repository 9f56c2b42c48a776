// xlcat FILE [SHEET]: the sheets of a workbook (name, state, used range),
// and the cells of one sheet as tab-separated address, value, formula and
// displayed text.

#include "xl/xl.h"

#include <iostream>

namespace {

// very_hidden prints as "veryHidden"; a value outside the three cases prints as an empty string.
const char* state_name(xl::Visibility visibility) {
    switch (visibility) {
    case xl::Visibility::visible: return "visible";
    case xl::Visibility::hidden: return "hidden";
    case xl::Visibility::very_hidden: return "veryHidden";
    }
    return "";
}

void print_cells(xl::Worksheet& sheet) {
    auto used = sheet.used_range();
    auto values = used.values();
    // r and c count from the used range's corner, not from A1: for a used range C3:D4, r = 1 and c
    // = 1 is C3, and cell.row() and cell.column() supply the sheet address that is printed.
    for (int r = 1; r <= values.rows(); ++r)
        for (int c = 1; c <= values.columns(); ++c) {
            auto cell = used.cells(r, c);
            auto formula = cell.has_formula() ? cell.formula() : "";
            auto& value = values.at(r, c);
            // Skips only cells with neither a value nor a formula, so a formula whose result is
            // empty is still listed.
            if (value.empty() && formula.empty()) continue;
            std::cout << xl::format_cell({cell.row(), cell.column()}) << '\t' << value.to_string() << '\t' << formula
                      << '\t' << cell.text() << '\n';
        }
}

}  // namespace

int main(int argc, char** argv) {
    // Exits with 2 on a usage error and with 1 on any exception.
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: xlcat FILE [SHEET]\n";
        return 2;
    }
    try {
        xl::Application app;
        auto& book = app.workbooks().open(argv[1]);
        // With a sheet name, only that sheet's cells are printed; otherwise one line per sheet,
        // numbered from 1.
        if (argc == 3) {
            print_cells(book.sheets().item(std::string_view(argv[2])));
            return 0;
        }
        for (int i = 1; i <= book.sheets().count(); ++i) {
            auto& sheet = book.sheets()[i];
            std::cout << sheet.name() << '\t' << state_name(sheet.visible()) << '\t'
                      << sheet.used_range().address() << '\n';
        }
    } catch (const std::exception& e) {
        std::cerr << "xlcat: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
