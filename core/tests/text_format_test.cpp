// French text of times, durations, dates and amounts.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "text/format.hpp"

using melvora::Date;
using namespace melvora::text;

namespace {

// The narrow no-break space looks like a plain space in an editor, so expected amounts are built
// from this named constant.
const std::string text_format_nnbsp = "\u202F";

TEST(TextFormat, ParseTimeOfDay) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> seconds;
    };
    // Hours run to 48 and are not wrapped at midnight: 25:30 gives 25 * 3600 + 30 * 60 = 91800,
    // and 48:59:59 is the last value accepted. Unicode blanks around the text are dropped, but
    // blanks inside it are refused. One sign per field passes: "-0:30" gives 1800 because minus
    // zero hours is zero, while "-1:00" is refused.
    const Case cases[] = {
        {"7:05", 25500}, {"07h05", 25500}, {"7H05", 25500}, {"7.05", 25500}, {"25:30", 91800},
        {"48:59:59", 176399}, {"49:00", std::nullopt}, {"8:60", std::nullopt}, {"8h", std::nullopt},
        {"0800", std::nullopt}, {"8:00:00:00", std::nullopt}, {"8 : 00", std::nullopt}, {"", std::nullopt},
        {"  8:00\n", 28800}, {"\u00a08:00", 28800}, {"+8:00", 28800}, {"-0:30", 1800}, {"-1:00", std::nullopt},
        {"8:+5", 28800 + 300}, {"++8:00", std::nullopt}, {"99999999999:00", std::nullopt}, {"8:0x", std::nullopt},
        {"\u202F8:00\u3000", 28800}, {"\t8:00:30\r\n", 28830}, {"8:00:60", std::nullopt}, {"8:", std::nullopt},
        {":30", std::nullopt}, {"8:-0", 28800}, {"8h05m", std::nullopt}, {"25h30", 91800},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_time_of_day(c.text), c.seconds) << c.text;
}

TEST(TextFormat, TimesAndDurations) {
    // Seconds are cut toward zero, so -90 gives one minute with a minus sign. The smallest int32
    // has no positive counterpart in that type, so its magnitude needs a wider or unsigned one.
    const std::pair<std::int32_t, const char*> times[] = {
        {0, "00:00"}, {91800, "25:30"}, {59, "00:00"}, {-90, "-00:01"}, {360000, "100:00"},
        {std::numeric_limits<std::int32_t>::min(), "-596523:14"},
    };
    for (const auto& [s, text] : times) EXPECT_EQ(format_hhmm(s), text) << s;
    // Below one hour the text is in minutes; from one hour on, zero minutes are left out and
    // others take two digits, so 3900 gives 1h05.
    const std::pair<std::int32_t, const char*> durations[] = {
        {0, "0 min"}, {2700, "45 min"}, {3600, "1h"}, {3659, "1h"}, {5400, "1h30"}, {36300, "10h05"}, {-1800, "-30 min"},
        {7200, "2h"}, {3900, "1h05"}, {59, "0 min"}, {-3900, "-1h05"}, {-7200, "-2h"},
    };
    for (const auto& [s, text] : durations) EXPECT_EQ(format_duration_hm(s), text) << s;
}

TEST(TextFormat, Euros) {
    EXPECT_EQ(format_euros(1234567.891), "1" + text_format_nnbsp + "234" + text_format_nnbsp + "567,89 €");
    EXPECT_EQ(format_euros(0), "0,00 €");
    EXPECT_EQ(format_euros(-2.5), "-2,50 €");
    // The amount rounds to zero cents but keeps its sign.
    EXPECT_EQ(format_euros(-0.001), "-0,00 €");
    EXPECT_EQ(format_euros(std::nan("")), "0,00 €");
    EXPECT_EQ(format_euros(1000), "1" + text_format_nnbsp + "000,00 €");
    // Half a cent rounds up, away from zero.
    EXPECT_EQ(format_euros(0.005), "0,01 €");
    // Huge amounts saturate at the largest uint64 count of cents, 18446744073709551615, whose last
    // two digits are the 15 after the comma.
    EXPECT_EQ(format_euros(1e300), group_thousands(std::numeric_limits<std::uint64_t>::max() / 100) + ",15 €");
    EXPECT_EQ(group_thousands(999), "999");
    EXPECT_EQ(group_thousands(1234567), "1" + text_format_nnbsp + "234" + text_format_nnbsp + "567");
    EXPECT_EQ(group_thousands(0), "0");
}

TEST(TextFormat, Dates) {
    EXPECT_EQ(format_date_short_fr(Date{2026, 1, 5}), "lun. 05 janv. 2026");
    EXPECT_EQ(format_date_short_fr(Date{2026, 8, 16}), "dim. 16 août 2026");
    // One day of each weekday and of a few months.
    const std::pair<Date, const char*> days[] = {
        {Date{2026, 1, 6}, "mar. 06 janv. 2026"}, {Date{2026, 2, 4}, "mer. 04 févr. 2026"},
        {Date{2026, 3, 5}, "jeu. 05 mars 2026"},  {Date{2026, 5, 1}, "ven. 01 mai 2026"},
        {Date{2026, 6, 6}, "sam. 06 juin 2026"},  {Date{2025, 12, 31}, "mer. 31 déc. 2025"},
        {Date{1969, 12, 31}, "mer. 31 déc. 1969"},
    };
    // 31/12/1969 is day -1 counted from 1970-01-01, so a weekday worked out from that count must
    // cope with negative numbers.
    for (const auto& [d, text] : days) EXPECT_EQ(format_date_short_fr(d), text);
    // Day and month are padded to two digits, the year is not.
    EXPECT_EQ(format_date_dmy(Date{987, 3, 9}), "09/03/987");
    EXPECT_EQ(melvora::text::parse_date("2026-01-05"), melvora::text::parse_date("05/01/2026"));
    EXPECT_EQ(melvora::text::parse_date("2024-02-29"), (Date{2024, 2, 29}));
    EXPECT_EQ(melvora::text::parse_date("2025-02-29"), std::nullopt);
    EXPECT_EQ(melvora::text::parse_date("05/01/2026/"), std::nullopt);
    EXPECT_EQ(melvora::text::parse_date(""), std::nullopt);
    EXPECT_EQ(format_date_dmy(Date{2026, 1, 5}), "05/01/2026");
    EXPECT_EQ(melvora::text::parse_date("2026-01-05"), (Date{2026, 1, 5}));
    EXPECT_EQ(melvora::text::parse_date(" 05/01/2026 "), (Date{2026, 1, 5}));
    EXPECT_EQ(melvora::text::parse_date("5/1/2026"), (Date{2026, 1, 5}));
    EXPECT_EQ(melvora::text::parse_date("31/02/2026"), std::nullopt);
    EXPECT_EQ(melvora::text::parse_date("2026-01-05 x"), std::nullopt);
    EXPECT_EQ(melvora::text::parse_date("   "), std::nullopt);
    // A single day is still written with both ends, unlike in format_date_list.
    EXPECT_EQ(format_date_ranges({{Date{2026, 1, 1}, Date{2026, 1, 31}}, {Date{2026, 2, 5}, Date{2026, 2, 5}}}),
              "01/01/2026-31/01/2026, 05/02/2026-05/02/2026");
    EXPECT_EQ(format_date_ranges({}), "");
}

}  // namespace
