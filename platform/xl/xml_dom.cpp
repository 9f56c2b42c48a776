#include "xl/xml_dom.h"

#include <sstream>

namespace xl::xml {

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

std::string to_string(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

std::string to_string(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return out.str();
}

}  // namespace xl::xml
