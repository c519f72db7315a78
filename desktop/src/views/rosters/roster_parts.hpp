#pragma once
/// The pieces the "Roulements" screen is assembled from, one module each.

#include <optional>

#include "app/message/op_key.hpp"
#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"
#include "views/common/write_button.hpp"

namespace melvora::views {

/// "Pinceau : Repos" and the chips of the first duties.
[[nodiscard]] ui::Element roster_brush_bar(const app::App& app, const theme::UiPalette& p);
/// The week rows of the roster, one cell button per weekday.
[[nodiscard]] ui::Element roster_grid_panel(const app::App& app, const RosterDto& r, const theme::UiPalette& p);
/// The parameters, drivers, day and anomalies of the roster.
[[nodiscard]] ui::Element roster_side_panel(const app::App& app, const RosterDto& r, const theme::UiPalette& p);

}  // namespace melvora::views
