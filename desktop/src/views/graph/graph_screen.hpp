#pragma once
/// The "Graphicage" screen: line chips, tabs and toolbar above the graph, the timetable grid or
/// the other tabs, with the side panel beside the graph and the grid.

#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

#include <array>
#include <string>
#include <vector>

namespace melvora::views {

[[nodiscard]] ui::Element graph_screen_view(const app::App& app, const theme::UiPalette& p);

/// "Annuler ({}) · {}" with the history's size and the newest label; none for an empty history.
[[nodiscard]] std::optional<std::string> undo_button_label(const std::vector<app::UndoEntry>& history);

/// The side panel's content: batch tools, trip form or design panel.
[[nodiscard]] ui::Element graph_side_panel(const app::App& app, const theme::UiPalette& p);
/// The timetable grid tab.
[[nodiscard]] ui::Element timetable_grid_view(const app::App& app, const theme::UiPalette& p);

/// Grid columns: trips by first departure, kept to one direction when it is 0 or 1.
[[nodiscard]] std::vector<const GraphTripDto*> grid_columns(const TimeDistanceGraphDto& g, std::int32_t direction);
/// The departure of the trip at the stop of the axis, "—" when it does not pass there.
[[nodiscard]] std::string grid_cell_text(const TimeDistanceGraphDto& g, const GraphTripDto& t, std::size_t stop);

/// The codes of the selected trips found in the graph: twelve at most, then " … (+{})".
[[nodiscard]] std::string selection_summary(const std::vector<Uuid>& selection, const TimeDistanceGraphDto& g);

/// The "Calendrier 365 j" tab.
[[nodiscard]] ui::Element calendar_365_tab_view(const app::App& app, const theme::UiPalette& p);
/// Week rows of a month, Monday first: day numbers, 0 for a blank cell.
[[nodiscard]] std::vector<std::array<int, 7>> month_weeks(std::int32_t year, int month);
/// How one day cell of the calendar looks.
struct DayCellLook {
    ui::Color background;
    ui::Color text;
    std::string label;
};
/// The first matching rule: working date, no coverage, no regime, overlap, holiday, covered.
[[nodiscard]] DayCellLook calendar_day_look(const Date& day, const CalendarCoverageDayDto* coverage,
                                            const Date& working, const theme::UiPalette& p);

/// The "Chiffrage AOM" tab.
[[nodiscard]] ui::Element costing_tab_view(const app::App& app, const theme::UiPalette& p);

/// Side panel width: the setting within 250 .. 600.
[[nodiscard]] float graph_panel_width(float setting);

/// What the side panel leaves to the canvas or the grid beside it while it can still narrow.
inline constexpr float kGraphContentMinWidth = 400;

}  // namespace melvora::views
