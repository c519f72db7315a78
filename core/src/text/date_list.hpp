#pragma once
/// Lists of days as typed in the forms: "02/09/2026, 17/10/2026-01/11/2026".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/dates.hpp"

namespace melvora::text {

/// Sorted, without duplicates, each day DD/MM/YYYY, a run of consecutive days as "first-last",
/// the items joined by ", ".
[[nodiscard]] std::string format_date_list(const std::vector<Date>& days);
/// The distinct days of the text, sorted. Items are separated by commas, semicolons or line
/// feeds; each is a day ("%Y-%m-%d" or "%d/%m/%Y") or a range split at its first "-" (else its
/// first ".."), every day of it however long. An item that adds no day, or that would take the
/// list beyond every day of ten thousand years, is skipped (never cut) and, when `skipped` is
/// given, added to it as typed.
[[nodiscard]] std::vector<Date> parse_date_list(std::string_view text, std::vector<std::string>* skipped = nullptr);

/// A list of days read with at most `most` days (and never more than `parse_date_list`'s): the
/// items skipped as typed, in order, those that do not read and those that would take it beyond
/// `most` (never cut, skipped before any of their days is made); `too_long` is the latter.
struct DateListRead {
    std::vector<Date> days;
    std::vector<std::string> skipped;
    std::size_t too_long = 0;
};
[[nodiscard]] DateListRead read_date_list(std::string_view text, std::int64_t most);

}  // namespace melvora::text
