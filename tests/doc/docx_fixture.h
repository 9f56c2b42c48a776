#pragma once
// Small .docx packages written and read byte by byte, independent of the
// layer under test, and a second reader in Python.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace doc_test {

// A scratch folder removed with the fixture.
class Folder {
public:
    Folder();
    ~Folder();
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

struct Extra {
    std::string name;  // part name
    std::string bytes;
    std::string content_type;  // override; empty: by extension
};

// A package whose main part's body is body_xml (prefixes w, r, wp, a, pic
// declared), with relationships of the main part (id -> type suffix and
// target) and further parts.
void write_docx(const std::filesystem::path& path, const std::string& body_xml,
                const std::map<std::string, std::pair<std::string, std::string>>& rels = {},
                const std::vector<Extra>& extras = {});

std::map<std::string, std::string> read_zip(const std::filesystem::path& path);

// Bodies nested deeper than any word processor writes, each holding one
// paragraph with run (name, body): in 30,000 nested hyperlinks, 100,000
// nested content controls, 1,000,000 nested custom XML elements.
std::vector<std::pair<std::string, std::string>> deep_bodies(const std::string& run);

// Runs the Debian python3 on script with the file as its argument; returns
// what it printed, or "exit N: ..." when it failed.
std::string python(const std::string& script, const std::filesystem::path& file);

}  // namespace doc_test
