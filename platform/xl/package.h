#pragma once
// Reading and writing the .xlsx/.xlsm package of a workbook.

#include "xl/book_data.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace xl {

struct LoadedBook {
    std::unique_ptr<BookData> book;
    std::vector<std::unique_ptr<SheetData>> sheets;
};

// Throws xl::Error for a missing file or a legacy .xls, and
// xl::DamagedWorkbook (naming the file) for a damaged zip, a package that
// holds no workbook, or one beyond a real workbook's limits (see zip_io.h).
LoadedBook read_workbook(const std::filesystem::path& path);

// Writes to a temporary file beside path and renames it into place.
void write_workbook(BookData& book, const std::filesystem::path& path);

// An empty worksheet part.
std::unique_ptr<SheetData> new_sheet_data(std::string name);

// The XML part of a sheet holding these names, in schema order, creating the
// child when missing.
pugi::xml_node sheet_child(SheetData& sheet, const char* name);

}  // namespace xl
