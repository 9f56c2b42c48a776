#pragma once
// An add-in's ribbon, from its custom-UI XML (the Office customUI schema,
// the subset add-ins use here):
//
//   <customUI><ribbon><tabs>
//     <tab id label [visible]>
//       <group id label [visible]>
//         <button id label [size="large"] [visible] [onAction] [imageMso]/>
//         <separator/>
//         <menu id label [size] [visible]> <button .../> <menuSeparator/> </menu>
//
// Captions keep their blanks exactly; imageMso and other presentation
// attributes are ignored. onAction names the add-in's handler that a click
// invokes. The add-in may change a group's caption while it runs.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "com/guid.h"

namespace com {

enum class ControlKind { button, menu, separator };

struct RibbonControl {
    ControlKind kind = ControlKind::button;
    std::string id;
    std::string label;
    std::string on_action;  // "" for a caption that does nothing
    bool visible = true;
    bool large = false;
    std::vector<RibbonControl> items;  // a menu's items
};

struct RibbonGroup {
    std::string id;
    std::string label;
    bool visible = true;
    std::vector<RibbonControl> controls;
};

struct RibbonTab {
    std::string id;
    std::string label;
    bool visible = true;
    std::vector<RibbonGroup> groups;
};

class Ribbon {
public:
    Ribbon() = default;
    // Throws com::Error for XML that is malformed or outside the subset.
    static Ribbon parse(std::string_view custom_ui);

    const std::vector<RibbonTab>& tabs() const { return tabs_; }

    // The caption of the group with that id; throws com::Error for an
    // unknown id. The host's observer shows the change at once.
    void set_group_label(std::string_view group_id, std::string label);
    void on_change(std::function<void()> observer) { observer_ = std::move(observer); }

    // The controls at a caption path "tab/group/control[/item]"; a menu's
    // level may be left out. The caller wants exactly one.
    std::vector<const RibbonControl*> find(std::string_view path) const;

    // One line per tab, group and control, indented by level:
    //   tab "余额表生成审计底稿"
    //     group "科目余额表生成审计底稿"
    //       menu "第一步 建立或    打开项目" large
    //         button "建立新项目" -> newdw
    // with "hidden" for hidden items.
    std::string dump() const;

private:
    std::vector<RibbonTab> tabs_;
    std::function<void()> observer_;
};

// Splits a caption path at "/".
std::vector<std::string> split_path(std::string_view path);

}  // namespace com
