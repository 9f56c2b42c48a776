#pragma once
// The batch script language: one command per line, words separated by
// blanks, "double-quoted strings" for anything with blanks or slashes
// (\" and \\ escape inside them), "#" starts a comment line.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ScriptLine {
    int number = 0;                  // 1-based line in the script
    std::vector<std::string> words;  // the command first, quotes removed
};

// Throws ScriptError "line N: ..." for an unterminated string.
std::vector<ScriptLine> parse_script(std::string_view text);

}  // namespace host
