// Calendar texts of the regime and generator forms.

#include <gtest/gtest.h>

#include "text/date_list.hpp"
#include "text/format.hpp"
#include "text/service_calendar.hpp"
#include "text/trip_times.hpp"

using melvora::Date;
using namespace melvora::text;

namespace {

// Turns dates into day/month/year text, so that expected lists can be written as strings.
std::vector<std::string> dmy(const std::vector<Date>& days) {
    std::vector<std::string> out;
    for (const Date& d : days) out.push_back(format_date_dmy(d));
    return out;
}

// Index 0 is Monday and index 6 is Sunday, the same order as weekday_index.
constexpr WeekdayFlags kMonFri{true, true, true, true, true, false, false};

TEST(PublicHolidays, ElevenDatesSortedAndTwiceWhenAscensionIsMayDay) {
    EXPECT_EQ(dmy(french_public_holidays(2026)),
              (std::vector<std::string>{"01/01/2026", "06/04/2026", "01/05/2026", "08/05/2026", "14/05/2026",
                                        "25/05/2026", "14/07/2026", "15/08/2026", "01/11/2026", "11/11/2026",
                                        "25/12/2026"}));
    // Easter 2008 is 23 March, and Ascension, 39 days later, falls on 1 May. The date stays in the
    // list twice, which keeps eleven entries and leaves Whit Monday at index 5; a caller counting
    // distinct days must allow for that.
    const auto y2008 = dmy(french_public_holidays(2008));
    ASSERT_EQ(y2008.size(), 11u);
    EXPECT_EQ(std::count(y2008.begin(), y2008.end(), "01/05/2008"), 2);
    EXPECT_EQ(y2008[1], "24/03/2008");  // Easter Monday
    EXPECT_EQ(y2008[5], "12/05/2008");  // Whit Monday
}

TEST(DaySet, ParsesExactWordsAndFormatsShortForms) {
    struct Case {
        const char* text;
        WeekdayFlags days;
    } cases[] = {
        {"MondayToFriday", kMonFri},
        {" All ", {true, true, true, true, true, true, true}},
        {"all", {}},
        {"None", {}},
        {"", {}},
        {"Saturday, sunday", {false, false, false, false, false, true, false}},
        {"MondayToFriday, Saturday", {true, true, true, true, true, true, false}},
        {"None, Monday", {true, false, false, false, false, false, false}},
        {"Tuesday,,Friday", {false, true, false, false, true, false, false}},
    };
    // Words match by exact case: "all" sets nothing, and "sunday" is dropped while the Saturday
    // beside it is kept. The days of the items add up, so "None, Monday" is Monday, and empty
    // items change nothing.
    for (const auto& c : cases) EXPECT_EQ(parse_day_set(c.text), c.days) << c.text;

    EXPECT_EQ(format_day_set(kMonFri), "MondayToFriday");
    EXPECT_EQ(format_day_set({true, true, true, true, true, true, true}), "All");
    EXPECT_EQ(format_day_set({}), "None");
    EXPECT_EQ(format_day_set({false, false, false, false, false, true, true}), "Saturday, Sunday");
    // The short form is used only for exactly Monday to Friday; one more day and the days are
    // written one by one.
    EXPECT_EQ(format_day_set({true, true, true, true, true, true, false}),
              "Monday, Tuesday, Wednesday, Thursday, Friday, Saturday");
    // Every combination reads back to itself.
    for (int mask = 0; mask < 128; ++mask) {
        // Bit k of the mask is day k, so 31 is Monday to Friday, 0 is None and 127 is All; the 128
        // masks cover the seven flags completely.
        WeekdayFlags d{};
        for (int k = 0; k < 7; ++k) d[k] = (mask >> k) & 1;
        EXPECT_EQ(parse_day_set(format_day_set(d)), d) << mask;
    }
}

TEST(DateList, RangesAndTheirLimits) {
    // Both ends count: 13 days from 19 to 31 October plus 2 in November.
    EXPECT_EQ(parse_date_list("19/10/2026-02/11/2026").size(), 15u);
    EXPECT_EQ(parse_date_list("19/10/2026..02/11/2026").size(), 15u);
    // ISO dates contain the hyphen that also joins a range, so two of them joined by it are
    // refused, though a single one reads.
    EXPECT_TRUE(parse_date_list("2026-10-19-2026-11-02").empty());
    EXPECT_EQ(dmy(parse_date_list("2026-10-19")), (std::vector<std::string>{"19/10/2026"}));
    EXPECT_TRUE(parse_date_list("02/11/2026-19/10/2026").empty());
    EXPECT_EQ(parse_date_list("19/10/2026-19/10/2026").size(), 1u);
    EXPECT_TRUE(parse_date_list("31/02/2026").empty());
    // A space does not separate dates here, unlike in parse_departure_list.
    EXPECT_TRUE(parse_date_list("01/11/2026 11/11/2026").empty());
    // A range keeps its length, however long.
    const auto years = parse_date_list("01/01/2026-31/12/2028");
    // 365 + 365 + 366 days, 2028 being a leap year.
    ASSERT_EQ(years.size(), 1096u);
    EXPECT_EQ(format_date_dmy(years.back()), "31/12/2028");
    // Beyond every day of ten thousand years, an item is refused, not cut; overlaps count once.
    std::vector<std::string> skipped;
    EXPECT_EQ(parse_date_list("01/01/2000..31/12/99999, 05/01/2026", &skipped).size(), 1u);
    EXPECT_EQ(skipped, (std::vector<std::string>{"01/01/2000..31/12/99999"}));
    // Emptied so that the item named by the first call cannot count in the next check.
    skipped.clear();
    // The limit bears on the whole list: 6000 years are held, and the 5001 of the second item
    // would pass ten thousand. The third lies inside the first, adds no day and is accepted.
    const auto ages = parse_date_list("01/01/0001..31/12/6000, 01/01/7000..31/12/12000, 01/01/1000..31/12/2000", &skipped);
    EXPECT_EQ(skipped, (std::vector<std::string>{"01/01/7000..31/12/12000"}));
    EXPECT_EQ(format_date_dmy(ages.back()), "31/12/6000");
    // Days come out sorted and without duplicates, whichever separator was typed.
    EXPECT_EQ(dmy(parse_date_list("05/01/2026; 01/01/2026\r\n02/01/2026, 05/01/2026")),
              (std::vector<std::string>{"01/01/2026", "02/01/2026", "05/01/2026"}));
}

// A bound on the days a list holds skips the item taking it beyond, before its days are made.
TEST(DateList, ABoundSkipsTheItemThatPassesIt) {
    struct Case {
        const char* text;
        std::size_t days;
        std::vector<std::string> skipped;
        std::size_t too_long;
    };
    // The bound used below is 3660 days. 2026 to 2036 makes 4018 days and is refused whole; 2026
    // to 2031 makes 2191 and fits, but adding the 1827 days of 2032 to 2036 would pass it. In the
    // last case the two lengths sum to 3866, so only counting distinct days lets the second item
    // through.
    const Case cases[] = {
        {"01/01/2026-31/12/2026", 365, {}, 0},
        {"01/01/2026-31/12/2036", 0, {"01/01/2026-31/12/2036"}, 1},
        {"01/01/2026-31/12/2031, demain, 01/01/2032-31/12/2036", 2191, {"demain", "01/01/2032-31/12/2036"}, 1},
        // Overlaps count once.
        {"01/01/2026-31/12/2031, 01/06/2026-31/12/2030", 2191, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const DateListRead read = read_date_list(c.text, 3660);
        EXPECT_EQ(read.days.size(), c.days);
        EXPECT_EQ(read.skipped, c.skipped);
        // An unreadable item such as "demain" is named in skipped but not counted here.
        EXPECT_EQ(read.too_long, c.too_long);
    }
}

TEST(DateList, FormatReadsBack) {
    // Input may be unsorted and hold duplicates; consecutive days join into a range and a lone day
    // is written once.
    EXPECT_EQ(format_date_list({Date{2026, 1, 5}, Date{2026, 1, 1}, Date{2026, 1, 2}, Date{2026, 1, 3}, Date{2026, 1, 5}}),
              "01/01/2026-03/01/2026, 05/01/2026");
    EXPECT_EQ(format_date_list({Date{2026, 12, 31}, Date{2027, 1, 1}}), "31/12/2026-01/01/2027");
    // Leaving out weekends cuts the holidays into many short runs, a harder round trip than one
    // range.
    const std::vector<Date> days = school_holiday_days('B', 2026, kMonFri);
    EXPECT_EQ(parse_date_list(format_date_list(days)), days);
    std::vector<Date> run;
    // 365 days in 2026 and 135 in 2027 end the run on 15 May.
    for (std::int64_t d = Date{2026, 1, 1}.days_since_epoch(); run.size() < 500; ++d) run.push_back(Date::from_days_since_epoch(d));
    EXPECT_EQ(format_date_list(run), "01/01/2026-15/05/2027");
    const auto back = parse_date_list(format_date_list(run));
    EXPECT_EQ(back.size(), 500u);
    EXPECT_TRUE(back == run);
}

TEST(DepartureList, TypedOrderDuplicatesKeptAndEachUnreadableItemNamed) {
    struct Case {
        const char* text;
        std::vector<std::int32_t> times;
        std::vector<std::string> skipped;
    } cases[] = {
        {"06:20 07:00;07:45,,06:20", {22800, 25200, 27900, 22800}, {}},
        {"8h00\u00a0x, 9:00\u202f10:00\n", {28800, 32400, 36000}, {"x"}},
        {"abc, 25", {}, {"abc", "25"}},
        {"07:00, 7h3O ;; 25:61", {25200}, {"7h3O", "25:61"}},
        {" \u00a0, ;", {}, {}},
        {"", {}, {}},
    };
    // Order and repeats are kept, unlike in parse_date_list. Blanks separate items, no-break ones
    // included, so "x" after one is an item of its own. The list of skipped items is optional, and
    // leaving it out must not change the times.
    for (const auto& c : cases) {
        std::vector<std::string> skipped;
        EXPECT_EQ(parse_departure_list(c.text, &skipped), c.times) << c.text;
        EXPECT_EQ(skipped, c.skipped) << c.text;
        EXPECT_EQ(parse_departure_list(c.text), c.times) << c.text;
    }
}

TEST(SchoolHolidays, FixedYearsAndTheRule) {
    auto periods = [](char zone, std::int32_t year) {
        std::vector<std::string> out;
        for (const auto& [a, b] : french_school_holidays(zone, year))
            out.push_back(format_date_dmy(a) + "-" + format_date_dmy(b));
        return out;
    };
    // The year given is the one in which the school year starts, so 2026 runs from October 2026 to
    // August 2027.
    EXPECT_EQ(periods('A', 2026), (std::vector<std::string>{"17/10/2026-01/11/2026", "19/12/2026-03/01/2027",
                                                             "13/02/2027-28/02/2027", "10/04/2027-25/04/2027",
                                                             "03/07/2027-31/08/2027"}));
    EXPECT_EQ(periods('b', 2027)[2], "26/02/2028-12/03/2028");
    EXPECT_EQ(periods('C', 2025)[3], "18/04/2026-03/05/2026");
    // A zone letter other than A, B or C, here Z, is read as C, and case does not matter.
    EXPECT_EQ(periods('Z', 2025), periods('c', 2025));
    EXPECT_EQ(periods('B', 2028), (std::vector<std::string>{"19/10/2028-02/11/2028", "20/12/2028-03/01/2029",
                                                             "17/02/2029-04/03/2029", "13/04/2029-28/04/2029",
                                                             "05/07/2029-31/08/2029"}));
    const auto weekends = school_holiday_days('A', 2026, {false, false, false, false, false, true, true});
    // Indexes 5 and 6 are Saturday and Sunday.
    for (const Date& d : weekends) EXPECT_GE(weekday_index(d), 5);
    EXPECT_EQ(weekends.front(), (Date{2026, 10, 17}));
    EXPECT_TRUE(school_holiday_days('A', 2026, {}).empty());
    // March belongs to the school year begun the autumn before, while 1 September already opens a
    // new one.
    EXPECT_EQ(school_year_of(Date{2027, 3, 15}), 2026);
    EXPECT_EQ(school_year_of(Date{2026, 9, 1}), 2026);
}

TEST(CadenceSlices, ReadsBandsAndNamesEachPieceThatIsNotOne) {
    struct Case {
        const char* text;
        // A slice holds start, end and interval in seconds, then the percentage: 15 minutes become
        // 900. A readable factor out of range is clamped to 50 or 250 rather than refused, so 300
        // % gives 250 and 10 % gives 50.
        std::vector<CadenceSlice> slices;
    } read[] = {
        {"07:00-09:00=15@115%, 09:00-16:30=30@100%, 16:30-19:30=15@120%",
         {{25200, 32400, 900, 115}, {32400, 59400, 1800, 100}, {59400, 70200, 900, 120}}},
        {"09:00-16:30=30", {{32400, 59400, 1800, 100}}},
        {"07:00 - 09:00 = 20 @ 300 %", {{25200, 32400, 1200, 250}}},
        {"07:00-09:00=20@10%", {{25200, 32400, 1200, 50}}},
        // An empty factor is the blank one: 100 %.
        {"07:00-09:00=20@", {{25200, 32400, 1200, 100}}},
        {"07:00-09:00=20@ %", {{25200, 32400, 1200, 100}}},
        {"\u00a0;\n, ", {}},
        {"", {}},
    };
    for (const auto& c : read) {
        std::vector<std::string> skipped;
        EXPECT_EQ(parse_cadence_slices(c.text, &skipped), c.slices) << c.text;
        EXPECT_TRUE(skipped.empty()) << c.text;
    }
    // A factor that does not read no longer passes for 100 %: the piece is dropped and named.
    for (const char* bad : {"6:00-7:00=0", "9:00-8:00=10", "07:00-09:00=abc", "07:00=15", "7h-9h=10",
                            "07:00-09:00=20@abc", "07:00-09:00=20@1O%", "07:00-09:00=99999999999"}) {
        std::vector<std::string> skipped;
        EXPECT_TRUE(parse_cadence_slices(bad, &skipped).empty()) << bad;
        // The piece is named as typed, whether its interval is zero or too large, its end precedes
        // its start, or its hours lack minutes.
        EXPECT_EQ(skipped, std::vector<std::string>{bad});
    }
    std::vector<std::string> skipped;
    // A bad piece does not stop the reading: its neighbours are kept, and it is named without the
    // blanks around it.
    EXPECT_EQ(parse_cadence_slices(" 07:00-09:00=15 ;  9h-10h=x \n 10:00-11:00=20@120%", &skipped),
              (std::vector<CadenceSlice>{{25200, 32400, 900, 100}, {36000, 39600, 1200, 120}}));
    EXPECT_EQ(skipped, std::vector<std::string>{"9h-10h=x"});
}

TEST(RunningTimes, ScaledToWholeMinutes) {
    // 90 s becomes 120 s at 100 %; the dwell of 30 s stays.
    auto [arr, dep] = scale_trip_running_times({0, 90, 300}, {0, 120, 300}, 100);
    // The second leg of 180 s is already whole minutes; it starts from the new departure at 150,
    // hence 330.
    EXPECT_EQ(arr, (std::vector<std::int32_t>{0, 120, 330}));
    EXPECT_EQ(dep, (std::vector<std::int32_t>{0, 150, 330}));
    // Rounding goes to the nearest minute, and 89 s is just under the half.
    EXPECT_EQ(scale_trip_running_times({0, 89}, {0, 89}, 100).first[1], 60);
    // At 50 % the leg is 10 s, which would round to nothing; a leg that takes time keeps at least
    // one minute.
    EXPECT_EQ(scale_trip_running_times({0, 20}, {0, 20}, 50).first[1], 60);
    // A leg of zero seconds stays at zero and does not get that minimum.
    EXPECT_EQ(scale_trip_running_times({0, 0}, {0, 0}, 50).first[1], 0);
}

}  // namespace
