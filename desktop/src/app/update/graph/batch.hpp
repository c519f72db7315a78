#pragma once
/// The timetable graph's batch tools: renumbering, running-time profiles, the trip generator and
/// the platforms of the day's trips.

#include "app/tasks/graph_tasks.hpp"
#include "app/update/graph/common.hpp"

namespace melvora::app::graph_update {

/// Renumbers the selection (or every trip of the day) in running order.
Task renumber(App& app, bool whole_day, std::int32_t default_start, const Confirms& op);

template <class Request>
Task generate(App& app, const Request& request, bool preview) {
    if (!app.api || app.writing(request.op())) return Task::none();
    GeneratorRequest r = generator_request(app);
    if (!r.warning.empty()) app.push_toast(ToastKind::Warning, std::move(r.warning));
    if (!r.route || !r.warning.empty()) return Task::none();
    return on_graph(app,
                    preview ? task_preview_trips(app.api, *r.route, std::move(r.parameters))
                            : task_generate_trips(app.api, *r.route, std::move(r.parameters)),
                    request.op());
}

[[nodiscard]] Task renumber_field_changed(App& app, RenumberFieldChanged& x);
[[nodiscard]] Task scale_selected_running_times(App& app, ScaleSelectedRunningTimes& x);
[[nodiscard]] Task trip_created(App& app, TripCreated& x, const Message& m);
[[nodiscard]] Task trip_preview_loaded(App& app, TripPreviewLoaded& x);
[[nodiscard]] Task apply_peak_profile(App& app);
[[nodiscard]] Task assign_track_platforms(App& app, AssignTrackPlatforms& x);

}  // namespace melvora::app::graph_update
