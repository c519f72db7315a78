#pragma once
/// The sections of the graph's design panel: route and regime lists, the cadence generator and
/// the regime editor.

#include <optional>
#include <string>

#include "app/message/op_key.hpp"
#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"
#include "views/common/write_button.hpp"

namespace melvora::views {

/// "{} course(s) affichée(s) ce jour", the direction selections, the route list and the regime
/// list with the actions of the selected regime.
[[nodiscard]] ui::Element graph_route_regime_lists(const app::App& app, const theme::UiPalette& p);
/// The generator's inputs and buttons, and the preview's count while it holds trips.
[[nodiscard]] ui::Element graph_generator(const app::App& app, const theme::UiPalette& p);
/// The regime form: name, days, period, added and excluded dates, holiday shortcuts, save.
[[nodiscard]] ui::Element graph_regime_editor(const app::App& app, const theme::UiPalette& p);

/// "Aller · {name} ({n} arrêts)".
[[nodiscard]] std::string route_row_label(const GraphRouteDto& r);
/// "{label} ({days}) · {n} c."; the label is the name, else the code.
[[nodiscard]] std::string regime_row_label(const ServicePatternDto& s);
/// The weekday presets: `DaySet` text and label.
struct WeekdayPresetEntry {
    const char* day_set;
    const char* label;
};
[[nodiscard]] const std::vector<WeekdayPresetEntry>& weekday_presets();
/// The preset the pick list shows for a weekdays text: the one equal to it ignoring ASCII case,
/// else the first.
[[nodiscard]] std::size_t shown_weekday_preset(std::string_view weekdays);

}  // namespace melvora::views
