#pragma once
/// The timetable graph shown: its line and day, its window, the trips chosen and the tabs.

#include "app/update/graph/common.hpp"

namespace melvora::app::graph_update {

[[nodiscard]] Task line_graph_loaded(App& app, LineGraphLoaded& x);
[[nodiscard]] Task select_graph_line(App& app, SelectGraphLine& x);
[[nodiscard]] Task graph_zoom(App& app, GraphZoom& x);
[[nodiscard]] Task graph_zoom_at(App& app, GraphZoomAt& x);
[[nodiscard]] Task graph_pan(App& app, GraphPan& x);
[[nodiscard]] Task graph_reset_view(App& app);
[[nodiscard]] Task select_graph_trip(App& app, SelectGraphTrip& x);
[[nodiscard]] Task toggle_trip_in_selection(App& app, ToggleTripInSelection& x);
[[nodiscard]] Task select_direction_trips(App& app, SelectDirectionTrips& x);
[[nodiscard]] Task select_graph_tab(App& app, SelectGraphTab& x);
[[nodiscard]] Task calendar_day_clicked(App& app, CalendarDayClicked& x);

}  // namespace melvora::app::graph_update
