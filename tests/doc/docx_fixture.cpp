#include "docx_fixture.h"

#include "../support/nesting.h"

#include <zip.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <list>
#include <random>
#include <stdexcept>

namespace doc_test {

Folder::Folder() {
    static std::mt19937_64 random{std::random_device{}()};
    path_ = std::filesystem::temp_directory_path() / ("doc_test_" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

Folder::~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void write_docx(const std::filesystem::path& path, const std::string& body_xml,
                const std::map<std::string, std::pair<std::string, std::string>>& rels,
                const std::vector<Extra>& extras) {
    const std::string office = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::string types =
        R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>)"
        R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)";
    for (auto& extra : extras)
        if (!extra.content_type.empty())
            types += R"(<Override PartName="/)" + extra.name + R"(" ContentType=")" + extra.content_type + R"("/>)";
    types += "</Types>";
    std::string main_rels =
        R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (auto& [id, rel] : rels) {
        bool external = rel.second.starts_with("http");
        main_rels += R"(<Relationship Id=")" + id + R"(" Type=")" + office + "/" + rel.first + R"(" Target=")" +
                     rel.second + (external ? R"(" TargetMode="External"/>)" : R"("/>)");
    }
    main_rels += "</Relationships>";
    std::vector<std::pair<std::string, std::string>> parts = {
        {"[Content_Types].xml", types},
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type=")" + office + R"(/officeDocument" Target="word/document.xml"/></Relationships>)"},
        {"word/document.xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r=")" + office +
             R"(" xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")"
             R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
             R"( xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><w:body>)" +
             body_xml + R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:body></w:document>)"},
        {"word/_rels/document.xml.rels", main_rels},
    };
    for (auto& extra : extras) parts.emplace_back(extra.name, extra.bytes);
    int code = 0;
    zip* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) throw std::runtime_error("cannot write " + path.string());
    for (auto& [name, bytes] : parts) {
        auto source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    if (zip_close(archive) != 0) throw std::runtime_error("cannot close " + path.string());
}

std::vector<std::pair<std::string, std::string>> deep_bodies(const std::string& run) {
    using test_support::nested;
    const std::string paragraph = "<w:p>" + run + "</w:p>";
    return {{"hyperlinks", "<w:p>" + nested("<w:hyperlink>", "</w:hyperlink>", 30000, run) + "</w:p>"},
            {"content_controls", nested("<w:sdt><w:sdtContent>", "</w:sdtContent></w:sdt>", 100000, paragraph)},
            {"custom_xml", nested("<w:customXml>", "</w:customXml>", 1000000, paragraph)}};
}

std::map<std::string, std::string> read_zip(const std::filesystem::path& path) {
    int code = 0;
    zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) throw std::runtime_error("not a zip: " + path.string());
    std::map<std::string, std::string> parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        std::string bytes(stat.size, '\0');
        zip_file* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!bytes.empty()) zip_fread(file, bytes.data(), bytes.size());
        zip_fclose(file);
        parts[stat.name] = bytes;
    }
    zip_discard(archive);
    return parts;
}

std::string python(const std::string& script, const std::filesystem::path& file) {
    auto script_path = file.parent_path() / "second_reader.py";
    std::ofstream(script_path) << script;
    std::string command = "/usr/bin/python3 '" + script_path.string() + "' '" + file.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "cannot run python";
    std::string out;
    std::array<char, 4096> buffer;
    while (auto n = fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    int status = pclose(pipe);
    return status == 0 ? out : "exit " + std::to_string(status) + ": " + out;
}

}  // namespace doc_test
