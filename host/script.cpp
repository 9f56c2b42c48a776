#include "script.h"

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
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t first = 0;
        while (first < line.size() && blank(line[first])) ++first;
        if (first == line.size() || line[first] == '#') continue;
        lines.push_back({number, split_words(line, number)});
    }
    return lines;
}

}  // namespace host
