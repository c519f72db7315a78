// Timetable graph.
#include "app/state/app.hpp"
#include "app/state/graph_state.hpp"
#include "app/message/graph.hpp"
#include "api/endpoints/paths.hpp"
#include "app/tasks/graph_tasks.hpp"
#include "app/tasks/record_tasks.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/graph_edits.hpp"
#include "app/update/overloaded.hpp"
#include "text/format.hpp"
#include "text/trip_times.hpp"

#include <algorithm>

namespace melvora::app {

namespace {

constexpr float kDayStart = 18000.0f;
constexpr float kDayEnd = 79200.0f;
constexpr float kWindowMax = 100800.0f;

const GraphTripDto* loaded_trip(const App& app, const Uuid& id) {
    if (!app.line_graph) return nullptr;
    for (const GraphTripDto& t : app.line_graph->trips)
        if (t.id == id) return &t;
    return nullptr;
}

std::string trip_code_or_word(const App& app, const Uuid& id) {
    const GraphTripDto* t = loaded_trip(app, id);
    return t ? t->code : std::string("course");
}

void clear_choices(App& app) {
    app.selected_trip.reset();
    app.selected_trips.clear();
    app.trip_preview.clear();
    app.generator_route = 0;
    app.generator_pattern = 0;
}

void fill_trip_form(App& app, const std::optional<Uuid>& id) {
    const GraphTripDto* t = id ? loaded_trip(app, *id) : nullptr;
    if (!t) {
        app.trip_form_regime_id.reset();
        app.trip_form_stop_times.clear();
        return;
    }
    app.trip_form_code = t->code;
    app.trip_form_min_capacity = t->minVehicleCapacity ? std::to_string(*t->minVehicleCapacity) : std::string();
    app.trip_form_headsign = t->headsign.value_or("");
    app.trip_form_notes = t->operationalNotes.value_or("");
    app.trip_form_term_first = "1";
    app.trip_form_term_last = std::to_string(std::max<std::size_t>(t->departures.size(), 1));
    app.trip_form_duplicate = t->isDuplicate;
    app.trip_form_regime_id = t->servicePatternId;
    app.trip_form_stop_times.clear();
    for (std::int32_t d : t->departures) app.trip_form_stop_times.push_back(text::format_hhmm(d));
}

/// The window moved to start at `start` with its width kept, inside 0 .. 28 h.
void place_window(App& app, float start, float span) {
    span = std::min(span, kWindowMax);
    start = std::clamp(start, 0.0f, kWindowMax - span);
    app.graph_view_start = start;
    app.graph_view_end = start + span;
}

std::int32_t trip_direction(const TimeDistanceGraphDto& g, const GraphTripDto& t) {
    return t.routeIndex < g.routes.size() ? g.routes[t.routeIndex].direction : 0;
}

/// Trip ids of the loaded graph (all, or those among `ids` sorted by direction first), by first
/// departure; graph order kept on ties.
std::vector<Uuid> by_first_departure(const App& app, const std::vector<Uuid>& ids, bool all) {
    const TimeDistanceGraphDto& g = *app.line_graph;
    std::vector<const GraphTripDto*> trips;
    for (const GraphTripDto& t : g.trips)
        if (all || std::find(ids.begin(), ids.end(), t.id) != ids.end()) trips.push_back(&t);
    auto first = [](const GraphTripDto* t) { return t->departures.empty() ? 0 : t->departures.front(); };
    std::stable_sort(trips.begin(), trips.end(), [&](const GraphTripDto* a, const GraphTripDto* b) {
        if (!all && trip_direction(g, *a) != trip_direction(g, *b)) return trip_direction(g, *a) < trip_direction(g, *b);
        return first(a) < first(b);
    });
    std::vector<Uuid> out;
    for (const GraphTripDto* t : trips) out.push_back(t->id);
    return out;
}

/// Renumbers the selection (or every trip of the day) in running order.
Task renumber(App& app, bool whole_day, std::int32_t default_start) {
    if (!app.api || !app.line_graph) return Task::none();
    std::vector<Uuid> ids = by_first_departure(app, app.selected_trips, whole_day);
    if (ids.empty()) return Task::none();
    const std::string n = std::to_string(ids.size());
    TripRenumberInput in{std::move(ids), app.renumber_prefix, renumber_start(app.renumber_start, default_start),
                         renumber_step(app.renumber_step)};
    return task_renumber_trips(app.api, std::move(in), n + " course(s) renumérotée(s)");
}

Task load_graph(App& app) {
    if (!app.api || !app.selected_network || !app.graph_line) return Task::none();
    return task_load_line_graph(app.api, *app.selected_network, *app.graph_line, app.selected_date);
}

}  // namespace

Task update_graph(App& app, Message m) {
    return m.visit<GraphMessage>(
        Arms{
            [&](LineGraphLoaded& x) {
                if (x.key.network != app.selected_network || x.key.line != app.graph_line ||
                    x.key.day != app.selected_date)
                    return Task::none();
                if (x.result && (app.graph_screen->shown_line != x.key.line ||
                                 app.graph_screen->shown_day != x.key.day)) {
                    if (app.graph_screen->shown_line) clear_choices(app);
                    app.graph_screen->shown_line = x.key.line;
                    app.graph_screen->shown_day = x.key.day;
                }
                store(app, x.result, app.line_graph, OnError::Report);
                return Task::none();
            },
            [&](SelectGraphLine& x) {
                app.graph_line = x.id;
                clear_choices(app);
                return load_graph(app);
            },
            [&](GraphZoom& x) {
                const float half = std::clamp((app.graph_view_end - app.graph_view_start) / 2 * x.factor, 1200.0f,
                                              50400.0f);
                const float centre = (app.graph_view_start + app.graph_view_end) / 2;
                app.graph_view_start = std::max(centre - half, 0.0f);
                app.graph_view_end = std::min(centre + half, kWindowMax);
                return Task::none();
            },
            [&](GraphZoomAt& x) {
                const float span = std::max(app.graph_view_end - app.graph_view_start, 1800.0f);
                const float next = std::min(std::max(x.factor * span, 2400.0f), kWindowMax);
                const float rel = std::clamp((x.anchor - app.graph_view_start) / span, 0.0f, 1.0f);
                const float start = x.anchor - rel * next;
                app.graph_view_start = std::max(start, 0.0f);
                app.graph_view_end = std::min(start + next, kWindowMax);
                return Task::none();
            },
            [&](GraphPan& x) {
                place_window(app, app.graph_view_start + x.delta, app.graph_view_end - app.graph_view_start);
                return Task::none();
            },
            [&](GraphResetView&) {
                app.graph_view_start = kDayStart;
                app.graph_view_end = kDayEnd;
                return Task::none();
            },
            [&](SelectGraphTrip& x) {
                app.selected_trip = x.id;
                app.selected_trips.clear();
                if (x.id) app.selected_trips.push_back(*x.id);
                fill_trip_form(app, x.id);
                return Task::none();
            },
            [&](ToggleTripInSelection& x) {
                auto& sel = app.selected_trips;
                auto it = std::find(sel.begin(), sel.end(), x.id);
                if (it != sel.end()) sel.erase(it);
                else sel.push_back(x.id);
                app.selected_trip = sel.empty() ? std::nullopt : std::optional<Uuid>(sel.back());
                return Task::none();
            },
            [&](SelectDirectionTrips& x) {
                app.selected_trips.clear();
                app.selected_trip.reset();
                if (!x.direction || !app.line_graph) return Task::none();
                for (const GraphTripDto& t : app.line_graph->trips)
                    if (trip_direction(*app.line_graph, t) == *x.direction) app.selected_trips.push_back(t.id);
                if (app.selected_trips.empty()) return Task::none();
                app.selected_trip = app.selected_trips.front();
                if (app.selected_trips.size() == 1) return app.update(Message{SelectGraphTrip{app.selected_trip}});
                return Task::none();
            },
            [&](DragGraphTrip& x) {
                if (!app.api) return Task::none();
                const std::string minutes = signed_shift_minutes(x.shift);
                std::optional<UndoEntry> undo;
                if (x.shift != 0)
                    undo = UndoShift{{x.trip_id}, x.shift,
                                     "décalage " + trip_code_or_word(app, x.trip_id) + " (" + minutes + "m)"};
                return task_shift_trips(app.api, {x.trip_id}, x.shift, "Course décalée de " + minutes + " min",
                                        std::move(undo));
            },
            [&](SetGraphPerVehicle& x) {
                app.graph_per_vehicle = x.value;
                return Task::none();
            },
            [&](SetGraphFlatVehicles& x) {
                app.graph_flat_vehicles = x.value;
                return Task::none();
            },
            [&](SetGraphDirection& x) {
                app.graph_direction = x.direction;
                return Task::none();
            },
            [&](SelectGraphTab& x) {
                app.graph_tab = x.tab;
                if (x.tab == 2 && !app.offer_audit) return app.update(Message{RunOfferAudit{}});
                return Task::none();
            },
            [&](TripShiftMinutesChanged& x) {
                app.shift_minutes = x.text;
                return Task::none();
            },
            [&](RunningTimePercentChanged& x) {
                app.running_time_percent = x.text;
                return Task::none();
            },
            [&](ShiftSelectedTrip& x) {
                if (!app.api || !app.selected_trip) return Task::none();
                const Uuid id = *app.selected_trip;
                std::optional<UndoEntry> undo;
                if (x.shift != 0)
                    undo = UndoShift{{id}, x.shift,
                                     "décalage " + trip_code_or_word(app, id) + " (" + signed_shift_minutes(x.shift) + "m)"};
                return task_shift_trips(app.api, {id}, x.shift, "Course décalée", std::move(undo));
            },
            [&](ShiftSelectedTrips& x) {
                if (!app.api || x.shift == 0 || app.selected_trips.empty()) return Task::none();
                const std::string n = std::to_string(app.selected_trips.size());
                const std::string minutes = signed_shift_minutes(x.shift);
                UndoShift undo{app.selected_trips, x.shift, "décalage " + n + " c. (" + minutes + "m)"};
                return task_shift_trips(app.api, app.selected_trips, x.shift,
                                        n + " course(s) décalée(s) de " + minutes + " min", UndoEntry{std::move(undo)});
            },
            [&](DuplicateSelectedTrip&) {
                if (!app.api || !app.selected_trip) return Task::none();
                return task_duplicate_trip(app.api, *app.selected_trip);
            },
            [&](DeleteSelectedTrip&) {
                if (!app.api || !app.selected_trip) return Task::none();
                const Uuid id = *app.selected_trip;
                const std::string label = "suppr. " + trip_code_or_word(app, id);
                app.selected_trip.reset();
                app.selected_trips.clear();
                return task_delete_trips(app.api, {id}, label);
            },
            [&](DeleteSelectedTrips&) {
                if (!app.api || app.selected_trips.empty()) return Task::none();
                std::vector<Uuid> ids = std::move(app.selected_trips);
                app.selected_trips.clear();
                app.selected_trip.reset();
                const std::string label = "suppr. " + std::to_string(ids.size()) + " c.";
                return task_delete_trips(app.api, std::move(ids), label);
            },
            [&](TripsDeleted& x) {
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                if (!x.result->trips.empty())
                    push_undo_entry(app.undo_history, UndoDeleted{std::move(x.result->trips), x.result->label});
                app.push_toast(ToastKind::Success, "Course supprimée (Ctrl+Z pour annuler)");
                return app.reload_screen();
            },
            [&](TripEditDone& x) {
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                if (x.undo) push_undo_entry(app.undo_history, std::move(*x.undo));
                app.push_toast(ToastKind::Success, std::move(*x.result));
                return app.reload_screen();
            },
            [&](UndoGraphAction&) {
                if (!app.api) return Task::none();
                if (app.undo_history.empty()) {
                    app.push_toast(ToastKind::Info, "Aucune action à annuler.");
                    return Task::none();
                }
                UndoEntry entry = std::move(app.undo_history.back());
                app.undo_history.pop_back();
                return task_undo(app.api, std::move(entry));
            },
            [&](RenumberFieldChanged& x) {
                if (x.key == "prefix") app.renumber_prefix = x.text;
                else if (x.key == "start") app.renumber_start = x.text;
                else if (x.key == "step") app.renumber_step = x.text;
                return Task::none();
            },
            [&](RenumberSelectedTrips&) { return renumber(app, false, 10); },
            [&](RenumberTrips&) { return renumber(app, true, 101); },
            [&](ScaleSelectedRunningTimes& x) {
                if (!app.api || !app.line_graph) return Task::none();
                std::vector<Uuid> ids = app.selected_trips;
                if (ids.empty() && app.selected_trip) ids.push_back(*app.selected_trip);
                std::vector<std::pair<Uuid, TripInput>> bodies, previous;
                for (const Uuid& id : ids) {
                    const GraphTripDto* t = loaded_trip(app, id);
                    if (!t) continue;
                    TripInput before = trip_body(*t);
                    TripInput after = before;
                    std::tie(after.arrivals, after.departures) =
                        text::scale_trip_running_times(t->arrivals, t->departures, x.percent);
                    previous.emplace_back(id, std::move(before));
                    bodies.emplace_back(id, std::move(after));
                }
                if (bodies.empty()) return Task::none();
                const std::string n = std::to_string(bodies.size());
                UndoTimes undo{std::move(previous), "profil " + std::to_string(x.percent) + " % (" + n + " c.)"};
                return task_save_trips(app.api, std::move(bodies),
                                       "Profil temps de parcours (" + std::to_string(x.percent) + " %) appliqué à " +
                                           n + " course(s)",
                                       UndoEntry{std::move(undo)});
            },
            [&](TripFormFieldChanged& x) {
                if (x.key == "code") app.trip_form_code = x.text;
                else if (x.key == "min_cap") app.trip_form_min_capacity = x.text;
                else if (x.key == "headsign") app.trip_form_headsign = x.text;
                else if (x.key == "notes") app.trip_form_notes = x.text;
                else if (x.key == "term_first") app.trip_form_term_first = x.text;
                else if (x.key == "term_last") app.trip_form_term_last = x.text;
                return Task::none();
            },
            [&](TripStopTimeChanged& x) {
                if (x.index < app.trip_form_stop_times.size()) app.trip_form_stop_times[x.index] = x.text;
                return Task::none();
            },
            [&](SetTripDuplicate& x) {
                app.trip_form_duplicate = x.value;
                return Task::none();
            },
            [&](SelectTripFormRegime& x) {
                app.trip_form_regime_id = x.id;
                return Task::none();
            },
            [&](SaveTripForm&) {
                if (!app.api || !app.selected_trip) return Task::none();
                const GraphTripDto* t = loaded_trip(app, *app.selected_trip);
                if (!t) return Task::none();
                TripInput body = trip_form_body(*t, app);
                return task_save_trips(app.api, {{t->id, std::move(body)}}, "Fiche course enregistrée", std::nullopt);
            },
            [&](ApplyPartialTerminus&) {
                if (!app.api || !app.selected_trip) return Task::none();
                const auto [first, last] = terminus_positions(app.trip_form_term_first, app.trip_form_term_last);
                return task_set_partial_terminus(app.api, *app.selected_trip, first, last);
            },
            [&](RunOfferAudit&) {
                if (!app.api || !app.selected_network) return Task::none();
                return task_offer_audit(app.api, *app.selected_network, audit_input(app.period_year, app.selected_date));
            },
            [&](OfferAuditLoaded& x) {
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                const OfferAuditReportDto& r = *x.result;
                app.push_toast(r.isClean ? ToastKind::Success : ToastKind::Warning,
                               "Audit 365 j : " + std::to_string(r.totalInconsistencies) + " incohérence(s) sur " +
                                   std::to_string(r.totalDays) + " jours");
                app.offer_audit = std::move(*x.result);
                return Task::none();
            },
            [&](LoadTrackReport&) {
                if (!app.api || !app.selected_network) return Task::none();
                return task_load_track_report(app.api, *app.selected_network, app.selected_date);
            },
            [&](TrackReportLoaded& x) {
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                app.track_report = std::move(*x.result);
                return Task::none();
            },
            [&](TripCreated& x) {
                app.trip_preview.clear();
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                if (!x.result->trips.empty()) {
                    UndoCreated undo;
                    for (const GraphTripDto& t : x.result->trips) undo.trip_ids.push_back(t.id);
                    undo.label = "création " + std::to_string(undo.trip_ids.size()) + " c.";
                    push_undo_entry(app.undo_history, std::move(undo));
                }
                app.push_toast(ToastKind::Success, std::to_string(x.result->created) + " course(s) créée(s)");
                return app.reload_screen();
            },
            [&](TripPreviewLoaded& x) {
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                app.trip_preview = std::move(*x.result);
                app.push_toast(ToastKind::Info, "Aperçu : " + std::to_string(app.trip_preview.size()) +
                                                    " course(s) tracée(s) en pointillés.");
                return Task::none();
            },
            [&](ClearTripPreview&) {
                app.trip_preview.clear();
                return Task::none();
            },
            [&](ExportCensusCsv&) {
                if (!app.line_graph) app.push_toast(ToastKind::Warning, "Sélectionnez d'abord une ligne.");
                return Task::none();
            },
            [&](ExportTimetableGridCsv&) {
                if (!app.line_graph) app.push_toast(ToastKind::Warning, "Sélectionnez d'abord une ligne.");
                return Task::none();
            },
            [&](ImportCensusCsv&) {
                if (!app.api || !app.line_graph) {
                    app.push_toast(ToastKind::Warning, "Sélectionnez d'abord une ligne et un régime.");
                } else if (!app.line_graph->patterns || app.generator_pattern >= app.line_graph->patterns->size()) {
                    app.push_toast(ToastKind::Warning, "Sélectionnez un régime de circulation.");
                }
                return Task::none();
            },
            [&](DownloadLineTimetablePdf&) {
                if (!app.api || !app.graph_line) return Task::none();
                return task_download(app.api, api::line_timetable_pdf_path(*app.graph_line, app.selected_date),
                                     "fiche-horaire.pdf");
            },
            [&](AssignTrackPlatforms&) {
                if (!app.api || !app.selected_network) return Task::none();
                return task_assign_track_platforms(app.api, *app.selected_network, app.selected_date);
            },
            no_arm,
        });
}

}  // namespace melvora::app
