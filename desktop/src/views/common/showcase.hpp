#pragma once
/// The window's content until the application's own screens exist: the shared building blocks
/// on the page background.

#include "theme/palette.hpp"
#include "ui/core/widget.hpp"

namespace melvora::views {

/// Published by the showcase's buttons; it changes nothing.
struct ShowcasePressed {
    friend bool operator==(const ShowcasePressed&, const ShowcasePressed&) = default;
};

/// The building blocks drawn with `p`, filling the window.
[[nodiscard]] ui::Element blocks_showcase(const theme::UiPalette& p);

}  // namespace melvora::views
