#pragma once
/// Icons, the brand logo and colours read from hexadecimal text.

#include "ui/core/geometry.hpp"
#include "ui/widgets/svg.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace melvora::views {

/// The 41 icon names, each drawn from one outline path on a 24 × 24 grid.
inline constexpr std::array<std::string_view, 41> kIconNames = {
    "x",        "bus",       "map",       "sun",        "tag",         "moon",          "plus",
    "alert",    "chart",     "check",     "house",      "route",       "users",         "layers",
    "logout",   "repeat",    "search",    "shield",     "wallet",      "wrench",        "id-card",
    "receipt",  "refresh",   "zoom-in",   "activity",   "building",    "calendar",      "download",
    "keyboard", "maximize",  "minimize",  "settings",   "zoom-out",    "briefcase",     "clipboard",
    "file-text", "handshake", "panel-left", "panel-right", "chevron-left", "chevron-right"};

/// The path data of an icon name (exact, case-sensitive); the centre dot for any other text.
[[nodiscard]] std::string_view icon_path(std::string_view name);

/// The SVG document of an icon: white round strokes on the 24-unit grid.
[[nodiscard]] std::string icon_svg(std::string_view name);

/// The named icon, `size` logical pixels square, tinted with `color`.
[[nodiscard]] ui::Svg icon(std::string_view name, float size, ui::Color color);

/// "#rrggbb" in lower case, each channel times 255, clamped and truncated.
[[nodiscard]] std::string hex_color_text(ui::Color c);

/// The SVG document of the logo: the rounded square in `background`, the initial and the dot
/// in `foreground`.
[[nodiscard]] std::string brand_logo_svg(ui::Color background, ui::Color foreground);

/// The logo, `size` logical pixels square, not tinted.
[[nodiscard]] ui::Svg brand_logo(float size, ui::Color background, ui::Color foreground);

/// A colour written "#rgb", "#rrggbb" or "#aarrggbb" (any number of "#", blanks around, either
/// case; the alpha pair is ignored) with alpha 1, or `fallback` when absent or unreadable.
[[nodiscard]] ui::Color parse_hex_color(std::optional<std::string_view> text, ui::Color fallback);

}  // namespace melvora::views
