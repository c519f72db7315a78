#pragma once
/// The window: the login screen while nobody is logged in, else the frame of sidebar, title
/// bar, banners and content, with the toasts, the palette, the help, the update dialog and the
/// confirmation stacked over it.

#include "app/state/app.hpp"
#include "theme/palette.hpp"

namespace melvora::views {

[[nodiscard]] ui::Element root_view(const app::App& app);

/// The screen groups, the search button and the settings entry down the left edge.
[[nodiscard]] ui::Element sidebar_view(const app::App& app, const theme::UiPalette& p);

/// 66 when collapsed, else the saved width held within 175..360.
[[nodiscard]] float sidebar_width(const app::App& app);

}  // namespace melvora::views
