#pragma once
// Text nested deeper than any real document, for the tests of every layer
// that reads XML: open repeated depth times, inside, then close as often.

#include <cstddef>
#include <string>

namespace test_support {

inline std::string nested(const std::string& open, const std::string& close, int depth, const std::string& inside = "") {
    std::string text;
    text.reserve((open.size() + close.size()) * std::size_t(depth) + inside.size());
    for (int i = 0; i < depth; ++i) text += open;
    text += inside;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

}  // namespace test_support
