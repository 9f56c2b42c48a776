#pragma once
// The lines of a description file that say something: blank lines and "#"
// comments are left out, and each line can tell where it stands.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct DescriptionLine {
    std::string text;   // trimmed
    std::string where;  // "NAME, line N: the line as written"
    [[noreturn]] void fail() const { throw std::runtime_error(where); }
};

// The lines of a description held in memory; name starts each failure.
std::vector<DescriptionLine> description_lines(std::string_view content, std::string_view name);
// The lines of a description file (its path names the failures).
std::vector<DescriptionLine> description_lines(const std::filesystem::path& file);
