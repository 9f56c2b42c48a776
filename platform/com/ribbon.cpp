/*
 * Parses an add-in's custom-UI XML into a Ribbon tree of tabs, groups and controls, then serves
 * that tree through lookups by caption path, caption changes by group id and a text dump.
 * Ribbon::parse walks customUI, ribbon and tabs with elements and only_child, which reject any
 * unexpected element, and builds each control with parse_control, which recurses into one level of
 * menu. find splits the path with split_path, matches tab and group labels itself, and hands the
 * rest to match, which may step through a menu the path leaves out. set_group_label is the only
 * mutator, and it calls the observer set with on_change after it writes.
 */
#include "com/ribbon.h"

#include <pugixml.hpp>

#include <cstring>

namespace com {
namespace {

// A missing attribute reads as "true", so visible defaults to shown. Only true, 1, false and 0 are
// accepted; anything else throws, including an attribute present but empty (visible=""), which
// pugixml reads as "" rather than the default.
bool attr_bool(const pugi::xml_node& node, const char* name) {
    const std::string v = node.attribute(name).as_string("true");
    if (v == "true" || v == "1") return true;
    if (v == "false" || v == "0") return false;
    throw Error(std::string("custom UI: bad ") + name + "=\"" + v + "\" on " + node.name());
}

// A missing attribute yields an empty string, so id, label and onAction are "" when absent and
// none of them is required.
std::string attr(const pugi::xml_node& node, const char* name) { return node.attribute(name).as_string(); }

// in_menu is true only for a menu's items, so a menu nested in a menu throws, while separator and
// menuSeparator are both accepted at either level. size counts only when it is exactly "large".
// Only a menu's element children are parsed, so text and comments between items are skipped; a
// button's children are never read.
RibbonControl parse_control(const pugi::xml_node& node, bool in_menu) {
    RibbonControl c;
    const std::string_view name = node.name();
    if (name == "separator" || name == "menuSeparator") {
        c.kind = ControlKind::separator;
    } else if (name == "button") {
        c.kind = ControlKind::button;
    } else if (name == "menu" && !in_menu) {
        c.kind = ControlKind::menu;
    } else {
        throw Error("custom UI: <" + std::string(name) + "> is not supported here");
    }
    c.id = attr(node, "id");
    c.label = attr(node, "label");
    c.on_action = attr(node, "onAction");
    c.visible = attr_bool(node, "visible");
    c.large = attr(node, "size") == "large";
    if (c.kind == ControlKind::menu)
        for (const pugi::xml_node& item : node.children())
            if (item.type() == pugi::node_element) c.items.push_back(parse_control(item, true));
    return c;
}

// Children of an element that must all have the given name.
std::vector<pugi::xml_node> elements(const pugi::xml_node& parent, std::string_view name) {
    std::vector<pugi::xml_node> out;
    // Text and comment nodes are skipped. The first element with another name throws, so the
    // result keeps document order, and a parent with no elements gives an empty vector.
    for (const pugi::xml_node& child : parent.children()) {
        if (child.type() != pugi::node_element) continue;
        if (child.name() != name)
            throw Error("custom UI: <" + std::string(child.name()) + "> inside <" + parent.name() + ">");
        out.push_back(child);
    }
    return out;
}

// Zero matches and several matches both throw, and so does any sibling element with another name,
// through elements.
pugi::xml_node only_child(const pugi::xml_node& parent, std::string_view name) {
    const auto found = elements(parent, name);
    if (found.size() != 1) throw Error("custom UI: <" + std::string(parent.name()) + "> needs one <" + std::string(name) + ">");
    return found.front();
}

// kinds is indexed by the enum value, so its order must follow ControlKind's declaration: button
// 0, menu 1, separator 2. Each level adds two spaces; dump starts controls at depth 2, so a menu
// item sits six spaces in. A separator prints no caption.
void dump_control(std::string& out, const RibbonControl& c, int depth) {
    static constexpr const char* kinds[] = {"button", "menu", "separator"};
    out.append(2 * depth, ' ');
    out += kinds[static_cast<int>(c.kind)];
    if (c.kind != ControlKind::separator) out += " \"" + c.label + '"';
    if (c.large) out += " large";
    if (!c.visible) out += " hidden";
    if (!c.on_action.empty()) out += " -> " + c.on_action;
    out += '\n';
    for (const RibbonControl& item : c.items) dump_control(out, item, depth + 1);
}

// Controls matching the rest of a path among `controls`, descending into
// menus, and also into menus whose own caption the path leaves out.
void match(const std::vector<RibbonControl>& controls, const std::vector<std::string>& path, std::size_t at,
           bool may_skip_menu, std::vector<const RibbonControl*>& found) {
    // Only find's first call passes may_skip_menu as true and every recursion passes false, so at
    // most one omitted menu is stepped through, and only at the group's top level. Hidden controls
    // match too, and every match is collected. Example: path "T/G/Open" in a group holding menu
    // "Step 1" with button "Open": "Step 1" is not "Open", so the menu is searched at the same
    // index and the button is found.
    for (const RibbonControl& c : controls) {
        if (c.kind == ControlKind::separator) continue;
        if (c.label == path[at]) {
            if (at + 1 == path.size())
                found.push_back(&c);
            else
                match(c.items, path, at + 1, false, found);
        } else if (may_skip_menu && c.kind == ControlKind::menu) {
            // A menu whose own label matches takes the branch above and is not also searched as a
            // skipped level.
            match(c.items, path, at, false, found);
        }
    }
}

}  // namespace

// Every slash starts a new part, so "a//b" gives a, "", b; a trailing slash gives a final empty
// part; an empty path gives one empty part. Parts are not trimmed.
std::vector<std::string> split_path(std::string_view path) {
    std::vector<std::string> parts;
    while (true) {
        const std::size_t slash = path.find('/');
        parts.emplace_back(path.substr(0, slash));
        if (slash == std::string_view::npos) return parts;
        path.remove_prefix(slash + 1);
    }
}

// pugixml's default parse options are used. Names are compared literally, so a prefixed root such
// as mso:customUI is rejected, and an empty document fails the same check. customUI must hold
// exactly one ribbon holding exactly one tabs. A group may hold any mix of supported controls. No
// observer is set here; the caller attaches one with on_change.
Ribbon Ribbon::parse(std::string_view custom_ui) {
    pugi::xml_document doc;
    const pugi::xml_parse_result ok = doc.load_buffer(custom_ui.data(), custom_ui.size());
    if (!ok) throw Error(std::string("custom UI: ") + ok.description());
    const pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "customUI") != 0) throw Error("custom UI: the root element is not <customUI>");
    Ribbon ribbon;
    const pugi::xml_node tabs = only_child(only_child(root, "ribbon"), "tabs");
    for (const pugi::xml_node& t : elements(tabs, "tab")) {
        RibbonTab tab{attr(t, "id"), attr(t, "label"), attr_bool(t, "visible"), {}};
        for (const pugi::xml_node& g : elements(t, "group")) {
            RibbonGroup group{attr(g, "id"), attr(g, "label"), attr_bool(g, "visible"), {}};
            for (const pugi::xml_node& c : g.children())
                if (c.type() == pugi::node_element) group.controls.push_back(parse_control(c, false));
            tab.groups.push_back(std::move(group));
        }
        ribbon.tabs_.push_back(std::move(tab));
    }
    return ribbon;
}

// Ids are not checked for uniqueness when parsing, so only the first group with that id, in tab
// order, is changed, and the observer then runs once. An unknown id throws without changing
// anything or notifying.
void Ribbon::set_group_label(std::string_view group_id, std::string label) {
    for (RibbonTab& tab : tabs_) {
        for (RibbonGroup& group : tab.groups) {
            if (group.id == group_id) {
                group.label = std::move(label);
                if (observer_) observer_();
                return;
            }
        }
    }
    throw Error("custom UI: no group with id " + std::string(group_id));
}

// A path with fewer than three parts returns empty without searching. Tabs and groups are matched
// by label, not id, and every matching tab and group is searched, so repeated captions can yield
// several results.
std::vector<const RibbonControl*> Ribbon::find(std::string_view path) const {
    const std::vector<std::string> parts = split_path(path);
    std::vector<const RibbonControl*> found;
    if (parts.size() >= 3)
        for (const RibbonTab& tab : tabs_)
            if (tab.label == parts[0])
                for (const RibbonGroup& group : tab.groups)
                    if (group.label == parts[1]) match(group.controls, parts, 2, true, found);
    return found;
}

// Tabs start at column 0 and groups two spaces in; only controls can show an onAction handler.
std::string Ribbon::dump() const {
    std::string out;
    for (const RibbonTab& tab : tabs_) {
        out += "tab \"" + tab.label + '"' + (tab.visible ? "" : " hidden") + '\n';
        for (const RibbonGroup& group : tab.groups) {
            out += "  group \"" + group.label + '"' + (group.visible ? "" : " hidden") + '\n';
            for (const RibbonControl& c : group.controls) dump_control(out, c, 2);
        }
    }
    return out;
}

}  // namespace com
