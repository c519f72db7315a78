/*
 * Converts between date text, calendar dates and seconds since 1970, and finds the current date in
 * the local zone. The parsers move one cursor forward through the text; a step gives null on
 * success or a reason text, and the first reason decides the result. Scanned fields then pass
 * through Date::from_ymd, which refuses days that do not exist, and DateTime::from_parts, which
 * folds date and time of day into UTC seconds. Going through day numbers lets offsets and leap
 * seconds carry over midnight. The one piece of shared state is the atomic clock pointer behind
 * today_local.
 */
#include "util/dates.hpp"

#include <atomic>
#include <cstdio>
#include <ctime>

namespace melvora {
namespace {

// These texts reach the callers of parse_date and the RFC 3339 readers unchanged as the error
// value, so rewording one changes what they report.
constexpr const char* kOutOfRange = "input is out of range";
constexpr const char* kInvalid = "input contains invalid characters";
constexpr const char* kTooShort = "premature end of input";
constexpr const char* kTooLong = "trailing input";

bool dates_is_digit(char c) { return c >= '0' && c <= '9'; }

// Cursor over the text being parsed; each step returns an error reason or null.
struct Scan {
    std::string_view s;
    std::size_t i = 0;

    bool at_end() const { return i >= s.size(); }
    // Reads without a bounds test, so at_end must be checked first.
    char peek() const { return s[i]; }

    // Between min and max digits; fewer than min is an early end or a bad character.
    const char* digits(int min, int max, std::int64_t& out) {
        out = 0;
        int n = 0;
        while (n < max && i < s.size() && dates_is_digit(s[i])) {
            // Past this bound digits are consumed but no longer added, so an 18-digit year cannot
            // overflow; the value is by then far outside what from_ymd accepts.
            if (out < 1'000'000'000'000'000LL) out = out * 10 + (s[i] - '0');
            ++i;
            ++n;
        }
        if (n >= min) return nullptr;
        return i >= s.size() ? kTooShort : kInvalid;
    }
    const char* literal(char c) {
        if (at_end()) return kTooShort;
        if (s[i] != c) return kInvalid;
        ++i;
        return nullptr;
    }
};

// A signed year may have 1 to 18 digits whatever `fixed_width` says; an unsigned one has exactly
// four when it is set, else one to four.
const char* scan_year(Scan& sc, std::int64_t& year, bool fixed_width) {
    if (!sc.at_end() && (sc.peek() == '+' || sc.peek() == '-')) {
        bool negative = sc.peek() == '-';
        ++sc.i;
        if (auto e = sc.digits(1, 18, year)) return e;
        if (negative) year = -year;
        return nullptr;
    }
    return fixed_width ? sc.digits(4, 4, year) : sc.digits(1, 4, year);
}

// Optional ".digits" (a point needs a digit): nanoseconds from the first nine digits, the rest ignored.
const char* scan_fraction(Scan& sc, std::uint32_t& nanos) {
    nanos = 0;
    if (sc.at_end() || sc.peek() != '.') return nullptr;
    ++sc.i;
    int n = 0;
    std::uint32_t value = 0;
    while (!sc.at_end() && dates_is_digit(sc.peek())) {
        if (n < 9) value = value * 10 + static_cast<std::uint32_t>(sc.peek() - '0');
        ++n;
        ++sc.i;
    }
    if (n == 0) return sc.at_end() ? kTooShort : kInvalid;
    // Scales short fractions up to nanoseconds: ".5" leaves value 5 and n = 1, and eight more
    // factors of ten make 500000000.
    for (int k = n; k < 9; ++k) value *= 10;
    nanos = value;
    return nullptr;
}

bool is_ws_code_point(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Decodes one UTF-8 code point at s[i]; returns its length, 0 when malformed.
std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& cp) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    unsigned char c = b(0);
    if (c < 0x80) { cp = c; return 1; }
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    // The mask keeps the payload bits of the lead byte. For C2 A0, n is 2 and the mask 1F, so 02
    // shifted by six, joined with 20, gives A0, the no-break space.
    cp = c & (0xFF >> (n + 1));
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (b(k) & 0x3F);
    return n;
}

// On malformed input `len` is 0 and the result false, so loops that advance by `len` always make
// progress.
bool is_space_at(std::string_view s, std::size_t i, std::size_t& len) {
    char32_t cp = 0;
    len = decode_utf8(s, i, cp);
    return len != 0 && is_ws_code_point(cp);
}

void skip_unicode_spaces(Scan& sc) {
    std::size_t len = 0;
    while (!sc.at_end() && is_space_at(sc.s, sc.i, len)) sc.i += len;
}

// The offset-less forms: %Y-%m-%d, T or space, %H:%M:%S and an optional fraction.
std::optional<DateTime> parse_naive(std::string_view text, char separator) {
    Scan sc{text};
    std::int64_t y, mo, d, h, mi, se;
    std::uint32_t nanos = 0;
    // Null means success, so the `||` chain stops at the first failing step; the fields, left
    // unset above, are read only once the whole chain has passed.
    if (scan_year(sc, y, false) || sc.literal('-') || sc.digits(1, 2, mo) || sc.literal('-') ||
        sc.digits(1, 2, d) || sc.literal(separator) || sc.digits(1, 2, h) || sc.literal(':') ||
        sc.digits(1, 2, mi) || sc.literal(':') || sc.digits(1, 2, se) ||
        scan_fraction(sc, nanos) || !sc.at_end())
        return std::nullopt;
    // Second 60 is accepted for leap seconds: 23:59:60 makes 86400 seconds and lands on midnight
    // of the next day.
    if (h > 23 || mi > 59 || se > 60) return std::nullopt;
    auto date = Date::from_ymd(y, mo, d);
    if (!date) return std::nullopt;
    return DateTime::from_parts(*date, h * 3600 + mi * 60 + se, nanos);
}

}  // namespace

bool is_leap_year(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `m` must be 1 to 12, as it indexes the table unchecked; from_ymd tests the month before it calls
// this.
int days_in_month(std::int64_t y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap_year(y) ? 29 : days[m - 1];
}

// The ranges are tested on the 64-bit inputs before the casts, which would otherwise wrap a bad
// value into a plausible one: month 257 would become 1.
std::optional<Date> Date::from_ymd(std::int64_t y, std::int64_t m, std::int64_t d) {
    if (y < -262143 || y > 262142 || m < 1 || m > 12 || d < 1 || d > days_in_month(y, static_cast<int>(m)))
        return std::nullopt;
    return Date{static_cast<std::int32_t>(y), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d)};
}

// Counts years from March, so that the leap day comes last, in eras of 400 years or 146097 days.
// For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 is
// 719468, and the subtraction leaves 0.
std::int64_t Date::days_since_epoch() const {
    // Civil-from-days inverse (Howard Hinnant's algorithm).
    std::int64_t y = year - (month <= 2 ? 1 : 0);
    // Division truncates toward zero, so negative years are shifted first to round down: y = -1
    // gives era -1 and yoe 399, keeping yoe within 0 to 399.
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    std::int64_t yoe = y - era * 400;
    std::int64_t mp = month > 2 ? month - 3 : month + 9;
    std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Undoes days_since_epoch with the same March-based years and the same shift of 719468, so the two
// must change together.
Date Date::from_days_since_epoch(std::int64_t z) {
    z += 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. With doe 135080 this is (135080 - 92 + 3 -
    // 0) / 365 = 369.
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    return Date{static_cast<std::int32_t>(y + (m <= 2 ? 1 : 0)), static_cast<std::uint8_t>(m),
                static_cast<std::uint8_t>(d)};
}

std::string Date::to_string() const {
    char buf[32];
    // The sign counts toward the width of five in the second form: -5 prints as "-0005" and 10000
    // as "+10000", which parse_date reads back.
    if (year >= 0 && year <= 9999)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    else
        std::snprintf(buf, sizeof buf, "%+05d-%02d-%02d", year, month, day);
    return buf;
}

Date DateTime::date() const {
    // Rounds down for instants before 1970, where plain division would round toward zero: -1
    // second gives day -1, 1969-12-31.
    std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    return Date::from_days_since_epoch(days);
}

// The remainder of a negative count is negative, so a day is added: -1 becomes 86399, the match of
// the day that date() finds.
std::int32_t DateTime::seconds_of_day() const {
    std::int64_t r = seconds % 86400;
    return static_cast<std::int32_t>(r < 0 ? r + 86400 : r);
}

// `seconds_of_day` may be negative or exceed a day; the sum carries it into the neighbouring date.
DateTime DateTime::from_parts(const Date& d, std::int64_t seconds_of_day, std::uint32_t nanos) {
    return DateTime{d.days_since_epoch() * 86400 + seconds_of_day, nanos};
}

// White space may stand before each "-" and at the end, but not at the start or after a "-".
Result<Date, std::string> parse_date(std::string_view text) {
    Scan sc{text};
    std::int64_t y = 0, m = 0, d = 0;
    const char* e = scan_year(sc, y, true);
    if (!e) { skip_unicode_spaces(sc); e = sc.literal('-'); }
    if (!e) e = sc.digits(1, 2, m);
    // Tested before the day is read, so "2024-13" reports a range error rather than a premature
    // end.
    if (!e && (m < 1 || m > 12)) e = kOutOfRange;
    if (!e) { skip_unicode_spaces(sc); e = sc.literal('-'); }
    if (!e) e = sc.digits(1, 2, d);
    if (!e && (d < 1 || d > 31)) e = kOutOfRange;
    if (!e) { skip_unicode_spaces(sc); if (!sc.at_end()) e = kTooLong; }
    if (e) return failure(std::string(e));
    // Catches days that pass the limit of 31 but are missing from their month, such as 2023-02-30.
    auto date = Date::from_ymd(y, m, d);
    if (!date) return failure(std::string(kOutOfRange));
    return *date;
}

namespace {

// `utc_word`: "UTC" in any case also stands for the zero offset.
Result<DateTime, std::string> scan_rfc3339(std::string_view text, bool utc_word) {
    Scan sc{text};
    std::int64_t y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, oh = 0, om = 0;
    std::uint32_t nanos = 0;
    int sign = 0;
    // Exactly four digits and no sign, unlike the year of parse_date.
    const char* e = sc.digits(4, 4, y);
    if (!e) e = sc.literal('-');
    if (!e) e = sc.digits(2, 2, mo);
    if (!e) e = sc.literal('-');
    if (!e) e = sc.digits(2, 2, d);
    if (!e) {
        if (sc.at_end()) e = kTooShort;
        else if (sc.peek() == 'T' || sc.peek() == 't' || sc.peek() == ' ') ++sc.i;
        else e = kInvalid;
    }
    if (!e) e = sc.digits(2, 2, h);
    if (!e) e = sc.literal(':');
    if (!e) e = sc.digits(2, 2, mi);
    if (!e) e = sc.literal(':');
    if (!e) e = sc.digits(2, 2, se);
    if (!e) e = scan_fraction(sc, nanos);
    if (!e) {
        // The offset is mandatory here; text without one fails as too short.
        if (sc.at_end()) {
            e = kTooShort;
        } else if (sc.peek() == 'Z' || sc.peek() == 'z') {
            ++sc.i;
        } else if (sc.peek() == '+' || sc.peek() == '-') {
            sign = sc.peek() == '-' ? -1 : 1;
            ++sc.i;
            e = sc.digits(2, 2, oh);
            if (!e) e = sc.literal(':');
            if (!e) e = sc.digits(2, 2, om);
        } else if (utc_word && sc.s.size() - sc.i >= 3 && (sc.s[sc.i] | 0x20) == 'u' && (sc.s[sc.i + 1] | 0x20) == 't' &&
                   (sc.s[sc.i + 2] | 0x20) == 'c') {
            sc.i += 3;
        } else {
            e = kInvalid;
        }
    }
    if (!e && !sc.at_end()) e = kTooLong;
    // Ranges are judged after the whole text has been scanned, so a malformed text reports its
    // form first, even when its month is also 13.
    if (!e && (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60 || oh > 23 || om > 59))
        e = kOutOfRange;
    if (e) return failure(std::string(e));
    auto date = Date::from_ymd(y, mo, d);
    if (!date) return failure(std::string(kOutOfRange));
    // Local time minus offset is UTC: 00:30 at +02:00 gives 1800 - 7200 = -5400, which is 22:30 on
    // the day before.
    std::int64_t offset = sign * (oh * 3600 + om * 60);
    return DateTime::from_parts(*date, h * 3600 + mi * 60 + se - offset, nanos);
}

}  // namespace

Result<DateTime, std::string> parse_rfc3339(std::string_view text) { return scan_rfc3339(text, false); }

Result<DateTime, std::string> parse_rfc3339_or_utc_word(std::string_view text) { return scan_rfc3339(text, true); }

// The result is a view into `text` and stays valid only as long as those characters do; text of
// nothing but white space gives an empty view.
std::string_view trim_unicode_whitespace(std::string_view text) {
    std::size_t begin = 0, len = 0;
    while (begin < text.size() && is_space_at(text, begin, len)) begin += len;
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last code point.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        // The decoded code point must end exactly at `end`; otherwise the tail is malformed and
        // trimming stops there.
        if (!is_space_at(text, start, len) || start + len != end) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

// The strict form goes first, as it alone understands an offset. The other two must reach the end
// of the text, so an offset the strict form refused, such as "+0200", is not dropped silently but
// gives nullopt.
std::optional<DateTime> parse_lenient_datetime(std::string_view text) {
    text = trim_unicode_whitespace(text);
    if (text.empty()) return std::nullopt;
    if (auto strict = scan_rfc3339(text, false)) return *strict;
    if (auto t = parse_naive(text, 'T')) return t;
    return parse_naive(text, ' ');
}

std::string format_rfc3339(const DateTime& t) {
    std::string s = t.date().to_string();
    std::int32_t sod = t.seconds_of_day();
    char buf[32];
    std::snprintf(buf, sizeof buf, "T%02d:%02d:%02d", sod / 3600, sod / 60 % 60, sod % 60);
    s += buf;
    if (t.nanos != 0) {
        std::snprintf(buf, sizeof buf, ".%09u", t.nanos);
        std::string frac = buf;
        while (frac.back() == '0') frac.pop_back();
        // Trailing zeros are gone by now, so 500000000 is written as ".5"; the loop ends before
        // the point because `nanos` is not zero.
        s += frac;
    }
    s += 'Z';
    return s;
}

namespace {
// Null stands for the system clock.
std::atomic<std::time_t (*)()> g_clock{nullptr};
}

void set_clock_for_tests(std::time_t (*now)()) { g_clock.store(now); }

Date today_local() {
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // replaces it in between.
    auto clock = g_clock.load();
    return local_date(clock ? clock() : std::time(nullptr));
}

std::tm local_time(std::time_t t) {
    // Both platform calls fill this caller-owned struct instead of a shared static one; their
    // arguments come in opposite order.
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    return local;
}

Date local_date(std::time_t now) {
    const std::tm local = local_time(now);
    // std::tm counts years from 1900 and months from 0: 124 and 0 mean January 2024.
    return Date{local.tm_year + 1900, static_cast<std::uint8_t>(local.tm_mon + 1),
                static_cast<std::uint8_t>(local.tm_mday)};
}

}  // namespace melvora
