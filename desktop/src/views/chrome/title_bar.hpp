#pragma once
/// The bar across the top of the main column: the current screen's name on the left, the
/// working context, update badge, presence, zoom, window toggles and the user on the right.

#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

#include <string>

namespace melvora::views {

/// "Brouillon · Réseau 2026 (12 l. · 340 arr.)"; without the prefix for a network in production.
[[nodiscard]] std::string network_choice_label(const NetworkSummaryDto& n);

/// The zoom as a whole percentage ("125%"); "0%" for a value that is not a number.
[[nodiscard]] std::string zoom_percent_text(float ui_scale);

/// Whether the title bar shows the network picker on `s`.
[[nodiscard]] bool shows_network_context(app::Screen s);
/// Whether the title bar shows the date navigator on `s`.
[[nodiscard]] bool shows_date_navigator(app::Screen s);

[[nodiscard]] ui::Element title_bar(const app::App& app, const theme::UiPalette& p);

}  // namespace melvora::views
