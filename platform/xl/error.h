#pragma once
// The exception types of the spreadsheet layer.

#include <stdexcept>

namespace xl {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A workbook file that cannot be read as one: a damaged or hostile package,
// or content beyond the sheet's limits. The message names the file.
struct DamagedWorkbook : Error {
    using Error::Error;
};

}  // namespace xl
