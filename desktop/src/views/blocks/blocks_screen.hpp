#pragma once
/// The "Journées véhicules" and "Habillage" screens: key figures, regime actions, tools, scenario
/// cards, the time board and the detail panel of the selected block or duty.

#include <optional>
#include <string>
#include <vector>

#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace melvora::views {

[[nodiscard]] ui::Element vehicle_blocks_screen_view(const app::App& app, const theme::UiPalette& p);
[[nodiscard]] ui::Element driver_duties_screen_view(const app::App& app, const theme::UiPalette& p);

/// "{short} — {long}", or the short name alone without a long name.
[[nodiscard]] std::string line_label(const LineDto& l);
/// The first vehicle that is electric or has a positive battery.
[[nodiscard]] const Vehicle* battery_vehicle(const std::vector<Vehicle>& vehicles);
/// The short label of a link's anomaly code ("Chevauch.", ...), or the code itself.
[[nodiscard]] std::string link_issue_label(const std::string& code);
/// Issues of severity exactly "Error" over all duties.
[[nodiscard]] std::size_t duty_error_count(const DutyBoardDto& board);
/// Width of the block or duty panel as shown: the setting held within the panel's bounds.
[[nodiscard]] float side_panel_width(float stored, app::PanelId panel);

}  // namespace melvora::views
