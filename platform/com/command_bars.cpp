#include "com/command_bars.h"

#include "com/guid.h"
#include "com/ribbon.h"

#include <algorithm>

namespace com {
namespace {

void dump_control(std::string& out, const BarControl& c, int depth) {
    out.append(2 * depth, ' ');
    out += (c.popup ? "popup \"" : "button \"") + c.caption + '"';
    if (!c.visible) out += " hidden";
    if (!c.handler.empty()) out += " -> " + c.handler;
    out += '\n';
    for (const BarControl& item : c.controls) dump_control(out, item, depth + 1);
}

void match(const std::list<BarControl>& controls, const std::vector<std::string>& path, std::size_t at,
           std::vector<const BarControl*>& found) {
    for (const BarControl& c : controls) {
        if (c.caption != path[at]) continue;
        if (at + 1 == path.size())
            found.push_back(&c);
        else
            match(c.controls, path, at + 1, found);
    }
}

}  // namespace

BarControl& BarControls::add_popup(std::string caption) {
    BarControl& c = controls.emplace_back();
    c.popup = true;
    c.caption = std::move(caption);
    return c;
}

BarControl& BarControls::add_button(std::string caption, std::string handler) {
    BarControl& c = controls.emplace_back();
    c.caption = std::move(caption);
    c.handler = std::move(handler);
    return c;
}

bool CommandBar::for_host(std::string_view app) const {
    return hosts.empty() || std::find(hosts.begin(), hosts.end(), app) != hosts.end();
}

CommandBar& CommandBars::add(std::string name) {
    if (find(name)) throw Error("a command bar named " + name + " exists");
    CommandBar& bar = bars_.emplace_back();
    bar.name = std::move(name);
    return bar;
}

CommandBar* CommandBars::find(std::string_view name) {
    for (CommandBar& bar : bars_)
        if (bar.name == name) return &bar;
    return nullptr;
}

std::vector<const BarControl*> CommandBars::find_controls(std::string_view path) const {
    const std::vector<std::string> parts = split_path(path);
    std::vector<const BarControl*> found;
    if (parts.size() >= 2)
        for (const CommandBar& bar : bars_)
            if (bar.name == parts[0] && bar.for_host(kHostApp)) match(bar.controls, parts, 1, found);
    return found;
}

std::string CommandBars::dump() const {
    std::string out;
    for (const CommandBar& bar : bars_) {
        out += "bar \"" + bar.name + '"';
        if (!bar.hosts.empty()) {
            out += " hosts";
            for (const std::string& host : bar.hosts) out += " \"" + host + '"';
        }
        out += std::string(bar.visible ? "" : " hidden") + '\n';
        for (const BarControl& c : bar.controls) dump_control(out, c, 1);
    }
    return out;
}

}  // namespace com
