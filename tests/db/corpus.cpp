#include "corpus.h"

#include "text/text.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace corpus {

namespace {

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// 'text', #yyyy-mm-dd#, true, false or a number.
jet::Value parse_value(const std::string& written) {
    const std::string v = text::trim(written);
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') return jet::Value(v.substr(1, v.size() - 2));
    if (v.size() == 12 && v.front() == '#' && v.back() == '#') {
        auto serial = text::encode_date(std::stoi(v.substr(1, 4)), std::stoi(v.substr(6, 2)), std::stoi(v.substr(9, 2)));
        if (serial) return jet::Value(jet::Date{*serial});
    }
    if (text::iequals(v, "true")) return jet::Value(true);
    if (text::iequals(v, "false")) return jet::Value(false);
    if (auto whole = text::try_str_to_int(v)) return jet::Value(*whole);
    if (auto number = text::try_str_to_float(v)) return jet::Value(*number);
    throw std::runtime_error("not a parameter value: " + written);
}

// "-- key: value" -> {key, value}; other lines give an empty key.
std::pair<std::string, std::string> meta(const std::string& line) {
    if (!line.starts_with("-- ")) return {};
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) return {};
    return {text::trim(line.substr(3, colon - 3)), text::trim(line.substr(colon + 1))};
}

}  // namespace

std::vector<Entry> read(const std::filesystem::path& file) {
    std::vector<Entry> entries;
    for (const std::string& line : lines_of(read_file(file))) {
        auto [key, value] = meta(line);
        if (key == "name") {
            entries.emplace_back().name = value;
            continue;
        }
        if (line.starts_with("--")) {
            if (entries.empty() || !entries.back().lines.empty()) continue;  // a comment
            Entry& e = entries.back();
            if (key == "db") {
                if (value != "registry") throw std::runtime_error(e.name + ": unknown database " + value);
                e.database = Database::Registry;
            } else if (key == "setup") {
                e.setup.push_back(value);
            } else if (key == "param") {
                std::size_t eq = value.find('=');
                if (eq == std::string::npos) throw std::runtime_error(e.name + ": parameter without '='");
                e.params.emplace_back(text::trim(value.substr(0, eq)), parse_value(value.substr(eq + 1)));
            }
            continue;
        }
        if (line.empty() || entries.empty()) continue;
        entries.back().lines.push_back(line);
    }
    for (const Entry& e : entries)
        if (e.lines.empty()) throw std::runtime_error(e.name + ": no statement");
    return entries;
}

void PrintTo(const Entry& entry, std::ostream* out) { *out << entry.name; }

std::string test_name(const std::string& entry_name) {
    std::string out;
    for (unsigned char c : entry_name) {
        bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a'), word = true;
        if (word) out += static_cast<char>(c);
        else if (!out.empty() && out.back() != '_') out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

std::filesystem::path shipped(Database database) {
    return std::filesystem::path(WPFORGE_ADDIN_DIR) / (database == Database::Project ? "MB.DAT" : "dginfo.mdb");
}

ScratchDir::ScratchDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("wpforge-db-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

jet::Connection open(const std::filesystem::path& file) {
    jet::Connection c;
    c.open("Provider=Microsoft.Jet.OLEDB.4.0;User ID=admin;Jet OLEDB:Database Password=;Data Source=" +
           file.string() + ";Mode=ReadWrite;Extended Properties=\"\";");
    return c;
}

std::filesystem::path sample_copy(Database database, const std::filesystem::path& folder) {
    const std::filesystem::path source = shipped(database);
    if (!std::filesystem::exists(source)) throw std::runtime_error(source.string() + " has not been built");
    const std::filesystem::path copy = folder / source.filename();
    std::filesystem::copy_file(source, copy);

    const char* rows = database == Database::Project ? "project_rows.sql" : "registry_rows.sql";
    jet::Connection c = open(copy);
    jet::Transaction tx(c);
    // One statement per run of lines, ended by a line that ends in ";".
    std::string statement;
    for (const std::string& line : lines_of(read_file(std::filesystem::path(WPFORGE_SOURCE_DIR) / "tests/db/data" / rows))) {
        if (line.starts_with("--")) continue;
        statement += line + "\n";
        if (text::trim(line).ends_with(";")) {
            c.execute(statement);
            statement.clear();
        }
    }
    tx.commit();
    c.close();
    return copy;
}

}  // namespace corpus
