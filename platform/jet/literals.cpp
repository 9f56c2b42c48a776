#include "jet/jet.h"

namespace jet {

std::string quoted_literal(std::string_view text, char quote) {
    std::string out(1, quote);
    for (char c : text) {
        out += c;
        if (c == quote) out += c;
    }
    return out + quote;
}

std::string connection_value(std::string_view value) {
    const bool plain = value.find_first_of(";'\"") == std::string_view::npos && !value.empty() &&
                       value.front() != ' ' && value.back() != ' ' && value.front() != '\t' && value.back() != '\t';
    return plain ? std::string(value) : quoted_literal(value, '"');
}

std::string like_literal(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '%' || c == '_' || c == '*' || c == '?' || c == '[')
            out += std::string("[") + c + "]";
        else
            out += c;
    }
    return out;
}

}  // namespace jet
