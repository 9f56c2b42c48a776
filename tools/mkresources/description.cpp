/*
 * Turns a description into its meaningful lines: each line is trimmed, blank lines and lines
 * starting with "#" are dropped, and each kept line carries a "NAME, line N: raw" tag that
 * DescriptionLine::fail throws. The path overload reads the whole file and passes its path as the
 * name.
 */
#include "description.h"

#include <fstream>
#include <sstream>

#include "text/text.h"

std::vector<DescriptionLine> description_lines(std::string_view content, std::string_view name) {
    std::vector<DescriptionLine> lines;
    std::istringstream in{std::string(content)};
    std::string raw;
    // number counts every physical line, skipped ones included, so "line N" matches the file as
    // written, and the tag quotes the untrimmed raw line.
    for (int number = 1; std::getline(in, raw); ++number) {
        std::string line = text::trim(raw);
        if (line.empty() || line[0] == '#') continue;
        lines.push_back({std::move(line), std::string(name) + ", line " + std::to_string(number) + ": " + raw});
    }
    return lines;
}

std::vector<DescriptionLine> description_lines(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::stringstream content;
    content << in.rdbuf();
    return description_lines(content.str(), file.string());
}
