#include "doc/wordml.h"

#include "doc/doc.h"

namespace doc::wordml {

bool named(pugi::xml_node node, std::string_view name) { return name == node.name(); }

namespace {

// Elements whose content is not the paragraph's own visible text.
bool foreign_subtree(pugi::xml_node node) {
    return named(node, "w:p") || named(node, "w:txbxContent") || named(node, "w:del") ||
           named(node, "w:moveFrom") || named(node, "w:rPr") || named(node, "w:pPr");
}

template <class Visit>
void walk_own(pugi::xml_node parent, Visit&& visit) {
    for (auto child : parent.children()) {
        if (child.type() != pugi::node_element || foreign_subtree(child)) continue;
        if (named(child, "w:r")) {
            for (auto item : child.children()) visit(item);
        } else {
            walk_own(child, visit);
        }
    }
}

void collect_paragraphs(pugi::xml_node node, std::vector<pugi::xml_node>& out) {
    for (auto child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        if (named(child, "w:p")) out.push_back(child);
        if (!named(child, "w:txbxContent")) collect_paragraphs(child, out);
    }
}

pugi::xml_node write_piece(pugi::xml_node run, pugi::xml_node after, std::string_view piece, const char* name) {
    auto node = after ? run.insert_child_after(name, after) : run.append_child(name);
    if (!piece.empty() || named(node, "w:t")) {
        node.append_attribute("xml:space") = "preserve";
        node.append_child(pugi::node_pcdata).set_value(std::string(piece).c_str());
    }
    return node;
}

}  // namespace

std::vector<pugi::xml_node> text_nodes(pugi::xml_node p) {
    std::vector<pugi::xml_node> nodes;
    walk_own(p, [&](pugi::xml_node item) {
        if (named(item, "w:t")) nodes.push_back(item);
    });
    return nodes;
}

std::string paragraph_text(pugi::xml_node p) {
    std::string text;
    walk_own(p, [&](pugi::xml_node item) {
        if (named(item, "w:t")) text += item.text().get();
        else if (named(item, "w:tab")) text += '\t';
        else if (named(item, "w:br")) text += std::string_view(item.attribute("w:type").value()) == "page" ? '\f' : '\n';
        else if (named(item, "w:cr")) text += '\n';
    });
    return text;
}

std::vector<pugi::xml_node> paragraphs_under(pugi::xml_node node) {
    std::vector<pugi::xml_node> out;
    collect_paragraphs(node, out);
    return out;
}

pugi::xml_node set_text(pugi::xml_node t, std::string_view text) {
    auto run = t.parent();
    auto first = text.find_first_of("\t\n");
    t.remove_children();
    t.remove_attributes();
    t.append_attribute("xml:space") = "preserve";
    t.append_child(pugi::node_pcdata).set_value(std::string(text.substr(0, first)).c_str());
    auto last = t;
    while (first != std::string_view::npos) {
        last = write_piece(run, last, {}, text[first] == '\t' ? "w:tab" : "w:br");
        auto next = text.find_first_of("\t\n", first + 1);
        auto piece = text.substr(first + 1, next == std::string_view::npos ? next : next - first - 1);
        if (!piece.empty()) last = write_piece(run, last, piece, "w:t");
        first = next;
    }
    return last;
}

void append_run(pugi::xml_node p, std::string_view text, pugi::xml_node rpr) {
    auto run = p.append_child("w:r");
    if (rpr) run.append_copy(rpr);
    set_text(run.append_child("w:t"), text);
}

pugi::xml_node body(pugi::xml_document& document) {
    auto root = document.document_element();
    if (!named(root, "w:document") || !root.child("w:body")) throw Error(os::FailureKind::damaged, "文档正文格式不受支持");
    return root.child("w:body");
}

pugi::xml_node final_section(pugi::xml_node body) {
    auto last = body.last_child();
    while (last && last.type() != pugi::node_element) last = last.previous_sibling();
    return named(last, "w:sectPr") ? last : pugi::xml_node();
}

pugi::xml_node append_block(pugi::xml_node body, const char* name) {
    auto section = final_section(body);
    return section ? body.insert_child_before(name, section) : body.append_child(name);
}

pugi::xml_node append_block(pugi::xml_node body, pugi::xml_node copy) {
    auto section = final_section(body);
    return section ? body.insert_copy_before(copy, section) : body.append_copy(copy);
}

}  // namespace doc::wordml
