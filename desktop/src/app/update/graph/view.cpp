// Timetable graph: the graph shown, its window, the trips chosen and the tabs.
#include "app/update/graph/view.hpp"

#include "app/chrome/layout_update.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/update/graph/regimes.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/selection.hpp"

namespace melvora::app::graph_update {

namespace {

constexpr float kDayStart = 18000.0f;

constexpr float kDayEnd = 79200.0f;

constexpr float kWindowMax = 100800.0f;

/// The window moved to start at `start` with its width kept, inside 0 .. 28 h.
void place_window(App& app, float start, float span) {
    span = std::min(span, kWindowMax);
    start = std::clamp(start, 0.0f, kWindowMax - span);
    app.graph_view_start = start;
    app.graph_view_end = start + span;
}

std::int32_t graph_trip_direction(const TimeDistanceGraphDto& g, const GraphTripDto& t) {
    return t.routeIndex < g.routes.size() ? g.routes[t.routeIndex].direction : 0;
}

Task load_graph(App& app) {
    if (!app.api || !app.selected_network || !app.graph_line) return Task::none();
    return app.within(task_load_line_graph(app.api, *app.selected_network, *app.graph_line, app.selected_date),
                      Within{}.in(Scope::Network | Scope::Day | Scope::GraphLine));
}

}  // namespace

Task line_graph_loaded(App& app, LineGraphLoaded& x) {
    if (x.result && (app.graph_screen->shown_line != x.key.line ||
                     app.graph_screen->shown_day != x.key.day)) {
        if (app.graph_screen->shown_line) clear_choices(app);
        app.graph_screen->shown_line = x.key.line;
        app.graph_screen->shown_day = x.key.day;
    }
    store(app, x.result, app.line_graph, OnError::Report);
    if (x.result) {
        ++app.graph_screen->graph_revision;
        fill_trip_form(app, app.graph_screen->sheet_trip, FillMode::KeepEdits);
        // What a regime's create the session's end left unanswered made, before the form refreshes.
        tell_unanswered_create<RegimeCreate>(app);
        if (const ServicePatternDto* p = loaded_regime(app, app.read(app.regime_form).editing))
            fill_regime_form(regime(app), *p);
    }
    return Task::none();
}

Task select_graph_line(App& app, SelectGraphLine& x) {
    // The line shown: its generator choices and preview stay.
    if (app.graph_line == x.id) return Task::none();
    // A Ctrl+Z waiting for an edit of the line left is said as the line is left (`App::left`).
    app.enter(Scope::GraphLine, x.id);
    clear_choices(app);
    app.generator_route.reset();
    app.generator_pattern.reset();
    return load_graph(app);
}

Task graph_zoom(App& app, GraphZoom& x) {
    const float half = std::clamp((app.graph_view_end - app.graph_view_start) / 2 * x.factor, 1200.0f,
                                  50400.0f);
    const float centre = (app.graph_view_start + app.graph_view_end) / 2;
    app.graph_view_start = std::max(centre - half, 0.0f);
    app.graph_view_end = std::min(centre + half, kWindowMax);
    return Task::none();
}

Task graph_zoom_at(App& app, GraphZoomAt& x) {
    const float span = std::max(app.graph_view_end - app.graph_view_start, 1800.0f);
    const float next = std::min(std::max(x.factor * span, 2400.0f), kWindowMax);
    const float rel = std::clamp((x.anchor - app.graph_view_start) / span, 0.0f, 1.0f);
    // Near an edge the window moves inward and keeps its new span.
    place_window(app, x.anchor - rel * next, next);
    return Task::none();
}

Task graph_pan(App& app, GraphPan& x) {
    place_window(app, app.graph_view_start + x.delta, app.graph_view_end - app.graph_view_start);
    return Task::none();
}

Task graph_reset_view(App& app) {
    app.graph_view_start = kDayStart;
    app.graph_view_end = kDayEnd;
    return Task::none();
}

Task select_graph_trip(App& app, SelectGraphTrip& x) {
    // Against the sheet's trip, not the selection: the trip Ctrl+clicked last has no sheet yet.
    const bool another = select_record(app, kTripSheet, app.graph_screen->sheet_trip, x.id);
    app.selected_trip = x.id;
    app.selected_trips.clear();
    if (x.id) app.selected_trips.push_back(*x.id);
    if (another) fill_trip_form(app, x.id);
    return Task::none();
}

Task toggle_trip_in_selection(App& app, ToggleTripInSelection& x) {
    auto& sel = app.selected_trips;
    auto it = std::find(sel.begin(), sel.end(), x.id);
    if (it != sel.end()) sel.erase(it);
    else sel.push_back(x.id);
    app.selected_trip = sel.empty() ? std::nullopt : std::optional<Uuid>(sel.back());
    // The sheet shows again with one trip selected at most: another trip's is its own.
    if (sel.size() <= 1 && app.selected_trip != app.graph_screen->sheet_trip) fill_trip_form(app, app.selected_trip);
    return Task::none();
}

Task select_direction_trips(App& app, SelectDirectionTrips& x) {
    app.selected_trips.clear();
    app.selected_trip.reset();
    if (!x.direction || !app.line_graph) return Task::none();
    for (const GraphTripDto& t : app.line_graph->trips)
        if (graph_trip_direction(*app.line_graph, t) == *x.direction) app.selected_trips.push_back(t.id);
    if (app.selected_trips.empty()) return Task::none();
    app.selected_trip = app.selected_trips.front();
    // The sheet is refilled unless it already shows that trip.
    if (app.selected_trips.size() == 1) return app.update(Message{SelectGraphTrip{app.selected_trips.front()}});
    return Task::none();
}

Task select_graph_tab(App& app, SelectGraphTab& x) {
    app.graph_tab = x.tab;
    app.graph_grid_mode = x.tab == 1;
    if (x.tab == 2 && !app.read(app.offer_audit)) return app.update(Message{RunOfferAudit{}});
    if (x.tab == 3) return app.update(Message{LoadCostingData{}});
    return Task::none();
}

Task calendar_day_clicked(App& app, CalendarDayClicked& x) {
    change_day(app, x.date);
    app.enter_month(x.date.year, x.date.month);
    app.graph_tab = 0;
    app.graph_grid_mode = false;
    return app.reload_screen();
}

}  // namespace melvora::app::graph_update
