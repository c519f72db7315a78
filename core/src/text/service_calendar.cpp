#include "text/service_calendar.hpp"

#include <algorithm>

#include "text/format.hpp"

namespace melvora::text {

namespace {

constexpr std::array<std::string_view, 7> kDayNames{"Monday", "Tuesday", "Wednesday", "Thursday",
                                                    "Friday", "Saturday", "Sunday"};
constexpr WeekdayFlags kWeekdaysOnly{true, true, true, true, true, false, false};

Date day(std::int32_t y, int m, int d) { return Date::from_ymd(y, m, d).value_or(Date{y, 1, 1}); }

Date plus(const Date& d, std::int64_t days) { return Date::from_days_since_epoch(d.days_since_epoch() + days); }

/// Meeus/Jones/Butcher.
Date easter_sunday(std::int32_t year) {
    const std::int64_t a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
    const std::int64_t f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
    const std::int64_t i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
    const std::int64_t m = (a + 11 * h + 22 * l) / 451;
    const auto month = static_cast<int>((h + l - 7 * m + 114) / 31);
    const auto dom = static_cast<int>((h + l - 7 * m + 114) % 31 + 1);
    return day(year, month, dom);
}

std::string_view trim(std::string_view s) { return trim_unicode_whitespace(s); }

/// Byte length of the UTF-8 sequence starting with `lead` (1 for a stray byte).
std::size_t sequence_length(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

/// A fixed school year of the published calendar, by zone: winter and spring start days.
struct FixedYear {
    std::int32_t year;
    Date autumn_first, autumn_last, christmas_first, christmas_last, summer_first, summer_last;
    std::array<Date, 3> winter_first, spring_first;
};

const std::array<FixedYear, 3>& fixed_years() {
    static const std::array<FixedYear, 3> k{{
        {2025, day(2025, 10, 18), day(2025, 11, 2), day(2025, 12, 20), day(2026, 1, 4), day(2026, 7, 4),
         day(2026, 8, 31), {day(2026, 2, 7), day(2026, 2, 14), day(2026, 2, 21)},
         {day(2026, 4, 4), day(2026, 4, 11), day(2026, 4, 18)}},
        {2026, day(2026, 10, 17), day(2026, 11, 1), day(2026, 12, 19), day(2027, 1, 3), day(2027, 7, 3),
         day(2027, 8, 31), {day(2027, 2, 13), day(2027, 2, 20), day(2027, 2, 6)},
         {day(2027, 4, 10), day(2027, 4, 17), day(2027, 4, 3)}},
        {2027, day(2027, 10, 23), day(2027, 11, 7), day(2027, 12, 18), day(2028, 1, 2), day(2028, 7, 8),
         day(2028, 8, 31), {day(2028, 2, 12), day(2028, 2, 26), day(2028, 2, 19)},
         {day(2028, 4, 8), day(2028, 4, 22), day(2028, 4, 15)}},
    }};
    return k;
}

int zone_index(char zone) {
    if (zone == 'A' || zone == 'a') return 0;
    if (zone == 'B' || zone == 'b') return 1;
    return 2;
}

}  // namespace

std::vector<Date> french_public_holidays(std::int32_t year) {
    std::vector<Date> out{day(year, 1, 1),  day(year, 5, 1),   day(year, 5, 8),   day(year, 7, 14),
                          day(year, 8, 15), day(year, 11, 1), day(year, 11, 11), day(year, 12, 25)};
    const Date easter = easter_sunday(year);
    for (int offset : {1, 39, 50}) out.push_back(plus(easter, offset));
    std::sort(out.begin(), out.end());
    return out;
}

WeekdayFlags parse_day_set(std::string_view text) {
    WeekdayFlags days{};
    const std::string_view t = trim(text);
    if (t == "MondayToFriday") return kWeekdaysOnly;
    if (t == "None") return days;
    if (t == "All") return WeekdayFlags{true, true, true, true, true, true, true};
    std::size_t start = 0;
    while (start <= t.size()) {
        std::size_t end = t.find(',', start);
        if (end == std::string_view::npos) end = t.size();
        const std::string_view piece = trim(t.substr(start, end - start));
        if (piece == "All") days.fill(true);
        if (piece == "MondayToFriday")
            for (int k = 0; k < 5; ++k) days[k] = true;
        for (std::size_t k = 0; k < 7; ++k)
            if (piece == kDayNames[k]) days[k] = true;
        start = end + 1;
    }
    return days;
}

std::string format_day_set(const WeekdayFlags& days) {
    if (days == kWeekdaysOnly) return "MondayToFriday";
    if (std::all_of(days.begin(), days.end(), [](bool b) { return b; })) return "All";
    if (std::none_of(days.begin(), days.end(), [](bool b) { return b; })) return "None";
    std::string out;
    for (std::size_t k = 0; k < 7; ++k) {
        if (!days[k]) continue;
        if (!out.empty()) out += ", ";
        out += kDayNames[k];
    }
    return out;
}

std::vector<std::int32_t> parse_departure_list(std::string_view text, std::vector<std::string>* skipped) {
    std::vector<std::int32_t> out;
    std::size_t piece_start = 0;
    auto flush = [&](std::size_t end) {
        const std::string_view piece = trim(text.substr(piece_start, end - piece_start));
        if (piece.empty()) return;
        if (auto t = parse_time_of_day(piece)) out.push_back(*t);
        else if (skipped) skipped->emplace_back(piece);
    };
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = std::min(sequence_length(static_cast<unsigned char>(text[i])), text.size() - i);
        const std::string_view cp = text.substr(i, len);
        if (cp == "," || cp == ";" || trim(cp).empty()) {
            flush(i);
            piece_start = i + len;
        }
        i += len;
    }
    flush(text.size());
    return out;
}

std::vector<DatePeriod> french_school_holidays(char zone, std::int32_t school_year) {
    const int z = zone_index(zone);
    for (const FixedYear& f : fixed_years()) {
        if (f.year != school_year) continue;
        return {{f.autumn_first, f.autumn_last},
                {f.christmas_first, f.christmas_last},
                {f.winter_first[z], plus(f.winter_first[z], 15)},
                {f.spring_first[z], plus(f.spring_first[z], 15)},
                {f.summer_first, f.summer_last}};
    }
    const std::int64_t shift = 7 * z;
    const Date winter = plus(day(school_year + 1, 2, 10), shift);
    const Date spring = plus(day(school_year + 1, 4, 6), shift);
    return {{day(school_year, 10, 19), day(school_year, 11, 2)},
            {day(school_year, 12, 20), day(school_year + 1, 1, 3)},
            {winter, plus(winter, 15)},
            {spring, plus(spring, 15)},
            {day(school_year + 1, 7, 5), day(school_year + 1, 8, 31)}};
}

std::vector<Date> school_holiday_days(char zone, std::int32_t school_year, const WeekdayFlags& mask) {
    std::vector<Date> out;
    for (const auto& [first, last] : french_school_holidays(zone, school_year))
        for (std::int64_t d = first.days_since_epoch(); d <= last.days_since_epoch(); ++d) {
            const Date date = Date::from_days_since_epoch(d);
            if (mask[static_cast<std::size_t>(weekday_index(date))]) out.push_back(date);
        }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::int32_t school_year_of(const Date& d) { return d.month >= 9 ? d.year : d.year - 1; }

}  // namespace melvora::text
