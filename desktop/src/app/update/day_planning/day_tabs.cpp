// The day-planning tabs beside the board: their form edits, saves, deletes and decisions.
#include "app/update/day_planning/day_tabs.hpp"

#include <algorithm>

#include "app/state/app.hpp"
#include "app/state/day_state.hpp"
#include "app/tasks/day_tasks.hpp"
#include "app/tasks/record_tasks.hpp"
#include "app/update/form_text.hpp"
#include "app/update/graph_edits.hpp"
#include "app/update/record_writes.hpp"
#include "text/format.hpp"
#include "text/trip_times.hpp"

namespace melvora::app {

namespace {

template <class T>
const T* listed(const std::vector<T>& list, const std::optional<Uuid>& id) {
    if (!id) return nullptr;
    auto it = std::find_if(list.begin(), list.end(), [&](const T& r) { return r.id == *id; });
    return it == list.end() ? nullptr : &*it;
}

std::string hhmm_or_empty(const std::optional<std::int32_t>& t) { return t ? text::format_hhmm(*t) : std::string{}; }

/// Starts a tab's save unless one is in flight; its button waits meanwhile.
Task start_tab_save(App& app, DayForm form, Task t) { return app.within(std::move(t), Within{}.write(day_form_key(form))); }

}  // namespace

// Adapted transport plans.

Task apply_pta(App& app, const Uuid& plan) {
    if (!app.api) return Task::none();
    return app.within(task_apply_pta(app.api, plan, app.selected_date), Within{}.in(Scope::Day).write("pta.apply"));
}

Task revert_pta(App& app) {
    if (!app.api) return Task::none();
    return app.within(task_revert_pta(app.api, app.selected_date), Within{}.in(Scope::Day).write("pta.apply"));
}

void edit_pta(App& app, const Uuid& plan) {
    const AdaptedTransportPlanDto* p = listed(app.edit(app.adapted_plans), std::optional<Uuid>(plan));
    if (!p) return;
    app.pta_editing_id = plan;
    app.pta_form.fields["name"] = p->name;
    app.pta_form.fields["coverage"] = std::to_string(p->coveragePercent);
}

void new_pta(App& app) {
    app.pta_editing_id.reset();
    app.pta_form.fields["name"].clear();
    app.pta_form.fields["coverage"] = "70";
}

void pta_field(App& app, const std::string& key, std::string text) {
    if (key == "name" || key == "coverage") app.pta_form.fields[key] = std::move(text);
}

std::optional<std::int32_t> pta_coverage(std::string_view text) {
    if (trimmed(text).empty()) return 70;
    const auto v = text::parse_trimmed_i32(text);
    if (!v) return std::nullopt;
    return std::clamp(*v, 0, 100);
}

Task save_pta(App& app) {
    if (!app.api || !app.selected_network) {
        app.push_toast(ToastKind::Warning, "Sélectionnez un réseau d'abord.");
        return Task::none();
    }
    if (app.writing(day_form_key(DayForm::Pta))) return Task::none();
    const std::string name = trimmed(app.pta_form.get("name"));
    if (name.empty()) return Task::none();
    const auto coverage = pta_coverage(app.pta_form.get("coverage"));
    if (!coverage) {
        app.push_toast(ToastKind::Warning, "Valeur illisible, PTA non enregistré : « Couverture % » (nombre entier attendu)");
        return Task::none();
    }
    AdaptedTransportPlanInput body;
    body.name = name;
    body.coveragePercent = *coverage;
    if (app.pta_editing_id) {
        // Saving defaults over a plan that left the list would wipe its kind, reason and flags.
        const AdaptedTransportPlanDto* p = listed(app.edit(app.adapted_plans), app.pta_editing_id);
        if (!p) {
            app.push_toast(ToastKind::Warning, "Ce PTA n'est plus dans la liste chargée : actualisez (F5).");
            return Task::none();
        }
        body.kind = p->kind.empty() ? "Strike" : p->kind;
        body.defaultReason = p->defaultReason.empty() ? "Strike" : p->defaultReason;
        body.billableIfCancelled = p->billableIfCancelled;
        body.paidIfCancelled = p->paidIfCancelled;
        body.notes = p->notes;
    }
    return start_tab_save(app, DayForm::Pta, task_save_pta(app.api, app.pta_editing_id, *app.selected_network, std::move(body)));
}

Task delete_pta(App& app, const Uuid& plan) {
    if (!app.api) return Task::none();
    if (app.pta_editing_id == plan) {
        app.pta_editing_id.reset();
        app.pta_form.fields["name"].clear();
    }
    return delete_record(app, "pta", plan, "PTA supprimé");
}

// Realised hours.

namespace {

/// The row's values in the fields of `edit` the user did not type.
void refill_actual_edit(ActualEdit& edit, const ActualRowDto& row) {
    const Refill put(edit.edited);
    put("start", edit.start, hhmm_or_empty(row.actualStart));
    put("end", edit.end, hhmm_or_empty(row.actualEnd));
    put("reason", edit.reason, row.reason.value_or(""));
}

}  // namespace

void actual_field(App& app, const ActualFieldChanged& m) {
    auto it = app.edit(app.actual_edits).find(m.row_id);
    if (it == app.edit(app.actual_edits).end()) {
        ActualEdit seed;
        auto row = std::find_if(app.actual_rows.begin(), app.actual_rows.end(),
                                [&](const ActualRowDto& r) { return r.itemId == m.row_id; });
        if (row != app.actual_rows.end()) refill_actual_edit(seed, *row);
        it = app.edit(app.actual_edits).emplace(m.row_id, std::move(seed)).first;
    }
    if (m.key == "start") it->second.start = m.text;
    else if (m.key == "end") it->second.end = m.text;
    else if (m.key == "reason") it->second.reason = m.text;
    it->second.edited.mark(m.key);
}

void keep_listed_actual_edits(App& app) {
    for (auto it = app.edit(app.actual_edits).begin(); it != app.edit(app.actual_edits).end();) {
        auto row = std::find_if(app.actual_rows.begin(), app.actual_rows.end(),
                                [&](const ActualRowDto& r) { return r.itemId == it->first; });
        if (row == app.actual_rows.end()) {
            it = app.edit(app.actual_edits).erase(it);
            continue;
        }
        refill_actual_edit(it->second, *row);
        ++it;
    }
}

Task save_actuals(App& app) {
    if (!app.api || app.writing(day_form_key(DayForm::Actuals))) return Task::none();
    std::vector<ActualRowInput> rows;
    FormReader r;
    for (const auto& [item, edit] : app.edit(app.actual_edits)) {
        auto row = std::find_if(app.actual_rows.begin(), app.actual_rows.end(),
                                [&](const ActualRowDto& x) { return x.itemId == item; });
        if (row == app.actual_rows.end()) continue;
        // A time left as it was shown goes back as loaded, seconds included.
        auto time = [&](const std::string& text, const std::optional<std::int32_t>& loaded, const char* caption) {
            if (text == hhmm_or_empty(loaded)) return loaded;
            std::int32_t v = 0;
            r.time("", caption, text, v, 0);
            return trimmed(text).empty() ? std::nullopt : std::optional<std::int32_t>(v);
        };
        const auto start = time(edit.start, row->actualStart, "Début réalisé");
        const auto end = time(edit.end, row->actualEnd, "Fin réalisée");
        rows.push_back({item, row->driverId, start, end,
                        edit.reason == row->reason.value_or("") ? row->reason : trimmed_opt_string(edit.reason)});
    }
    if (r.refuse(app, "Valeur illisible, réalisé non enregistré")) return Task::none();
    return start_tab_save(app, DayForm::Actuals, task_save_actuals(app.api, app.selected_date, std::move(rows)));
}

// Unavailabilities.

void unavailability_field(App& app, const std::string& key, std::string text) {
    if (key == "start" || key == "end" || key == "notes" || key == "kind") app.unavailability_form.fields[key] = std::move(text);
}

void select_unavailability_driver(App& app, std::uint64_t index) {
    if (index < app.drivers.size()) app.day_screen->unavailability_driver = app.drivers[index].id;
}

Task save_unavailability(App& app) {
    if (!app.api || app.writing(day_form_key(DayForm::Unavailability))) return Task::none();
    const Driver* d = listed(app.drivers, app.day_screen->unavailability_driver);
    if (!d) {
        app.push_toast(ToastKind::Warning, "Choisissez un conducteur.");
        return Task::none();
    }
    const auto& f = app.unavailability_form;
    Unavailability u;
    u.id = app.services.new_uuid();
    u.driverId = d->id;
    u.kind = f.get("kind");
    // A blank start is the working day, a blank end the start.
    FormReader r;
    Date start = app.selected_date;
    r.date("start", "Début", f.get("start"), start, app.selected_date);
    Date end = start;
    r.date("end", "Fin", f.get("end"), end, start);
    if (r.refuse(app, "Valeur illisible, indisponibilité non enregistrée")) return Task::none();
    u.startDate = start;
    u.endDate = end;
    u.notes = trimmed_opt_string(f.get("notes"));
    return start_tab_save(app, DayForm::Unavailability, task_save_unavailability(app.api, std::move(u)));
}

Task delete_unavailability(App& app, const Uuid& id) {
    if (!app.api) return Task::none();
    return delete_record(app, "unavailabilities", id, "Indisponibilité supprimée");
}

// Requests and exchanges.

std::string leave_decision_key(const Uuid& id) { return "leave.decide." + id.to_string(); }
std::string exchange_decision_key(const Uuid& id) { return "exchange.decide." + id.to_string(); }

Task decide_leave_request(App& app, const Uuid& id, bool accept) {
    if (!app.api) return Task::none();
    return app.within(task_decide_leave_request(app.api, id, accept), Within{}.write(leave_decision_key(id)));
}

Task decide_exchange(App& app, const Uuid& id, bool accept) {
    if (!app.api) return Task::none();
    return app.within(task_decide_exchange(app.api, id, accept), Within{}.write(exchange_decision_key(id)));
}

// Messages to drivers.

Task send_driver_message(App& app) {
    if (!app.api || app.writing(day_form_key(DayForm::DriverMessage))) return Task::none();
    DriverMessageInput body;
    body.title = app.message_form.title;
    body.body = app.message_form.body;
    body.important = app.message_form.important;
    if (app.message_recipient_id) body.driverIds = std::vector<Uuid>{*app.message_recipient_id};
    return start_tab_save(app, DayForm::DriverMessage, task_send_driver_message(app.api, std::move(body)));
}

Task delete_driver_message(App& app, const Uuid& id) {
    if (!app.api) return Task::none();
    return delete_record(app, "messages", id, "Message supprimé");
}

// Incidents.

void select_incident(App& app, const std::optional<Uuid>& id) {
    auto& day = *app.day_screen;
    ++day.incident_generation;
    auto& f = app.incident_form.fields;
    if (const Incident* i = listed(app.incidents, id)) {
        app.incident_editing_id = i->id;
        app.incident_form.edited.clear();
        f["kind"] = i->kind;
        f["time"] = text::format_hhmm(i->time);
        f["delay"] = i->delayMinutes ? std::to_string(*i->delayMinutes) : std::string{};
        f["desc"] = i->description;
        f["answer"] = i->answer.value_or("");
        day.incident_driver = i->driverId;
        day.incident_vehicle = i->vehicleId;
        day.incident_closed = i->closed;
        return;
    }
    app.incident_editing_id.reset();
    app.incident_form.edited.clear();
    f = {{"kind", "Delay"}, {"time", "08:00"}, {"delay", ""}, {"desc", ""}, {"answer", ""}};
    day.incident_driver.reset();
    day.incident_vehicle.reset();
    day.incident_closed = false;
}

void incident_field(App& app, const std::string& key, std::string text) {
    if (key == "time" || key == "delay" || key == "desc" || key == "answer" || key == "kind") {
        app.incident_form.fields[key] = std::move(text);
        app.incident_form.edited.mark(key);
    }
}

Task save_incident(App& app) {
    auto& day = *app.day_screen;
    if (!app.api || app.writing(day_form_key(DayForm::Incident))) return Task::none();
    const Incident* base = listed(app.incidents, app.incident_editing_id);
    Incident x;
    if (base) {
        x = *base;
    } else {
        x = Incident{};
        x.id = app.services.new_uuid();
        x.date = app.selected_date;
        x.reportedBy.clear();
    }
    const auto& f = app.incident_form;
    x.kind = f.get("kind").empty() ? "Delay" : f.get("kind");
    // A time or delay left as shown goes back as loaded (seconds included); blank is 08:00 and no delay.
    FormReader r(f.edited, base != nullptr);
    r.time("time", "Heure", f.get("time"), x.time, 28800);
    r.whole("delay", "Retard (min)", f.get("delay"), x.delayMinutes);
    if (r.refuse(app, "Valeur illisible, incident non enregistré")) return Task::none();
    x.description = f.get("desc");
    x.driverId = day.incident_driver;
    x.vehicleId = day.incident_vehicle;
    x.closed = day.incident_closed;
    x.answer = trimmed_opt_string(f.get("answer"));
    // An incident removed meanwhile is created again from the form rather than lost.
    return start_tab_save(app, DayForm::Incident, task_save_incident(app.api, std::move(x), base != nullptr, day.incident_generation));
}

Task delete_incident(App& app, const Uuid& id) {
    if (!app.api) return Task::none();
    app.incident_editing_id.reset();
    ++app.day_screen->incident_generation;
    return delete_record(app, "incidents", id, "Incident supprimé");
}

// Segment chains.

void select_segment_chain(App& app, const std::optional<Uuid>& id) {
    ++app.day_screen->chain_generation;
    auto& f = app.chain_form;
    if (const SegmentChain* c = listed(app.segment_chains, id)) {
        app.chain_editing_id = c->id;
        f.code = c->code;
        f.label = c->label.value_or("");
        f.paid_wait = std::to_string(c->paidWaitMinutes);
        f.notes = c->notes.value_or("");
        f.steps = c->steps;
        return;
    }
    app.chain_editing_id.reset();
    f.code.clear();
    f.label.clear();
    f.notes.clear();
    f.paid_wait = "60";
    f.steps.clear();
}

void chain_field(App& app, const std::string& key, std::string text) {
    auto& f = app.chain_form;
    if (key == "code") f.code = std::move(text);
    else if (key == "label") f.label = std::move(text);
    else if (key == "notes") f.notes = std::move(text);
    else if (key == "deadhead") f.deadhead = std::move(text);
    else if (key == "paid_wait") f.paid_wait = std::move(text);
}

void add_chain_segment(App& app, const Uuid& segment) {
    auto& steps = app.chain_form.steps;
    if (segment.is_nil()) return;
    if (std::any_of(steps.begin(), steps.end(), [&](const ChainStep& s) { return s.segmentId == segment; })) return;
    // A blank deadhead is the default ten minutes.
    std::int32_t deadhead = 10;
    FormReader r;
    r.whole("deadhead", "HLP (min)", app.chain_form.deadhead, deadhead, 10);
    if (r.refuse(app, "Valeur illisible, segment non ajouté")) return;
    steps.push_back({segment, deadhead});
}

void remove_chain_segment(App& app, std::uint64_t index) {
    auto& steps = app.chain_form.steps;
    if (index < steps.size()) steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(index));
}

Task save_segment_chain(App& app) {
    auto& day = *app.day_screen;
    if (!app.api || app.writing(day_form_key(DayForm::Chain))) return Task::none();
    const auto& f = app.chain_form;
    const std::string code = trimmed(f.code);
    if (code.empty() || f.steps.size() < 2) {
        app.push_toast(ToastKind::Warning, "Indiquez un code et au moins 2 segments pour l'enchaînement.");
        return Task::none();
    }
    // A blank paid wait is the default hour.
    std::int32_t paid_wait = 60;
    FormReader r;
    r.whole("paid_wait", "Attente payée (min)", f.paid_wait, paid_wait, 60);
    if (r.refuse(app, "Valeur illisible, enchaînement non enregistré")) return Task::none();
    const bool existing = listed(app.segment_chains, app.chain_editing_id) != nullptr;
    SegmentChain c;
    c.id = existing ? *app.chain_editing_id : app.services.new_uuid();
    c.code = code;
    c.label = trimmed_opt_string(f.label);
    c.steps = f.steps;
    c.paidWaitMinutes = paid_wait;
    c.notes = trimmed_opt_string(f.notes);
    return start_tab_save(app, DayForm::Chain, task_save_segment_chain(app.api, std::move(c), existing, day.chain_generation));
}

Task delete_segment_chain(App& app, const Uuid& id) {
    if (!app.api) return Task::none();
    app.chain_editing_id.reset();
    app.chain_form.steps.clear();
    ++app.day_screen->chain_generation;
    return delete_record(app, "segment-chains", id, "Enchaînement supprimé");
}

Task assign_segment_chain(App& app, const Uuid& id) {
    if (!app.api) return Task::none();
    return app.within(task_assign_segment_chain(app.api, id, app.chain_assign_driver_id, app.chain_assign_vehicle_id),
                      Within{}.write("segment-chains.assign"));
}

Task day_form_saved(App& app, DayFormSaved& m) {
    auto& day = *app.day_screen;
    if (!m.result) {
        app.handle_api_error(std::move(m.result).error());
        return Task::none();
    }
    const std::optional<Uuid> id = *m.result;
    switch (m.form) {
        case DayForm::Actuals: app.drop(app.actual_edits); break;
        case DayForm::Unavailability: app.unavailability_form.fields["notes"].clear(); break;
        case DayForm::DriverMessage:
            app.message_form.title.clear();
            app.message_form.body.clear();
            break;
        case DayForm::Pta:
            app.pta_editing_id.reset();
            app.pta_form.fields["name"].clear();
            break;
        case DayForm::Incident:
            if (m.generation == day.incident_generation) {
                if (!app.incident_editing_id) app.incident_editing_id = id;
                // What was typed is the server's now: the next save starts from the reloaded incident.
                app.incident_form.edited.clear();
            }
            break;
        case DayForm::Chain:
            if (m.generation == day.chain_generation && !app.chain_editing_id) app.chain_editing_id = id;
            break;
    }
    app.push_toast(ToastKind::Success, std::move(m.text));
    return app.reload_screen();
}

}  // namespace melvora::app
