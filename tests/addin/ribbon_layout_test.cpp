// The handler names are the contract between the ribbon's XML, the command
// bar and the add-in: every name a control carries has a handler, and every
// handler is named by a control or is one of those the add-in keeps with
// no control.

#include "addin/commands.h"
#include "addin/ribbon_layout.h"

#include <gmock/gmock.h>

#include <regex>
#include <set>
#include <string>

namespace {

// The published handlers that no control uses.
const std::set<std::string> kUnattached = {
    "adxRibbonTab1Controls0Controls0Controls0Click",
    "adxRibbonTab1Controls0Controls5Click",
    "adxRibbonTab1Controls0Controls1Click",
    "adxRibbonTab1Controls1Controls2Click",
};

std::set<std::string> handlers() {
    std::set<std::string> names;
    for (const addin::Command& command : addin::commands()) names.emplace(command.name);
    return names;
}

// What the controls name: every onAction of the ribbon's XML and every
// command-bar item's handler.
std::set<std::string> named_by_controls() {
    std::set<std::string> names;
    const std::string xml = addin::ribbon_xml();
    const std::regex on_action("onAction=\"([^\"]*)\"");
    for (auto m = std::sregex_iterator(xml.begin(), xml.end(), on_action); m != std::sregex_iterator(); ++m)
        names.insert((*m)[1].str());
    for (const addin::BarItem& item : addin::bar_items())
        if (!item.handler.empty()) names.emplace(item.handler);
    return names;
}

TEST(RibbonHandlers, EveryControlNamesAHandlerAndEveryHandlerIsNamed) {
    const std::set<std::string> known = handlers();
    const std::set<std::string> named = named_by_controls();
    ASSERT_FALSE(named.empty());
    for (const std::string& name : named) EXPECT_TRUE(known.count(name)) << "no handler: " << name;
    for (const std::string& name : known)
        EXPECT_TRUE(named.count(name) || kUnattached.count(name)) << "named by no control: " << name;
    for (const std::string& name : kUnattached) {
        EXPECT_TRUE(known.count(name)) << "no handler: " << name;
        EXPECT_FALSE(named.count(name)) << "named by a control: " << name;
    }
}

}  // namespace
