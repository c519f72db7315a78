// Timetable graph: what the arms share.
#include "app/update/graph/common.hpp"

#include <algorithm>

#include "text/date_list.hpp"
#include "text/format.hpp"
#include "text/service_calendar.hpp"

namespace melvora::app::graph_update {

// Finds trips and regimes in the loaded graph, fills the trip sheet and the regime form around
// what the user typed, and patches the graph once a write is accepted. An edit carries a
// confirmation from trips_confirm or bodies_confirm; when its reply lands, that patch rewrites the
// trips and ends in graph_changed, which refills the open sheet. undo_after_landing then settles
// an undo that was asked for while edits were still out. The lookups return pointers into
// app.line_graph, or null, and these hold only as long as that graph and its lists stay in place.
const GraphTripDto* loaded_trip(const App& app, const Uuid& id) {
    if (!app.line_graph) return nullptr;
    for (const GraphTripDto& t : app.line_graph->trips)
        if (t.id == id) return &t;
    return nullptr;
}

const GraphTripDto* trip_base(const App& app, const Uuid& id) { return app.record_base(trip_record(id), loaded_trip(app, id)); }

std::string trip_code_or_word(const App& app, const Uuid& id) {
    const GraphTripDto* t = loaded_trip(app, id);
    return t ? t->code : std::string("course");
}

void clear_trip(App& app) {
    app.selected_trip.reset();
    // The sheet's trip goes with the selection: graph_changed refills from sheet_trip, so a
    // leftover id would bring back a trip no longer chosen.
    app.graph_screen->sheet_trip.reset();
    app.open_form(kTripSheet);
}

void clear_choices(App& app) {
    clear_trip(app);
    app.selected_trips.clear();
    app.drop(app.trip_preview);
}

void fill_trip_form(App& app, const std::optional<Uuid>& id, FillMode mode) {
    const GraphTripDto* t = id ? loaded_trip(app, *id) : nullptr;
    // A whole fill forgets the edit marks first, so that the refill below writes all the fields,
    // and ties the sheet to the new trip.
    if (mode == FillMode::Whole) {
        app.trip_form_edited = EditedFields{};
        app.graph_screen->sheet_trip = id;
        app.open_form(kTripSheet);
    }
    if (!t) {
        // After a reload without this trip the sheet stays as it is, so typed text is not wiped.
        if (mode == FillMode::KeepEdits) return;
        app.trip_form_regime_id.reset();
        app.trip_form_stop_times.clear();
        return;
    }
    // The keys below must match those marked when the user edits, such as "duplicate" and "regime"
    // in the dispatcher; with another key a reload would overwrite the edit.
    const Refill put(app.trip_form_edited);
    put("code", app.trip_form_code, t->code);
    put("min_cap", app.trip_form_min_capacity,
        t->minVehicleCapacity ? std::to_string(*t->minVehicleCapacity) : std::string());
    put("headsign", app.trip_form_headsign, t->headsign.value_or(""));
    put("notes", app.trip_form_notes, t->operationalNotes.value_or(""));
    // The stops count from 1 here: a trip with 12 departures shows 1 to 12.
    put("term_first", app.trip_form_term_first, std::string("1"));
    // The trip's last stop, at least the first: a trip without times shows 1, not 0.
    put("term_last", app.trip_form_term_last, std::to_string(std::max<std::size_t>(1, t->departures.size())));
    put("duplicate", app.trip_form_duplicate, t->isDuplicate);
    put("regime", app.trip_form_regime_id, std::optional<Uuid>(t->servicePatternId));
    // Sizing the list first makes each index below valid and removes the extra rows of a longer
    // trip shown before.
    app.trip_form_stop_times.resize(t->departures.size());
    for (std::size_t k = 0; k < t->departures.size(); ++k)
        put(trip_stop_key(k), app.trip_form_stop_times[k], text::format_hhmm(t->departures[k]));
}

// The prefix matters beyond this function: assign_track_platforms names "trip:*", and
// trips_confirm matches sent copies and outcomes by this exact text.
std::string trip_record(const Uuid& id) { return "trip:" + id.to_string(); }

std::vector<std::string> trip_records(const std::vector<Uuid>& ids) {
    std::vector<std::string> out;
    out.reserve(ids.size());
    for (const Uuid& id : ids) out.push_back(trip_record(id));
    return out;
}

std::string regime_record(const Uuid& id) { return "regime:" + id.to_string(); }

std::vector<std::string> graph_channels() { return {Message::channel_of<LineGraphLoaded>()}; }

void graph_changed(App& app) {
    ++app.graph_screen->graph_revision;
    // With no trip in the sheet this fill returns without touching a field.
    fill_trip_form(app, app.graph_screen->sheet_trip, FillMode::KeepEdits);
}

std::vector<std::pair<std::string, GraphTripDto>> trips_sent(const App& a, const std::vector<Uuid>& ids,
                                                             const std::function<void(GraphTripDto&)>& change) {
    std::vector<std::pair<std::string, GraphTripDto>> out;
    // Each id is struck off as its trip is found, so a repeated id is sent once and what remains
    // is not in the graph shown. Of A, B and C with A and C loaded, B is left for the second loop.
    std::unordered_set<Uuid> left(ids.begin(), ids.end());
    if (a.line_graph)
        for (const GraphTripDto& t : a.line_graph->trips)
            if (left.erase(t.id)) out.emplace_back(trip_record(t.id), t);
    // A trip of another line than the one shown, as its last accepted write left it.
    for (const Uuid& id : left)
        if (const GraphTripDto* kept = a.record_base<GraphTripDto>(trip_record(id), nullptr)) out.emplace_back(trip_record(id), *kept);
    // Calling an empty std::function would throw, so a caller may pass none to get the trips
    // unchanged.
    if (change)
        for (auto& [record, t] : out) change(t);
    return out;
}

Confirm trips_confirm(std::vector<Uuid> ids, std::function<void(GraphTripDto&)> change) {
    // This closure copies the ids and the change, and must do so before the next statement moves
    // both into the patch.
    auto sends = [ids, change](const App& a) { return trips_sent(a, ids, change); };
    Confirm confirm = Confirm::patch(graph_channels(), [ids = std::move(ids), change = std::move(change)](App& a, const Message& m) {
        if (!a.line_graph) return false;
        const std::unordered_set<Uuid> edited(ids.begin(), ids.end());
        // The trips as the write sent them, when it kept them: a graph read landed meanwhile may
        // already carry the change, which is not made twice.
        std::unordered_map<std::string, const GraphTripDto*> sent;
        if (const ReplyContext* c = m.context(); c && c->sent_records)
            for (const auto& [record, copy] : *c->sent_records)
                if (const auto* t = std::any_cast<GraphTripDto>(&copy)) sent.emplace(record, t);
        // Refused midway, the write did only the trips saved before the refusal.
        const std::optional<WriteOutcome> outcome = m.write_outcome();
        bool any = false;
        // Without an outcome all the edited trips are patched. With one, only those it did are: if
        // A was saved and B refused, A alone changes.
        for (GraphTripDto& t : a.line_graph->trips)
            if (edited.contains(t.id) && (!outcome || outcome->did(trip_record(t.id)))) {
                // The sent copy replaces the whole trip, which gives the same result however often
                // it is applied. Repeating a 5 minute shift on a graph that already shows 08:05
                // would give 08:10.
                if (const auto it = sent.find(trip_record(t.id)); it != sent.end()) t = *it->second;
                else change(t);
                any = true;
            }
        // One refresh after the loop is enough, and the sheet then reads trips that are already
        // patched.
        if (any) graph_changed(a);
        return any;
    });
    return std::move(confirm).sending<GraphTripDto>(std::move(sends));
}

Confirm bodies_confirm(const std::vector<std::pair<Uuid, TripInput>>& bodies) {
    std::vector<Uuid> ids;
    std::unordered_map<Uuid, TripInput> sent;
    for (const auto& [id, body] : bodies) {
        ids.push_back(id);
        // If an id comes twice its last body wins; the repeated id does no harm, as trips_confirm
        // puts the ids in a set.
        sent.insert_or_assign(id, body);
    }
    return trips_confirm(std::move(ids), [sent = std::move(sent)](GraphTripDto& t) {
        if (auto it = sent.find(t.id); it != sent.end()) apply_trip_body(t, it->second);
    });
}

Within graph_shown(Within w) { return w.in(Scope::Network | Scope::GraphLine | Scope::Day); }

Task on_graph(App& app, WriteJob job, const Confirms& op, Confirm confirm, Within w) {
    return app.start_write(std::move(job), op, std::move(confirm), graph_shown(std::move(w)));
}

RegimeForm& regime(App& app) { return app.edit(app.regime_form); }

void fill_regime_form(RegimeForm& f, const ServicePatternDto& p) {
    const Refill put(f.edited);
    // A regime without a name shows its code instead.
    put("name", f.name, p.name.value_or(p.code));
    // The text and the parsed set are two views of one field and share the key "days", so an edit
    // of the days protects both.
    put("days", f.weekdays, p.weekdays);
    put("days", f.days, text::parse_day_set(p.weekdays));
    put("start", f.start, p.startDate ? text::format_date_dmy(*p.startDate) : std::string());
    put("end", f.end, p.endDate ? text::format_date_dmy(*p.endDate) : std::string());
    put("added", f.added, p.addedDates ? text::format_date_list(*p.addedDates) : std::string());
    put("removed", f.removed, p.removedDates ? text::format_date_list(*p.removedDates) : std::string());
    // These three bypass the refill and are overwritten on each call, edited or not. An empty
    // parity becomes "All" and an empty kind "Regular".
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

Task undo_after_landing(App& app, const Message& m, bool accepted, bool filed) {
    std::optional<UndoAfterEdits>& after = app.edit(app.graph_screen->undo_after);
    if (!after) return Task::none();
    const ReplyContext* c = m.context();
    // This must be worked out before the clean-up below, which may remove the very mark of the
    // reply being handled.
    const bool awaited = c && c->write && std::find(after->edits.begin(), after->edits.end(), *c->write) != after->edits.end();
    // Only what is still out is waited for: the replies of an ended session never come.
    std::erase_if(after->edits, [&](const WriteMark& w) { return !still_out(app, w); });
    if (!awaited) {
        if (after->edits.empty()) {
            after.reset();
        } else if (filed) {
            // The newest undo entry is now that of an edit nobody waited for, so running the undo
            // would take back the wrong one.
            after.reset();
            app.push_toast(ToastKind::Warning,
                           "Rien n'est annulé : une modification plus récente a répondu d'abord. Appuyez de nouveau sur Ctrl+Z.");
        }
        return Task::none();
    }
    // A refusal replaces an earlier reason, while an edit that filed nothing only gives one when
    // none is set yet.
    if (!accepted) after->nothing = "Rien n'est annulé : la modification en cours a été refusée.";
    else if (!filed && after->nothing.empty()) after->nothing = "Rien n'est annulé : la modification en cours ne peut pas être annulée.";
    // Other edits are still out. The reason stays stored, so a refusal of the first of two still
    // stops the undo when the second is accepted.
    if (!after->edits.empty()) return Task::none();
    // The text is moved out first because the reset destroys it, and the request is cleared before
    // the undo is dispatched so that it meets no leftover.
    const std::string nothing = std::move(after->nothing);
    after.reset();
    if (!nothing.empty()) {
        app.push_toast(ToastKind::Warning, nothing);
        return Task::none();
    }
    return app.update(Message{UndoGraphAction{}});
}

}  // namespace melvora::app::graph_update
