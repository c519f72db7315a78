/*
 * Turns typed numbers and time bands into values, and recomputes the stop times of a trip when its
 * running times are scaled. A number counts only if the conversion consumes the whole trimmed
 * text, so trailing characters make it unreadable. The band reader works piece by piece, so one
 * bad piece does not cost the others. No function keeps state between calls.
 */
#include "text/trip_times.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "text/format.hpp"
#include "util/dates.hpp"

namespace melvora::text {

namespace {

std::string_view trip_times_trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string with_sign(std::int64_t n) { return (n >= 0 ? "+" : "") + std::to_string(n); }

std::optional<std::int32_t> parse_trimmed_i32(std::string_view text) {
    std::string_view s = trip_times_trim(text);
    // std::from_chars takes a leading minus but no plus, so one plus is removed by hand; a minus
    // after it is refused, otherwise "+-5" would read as -5.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return std::nullopt;
    }
    if (s.empty() || s.front() == '+') return std::nullopt;
    std::int32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // A value beyond 32 bits sets `ec`, and "12 min" leaves `end` short of the text's end; both
    // give nullopt rather than a partial number.
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<double> parse_trimmed_f64(std::string_view text) {
    std::string_view s = trip_times_trim(text);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return std::nullopt;
    }
    if (s.empty() || s.front() == '+') return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // std::from_chars also reads "inf" and "nan"; the isfinite test refuses them.
    if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Rebuilds the trip from its first stop on: an arrival is the new departure of the stop before
// plus the scaled run, so an early change shifts the later stops. At 150 %, a 600 s run after a
// departure at 0 gives (90000 + 3000) / 6000 = 15 minutes, an arrival at 900, and with a 60 s
// dwell a departure at 960.
std::pair<std::vector<std::int32_t>, std::vector<std::int32_t>> scale_trip_running_times(
    const std::vector<std::int32_t>& arrivals, const std::vector<std::int32_t>& departures, std::int32_t percent) {
    // Without a first stop there is nothing to anchor to, so both lists come back as given.
    if (arrivals.empty() || departures.empty()) return {arrivals, departures};
    const std::size_t n = std::min(arrivals.size(), departures.size());
    const std::int64_t pct = std::clamp(percent, 50, 250);
    std::vector<std::int32_t> arr(n), dep(n);
    arr[0] = arrivals[0];
    dep[0] = departures[0];
    for (std::size_t k = 1; k < n; ++k) {
        // Measured on the original times, not on `arr` and `dep`; an arrival before the previous
        // departure counts as a run of zero.
        const std::int64_t run = std::max<std::int64_t>(std::int64_t{arrivals[k]} - departures[k - 1], 0);
        // run × pct / 6000 minutes, halves up, in integers (45 min at 70 % gives 32).
        std::int64_t minutes = (run * pct + 3000) / 6000;
        // A run of 20 s at 100 % gives (2000 + 3000) / 6000 = 0 and is lifted to one minute; a run
        // of zero stays zero.
        if (run > 0 && minutes == 0) minutes = 1;
        const std::int64_t dwell = std::max<std::int64_t>(std::int64_t{departures[k]} - arrivals[k], 0);
        const std::int64_t a = std::int64_t{dep[k - 1]} + minutes * 60;
        const std::int64_t d = a + dwell;
        auto clamp32 = [](std::int64_t v) {
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                                      std::numeric_limits<std::int32_t>::max()));
        };
        arr[k] = clamp32(a);
        dep[k] = clamp32(d);
    }
    return {arr, dep};
}

std::vector<CadenceSlice> parse_cadence_slices(std::string_view text, std::vector<std::string>* skipped) {
    // A whole signed 32-bit decimal number: an optional sign and digits only.
    auto whole = [](std::string_view s) -> std::optional<std::int32_t> {
        if (s.starts_with('+')) s.remove_prefix(1);
        if (s.empty() || s.front() == '+') return std::nullopt;
        std::int32_t v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
        return v;
    };
    // Cuts at the first "=", the first "-" left of it and the first "@" right of it:
    // "07:00-09:00=15@115%" yields a step of 900 seconds at 115 percent.
    auto slice = [&](std::string_view piece) -> std::optional<CadenceSlice> {
        const std::size_t eq = piece.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string_view range = piece.substr(0, eq), rhs = piece.substr(eq + 1);
        const std::size_t dash = range.find('-');
        if (dash == std::string_view::npos) return std::nullopt;
        const auto from = parse_time_of_day(trim_unicode_whitespace(range.substr(0, dash)));
        const auto to = parse_time_of_day(trim_unicode_whitespace(range.substr(dash + 1)));
        const std::size_t at = rhs.find('@');
        // Without "@", `at` is npos and substr(0, npos) is the whole right side.
        const auto step = whole(trim_unicode_whitespace(rhs.substr(0, at)));
        std::int32_t percent = 100;
        if (at != std::string_view::npos) {
            std::string_view f = trim_unicode_whitespace(rhs.substr(at + 1));
            while (f.ends_with('%')) f.remove_suffix(1);
            // "300 %": the blank left before the sign does not make the factor unreadable.
            f = trim_unicode_whitespace(f);
            if (!f.empty()) {
                const auto v = whole(f);
                if (!v) return std::nullopt;
                percent = std::clamp(*v, 50, 250);
            }
        }
        if (!from || !to || !step || *step < 1 || *from >= *to) return std::nullopt;
        // Multiplied in 64 bits and capped, since a large number of minutes times 60 can exceed
        // the 32-bit field.
        const auto seconds = std::min<std::int64_t>(std::int64_t{*step} * 60, std::numeric_limits<std::int32_t>::max());
        return CadenceSlice{*from, *to, static_cast<std::int32_t>(seconds), percent};
    };
    std::vector<CadenceSlice> out;
    std::size_t start = 0;
    // `<=` admits the position just past a trailing separator, which gives an empty last piece;
    // substr accepts a start equal to the size.
    while (start <= text.size()) {
        std::size_t stop = text.find_first_of(",;\n", start);
        if (stop == std::string_view::npos) stop = text.size();
        const std::string_view piece = trim_unicode_whitespace(text.substr(start, stop - start));
        // Moved on before the `continue` below, or an empty piece would be read again forever.
        start = stop + 1;
        if (piece.empty()) continue;
        if (auto s = slice(piece)) out.push_back(*s);
        else if (skipped) skipped->emplace_back(piece);
    }
    return out;
}

}  // namespace melvora::text
