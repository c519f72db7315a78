// Timetable graph: batch tools.
#include "app/update/graph/batch.hpp"

#include "text/trip_times.hpp"

namespace melvora::app::graph_update {

namespace {

/// Trip ids of the loaded graph (all, or those among `ids`), by first departure; graph order
/// kept on ties.
std::vector<Uuid> by_first_departure(const App& app, const std::vector<Uuid>& ids, bool all) {
    // The graph is dereferenced unchecked, so a caller must have made sure one is loaded, as
    // renumber does before it calls.
    const TimeDistanceGraphDto& g = *app.line_graph;
    const std::unordered_set<Uuid> wanted(ids.begin(), ids.end());
    std::vector<const GraphTripDto*> trips;
    // Walking the graph rather than `ids` drops ids that are not loaded and counts a repeated id
    // once.
    for (const GraphTripDto& t : g.trips)
        if (all || wanted.contains(t.id)) trips.push_back(&t);
    // A trip without departures gets the key 0, so it sorts level with one leaving at 0 and ahead
    // of later ones.
    auto first = [](const GraphTripDto* t) { return t->departures.empty() ? 0 : t->departures.front(); };
    // The sort moves pointers into g.trips, so the trips are not copied and the graph keeps its
    // own order.
    std::stable_sort(trips.begin(), trips.end(),
                     [&](const GraphTripDto* a, const GraphTripDto* b) { return first(a) < first(b); });
    std::vector<Uuid> out;
    for (const GraphTripDto* t : trips) out.push_back(t->id);
    return out;
}

}  // namespace

Task renumber(App& app, bool whole_day, std::int32_t default_start, const Confirms& op) {
    if (!app.api || !app.line_graph || app.writing(op)) return Task::none();
    std::vector<Uuid> ids = by_first_departure(app, app.selected_trips, whole_day);
    if (ids.empty()) return Task::none();
    // The count goes into the text now because `ids` is moved into the request further down.
    std::string done = std::to_string(ids.size()) + (whole_day ? " course(s) de la journée renumérotée(s)" : " course(s) renumérotée(s)");
    FormReader r;
    // Both fields go through the same reader before it is asked to refuse, so one refusal covers
    // the start and the step. The dispatcher passes 10 as the default start for a selection and
    // 101 for the whole day.
    const std::int32_t start = renumber_start(r, "Début", app.renumber_start, default_start);
    const std::int32_t step = renumber_step(r, "Pas", app.renumber_step);
    if (r.refuse(app, "Valeur illisible, courses non renumérotées")) return Task::none();
    // The server writes the codes and answers none: the trips' next writes wait for the graph
    // read after it (the reload its outcome starts).
    Confirm confirm = Confirm::after_read(graph_channels());
    // The record names must be made before the next line moves `ids` away.
    std::vector<std::string> records = trip_records(ids);
    TripRenumberInput in{std::move(ids), app.renumber_prefix, start, step};
    return on_graph(app, task_renumber_trips(app.api, std::move(in), std::move(done)), op, std::move(confirm),
                    Within{}.on_records(records));
}

// The text is kept as typed and read only when a renumbering is asked for. An unknown key changes
// nothing.
Task renumber_field_changed(App& app, RenumberFieldChanged& x) {
    if (x.key == "prefix") app.renumber_prefix = x.text;
    else if (x.key == "start") app.renumber_start = x.text;
    else if (x.key == "step") app.renumber_step = x.text;
    return Task::none();
}

Task scale_selected_running_times(App& app, ScaleSelectedRunningTimes& x) {
    if (!app.api || !app.line_graph || app.writing(x.op())) return Task::none();
    // A custom request takes its percentage from the text field and overwrites the one in the
    // message; otherwise the message's own value is used.
    if (x.custom) {
        FormReader r;
        x.percent = custom_percent(r, app.running_time_percent);
        if (r.refuse(app, "Valeur illisible, temps de parcours non recalculés")) return Task::none();
    }
    // The multiple selection wins; the single selected trip counts only when that selection is
    // empty.
    std::vector<Uuid> ids = app.selected_trips;
    if (ids.empty() && app.selected_trip) ids.push_back(*app.selected_trip);
    std::erase_if(ids, [&](const Uuid& id) { return loaded_trip(app, id) == nullptr; });
    if (ids.empty()) return Task::none();
    // The trips and the percentage of the press, scaled from their times as loaded when it goes.
    const std::int32_t percent = x.percent;
    // The build holds copies of the ids and the percentage and gets the app as an argument,
    // because it can run after this handler has returned.
    WriteBuild build = [ids, percent](App& a) -> std::optional<BuiltWrite> {
        std::vector<std::pair<Uuid, TripInput>> bodies;
        std::vector<TripTimes> previous;
        for (const Uuid& id : ids) {
            const GraphTripDto* t = trip_base(a, id);
            // A trip that has no base any more is skipped, and the messages count the bodies
            // really built: 5 ids with 1 gone are announced as 4.
            if (!t) continue;
            TripInput after = trip_body(*t);
            std::tie(after.arrivals, after.departures) = text::scale_trip_running_times(t->arrivals, t->departures, percent);
            // The undo entry keeps the unscaled times of exactly the trips that are sent, so both
            // lists grow together.
            previous.push_back({id, t->arrivals, t->departures, t->code});
            bodies.emplace_back(id, std::move(after));
        }
        if (bodies.empty()) {
            a.push_toast(ToastKind::Warning, "Temps de parcours non recalculés : les courses ne sont plus dans le graphique affiché.");
            return std::nullopt;
        }
        const std::string n = std::to_string(bodies.size());
        UndoTimes undo{std::move(previous), "profil " + std::to_string(percent) + " % (" + n + " c.)", {}};
        // This copies the bodies into the confirmation, so it must come before they are moved into
        // the task.
        Confirm confirm = bodies_confirm(bodies);
        return BuiltWrite{task_save_trips(a.api, std::move(bodies),
                                          "Profil temps de parcours (" + std::to_string(percent) + " %) appliqué à " + n +
                                              " course(s)",
                                          UndoEntry{std::move(undo)}),
                          std::move(confirm)};
    };
    return app.start_write(std::move(build), x.op(), graph_shown(Within{}.on_records(trip_records(ids))));
}

Task trip_created(App& app, TripCreated& x, const Message& m) {
    // The dotted preview goes whatever the answer, a failure included.
    app.drop(app.trip_preview);
    // A success that lists no trips files no undo entry, and undo_after_landing has to know: it
    // treats accepted without an entry differently from refused.
    const bool filed = x.result && !x.result->trips.empty();
    if (filed) {
        UndoCreated undo;
        for (const GraphTripDto& t : x.result->trips) undo.trip_ids.push_back(t.id);
        undo.label = "création " + std::to_string(undo.trip_ids.size()) + " c.";
        push_undo_entry(app.edit(app.undo_history), std::move(undo));
    }
    return undo_after_landing(app, m, static_cast<bool>(x.result), filed);
}

Task trip_preview_loaded(App& app, TripPreviewLoaded& x) {
    // A failed preview leaves the one already shown in place.
    if (!x.result) return Task::none();
    app.put(app.trip_preview, std::move(*x.result));
    app.push_toast(ToastKind::Info, "Aperçu : " + std::to_string(app.read(app.trip_preview).size()) +
                                        " course(s) tracée(s) en pointillés.");
    return Task::none();
}

Task apply_peak_profile(App& app) {
    app.generator_free_departures.clear();
    // The toast restates these percentages, 115% as +15 % and 120% as +20 %, so the two texts must
    // change together. Nothing is generated until a preview or a generation is asked for.
    app.generator_slices = "07:00-09:00=15@115%, 09:00-16:30=30@100%, 16:30-19:30=15@120%";
    app.push_toast(ToastKind::Info, "Profil HP/HC appliqué (HP Matin +15 %, HC 100 %, HP Soir +20 %).");
    return Task::none();
}

Task assign_track_platforms(App& app, AssignTrackPlatforms& x) {
    // Only a network is needed, not a loaded graph, since the request is made for the network and
    // the date.
    if (!app.api || !app.selected_network) return Task::none();
    // The server picks the platforms of every line's trips of the day: every trip's next write
    // waits for the read.
    return app.start_write(task_assign_track_platforms(app.api, *app.selected_network, app.selected_date),
                           x.op(), Confirm::after_read(graph_channels()), graph_shown(Within{}).on_record("trip:*"));
}

}  // namespace melvora::app::graph_update
