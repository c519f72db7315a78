/*
 * Pins how a text becomes a CSV cell: a semicolon, quote or line break brings outer quotes, with
 * inner quotes doubled, while commas and accented letters pass unchanged.
 */
#include <gtest/gtest.h>

#include "bem/csv.hpp"

namespace melvora::bem {
namespace {

TEST(CsvEscapeField, QuotesOnlyCellsThatWouldShiftOrBreakRows) {
    struct Case {
        const char* text;
        const char* cell;
    } cases[] = {
        {"", ""},
        {"Gare routière", "Gare routière"},
        {"a,b", "a,b"},
        {"a;b\"c", "\"a;b\"\"c\""},
        {"\"", "\"\"\"\""},
        {"ligne\nsuivante", "\"ligne\nsuivante\""},
        {"fin\r", "\"fin\r\""},
    };
    for (const auto& c : cases) EXPECT_EQ(csv_escape_field(c.text), c.cell) << c.text;
}

}  // namespace
}  // namespace melvora::bem
