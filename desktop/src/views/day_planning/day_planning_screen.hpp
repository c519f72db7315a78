#pragma once
/// The "Planning du jour" screen: its tab bar, the road-sheet button and the selected tab's body.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

namespace melvora::views {

/// The nine tab labels with their counts filled in.
[[nodiscard]] std::array<std::string, 9> day_planning_tab_labels(const app::App& app);

[[nodiscard]] ui::Element day_planning_tab_button(std::string label, std::size_t index, std::size_t selected,
                                                  const theme::UiPalette& p);

[[nodiscard]] ui::Element day_planning_screen_view(const app::App& app, const theme::UiPalette& p);
[[nodiscard]] ui::Element plan_board_tab_view(const app::App& app, const theme::UiPalette& p);
[[nodiscard]] ui::Element planning_item_panel_view(const app::App& app, const DayPlanDto& plan,
                                                   const CirculationDto& item, const theme::UiPalette& p);

/// Options of the cancellation-reason pick list: stored name and label.
struct ReasonOption {
    std::string_view value;
    std::string_view label;
};
inline constexpr std::array<ReasonOption, 8> kCancellationReasons{{
    {"None", "Aucun motif"},
    {"ForceMajeureWeather", "Force majeure / Intempéries"},
    {"Strike", "Grève (PTA)"},
    {"TechnicalIncident", "Aléa technique / Panne"},
    {"CustomerCancellation", "Annulation client"},
    {"RoadClosure", "Route barrée / Travaux"},
    {"DepotBlockade", "Blocus de site"},
    {"Other", "Autre motif"},
}};
/// The option whose name equals `stored` without regard to ASCII case; "Aucun motif" otherwise.
[[nodiscard]] std::size_t reason_index(std::string_view stored);

/// Options of the vehicle strategy: value and label ("" is the server's standard choice).
inline constexpr std::array<ReasonOption, 3> kVehicleStrategies{{
    {"", "Standard"},
    {"MileageBalance", "Équilibrer les km"},
    {"ElectricFirst", "Électriques d'abord"},
}};
[[nodiscard]] std::size_t strategy_index(std::string_view stored);

}  // namespace melvora::views
