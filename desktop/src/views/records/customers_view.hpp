#pragma once
/// The "Clients" screen: the customers' list and the customer form.

#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace melvora::views {

[[nodiscard]] ui::Element customers_screen_view(const app::App& app, const theme::UiPalette& p);

}  // namespace melvora::views
