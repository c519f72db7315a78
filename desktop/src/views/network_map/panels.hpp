#pragma once
/// The side panel and the right-column panels of the map screen: health report, line and its
/// itineraries, scenarios and history, line form, link editor and stop form, and the small
/// pieces they share.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/message/op_key.hpp"
#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"
#include "views/common/write_button.hpp"

namespace melvora::views::map {

/// A text with line height 1.3.
[[nodiscard]] ui::Element panel_text(std::string s, float size, ui::Color c);
/// A button of `label`; without a message it is drawn disabled.
[[nodiscard]] ui::Element panel_button(std::string_view label, float size, ui::Padding padding,
                                       ui::Button::StyleFn style, std::optional<app::Message> m);
/// A caption above a text input (text 13, padding 8 × 10), as in every map form.
[[nodiscard]] ui::Element form_field(std::string_view label, std::string_view placeholder, std::string_view value,
                                     std::function<app::Message(std::string)> on_input, const theme::UiPalette& p);
/// The column scrolling inside a padded raised card.
[[nodiscard]] ui::Element panel_frame(ui::Column content, const theme::UiPalette& p, float padding = 14);
/// A boxed block on the hover fill with a divider border.
[[nodiscard]] ui::Element panel_box(ui::Element content, const theme::UiPalette& p, ui::Padding padding);

/// The line colour, lightened on the dark theme when too dark and darkened on the light theme
/// when too light; the accent when absent or unreadable.
[[nodiscard]] ui::Color badge_colour(const std::optional<std::string>& colour, const theme::UiPalette& p);

[[nodiscard]] ui::Element network_health_panel(const NetworkHealthDto& report, const theme::UiPalette& p);
[[nodiscard]] ui::Element line_routes_panel(const app::App& app, const MapLineDto& line, const theme::UiPalette& p);
[[nodiscard]] ui::Element revisions_panel(const app::App& app, const theme::UiPalette& p);
[[nodiscard]] ui::Element line_form_view(const app::App& app, const app::LineForm& form, const theme::UiPalette& p);
[[nodiscard]] ui::Element link_editor_view(const app::App& app, const MapLinkDto& link, const theme::UiPalette& p);
[[nodiscard]] ui::Element stop_form_view(const app::App& app, const app::StopFormValues& form, const theme::UiPalette& p);
[[nodiscard]] ui::Element network_side_panel(const app::App& app, const theme::UiPalette& p);

/// "Réf → Var (+Diff)": the numbers rounded, the difference from the unrounded values.
[[nodiscard]] std::string compare_value_text(double reference, double variant);
/// "{} arrêts · {:.1} km · {}{} · {} c." of a route.
[[nodiscard]] std::string route_stats_text(const MapRouteDto& route);
/// The stops of the map passing the filter key and the search, in map order.
[[nodiscard]] std::vector<const MapStopDto*> filtered_stops(const NetworkMapDto& map, std::string_view filter,
                                                            std::string_view search);

}  // namespace melvora::views::map
