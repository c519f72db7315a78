/*
 * Turns duty-board work rules into editable texts and back. Loaded rules held in seconds become
 * hour, minute or day texts; once the user has edited them, the texts are parsed and laid over a
 * copy of the loaded rules. The two directions mirror each other through the edited marks: a field
 * left alone is not parsed, so rounding in its shown text cannot alter the stored rule. Failed
 * parses are gathered in the caller's reader, to be checked before the result is used.
 */
#include "app/update/duties/work_rules.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "util/dates.hpp"

namespace melvora::app {

namespace {

/// An optional sign and decimal digits only, within 32 bits.
std::optional<std::int32_t> whole_number(std::string_view text) {
    // Trimming comes first, so a sign is recognised even after leading white space.
    text = trim_unicode_whitespace(text);
    std::size_t digits_from = 0;
    // `std::from_chars` takes a leading "-" but not "+", so "+" is cut off while "-" stays and is
    // only skipped by the digit check. "+-5" fails there, since its "-" is then checked as a
    // digit.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    else if (!text.empty() && text.front() == '-') digits_from = 1;
    // Refuses empty text and a sign standing alone.
    if (digits_from == text.size()) return std::nullopt;
    for (std::size_t i = digits_from; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // A run of digits beyond 32 bits, such as "2147483648", passes the digit check and is refused
    // here through `ec`.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return v;
}

/// Hours as typed ("," for "."), in whole seconds; none when unreadable, not finite or too large.
std::optional<std::int32_t> hours_seconds(std::string text) {
    std::replace(text.begin(), text.end(), ',', '.');
    std::string_view t = text;
    if (!t.empty() && t.front() == '+') {
        // `std::from_chars` would accept the minus of "+-2", so a second sign is refused once "+"
        // is gone.
        t.remove_prefix(1);
        if (!t.empty() && (t.front() == '+' || t.front() == '-')) return std::nullopt;
    }
    if (t.empty()) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be consumed: "7.5h" stops at "h" and is refused. `std::from_chars` also
    // reads "inf" and "nan", hence the finite check.
    if (ec != std::errc{} || end != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    // Rounding to the nearest second undoes the shortened decimals of `hours_text`: "0.3333" gives
    // 1199.88, so 1200 seconds.
    const double seconds = std::round(v * 3600.0);
    // Tested while still a double, because casting an out-of-range double to an integer is
    // undefined. The product can also overflow to infinity from a finite `v`.
    if (!std::isfinite(seconds) || seconds < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        seconds > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(seconds);
}

std::optional<std::int32_t> minutes_seconds(std::string_view text) {
    const auto v = whole_number(text);
    if (!v) return std::nullopt;
    // Multiplied in 64 bits so the range test sees the true product: 35791394 minutes give
    // 2147483640 and fit, 35791395 give 2147483700 and do not.
    const std::int64_t s = static_cast<std::int64_t>(*v) * 60;
    if (s < std::numeric_limits<std::int32_t>::min() || s > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(s);
}

}  // namespace

WorkRulesForm work_rules_texts(const WorkRulesDto& r) {
    WorkRulesForm f;
    f.max_amplitude_h = hours_text(r.maxAmplitude);
    f.max_work_h = hours_text(r.maxWork);
    f.max_driving_h = hours_text(r.maxContinuousDriving);
    // Integer division drops leftover seconds: 90 shows as "1". The stored 90 survives as long as
    // the field is not edited; retyping "1" makes it 60.
    f.min_break_m = std::to_string(r.minBreak / 60);
    f.sign_on_m = std::to_string(r.signOn / 60);
    f.sign_off_m = std::to_string(r.signOff / 60);
    f.min_daily_rest_h = hours_text(r.minDailyRest);
    f.max_consecutive_days = std::to_string(r.maxConsecutiveDays);
    return f;
}

WorkRulesDto work_rules_from_form(const WorkRulesDto& loaded, const WorkRulesForm& f, FormReader& reader) {
    WorkRulesDto r = loaded;
    // Replaces whatever the caller's reader held, earlier failures included. The new one keeps a
    // pointer to `f.edited`, so `f` must outlive any later `reads` call on it.
    reader = FormReader(f.edited, true);
    // A blank field keeps the loaded rule; other text that does not read is named.
    auto read = [&](std::string_view key, std::string_view caption, const std::string& text, std::int32_t& out,
                    std::optional<std::int32_t> (*parse)(std::string_view), std::string_view expects) {
        // Blankness is judged on trimmed text, but `parse` gets the text as typed: spaces alone
        // keep the loaded rule, while " 7.5" in an hours field is named as unreadable.
        if (!reader.reads(key) || trimmed(text).empty()) return;
        if (auto v = parse(text)) out = *v;
        else reader.unreadable(caption, expects);
    };
    // Without captures, so it converts to the plain function pointer `read` takes; the copy gives
    // `hours_seconds` a string it can change.
    constexpr auto hours = [](std::string_view t) { return hours_seconds(std::string(t)); };
    read("max_amplitude_h", "Amplitude max (h)", f.max_amplitude_h, r.maxAmplitude, hours, "nombre d'heures attendu");
    read("max_work_h", "Travail max (h)", f.max_work_h, r.maxWork, hours, "nombre d'heures attendu");
    read("max_driving_h", "Conduite cont. (h)", f.max_driving_h, r.maxContinuousDriving, hours, "nombre d'heures attendu");
    read("min_break_m", "Pause min (min)", f.min_break_m, r.minBreak, minutes_seconds, "nombre entier attendu");
    read("sign_on_m", "Prise de service (min)", f.sign_on_m, r.signOn, minutes_seconds, "nombre entier attendu");
    read("sign_off_m", "Fin de service (min)", f.sign_off_m, r.signOff, minutes_seconds, "nombre entier attendu");
    read("min_daily_rest_h", "Repos quotidien (h)", f.min_daily_rest_h, r.minDailyRest, hours, "nombre d'heures attendu");
    read("max_consecutive_days", "Jours consécutifs max", f.max_consecutive_days, r.maxConsecutiveDays, whole_number,
         "nombre entier attendu");
    return r;
}

// The pointer leads into `f`, so writing through it changes the form and it lasts only as long as
// `f`. Keys must stay spelled as in `work_rules_from_form`, which looks up the edited marks by the
// same strings.
std::string* work_rule_text(WorkRulesForm& f, std::string_view key) {
    if (key == "max_amplitude_h") return &f.max_amplitude_h;
    if (key == "max_work_h") return &f.max_work_h;
    if (key == "max_driving_h") return &f.max_driving_h;
    if (key == "min_break_m") return &f.min_break_m;
    if (key == "sign_on_m") return &f.sign_on_m;
    if (key == "sign_off_m") return &f.sign_off_m;
    if (key == "min_daily_rest_h") return &f.min_daily_rest_h;
    if (key == "max_consecutive_days") return &f.max_consecutive_days;
    return nullptr;
}

}  // namespace melvora::app
