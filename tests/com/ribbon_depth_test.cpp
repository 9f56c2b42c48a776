// Custom UI nested far deeper than its grammar allows (menus hold buttons,
// never menus) is refused at the first level too deep: the walk over it
// goes no deeper than the grammar, however deep the text.

#include "../support/nesting.h"
#include "com/ribbon.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test_support::nested;


TEST(ComRibbon, CustomUINestedDeepIsRefusedWithoutWalkingItsDepth) {
    const std::string around = "<customUI><ribbon><tabs><tab id=\"t\" label=\"t\"><group id=\"g\" label=\"g\">";
    const std::string after = "</group></tab></tabs></ribbon></customUI>";
    for (const std::string& inside : {nested("<menu id=\"m\" label=\"m\">", "</menu>", 100000),
                                      nested("<box>", "</box>", 100000)})
        EXPECT_THROW(com::Ribbon::parse(around + inside + after), com::Error);
}

}  // namespace
