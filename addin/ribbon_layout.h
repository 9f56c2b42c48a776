#pragma once
// The add-in's two places for its commands, as tables: the ribbon tab
// "余额表生成审计底稿" with its four groups and the command bar "Custom 1".
// Captions keep their blanks; a control without a handler is a caption
// that does nothing when clicked.

#include <string>
#include <string_view>
#include <vector>

namespace com {
class CommandBars;
struct CommandBar;
}  // namespace com

namespace addin {

enum class ControlKind { button, menu, item };

// One ribbon control; a menu's items follow it in the table as `item` rows.
struct RibbonRow {
    ControlKind kind;
    std::string_view caption;
    std::string_view handler;
    bool hidden = false;
    bool large = false;
};

struct RibbonGroupTable {
    std::string_view id;
    std::string_view caption;  // the design caption
    std::vector<RibbonRow> rows;
};

inline constexpr std::string_view kTabId = "adxRibbonTab1";
inline constexpr std::string_view kTabCaption = "余额表生成审计底稿";
// The first group: its caption names the current project's audited unit.
inline constexpr std::string_view kFirstGroupId = "adxRibbonTab1Group1";

const std::vector<RibbonGroupTable>& ribbon_groups();

// The ribbon description handed to the host (custom-UI XML).
std::string ribbon_xml();

struct BarItem {
    std::string_view caption;
    std::string_view handler;
};

inline constexpr std::string_view kBarName = "Custom 1";
inline constexpr std::string_view kBarPopup = "科目余额表生成审计工作底稿";

const std::vector<BarItem>& bar_items();

// Adds the command bar with its pop-up and items, for the spreadsheet host
// only and visible (its design state), and returns it.
com::CommandBar& add_command_bar(com::CommandBars& bars);

}  // namespace addin
