#pragma once
/// The "Réguliers" screen: the regular segments beside the segment form, with the collective
/// tickets of the working day.

#include <string>
#include <string_view>

#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace melvora::views {

[[nodiscard]] ui::Element regular_services_screen_view(const app::App& app, const theme::UiPalette& p);
/// The French label of a segment activity (ASCII case ignored); "Autre" for any other value.
[[nodiscard]] std::string_view segment_activity_label(std::string_view stored);

}  // namespace melvora::views
