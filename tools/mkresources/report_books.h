#pragma once
// The trial-balance and statements workbooks that projects copy on first use
// (resources/templates/reports.txt): sheets described cell by cell.
//
//   book FILE                      a workbook (.xlsm stays macro-enabled)
//   sheet NAME                     a sheet of it, in order
//   width COLUMN WIDTH | ...       column widths in characters
//   row N | VALUE | VALUE ...      row N from column A; a value is typed
//                                  input ("=..." a formula, numbers,
//                                  text); an empty field leaves the cell
//   fill RANGE INPUT               every cell of RANGE, {r} standing for
//                                  the cell's row and {c} for its column
//   bold RANGE
//   format RANGE CODE              number format ("CODE" keeps blanks)
//   font RANGE SIZE NAME

#include <filesystem>
#include <string>
#include <vector>

namespace reports {

struct Sheet {
    std::string name;
    // The directives after "sheet", in order, as written.
    std::vector<std::string> lines;
};

struct Book {
    std::string file;
    std::vector<Sheet> sheets;
};

std::vector<Book> read_books(const std::filesystem::path& description);
void write_book(const Book& book, const std::filesystem::path& file);

}  // namespace reports
