#pragma once
/// The "Personnel" screen: the drivers' list and the driver form.

#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace melvora::views {

[[nodiscard]] ui::Element staff_screen_view(const app::App& app, const theme::UiPalette& p);

}  // namespace melvora::views
