#include "doc/package.h"

#include "doc/doc.h"
#include "xl/xml_scan.h"
#include "xl/zip_io.h"

#include <zip.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <utility>

namespace doc {

namespace {

constexpr const char* rels_namespace = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* types_part = "[Content_Types].xml";

std::string libzip_text(zip_error_t* error) {
    std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return text;
}

// Why a package does not open, from libzip's error code.
os::FailureKind open_failure(int code) {
    switch (code) {
    case ZIP_ER_NOENT: return os::FailureKind::missing;
    case ZIP_ER_OPEN: return os::FailureKind::cannot_open;
    case ZIP_ER_READ:
    case ZIP_ER_SEEK: return os::FailureKind::disk_error;
    default: return os::FailureKind::damaged;
    }
}

std::string read_entry(zip* archive, zip_uint64_t index, const std::filesystem::path& path) {
    zip_stat_t stat;
    zip_file* file = zip_fopen_index(archive, index, 0);
    if (!file || zip_stat_index(archive, index, 0, &stat) != 0) {
        if (file) zip_fclose(file);
        throw Error(os::FailureKind::damaged, "文档 " + path.string() + " 已损坏: " + zip_strerror(archive), path);
    }
    // A part claiming more than any letter needs is a damaged or hostile file.
    constexpr zip_uint64_t largest_part = zip_uint64_t(1) << 30;
    if (stat.size > largest_part) {
        zip_fclose(file);
        throw Error(os::FailureKind::damaged, "文档 " + path.string() + " 的部件过大", path);
    }
    std::string data(stat.size, '\0');
    auto got = data.empty() ? 0 : zip_fread(file, data.data(), data.size());
    zip_fclose(file);
    if (got != zip_int64_t(data.size()))
        throw Error(os::FailureKind::damaged, "文档 " + path.string() + " 的部件已损坏", path);
    return data;
}

std::string folder_of(const std::string& part) {
    auto slash = part.rfind('/');
    return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

// Resolves "." and ".." in a part path without a leading "/".
std::string normalize(const std::string& path) {
    std::vector<std::string> segments;
    std::stringstream in(path);
    for (std::string segment; std::getline(in, segment, '/');) {
        if (segment.empty() || segment == ".") continue;
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else {
            segments.push_back(segment);
        }
    }
    std::string out;
    for (auto& segment : segments) out += (out.empty() ? "" : "/") + segment;
    return out;
}

std::string extension_of(const std::string& part) {
    auto dot = part.rfind('.');
    auto slash = part.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return part.substr(dot + 1);
}

void check_part(const std::string& name, std::string_view xml) {
    try {
        xl::xml::check_document(xml);
    } catch (const xl::xml::Malformed& e) {
        throw Error(os::FailureKind::damaged, "文档部件 " + name + " 格式错误: " + e.what());
    }
}

bool same_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::tolower((unsigned char)x) == std::tolower((unsigned char)y); });
}

}  // namespace

std::string xml_string(const pugi::xml_document& xml) {
    std::ostringstream out;
    // Control characters XML cannot hold would be written as references
    // that no reader accepts.
    xml.save(out, "", pugi::format_raw | pugi::format_skip_control_chars, pugi::encoding_utf8);
    return out.str();
}

Package Package::load(const std::filesystem::path& path) {
    int code = 0;
    zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        throw Error(open_failure(code), "文档 " + path.string() + " 无法打开 (" + libzip_text(&error) + ")", path);
    }
    std::vector<std::pair<std::string, std::string>> parts;
    try {
        auto count = zip_get_num_entries(archive, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip_get_name(archive, zip_uint64_t(i), 0);
            if (!name || std::string_view(name).ends_with("/")) continue;  // folder entries
            parts.emplace_back(name, read_entry(archive, zip_uint64_t(i), path));
        }
    } catch (...) {
        zip_discard(archive);
        throw;
    }
    zip_discard(archive);
    auto package = from_parts(std::move(parts));
    if (!package.has(types_part))
        throw Error(os::FailureKind::damaged, "文档 " + path.string() + " 不是 Word 文档", path);
    return package;
}

Package Package::from_parts(std::vector<std::pair<std::string, std::string>> parts) {
    Package package;
    for (auto& [name, bytes] : parts) package.parts_.push_back(Part{std::move(name), std::move(bytes), nullptr});
    return package;
}

Package Package::clone() const {
    Package copy;
    for (auto& part : parts_) copy.parts_.push_back(Part{part.name, bytes(part.name), nullptr});
    return copy;
}

Package::Part* Package::find(const std::string& part) {
    return const_cast<Part*>(std::as_const(*this).find(part));
}

const Package::Part* Package::find(const std::string& part) const {
    // Part names compare without regard to case.
    auto it = std::find_if(parts_.begin(), parts_.end(), [&](const Part& p) { return same_name(p.name, part); });
    return it == parts_.end() ? nullptr : &*it;
}

bool Package::has(const std::string& part) const { return find(part) != nullptr; }

std::vector<std::string> Package::names() const {
    std::vector<std::string> names;
    for (auto& part : parts_) names.push_back(part.name);
    return names;
}

std::string Package::bytes(const std::string& name) const {
    const Part* part = find(name);
    if (!part) throw Error(os::FailureKind::damaged, "文档缺少部件 " + name);
    return part->xml ? xml_string(*part->xml) : part->bytes;
}

void Package::put(const std::string& name, std::string bytes) {
    if (Part* part = find(name)) {
        part->bytes = std::move(bytes);
        part->xml.reset();
        part->checked = false;
    } else {
        parts_.push_back(Part{name, std::move(bytes), nullptr});
    }
}

pugi::xml_document& Package::xml(const std::string& name) {
    Part* part = find(name);
    if (!part) throw Error(os::FailureKind::damaged, "文档缺少部件 " + name);
    if (!part->xml) {
        // Checked first: text that is not well-formed, or nested deeper than
        // any real document, never becomes a tree.
        if (!part->checked) check_part(part->name, part->bytes);
        auto xml = std::make_unique<pugi::xml_document>();
        auto result = xml->load_buffer(part->bytes.data(), part->bytes.size(), xml_parse_options, pugi::encoding_utf8);
        if (!result) throw Error(os::FailureKind::damaged, "文档部件 " + name + " 格式错误: " + result.description());
        part->xml = std::move(xml);
        part->bytes.clear();
    }
    return *part->xml;
}

void Package::check_xml_parts() {
    for (auto& part : parts_)
        if (!part.xml && (part.name.ends_with(".xml") || part.name.ends_with(".rels"))) {
            check_part(part.name, part.bytes);
            part.checked = true;
        }
}

void Package::save(const std::filesystem::path& path) const {
    // The content types part goes first, as readers expect.
    std::vector<const Part*> order;
    for (auto& part : parts_) order.push_back(&part);
    std::stable_partition(order.begin(), order.end(), [](const Part* p) { return p->name == types_part; });
    std::vector<std::pair<std::string, std::string>> written;
    for (const Part* part : order) {
        auto& [name, bytes] = written.emplace_back(part->name, this->bytes(part->name));
        // What we parsed and changed is written only as our reader will
        // read it again.
        if (part->xml) check_part(name, bytes);
    }
    try {
        xl::ZipWriter zip(path);
        for (auto& [name, bytes] : written) zip.add(name, std::move(bytes));
        zip.commit();
    } catch (const xl::Error& e) {
        throw Error(e.kind(), "无法保存文档 " + path.string() + " (" + e.what() + ")", e.file().empty() ? path : e.file());
    }
}

std::string Package::rels_part(const std::string& part) {
    auto folder = folder_of(part);
    return folder + "_rels/" + part.substr(folder.size()) + ".rels";
}

std::string Package::resolve(const std::string& source, const std::string& target) {
    if (target.starts_with("/")) return normalize(target);
    return normalize(folder_of(source) + target);
}

std::string Package::relative(const std::string& source, const std::string& part) {
    auto folder = folder_of(source);
    if (part.starts_with(folder)) return part.substr(folder.size());
    return "/" + part;
}

std::string Package::main_part() {
    for (auto& rel : relationships(""))
        if (rel.type.ends_with("/officeDocument")) return resolve("", rel.target);
    throw Error(os::FailureKind::damaged, "文档没有正文部件");
}

std::vector<Relationship> Package::relationships(const std::string& part) {
    std::vector<Relationship> rels;
    auto name = rels_part(part);  // "" names the package itself: "_rels/.rels"
    if (!has(name)) return rels;
    for (auto rel : xml(name).document_element().children("Relationship"))
        rels.push_back({rel.attribute("Id").value(), rel.attribute("Type").value(), rel.attribute("Target").value(),
                        std::string_view(rel.attribute("TargetMode").value()) == "External"});
    return rels;
}

std::string Package::add_relationship(const std::string& part, const Relationship& rel) {
    auto rels = relationships(part);
    std::set<std::string> taken;
    for (auto& existing : rels) taken.insert(existing.id);
    std::string id;
    for (std::size_t next = taken.size() + 1; id.empty() || taken.count(id); ++next) id = "rId" + std::to_string(next);
    rels.push_back(rel);
    rels.back().id = id;
    set_relationships(part, rels);
    return id;
}

void Package::set_relationships(const std::string& part, const std::vector<Relationship>& rels) {
    pugi::xml_document xml;
    auto declaration = xml.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    declaration.append_attribute("standalone") = "yes";
    auto root = xml.append_child("Relationships");
    root.append_attribute("xmlns") = rels_namespace;
    for (auto& rel : rels) {
        auto node = root.append_child("Relationship");
        node.append_attribute("Id") = rel.id.c_str();
        node.append_attribute("Type") = rel.type.c_str();
        node.append_attribute("Target") = rel.target.c_str();
        if (rel.external) node.append_attribute("TargetMode") = "External";
    }
    put(rels_part(part), xml_string(xml));
}

std::string Package::content_type(const std::string& part) {
    auto root = xml(types_part).document_element();
    for (auto node : root.children("Override"))
        if (same_name(node.attribute("PartName").value(), "/" + part)) return node.attribute("ContentType").value();
    auto extension = extension_of(part);
    for (auto node : root.children("Default"))
        if (same_name(node.attribute("Extension").value(), extension)) return node.attribute("ContentType").value();
    return "";
}

void Package::set_content_type(const std::string& part, const std::string& type) {
    if (content_type(part) == type) return;
    auto root = xml(types_part).document_element();
    auto node = root.append_child("Override");
    node.append_attribute("PartName") = ("/" + part).c_str();
    node.append_attribute("ContentType") = type.c_str();
}

}  // namespace doc
