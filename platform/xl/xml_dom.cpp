#include "xl/xml_dom.h"

#include "xl/xml_scan.h"

#include <sstream>

namespace xl::xml {

void load(pugi::xml_document& doc, std::string_view text) {
    check_document(text);
    if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8) || !doc.document_element())
        throw Malformed("无法解析");
}

pugi::xml_node ordered_child(pugi::xml_node parent, std::string_view name, std::initializer_list<std::string_view> order) {
    std::string key(name);
    if (auto node = parent.child(key.c_str())) return node;
    auto rank = order.begin();
    while (rank != order.end() && *rank != name) ++rank;
    for (auto node = parent.first_child(); node; node = node.next_sibling())
        for (auto later = rank == order.end() ? rank : rank + 1; later != order.end(); ++later)
            if (*later == node.name()) return parent.insert_child_before(key.c_str(), node);
    return parent.append_child(key.c_str());
}

// Control characters XML 1.0 cannot hold (a DOM writes them as references
// no reader accepts) are left out.
constexpr unsigned output_format = pugi::format_raw | pugi::format_skip_control_chars;

std::string to_string(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", output_format);
    return out.str();
}

std::string to_string(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "", output_format);
    return out.str();
}

}  // namespace xl::xml
