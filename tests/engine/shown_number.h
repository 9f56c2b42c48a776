#pragma once
// The number a cell shows, its formula computed by the workbook layer: a
// test that reads a total fails when the cell shows text or an error.

#include "xl/address.h"
#include "xl/xl.h"

#include <gtest/gtest.h>

#include <string_view>

inline double shown_number(xl::Worksheet& sheet, int row, int column) {
    const xl::Value v = sheet.cells(row, column).value();
    EXPECT_TRUE(v.is_numeric() || v.kind == xl::ValueKind::empty)
        << sheet.name() << " row " << row << " column " << column << " shows " << v.to_string();
    return v.number;
}

inline double shown_number(xl::Worksheet& sheet, std::string_view address) {
    const xl::CellRef ref = xl::parse_cell(address);
    return shown_number(sheet, ref.row, ref.column);
}
