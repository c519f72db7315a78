#pragma once
/// The "Contrats" screen: the regular-service contracts' list and the contract form.

#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace melvora::views {

[[nodiscard]] ui::Element contracts_screen_view(const app::App& app, const theme::UiPalette& p);

}  // namespace melvora::views
