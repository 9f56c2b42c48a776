#pragma once
// The one exception type of the spreadsheet layer.

#include <stdexcept>

namespace xl {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace xl
