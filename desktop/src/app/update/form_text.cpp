#include "app/update/form_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "text/format.hpp"

namespace melvora::app {

std::string trimmed(std::string_view s) { return std::string(trim_unicode_whitespace(s)); }

std::optional<std::string> opt_text(std::string_view s) {
    std::string t = trimmed(s);
    if (t.empty()) return std::nullopt;
    return t;
}

std::optional<double> read_decimal(std::string text) {
    std::replace(text.begin(), text.end(), ',', '.');
    double v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc{} || p != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<std::int32_t> read_whole(std::string_view text) {
    text = trim_unicode_whitespace(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    std::int32_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc{} || p != text.data() + text.size()) return std::nullopt;
    return v;
}

std::string fixed_text(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string date_text(const std::optional<Date>& d) { return d ? text::format_date_dmy(*d) : std::string(); }

}  // namespace melvora::app
