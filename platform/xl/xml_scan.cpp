#include "xl/xml_scan.h"

#include "xl/error.h"

#include <algorithm>
#include <cstring>

namespace xl::xml {

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "_x000D_" at text[i]: the escape Excel writes for a character XML cannot
// hold (and "_x005F_" for a literal underscore before such a pattern).
bool is_excel_escape(std::string_view text, std::size_t i) {
    if (i + 7 > text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_') return false;
    for (std::size_t k = i + 2; k < i + 6; ++k)
        if (!is_hex(text[k])) return false;
    return true;
}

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

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view local_name(std::string_view name) {
    auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace

void escape(std::string& out, std::string_view text, bool attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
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
            if (attribute) out += "&#" + std::to_string(int(c)) + ";";
            else out += c;
            break;
        case '\r':
            // XML readers turn a bare carriage return into a line feed.
            out += "&#13;";
            break;
        case '_':
            out += is_excel_escape(text, i) ? "_x005F_" : "_";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                static const char digits[] = "0123456789ABCDEF";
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
    if (raw.find_first_of("&_") == std::string_view::npos) return std::string(raw);
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '&') {
            auto semi = raw.find(';', i);
            if (semi == std::string_view::npos) throw Error("XML 实体不完整");
            auto entity = raw.substr(i + 1, semi - i - 1);
            if (entity == "amp") out += '&';
            else if (entity == "lt") out += '<';
            else if (entity == "gt") out += '>';
            else if (entity == "quot") out += '"';
            else if (entity == "apos") out += '\'';
            else if (entity.size() > 1 && entity[0] == '#') {
                bool hex = entity[1] == 'x' || entity[1] == 'X';
                auto digits = std::string(entity.substr(hex ? 2 : 1));
                append_utf8(out, std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10));
            } else {
                throw Error("未知的 XML 实体: " + std::string(entity));
            }
            i = semi;
        } else if (c == '_' && is_excel_escape(raw, i)) {
            append_utf8(out, std::strtoul(std::string(raw.substr(i + 2, 4)).c_str(), nullptr, 16));
            i += 6;
        } else {
            out += c;
        }
    }
    return out;
}

Scanner::Event Scanner::next() {
    if (pending_end_) {
        pending_end_ = false;
        return Event::end;
    }
    while (pos_ < xml_.size()) {
        if (xml_[pos_] != '<') {
            auto lt = xml_.find('<', pos_);
            if (lt == std::string_view::npos) lt = xml_.size();
            text_ = xml_.substr(pos_, lt - pos_);
            cdata_ = false;
            pos_ = lt;
            return Event::text;
        }
        bool special = pos_ + 1 < xml_.size() && xml_[pos_ + 1] == '!';
        if (special && xml_.compare(pos_, 9, "<![CDATA[") == 0) {
            auto end = xml_.find("]]>", pos_);
            if (end == std::string_view::npos) throw Error("XML CDATA 不完整");
            text_ = xml_.substr(pos_ + 9, end - pos_ - 9);
            cdata_ = true;
            pos_ = end + 3;
            return Event::text;
        }
        if (special && xml_.compare(pos_, 4, "<!--") == 0) {
            auto end = xml_.find("-->", pos_);
            pos_ = end == std::string_view::npos ? xml_.size() : end + 3;
            continue;
        }
        auto gt = xml_.find('>', pos_);
        if (gt == std::string_view::npos) throw Error("XML 标记不完整");
        auto tag = xml_.substr(pos_ + 1, gt - pos_ - 1);
        pos_ = gt + 1;
        if (tag.empty() || tag[0] == '?' || tag[0] == '!') continue;
        if (tag[0] == '/') {
            name_ = local_name(tag.substr(1));
            while (!name_.empty() && is_space(name_.back())) name_.remove_suffix(1);
            return Event::end;
        }
        bool self_closing = tag.back() == '/';
        if (self_closing) tag.remove_suffix(1);
        std::size_t n = 0;
        while (n < tag.size() && !is_space(tag[n])) ++n;
        name_ = local_name(tag.substr(0, n));
        read_attributes(tag.substr(n));
        pending_end_ = self_closing;
        return Event::start;
    }
    return Event::done;
}

void Scanner::read_attributes(std::string_view a) {
    attributes_.clear();
    std::size_t i = 0;
    while (i < a.size()) {
        while (i < a.size() && is_space(a[i])) ++i;
        auto eq = a.find('=', i);
        if (eq == std::string_view::npos) break;
        auto key = a.substr(i, eq - i);
        while (!key.empty() && is_space(key.back())) key.remove_suffix(1);
        auto q = eq + 1;
        while (q < a.size() && is_space(a[q])) ++q;
        if (q >= a.size()) break;
        auto close = a.find(a[q], q + 1);
        if (close == std::string_view::npos) break;
        attributes_.emplace_back(key, a.substr(q + 1, close - q - 1));
        i = close + 1;
    }
}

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

std::string Scanner::text() const { return cdata_ ? std::string(text_) : decode(text_); }

RecordReader::RecordReader(Source source, std::string record)
    : source_(std::move(source)), record_("<" + std::move(record)) {
    // The head: everything before the first record (the whole part when it
    // has none).
    for (std::size_t from = 0;;) {
        auto start = find_start(from);
        if (start != std::string::npos) {
            head_ = buffer_.substr(0, start);
            offset_ = start;
            in_records_ = true;
            return;
        }
        from = buffer_.size() > record_.size() ? buffer_.size() - record_.size() : 0;
        if (!fill()) {
            head_ = std::move(buffer_);
            buffer_.clear();
            return;
        }
    }
}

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
    auto chunk = std::max<std::size_t>(1 << 20, size);
    buffer_.resize(size + chunk);
    auto got = source_(buffer_.data() + size, chunk);
    buffer_.resize(size + got);
    if (got == 0) eof_ = true;
    return got > 0;
}

std::size_t RecordReader::find_start(std::size_t from) const {
    for (auto at = buffer_.find(record_, from); at != std::string::npos; at = buffer_.find(record_, at + 1)) {
        auto after = at + record_.size();
        if (after >= buffer_.size()) return std::string::npos;
        char c = buffer_[after];
        if (c == '>' || c == '/' || is_space(c)) return at;
    }
    return std::string::npos;
}

std::size_t RecordReader::find_end(std::size_t start) const {
    auto gt = buffer_.find('>', start);
    if (gt == std::string::npos) return std::string::npos;
    if (buffer_[gt - 1] == '/') return gt + 1;
    auto close = "</" + record_.substr(1) + ">";
    auto* found = static_cast<const char*>(memmem(buffer_.data() + gt, buffer_.size() - gt, close.data(), close.size()));
    return found ? std::size_t(found - buffer_.data()) + close.size() : std::string::npos;
}

bool RecordReader::next(std::string_view& record) {
    if (!in_records_) return false;
    for (;;) {
        auto at = offset_;
        while (at < buffer_.size() && is_space(buffer_[at])) ++at;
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
            tail_ = buffer_.substr(offset_);
            in_records_ = false;
            return false;
        }
        if (!fill()) {
            if (!complete_prefix) continue;  // re-check at end of data
            throw Error("工作表数据不完整");
        }
    }
}

}  // namespace xl::xml
