#pragma once
// Shared helpers of the spreadsheet layer's tests: scratch folders and the
// second reader (openpyxl through Debian's python).

#include "xl/xl.h"

#include <filesystem>
#include <string>

namespace xltest {

// A fresh folder under the build tree for one test.
std::filesystem::path scratch_dir(const std::string& test);

// Runs tests/xl/openpyxl_check.py with the arguments; its standard output.
// Fails the test when the script fails.
std::string openpyxl(const std::string& arguments);

}  // namespace xltest
