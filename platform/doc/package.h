#pragma once
// An Open Packaging Conventions package held in memory: its parts in the
// order they were read, the XML parts we edit parsed on first use, the
// relationships between parts and the content types.

#include <pugixml.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace doc {

struct Relationship {
    std::string id;
    std::string type;
    std::string target;  // as written: relative to the source part's folder
    bool external = false;
};

class Package {
public:
    static Package load(const std::filesystem::path& path);
    // Parts in order: name (no leading "/") and bytes.
    static Package from_parts(std::vector<std::pair<std::string, std::string>> parts);
    // An exact copy (parsed parts are copied as they stand).
    Package clone() const;

    bool has(const std::string& part) const;
    std::vector<std::string> names() const;
    // The bytes of a part, parsed parts serialized as they stand now.
    std::string bytes(const std::string& part) const;
    void put(const std::string& part, std::string bytes);
    // The part parsed for editing; throws when missing or not well-formed.
    pugi::xml_document& xml(const std::string& part);
    // Throws Error naming the first XML part (.xml, .rels) that is not
    // well-formed: a document is refused whole, whichever part is broken.
    // A part checked here is not scanned again when parsed.
    void check_xml_parts();
    // Saves through a temporary file renamed over the target.
    void save(const std::filesystem::path& path) const;

    // The main part that the package's own relationships name as the
    // office document.
    std::string main_part();

    std::vector<Relationship> relationships(const std::string& part);
    // Adds a relationship and returns its new id.
    std::string add_relationship(const std::string& part, const Relationship& rel);
    // Writes part's relationships as given, ids included.
    void set_relationships(const std::string& part, const std::vector<Relationship>& rels);
    // The part a relationship of source points at (for internal ones).
    static std::string resolve(const std::string& source, const std::string& target);
    // A target for part written relative to source's folder.
    static std::string relative(const std::string& source, const std::string& part);

    // The content type of a part (override or by extension; "" if none).
    std::string content_type(const std::string& part);
    void set_content_type(const std::string& part, const std::string& type);

private:
    struct Part {
        std::string name;
        std::string bytes;
        std::unique_ptr<pugi::xml_document> xml;  // when parsed, the truth
        bool checked = false;                      // bytes found well-formed
    };
    Part* find(const std::string& part);
    const Part* find(const std::string& part) const;
    static std::string rels_part(const std::string& part);

    std::vector<Part> parts_;
};

// Parse and write options shared by every XML part: whitespace-only text
// (a run holding a space) must survive.
constexpr unsigned xml_parse_options = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata;
std::string xml_string(const pugi::xml_document& xml);

}  // namespace doc
