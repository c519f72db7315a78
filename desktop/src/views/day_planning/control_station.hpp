#pragma once
/// The control station: the day's key figures, the to-do queue, due dates and quick access.

#include <cstddef>
#include <string>
#include <vector>

#include "api/endpoints/operations.hpp"
#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace melvora::views {

/// Counts of the day plan: active items, those without driver, those without vehicle.
struct ControlCounts {
    std::vector<const CirculationDto*> active;
    std::vector<const CirculationDto*> without_driver;
    std::size_t without_vehicle = 0;
};
[[nodiscard]] ControlCounts control_counts(const DayPlanDto& plan);

/// The first candidate without problems, else the first; none for an empty list.
[[nodiscard]] const ReplacementDto* suggested_replacement(const std::vector<ReplacementDto>& candidates);

enum class Urgency { Late, Today, Soon, Later };
struct AlertPill {
    std::string label;
    Urgency urgency;
};
/// "Dépassée (3 j)", "Aujourd'hui", "J-15"…
[[nodiscard]] AlertPill alert_pill(std::int32_t days_left);

[[nodiscard]] ui::Element control_station_screen_view(const app::App& app, const theme::UiPalette& p);

}  // namespace melvora::views
