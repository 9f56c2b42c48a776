/*
 * Checks SpreadsheetML text for well-formedness while reading it, and escapes and decodes
 * character data for writing and reading. Scanner walks a string_view with pos_ and turns each
 * tag, text run and CDATA section into an event. Its open_ stack, root_seen_ and pending_end_
 * carry state from one next() call to the next. The names, attribute values and text it hands out
 * are views into the scanned text or into decoded_, so they hold only until the next start tag or
 * reset. find_flaw, reference and xml_char_length are the shared checks behind text, attribute
 * values, comments and processing instructions. RecordReader cuts records out of a chunked stream
 * by plain byte search and keeps head and tail for check_records_inside; each record can then be
 * scanned as Kind::record.
 */
#include "xl/xml_scan.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace xl::xml {

namespace {

constexpr auto npos = std::string_view::npos;

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Meaningful only for a character is_hex accepts; (c | 0x20) folds 'A'-'F' to lowercase, so 'B'
// and 'b' both give 11.
unsigned hex_value(char c) { return c <= '9' ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10); }

// Bytes of character data that need a closer look than "it is allowed":
// control characters, the start of a multi-byte character, "&", "<", "]".
constexpr std::array<bool, 256> special_data = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = c < 0x20 || c >= 0x80 || c == '&' || c == '<' || c == ']';
    // Tab, line feed and carriage return are the control characters XML allows, so they take the
    // fast path in find_flaw.
    table['\t'] = table['\n'] = table['\r'] = false;
    return table;
}();

// Name characters: letters, "_", ":" and multi-byte characters start a
// name; digits, "-" and "." may follow.
enum NameByte : unsigned char { not_in_name, follows, starts };
constexpr std::array<unsigned char, 256> name_bytes = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        // Every byte from 0x80 up counts as a name start here; name_end then checks only that such
        // bytes form a whole allowed UTF-8 character.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80) table[c] = starts;
        else if ((c >= '0' && c <= '9') || c == '-' || c == '.') table[c] = follows;
    }
    return table;
}();

// The length of the UTF-8 character at text[i] when it is one XML allows
// (not a surrogate, U+FFFE or U+FFFF); 0 otherwise.
std::size_t xml_char_length(std::string_view text, std::size_t i) {
    // Reads past the end give 0, which is no continuation byte, so a character cut off at the end
    // of text yields 0 instead of reading out of range.
    auto byte = [&](std::size_t k) -> unsigned { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0; };
    auto continues = [&](std::size_t k) { return (byte(k) & 0xC0) == 0x80; };
    const unsigned c = byte(i), next = byte(i + 1);
    // Callers pass only bytes of 0x80 and up; leads 0x80-0xC1 (continuation bytes, or overlong
    // two-byte forms) fall through to 0.
    if (c >= 0xC2 && c <= 0xDF) return continues(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!continues(i + 1) || !continues(i + 2)) return 0;
        if ((c == 0xE0 && next < 0xA0) || (c == 0xED && next >= 0xA0)) return 0;  // overlong, surrogate
        if (c == 0xEF && next == 0xBF && byte(i + 2) >= 0xBE) return 0;          // U+FFFE, U+FFFF
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!continues(i + 1) || !continues(i + 2) || !continues(i + 3)) return 0;
        if ((c == 0xF0 && next < 0x90) || (c == 0xF4 && next >= 0x90)) return 0;  // overlong, beyond U+10FFFF
        return 4;
    }
    return 0;
}

// Code points a numeric reference may stand for: tab, LF, CR and ranges that leave out the other
// controls, the surrogates, U+FFFE and U+FFFF.
bool is_xml_char(unsigned long code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// A reference at text[i] ("&amp;", "&#20013;", "&#x4E2D;"): the character
// it stands for and its length; length 0 when XML defines no such reference.
struct Reference {
    unsigned long code = 0;
    std::size_t length = 0;
};

Reference reference(std::string_view text, std::size_t i) {
    constexpr std::size_t longest = 12;  // "&#x0010FFFF;"
    // semi is relative to i and at least 1, since text[i] is '&'; with no ';' in the first 12
    // bytes the reference is refused.
    auto semi = text.substr(i, longest).find(';');
    if (semi == npos) return {};
    auto entity = text.substr(i + 1, semi - 1);
    static constexpr std::pair<std::string_view, char> named[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (auto& [name, c] : named)
        if (entity == name) return {static_cast<unsigned long>(c), semi + 1};
    if (entity.size() < 2 || entity[0] != '#') return {};
    // Only a lowercase 'x' marks hexadecimal: in "&#X41;" the digits "X41" fail the decimal check.
    const bool hex = entity[1] == 'x';
    auto digits = entity.substr(hex ? 2 : 1);
    if (digits.empty()) return {};
    unsigned long code = 0;
    for (char c : digits) {
        if (hex ? !is_hex(c) : !(c >= '0' && c <= '9')) return {};
        // The clamp at 0x110000, which is_xml_char refuses, keeps long digit runs from
        // overflowing. Example: "&#x4E2D;" gives semi 7, digits "4E2D", code 20013 and length 8.
        code = std::min<unsigned long>(code * (hex ? 16 : 10) + hex_value(c), 0x110000);
    }
    return is_xml_char(code) ? Reference{code, semi + 1} : Reference{};
}

// Character data as it stands between tags, inside an attribute's quotes,
// or raw (comments, CDATA, processing instructions: no references).
enum class Data { text, attribute, raw };

// at stays npos when nothing was found; what is a fixed message.
struct Flaw {
    std::size_t at = npos;
    const char* what = nullptr;
};

// The first thing in data that XML does not allow there; references tells
// whether it holds any.
Flaw find_flaw(std::string_view data, Data kind, bool& references) {
    // Multi-byte characters and references are skipped whole, so their inner bytes are never
    // tested on their own.
    for (std::size_t i = 0; i < data.size();) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (!special_data[c]) {
            ++i;
        } else if (c >= 0x80) {
            auto length = xml_char_length(data, i);
            if (length == 0) return {i, "不是 UTF-8 字符，或是 XML 不允许的字符"};
            i += length;
        } else if (c == '&' && kind != Data::raw) {
            auto ref = reference(data, i);
            if (ref.length == 0) return {i, "实体引用无效"};
            references = true;
            i += ref.length;
        } else if (c == '<' && kind == Data::attribute) {
            return {i, "属性值中有 <"};
        } else if (c == ']' && kind == Data::text && data.substr(i, 3) == "]]>") {
            return {i, "文字中有 ]]>"};
        } else if (c < 0x20) {
            return {i, "有 XML 不允许的控制字符"};
        } else {
            ++i;
        }
    }
    return {};
}

// "_x000D_" at text[i]: the escape Excel writes for a character XML cannot
// hold (and "_x005F_" for a literal underscore before such a pattern).
bool is_excel_escape(std::string_view text, std::size_t i) {
    // Exactly seven bytes: '_', 'x', four hex digits of either case, '_'.
    if (i + 7 > text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_') return false;
    for (std::size_t k = i + 2; k < i + 6; ++k)
        if (!is_hex(text[k])) return false;
    return true;
}

unsigned excel_escape_code(std::string_view text, std::size_t i) {
    unsigned code = 0;
    // Called only after is_excel_escape, so all four digits are hex and the result is at most
    // 0xFFFF.
    for (std::size_t k = i + 2; k < i + 6; ++k) code = code * 16 + hex_value(text[k]);
    return code;
}

// One byte below 0x80, two below 0x800, three below 0x10000, else four; callers pass at most
// 0x10FFFF. Example: 0x4E2D gives E4 B8 AD.
void append_utf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

constexpr unsigned long replacement_character = 0xFFFD;

// The part after the first ':', or the whole name: "x:row" gives "row".
std::string_view local_name(std::string_view name) {
    auto colon = name.find(':');
    return colon == npos ? name : name.substr(colon + 1);
}

// Letters are compared without case by setting bit 0x20 on both; views of unequal length are
// unequal.
bool same_letters(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

std::string at_text(std::size_t at) { return "位置 " + std::to_string(at) + ": "; }

// What is wrong with the content of an XML declaration (after "<?xml"), or
// nullptr: version, then encoding and standalone when given, each
// name="value". Every part is read as UTF-8: a part declared in another
// encoding would be read as other characters.
const char* declaration_fault(std::string_view content) {
    static constexpr std::string_view names[] = {"version", "encoding", "standalone"};
    // next is one past the last part read, so parts must come in the order version, encoding,
    // standalone, each at most once, and version first.
    std::size_t next = 0, i = 0;
    for (;;) {
        const auto blank = i;
        while (i < content.size() && is_space(content[i])) ++i;
        if (i == content.size()) break;
        // Each part needs whitespace before it: "version='1.0'encoding='UTF-8'" fails at encoding.
        if (i == blank) return "XML 声明的格式不对";
        auto end = content.find_first_of(" \t\r\n=", i);
        const auto name = content.substr(i, end == npos ? npos : end - i);
        const auto which = std::size_t(std::find(std::begin(names), std::end(names), name) - std::begin(names));
        if (which == std::size(names) || which < next || (next == 0 && which != 0)) return "XML 声明的格式不对";
        while (end < content.size() && is_space(content[end])) ++end;
        if (end >= content.size() || content[end] != '=') return "XML 声明的格式不对";
        ++end;
        while (end < content.size() && is_space(content[end])) ++end;
        if (end >= content.size() || (content[end] != '"' && content[end] != '\'')) return "XML 声明的格式不对";
        // The value ends at the next quote of the same kind; the other quote character may appear
        // inside it.
        const auto close = content.find(content[end], end + 1);
        if (close == npos) return "XML 声明的格式不对";
        const auto value = content.substr(end + 1, close - end - 1);
        // version must be "1." plus at least one digit; encoding must be UTF-8 in any letter case;
        // standalone only "yes" or "no".
        const bool fits = which == 0   ? value.size() > 2 && value.starts_with("1.") &&
                                           std::all_of(value.begin() + 2, value.end(), [](char c) { return c >= '0' && c <= '9'; })
                          : which == 1 ? same_letters(value, "UTF-8")
                                       : value == "yes" || value == "no";
        if (!fits) return which == 1 ? "编码不是 UTF-8" : "XML 声明的格式不对";
        next = which + 1;
        i = close + 1;
    }
    // Empty or all-blank content leaves next at 0 and so reports a missing version.
    return next == 0 ? "XML 声明缺少 version" : nullptr;
}

}  // namespace

// Bytes of 0x80 and up are handled first, so the switch below sees only ASCII.
void escape(std::string& out, std::string_view text, bool attribute) {
    static const char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            if (auto length = xml_char_length(text, i)) {
                out.append(text, i, length);
                i += length - 1;
            } else if (text.substr(i, 2) == "\xEF\xBF" && i + 2 < text.size() &&
                       static_cast<unsigned char>(text[i + 2]) >= 0xBE) {
                // U+FFFE and U+FFFF are not XML characters, so they are written as _xHHHH_
                // escapes; i moves past all three bytes with the loop's ++i.
                out += text[i + 2] == '\xBE' ? "_xFFFE_" : "_xFFFF_";
                i += 2;
            } else {
                // Any other byte that starts no allowed character becomes U+FFFD, one per byte,
                // and the next byte is looked at afresh.
                append_utf8(out, replacement_character);
            }
            continue;
        }
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            if (attribute) out += "&quot;";
            else out += c;
            break;
        case '\n':
        case '\t':
            // In attributes a reader turns tab and line feed into spaces, so they become
            // references; tab gives "&#9;".
            if (attribute) out += "&#" + std::to_string(int(c)) + ";";
            else out += c;
            break;
        case '\r':
            // XML readers turn a bare carriage return into a line feed.
            out += "&#13;";
            break;
        case '_':
            // An underscore that starts a _xHHHH_ pattern is written as "_x005F_" so decode gives
            // it back: "_x0041_" becomes "_x005F_x0041_", which decodes to "_x0041_" again.
            out += is_excel_escape(text, i) ? "_x005F_" : "_";
            break;
        default:
            // Other control characters cannot appear in XML at all; 0x01 becomes "_x0001_".
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "_x00";
                out += digits[(c >> 4) & 0xF];
                out += digits[c & 0xF];
                out += '_';
            } else {
                out += c;
            }
        }
    }
}

std::string decode(std::string_view raw) {
    // Input with no '&' or '_' is returned unchanged; otherwise it is copied byte by byte.
    if (raw.find_first_of("&_") == npos) return std::string(raw);
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '&') {
            auto ref = reference(raw, i);
            // The message shows at most 12 bytes of the refused reference.
            if (ref.length == 0) throw Malformed("实体引用无效: " + std::string(raw.substr(i, 12)));
            append_utf8(out, ref.code);
            // length - 1 because the loop's ++i adds the last byte.
            i += ref.length - 1;
        } else if (c == '_' && is_excel_escape(raw, i)) {
            unsigned long code = excel_escape_code(raw, i);
            // i now points at the escape's closing '_'; a following escape starts at i + 1.
            i += 6;
            // A character beyond U+FFFF comes as two escapes, its UTF-16 halves.
            if (code >= 0xD800 && code <= 0xDBFF && is_excel_escape(raw, i + 1)) {
                auto low = excel_escape_code(raw, i + 1);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // Example: "_xD83D__xDE00_" gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    i += 7;
                }
            }
            // A surrogate left unpaired, high or low, becomes U+FFFD.
            append_utf8(out, code >= 0xD800 && code <= 0xDFFF ? replacement_character : code);
        } else {
            out += c;
        }
    }
    return out;
}

// Only a document may open with a byte-order mark; its three bytes are skipped, and
// processing_instruction accepts a declaration right after them.
Scanner::Scanner(std::string_view xml, Kind kind) : xml_(xml), kind_(kind) {
    // A byte-order mark may open a part.
    if (kind_ == Kind::document && xml_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
}

// kind_ stays, and the containers keep their capacity; keys_ is left as it is because repeated()
// rebuilds it before relying on it.
void Scanner::reset(std::string_view xml) {
    xml_ = xml;
    pos_ = 0;
    attributes_.clear();
    decoded_.clear();
    open_.clear();
    pending_end_ = root_seen_ = false;
}

// Prefixes the byte offset into xml_; each check in the scanner ends here when it fails.
void Scanner::fail(std::size_t at, std::string_view what) const { throw Malformed(at_text(at) + std::string(what)); }

std::size_t Scanner::skip_space(std::size_t from) const {
    while (from < xml_.size() && is_space(xml_[from])) ++from;
    return from;
}

// The first byte must start a name; each further byte is a name byte or part of a whole allowed
// UTF-8 character. Returns the first other byte, which callers check: in "<row r=" it is the
// space.
std::size_t Scanner::name_end(std::size_t from) const {
    if (from >= xml_.size() || name_bytes[static_cast<unsigned char>(xml_[from])] != starts) fail(from, "缺少名称");
    std::size_t i = from;
    while (i < xml_.size()) {
        const auto c = static_cast<unsigned char>(xml_[i]);
        if (c >= 0x80) {
            auto length = xml_char_length(xml_, i);
            if (length == 0) fail(i, "名称中有不是 UTF-8 的字节");
            i += length;
        } else if (name_bytes[c] != not_in_name) {
            ++i;
        } else {
            break;
        }
    }
    return i;
}

// Text outside the root may only be whitespace and is skipped, not reported; text inside is
// checked by find_flaw before it is returned, with references left for text() to resolve.
Scanner::Event Scanner::next() {
    // A self-closing tag yields start, then this end on the following call, without moving pos_.
    if (pending_end_) {
        pending_end_ = false;
        return Event::end;
    }
    while (pos_ < xml_.size()) {
        if (xml_[pos_] != '<') {
            auto lt = xml_.find('<', pos_);
            if (lt == npos) lt = xml_.size();
            text_ = xml_.substr(pos_, lt - pos_);
            bool references = false;
            auto flaw = find_flaw(text_, Data::text, references);
            if (flaw.at != npos) fail(pos_ + flaw.at, flaw.what);
            cdata_ = false;
            // Checked after find_flaw, so a forbidden byte is reported first.
            if (open_.empty() && !text_is_space()) fail(pos_, "元素之外有文字");
            pos_ = lt;
            if (open_.empty()) continue;
            return Event::text;
        }
        // A '<' as the last byte can start nothing.
        if (pos_ + 1 >= xml_.size()) fail(pos_, "标记不完整");
        switch (xml_[pos_ + 1]) {
        case '/': return end_tag();
        case '?': processing_instruction(); break;
        case '!':
            // Comments and processing instructions report nothing and the loop goes on; a CDATA
            // section is a text event.
            if (markup_declaration()) return Event::text;
            break;
        default: return start_tag();
        }
    }
    // At the end every element must be closed and a root must have been seen, so empty or
    // whitespace-only input fails.
    if (!open_.empty()) fail(pos_, "元素 <" + std::string(open_.back()) + "> 没有结束");
    if (!root_seen_) fail(pos_, "没有元素");
    return Event::done;
}

// Each element counts toward the depth limit, a self-closing one too, though it is not pushed.
// With 256 elements already open any start tag fails, so at most 256 nest.
void Scanner::open(std::string_view name, bool self_closing) {
    if (open_.empty()) {
        if (root_seen_) fail(pos_, "有第二个根元素");
        root_seen_ = true;
    }
    if (open_.size() >= std::size_t(max_depth))
        fail(pos_, "元素嵌套超过 " + std::to_string(max_depth) + " 层");
    if (!self_closing) open_.push_back(name);
}

// pos_ stays at '<' until the whole tag is read, so errors from open() point at the tag;
// attributes are checked before the element is opened.
Scanner::Event Scanner::start_tag() {
    const auto begin = pos_ + 1;
    const auto end = name_end(begin);
    auto at = end;
    const bool self_closing = read_attributes(at);
    const auto name = xml_.substr(begin, end - begin);
    open(name, self_closing);
    local_ = local_name(name);
    pending_end_ = self_closing;
    pos_ = at;
    return Event::start;
}

// at starts right after the element name. On return attributes_ holds the tag's pairs in order, as
// views into xml_ or, for values with references, into decoded_.
bool Scanner::read_attributes(std::size_t& at) {
    attributes_.clear();
    decoded_.clear();
    for (;;) {
        const auto after = skip_space(at);
        if (after >= xml_.size()) fail(after, "标记没有以 > 结束");
        if (xml_[after] == '>') {
            at = after + 1;
            return false;
        }
        if (xml_[after] == '/') {
            if (after + 1 >= xml_.size() || xml_[after + 1] != '>') fail(after, "/ 之后不是 >");
            at = after + 2;
            return true;
        }
        // An attribute needs whitespace before it: in <c r="A1"t="s"> the second attribute fails.
        if (after == at) fail(after, "属性之前缺少空白");
        const auto key_end = name_end(after);
        const auto key = xml_.substr(after, key_end - after);
        const auto eq = skip_space(key_end);
        if (eq >= xml_.size() || xml_[eq] != '=') fail(eq, "属性缺少 =");
        const auto quote = skip_space(eq + 1);
        if (quote >= xml_.size() || (xml_[quote] != '"' && xml_[quote] != '\'')) fail(quote, "属性值没有引号");
        const auto close = xml_.find(xml_[quote], quote + 1);
        if (close == npos) fail(quote, "属性值的引号没有结束");
        auto value = xml_.substr(quote + 1, close - quote - 1);
        bool references = false;
        auto flaw = find_flaw(value, Data::attribute, references);
        if (flaw.at != npos) fail(quote + 1 + flaw.at, flaw.what);
        // decoded_ is a forward_list, so earlier strings do not move when more are added; the
        // views stay valid until the next start tag clears it.
        if (references) value = decoded_.emplace_front(decode(value));
        // Keys are compared as written, with prefix, so r and x:r are different keys.
        if (repeated(key)) fail(after, "属性 " + std::string(key) + " 重复");
        attributes_.emplace_back(key, value);
        at = close + 1;
    }
}

// Called before the key is added. When 16 attributes are held keys_ is rebuilt from them, so keys
// from an earlier tag never count; after that each new key goes into the set as it is checked.
bool Scanner::repeated(std::string_view key) {
    // A few attributes are compared one by one; a tag with very many (no
    // real one) is checked through a set, in time that grows with the tag.
    constexpr std::size_t few = 16;
    if (attributes_.size() < few) {
        for (auto& attribute : attributes_)
            if (attribute.first == key) return true;
        return false;
    }
    if (attributes_.size() == few) {
        keys_.clear();
        for (auto& attribute : attributes_) keys_.insert(attribute.first);
    }
    return !keys_.insert(key).second;
}

// Names are compared with their prefix; whitespace may come before '>', attributes may not.
Scanner::Event Scanner::end_tag() {
    const auto begin = pos_ + 2;
    const auto end = name_end(begin);
    const auto gt = skip_space(end);
    if (gt >= xml_.size() || xml_[gt] != '>') fail(gt, "结束标记没有以 > 结束");
    const auto name = xml_.substr(begin, end - begin);
    if (open_.empty()) fail(pos_, "结束标记 </" + std::string(name) + "> 之前没有开始标记");
    if (open_.back() != name)
        fail(pos_, "结束标记 </" + std::string(name) + "> 与 <" + std::string(open_.back()) + "> 不配");
    open_.pop_back();
    local_ = local_name(name);
    pos_ = gt + 1;
    return Event::end;
}

void Scanner::processing_instruction() {
    const auto start = pos_;
    // The target must be a name and the instruction must end with "?>"; its content is checked as
    // raw data.
    const auto end = name_end(pos_ + 2);
    const auto target = xml_.substr(pos_ + 2, end - pos_ - 2);
    const auto close = xml_.find("?>", end);
    if (close == npos) fail(start, "处理指令没有结束");
    // close > end means there is content: "<?foo bar?>" passes, "<?foo?>" has none and needs no
    // blank.
    if (close > end && !is_space(xml_[end])) fail(end, "处理指令名之后缺少空白");
    const auto content = xml_.substr(end, close - end);
    bool references = false;
    auto flaw = find_flaw(content, Data::raw, references);
    if (flaw.at != npos) fail(end + flaw.at, flaw.what);
    // Any case of "xml" is taken as the declaration, allowed only as the very first bytes of a
    // document or right after a byte-order mark.
    if (same_letters(target, "xml")) {
        const bool at_start = kind_ == Kind::document && (start == 0 || (start == 3 && xml_.starts_with("\xEF\xBB\xBF")));
        if (!at_start) fail(start, "XML 声明不在开头");
        if (auto fault = declaration_fault(content)) fail(start, fault);
    }
    pos_ = close + 2;
}

// False for a comment, true for CDATA with text_ and cdata_ set; anything else after "<!" is
// refused.
bool Scanner::markup_declaration() {
    if (xml_.compare(pos_, 4, "<!--") == 0) {
        const auto dashes = xml_.find("--", pos_ + 4);
        if (dashes == npos) fail(pos_, "注释没有结束");
        // The first "--" must close the comment: "<!-- a -- b -->" fails here.
        if (dashes + 2 >= xml_.size() || xml_[dashes + 2] != '>') fail(dashes, "注释中有 --");
        bool references = false;
        auto flaw = find_flaw(xml_.substr(pos_ + 4, dashes - pos_ - 4), Data::raw, references);
        if (flaw.at != npos) fail(pos_ + 4 + flaw.at, flaw.what);
        // dashes + 3 skips "-->".
        pos_ = dashes + 3;
        return false;
    }
    if (xml_.compare(pos_, 9, "<![CDATA[") == 0) {
        if (open_.empty()) fail(pos_, "CDATA 不在元素之内");
        const auto end = xml_.find("]]>", pos_ + 9);
        if (end == npos) fail(pos_, "CDATA 没有结束");
        text_ = xml_.substr(pos_ + 9, end - pos_ - 9);
        bool references = false;
        auto flaw = find_flaw(text_, Data::raw, references);
        if (flaw.at != npos) fail(pos_ + 9 + flaw.at, flaw.what);
        // cdata_ makes text() return the section as written, with no references or _xHHHH_ escapes
        // resolved.
        cdata_ = true;
        pos_ = end + 3;
        return true;
    }
    // A document type declaration (entities, default attributes) has no
    // place in a package part.
    fail(pos_, "不接受文档类型声明");
}

// A linear search in document order over the last start tag's attributes; the view holds until the
// next start tag or reset.
std::string_view Scanner::attribute(std::string_view name, std::string_view fallback) const {
    for (auto& [key, value] : attributes_)
        if (key == name) return value;
    return fallback;
}

bool Scanner::has_attribute(std::string_view name) const {
    for (auto& attribute : attributes_)
        if (attribute.first == name) return true;
    return false;
}

// CDATA is returned as written; other text goes through decode, which resolves references and
// _xHHHH_ escapes.
std::string Scanner::text() const { return cdata_ ? std::string(text_) : decode(text_); }

// Empty text counts as space.
bool Scanner::text_is_space() const {
    return std::all_of(text_.begin(), text_.end(), [](char c) { return is_space(c); });
}

// All checks sit in next(), so reaching done means the text passed them all.
void check_document(std::string_view text) {
    Scanner scan(text, Scanner::Kind::document);
    while (scan.next() != Scanner::Event::done) {
    }
}

// Blanks between the container's tags and the records are trimmed first. Example: a head ending
// "<x:sheetData>\n" gives tag name "sheetData", and a tail starting "</x:sheetData>" matches as
// well, since both sides drop the prefix.
void check_records_inside(std::string_view head, std::string_view tail, std::string_view container) {
    while (!head.empty() && is_space(head.back())) head.remove_suffix(1);
    tail.remove_prefix(std::min(tail.size(), tail.find_first_not_of(" \t\r\n")));
    auto tag_name = [](std::string_view tag) { return local_name(tag.substr(0, tag.find_first_of(" \t\r\n/>"))); };
    const auto lt = head.rfind('<');
    // An empty-element tag such as "<sheetData/>" cannot hold the records, so it is refused.
    const bool after_start = lt != npos && head.ends_with('>') && !head.ends_with("/>") &&
                             tag_name(head.substr(lt + 1)) == container;
    const bool before_end = tail.starts_with("</") && tag_name(tail.substr(2)) == container;
    if (!after_start || !before_end) throw Malformed("记录不在 <" + std::string(container) + "> 之内");
}

// record_ is the start-tag prefix, "<row" for "row". Chunks are read until a record start is
// found; head_ copies what precedes it and offset_ marks where the records begin.
RecordReader::RecordReader(Source source, std::string record)
    : source_(std::move(source)), record_("<" + std::move(record)) {
    // The head: everything before the first record (the whole part when it
    // has none).
    for (std::size_t from = 0;;) {
        auto start = find_start(from);
        if (start != std::string::npos) {
            head_ = buffer_.substr(0, start);
            offset_ = start;
            in_records_ = found_ = true;
            return;
        }
        // The next search starts record_.size() bytes before the old end, so a match that needed
        // the byte after it is found again once that byte has arrived.
        from = buffer_.size() > record_.size() ? buffer_.size() - record_.size() : 0;
        if (!fill()) {
            // With no record in the whole part head_ is the entire text, found() stays false and
            // next() returns false at once.
            head_ = std::move(buffer_);
            buffer_.clear();
            return;
        }
    }
}

// Drops the bytes before offset_, already used, then appends one read from source_. Returns false,
// with eof_ set, once the source gives 0.
bool RecordReader::fill() {
    if (eof_) return false;
    if (offset_ > 0) {
        buffer_.erase(0, offset_);
        offset_ = 0;
    }
    // A record longer than a chunk is searched again after each fill: the
    // fills grow with it, so that a long one costs a few searches, not one
    // per megabyte.
    auto size = buffer_.size();
    // The chunk is at least 1 MiB and otherwise as large as the buffer: a buffer holding 3 MiB of
    // an unfinished record reads up to 3 MiB more, so its size doubles with each fill.
    auto chunk = std::max<std::size_t>(1 << 20, size);
    buffer_.resize(size + chunk);
    auto got = source_(buffer_.data() + size, chunk);
    buffer_.resize(size + got);
    if (got == 0) eof_ = true;
    return got > 0;
}

// A match counts only when the byte after the prefix is '>', '/' or whitespace: for "row", "<rows"
// is passed over. A match at the very end of the buffer gives npos, as its next byte is not known
// yet.
std::size_t RecordReader::find_start(std::size_t from) const {
    for (auto at = buffer_.find(record_, from); at != std::string::npos; at = buffer_.find(record_, at + 1)) {
        auto after = at + record_.size();
        if (after >= buffer_.size()) return std::string::npos;
        char c = buffer_[after];
        if (c == '>' || c == '/' || is_space(c)) return at;
    }
    return std::string::npos;
}

// A record ends at "</row>". An end tag written "</row >" (no program
// writes one) leaves the next record inside this one, which the scanner
// then refuses: never read as other rows.
std::size_t RecordReader::find_end(std::size_t start) const {
    // The first '>' after start ends the start tag; when '/' precedes it the record is an empty
    // element ending there.
    auto gt = buffer_.find('>', start);
    if (gt == std::string::npos) return std::string::npos;
    if (buffer_[gt - 1] == '/') return gt + 1;
    auto close = "</" + record_.substr(1) + ">";
    // The end tag is searched from that '>' on; npos means more data is needed.
    auto* found = static_cast<const char*>(memmem(buffer_.data() + gt, buffer_.size() - gt, close.data(), close.size()));
    return found ? std::size_t(found - buffer_.data()) + close.size() : std::string::npos;
}

// Blanks before each record are skipped. A record is returned only when its prefix, the byte after
// it and its end tag are all in the buffer; otherwise more is read and the same place is checked
// again, since fill() keeps everything from offset_ on.
bool RecordReader::next(std::string_view& record) {
    if (!in_records_) return false;
    for (;;) {
        auto at = offset_;
        while (at < buffer_.size() && is_space(buffer_[at])) ++at;
        // The prefix and the byte find_start checks are all present, so whether a record starts
        // here can be decided.
        bool complete_prefix = at + record_.size() + 1 <= buffer_.size();
        if (complete_prefix && buffer_.compare(at, record_.size(), record_) == 0 && find_start(at) == at) {
            auto end = find_end(at);
            if (end != std::string::npos) {
                record = std::string_view(buffer_).substr(at, end - at);
                offset_ = end;
                return true;
            }
        } else if (complete_prefix || eof_) {
            // Past the last record: the rest is the tail.
            while (fill()) {
            }
            // tail_ is everything from the end of the last record on.
            tail_ = buffer_.substr(offset_);
            in_records_ = false;
            return false;
        }
        if (!fill()) {
            // With the source now exhausted eof_ is set, so the next pass decides on what is
            // there; a record whose start is present but whose end never comes is refused.
            if (!complete_prefix) continue;  // re-check at end of data
            throw Malformed("工作表数据不完整");
        }
    }
}

}  // namespace xl::xml
