// Body content copied from one package into another keeps working: the
// parts its relationships point at, the styles and the lists it uses come
// along, and ids that must be unique in a document are renumbered.

#include "doc/document_impl.h"
#include "doc/wordml.h"

#include <functional>
#include <map>
#include <set>

namespace doc {

namespace {

using wordml::named;

void each_element(const std::vector<pugi::xml_node>& roots, const std::function<void(pugi::xml_node)>& visit) {
    for (auto root : roots) {
        visit(root);
        for (auto node : root.select_nodes(".//*")) visit(node.node());
    }
}

std::string related_part(Package& package, const std::string& source, std::string_view type_suffix) {
    for (auto& rel : package.relationships(source))
        if (!rel.external && rel.type.ends_with(type_suffix)) return Package::resolve(source, rel.target);
    return "";
}

class Carrier {
public:
    Carrier(Document::Impl& from, Document::Impl& to) : from_(from), to_(to) {}

    void relationships(const std::vector<pugi::xml_node>& copied);
    std::vector<pugi::xml_node> styles(const std::vector<pugi::xml_node>& copied);
    void numbering(const std::vector<pugi::xml_node>& users);
    void unique_ids(const std::vector<pugi::xml_node>& copied);

private:
    std::string copy_part(const std::string& part);
    std::string carry(const Relationship& rel);

    Document::Impl& from_;
    Document::Impl& to_;
    std::map<std::string, std::string> copied_parts_;  // source part -> target part
};

std::string Carrier::copy_part(const std::string& part) {
    if (&from_ == &to_) return part;
    if (auto known = copied_parts_.find(part); known != copied_parts_.end()) return known->second;
    auto bytes = from_.package.bytes(part);
    auto name = part;
    if (to_.package.has(name) && to_.package.bytes(name) == bytes) return copied_parts_[part] = name;
    auto dot = part.rfind('.');
    for (int n = 1; to_.package.has(name); ++n) name = part.substr(0, dot) + std::to_string(n) + part.substr(dot);
    copied_parts_[part] = name;
    to_.package.put(name, std::move(bytes));
    to_.package.set_content_type(name, from_.package.content_type(part));
    auto rels = from_.package.relationships(part);
    if (rels.empty()) return name;
    for (auto& rel : rels)
        if (!rel.external) rel.target = Package::relative(name, copy_part(Package::resolve(part, rel.target)));
    to_.package.set_relationships(name, rels);
    return name;
}

std::string Carrier::carry(const Relationship& rel) {
    Relationship wanted = rel;
    if (!rel.external) wanted.target = Package::relative(to_.main, copy_part(Package::resolve(from_.main, rel.target)));
    auto same = [&](const Relationship& existing) {
        if (existing.type != wanted.type || existing.external != wanted.external) return false;
        if (existing.external) return existing.target == wanted.target;
        return Package::resolve(to_.main, existing.target) == Package::resolve(to_.main, wanted.target);
    };
    auto existing = to_.package.relationships(to_.main);
    for (auto& candidate : existing)
        if (candidate.id == rel.id && same(candidate)) return candidate.id;
    for (auto& candidate : existing)
        if (same(candidate)) return candidate.id;
    return to_.package.add_relationship(to_.main, wanted);
}

void Carrier::relationships(const std::vector<pugi::xml_node>& copied) {
    std::map<std::string, Relationship> source;
    for (auto& rel : from_.package.relationships(from_.main)) source[rel.id] = rel;
    std::map<std::string, std::string> renamed;
    each_element(copied, [&](pugi::xml_node node) {
        for (auto attribute : node.attributes()) {
            if (!std::string_view(attribute.name()).starts_with("r:")) continue;
            auto rel = source.find(attribute.value());
            if (rel == source.end()) continue;
            auto [known, fresh] = renamed.try_emplace(rel->first);
            if (fresh) known->second = carry(rel->second);
            attribute.set_value(known->second.c_str());
        }
    });
}

std::vector<pugi::xml_node> Carrier::styles(const std::vector<pugi::xml_node>& copied) {
    std::vector<pugi::xml_node> added;
    auto source_part = related_part(from_.package, from_.main, "/styles");
    auto target_part = related_part(to_.package, to_.main, "/styles");
    if (&from_ == &to_ || source_part.empty() || target_part.empty()) return added;
    auto source = from_.package.xml(source_part).document_element();
    auto target = to_.package.xml(target_part).document_element();
    std::function<void(const std::string&)> ensure = [&](const std::string& id) {
        if (id.empty() || target.find_child_by_attribute("w:style", "w:styleId", id.c_str())) return;
        auto style = source.find_child_by_attribute("w:style", "w:styleId", id.c_str());
        if (!style) return;
        added.push_back(target.append_copy(style));
        for (const char* link : {"w:basedOn", "w:next", "w:link"}) ensure(style.child(link).attribute("w:val").value());
    };
    each_element(copied, [&](pugi::xml_node node) {
        if (named(node, "w:pStyle") || named(node, "w:rStyle") || named(node, "w:tblStyle"))
            ensure(node.attribute("w:val").value());
    });
    return added;
}

void Carrier::numbering(const std::vector<pugi::xml_node>& users) {
    std::vector<pugi::xml_node> references;
    each_element(users, [&](pugi::xml_node node) {
        if (named(node, "w:numId") && node.attribute("w:val").as_int() != 0) references.push_back(node);
    });
    auto source_part = related_part(from_.package, from_.main, "/numbering");
    if (&from_ == &to_ || references.empty() || source_part.empty()) return;
    auto target_part = related_part(to_.package, to_.main, "/numbering");
    if (target_part.empty()) {
        auto rels = from_.package.relationships(from_.main);
        auto rel = std::find_if(rels.begin(), rels.end(), [](auto& r) { return r.type.ends_with("/numbering"); });
        carry(*rel);
        return;
    }
    if (from_.package.bytes(source_part) == to_.package.bytes(target_part)) return;
    // Different lists: add the used ones under fresh ids.
    auto source = from_.package.xml(source_part).document_element();
    auto target = to_.package.xml(target_part).document_element();
    int last_num = 0, last_abstract = 0;
    for (auto num : target.children("w:num")) last_num = std::max(last_num, num.attribute("w:numId").as_int());
    for (auto abstract : target.children("w:abstractNum"))
        last_abstract = std::max(last_abstract, abstract.attribute("w:abstractNumId").as_int());
    std::map<std::string, std::string> nums, abstracts;
    for (auto reference : references) {
        std::string id = reference.attribute("w:val").value();
        auto [known, fresh] = nums.try_emplace(id);
        if (fresh) {
            auto num = source.find_child_by_attribute("w:num", "w:numId", id.c_str());
            if (!num) {
                known->second = id;
                continue;
            }
            std::string abstract_id = num.child("w:abstractNumId").attribute("w:val").value();
            auto [abstract, new_abstract] = abstracts.try_emplace(abstract_id);
            if (new_abstract) {
                abstract->second = std::to_string(++last_abstract);
                auto model = source.find_child_by_attribute("w:abstractNum", "w:abstractNumId", abstract_id.c_str());
                auto first_num = target.child("w:num");
                auto copy = first_num ? target.insert_copy_before(model, first_num) : target.append_copy(model);
                copy.attribute("w:abstractNumId").set_value(abstract->second.c_str());
            }
            known->second = std::to_string(++last_num);
            auto tail = target.child("w:numIdMacAtCleanup");
            auto copy = tail ? target.insert_copy_before(num, tail) : target.append_copy(num);
            copy.attribute("w:numId").set_value(known->second.c_str());
            copy.child("w:abstractNumId").attribute("w:val").set_value(abstract->second.c_str());
        }
        reference.attribute("w:val").set_value(known->second.c_str());
    }
}

// Bookmarks and drawings carry ids that must be unique in the document;
// each copied id gets the next one free.
void Carrier::unique_ids(const std::vector<pugi::xml_node>& copied) {
    struct Kind {
        std::function<bool(pugi::xml_node)> is;
        const char* attribute;
    };
    const Kind kinds[] = {
        {[](pugi::xml_node n) { return named(n, "w:bookmarkStart") || named(n, "w:bookmarkEnd"); }, "w:id"},
        {[](pugi::xml_node n) { return named(n, "wp:docPr"); }, "id"},
    };
    std::set<pugi::xml_node_struct*> fresh;
    for (auto node : copied) fresh.insert(node.internal_object());
    std::vector<pugi::xml_node> others;
    for (auto block : to_.body().children())
        if (!fresh.count(block.internal_object())) others.push_back(block);
    for (auto& kind : kinds) {
        long long last = 0;
        each_element(others, [&](pugi::xml_node n) {
            if (kind.is(n)) last = std::max(last, n.attribute(kind.attribute).as_llong());
        });
        std::map<std::string, std::string> renumbered;
        each_element(copied, [&](pugi::xml_node n) {
            if (!kind.is(n)) return;
            auto [known, added] = renumbered.try_emplace(n.attribute(kind.attribute).value());
            if (added) known->second = std::to_string(++last);
            n.attribute(kind.attribute).set_value(known->second.c_str());
        });
    }
}

}  // namespace

void carry_references(Document::Impl& from, Document::Impl& to, const std::vector<pugi::xml_node>& copied) {
    Carrier carrier(from, to);
    carrier.relationships(copied);
    auto users = carrier.styles(copied);
    users.insert(users.end(), copied.begin(), copied.end());
    carrier.numbering(users);
    carrier.unique_ids(copied);
}

}  // namespace doc
