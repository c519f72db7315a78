#pragma once
/// Calendar texts of the regime and generator forms: weekday sets, departure lists and the
/// French public and school holidays.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/dates.hpp"

namespace melvora::text {

/// Seven weekday flags, Monday first.
using WeekdayFlags = std::array<bool, 7>;

/// The eleven French public holidays of the year, ascending; a date falling twice is listed twice.
[[nodiscard]] std::vector<Date> french_public_holidays(std::int32_t year);

/// The days of a `DaySet` text; the words compare exactly, letter case included.
[[nodiscard]] WeekdayFlags parse_day_set(std::string_view text);
/// "MondayToFriday", "All", "None" or the English names of the days joined by ", ".
[[nodiscard]] std::string format_day_set(const WeekdayFlags& days);

/// The times of the text in typed order; items cut at ",", ";" and white space. An item that is
/// not a time is skipped and, when `skipped` is given, added to it as typed.
[[nodiscard]] std::vector<std::int32_t> parse_departure_list(std::string_view text,
                                                             std::vector<std::string>* skipped = nullptr);

/// A holiday period, first and last day included.
using DatePeriod = std::pair<Date, Date>;
/// The five school-holiday periods (autumn, Christmas, winter, spring, summer) of the school year
/// starting in September of `school_year`; 'A' or 'a' is zone A, 'B' or 'b' zone B, anything else C.
[[nodiscard]] std::vector<DatePeriod> french_school_holidays(char zone, std::int32_t school_year);
/// Every day of those periods whose weekday is set in `mask`, ascending and without repeats.
[[nodiscard]] std::vector<Date> school_holiday_days(char zone, std::int32_t school_year, const WeekdayFlags& mask);

/// The school year of a day: its year from September on, else the year before.
[[nodiscard]] std::int32_t school_year_of(const Date& d);

}  // namespace melvora::text
