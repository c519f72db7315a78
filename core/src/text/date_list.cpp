#include "text/date_list.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "text/format.hpp"

namespace melvora::text {

namespace {

/// A list holds at most this many days (every day of ten thousand years): an item that would take
/// it beyond is refused, never cut.
constexpr std::int64_t kMaxDays = 3'660'000;

/// The days of one item as a run of day numbers: a day, or a range split at its first "-" (else
/// its first ".."); none when the item reads as neither. A reversed range is an empty run.
std::optional<std::pair<std::int64_t, std::int64_t>> read_item(std::string_view item) {
    if (auto d = parse_date(item)) return std::pair{d->days_since_epoch(), d->days_since_epoch()};
    std::size_t at = item.find('-'), len = 1;
    if (at == std::string_view::npos) {
        at = item.find("..");
        len = 2;
    }
    if (at == std::string_view::npos) return std::nullopt;
    const auto from = parse_date(item.substr(0, at));
    const auto to = parse_date(item.substr(at + len));
    if (!from || !to) return std::nullopt;
    return std::pair{from->days_since_epoch(), to->days_since_epoch()};
}

/// Disjoint runs of days, first day to last, with how many days they hold.
struct Runs {
    std::map<std::int64_t, std::int64_t> runs;
    std::int64_t days = 0;

    /// Adds the run [first, last] unless the list would then hold more than `most` days.
    bool add(std::int64_t first, std::int64_t last, std::int64_t most) {
        // The runs it touches (overlapping or adjacent) become one.
        auto it = runs.upper_bound(first);
        if (it != runs.begin() && std::prev(it)->second >= first - 1) --it;
        std::int64_t from = first, to = last, taken = 0;
        auto end = it;
        for (; end != runs.end() && end->first <= last + 1; ++end) {
            from = std::min(from, end->first);
            to = std::max(to, end->second);
            taken += end->second - end->first + 1;
        }
        const std::int64_t held = days - taken + (to - from + 1);
        if (held > most) return false;
        runs.erase(it, end);
        runs.emplace(from, to);
        days = held;
        return true;
    }
};

}  // namespace

std::string format_date_list(const std::vector<Date>& days) {
    std::vector<Date> sorted = days;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::string out;
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t j = i;
        while (j + 1 < sorted.size() && sorted[j + 1].days_since_epoch() == sorted[j].days_since_epoch() + 1) ++j;
        if (!out.empty()) out += ", ";
        out += format_date_dmy(sorted[i]);
        if (j > i) out += "-" + format_date_dmy(sorted[j]);
        i = j + 1;
    }
    return out;
}

DateListRead read_date_list(std::string_view text, std::int64_t most) {
    DateListRead out;
    Runs runs;
    most = std::min(most, kMaxDays);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(",;\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view item = trim_unicode_whitespace(text.substr(start, end - start));
        if (!item.empty()) {
            const auto read = read_item(item);
            const bool readable = read && read->second >= read->first;
            if (!readable || !runs.add(read->first, read->second, most)) {
                out.skipped.emplace_back(item);
                if (readable) ++out.too_long;
            }
        }
        start = end + 1;
    }
    out.days.reserve(static_cast<std::size_t>(runs.days));
    for (const auto& [first, last] : runs.runs)
        for (std::int64_t d = first; d <= last; ++d) out.days.push_back(Date::from_days_since_epoch(d));
    return out;
}

std::vector<Date> parse_date_list(std::string_view text, std::vector<std::string>* skipped) {
    DateListRead read = read_date_list(text, kMaxDays);
    if (skipped) skipped->insert(skipped->end(), read.skipped.begin(), read.skipped.end());
    return std::move(read.days);
}

}  // namespace melvora::text
