#pragma once
/// The window: the login screen while nobody is logged in, else the frame of sidebar, title
/// bar and content, with the toasts and the confirmation dialog above.

#include "app/state/app.hpp"
#include "theme/palette.hpp"

namespace melvora::views {

[[nodiscard]] ui::Element root_view(const app::App& app);
[[nodiscard]] ui::Element sidebar(const app::App& app, const theme::UiPalette& p);

}  // namespace melvora::views
