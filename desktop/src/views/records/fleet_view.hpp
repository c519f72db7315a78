#pragma once
/// The "Parc véhicules" screen: the vehicles' list and the vehicle form.

#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace melvora::views {

[[nodiscard]] ui::Element fleet_screen_view(const app::App& app, const theme::UiPalette& p);

/// "En service"… for a stored vehicle status, ASCII case ignored; "Autre" otherwise.
[[nodiscard]] std::string_view vehicle_status_label(std::string_view stored);

}  // namespace melvora::views
