#pragma once
/// The application's two themes and their translation into the toolkit's theme.

#include "ui/core/style.hpp"

#include <string>

namespace melvora::theme {

/// The six base colours of a theme.
struct ThemePalette {
    ui::Color background;
    ui::Color text;
    ui::Color primary;
    ui::Color success;
    ui::Color warning;
    ui::Color danger;
    friend bool operator==(const ThemePalette&, const ThemePalette&) = default;
};

/// A named custom theme.
struct CustomTheme {
    std::string name;
    ThemePalette palette;
    bool dark = false;
    friend bool operator==(const CustomTheme&, const CustomTheme&) = default;
};

/// "Melvora Albâtre" when `light`, else "Melvora Obsidienne".
[[nodiscard]] CustomTheme build_theme(bool light);

/// The toolkit theme the stock widgets start from: background, text and primary of `t`, the
/// other shades derived from them.
[[nodiscard]] ui::Theme toolkit_theme(const CustomTheme& t);

}  // namespace melvora::theme
