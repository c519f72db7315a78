#include <gtest/gtest.h>

#include "text/trip_times.hpp"

#include <cmath>

namespace melvora::text {
namespace {

TEST(TripTimes, SignedNumbers) {
    EXPECT_EQ(with_sign(5), "+5");
    EXPECT_EQ(with_sign(0), "+0");
    EXPECT_EQ(with_sign(-10), "-10");
}

TEST(TripTimes, WholeAndDecimalReaders) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    for (const Case& c : {Case{" 42 ", 42}, Case{"+3", 3}, Case{"-7", -7}, Case{"", std::nullopt},
                          Case{"+", std::nullopt}, Case{"++1", std::nullopt}, Case{"+-1", std::nullopt},
                          Case{"7.5", std::nullopt}, Case{"2147483648", std::nullopt},
                          Case{"-2147483648", INT32_MIN}})
        EXPECT_EQ(parse_trimmed_i32(c.text), c.value) << c.text;
    EXPECT_EQ(parse_trimmed_f64(" 1.45 "), 1.45);
    EXPECT_FALSE(parse_trimmed_f64("inf"));
    EXPECT_FALSE(parse_trimmed_f64("nan"));
    EXPECT_FALSE(parse_trimmed_f64("1e999"));
    EXPECT_FALSE(parse_trimmed_f64("1,5"));
}

TEST(TripTimes, RunningTimesScaledToWholeMinutes) {
    // Runs of 10 min and 1 min with a 2-minute dwell at the middle stop.
    const std::vector<std::int32_t> arr{0, 600, 780};
    const std::vector<std::int32_t> dep{0, 720, 780};
    auto [a, d] = scale_trip_running_times(arr, dep, 115);
    EXPECT_EQ(a, (std::vector<std::int32_t>{0, 720, 900}));  // 11.5 -> 12 min, 1.15 -> 1 min
    EXPECT_EQ(d, (std::vector<std::int32_t>{0, 840, 900}));
    // Halves go up in whole numbers: 45 min at 70 % is 31.5 min, so 32 (not 31 from 0.7 in binary).
    std::tie(a, d) = scale_trip_running_times({0, 2700}, {0, 2700}, 70);
    EXPECT_EQ(a[1], 32 * 60);
    // Clamped to 50 %: a one-minute run stays one minute, never zero.
    std::tie(a, d) = scale_trip_running_times({0, 60}, {0, 60}, 10);
    EXPECT_EQ(a, (std::vector<std::int32_t>{0, 60}));
    // Empty input comes back unchanged; lists are cut to the shorter one.
    std::tie(a, d) = scale_trip_running_times({}, {0, 600}, 120);
    EXPECT_EQ(d, (std::vector<std::int32_t>{0, 600}));
    std::tie(a, d) = scale_trip_running_times({0, 600, 1200}, {0, 600}, 100);
    EXPECT_EQ(a.size(), 2u);
}

}  // namespace
}  // namespace melvora::text
