// Timetable graph: trips.
#include "app/update/graph/trips.hpp"

#include "app/tasks/graph_tasks.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/record_writes.hpp"

namespace melvora::app::graph_update {

namespace {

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

/// Warns when the shift minutes do not read; `caption` names the field's section.
bool shift_text_refused(App& app, std::string_view caption) {
    FormReader r;
    (void)shift_step_minutes(r, caption, app.shift_minutes);
    return r.refuse(app, "Valeur illisible, courses non décalées");
}

/// Whether the graph loaded is the one of the line and day shown.
bool graph_of_line_shown(const App& app) {
    if (!app.line_graph || !app.graph_line) return false;
    const GraphScreenState& g = *app.graph_screen;
    const Uuid line = g.shown_line ? *g.shown_line : app.line_graph->line.id;
    return line == *app.graph_line && (!g.shown_day || *g.shown_day == app.selected_date.get());
}

/// The writes whose acceptance files an undo entry (drags, shifts, profiles, deletions,
/// generations) in flight now.
// Whether the write keyed `key` is an edit of the graph shown that files an undo entry.
bool undoable_edit(const App& app, std::string_view key) {
    const std::string shift = ShiftSelectedTrip{}.op().text();
    const std::string keys[] = {shift, ScaleSelectedRunningTimes{}.op().text(), GenerateTrips{}.op().text()};
    // A deletion is keyed by its trips: "trips.delete:…".
    const std::string deletion = DeleteSelectedTrip{}.op().text() + ":";
    if (key.starts_with(deletion)) return true;
    const bool drag = key.size() > shift.size() && key.starts_with(shift) && key[shift.size()] == ':';
    // A drag of a trip of another line's graph is not this graph's edit: its answer lands there,
    // and Ctrl+Z here undoes this graph's own history at once.
    if (drag) {
        const auto trip = Uuid::parse(key.substr(shift.size() + 1));
        return trip && loaded_trip(app, *trip);
    }
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

std::vector<WriteMark> undoable_edits_out(const App& app) {
    // Between a line chip and its graph's arrival, the edits out are the graph before's: their
    // answers land there.
    if (!graph_of_line_shown(app)) return {};
    std::vector<WriteMark> out;
    for (const auto& [key, token] : app.replies.writes)
        if (undoable_edit(app, key)) out.emplace_back(key, token);
    return out;
}

// Whether an edit of the graph shown that files an undo entry waits to be sent (behind a write of
// its trip, or for a read): the entry Ctrl+Z is meant for is not filed yet.
bool undoable_edit_waits(const App& app) {
    if (!graph_of_line_shown(app)) return false;
    return std::any_of(app.replies.waiting.begin(), app.replies.waiting.end(),
                       [&](const WaitingWrite& w) { return undoable_edit(app, w.key); });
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
    // Accepted, the trips leave the graph shown at once: a write built before the reload lands
    // never finds them.
    Confirm confirm = Confirm::patch(graph_channels(), [gone](App& a, const Message&) {
        if (!a.line_graph) return false;
        const std::size_t before = a.line_graph->trips.size();
        std::erase_if(a.line_graph->trips, [&](const GraphTripDto& t) { return gone.contains(t.id); });
        if (a.line_graph->trips.size() == before) return false;
        graph_changed(a);
        return true;
    });
    return on_graph(app, task_delete_trips(app.api, std::move(ids), label), op,
                    Within{}.on_records(records).confirming(std::move(confirm)));
}

}  // namespace

Task drag_graph_trip(App& app, DragGraphTrip& x) {
    if (!app.api) return Task::none();
    // Shown back in its place meanwhile: a second shift would move it from where it is not. One
    // waiting for another write of its trip is not drawn moved either.
    if (app.writing(x.op()) || app.write_waits(x.op())) {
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
}

Task shift_selected_trip(App& app, ShiftSelectedTrip& x) {
    if (!app.api || !app.selected_trip) return Task::none();
    if (shift_text_refused(app, "DÉCALER OU TRONQUER (TERMINUS PARTIEL)")) return Task::none();
    const Uuid id = *app.selected_trip;
    std::optional<UndoEntry> undo;
    if (x.shift != 0)
        undo = UndoShift{{id}, x.shift,
                         "décalage " + trip_code_or_word(app, id) + " (" + signed_shift_minutes(x.shift) + "m)"};
    return on_graph(app, task_shift_trips(app.api, {id}, x.shift, "Course décalée", std::move(undo)), x.op(),
                    shift_confirm({id}, x.shift), Within{}.on_record(trip_record(id)));
}

Task shift_selected_trips(App& app, ShiftSelectedTrips& x) {
    if (!app.api || x.shift == 0 || app.selected_trips.empty()) return Task::none();
    if (shift_text_refused(app, "DÉCALER EN LOT")) return Task::none();
    const std::string n = std::to_string(app.selected_trips.size());
    const std::string minutes = signed_shift_minutes(x.shift);
    const std::vector<Uuid> ids = app.selected_trips;
    const std::int32_t seconds = x.shift;
    UndoShift undo{ids, seconds, "décalage " + n + " c. (" + minutes + "m)"};
    // The trips' times when the shift goes: refused, it tells by them which trips were moved.
    WriteBuild build = [ids, seconds, undo = std::move(undo), done = n + " course(s) décalée(s) de " + minutes + " min"](
                           App& a) -> std::optional<BuiltWrite> {
        std::vector<TripTimes> before;
        for (const Uuid& id : ids)
            if (const GraphTripDto* t = trip_base(a, id)) before.push_back({id, t->arrivals, t->departures, t->code});
        if (before.size() != ids.size()) before.clear();
        return BuiltWrite{task_shift_trips(a.api, ids, seconds, done, UndoEntry{undo}, std::move(before)),
                          shift_confirm(ids, seconds)};
    };
    return app.start_write(std::move(build), x.op(), graph_shown(Within{}.on_records(trip_records(ids))));
}

Task duplicate_selected_trip(App& app, DuplicateSelectedTrip& x) {
    if (!app.api || !app.selected_trip) return Task::none();
    // Copied by the server from the trip as saved: after the writes of it out now.
    return app.start_write(task_duplicate_trip(app.api, *app.selected_trip), x.op(),
                           Within{}.on_record(trip_record(*app.selected_trip)));
}

Task delete_selected_trip(App& app, DeleteSelectedTrip& x) {
    if (!app.api || delete_already_out(app, x.op())) return Task::none();
    // Asked for the selection, the deletion names its trip: asked again later, it deletes that one.
    if (x.trips.empty()) {
        if (!app.selected_trip) return Task::none();
        return app.update(Message{DeleteSelectedTrip{{*app.selected_trip}}});
    }
    const std::string label = "suppr. " + trip_code_or_word(app, x.trips.front());
    return delete_trips(app, std::move(x.trips), label, x.op());
}

Task delete_selected_trips(App& app, DeleteSelectedTrips& x) {
    if (!app.api || delete_already_out(app, x.op())) return Task::none();
    if (x.trips.empty()) {
        if (app.selected_trips.empty()) return Task::none();
        return app.update(Message{DeleteSelectedTrips{app.selected_trips}});
    }
    const std::string label = "suppr. " + std::to_string(x.trips.size()) + " c.";
    return delete_trips(app, std::move(x.trips), label, x.op());
}

Task trips_deleted(App& app, TripsDeleted& x, const Message& m) {
    // Without the copy taken before the deletion nothing can bring the trips back.
    const bool filed = x.result && !x.result->trips.empty();
    if (filed) push_undo_entry(app.edit(app.undo_history), UndoDeleted{std::move(x.result->trips), x.result->label});
    return undo_after_landing(app, m, static_cast<bool>(x.result), filed);
}

Task trip_edit_done(App& app, TripEditDone& x, const Message& m) {
    // An undo refused midway: what it did not take back is to undo still.
    if (x.undoing) {
        if (!x.result && x.undo) push_undo_entry(app.edit(app.undo_history), std::move(*x.undo));
        return Task::none();
    }
    // Accepted, or refused midway: the entry takes back what was done.
    const bool filed = x.undo.has_value() && (x.result || x.part);
    if (filed) push_undo_entry(app.edit(app.undo_history), std::move(*x.undo));
    // The sheet's edits go only when it still shows the trip the save was for: a change
    // of selection that does not refill the sheet keeps its instance.
    if (x.result && x.sheet && app.graph_screen->sheet_trip == x.sheet) settle_sent(app.trip_form_edited, m);
    return undo_after_landing(app, m, x.result || filed, filed);
}

Task undo_graph_action(App& app, UndoGraphAction& x) {
    if (!app.api) return Task::none();
    if (app.writing(x.op()) || app.write_waits(x.op())) {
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
    if (undoable_edit_waits(app)) {
        app.push_toast(ToastKind::Info, "Rien n'est annulé : une modification attend encore d'être envoyée. "
                                        "Appuyez de nouveau sur Ctrl+Z après sa réponse.");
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
    const std::vector<std::string> records = trip_records(undo_trips(entry));
    // The reversal as pressed; only the times go back, over each trip as it stands when it goes (a
    // sheet saved while it waited keeps its texts).
    auto pressed = std::make_shared<const UndoEntry>(std::move(entry));
    WriteBuild build = [pressed](App& a) -> std::optional<BuiltWrite> {
        UndoEntry reversal = *pressed;
        if (auto* times = std::get_if<UndoTimes>(&reversal))
            for (auto& [id, body] : times->bodies)
                if (const GraphTripDto* trip = trip_base(a, id)) {
                    TripInput b = trip_body(*trip);
                    b.arrivals = std::move(body.arrivals);
                    b.departures = std::move(body.departures);
                    body = std::move(b);
                }
        Confirm confirm = undo_confirm(reversal);
        return BuiltWrite{task_undo(a.api, std::move(reversal)), std::move(confirm)};
    };
    // Its reply files what it did not take back on the history of the graph it was pressed on.
    Task sent = app.start_write(std::move(build), x.op(), graph_shown(Within{}.on_records(records)));
    // Neither sent nor waiting for a write of its trips (then it goes once that has landed): the
    // entry stays.
    if (sent.is_none() && !app.write_waits(x.op())) return sent;
    history.pop_back();
    if (left) {
        app.push_toast(ToastKind::Warning, not_restored_text(*left));
        push_undo_entry(history, std::move(*left));
    }
    return sent;
}

Task trip_form_field_changed(App& app, TripFormFieldChanged& x) {
    if (x.key == "code") app.trip_form_code = x.text;
    else if (x.key == "min_cap") app.trip_form_min_capacity = x.text;
    else if (x.key == "headsign") app.trip_form_headsign = x.text;
    else if (x.key == "notes") app.trip_form_notes = x.text;
    else if (x.key == "term_first") app.trip_form_term_first = x.text;
    else if (x.key == "term_last") app.trip_form_term_last = x.text;
    else return Task::none();
    app.trip_form_edited.mark(x.key);
    return Task::none();
}

Task trip_stop_time_changed(App& app, TripStopTimeChanged& x) {
    if (x.index < app.trip_form_stop_times.size()) {
        app.trip_form_stop_times[x.index] = x.text;
        app.trip_form_edited.mark(trip_stop_key(x.index));
    }
    return Task::none();
}

Task save_trip_form(App& app, SaveTripForm& x) {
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
    // The sheet as pressed, read over the trip as loaded when the save goes (accepted writes of it
    // included), whatever is selected by then.
    auto pressed = std::make_shared<const TripSheet>(trip_sheet_of(app));
    WriteBuild build = [id, pressed](App& a) -> std::optional<BuiltWrite> {
        const GraphTripDto* trip = trip_base(a, id);
        if (!trip) {
            a.push_toast(ToastKind::Warning, "Fiche course non enregistrée : la course n'est plus dans le graphique affiché.");
            return std::nullopt;
        }
        FormReader in(pressed->edited, true);
        TripInput b = trip_form_body(*trip, *pressed, in);
        if (in.refuse(a, "Valeur illisible, fiche course non enregistrée")) return std::nullopt;
        Confirm confirm = bodies_confirm({{id, b}});
        return BuiltWrite{task_save_trips(a.api, {{id, std::move(b)}}, "Fiche course enregistrée", std::nullopt, id),
                          std::move(confirm)};
    };
    return app.start_write(std::move(build), x.op(),
                           Within{}
                               .in(Scope::Network)
                               .form(kTripSheet)
                               .sending(app.trip_form_edited.sent())
                               .naming(std::move(record))
                               .on_record(trip_record(id)));
}

Task apply_partial_terminus(App& app, ApplyPartialTerminus& x) {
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
    // For a write waiting on the trip: the trip as the server cut it.
    confirm = std::move(confirm).sending<GraphTripDto>([id](const App& a) { return trips_sent(a, {id}, {}); },
                                                        [id](GraphTripDto& t, const Message& reply) {
                                                            const TripEditDone* done = reply.get_if<TripEditDone>();
                                                            if (done && done->trip && done->trip->id == id) t = *done->trip;
                                                        });
    return app.start_write(task_set_partial_terminus(app.api, id, first, last), x.op(), std::move(confirm),
                           Within{}.on_record(trip_record(id)));
}

}  // namespace melvora::app::graph_update
