/*
 * Draws icons and the logo by composing SVG text in memory, and converts colours to and from
 * hexadecimal text. An icon name is looked up in a constant table, its path is wrapped in a fixed
 * SVG document, and the tint is applied afterwards as a style. The logo takes the other route: its
 * colours are written into the document through the hexadecimal formatter, so it needs no tint.
 * Nothing here fails outright: an unknown icon name becomes a dot and an unreadable colour becomes
 * the caller's fallback.
 */
#include "views/common/icons.hpp"

#include "theme/styles.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace melvora::views {

namespace {

// A stroke only 0.01 long, which the round caps of the 1.9-wide line turn into a visible dot.
// Several icons below use the same trick for wheels, keys or a full stop.
constexpr std::string_view kCentreDot = "M12 12h.01";

// Outline drawings on the 24-unit grid, stroked 1.9 wide with round caps and joins.
constexpr std::pair<std::string_view, std::string_view> kIconPaths[] = {
    {"x", "M18 6 6 18 M6 6l12 12"},
    {"bus", "M5 4h14a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V6a2 2 0 0 1 2-2z M3 11h18 M7 18v2 M17 18v2 "
            "M7 14.5h.01 M17 14.5h.01"},
    {"map", "M3 6l6-3 6 3 6-3v15l-6 3-6-3-6 3z M9 3v15 M15 6v15"},
    {"sun", "M8 12a4 4 0 1 0 8 0a4 4 0 1 0-8 0 M12 2v2 M12 20v2 M2 12h2 M20 12h2 M4.9 4.9l1.4 1.4 "
            "M17.7 17.7l1.4 1.4 M4.9 19.1l1.4-1.4 M17.7 6.3l1.4-1.4"},
    {"tag", "M3 3h8l10 10-8 8L3 11z M7.5 7.5h.01"},
    {"moon", "M12 3a6 6 0 0 0 9 9 9 9 0 1 1-9-9Z"},
    {"plus", "M5 12h14 M12 5v14"},
    {"alert", "M12 3 2 20h20z M12 9v5 M12 17h.01"},
    {"chart", "M3 3v18h18 M7 15l4-4 3 3 5-6"},
    {"check", "M2 12a10 10 0 1 0 20 0a10 10 0 1 0-20 0 M9 12l2 2 4-4"},
    {"house", "M3 11l9-8 9 8 M5 9.5V21h14V9.5 M10 21v-6h4v6"},
    {"route", "M4 17a2 2 0 1 0 4 0a2 2 0 1 0-4 0 M16 5a2 2 0 1 0 4 0a2 2 0 1 0-4 0 "
              "M8 17h8a3 3 0 0 0 0-6H8a3 3 0 0 1 0-6h6"},
    {"users", "M5 7a4 4 0 1 0 8 0a4 4 0 1 0-8 0 M2 21v-2a4 4 0 0 1 4-4h6a4 4 0 0 1 4 4v2 M16 3.2a4 4 0 0 1 0 7.6 "
              "M22 21v-2a4 4 0 0 0-3-3.9"},
    {"layers", "M12 2 2 7l10 5 10-5z M2 12l10 5 10-5 M2 17l10 5 10-5"},
    {"logout", "M9 21H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h4 M16 17l5-5-5-5 M21 12H9"},
    {"repeat", "M17 2l4 4-4 4 M3 11v-1a4 4 0 0 1 4-4h14 M7 22l-4-4 4-4 M21 13v1a4 4 0 0 1-4 4H3"},
    {"search", "M3 11a8 8 0 1 0 16 0a8 8 0 1 0-16 0 M21 21l-4.3-4.3"},
    {"shield", "M12 22s8-4 8-10V5l-8-3-8 3v7c0 6 8 10 8 10z"},
    {"wallet", "M3 7a2 2 0 0 1 2-2h13v4 M3 7v11a2 2 0 0 0 2 2h16V9H5a2 2 0 0 1-2-2 M16.5 14.5h.01"},
    {"wrench", "M14 3.5a5 5 0 0 0-3.6 6.1l-6.9 6.9a2.1 2.1 0 0 0 3 3l6.9-6.9a5 5 0 0 0 6.1-3.6l-3 1.5-3-3z"},
    {"id-card", "M4 5h16a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H4a2 2 0 0 1-2-2V7a2 2 0 0 1 2-2z "
                "M6 10a2 2 0 1 0 4 0a2 2 0 1 0-4 0 M5 16a3 3 0 0 1 6 0 M14 9h5 M14 13h5"},
    {"receipt", "M5 2v20l3-2 2 2 2-2 2 2 2-2 3 2V2l-3 2-2-2-2 2-2-2-2 2z M9 8h6 M9 12h6 M9 16h4"},
    {"refresh", "M21 12a9 9 0 1 1-2.64-6.36 M21 3v6h-6"},
    {"zoom-in", "M11 3a8 8 0 1 0 0 16a8 8 0 1 0 0-16z M21 21l-4.35-4.35 M11 8v6 M8 11h6"},
    {"activity", "M2 12h4l2-5 4 11 3-8 2 2h5"},
    {"building", "M4 21V4a1 1 0 0 1 1-1h10a1 1 0 0 1 1 1v17 M16 9h3a1 1 0 0 1 1 1v11 M2 21h20 M8 7h4 M8 11h4 "
                 "M8 15h4"},
    {"calendar", "M5 4h14a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V6a2 2 0 0 1 2-2z M3 10h18 M8 2v4 M16 2v4"},
    {"download", "M12 3v12 M7 10l5 5 5-5 M3 15v4a2 2 0 0 0 2 2h14a2 2 0 0 0 2-2v-4"},
    {"keyboard", "M4 6h16a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H4a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2z M6 10h.01 M10 10h.01 "
                 "M14 10h.01 M18 10h.01 M8 14h8"},
    {"maximize", "M3 8V3h5 M16 3h5v5 M21 16v5h-5 M8 21H3v-5"},
    {"minimize", "M4 4l5 5 M9 5v4H5 M20 4l-5 5 M15 5v4h4 M4 20l5-5 M5 15h4v4 M20 20l-5-5 M19 15h-4v4"},
    {"settings", "M9 12a3 3 0 1 0 6 0a3 3 0 1 0-6 0 M6 12a6 6 0 1 0 12 0a6 6 0 1 0-12 0 M12 2v4 M12 18v4 M2 12h4 "
                 "M18 12h4 M4.9 4.9l2.9 2.9 M16.2 16.2l2.9 2.9 M4.9 19.1l2.9-2.9 M16.2 7.8l2.9-2.9"},
    {"zoom-out", "M11 3a8 8 0 1 0 0 16a8 8 0 1 0 0-16z M21 21l-4.35-4.35 M8 11h6"},
    {"briefcase", "M4 7h16a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H4a2 2 0 0 1-2-2V9a2 2 0 0 1 2-2z "
                  "M8 7V5a2 2 0 0 1 2-2h4a2 2 0 0 1 2 2v2 M2 13h20"},
    {"clipboard", "M9 4H6a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V6a2 2 0 0 0-2-2h-3 M9 2h6v4H9z "
                  "M8 11h8 M8 14.5h8 M8 18h5"},
    {"file-text", "M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8z M14 2v6h6 M8 9h2 M8 13h8 M8 17h8"},
    {"handshake", "M2 10l5-3h3l-3 3a1.5 1.5 0 0 0 2 2l3-2 5 5 M22 10l-5-3h-3 M7 16l2 2 M10 17l2 2 M17 15l-3 3 "
                  "M2 10l5 6 M22 10l-5 5"},
    {"panel-left", "M5 3h14a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2z M9 3v18"},
    {"panel-right", "M5 3h14a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2z M15 3v18"},
    {"chevron-left", "M15 18l-6-6 6-6"},
    {"chevron-right", "M9 18l6-6-6-6"},
};
// Compares the two counts only, not the names. An icon added to or renamed in one list must be
// changed by hand in the other, or the name listed in kIconNames is drawn as the centre dot.
static_assert(std::size(kIconPaths) == kIconNames.size());

// The initial, filled: two upright strokes joined by a V, within 11..28 across and 11..29 down.
constexpr std::string_view kInitialPath = "M11 29V11h4l4.5 8 4.5-8h4v18h-3.6V17.4l-4.9 8.2-4.9-8.2V29z";

// Scales a 0 to 1 channel to 0 to 255 and truncates: 0.5 gives 127.5, then 127, and 1.2 gives 306,
// then 255. Clamping comes before the cast because converting a float that does not fit an int is
// undefined.
int channel_byte(float v) {
    const float scaled = v * 255.0f;
    // Written as a negation because every comparison with NaN is false; `scaled <= 0` would let
    // NaN through to the cast.
    if (!(scaled > 0)) return 0;  // negative or NaN
    return static_cast<int>(std::min(scaled, 255.0f));
}

// The value 0 to 15 of a digit in either case, or -1 for any other character, which callers must
// test before doing arithmetic with it.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// Scans the table from the start and returns a view of a string literal, so the result stays valid
// for the whole run and needs no copy.
std::string_view icon_path(std::string_view name) {
    for (const auto& [n, d] : kIconPaths) {
        if (n.size() == name.size() && n == name) return d;
    }
    return kCentreDot;
}

// Only the path that was looked up enters the document, never `name` itself, so a name needs no
// XML escaping. The white stroke is a neutral base for the tint that icon() adds.
std::string icon_svg(std::string_view name) {
    std::string s =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="white" stroke-width="1.9" )"
        R"(stroke-linecap="round" stroke-linejoin="round"><path d=")";
    s += icon_path(name);
    s += R"("/></svg>)";
    return s;
}

ui::Svg icon(std::string_view name, float size, ui::Color color) {
    return ui::svg_image(icon_svg(name)).width(ui::Fixed(size)).height(ui::Fixed(size)).style(theme::icon_color_style(color));
}

std::string hex_color_text(ui::Color c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "#";
    for (float v : {c.r, c.g, c.b}) {
        const int b = channel_byte(v);
        // The high four bits, then the low four: 127 gives 7 and 15, written "7f".
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// Both colours pass through hex_color_text, which writes no alpha, so a translucent colour comes
// out opaque in the logo.
std::string brand_logo_svg(ui::Color background, ui::Color foreground) {
    const std::string bg = hex_color_text(background);
    const std::string fg = hex_color_text(foreground);
    std::string s = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 40" fill="none">)";
    s += R"(<rect width="40" height="40" rx="11" fill=")" + bg + R"("/>)";
    s += R"(<path d=")" + std::string(kInitialPath) + R"(" fill=")" + fg + R"("/>)";
    s += R"(<circle cx="29" cy="11" r="3.2" fill=")" + fg + R"("/>)";
    s += "</svg>";
    return s;
}

ui::Svg brand_logo(float size, ui::Color background, ui::Color foreground) {
    return ui::svg_image(brand_logo_svg(background, foreground)).width(ui::Fixed(size)).height(ui::Fixed(size));
}

// Blanks are trimmed first and "#" signs after, so " ##fff " reads as "fff", while "# fff" keeps
// its inner blank, has four characters left and gives the fallback. The number of characters left
// then picks the form: 3, 6 or 8.
ui::Color parse_hex_color(std::optional<std::string_view> text, ui::Color fallback) {
    if (!text) return fallback;
    std::string_view s = *text;
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    while (!s.empty() && s.front() == '#') s.remove_prefix(1);

    int rgb[3] = {0, 0, 0};
    if (s.size() == 3) {
        for (int i = 0; i < 3; ++i) {
            const int d = hex_digit(s[static_cast<std::size_t>(i)]);
            if (d < 0) return fallback;
            // Repeats the digit as both halves of the byte, since d * 17 equals d * 16 + d: "f"
            // gives 255 and "8" gives 136, the same as "88".
            rgb[i] = d * 17;
        }
    } else if (s.size() == 6 || s.size() == 8) {
        // In the eight-digit form alpha comes first, so reading starts two characters in:
        // "80ff0000" gives 255, 0, 0.
        const std::size_t skip = s.size() == 8 ? 2 : 0;
        for (int i = 0; i < 3; ++i) {
            const std::size_t at = skip + static_cast<std::size_t>(i) * 2;
            const int hi = hex_digit(s[at]), lo = hex_digit(s[at + 1]);
            if (hi < 0 || lo < 0) return fallback;
            rgb[i] = hi * 16 + lo;
        }
        // The alpha pair does not affect the colour but must still be hexadecimal: "zzff0000"
        // gives the fallback.
        if (skip != 0 && (hex_digit(s[0]) < 0 || hex_digit(s[1]) < 0)) return fallback;
    } else {
        // Every other length ends here, including empty text, a lone "#" and a four-digit form.
        return fallback;
    }
    return ui::Color::rgb8(rgb[0], rgb[1], rgb[2]);
}

}  // namespace melvora::views
