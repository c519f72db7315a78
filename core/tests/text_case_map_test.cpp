/*
 * Checks that lower_case and upper_case undo each other on accented French text, ligatures and
 * ASCII.
 */
#include <gtest/gtest.h>

#include "text/case_map.hpp"

namespace melvora::text {
namespace {

TEST(CaseMap, FrenchTextBothWays) {
    struct Case {
        const char* upper;
        const char* lower;
    };
    const Case cases[] = {
        {"ÉLÉPHANT À L'ŒIL", "éléphant à l'œil"},
        {"ÇA ÊTRE NOËL ÆGIR Ÿ", "ça être noël ægir ÿ"},
        {"MELVORA-INSTALLATION.EXE", "melvora-installation.exe"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lower_case(c.upper), c.lower) << c.upper;
        EXPECT_EQ(upper_case(c.lower), c.upper) << c.lower;
    }
}

TEST(CaseMap, InvalidBytesBecomeReplacementCharacters) {
    // The literal is split because a hex escape would take the following B as another digit.
    EXPECT_EQ(lower_case("A\xFF" "B"), "a\xEF\xBF\xBD" "b");
}

}  // namespace
}  // namespace melvora::text
