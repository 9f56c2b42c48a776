#include "doc/find.h"

#include "doc/wordml.h"
#include "text/text.h"

#include <optional>

namespace doc {

namespace {

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t next_char(std::string_view s, std::size_t at) {
    do ++at;
    while (at < s.size() && continuation(s[at]));
    return at;
}

// A wildcard pattern as tokens: "*", "?" or a literal character.
struct Token {
    enum Kind { any_run, any_char, literal } kind;
    std::string_view text;
};

std::vector<Token> compile(std::string_view pattern) {
    // Grouping, sets, counts and word anchors are not supported; finding
    // them literally would silently match something else.
    constexpr std::string_view unsupported = "[]{}<>()@";
    std::vector<Token> tokens;
    for (std::size_t at = 0; at < pattern.size();) {
        char c = pattern[at];
        if (unsupported.find(c) != std::string_view::npos)
            throw Error(std::string("不支持的通配符: ") + c);
        if (c == '\\' && at + 1 < pattern.size()) ++at;
        else if (c == '*' || c == '?') {
            tokens.push_back({c == '*' ? Token::any_run : Token::any_char, {}});
            ++at;
            continue;
        }
        auto end = next_char(pattern, at);
        tokens.push_back({Token::literal, pattern.substr(at, end - at)});
        at = end;
    }
    return tokens;
}

// The shortest match of tokens[k..] at text[at..]: its end, or nothing.
std::optional<std::size_t> match_at(const std::vector<Token>& tokens, std::size_t k, std::string_view text,
                                    std::size_t at) {
    if (k == tokens.size()) return at;
    const Token& token = tokens[k];
    switch (token.kind) {
    case Token::literal:
        if (text.substr(at).starts_with(token.text)) return match_at(tokens, k + 1, text, at + token.text.size());
        return std::nullopt;
    case Token::any_char:
        if (at < text.size()) return match_at(tokens, k + 1, text, next_char(text, at));
        return std::nullopt;
    case Token::any_run:
        for (std::size_t end = at;; end = next_char(text, end)) {
            if (auto found = match_at(tokens, k + 1, text, end)) return found;
            if (end >= text.size()) return std::nullopt;
        }
    }
    return std::nullopt;
}

template <class MatchAt>
std::vector<Match> scan(std::string_view text, MatchAt&& match_here) {
    std::vector<Match> matches;
    for (std::size_t at = 0; at < text.size();) {
        auto end = match_here(at);
        if (end && *end > at) {
            matches.push_back({at, *end});
            at = *end;
        } else {
            at = next_char(text, at);
        }
    }
    return matches;
}

}  // namespace

std::vector<Match> find_all(std::string_view text, std::string_view find, Find how) {
    if (find.empty()) return {};
    if (how.wildcards) {
        auto tokens = compile(find);
        return scan(text, [&](std::size_t at) { return match_at(tokens, 0, text, at); });
    }
    std::string folded_text = how.match_case ? std::string(text) : text::lower_ascii(text);
    std::string folded_find = how.match_case ? std::string(find) : text::lower_ascii(find);
    return scan(folded_text, [&](std::size_t at) -> std::optional<std::size_t> {
        if (std::string_view(folded_text).substr(at).starts_with(folded_find)) return at + folded_find.size();
        return std::nullopt;
    });
}

int replace_in_paragraph(pugi::xml_node p, std::string_view find, std::string_view replacement, Find how) {
    auto nodes = wordml::text_nodes(p);
    std::string text;
    std::vector<std::size_t> starts;  // where each node's text begins in text
    std::vector<std::string> pieces;
    for (auto node : nodes) {
        starts.push_back(text.size());
        pieces.emplace_back(node.text().get());
        text += pieces.back();
    }
    auto matches = find_all(text, find, how);
    // From the right, so the offsets of matches further left stay valid.
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        std::size_t first = 0;
        while (first + 1 < nodes.size() && starts[first + 1] <= match->begin) ++first;
        std::size_t last = first;
        while (last + 1 < nodes.size() && starts[last + 1] < match->end) ++last;
        std::string tail = pieces[last].substr(match->end - starts[last]);
        pieces[first] = pieces[first].substr(0, match->begin - starts[first]) + std::string(replacement);
        if (last == first) {
            pieces[first] += tail;
        } else {
            pieces[last] = tail;
            for (auto i = first + 1; i < last; ++i) pieces[i].clear();
        }
    }
    if (matches.empty()) return 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (pieces[i] == nodes[i].text().get()) continue;
        if (pieces[i].empty()) {
            nodes[i].parent().remove_child(nodes[i]);
        } else {
            wordml::set_text(nodes[i], pieces[i]);
        }
    }
    return int(matches.size());
}

}  // namespace doc
