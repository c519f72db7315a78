#include "text/date_list.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "text/format.hpp"

namespace melvora::text {

namespace {

/// A typed range adds at most this many days.
constexpr std::int64_t kMaxRangeDays = 400;

/// The days of one item: a day, or a range split at its first "-" (else its first "..");
/// none when the item reads as neither. A reversed range reads and adds nothing.
std::optional<std::vector<Date>> read_item(std::string_view item) {
    if (auto d = parse_date(item)) return std::vector<Date>{*d};
    std::size_t at = item.find('-'), len = 1;
    if (at == std::string_view::npos) {
        at = item.find("..");
        len = 2;
    }
    if (at == std::string_view::npos) return std::nullopt;
    const auto from = parse_date(item.substr(0, at));
    const auto to = parse_date(item.substr(at + len));
    if (!from || !to) return std::nullopt;
    std::vector<Date> days;
    for (std::int64_t d = from->days_since_epoch(); d <= to->days_since_epoch() && std::ssize(days) < kMaxRangeDays; ++d)
        days.push_back(Date::from_days_since_epoch(d));
    return days;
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
        std::size_t end = text.find_first_of(",;\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view item = trim_unicode_whitespace(text.substr(start, end - start));
        if (!item.empty()) {
            auto read = read_item(item);
            if (read && !read->empty()) {
                days.insert(days.end(), read->begin(), read->end());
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
