#include "com/registry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "os/os.h"
#include "text/text.h"

namespace com {
namespace {

// Line breaks are escaped too: a value never spans lines.
std::string quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            if (c == '\\' || c == '"') out += '\\';
            out += c;
        }
    }
    return out + '"';
}

struct LineReader {
    std::string_view line;
    std::size_t at = 0;
    const std::string& origin;
    int number;

    [[noreturn]] void fail(std::string_view what) const {
        throw Error(origin + ":" + std::to_string(number) + ": " + std::string(what));
    }
    std::string quoted() {
        if (at >= line.size() || line[at] != '"') fail("expected a quoted string");
        std::string out;
        for (++at; at < line.size(); ++at) {
            char c = line[at];
            if (c == '"') {
                ++at;
                return out;
            }
            if (c == '\\') {
                if (++at >= line.size()) break;
                c = line[at] == 'n' ? '\n' : line[at] == 'r' ? '\r' : line[at];
            }
            out += c;
        }
        fail("unterminated string");
    }
    void expect(char c) {
        if (at >= line.size() || line[at] != c) fail(std::string("expected ") + c);
        ++at;
    }
};

RegValue parse_value(LineReader& r) {
    constexpr std::string_view dword = "dword:";
    if (r.line.substr(r.at, dword.size()) == dword) {
        const std::string_view digits = r.line.substr(r.at + dword.size());
        std::uint32_t v = 0;
        if (digits.size() != 8) r.fail("a dword has 8 hex digits");
        for (char c : digits) {
            const int d = detail::hex_digit(c);
            if (d < 0) r.fail("bad hex digit in dword");
            v = v * 16 + static_cast<std::uint32_t>(d);
        }
        r.at = r.line.size();
        return v;
    }
    return r.quoted();
}

// The key of that path in a const or mutable key list.
template <class Keys>
auto* find_key(Keys& keys, std::string_view path) {
    const auto it = std::find_if(keys.begin(), keys.end(), [&](const RegKey& k) { return text::iequals(k.path, path); });
    return it == keys.end() ? nullptr : &*it;
}

}  // namespace

std::filesystem::path Registry::default_path() {
    if (const char* f = std::getenv("WPFORGE_REGISTRY"); f && *f) return f;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        return std::filesystem::path(x) / "wpforge" / "registry";
    const char* home = std::getenv("HOME");
    if (!home || !*home) throw Error("neither WPFORGE_REGISTRY nor HOME is set");
    return std::filesystem::path(home) / ".config" / "wpforge" / "registry";
}

Registry Registry::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (!std::filesystem::exists(file)) return {};
        throw Error("cannot read " + file.string(), file);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), file.string());
}

Registry Registry::parse(std::string_view text, const std::string& origin) {
    Registry reg;
    RegKey* current = nullptr;
    int number = 0;
    for (std::string_view line : text::split_lines(text)) {
        ++number;
        if (line.empty() || line.front() == ';') continue;
        LineReader r{line, 0, origin, number};
        if (line.front() == '[') {
            if (line.back() != ']') r.fail("a key line ends with ]");
            const std::string path(line.substr(1, line.size() - 2));
            reg.create_key(path);
            current = reg.find(path);
            continue;
        }
        if (!current) r.fail("a value before the first key");
        std::string name;
        if (line.front() == '@') {
            r.at = 1;
        } else {
            name = r.quoted();
        }
        r.expect('=');
        RegValue value = parse_value(r);
        if (r.at != line.size()) r.fail("text after the value");
        reg.set(current->path, name, std::move(value));
    }
    return reg;
}

std::string Registry::to_text() const {
    std::string out;
    for (const RegKey& key : keys_) {
        out += '[' + key.path + "]\n";
        for (const RegEntry& e : key.values) {
            out += e.name.empty() ? "@" : quote(e.name);
            out += '=';
            if (const auto* s = std::get_if<std::string>(&e.value)) {
                out += quote(*s);
            } else {
                char buf[16];
                std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(std::get<std::uint32_t>(e.value)));
                out += buf;
            }
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

void Registry::save(const std::filesystem::path& file) const {
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    const std::filesystem::path temp = os::temp_beside(file);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << to_text();
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            throw Error("cannot write " + temp.string(), file);
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw Error(os::writing_failure_kind(ec), "cannot replace " + file.string() + ": " + ec.message(), file);
    }
}

RegKey* Registry::find(std::string_view path) { return find_key(keys_, path); }

const RegKey* Registry::key(std::string_view path) const { return find_key(keys_, path); }

void Registry::create_key(std::string_view path) {
    if (path.empty() || path.front() == '\\' || path.back() == '\\' || path.find("\\\\") != std::string_view::npos ||
        path.find_first_of("[]\n\r") != std::string_view::npos)
        throw Error("bad registry key: " + std::string(path));
    if (!find(path)) keys_.push_back({std::string(path), {}});
}

void Registry::set(std::string_view path, std::string_view name, RegValue value) {
    create_key(path);
    RegKey& key = *find(path);
    for (RegEntry& e : key.values) {
        if (text::iequals(e.name, name)) {
            e.value = std::move(value);
            return;
        }
    }
    key.values.push_back({std::string(name), std::move(value)});
}

std::optional<RegValue> Registry::get(std::string_view path, std::string_view name) const {
    if (const RegKey* k = key(path))
        for (const RegEntry& e : k->values)
            if (text::iequals(e.name, name)) return e.value;
    return std::nullopt;
}

std::optional<std::string> Registry::get_string(std::string_view path, std::string_view name) const {
    const auto v = get(path, name);
    if (v)
        if (const auto* s = std::get_if<std::string>(&*v)) return *s;
    return std::nullopt;
}

std::optional<std::uint32_t> Registry::get_dword(std::string_view path, std::string_view name) const {
    const auto v = get(path, name);
    if (v)
        if (const auto* d = std::get_if<std::uint32_t>(&*v)) return *d;
    return std::nullopt;
}

bool Registry::remove_key(std::string_view path) {
    for (auto it = keys_.begin(); it != keys_.end(); ++it) {
        if (text::iequals(it->path, path)) {
            keys_.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<std::string> Registry::subkeys(std::string_view path) const {
    const std::string prefix = std::string(path) + '\\';
    std::vector<std::string> names;
    for (const RegKey& k : keys_) {
        if (k.path.size() <= prefix.size() || !text::iequals(std::string_view(k.path).substr(0, prefix.size()), prefix))
            continue;
        const std::string rest = k.path.substr(prefix.size());
        if (rest.find('\\') == std::string::npos) names.push_back(rest);
    }
    return names;
}

}  // namespace com
