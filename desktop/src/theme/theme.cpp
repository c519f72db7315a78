/*
 * Defines the two named themes and derives the toolkit's theme from one of them. The base colours
 * repeat values in light_palette and dark_palette, so change them together.
 */
#include "theme/theme.hpp"

namespace melvora::theme {

namespace {

// Linear blend with opaque result: t = 0 gives a, 1 gives b.
ui::Color mix(ui::Color a, ui::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

}  // namespace

CustomTheme build_theme(bool light) {
    using ui::Color;
    if (light) {
        return {"Melvora Albâtre",
                {Color::hex(0xF3F5F9), Color::hex(0x101623), Color::hex(0x058A5E), Color::hex(0x058A5E),
                 Color::hex(0xB86D00), Color::hex(0xD62F3F)},
                false};
    }
    return {"Melvora Obsidienne",
            {Color::hex(0x0B0E14), Color::hex(0xF2F5FA), Color::hex(0x12D696), Color::hex(0x12D696),
             Color::hex(0xF5A623), Color::hex(0xF25C69)},
            true};
}

ui::Theme toolkit_theme(const CustomTheme& t) {
    ui::Theme out;
    out.background = t.palette.background;
    out.text = t.palette.text;
    out.primary = t.palette.primary;
    // Mixing towards the text darkens the light theme (red 243 to about 234) and lightens the dark
    // one (11 to about 20).
    out.surface = mix(t.palette.background, t.palette.text, 0.04f);
    out.border = mix(t.palette.background, t.palette.text, 0.18f);
    out.muted = mix(t.palette.background, t.palette.text, 0.55f);
    out.dark = t.dark;
    return out;
}

}  // namespace melvora::theme
