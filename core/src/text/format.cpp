#include "text/format.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace melvora::text {
namespace {

constexpr const char* kNarrowNbsp = "\u202F";

constexpr const char* kWeekdays[] = {"lun.", "mar.", "mer.", "jeu.", "ven.", "sam.", "dim."};
constexpr const char* kMonths[] = {"janv.", "févr.", "mars", "avr.", "mai", "juin",
                                   "juil.", "août", "sept.", "oct.", "nov.", "déc."};

// A whole signed 32-bit decimal number: optional single sign, one or more digits.
std::optional<std::int64_t> parse_piece(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i == s.size()) return std::nullopt;
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + (s[i] - '0');
        if (v > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return v;
}

std::string two_digits(unsigned v) {
    std::string s = std::to_string(v);
    return v < 10 ? "0" + s : s;
}

std::uint32_t magnitude(std::int32_t v) {
    return v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
}

// Strict numeric date patterns: year with optional sign, one or two digits for day and month.
std::optional<Date> parse_pattern(std::string_view s, bool ymd) {
    auto number = [&](std::size_t& i, int max_digits, bool allow_sign, std::int64_t& out) {
        bool negative = false;
        if (allow_sign && i < s.size() && (s[i] == '+' || s[i] == '-')) {
            negative = s[i] == '-';
            ++i;
        }
        std::size_t start = i;
        out = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && static_cast<int>(i - start) < max_digits) {
            out = out * 10 + (s[i] - '0');
            ++i;
        }
        if (negative) out = -out;
        return i > start;
    };
    auto literal = [&](std::size_t& i, char c) {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    std::size_t i = 0;
    std::int64_t y = 0, m = 0, d = 0;
    char sep = ymd ? '-' : '/';
    bool ok = ymd ? number(i, 9, true, y) && literal(i, sep) && number(i, 2, false, m) && literal(i, sep) &&
                        number(i, 2, false, d)
                  : number(i, 2, false, d) && literal(i, sep) && number(i, 2, false, m) && literal(i, sep) &&
                        number(i, 9, true, y);
    if (!ok || i != s.size()) return std::nullopt;
    return Date::from_ymd(y, m, d);
}

}  // namespace

std::optional<std::int32_t> parse_time_of_day(std::string_view input) {
    std::string s(trim_unicode_whitespace(input));
    for (char& c : s)
        if (c == '.' || c == 'h' || c == 'H') c = ':';
    std::vector<std::string_view> pieces;
    std::string_view rest = s;
    for (;;) {
        auto colon = rest.find(':');
        pieces.push_back(rest.substr(0, colon));
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    if (pieces.size() != 2 && pieces.size() != 3) return std::nullopt;
    std::int64_t parts[3] = {0, 0, 0};
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        auto v = parse_piece(pieces[k]);
        if (!v || *v < 0) return std::nullopt;
        parts[k] = *v;
    }
    if (parts[0] > 48 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
    return static_cast<std::int32_t>(parts[0] * 3600 + parts[1] * 60 + parts[2]);
}

std::string format_hhmm(std::int32_t seconds) {
    std::uint32_t m = magnitude(seconds);
    std::string out = seconds < 0 ? "-" : "";
    out += two_digits(m / 3600);
    out += ':';
    out += two_digits(m % 3600 / 60);
    return out;
}

std::string format_duration_hm(std::int32_t seconds) {
    std::uint32_t mag = magnitude(seconds);
    std::string sign = seconds < 0 ? "-" : "";
    std::uint32_t h = mag / 3600, m = mag % 3600 / 60;
    if (mag < 3600) return sign + std::to_string(m) + " min";
    if (mag % 3600 < 60) return sign + std::to_string(h) + "h";
    return sign + std::to_string(h) + "h" + two_digits(m);
}

std::string group_thousands(std::uint64_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += kNarrowNbsp;
        out += digits[i];
    }
    return out;
}

std::string format_euros(double amount) {
    std::string out = amount < 0 ? "-" : "";
    std::uint64_t cents = 0;
    if (!std::isnan(amount)) {
        double scaled = std::round(std::fabs(amount) * 100.0);
        cents = scaled >= 18446744073709551616.0 ? std::numeric_limits<std::uint64_t>::max()
                                                 : static_cast<std::uint64_t>(scaled);
    }
    out += group_thousands(cents / 100);
    out += ',';
    out += two_digits(static_cast<unsigned>(cents % 100));
    out += " €";
    return out;
}

int weekday_index(const Date& d) {
    // 1970-01-01 was a Thursday (index 3).
    std::int64_t days = d.days_since_epoch();
    return static_cast<int>(((days % 7) + 7 + 3) % 7);
}

std::string format_date_short_fr(const Date& d) {
    return std::string(kWeekdays[weekday_index(d)]) + " " + two_digits(d.day) + " " + kMonths[d.month - 1] + " " +
           std::to_string(d.year);
}

std::string format_date_dmy(const Date& d) {
    return two_digits(d.day) + "/" + two_digits(d.month) + "/" + std::to_string(d.year);
}

std::optional<Date> parse_date(std::string_view text) {
    std::string_view s = trim_unicode_whitespace(text);
    if (s.empty()) return std::nullopt;
    if (auto d = parse_pattern(s, true)) return d;
    return parse_pattern(s, false);
}

std::string format_date_ranges(const std::vector<std::pair<Date, Date>>& ranges) {
    std::string out;
    for (const auto& [first, last] : ranges) {
        if (!out.empty()) out += ", ";
        out += format_date_dmy(first) + "-" + format_date_dmy(last);
    }
    return out;
}

}  // namespace melvora::text
