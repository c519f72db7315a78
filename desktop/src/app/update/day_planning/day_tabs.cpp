// The day-planning tabs beside the board: their form edits, saves, deletes and decisions.
#include "app/update/day_planning/day_tabs.hpp"

#include <algorithm>
#include <unordered_map>

#include "app/message/day_planning.hpp"
#include "app/state/app.hpp"
#include "app/state/day_state.hpp"
#include "app/tasks/day_tasks.hpp"
#include "app/tasks/record_tasks.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "api/endpoints/labels.hpp"
#include "app/update/day_planning/day_records.hpp"
#include "app/update/form_text.hpp"
#include "app/update/graph_edits.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/record_writes.hpp"
#include "app/update/selection.hpp"
#include "app/update/unanswered_create.hpp"
#include "text/format.hpp"
#include "text/trip_times.hpp"

namespace melvora::app {

namespace {

std::string hhmm_or_empty(const std::optional<std::int32_t>& t) { return t ? text::format_hhmm(*t) : std::string{}; }

/// Starts a composer's create unless one is in flight; its button waits meanwhile.
Task start_tab_create(App& app, const Creates& op, WriteJob job, SentEdits sent = {}) {
    return app.start_write(std::move(job), op, Within{}.sending(std::move(sent)));
}

// The forms of one record: opened anew each time they are filled for a record or emptied.
constexpr const char* kPtaForm = "day.pta";
constexpr const char* kChainForm = "day.chain";

}  // namespace

// Adapted transport plans.

// What a plan applied or reverted makes of each item is the server's: every item's writes wait
// for the plan read after it.
Task apply_pta(App& app, const ApplyAdaptedPlan& m) {
    if (!app.api) return Task::none();
    return app.start_write(task_apply_pta(app.api, m.id, app.selected_date), m.op(), plan_read_after(),
                           Within{}.in(Scope::Day).on_record(plan_record(app.selected_date)));
}

Task revert_pta(App& app, const RevertAdaptedPlan& m) {
    if (!app.api) return Task::none();
    return app.start_write(task_revert_pta(app.api, app.selected_date), m.op(), plan_read_after(),
                           Within{}.in(Scope::Day).on_record(plan_record(app.selected_date)));
}

void edit_pta(App& app, const Uuid& plan) {
    const AdaptedTransportPlanDto* p = app.read(app.adapted_plans).find(plan);
    if (!p || !select_record(app, kPtaForm, app.pta_editing_id, std::optional<Uuid>(plan))) return;
    app.pta_editing_id = plan;
    app.pta_form.edited = EditedFields{};
    app.pta_form.fields["name"] = p->name;
    app.pta_form.fields["coverage"] = std::to_string(p->coveragePercent);
}

void new_pta(App& app) {
    app.open_form(kPtaForm);
    app.pta_editing_id.reset();
    app.pta_form.edited = EditedFields{};
    app.pta_form.fields["name"].clear();
    app.pta_form.fields["coverage"] = "70";
}

void refill_pta(App& app) {
    const AdaptedTransportPlanDto* p = app.read(app.adapted_plans).find(app.pta_editing_id);
    if (!p) return;
    const Refill put(app.pta_form.edited);
    put("name", app.pta_form.fields["name"], p->name);
    put("coverage", app.pta_form.fields["coverage"], std::to_string(p->coveragePercent));
}

void pta_field(App& app, const std::string& key, std::string text) {
    if (key == "name" || key == "coverage") {
        app.pta_form.fields[key] = std::move(text);
        app.pta_form.edited.mark(key);
    }
}

std::optional<std::int32_t> pta_coverage(std::string_view text) {
    if (trimmed(text).empty()) return 70;
    const auto v = text::parse_trimmed_i32(text);
    if (!v) return std::nullopt;
    return std::clamp(*v, 0, 100);
}

namespace {

/// A new PTA as a kind of create (unanswered_create.hpp): the network's plans, the PTA form; the
/// server gives the id.
struct PtaCreate {
    using Listed = AdaptedTransportPlanDto;
    static constexpr std::string_view key = kPtaForm;
    [[nodiscard]] static const RecordList<AdaptedTransportPlanDto>* list(App& app, const SentCreate& c) {
        const auto* plans = app.get(app.adapted_plans);
        return plans && app.selected_network.get() == c.parent ? plans : nullptr;
    }
    [[nodiscard]] static bool moved_on(App& app, const SentCreate&) { return app.pta_editing_id.has_value(); }
    static void adopt(App& app, const AdaptedTransportPlanDto& made, const SentCreate& c) {
        app.pta_editing_id = made.id;
        app.pta_form.edited.settle(c.edits);
    }
    [[nodiscard]] static std::vector<std::string> channels() { return {Message::channel_of<AdaptedPlansLoaded>()}; }
    [[nodiscard]] static Task load(App& app, const SentCreate& c) {
        return app.api && c.parent ? app.within(task_load_pta(app.api, *c.parent), Within{}.in(Scope::Network)) : Task::none();
    }
};

}  // namespace

void tell_unanswered_pta(App& app) { tell_unanswered_create<PtaCreate>(app); }

Task save_pta(App& app, const SavePta&) {
    if (!app.api || !app.selected_network) {
        app.push_toast(ToastKind::Warning, "Sélectionnez un réseau d'abord.");
        return Task::none();
    }
    // One save of a plan at a time, keyed by the plan of the form (a new one: by its kind).
    const Confirms op = SavePta{app.pta_editing_id}.op();
    if (app.writing(op)) return Task::none();
    // A plan being edited goes back as listed now (its accepted saves included), with the fields
    // typed on top.
    const AdaptedTransportPlanDto* p = nullptr;
    if (app.pta_editing_id) {
        // Saving defaults over a plan that left the list would wipe its kind, reason and flags.
        p = app.read(app.adapted_plans).find(app.pta_editing_id);
        if (!p) {
            app.push_toast(ToastKind::Warning, "Ce PTA n'est plus dans la liste chargée : actualisez (F5).");
            return Task::none();
        }
    }
    const EditedFields& edited = app.pta_form.edited;
    const std::string name = p && !edited.edited("name") ? p->name : trimmed(app.pta_form.get("name"));
    if (trimmed(name).empty()) return Task::none();
    const auto coverage = p && !edited.edited("coverage") ? std::optional<std::int32_t>(p->coveragePercent)
                                                          : pta_coverage(app.pta_form.get("coverage"));
    if (!coverage) {
        app.push_toast(ToastKind::Warning, "Valeur illisible, PTA non enregistré : « Couverture % » (nombre entier attendu)");
        return Task::none();
    }
    AdaptedTransportPlanInput body;
    body.name = name;
    body.coveragePercent = *coverage;
    if (p) {
        body.kind = p->kind.empty() ? "Strike" : p->kind;
        body.defaultReason = p->defaultReason.empty() ? "Strike" : p->defaultReason;
        body.billableIfCancelled = p->billableIfCancelled;
        body.paidIfCancelled = p->paidIfCancelled;
        body.notes = p->notes;
    }
    // Named before the body moves into the task: the plan as listed, or the name typed for a new one.
    std::string what = named("PTA", p ? p->name : name);
    // Accepted, the plan is listed as sent (a created one under the server's id) until the list reloads.
    AdaptedTransportPlanDto accepted = p ? *p : AdaptedTransportPlanDto{};
    accepted.networkId = p ? p->networkId : *app.selected_network;
    accepted.name = body.name;
    accepted.kind = body.kind;
    accepted.coveragePercent = body.coveragePercent;
    accepted.defaultReason = body.defaultReason;
    accepted.billableIfCancelled = body.billableIfCancelled;
    accepted.paidIfCancelled = body.paidIfCancelled;
    accepted.notes = body.notes;
    const auto confirm_of = [](AdaptedTransportPlanDto listed) {
        return Confirm::patch({Message::channel_of<AdaptedPlansLoaded>()}, [listed](App& a, const Message& reply) {
            AdaptedTransportPlanDto plan = listed;
            if (const Uuid* id = day_form_id(reply)) plan.id = *id;
            if (plan.id.is_nil()) return false;
            a.edit(a.adapted_plans).confirm(std::move(plan));
            return true;
        });
    };
    Within w = Within{}.form(kPtaForm, app.adapted_plans).sending(edited.sent()).naming(what);
    const Uuid network = *app.selected_network;
    if (app.pta_editing_id)
        return app.start_write(task_save_pta(app.api, app.pta_editing_id, network, std::move(body)), op, confirm_of(accepted),
                               std::move(w).on_record("pta:" + app.pta_editing_id->to_string()));
    // A new plan as pressed, on the network of the press; the plan an earlier session's create
    // made is written so.
    SentCreate create{.body = json_value_of(body), .parent = network, .edits = edited.sent(), .what = what};
    CreateBuild build = [body, accepted, create, network, confirm_of, op,
                         instance = create_form_instance<PtaCreate>(app)](App& a, const std::optional<Uuid>& made) mutable
        -> std::optional<BuiltWrite> {
        if (made) {
            AdaptedTransportPlanDto listed = accepted;
            listed.id = *made;
            return BuiltWrite{task_save_pta(a.api, made, network, body), confirm_of(std::move(listed))};
        }
        if (const auto* plans = a.get(a.adapted_plans); plans && a.selected_network.get() == network) create.listed = listed_ids(*plans);
        return kept_as_create<PtaCreate>(BuiltWrite{task_save_pta(a.api, std::nullopt, network, body), confirm_of(accepted)}, op,
                                         std::move(create), instance);
    };
    return start_create<PtaCreate>(app, op, std::move(build), std::move(w));
}

Task delete_pta(App& app, const Uuid& plan) {
    const Deletes op = DeletePta{plan}.op();
    if (!app.api || delete_already_out(app, op)) return Task::none();
    if (app.pta_editing_id == plan) {
        app.open_form(kPtaForm);
        app.pta_editing_id.reset();
        app.pta_form.fields["name"].clear();
    }
    return delete_record(app, op, "pta", plan, "PTA supprimé");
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

/// The day's actual rows by their item (the first row of an item).
std::unordered_map<Uuid, const ActualRowDto*> actual_rows_by_item(const App& app) {
    std::unordered_map<Uuid, const ActualRowDto*> rows;
    rows.reserve(app.actual_rows.size());
    for (const ActualRowDto& r : app.actual_rows) rows.try_emplace(r.itemId, &r);
    return rows;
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
    const auto rows = actual_rows_by_item(app);
    auto& actual = app.edit(app.actual_edits);
    for (auto it = actual.begin(); it != actual.end();) {
        const auto row = rows.find(it->first);
        if (row == rows.end()) {
            it = actual.erase(it);
            continue;
        }
        refill_actual_edit(it->second, *row->second);
        ++it;
    }
}

namespace {

/// What a press of "Enregistrer le réalisé" asks of one row: the fields typed, read, and the row
/// as the press saw it (the base when no newer copy of it is held when it goes).
struct ActualPress {
    Uuid item;
    ActualRowDto seen;
    std::optional<std::optional<std::int32_t>> start;
    std::optional<std::optional<std::int32_t>> end;
    std::optional<std::optional<std::string>> reason;
};

/// The copy of a day's realised row kept by its accepted save.
std::string actual_record(const Date& day, const Uuid& item) { return plan_record(day) + "/actual:" + item.to_string(); }

/// The row as it goes: its newest copy with the typed fields on top, its driver the item's as its
/// newest copy has it (an assignment accepted since); `kept` becomes the row as sent.
ActualRowInput actual_going(const App& a, const Date& day, const ActualPress& press, ActualRowDto& kept) {
    const bool shown = *a.selected_date == day;
    const ActualRowDto* loaded = nullptr;
    if (shown)
        for (const ActualRowDto& r : a.actual_rows)
            if (r.itemId == press.item) {
                loaded = &r;
                break;
            }
    const ActualRowDto* newest = a.record_base(actual_record(day, press.item), loaded);
    const ActualRowDto& row = newest ? *newest : press.seen;
    const CirculationDto* in_plan = shown && a.day_plan ? find_circulation(*a.day_plan, press.item) : nullptr;
    const CirculationDto* item = a.record_base(item_record(day, press.item), in_plan);
    ActualRowInput in{press.item, item && item->driverId ? *item->driverId : row.driverId, row.actualStart, row.actualEnd,
                      row.reason};
    if (press.start) in.start = *press.start;
    if (press.end) in.end = *press.end;
    if (press.reason) in.reason = *press.reason;
    kept = row;
    kept.driverId = in.driverId;
    kept.actualStart = in.start;
    kept.actualEnd = in.end;
    kept.reason = in.reason;
    return in;
}

}  // namespace

Task save_actuals(App& app, SaveActuals& m) {
    // Keyed by the day shown: another day's realised hours go while these are out.
    m.day = app.selected_date->to_string();
    if (!app.api || app.writing(m.op())) return Task::none();
    std::vector<ActualPress> pressed;
    FormReader r;
    const auto by_item = actual_rows_by_item(app);
    for (const auto& [item, edit] : app.read(app.actual_edits)) {
        const auto found = by_item.find(item);
        if (found == by_item.end()) continue;
        const ActualRowDto* row = found->second;
        ActualPress press{item, *row, {}, {}, {}};
        // A time left as it was shown goes as its newest copy, seconds included.
        auto time = [&](const std::string& text, const std::optional<std::int32_t>& shown, const char* caption,
                        std::optional<std::optional<std::int32_t>>& typed) {
            if (text == hhmm_or_empty(shown)) return;
            std::int32_t v = 0;
            r.time("", caption, text, v, 0);
            typed = trimmed(text).empty() ? std::nullopt : std::optional<std::int32_t>(v);
        };
        time(edit.start, row->actualStart, "Début réalisé", press.start);
        time(edit.end, row->actualEnd, "Fin réalisée", press.end);
        if (edit.reason != row->reason.value_or("")) press.reason = trimmed_opt_string(edit.reason);
        pressed.push_back(std::move(press));
    }
    if (r.refuse(app, "Valeur illisible, réalisé non enregistré")) return Task::none();
    const Date day = *app.selected_date;
    // The day's realised hours, and the items they are of.
    std::vector<std::string> records{plan_record(day) + "/actuals"};
    for (const ActualPress& p : pressed) records.push_back(item_record(day, p.item));
    WriteBuild build = [day, pressed = std::move(pressed)](App& a) -> std::optional<BuiltWrite> {
        std::vector<ActualRowInput> rows;
        std::vector<std::pair<std::string, ActualRowDto>> kept;
        for (const ActualPress& p : pressed) {
            ActualRowDto copy;
            ActualRowInput in = actual_going(a, day, p, copy);
            kept.emplace_back(actual_record(day, p.item), std::move(copy));
            rows.push_back(std::move(in));
        }
        // Accepted, the rows are loaded as sent: the table shows them and the next save starts from them.
        Confirm confirm = Confirm::patch({Message::channel_of<PlanningItemsLoaded>()}, [rows, day](App& now, const Message&) {
            if (*now.selected_date != day) return false;
            bool any = false;
            for (const ActualRowInput& in : rows)
                for (ActualRowDto& row : now.actual_rows)
                    if (row.itemId == in.itemId) {
                        row.actualStart = in.start;
                        row.actualEnd = in.end;
                        row.reason = in.reason;
                        any = true;
                    }
            return any;
        });
        confirm = std::move(confirm).sending<ActualRowDto>([kept = std::move(kept)](const App&) { return kept; });
        return BuiltWrite{task_save_actuals(a.api, day, std::move(rows)), std::move(confirm)};
    };
    return app.start_write(std::move(build), m.op(),
                           Within{}.in(Scope::Day).sending(sent_rows(app.read(app.actual_edits))).on_records(records));
}

// Unavailabilities.

void unavailability_field(App& app, const std::string& key, std::string text) {
    if (key == "start" || key == "end" || key == "notes" || key == "kind") {
        app.unavailability_form.fields[key] = std::move(text);
        app.unavailability_form.edited.mark(key);
    }
}

void select_unavailability_driver(App& app, std::uint64_t index) {
    if (index < app.drivers.size()) app.day_screen->unavailability_driver = app.drivers[index].id;
}

namespace {

/// A new unavailability: found by the id it sent. The form becomes a new composer, its driver to
/// choose again: the press that waited does not send the same record twice.
struct UnavailabilityCreate {
    using Listed = Unavailability;
    static constexpr std::string_view key = "day.unavailability";
    static constexpr bool adoption_answers = true;
    [[nodiscard]] static const std::vector<Unavailability>* list(App& app, const SentCreate&) { return &app.unavailabilities; }
    /// Another driver chosen since (or none).
    [[nodiscard]] static bool moved_on(App& app, const SentCreate& c) {
        const auto* body = c.body.get_if<json::Value::Object>();
        const auto sent = body ? body->find("driverId") : json::Value::Object::const_iterator{};
        const std::string* driver = body && sent != body->end() ? sent->second.get_if<std::string>() : nullptr;
        const std::optional<Uuid>& chosen = app.day_screen->unavailability_driver;
        return !driver || !chosen || *driver != chosen->to_string();
    }
    static void adopt(App& app, const Unavailability&, const SentCreate& c) {
        auto& f = app.unavailability_form;
        if (f.edited.sent_as_is(c.edits, "notes")) f.fields["notes"].clear();
        f.edited.settle(c.edits);
        app.day_screen->unavailability_driver.reset();
    }
    [[nodiscard]] static std::vector<std::string> channels() { return {Message::channel_of<UnavailabilitiesLoaded>()}; }
    [[nodiscard]] static Task load(App& app, const SentCreate&) {
        return app.api ? app.within(task_load_unavailabilities(app.api), Within{}) : Task::none();
    }
};

}  // namespace

void tell_unanswered_unavailability(App& app) { tell_unanswered_create<UnavailabilityCreate>(app); }

Task save_unavailability(App& app, const SaveUnavailability& m) {
    if (!app.api || app.writing(m.op())) return Task::none();
    const Driver* d = app.drivers.find(app.day_screen->unavailability_driver);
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
    // The record as pressed: the one that goes, now or once an earlier session's create is told.
    SentCreate create{.body = json_value_of(u), .id = u.id, .listed = {}, .edits = f.edited.sent(),
                      .what = named("Indisponibilité", full_name(*d))};
    CreateBuild build = [u, create, op = m.op(), instance = create_form_instance<UnavailabilityCreate>(app)](
                            App& a, const std::optional<Uuid>&) mutable -> std::optional<BuiltWrite> {
        create.listed = listed_ids(a.unavailabilities);
        return kept_as_create<UnavailabilityCreate>(BuiltWrite{task_save_unavailability(a.api, u), std::nullopt}, op,
                                                    std::move(create), instance);
    };
    return start_create<UnavailabilityCreate>(app, m.op(), std::move(build),
                                              Within{}.sending(f.edited.sent()).form(std::string(UnavailabilityCreate::key)));
}

Task delete_unavailability(App& app, const Uuid& id) {
    if (!app.api) return Task::none();
    return delete_record(app, DeleteUnavailability{id}.op(), "unavailabilities", id, "Indisponibilité supprimée");
}

// Requests and exchanges.

namespace {

/// Accepted, the request listed shows its decision until the list reloads without it: a read of
/// the list started before does not show it open again.
template <class Loaded, class Dto>
Confirm confirming_decision(std::vector<Dto> App::*list, const Uuid& id, bool accept) {
    Confirm c;
    c.channels = {Message::channel_of<Loaded>()};
    c.apply = [list, id, accept](App& a, const Message&) {
        for (Dto& r : a.*list)
            if (r.id == id) {
                r.status = accept ? "Accepted" : "Refused";
                return true;
            }
        return false;
    };
    return c;
}

/// The request `id` of `list` is listed as decided already (the decisions open are `open`).
template <class Dto, class Open>
bool decided(const std::vector<Dto>& list, const Uuid& id, Open open) {
    return std::any_of(list.begin(), list.end(), [&](const Dto& r) { return r.id == id && !open(r.status); });
}

}  // namespace

Task decide_leave_request(App& app, const DecideLeaveRequest& m) {
    if (!app.api) return Task::none();
    if (decided(app.leave_requests, m.request_id, [](const std::string& s) { return s == "Pending"; })) {
        app.push_toast(ToastKind::Warning, "Demande d'absence déjà traitée : la liste se met à jour.");
        return Task::none();
    }
    return app.start_write(task_decide_leave_request(app.api, m.request_id, m.approve), m.op(),
                           confirming_decision<LeaveRequestsLoaded>(&App::leave_requests, m.request_id, m.approve),
                           Within{}.on_record("leave-requests:" + m.request_id.to_string()));
}

Task decide_exchange(App& app, const DecideExchange& m) {
    if (!app.api) return Task::none();
    const auto open = [](const std::string& s) {
        return s == "Pending" || s == "PendingOperator" || s == "PendingColleague" || s == "AcceptedByColleague";
    };
    if (decided(app.exchanges, m.exchange_id, open)) {
        app.push_toast(ToastKind::Warning, "Échange déjà traité : la liste se met à jour.");
        return Task::none();
    }
    return app.start_write(task_decide_exchange(app.api, m.exchange_id, m.accept), m.op(),
                           confirming_decision<ExchangesLoaded>(&App::exchanges, m.exchange_id, m.accept),
                           Within{}.on_record("exchanges:" + m.exchange_id.to_string()));
}

// Messages to drivers.

Task send_driver_message(App& app, const SendDriverMessage& m) {
    if (!app.api || app.writing(m.op())) return Task::none();
    DriverMessageInput body;
    body.title = app.message_form.title;
    body.body = app.message_form.body;
    body.important = app.message_form.important;
    if (app.message_recipient_id) body.driverIds = std::vector<Uuid>{*app.message_recipient_id};
    return start_tab_create(app, m.op(), task_send_driver_message(app.api, std::move(body)),
                            app.message_form.edited.sent({"title", "body"}));
}

Task delete_driver_message(App& app, const Uuid& id) {
    if (!app.api) return Task::none();
    return delete_record(app, DeleteDriverMessage{id}.op(), "messages", id, "Message supprimé");
}

// Segment chains.

namespace {

/// The chain's values in the form's fields the user did not edit.
void fill_chain(ChainForm& f, const SegmentChain& c) {
    const Refill put(f.edited);
    put("code", f.code, c.code);
    put("label", f.label, c.label.value_or(""));
    put("paid_wait", f.paid_wait, std::to_string(c.paidWaitMinutes));
    put("notes", f.notes, c.notes.value_or(""));
    put("steps", f.steps, c.steps);
}

}  // namespace

void select_segment_chain(App& app, const std::optional<Uuid>& id) {
    if (!select_record(app, kChainForm, app.chain_editing_id, id)) return;
    auto& f = app.chain_form;
    if (const SegmentChain* c = app.segment_chains.find(id)) {
        app.chain_editing_id = c->id;
        f.edited = EditedFields{};
        fill_chain(f, *c);
        return;
    }
    app.chain_editing_id.reset();
    // The deadhead is the user's choice for the next segments, whatever the chain.
    std::string deadhead = std::move(f.deadhead);
    f = ChainForm{};
    f.deadhead = std::move(deadhead);
}

void refill_segment_chain(App& app) {
    if (const SegmentChain* c = app.segment_chains.find(app.chain_editing_id)) fill_chain(app.chain_form, *c);
}

void chain_field(App& app, const std::string& key, std::string text) {
    auto& f = app.chain_form;
    if (key == "code") f.code = std::move(text);
    else if (key == "label") f.label = std::move(text);
    else if (key == "notes") f.notes = std::move(text);
    else if (key == "deadhead") f.deadhead = std::move(text);
    else if (key == "paid_wait") f.paid_wait = std::move(text);
    else return;
    f.edited.mark(key);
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
    app.chain_form.edited.mark("steps");
}

void remove_chain_segment(App& app, std::uint64_t index) {
    auto& steps = app.chain_form.steps;
    if (index >= steps.size()) return;
    steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(index));
    app.chain_form.edited.mark("steps");
}

namespace {

/// A new segment chain as a kind of create (unanswered_create.hpp): the chains, the chain form;
/// found by the id it sent where the server keeps it.
struct SegmentChainCreate {
    using Listed = SegmentChain;
    static constexpr std::string_view key = kChainForm;
    [[nodiscard]] static const RecordList<SegmentChain>* list(App& app, const SentCreate&) { return &app.segment_chains; }
    [[nodiscard]] static bool moved_on(App& app, const SentCreate&) { return app.chain_editing_id.has_value(); }
    static void adopt(App& app, const SegmentChain& made, const SentCreate& c) {
        app.chain_editing_id = made.id;
        app.chain_form.edited.settle(c.edits);
    }
    [[nodiscard]] static std::vector<std::string> channels() { return {Message::channel_of<SegmentChainsLoaded>()}; }
    [[nodiscard]] static Task load(App& app, const SentCreate&) {
        return app.api ? app.within(task_load_segment_chains(app.api), Within{}) : Task::none();
    }
};

}  // namespace

void tell_unanswered_segment_chain(App& app) { tell_unanswered_create<SegmentChainCreate>(app); }

Task save_segment_chain(App& app, const SaveSegmentChain&) {
    // One save of a chain at a time, keyed by the chain of the form (a new one: by its kind).
    const Confirms op = SaveSegmentChain{app.chain_editing_id}.op();
    if (!app.api || app.writing(op)) return Task::none();
    const auto& f = app.chain_form;
    // The chain as listed now (its accepted saves included): what the user did not edit goes back
    // as the server has it. The chain open keeps its id though it left the list.
    const SegmentChain* base = app.segment_chains.find(app.chain_editing_id);
    const bool existing = app.chain_editing_id.has_value();
    SegmentChain c;
    if (base) c = *base;
    FormReader r = base ? FormReader(f.edited, true) : FormReader();
    // A blank paid wait is the default hour.
    r.whole("paid_wait", "Attente payée (min)", f.paid_wait, c.paidWaitMinutes, 60);
    if (r.refuse(app, "Valeur illisible, enchaînement non enregistré")) return Task::none();
    r.choice("code", trimmed(f.code), c.code);
    r.text("label", f.label, c.label);
    r.text("notes", f.notes, c.notes);
    r.choice("steps", f.steps, c.steps);
    if (c.code.empty() || c.steps.size() < 2) {
        app.push_toast(ToastKind::Warning, "Indiquez un code et au moins 2 segments pour l'enchaînement.");
        return Task::none();
    }
    if (!base) c.id = app.chain_editing_id ? *app.chain_editing_id : app.services.new_uuid();
    std::string what = named("Enchaînement", base ? base->code : c.code);
    // Accepted, the chain is listed as sent (a created one under the server's id) until the list reloads.
    const auto confirm_of = [](SegmentChain sent) {
        return Confirm::patch({Message::channel_of<SegmentChainsLoaded>()}, [sent](App& a, const Message& reply) {
            SegmentChain chain = sent;
            if (const Uuid* id = day_form_id(reply)) chain.id = *id;
            a.segment_chains.confirm(std::move(chain));
            return true;
        });
    };
    const std::string record = "segment-chains:" + c.id.to_string();
    Within w = Within{}.form(kChainForm).sending(f.edited.sent()).naming(what).on_record(record);
    if (existing) return app.start_write(task_save_segment_chain(app.api, c, true), op, confirm_of(c), std::move(w));
    // A new chain as pressed; the chain an earlier session's create made is written so.
    SentCreate create{.body = json_value_of(c), .id = c.id, .edits = f.edited.sent(), .what = what};
    CreateBuild build = [c, create, confirm_of, op, instance = create_form_instance<SegmentChainCreate>(app)](
                            App& a, const std::optional<Uuid>& made) mutable -> std::optional<BuiltWrite> {
        SegmentChain sent = c;
        if (made) {
            sent.id = *made;
            return BuiltWrite{task_save_segment_chain(a.api, sent, true), confirm_of(sent)};
        }
        create.listed = listed_ids(a.segment_chains);
        return kept_as_create<SegmentChainCreate>(BuiltWrite{task_save_segment_chain(a.api, sent, false), confirm_of(sent)}, op,
                                                  std::move(create), instance);
    };
    return start_create<SegmentChainCreate>(app, op, std::move(build), std::move(w));
}

Task delete_segment_chain(App& app, const Uuid& id) {
    const Deletes op = DeleteSegmentChain{id}.op();
    if (!app.api || delete_already_out(app, op)) return Task::none();
    app.open_form(kChainForm);
    app.chain_editing_id.reset();
    app.chain_form.steps.clear();
    return delete_record(app, op, "segment-chains", id, "Enchaînement supprimé");
}

// Who drives the chain's items is the server's now: the day's items wait for the plan read after.
Task assign_segment_chain(App& app, const AssignSegmentChain& m) {
    if (!app.api) return Task::none();
    return app.start_write(task_assign_segment_chain(app.api, m.id, app.chain_assign_driver_id, app.chain_assign_vehicle_id),
                           m.op(), plan_read_after(), Within{}.in(Scope::Day).on_record(plan_record(app.selected_date)));
}

namespace {

/// Empties each text whose mark the accepted save sent, then settles what it sent.
void empty_sent(EditedFields& edited, const Message& msg,
                std::initializer_list<std::pair<std::string_view, std::string*>> texts) {
    const SentEdits* sent = sent_edits(msg);
    if (!sent) return;
    for (const auto& [key, text] : texts)
        if (edited.sent_as_is(*sent, key)) text->clear();
    edited.settle(*sent);
}

}  // namespace

Task day_form_saved(App& app, DayFormSaved& m, const Message& msg) {
    if (!m.result) return Task::none();
    const std::optional<Uuid> id = *m.result;
    switch (m.form) {
        case DayForm::Actuals:
            if (const SentEdits* sent = sent_edits(msg); sent && app.get(app.actual_edits))
                settle_rows(*app.get(app.actual_edits), *sent);
            break;
        // A composer empties the texts it sent; what was typed since stays.
        case DayForm::Unavailability:
            empty_sent(app.unavailability_form.edited, msg, {{"notes", &app.unavailability_form.fields["notes"]}});
            break;
        case DayForm::DriverMessage:
            empty_sent(app.message_form.edited, msg,
                       {{"title", &app.message_form.title}, {"body", &app.message_form.body}});
            break;
        case DayForm::Pta: {
            const SentEdits* sent = sent_edits(msg);
            if (!sent) break;
            EditedFields& edited = app.pta_form.edited;
            edited.settle(*sent);
            // What was typed since is not sent yet: the form stays on the plan saved, a created
            // one included, so that its next save updates it.
            if (edited.any()) {
                if (!app.pta_editing_id) app.pta_editing_id = id;
                break;
            }
            new_pta(app);
            break;
        }
        // The form is still the one the save was sent from: a new record takes the server's id;
        // what it sent is the server's now, what was typed since stays marked.
        case DayForm::Chain:
            if (!app.chain_editing_id) app.chain_editing_id = id;
            settle_sent(app.chain_form.edited, msg);
            break;
    }
    return Task::none();
}

}  // namespace melvora::app
