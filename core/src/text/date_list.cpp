#include "text/date_list.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "text/format.hpp"

namespace melvora::text {

namespace {

/// A range no longer than ten years: a typing slip never expands into millions of days.
constexpr std::int64_t kMaxRangeDays = 3660;

std::optional<std::pair<Date, Date>> read_item(std::string_view item) {
    if (auto d = parse_date(item)) return std::pair{*d, *d};
    auto range = [&](std::size_t at, std::size_t len) -> std::optional<std::pair<Date, Date>> {
        auto from = parse_date(item.substr(0, at));
        auto to = parse_date(item.substr(at + len));
        if (!from || !to || *to < *from) return std::nullopt;
        if (to->days_since_epoch() - from->days_since_epoch() > kMaxRangeDays) return std::nullopt;
        return std::pair{*from, *to};
    };
    if (auto at = item.find(".."); at != std::string_view::npos) return range(at, 2);
    // ISO days hold "-" too: try every dash as the separator.
    for (std::size_t at = item.find('-'); at != std::string_view::npos; at = item.find('-', at + 1))
        if (auto r = range(at, 1)) return r;
    return std::nullopt;
}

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

std::vector<Date> parse_date_list(std::string_view text, std::vector<std::string>* skipped) {
    std::vector<Date> days;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(",;\n\r", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view item = trim_unicode_whitespace(text.substr(start, end - start));
        if (!item.empty()) {
            if (auto r = read_item(item)) {
                for (std::int64_t d = r->first.days_since_epoch(); d <= r->second.days_since_epoch(); ++d)
                    days.push_back(Date::from_days_since_epoch(d));
            } else if (skipped) {
                skipped->emplace_back(item);
            }
        }
        start = end + 1;
    }
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

}  // namespace melvora::text
