#pragma once
/// The colour set every view and style is built from, in a light and a dark version.

#include "ui/core/geometry.hpp"

namespace melvora::theme {

using ui::Color;

/// 23 opaque colours and the dark flag, rebuilt from the theme choice at every view pass.
struct UiPalette {
    Color background;      ///< window background behind the frame; input fields
    Color surface;         ///< sidebar background
    Color surface_alt;     ///< title-bar background
    Color surface_raised;  ///< dialogs and cards; disabled fill of secondary buttons
    Color surface_muted;   ///< fill of secondary buttons, hovered sidebar entries, pressed ghost buttons
    Color surface_hover;   ///< hover fill of ghost and secondary buttons
    Color border_strong;   ///< borders of buttons, inputs and dialogs
    Color border;          ///< borders of the sidebar, the title bar and small grouped controls
    Color text;
    Color text_muted;
    Color text_faint;
    Color accent;
    Color accent_hover;
    Color accent_soft;
    Color on_accent;
    Color danger;
    Color danger_soft;
    Color warning;
    Color warning_soft;
    Color info;
    Color info_soft;
    Color violet;
    Color violet_soft;
    bool is_dark = false;

    friend bool operator==(const UiPalette&, const UiPalette&) = default;
};

/// The light colours.
[[nodiscard]] UiPalette light_palette();
/// The dark colours.
[[nodiscard]] UiPalette dark_palette();
/// The light colours when `light`, else the dark ones.
[[nodiscard]] inline UiPalette ui_palette(bool light) { return light ? light_palette() : dark_palette(); }

}  // namespace melvora::theme
