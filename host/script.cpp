#include "script.h"

#include "text/text.h"

namespace host {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> split_words(std::string_view line, int number) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (true) {
        while (at < line.size() && blank(line[at])) ++at;
        if (at == line.size()) return words;
        std::string word;
        if (line[at] == '"') {
            for (++at;; ++at) {
                if (at == line.size()) throw ScriptError("line " + std::to_string(number) + ": unterminated string");
                if (line[at] == '"') break;
                if (line[at] == '\\' && at + 1 < line.size()) ++at;
                word += line[at];
            }
            ++at;
        } else {
            while (at < line.size() && !blank(line[at])) word += line[at++];
        }
        words.push_back(std::move(word));
    }
}

}  // namespace

std::vector<ScriptLine> parse_script(std::string_view text) {
    std::vector<ScriptLine> lines;
    int number = 0;
    for (std::string_view line : text::split_lines(text)) {
        ++number;
        std::size_t first = 0;
        while (first < line.size() && blank(line[first])) ++first;
        if (first == line.size() || line[first] == '#') continue;
        lines.push_back({number, split_words(line, number)});
    }
    return lines;
}

}  // namespace host
