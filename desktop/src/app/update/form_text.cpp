/*
 * Converts between typed text and values, and applies form fields to a record under one shared
 * policy. Each `FormReader` field method first asks `reads` whether its key counts, then handles
 * blank text, then parses; a failure leaves the target alone and adds a caption to a list shared
 * by all fields. Callers therefore run every field first and call `refuse` last, so a single toast
 * names all the problems. The formatting helpers check their output by reading it back, so
 * `decimal_text` and `hours_text` depend on `read_decimal`.
 */
#include "app/update/form_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/state/app.hpp"
#include "text/date_list.hpp"
#include "text/format.hpp"

namespace melvora::app {

namespace {
/// The most days a typed list of dates holds (ten years): a longer one is refused as it is read.
constexpr std::int64_t kMostListedDays = 3660;
}  // namespace

std::string trimmed(std::string_view s) { return std::string(trim_unicode_whitespace(s)); }

std::optional<std::string> opt_text(std::string_view s) {
    std::string t = trimmed(s);
    if (t.empty()) return std::nullopt;
    return t;
}

// Taken by value because the commas are replaced in place. Two separators, as in "1,234.5", become
// "1.234.5" and fail, since parsing stops at the second point.
std::optional<double> read_decimal(std::string text) {
    std::replace(text.begin(), text.end(), ',', '.');
    double v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc{} || p != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Parses in 64 bits and then narrows, so "3000000000" is read correctly before being refused as
// too large.
std::optional<std::int32_t> read_whole(std::string_view text) {
    const auto v = read_whole64(text);
    if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*v);
}

std::optional<std::int64_t> read_whole64(std::string_view text) {
    text = trim_unicode_whitespace(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // `std::from_chars` accepts a minus by itself, so "+-5" would read as -5 without this
        // test. "++5" needs none, as a plus is not accepted there.
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Checking `p` against the end refuses trailing characters, such as "12a" or "1.5"; overflow
    // is reported in `ec`.
    if (text.empty() || ec != std::errc{} || p != text.data() + text.size()) return std::nullopt;
    return v;
}

std::string fixed_text(double v, int decimals) {
    char buf[64];
    // `snprintf` stops at the buffer size, so at most 63 characters are kept.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string date_text(const std::optional<Date>& d) { return d ? text::format_date_dmy(*d) : std::string(); }

std::string decimal_text(double v, int decimals) {
    std::string t = fixed_text(v, decimals);
    // The short form is kept only if it gives back exactly `v`: 2.5 with one decimal stays "2.5",
    // while 2.25 becomes "2.2" and goes on. A huge value cut short by `fixed_text` fails the
    // comparison too. Values that are not finite never read back, so they return at once.
    if (!std::isfinite(v) || read_decimal(t) == v) return t;
    std::array<char, 400> buf{};
    // Without a precision, `std::to_chars` writes the fewest digits that restore `v`. Fixed
    // notation can run to hundreds of characters for extreme doubles, hence the large buffer.
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
    return r.ec == std::errc{} ? std::string(buf.data(), r.ptr) : t;
}

std::string decimal_text(const std::optional<double>& v, int decimals) {
    return v ? decimal_text(*v, decimals) : std::string();
}

std::string hours_text(std::int32_t seconds) {
    const double hours = static_cast<double>(seconds) / 3600.0;
    std::string t;
    for (int decimals = 1; decimals < 10; ++decimals) {
        t = fixed_text(hours, decimals);
        const auto back = read_decimal(t);
        // The comparison is made in whole seconds, not hours, so repeating fractions end early.
        // For 1200 seconds, "0.3" gives 1080, "0.33" 1188 and "0.333" 1199; "0.3333" rounds to
        // 1200 and stops the loop.
        if (back && std::round(*back * 3600.0) == static_cast<double>(seconds)) break;
    }
    return t;
}

void FormReader::typed(std::string_view key, const std::string& text, std::string& out) {
    if (reads(key)) out = text;
}

void FormReader::text(std::string_view key, const std::string& text, std::optional<std::string>& out) {
    if (reads(key)) out = opt_text(text);
}

void FormReader::date(std::string_view key, std::string_view caption, const std::string& text,
                      std::optional<Date>& out) {
    if (!reads(key)) return;
    if (trimmed(text).empty()) {
        out.reset();
        return;
    }
    if (auto d = text::parse_date(text)) out = *d;
    else unreadable(caption, "date JJ/MM/AAAA attendue");
}

void FormReader::date(std::string_view key, std::string_view caption, const std::string& text, Date& out,
                      Date blank) {
    if (!reads(key)) return;
    // Starting from the current value tells the outcomes apart: unreadable text leaves `d` set to
    // the old date, and only blank text empties it, which then selects `blank`.
    std::optional<Date> d = out;
    date(key, caption, text, d);
    out = d.value_or(blank);
}

void FormReader::time(std::string_view key, std::string_view caption, const std::string& text, std::int32_t& out,
                      std::int32_t blank) {
    if (!reads(key)) return;
    if (trimmed(text).empty()) out = blank;
    else if (auto t = text::parse_time_of_day(text)) out = *t;
    else unreadable(caption, "heure HH:MM attendue");
}

void FormReader::date_list(std::string_view key, std::string_view caption, const std::string& text,
                           std::vector<Date>& out) {
    if (!reads(key)) return;
    // Read on the window's thread: bounded before any day of it is made.
    text::DateListRead read = text::read_date_list(text, kMostListedDays);
    // Length is tested first, so an overlong list is reported as such even if it has unreadable
    // entries too. The list is taken whole or not at all: one skipped entry leaves `out`
    // unchanged.
    if (read.too_long > 0) unreadable(caption, "au plus 3660 jours, soit dix ans, par liste");
    else if (!read.skipped.empty()) unreadable(caption, "liste de dates JJ/MM/AAAA attendue");
    else out = std::move(read.days);
}

void FormReader::read_number(std::string_view key, std::string_view caption, const std::string& text,
                             std::optional<double>& out, bool trim) {
    if (!reads(key)) return;
    if (trimmed(text).empty()) {
        out.reset();
        return;
    }
    // Without `trim`, " 12" reaches `read_decimal` with its space and is refused, although spaces
    // alone have already counted as blank.
    if (auto v = read_decimal(trim ? trimmed(text) : text)) out = *v;
    else unreadable(caption, "nombre attendu");
}

void FormReader::number(std::string_view key, std::string_view caption, const std::string& text,
                        std::optional<double>& out) {
    read_number(key, caption, text, out, true);
}

void FormReader::number(std::string_view key, std::string_view caption, const std::string& text, double& out,
                        double blank) {
    // Seeded with `out` so that a failed read falls back to the present value; `blank` applies
    // only when the text was blank.
    std::optional<double> v = out;
    read_number(key, caption, text, v, true);
    if (reads(key)) out = v.value_or(blank);
}

void FormReader::untrimmed_number(std::string_view key, std::string_view caption, const std::string& text,
                                  std::optional<double>& out) {
    read_number(key, caption, text, out, false);
}

void FormReader::untrimmed_number(std::string_view key, std::string_view caption, const std::string& text,
                                  double& out, double blank) {
    std::optional<double> v = out;
    read_number(key, caption, text, v, false);
    if (reads(key)) out = v.value_or(blank);
}

void FormReader::unreadable(std::string_view caption, std::string_view expects) {
    // Entries only accumulate, in the order the fields were read, and `names` lists them in that
    // order.
    bad_.push_back("« " + std::string(caption) + " » (" + std::string(expects) + ")");
}

std::string FormReader::names() const {
    std::string list;
    for (const auto& b : bad_) list += (list.empty() ? "" : ", ") + b;
    return list;
}

// True means the caller must stop before saving; with no failure it shows nothing and returns
// false. The list is not cleared, so a second call would warn again.
bool FormReader::refuse(App& app, std::string_view lead) const {
    if (bad_.empty()) return false;
    app.push_toast(ToastKind::Warning, std::string(lead) + " : " + names());
    return true;
}

}  // namespace melvora::app
