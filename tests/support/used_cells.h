#pragma once
// Every cell of each sheet's used range, for the tests that read a whole
// generated workbook back.

#include "xl/xl.h"

namespace test_support {

template <class Visit>
void for_each_used_cell(xl::Workbook& book, Visit&& visit) {
    for (int s = 1; s <= book.sheets().count(); ++s) {
        xl::Worksheet& sheet = book.sheets().item(s);
        const xl::Range used = sheet.used_range();
        for (int r = used.row(); r <= used.last_row(); ++r)
            for (int c = used.column(); c <= used.last_column(); ++c) visit(sheet, sheet.cells(r, c));
    }
}

}  // namespace test_support
