// Timetable graph.
#include "app/chrome/layout_update.hpp"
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
#include "app/update/record_writes.hpp"
#include "app/update/selection.hpp"
#include "app/message/results.hpp"
#include "bem/census.hpp"
#include "bem/costing.hpp"
#include "text/date_list.hpp"
#include "text/format.hpp"
#include "text/service_calendar.hpp"
#include "text/trip_times.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <unordered_map>
#include <unordered_set>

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

/// The trip sheet: a save's reply is adopted only by the sheet filled for its trip, and a refusal
/// that lands after another trip was chosen names its own.
constexpr const char* kTripSheet = "graph.trip-sheet";

/// No trip chosen any more: a sheet save still on its way belongs to the trip it was sent for.
void clear_trip(App& app) {
    app.selected_trip.reset();
    app.graph_screen->sheet_trip.reset();
    app.open_form(kTripSheet);
}

void clear_choices(App& app) {
    clear_trip(app);
    app.selected_trips.clear();
    app.drop(app.trip_preview);
}

/// The trip sheet from the loaded trip: wholly on a selection, or after a reload over the fields
/// the user did not edit (a drag, a shift or "Limiter" shows the new times).
void fill_trip_form(App& app, const std::optional<Uuid>& id, FillMode mode = FillMode::Whole) {
    const GraphTripDto* t = id ? loaded_trip(app, *id) : nullptr;
    if (mode == FillMode::Whole) {
        app.trip_form_edited = EditedFields{};
        app.graph_screen->sheet_trip = id;
        app.open_form(kTripSheet);
    }
    if (!t) {
        if (mode == FillMode::KeepEdits) return;
        app.trip_form_regime_id.reset();
        app.trip_form_stop_times.clear();
        return;
    }
    const Refill put(app.trip_form_edited);
    put("code", app.trip_form_code, t->code);
    put("min_cap", app.trip_form_min_capacity,
        t->minVehicleCapacity ? std::to_string(*t->minVehicleCapacity) : std::string());
    put("headsign", app.trip_form_headsign, t->headsign.value_or(""));
    put("notes", app.trip_form_notes, t->operationalNotes.value_or(""));
    put("term_first", app.trip_form_term_first, std::string("1"));
    put("term_last", app.trip_form_term_last, std::to_string(t->departures.size()));
    put("duplicate", app.trip_form_duplicate, t->isDuplicate);
    put("regime", app.trip_form_regime_id, std::optional<Uuid>(t->servicePatternId));
    app.trip_form_stop_times.resize(t->departures.size());
    for (std::size_t k = 0; k < t->departures.size(); ++k)
        put(trip_stop_key(k), app.trip_form_stop_times[k], text::format_hhmm(t->departures[k]));
}

/// A trip as the record its writes carry: one write of it at a time, the next built from the last.
std::string trip_record(const Uuid& id) { return "trip:" + id.to_string(); }
std::vector<std::string> trip_records(const std::vector<Uuid>& ids) {
    std::vector<std::string> out;
    out.reserve(ids.size());
    for (const Uuid& id : ids) out.push_back(trip_record(id));
    return out;
}
std::string regime_record(const Uuid& id) { return "regime:" + id.to_string(); }

/// A graph read started before an accepted edit holds the trips as they were.
std::vector<std::string> graph_channels() { return {Message::channel_of<LineGraphLoaded>()}; }

/// The loaded graph changed under an accepted edit: drawn again, and the sheet's untouched fields
/// refilled from its trip.
void graph_changed(App& app) {
    ++app.graph_screen->graph_revision;
    fill_trip_form(app, app.graph_screen->sheet_trip, FillMode::KeepEdits);
}

/// What an accepted edit of trips makes them in the loaded graph: `change` applied to each of
/// `ids` still there.
Confirm trips_confirm(std::vector<Uuid> ids, std::function<void(GraphTripDto&)> change) {
    return Confirm::patch(graph_channels(), [ids = std::move(ids), change = std::move(change)](App& a, const Message&) {
        if (!a.line_graph) return false;
        const std::unordered_set<Uuid> edited(ids.begin(), ids.end());
        bool any = false;
        for (GraphTripDto& t : a.line_graph->trips)
            if (edited.contains(t.id)) {
                change(t);
                any = true;
            }
        if (any) graph_changed(a);
        return any;
    });
}

/// A shift of the trips by `seconds`, as the server makes it.
Confirm shift_confirm(std::vector<Uuid> ids, std::int32_t seconds) {
    return trips_confirm(std::move(ids), [seconds](GraphTripDto& t) {
        auto moved = [seconds](std::int32_t v) {
            using Limits = std::numeric_limits<std::int32_t>;
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{v} + seconds, Limits::min(), Limits::max()));
        };
        for (std::int32_t& a : t.arrivals) a = moved(a);
        for (std::int32_t& d : t.departures) d = moved(d);
    });
}

/// Trips saved with these bodies.
Confirm bodies_confirm(const std::vector<std::pair<Uuid, TripInput>>& bodies) {
    std::vector<Uuid> ids;
    std::unordered_map<Uuid, TripInput> sent;
    for (const auto& [id, body] : bodies) {
        ids.push_back(id);
        sent.insert_or_assign(id, body);
    }
    return trips_confirm(std::move(ids), [sent = std::move(sent)](GraphTripDto& t) {
        if (auto it = sent.find(t.id); it != sent.end()) apply_trip_body(t, it->second);
    });
}

/// The trips an undo takes back, and what its acceptance makes of them: the shift reversed, the
/// times put back, the created trips gone; the restored trips come with the next read.
std::vector<Uuid> undo_trips(const UndoEntry& e) {
    return std::visit(
        [](const auto& x) -> std::vector<Uuid> {
            using E = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<E, UndoTimes>) {
                std::vector<Uuid> ids;
                for (const auto& b : x.bodies) ids.push_back(b.first);
                return ids;
            } else if constexpr (std::is_same_v<E, UndoDeleted>) {
                return {};
            } else {
                return x.trip_ids;
            }
        },
        e);
}
Confirm undo_confirm(const UndoEntry& e) {
    if (const auto* shift = std::get_if<UndoShift>(&e)) return shift_confirm(shift->trip_ids, -shift->shift_seconds);
    if (const auto* times = std::get_if<UndoTimes>(&e)) return bodies_confirm(times->bodies);
    if (const auto* created = std::get_if<UndoCreated>(&e)) {
        return Confirm::patch(graph_channels(), [ids = created->trip_ids](App& a, const Message&) {
            if (!a.line_graph) return false;
            const std::unordered_set<Uuid> gone(ids.begin(), ids.end());
            if (std::erase_if(a.line_graph->trips, [&](const GraphTripDto& t) { return gone.contains(t.id); }) == 0) return false;
            graph_changed(a);
            return true;
        });
    }
    return Confirm::after_read(graph_channels());
}

/// A regime saved with `body`: the loaded regime becomes it, a new one joins the list.
Confirm regime_confirm(std::optional<Uuid> editing, ServicePatternInput body) {
    return Confirm::patch(graph_channels(), [editing, body = std::move(body)](App& a, const Message& m) {
        if (!a.line_graph) return false;
        const RegimeSaved* saved = m.get_if<RegimeSaved>();
        const std::optional<Uuid> id = editing ? editing : saved ? saved->id : std::nullopt;
        if (!id) return false;
        auto& patterns = a.line_graph->patterns;
        if (!patterns) patterns.emplace();
        auto it = std::find_if(patterns->begin(), patterns->end(), [&](const ServicePatternDto& p) { return p.id == *id; });
        if (it == patterns->end()) {
            // An update of a regime no longer listed: nothing to confirm.
            if (editing) return false;
            ServicePatternDto created;
            created.id = *id;
            it = patterns->insert(patterns->end(), std::move(created));
        }
        it->name = body.name;
        it->weekdays = body.weekdays;
        it->startDate = body.startDate;
        it->endDate = body.endDate;
        it->addedDates = body.addedDates;
        it->removedDates = body.removedDates;
        it->weekParity = body.weekParity;
        it->kind = body.kind;
        ++a.graph_screen->graph_revision;
        return true;
    });
}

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

/// Trip ids of the loaded graph (all, or those among `ids`), by first departure; graph order
/// kept on ties.
std::vector<Uuid> by_first_departure(const App& app, const std::vector<Uuid>& ids, bool all) {
    const TimeDistanceGraphDto& g = *app.line_graph;
    const std::unordered_set<Uuid> wanted(ids.begin(), ids.end());
    std::vector<const GraphTripDto*> trips;
    for (const GraphTripDto& t : g.trips)
        if (all || wanted.contains(t.id)) trips.push_back(&t);
    auto first = [](const GraphTripDto* t) { return t->departures.empty() ? 0 : t->departures.front(); };
    std::stable_sort(trips.begin(), trips.end(),
                     [&](const GraphTripDto* a, const GraphTripDto* b) { return first(a) < first(b); });
    std::vector<Uuid> out;
    for (const GraphTripDto* t : trips) out.push_back(t->id);
    return out;
}

/// Warns when the shift minutes do not read; `caption` names the field's section.
bool shift_text_refused(App& app, std::string_view caption) {
    FormReader r;
    (void)shift_step_minutes(r, caption, app.shift_minutes);
    return r.refuse(app, "Valeur illisible, courses non décalées");
}

Task on_graph(App& app, WriteJob job, const Confirms& op, Confirm confirm, Within w = {});

/// Renumbers the selection (or every trip of the day) in running order.
Task renumber(App& app, bool whole_day, std::int32_t default_start, const Confirms& op) {
    if (!app.api || !app.line_graph || app.writing(op)) return Task::none();
    std::vector<Uuid> ids = by_first_departure(app, app.selected_trips, whole_day);
    if (ids.empty()) return Task::none();
    std::string done = whole_day ? "Courses renumérotées" : std::to_string(ids.size()) + " course(s) renumérotée(s)";
    FormReader r;
    const std::int32_t start = renumber_start(r, "Début", app.renumber_start, default_start);
    const std::int32_t step = renumber_step(r, "Pas", app.renumber_step);
    if (r.refuse(app, "Valeur illisible, courses non renumérotées")) return Task::none();
    // The codes the server gives, in the order sent.
    std::unordered_map<Uuid, std::string> codes;
    for (std::size_t i = 0; i < ids.size(); ++i)
        codes.insert_or_assign(ids[i], app.renumber_prefix +
                                           std::to_string(std::int64_t{start} + std::int64_t{step} * static_cast<std::int64_t>(i)));
    Confirm confirm = trips_confirm(ids, [codes = std::move(codes)](GraphTripDto& t) {
        if (auto it = codes.find(t.id); it != codes.end()) t.code = it->second;
    });
    std::vector<std::string> records = trip_records(ids);
    TripRenumberInput in{std::move(ids), app.renumber_prefix, start, step};
    return on_graph(app, task_renumber_trips(app.api, std::move(in), std::move(done)), op, std::move(confirm),
                    Within{}.on_records(records));
}

/// The replies of a write tied to the graph shown: a change of network, line or day drops their
/// effects, so a preview, an undo entry or a confirmed edit never lands on another line's graph.
Within graph_shown(Within w = {}) { return w.in(Scope::Network | Scope::GraphLine | Scope::Day); }
Task on_graph(App& app, WriteJob job, const Confirms& op, Confirm confirm, Within w) {
    return app.start_write(std::move(job), op, std::move(confirm), graph_shown(std::move(w)));
}
template <Effect E>
    requires(E != Effect::Confirms)
Task on_graph(App& app, WriteJob job, const Op<E>& op, Within w = {}) {
    return app.start_write(std::move(job), op, graph_shown(std::move(w)));
}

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

/// The regime form: a save's answer resets only the form it was sent from.
constexpr const char* kRegimeForm = "graph.regime";

RegimeForm& regime(App& app) { return app.edit(app.regime_form); }

/// Back to a new regime: Monday to Friday, or the days of the regime just saved.
void reset_regime_form(App& app, bool keep_days) {
    RegimeForm fresh;
    if (keep_days) {
        fresh.weekdays = regime(app).weekdays;
        fresh.days = regime(app).days;
    }
    app.put(app.regime_form, std::move(fresh));
    // A save of the regime left is not this form's any more.
    app.open_form(kRegimeForm);
}

/// The regime form from the regime `p`: the fields the user did not edit (all of them right
/// after `EditRegime`), and the parity and kind its update sends back.
void fill_regime_form(RegimeForm& f, const ServicePatternDto& p) {
    const Refill put(f.edited);
    put("name", f.name, p.name.value_or(p.code));
    put("days", f.weekdays, p.weekdays);
    put("days", f.days, text::parse_day_set(p.weekdays));
    put("start", f.start, p.startDate ? text::format_date_dmy(*p.startDate) : std::string());
    put("end", f.end, p.endDate ? text::format_date_dmy(*p.endDate) : std::string());
    put("added", f.added, p.addedDates ? text::format_date_list(*p.addedDates) : std::string());
    put("removed", f.removed, p.removedDates ? text::format_date_list(*p.removedDates) : std::string());
    f.editing = p.id;
    f.week_parity = p.weekParity.empty() ? "All" : p.weekParity;
    f.kind = p.kind.empty() ? "Regular" : p.kind;
}

const ServicePatternDto* loaded_regime(const App& app, const std::optional<Uuid>& id) {
    if (!id || !app.line_graph || !app.line_graph->patterns) return nullptr;
    for (const ServicePatternDto& p : *app.line_graph->patterns)
        if (p.id == *id) return &p;
    return nullptr;
}

char zone_letter(const std::string& text) { return text.empty() ? 'C' : text.front(); }

Task offer_file(App& app, std::string name, const std::string& bytes) {
    return app.update(Message{FileDownloaded{DownloadedFile{std::move(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end())}}});
}

std::optional<Uuid> first_route(const TimeDistanceGraphDto& g, std::int32_t direction, const GraphRouteDto* picked) {
    for (const GraphRouteDto& r : g.routes)
        if (r.direction == direction) return r.id;
    if (picked) return picked->id;
    return std::nullopt;
}

/// The warnings of a finished census import; its refusal or its count came with its outcome.
Task report_census(App& app, const CensusImportReport& r) {
    if (r.cancelled) return Task::none();
    const std::int32_t created = r.outbound_created + r.return_created;
    if (r.error) {
        if (created > 0 && app.api)
            app.push_toast(ToastKind::Warning, std::to_string(created) + " course(s) BEM déjà créée(s) avant l'erreur (" +
                                                   std::to_string(r.outbound_created) + " aller, " +
                                                   std::to_string(r.return_created) + " retour).");
        return created > 0 && app.api ? app.reload_screen() : Task::none();
    }
    if (r.outbound_unrouted > 0)
        app.push_toast(ToastKind::Warning, std::to_string(r.outbound_unrouted) +
                                               " départ(s) aller non importé(s) : la ligne n'a pas d'itinéraire aller.");
    if (r.return_unrouted > 0)
        app.push_toast(ToastKind::Warning, std::to_string(r.return_unrouted) +
                                               " départ(s) retour non importé(s) : la ligne n'a pas d'itinéraire retour.");
    if (r.outbound_sent && r.outbound_created == 0 && created > 0)
        app.push_toast(ToastKind::Warning, "Aucune course aller créée par le serveur.");
    if (r.return_sent && r.return_created == 0 && created > 0)
        app.push_toast(ToastKind::Warning, "Aucune course retour créée par le serveur.");
    return Task::none();
}

/// The writes whose acceptance files an undo entry (drags, shifts, profiles, deletions,
/// generations) in flight now.
std::vector<WriteMark> undoable_edits_out(const App& app) {
    const std::string shift = ShiftSelectedTrip{}.op().text();
    const std::string keys[] = {shift, ScaleSelectedRunningTimes{}.op().text(), DeleteSelectedTrip{}.op().text(),
                                GenerateTrips{}.op().text()};
    std::vector<WriteMark> out;
    for (const auto& [key, token] : app.replies.writes) {
        const bool drag = key.size() > shift.size() && key.starts_with(shift) && key[shift.size()] == ':';
        if (drag || std::find(std::begin(keys), std::end(keys), key) != std::end(keys)) out.emplace_back(key, token);
    }
    return out;
}

/// Whether this write is still in flight.
bool still_out(const App& app, const WriteMark& w) {
    const auto it = app.replies.writes.find(w.first);
    return it != app.replies.writes.end() && it->second == w.second;
}

/// An edit that files an undo entry answered (`filed`: it did). The undo asked while it was out
/// runs once every edit it waited for answered, so it takes back the newest of them; when one was
/// refused or filed nothing, or a newer edit's entry came first, nothing is undone and a toast
/// says why.
Task undo_after_landing(App& app, const Message& m, bool accepted, bool filed) {
    std::optional<UndoAfterEdits>& after = app.edit(app.graph_screen->undo_after);
    if (!after) return Task::none();
    const ReplyContext* c = m.context();
    const bool awaited = c && c->write && std::find(after->edits.begin(), after->edits.end(), *c->write) != after->edits.end();
    // Only what is still out is waited for: the replies of an ended session never come.
    std::erase_if(after->edits, [&](const WriteMark& w) { return !still_out(app, w); });
    if (!awaited) {
        if (after->edits.empty()) {
            after.reset();
        } else if (filed) {
            after.reset();
            app.push_toast(ToastKind::Warning,
                           "Rien n'est annulé : une modification plus récente a répondu d'abord. Appuyez de nouveau sur Ctrl+Z.");
        }
        return Task::none();
    }
    if (!accepted) after->nothing = "Rien n'est annulé : la modification en cours a été refusée.";
    else if (!filed && after->nothing.empty()) after->nothing = "Rien n'est annulé : la modification en cours ne peut pas être annulée.";
    if (!after->edits.empty()) return Task::none();
    const std::string nothing = std::move(after->nothing);
    after.reset();
    if (!nothing.empty()) {
        app.push_toast(ToastKind::Warning, nothing);
        return Task::none();
    }
    return app.update(Message{UndoGraphAction{}});
}

/// "1 course de « profil 110 % (2 c.) » non restaurée, absente du graphique affiché : A11. …"
std::string not_restored_text(const UndoTimes& left) {
    const std::size_t n = left.trips.size();
    std::string codes;
    for (std::size_t i = 0; i < n && i < 12; ++i) codes += (i ? ", " : "") + (left.trips[i].code.empty() ? std::string("?") : left.trips[i].code);
    if (n > 12) codes += " … (+" + std::to_string(n - 12) + ")";
    const bool one = n == 1;
    return std::to_string(n) + (one ? " course" : " courses") + " de « " + left.label + " » " +
           (one ? "non restaurée, absente" : "non restaurées, absentes") + " du graphique affiché : " + codes +
           (one ? ". Ctrl+Z la restaurera quand elle y sera." : ". Ctrl+Z les restaurera quand elles y seront.");
}

/// Deletes `ids` once no other write of them is out; the sheet and the selection let go of them
/// at once.
Task delete_trips(App& app, std::vector<Uuid> ids, const std::string& label, const Deletes& op) {
    const std::unordered_set<Uuid> gone(ids.begin(), ids.end());
    if ((app.selected_trip && gone.contains(*app.selected_trip)) ||
        (app.graph_screen->sheet_trip && gone.contains(*app.graph_screen->sheet_trip)))
        clear_trip(app);
    std::erase_if(app.selected_trips, [&](const Uuid& id) { return gone.contains(id); });
    const std::vector<std::string> records = trip_records(ids);
    return on_graph(app, task_delete_trips(app.api, std::move(ids), label), op, Within{}.on_records(records));
}

Task load_graph(App& app) {
    if (!app.api || !app.selected_network || !app.graph_line) return Task::none();
    return app.within(task_load_line_graph(app.api, *app.selected_network, *app.graph_line, app.selected_date),
                      Within{}.in(Scope::Network | Scope::Day | Scope::GraphLine));
}

}  // namespace

Task update_graph(App& app, Message m) {
    return m.visit<GraphMessage>(
        Arms{
            [&](LineGraphLoaded& x) {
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
                    if (const ServicePatternDto* p = loaded_regime(app, app.read(app.regime_form).editing))
                        fill_regime_form(regime(app), *p);
                }
                return Task::none();
            },
            [&](SelectGraphLine& x) {
                // The line shown: its generator choices and preview stay.
                if (app.graph_line == x.id) return Task::none();
                app.enter(Scope::GraphLine, x.id);
                clear_choices(app);
                app.generator_route.reset();
                app.generator_pattern.reset();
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
                // Near an edge the window moves inward and keeps its new span.
                place_window(app, x.anchor - rel * next, next);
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
                // Against the sheet's trip, not the selection: the trip Ctrl+clicked last has no sheet yet.
                const bool another = select_record(app, kTripSheet, app.graph_screen->sheet_trip, x.id);
                app.selected_trip = x.id;
                app.selected_trips.clear();
                if (x.id) app.selected_trips.push_back(*x.id);
                if (another) fill_trip_form(app, x.id);
                return Task::none();
            },
            [&](ToggleTripInSelection& x) {
                auto& sel = app.selected_trips;
                auto it = std::find(sel.begin(), sel.end(), x.id);
                if (it != sel.end()) sel.erase(it);
                else sel.push_back(x.id);
                app.selected_trip = sel.empty() ? std::nullopt : std::optional<Uuid>(sel.back());
                // The sheet shows again with one trip selected at most: another trip's is its own.
                if (sel.size() <= 1 && app.selected_trip != app.graph_screen->sheet_trip) fill_trip_form(app, app.selected_trip);
                return Task::none();
            },
            [&](SelectDirectionTrips& x) {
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
            },
            [&](DragGraphTrip& x) {
                if (!app.api) return Task::none();
                // Shown back in its place meanwhile: a second shift would move it from where it is not.
                if (app.writing(x.op())) {
                    app.push_toast(ToastKind::Warning, named("Course", trip_code_or_word(app, x.trip_id)) +
                                                           " non décalée : son décalage précédent n'a pas encore répondu. "
                                                           "Faites-la glisser de nouveau après sa réponse.");
                    return Task::none();
                }
                const std::string minutes = signed_shift_minutes(x.shift);
                std::optional<UndoEntry> undo;
                if (x.shift != 0)
                    undo = UndoShift{{x.trip_id}, x.shift,
                                     "décalage " + trip_code_or_word(app, x.trip_id) + " (" + minutes + "m)"};
                return on_graph(app,
                                task_shift_trips(app.api, {x.trip_id}, x.shift, "Course décalée de " + minutes + " min",
                                                 std::move(undo)),
                                x.op(), shift_confirm({x.trip_id}, x.shift), Within{}.on_record(trip_record(x.trip_id)));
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
                app.graph_grid_mode = x.tab == 1;
                if (x.tab == 2 && !app.read(app.offer_audit)) return app.update(Message{RunOfferAudit{}});
                if (x.tab == 3) return app.update(Message{LoadCostingData{}});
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
                if (shift_text_refused(app, "DÉCALER OU TRONQUER (TERMINUS PARTIEL)")) return Task::none();
                const Uuid id = *app.selected_trip;
                std::optional<UndoEntry> undo;
                if (x.shift != 0)
                    undo = UndoShift{{id}, x.shift,
                                     "décalage " + trip_code_or_word(app, id) + " (" + signed_shift_minutes(x.shift) + "m)"};
                return on_graph(app, task_shift_trips(app.api, {id}, x.shift, "Course décalée", std::move(undo)), x.op(),
                                shift_confirm({id}, x.shift), Within{}.on_record(trip_record(id)));
            },
            [&](ShiftSelectedTrips& x) {
                if (!app.api || x.shift == 0 || app.selected_trips.empty()) return Task::none();
                if (shift_text_refused(app, "DÉCALER EN LOT")) return Task::none();
                const std::string n = std::to_string(app.selected_trips.size());
                const std::string minutes = signed_shift_minutes(x.shift);
                UndoShift undo{app.selected_trips, x.shift, "décalage " + n + " c. (" + minutes + "m)"};
                return on_graph(app,
                                task_shift_trips(app.api, app.selected_trips, x.shift,
                                                 n + " course(s) décalée(s) de " + minutes + " min", UndoEntry{std::move(undo)}),
                                x.op(), shift_confirm(app.selected_trips, x.shift),
                                Within{}.on_records(trip_records(app.selected_trips)));
            },
            [&](DuplicateSelectedTrip& x) {
                if (!app.api || !app.selected_trip) return Task::none();
                // Copied by the server from the trip as saved: after the writes of it out now.
                return app.start_write(task_duplicate_trip(app.api, *app.selected_trip), x.op(),
                                       Within{}.on_record(trip_record(*app.selected_trip)));
            },
            [&](DeleteSelectedTrip& x) {
                if (!app.api || app.writing(x.op())) return Task::none();
                // Asked for the selection, the deletion names its trip: asked again later, it deletes that one.
                if (x.trips.empty()) {
                    if (!app.selected_trip) return Task::none();
                    return app.update(Message{DeleteSelectedTrip{{*app.selected_trip}}});
                }
                const std::string label = "suppr. " + trip_code_or_word(app, x.trips.front());
                return delete_trips(app, std::move(x.trips), label, x.op());
            },
            [&](DeleteSelectedTrips& x) {
                if (!app.api || app.writing(x.op())) return Task::none();
                if (x.trips.empty()) {
                    if (app.selected_trips.empty()) return Task::none();
                    return app.update(Message{DeleteSelectedTrips{app.selected_trips}});
                }
                const std::string label = "suppr. " + std::to_string(x.trips.size()) + " c.";
                return delete_trips(app, std::move(x.trips), label, x.op());
            },
            [&](TripsDeleted& x) {
                // Without the copy taken before the deletion nothing can bring the trips back.
                const bool filed = x.result && !x.result->trips.empty();
                if (filed) push_undo_entry(app.edit(app.undo_history), UndoDeleted{std::move(x.result->trips), x.result->label});
                return undo_after_landing(app, m, static_cast<bool>(x.result), filed);
            },
            [&](TripEditDone& x) {
                const bool filed = x.result && x.undo;
                if (filed) push_undo_entry(app.edit(app.undo_history), std::move(*x.undo));
                // The sheet's edits go only when it still shows the trip the save was for: a change
                // of selection that does not refill the sheet keeps its instance.
                if (x.result && x.sheet && app.graph_screen->sheet_trip == x.sheet) settle_sent(app.trip_form_edited, m);
                return undo_after_landing(app, m, static_cast<bool>(x.result), filed);
            },
            [&](UndoGraphAction& x) {
                if (!app.api) return Task::none();
                if (app.writing(x.op())) {
                    app.push_toast(ToastKind::Info, "Une annulation est déjà en cours : appuyez de nouveau après sa réponse.");
                    return Task::none();
                }
                // Asked while an edit is out, the undo is that edit's: it runs once the edit answered.
                std::optional<UndoAfterEdits>& after = app.edit(app.graph_screen->undo_after);
                if (after && std::any_of(after->edits.begin(), after->edits.end(),
                                         [&](const WriteMark& w) { return still_out(app, w); })) {
                    app.push_toast(ToastKind::Info, "Une annulation attend déjà la réponse de la modification en cours.");
                    return Task::none();
                }
                after.reset();
                if (std::vector<WriteMark> out = undoable_edits_out(app); !out.empty()) {
                    after = UndoAfterEdits{std::move(out)};
                    return Task::none();
                }
                // The entry leaves the history only when its reversal is sent.
                auto& history = app.edit(app.undo_history);
                if (history.empty()) {
                    app.push_toast(ToastKind::Info, "Aucune action à annuler.");
                    return Task::none();
                }
                UndoEntry entry = history.back();
                std::optional<UndoTimes> left;
                // Only the times go back: a trip renamed since keeps its new code and texts.
                if (auto* times = std::get_if<UndoTimes>(&entry)) {
                    times->bodies = undo_times_bodies(app, *times);
                    // None of its trips in the graph shown: nothing to send, and the entry waits for them.
                    if (times->bodies.empty()) {
                        app.push_toast(ToastKind::Warning, "Rien n'est annulé : les courses de « " + times->label +
                                                               " » ne sont plus dans le graphique affiché.");
                        return Task::none();
                    }
                    // Trips gone from the graph shown are not restored: kept for a later undo.
                    left = take_missing_trips(*times);
                }
                Confirm confirm = undo_confirm(entry);
                const std::vector<std::string> records = trip_records(undo_trips(entry));
                Task sent = app.start_write(task_undo(app.api, std::move(entry)), x.op(), std::move(confirm),
                                            Within{}.on_records(records));
                // A write of its trips is out: the undo is asked again once it has landed.
                if (sent.is_none()) return sent;
                history.pop_back();
                if (left) {
                    app.push_toast(ToastKind::Warning, not_restored_text(*left));
                    push_undo_entry(history, std::move(*left));
                }
                return sent;
            },
            [&](RenumberFieldChanged& x) {
                if (x.key == "prefix") app.renumber_prefix = x.text;
                else if (x.key == "start") app.renumber_start = x.text;
                else if (x.key == "step") app.renumber_step = x.text;
                return Task::none();
            },
            [&](RenumberSelectedTrips& x) { return renumber(app, false, 10, x.op()); },
            [&](RenumberTrips& x) { return renumber(app, true, 101, x.op()); },
            [&](ScaleSelectedRunningTimes& x) {
                if (!app.api || !app.line_graph || app.writing(x.op())) return Task::none();
                if (x.custom) {
                    FormReader r;
                    x.percent = custom_percent(r, app.running_time_percent);
                    if (r.refuse(app, "Valeur illisible, temps de parcours non recalculés")) return Task::none();
                }
                std::vector<Uuid> ids = app.selected_trips;
                if (ids.empty() && app.selected_trip) ids.push_back(*app.selected_trip);
                std::vector<std::pair<Uuid, TripInput>> bodies;
                std::vector<TripTimes> previous;
                for (const Uuid& id : ids) {
                    const GraphTripDto* t = loaded_trip(app, id);
                    if (!t) continue;
                    TripInput after = trip_body(*t);
                    std::tie(after.arrivals, after.departures) =
                        text::scale_trip_running_times(t->arrivals, t->departures, x.percent);
                    previous.push_back({id, t->arrivals, t->departures, t->code});
                    bodies.emplace_back(id, std::move(after));
                }
                if (bodies.empty()) return Task::none();
                const std::string n = std::to_string(bodies.size());
                UndoTimes undo{std::move(previous), "profil " + std::to_string(x.percent) + " % (" + n + " c.)", {}};
                Confirm confirm = bodies_confirm(bodies);
                std::vector<Uuid> scaled;
                for (const auto& b : bodies) scaled.push_back(b.first);
                return on_graph(app,
                                task_save_trips(app.api, std::move(bodies),
                                                "Profil temps de parcours (" + std::to_string(x.percent) +
                                                    " %) appliqué à " + n + " course(s)",
                                                UndoEntry{std::move(undo)}),
                                x.op(), std::move(confirm), Within{}.on_records(trip_records(scaled)));
            },
            [&](TripFormFieldChanged& x) {
                if (x.key == "code") app.trip_form_code = x.text;
                else if (x.key == "min_cap") app.trip_form_min_capacity = x.text;
                else if (x.key == "headsign") app.trip_form_headsign = x.text;
                else if (x.key == "notes") app.trip_form_notes = x.text;
                else if (x.key == "term_first") app.trip_form_term_first = x.text;
                else if (x.key == "term_last") app.trip_form_term_last = x.text;
                else return Task::none();
                app.trip_form_edited.mark(x.key);
                return Task::none();
            },
            [&](TripStopTimeChanged& x) {
                if (x.index < app.trip_form_stop_times.size()) {
                    app.trip_form_stop_times[x.index] = x.text;
                    app.trip_form_edited.mark(trip_stop_key(x.index));
                }
                return Task::none();
            },
            [&](SetTripDuplicate& x) {
                app.trip_form_duplicate = x.value;
                app.trip_form_edited.mark("duplicate");
                return Task::none();
            },
            [&](SelectTripFormRegime& x) {
                app.trip_form_regime_id = x.id;
                app.trip_form_edited.mark("regime");
                return Task::none();
            },
            [&](SaveTripForm& x) {
                if (!app.api || app.writing(x.op())) return Task::none();
                // The sheet's texts go only onto the trip they were filled for, while it is the one selected.
                const std::optional<Uuid>& sheet = app.graph_screen->sheet_trip;
                const GraphTripDto* t = sheet ? loaded_trip(app, *sheet) : nullptr;
                const char* why = nullptr;
                if (!app.selected_trip || !sheet) why = "aucune course sélectionnée.";
                else if (app.selected_trips.size() > 1) why = "plusieurs courses sont sélectionnées.";
                else if (app.selected_trip != sheet) why = "elle n'est pas celle de la course sélectionnée.";
                else if (!t) why = "la course n'est plus dans le graphique affiché.";
                if (why) {
                    app.push_toast(ToastKind::Warning, std::string("Fiche course non enregistrée : ") + why);
                    return Task::none();
                }
                FormReader r(app.trip_form_edited, true);
                TripInput body = trip_form_body(*t, app, r);
                if (r.refuse(app, "Valeur illisible, fiche course non enregistrée")) return Task::none();
                // The edits stay marked until the server took them: a refusal, then a reload, keeps them.
                std::string record = named("Course", body.code);
                const Uuid id = t->id;
                Confirm confirm = bodies_confirm({{id, body}});
                return app.start_write(
                    task_save_trips(app.api, {{id, std::move(body)}}, "Fiche course enregistrée", std::nullopt, id), x.op(),
                    std::move(confirm),
                    Within{}
                        .in(Scope::Network)
                        .form(kTripSheet)
                        .sending(app.trip_form_edited.sent())
                        .naming(std::move(record))
                        .on_record(trip_record(id)));
            },
            [&](ApplyPartialTerminus& x) {
                if (!app.api || !app.selected_trip) return Task::none();
                FormReader r;
                const auto [first, last] = terminus_positions(r, app.trip_form_term_first, app.trip_form_term_last);
                if (r.refuse(app, "Valeur illisible, terminus non appliqué")) return Task::none();
                // The server says which times the trip keeps: its reply is the trip.
                const Uuid id = *app.selected_trip;
                Confirm confirm = Confirm::patch(graph_channels(), [id](App& a, const Message& reply) {
                    const TripEditDone* done = reply.get_if<TripEditDone>();
                    if (!a.line_graph || !done || !done->trip || done->trip->id != id) return false;
                    for (GraphTripDto& t : a.line_graph->trips)
                        if (t.id == id) {
                            t = *done->trip;
                            graph_changed(a);
                            return true;
                        }
                    return false;
                });
                return app.start_write(task_set_partial_terminus(app.api, id, first, last), x.op(), std::move(confirm),
                                       Within{}.on_record(trip_record(id)));
            },
            [&](RunOfferAudit&) {
                if (!app.api || !app.selected_network) return Task::none();
                return app.within(task_offer_audit(app.api, *app.selected_network, audit_input(app.period_year, app.selected_date)),
                                  Within{}.in(Scope::Network | Scope::Year));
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
                app.put(app.offer_audit, std::move(*x.result));
                return Task::none();
            },
            [&](LoadTrackReport&) {
                if (!app.api || !app.selected_network) return Task::none();
                return app.within(task_load_track_report(app.api, *app.selected_network, app.selected_date),
                                  Within{}.in(Scope::Network | Scope::Day));
            },
            [&](TrackReportLoaded& x) {
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                app.put(app.track_report, std::move(*x.result));
                return Task::none();
            },
            [&](TripCreated& x) {
                app.drop(app.trip_preview);
                const bool filed = x.result && !x.result->trips.empty();
                if (filed) {
                    UndoCreated undo;
                    for (const GraphTripDto& t : x.result->trips) undo.trip_ids.push_back(t.id);
                    undo.label = "création " + std::to_string(undo.trip_ids.size()) + " c.";
                    push_undo_entry(app.edit(app.undo_history), std::move(undo));
                }
                return undo_after_landing(app, m, static_cast<bool>(x.result), filed);
            },
            [&](TripPreviewLoaded& x) {
                if (!x.result) return Task::none();
                app.put(app.trip_preview, std::move(*x.result));
                app.push_toast(ToastKind::Info, "Aperçu : " + std::to_string(app.read(app.trip_preview).size()) +
                                                    " course(s) tracée(s) en pointillés.");
                return Task::none();
            },
            [&](ClearTripPreview&) {
                app.drop(app.trip_preview);
                return Task::none();
            },
            [&](ExportCensusCsv&) {
                if (!app.line_graph) {
                    app.push_toast(ToastKind::Warning, "Sélectionnez d'abord une ligne.");
                    return Task::none();
                }
                return offer_file(app, "recensement-bem-" + app.line_graph->line.shortName + ".csv",
                                  bem::export_trips_csv(*app.line_graph));
            },
            [&](ExportTimetableGridCsv&) {
                if (!app.line_graph) {
                    app.push_toast(ToastKind::Warning, "Sélectionnez d'abord une ligne.");
                    return Task::none();
                }
                return offer_file(app, "fiche-horaire-" + app.line_graph->line.shortName + ".csv",
                                  bem::export_timetable_grid_csv(*app.line_graph));
            },
            [&](ImportCensusCsv& x) {
                if (!app.api || !app.line_graph) {
                    app.push_toast(ToastKind::Warning, "Sélectionnez d'abord une ligne et un régime.");
                    return Task::none();
                }
                const TimeDistanceGraphDto& g = *app.line_graph;
                const ServicePatternDto* regime = generator_pattern_of(app);
                if (!regime) {
                    app.push_toast(ToastKind::Warning, "Sélectionnez un régime de circulation.");
                    return Task::none();
                }
                const GraphRouteDto* picked = generator_route_of(app);
                CensusRoutes routes{regime->id, first_route(g, 0, picked), first_route(g, 1, picked)};
                return app.start_write(task_import_census(app.api, routes), x.op());
            },
            [&](GeneratorFirstDepartureChanged& x) {
                app.generator_first_departure = std::move(x.text);
                return Task::none();
            },
            [&](GeneratorLastDepartureChanged& x) {
                app.generator_last_departure = std::move(x.text);
                return Task::none();
            },
            [&](GeneratorIntervalChanged& x) {
                app.generator_interval = std::move(x.text);
                return Task::none();
            },
            [&](GeneratorFreeDeparturesChanged& x) {
                app.generator_free_departures = std::move(x.text);
                return Task::none();
            },
            [&](GeneratorNumberStartChanged& x) {
                app.generator_number_start = std::move(x.text);
                return Task::none();
            },
            [&](GeneratorNumberStepChanged& x) {
                app.generator_number_step = std::move(x.text);
                return Task::none();
            },
            [&](GeneratorPrefixChanged& x) {
                app.generator_prefix = std::move(x.text);
                return Task::none();
            },
            [&](GeneratorSlicesChanged& x) {
                app.generator_slices = std::move(x.text);
                return Task::none();
            },
            [&](SelectGeneratorRoute& x) {
                app.generator_route = x.id;
                return Task::none();
            },
            [&](SelectGeneratorPattern& x) {
                app.generator_pattern = x.id;
                return Task::none();
            },
            [&](ApplyPeakProfile&) {
                app.generator_free_departures.clear();
                app.generator_slices = "07:00-09:00=15@115%, 09:00-16:30=30@100%, 16:30-19:30=15@120%";
                app.push_toast(ToastKind::Info, "Profil HP/HC appliqué (HP Matin +15 %, HC 100 %, HP Soir +20 %).");
                return Task::none();
            },
            [&](GenerateTrips& x) { return generate(app, x, false); },
            [&](PreviewTrips& x) { return generate(app, x, true); },
            [&](RegimeNameChanged& x) {
                regime(app).name = std::move(x.text);
                regime(app).edited.mark("name");
                return Task::none();
            },
            [&](RegimeWeekdaysChanged& x) {
                regime(app).weekdays = std::move(x.text);
                regime(app).days = text::parse_day_set(regime(app).weekdays);
                regime(app).edited.mark("days");
                return Task::none();
            },
            [&](ToggleRegimeWeekday& x) {
                if (x.day >= 7) return Task::none();
                regime(app).days[x.day] = !regime(app).days[x.day];
                regime(app).weekdays = text::format_day_set(regime(app).days);
                regime(app).edited.mark("days");
                return Task::none();
            },
            [&](RegimeFieldChanged& x) {
                if (x.key == "start") regime(app).start = std::move(x.text);
                else if (x.key == "end") regime(app).end = std::move(x.text);
                else if (x.key == "added") regime(app).added = std::move(x.text);
                else if (x.key == "removed") regime(app).removed = std::move(x.text);
                else return Task::none();
                regime(app).edited.mark(x.key);
                return Task::none();
            },
            [&](AddFrenchHolidays&) {
                regime(app).added = french_holidays_text(app.selected_date);
                regime(app).edited.mark("added");
                return Task::none();
            },
            [&](ExcludeSchoolHolidays& x) {
                const char zone = zone_letter(x.text);
                const std::int32_t s = text::school_year_of(app.selected_date);
                regime(app).removed =
                    append_date_ranges(regime(app).removed, text::format_date_ranges(text::french_school_holidays(zone, s)));
                regime(app).edited.mark("removed");
                if (trim_unicode_whitespace(regime(app).start).empty()) {
                    regime(app).start = "01/09/" + std::to_string(s);
                    regime(app).end = "31/08/" + std::to_string(s + 1);
                    regime(app).edited.mark("start");
                    regime(app).edited.mark("end");
                }
                app.push_toast(ToastKind::Info, std::string("Vacances Zone ") + zone + " (" + std::to_string(s) + "-" +
                                                    std::to_string(s + 1) + ") ajoutées aux dates exclues.");
                return Task::none();
            },
            [&](PrefillSchoolHolidayRegime& x) {
                const char zone = zone_letter(x.text);
                const std::int32_t s = text::school_year_of(app.selected_date);
                text::WeekdayFlags mask = regime(app).days;
                if (std::none_of(mask.begin(), mask.end(), [](bool b) { return b; }))
                    mask = text::parse_day_set("MondayToFriday");
                const std::vector<Date> days = text::school_holiday_days(zone, s, mask);
                regime(app).days.fill(false);
                regime(app).weekdays = "None";
                regime(app).added = text::format_date_list(days);
                regime(app).removed.clear();
                regime(app).start = "01/09/" + std::to_string(s);
                regime(app).end = "31/08/" + std::to_string(s + 1);
                const std::string years = std::to_string(s) + "-" + std::to_string(s + 1);
                if (trim_unicode_whitespace(regime(app).name).empty()) {
                    regime(app).name = std::string("VS · Zone ") + zone + " (" + years + ")";
                    regime(app).edited.mark("name");
                }
                for (const char* key : {"days", "added", "removed", "start", "end"}) regime(app).edited.mark(key);
                app.push_toast(ToastKind::Info, std::string("Régime VS Zone ") + zone + " pré-rempli (" +
                                                    std::to_string(days.size()) + " jours de vacances scolaires).");
                return Task::none();
            },
            [&](EditRegime& x) {
                const ServicePatternDto* p = loaded_regime(app, x.id);
                // The regime being edited stays as typed.
                if (!p || !select_record(app, kRegimeForm, app.read(app.regime_form).editing, std::optional<Uuid>(x.id)))
                    return Task::none();
                regime(app).edited = EditedFields{};
                fill_regime_form(regime(app), *p);
                return Task::none();
            },
            [&](CancelRegimeEdit&) {
                app.open_form(kRegimeForm);
                reset_regime_form(app, false);
                return Task::none();
            },
            [&](SaveRegime& x) {
                if (!app.api || !app.selected_network || app.writing(x.op())) return Task::none();
                if (!trimmed_opt_string(regime(app).name)) {
                    app.push_toast(ToastKind::Warning, "Donnez un nom au régime.");
                    return Task::none();
                }
                const bool editing = regime(app).editing.has_value();
                FormReader r;
                ServicePatternInput body = regime_body(app, editing ? regime(app).week_parity : "All",
                                                       editing ? regime(app).kind : "Regular", r);
                if (r.refuse(app, "Valeur illisible, régime non enregistré")) return Task::none();
                const std::optional<Uuid> id = regime(app).editing;
                Within w = Within{}.form(kRegimeForm, app.regime_form).sending(regime(app).edited.sent());
                if (id) w = w.on_record(regime_record(*id));
                Confirm confirm = regime_confirm(id, body);
                return app.start_write(
                    task_save_service_pattern(app.api, id, *app.selected_network, app.selected_date, std::move(body)), x.op(),
                    std::move(confirm), std::move(w));
            },
            [&](RegimeSaved& x) {
                if (!x.result) return Task::none();
                settle_sent(regime(app).edited, m);
                // What was typed since the save went stays, on the regime saved.
                if (regime(app).edited.any()) {
                    if (!regime(app).editing) regime(app).editing = x.id;
                    return Task::none();
                }
                reset_regime_form(app, true);
                return Task::none();
            },
            [&](DuplicateRegime& x) {
                if (!app.api || !app.selected_network) return Task::none();
                return app.start_write(task_duplicate_service_pattern(app.api, *app.selected_network, x.id, app.selected_date),
                                       x.op(), Within{}.on_record(regime_record(x.id)));
            },
            [&](ExtendRegime& x) {
                if (!app.api) return Task::none();
                // The server extends the calendar (its holidays too) and answers with the regime: the base at once.
                Confirm confirm = Confirm::patch(graph_channels(), [id = x.id](App& a, const Message& m) {
                    const RegimeExtended* done = m.get_if<RegimeExtended>();
                    if (!done || !done->result || done->result->id != id || !a.line_graph || !a.line_graph->patterns)
                        return false;
                    for (ServicePatternDto& p : *a.line_graph->patterns)
                        if (p.id == id) {
                            p = *done->result;
                            ++a.graph_screen->graph_revision;
                            if (a.read(a.regime_form).editing == id) fill_regime_form(regime(a), p);
                            return true;
                        }
                    return false;
                });
                return app.start_write(task_extend_service_pattern(app.api, x.id, app.selected_date), x.op(), std::move(confirm),
                                       Within{}.on_record(regime_record(x.id)));
            },
            [&](DeleteRegime& x) {
                if (!app.api) return Task::none();
                return app.start_write(task_delete_service_pattern(app.api, x.id), x.op(),
                                       Within{}.on_record(regime_record(x.id)));
            },
            [&](CalendarDayClicked& x) {
                change_day(app, x.date);
                app.enter_month(x.date.year, x.date.month);
                app.graph_tab = 0;
                app.graph_grid_mode = false;
                return app.reload_screen();
            },
            [&](SetCalendarYear& x) {
                app.enter_month(x.year, app.period_month);
                return app.update(Message{RunOfferAudit{}});
            },
            [&](CostingFieldChanged& x) {
                if (x.key == "comm_km") app.costing_comm_km = std::move(x.text);
                else if (x.key == "hlp_km") app.costing_hlp_km = std::move(x.text);
                else if (x.key == "driver_h") app.costing_driver_h = std::move(x.text);
                else if (x.key == "veh_year") app.costing_veh_year = std::move(x.text);
                else if (x.key == "tolls_day") app.costing_tolls_day = std::move(x.text);
                return Task::none();
            },
            [&](LoadCostingData&) {
                if (!app.api || !app.selected_network) return Task::none();
                const Uuid net = *app.selected_network;
                std::vector<Task> loads;
                // The year's audit whatever the day; the boards of the working day.
                loads.push_back(app.within(task_offer_audit(app.api, net, audit_input(app.period_year, app.selected_date)),
                                           Within{}.in(Scope::Network | Scope::Year)));
                loads.push_back(app.within(task_load_costing_boards(app.api, net, app.selected_date),
                                           Within{}.in(Scope::Network | Scope::Year | Scope::Day)));
                return Task::batch(std::move(loads));
            },
            [&](CostingBoardsLoaded& x) {
                if (x.key.network != app.selected_network.get() || x.key.day != app.selected_date) return Task::none();
                GraphScreenState& g = *app.graph_screen;
                store(app, x.blocks, app.edit(g.costing_blocks), OnError::Report);
                store(app, x.duties, app.edit(g.costing_duties), OnError::Report);
                return Task::none();
            },
            [&](ExportCostingCsv&) {
                FormReader r;
                check_costing_hypotheses(r, app);
                if (r.refuse(app, "Valeur illisible, chiffrage non exporté")) return Task::none();
                const bem::CostingHypotheses h = bem::parse_costing_hypotheses(
                    app.costing_comm_km, app.costing_hlp_km, app.costing_driver_h, app.costing_veh_year,
                    app.costing_tolls_day);
                const bem::AnnualCostingSummary s =
                    bem::compute_annual_costing(app.read(app.offer_audit), app.read(app.graph_screen->costing_blocks),
                                                app.read(app.graph_screen->costing_duties), h);
                std::string network = "Reseau";
                for (const NetworkSummaryDto& n : app.networks)
                    if (app.selected_network == n.id) network = n.name;
                const std::string year = std::to_string(app.period_year);
                return offer_file(app, "chiffrage-aom-" + year + ".csv", bem::export_costing_csv(network, app.period_year, s, h));
            },
            [&](CensusImported& x) {
                if (!x.result) return Task::none();
                return report_census(app, *x.result);
            },
            [&](ImportTimetableCsv& x) {
                if (!app.api || !app.selected_network) return Task::none();
                return app.start_write(task_import_timetable_grid(app.api, *app.selected_network,
                                                                  app.line_graph ? app.line_graph->line.shortName
                                                                                 : std::string(),
                                                                  app.selected_date),
                                       x.op());
            },

            [&](DownloadLineTimetablePdf&) {
                if (!app.api || !app.graph_line) return Task::none();
                return task_download(app.api, api::line_timetable_pdf_path(*app.graph_line, app.selected_date),
                                     "fiche-horaire.pdf");
            },
            [&](AssignTrackPlatforms& x) {
                if (!app.api || !app.selected_network) return Task::none();
                // The server picks the platforms of the day's trips: their next writes wait for the read.
                std::vector<Uuid> trips;
                if (app.line_graph)
                    for (const GraphTripDto& t : app.line_graph->trips) trips.push_back(t.id);
                return app.start_write(task_assign_track_platforms(app.api, *app.selected_network, app.selected_date),
                                       x.op(), Confirm::after_read(graph_channels()), Within{}.on_records(trip_records(trips)));
            },
            no_arm,
        });
}

}  // namespace melvora::app
