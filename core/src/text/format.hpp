#pragma once
/// Times of day, durations, dates and euro amounts as French text; locale-independent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/dates.hpp"

namespace melvora::text {

/// "7:05", "07h05", "7.05", "25:30:10" → seconds from midnight; hours up to 48.
std::optional<std::int32_t> parse_time_of_day(std::string_view text);
/// "HH:MM" (hours not reduced modulo 24), "-" before a negative time; seconds dropped.
std::string format_hhmm(std::int32_t seconds);
/// "45 min", "2h", "1h05".
std::string format_duration_hm(std::int32_t seconds);
/// "1 234 567,89 €" with narrow no-break spaces between groups.
std::string format_euros(double amount);
/// Decimal digits grouped by three with U+202F.
std::string group_thousands(std::uint64_t n);
/// "lun. 05 janv. 2026".
std::string format_date_short_fr(const Date& d);
/// "05/01/2026".
std::string format_date_dmy(const Date& d);
/// "%Y-%m-%d", then "%d/%m/%Y"; the whole text (trimmed) must match an existing date.
std::optional<Date> parse_date(std::string_view text);
/// "01/01/2026-31/01/2026, 05/02/2026-05/02/2026".
std::string format_date_ranges(const std::vector<std::pair<Date, Date>>& ranges);

/// Monday = 0 … Sunday = 6.
int weekday_index(const Date& d);

}  // namespace melvora::text
