#pragma once
// Command bars an add-in builds through the host: bars hold pop-up menus
// and buttons; a button names the add-in handler a click invokes (or none:
// a caption that does nothing). The host shows every visible bar as a
// toolbar and rebuilds it after each call into the add-in.

#include <deque>
#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace com {

// The application the host stands in for: add-ins name it in their add-in
// key and in a command bar's host list.
inline constexpr std::string_view kHostApp = "Excel";

struct BarControl;

// The controls of a bar or a pop-up, in order; references stay valid.
struct BarControls {
    std::list<BarControl> controls;

    BarControl& add_popup(std::string caption);
    BarControl& add_button(std::string caption, std::string handler = {});
};

struct BarControl : BarControls {
    bool popup = false;
    std::string caption;
    std::string handler;
    bool visible = true;
};

struct CommandBar : BarControls {
    std::string name;
    bool visible = true;
    // The host applications that show the bar; empty: every one.
    std::vector<std::string> hosts;

    bool for_host(std::string_view app) const;
};

class CommandBars {
public:
    // A new bar; a name already taken throws com::Error.
    CommandBar& add(std::string name);
    CommandBar* find(std::string_view name);
    const std::deque<CommandBar>& bars() const { return bars_; }
    bool empty() const { return bars_.empty(); }

    // The buttons at a caption path "bar/pop-up/.../button" of the bars
    // this host shows.
    std::vector<const BarControl*> find_controls(std::string_view path) const;

    // One line per bar and control, indented by level (a bar's host list
    // after its name):
    //   bar "Custom 1" hosts "Excel"
    //     popup "科目余额表生成审计工作底稿"
    //       button "    建立新审计项目" -> handler
    std::string dump() const;

private:
    std::deque<CommandBar> bars_;
};

}  // namespace com
