#pragma once
/// Calendar dates and UTC instants: the text forms the server uses and the local date.

#include <compare>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace melvora {

/// A calendar date without time or zone.
struct Date {
    std::int32_t year = 1970;
    std::uint8_t month = 1;
    std::uint8_t day = 1;

    /// Days since 1970-01-01 (negative before).
    std::int64_t days_since_epoch() const;
    static Date from_days_since_epoch(std::int64_t days);
    /// The date if it exists in the proleptic Gregorian calendar.
    static std::optional<Date> from_ymd(std::int64_t year, std::int64_t month, std::int64_t day);
    /// "%Y-%m-%d": four digits of year (a sign and more outside 0..9999), two of month and day.
    std::string to_string() const;

    friend auto operator<=>(const Date&, const Date&) = default;
};

/// An instant in UTC, to the nanosecond.
struct DateTime {
    std::int64_t seconds = 0;  ///< since 1970-01-01T00:00:00Z
    std::uint32_t nanos = 0;

    Date date() const;
    std::int32_t seconds_of_day() const;
    static DateTime from_parts(const Date& d, std::int64_t seconds_of_day, std::uint32_t nanos = 0);

    friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

bool is_leap_year(std::int64_t year);
int days_in_month(std::int64_t year, int month);

/// ISO 8601 calendar date; the error is the reason text ("input is out of range", ...).
Result<Date, std::string> parse_date(std::string_view text);
/// RFC 3339 date-time with its offset (Z, z or ±HH:MM), converted to UTC.
Result<DateTime, std::string> parse_rfc3339(std::string_view text);
/// `parse_rfc3339` that also takes the word "UTC" (any case) for the zero offset: only for the
/// one field whose server writes it so.
Result<DateTime, std::string> parse_rfc3339_or_utc_word(std::string_view text);
/// The lenient date-time forms: RFC 3339 (Z, z or ±HH:MM only), then four offset-less forms taken
/// as UTC (a fraction needs a digit); none otherwise.
std::optional<DateTime> parse_lenient_datetime(std::string_view text);
/// Strips Unicode white space from both ends of UTF-8 text.
std::string_view trim_unicode_whitespace(std::string_view text);

/// "YYYY-MM-DDTHH:MM:SS[.fraction]Z".
std::string format_rfc3339(const DateTime& t);

/// The calendar fields of an instant in the machine's local time zone.
std::tm local_time(std::time_t t);
/// The date of an instant in the machine's local time zone.
Date local_date(std::time_t t);
/// Today's date in the machine's local time zone.
Date today_local();
/// Replaces the clock that `today_local` reads (nullptr restores the system clock); for tests.
void set_clock_for_tests(std::time_t (*now)());

}  // namespace melvora
