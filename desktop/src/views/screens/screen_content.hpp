#pragma once
/// The content area: one view per screen, chosen from the current screen.

#include "app/state/app.hpp"
#include "theme/palette.hpp"

namespace melvora::views {

[[nodiscard]] ui::Element screen_content(const app::App& app, const theme::UiPalette& p);

}  // namespace melvora::views
