// Network list, day plan, control station and day-planning loads.
#include <algorithm>

#include "app/chrome/layout_update.hpp"
#include "app/message/day_planning.hpp"
#include "app/state/app.hpp"
#include "app/state/day_state.hpp"
#include "app/tasks/day_tasks.hpp"
#include "app/tasks/record_tasks.hpp"
#include "app/update/day_planning/day_records.hpp"
#include "app/update/day_planning/day_tabs.hpp"
#include "app/update/declared_forms.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/map/revisions.hpp"
#include "app/message/overloaded.hpp"
#include "app/update/record_writes.hpp"
#include "app/update/selection.hpp"

namespace melvora::app {

namespace {

Task warn_item_gone(App& app) {
    app.push_toast(ToastKind::Warning, "Ce service n'est plus dans le planning chargé : actualisez (F5).");
    return Task::none();
}

/// Refreshes the day note unless it is being typed for the same day, and asks the control
/// station's replacement candidates.
Task day_plan_arrived(App& app) {
    if (!app.day_plan) return Task::none();
    auto& day = *app.day_screen;
    if (day.day_note_day != app.selected_date || !day.day_note_edits.any()) {
        app.put(app.day_note_text, app.day_plan->dayNote ? app.day_plan->dayNote->summary : std::string{});
        day.day_note_day = app.selected_date;
        day.day_note_edits = EditedFields{};
    }
    if (app.screen != Screen::ControlStation || !app.api) return Task::none();
    std::vector<Task> loads;
    for (const Uuid& id : replacement_targets(*app.day_plan))
        loads.push_back(task_load_replacements(app.api, app.selected_date, id));
    // Suggestions are the day's: another day's never show.
    return app.within(Task::batch(std::move(loads)), Within{}.in(Scope::Day));
}

/// Writes over the item's override the body `body_of` makes of it (`panel`: the item panel's own
/// save, from its form): accepted, the loaded plan holds it at once, so the item's next write (a
/// drop, "Affecter", the panel's save) starts from it. The write is its press's: its day and item,
/// its body made when it goes of the item as loaded then; when its day is no longer the one shown,
/// of the item as its last accepted write left it, else as the press saw it.
Task write_override(App& app, const Confirms& op, const Uuid& item,
                    std::function<SegmentOverrideInput(const CirculationDto&)> body_of,
                    std::optional<Within> panel = std::nullopt, bool server_derives = false) {
    const CirculationDto* pressed = app.day_plan ? find_circulation(*app.day_plan, item) : nullptr;
    if (!pressed) return warn_item_gone(app);
    const Date day = *app.selected_date;
    const bool from_panel = panel.has_value();
    WriteBuild build = [item, day, body_of = std::move(body_of), seen = *pressed, from_panel,
                        server_derives](App& a) -> std::optional<BuiltWrite> {
        std::string record = item_record(day, item);
        const CirculationDto* loaded = a.day_plan && *a.selected_date == day ? find_circulation(*a.day_plan, item) : nullptr;
        const CirculationDto* c = a.record_base(record, loaded);
        const CirculationDto& base = c ? *c : seen;
        SegmentOverrideInput body = body_of(base);
        Confirm confirm = override_confirmed(item, std::move(record), base, body);
        if (server_derives) {
            // What the server derives is read, on another day shown too.
            Confirm read = plan_read_after();
            confirm = std::move(confirm).and_read();
            confirm.read_again = std::move(read.read_again);
            confirm.keep_bases = std::move(read.keep_bases);
        }
        return BuiltWrite{task_save_segment_override(a.api, day, item, std::move(body), from_panel), std::move(confirm)};
    };
    const Within w = panel.value_or(Within{}).in(Scope::Day).on_record(item_record(app.selected_date, item));
    return app.start_write(std::move(build), op, w);
}

Task assign_replacement(App& app, const AssignReplacement& x) {
    if (!app.api) return Task::none();
    const CirculationDto* c = app.day_plan ? find_circulation(*app.day_plan, x.segment_id) : nullptr;
    // Sending would clear the item's vehicle and notes on the server.
    if (!c) return warn_item_gone(app);
    // The station's conflicts and counts are the server's: the item's next write waits for them.
    return write_override(
        app, x.op(), x.segment_id, [driver = x.driver_id](const CirculationDto& item) { return assign_driver_body(item, driver); },
        std::nullopt, true);
}

/// The item panel's form: opened anew each time it is filled for an item or closed.
constexpr const char* kItemForm = "day.item";

/// Marks an item-panel field edited by the user.
Task item_edit(App& app, std::string_view key) {
    app.item_edited.mark(key);
    return Task::none();
}

Task select_planning_item(App& app, const std::optional<Uuid>& id) {
    auto& day = *app.day_screen;
    // The item already open (a click, a short drag, a drop on its own lane, its conflict): as it is.
    if (!select_record(app, kItemForm, app.planning_item, id)) return Task::none();
    app.planning_item = id;
    app.item_replacements.clear();
    day.item_replacements_for = id;
    const CirculationDto* c = id && app.day_plan ? find_circulation(*app.day_plan, *id) : nullptr;
    if (!c) return Task::none();
    fill_item_panel(app, *c, FillMode::Whole);
    if (!app.api) return Task::none();
    return app.within(task_load_item_replacements(app.api, app.selected_date, *id), Within{}.in(Scope::Day));
}

Task item_dropped(App& app, const PlanningItemDropped& x) {
    if (!app.api || !app.day_plan) return Task::none();
    const CirculationDto* c = find_circulation(*app.day_plan, x.segment_id);
    if (!c) return warn_item_gone(app);
    // A second drop of the bar while its first is out goes after it, from where the first put it.
    Confirms op = x.op();
    if (app.writing(op)) {
        op = Confirms::of("day.drop.again", x.segment_id);
        if (app.writing(op) || app.write_waits(op)) {
            app.push_toast(ToastKind::Warning, named("Service", c->code) +
                                                   " non déplacé : ses déplacements précédents n'ont pas encore répondu.");
            return Task::none();
        }
    }
    return write_override(app, op, x.segment_id, [mode = app.planning_board_mode, lane = x.lane_id](const CirculationDto& item) {
        return drop_body(item, mode, lane);
    });
}

/// The panel's item is the one the press was for.
bool panel_shows(const App& app, const Uuid& item) { return app.api && app.day_plan && app.planning_item == item; }

Task save_item_override(App& app, const SaveItemOverride& x) {
    auto& day = *app.day_screen;
    if (!panel_shows(app, x.segment_id) || app.writing(x.op())) return Task::none();
    // The item as loaded now, accepted writes included.
    const CirculationDto* c = find_circulation(*app.day_plan, x.segment_id);
    if (!c) return warn_item_gone(app);
    ItemPanelValues v{day.item_driver, day.item_vehicle, app.item_cancelled, app.item_reason,
                      app.item_billable, app.item_paid,  app.item_notes};
    SegmentOverrideInput in = panel_body(*app.day_plan, v);
    // The fields the user did not touch go back as loaded when it goes; the subcontracting, which
    // the panel does not edit, always (an assignment it waited for may have cleared it).
    std::string what = named("Service", c->code);
    auto body_of = [in, edited = app.item_edited](const CirculationDto& item) {
        SegmentOverrideInput b = in;
        b.subcontractorId = item.subcontractorId;
        b.subcontractPrice = item.subcontractPrice;
        if (!edited.edited("driver")) b.driverId = item.driverId;
        if (!edited.edited("vehicle")) b.vehicleId = item.vehicleId;
        if (!edited.edited("notes")) b.notes = item.notes;
        if (!edited.edited("cancelled")) b.cancelled = item.cancelled;
        if (!edited.edited("cancelled") && !edited.edited("reason") && !item.cancellationReason.empty())
            b.cancellationReason = item.cancellationReason;
        if (!edited.edited("billable")) b.billableIfCancelled = item.billableIfCancelled;
        if (!edited.edited("paid")) b.paidIfCancelled = item.paidIfCancelled;
        return b;
    };
    // The edits stay marked until the server took them: a refusal, then a reload, keeps them.
    return write_override(app, x.op(), x.segment_id, std::move(body_of),
                          Within{}.form(kItemForm).sending(app.item_edited.sent()).naming(std::move(what)));
}

}  // namespace

Task update_day_planning(App& app, Message m) {
    return m.visit<DayPlanningMessage>(
        Arms{
            [&](NetworksLoaded& x) {
                const bool loaded = static_cast<bool>(x.result);
                Task t = update_networks_loaded(app, std::move(x));
                if (loaded) tell_unanswered_create<map_update::DraftCreate>(app);
                return t;
            },
            [&](DayPlanLoaded& x) {
                store(app, x.result, app.day_plan, OnError::Report);
                // A refused plan keeps the plan shown and asks nothing more for it.
                if (!x.result) return Task::none();
                if (app.planning_item)
                    if (const CirculationDto* c = find_circulation(*app.day_plan, *app.planning_item))
                        fill_item_panel(app, *c, FillMode::KeepEdits);
                return day_plan_arrived(app);
            },
            [&](AlertsLoaded& x) {
                store(app, x.result, app.alerts, OnError::Drop);
                return Task::none();
            },
            [&](ReplacementsLoaded& x) {
                if (x.result) app.edit(app.control_replacements)[x.segment_id] = std::move(*x.result);
                return Task::none();
            },
            [&](AssignReplacement& x) { return assign_replacement(app, x); },
            [&](SetPlanningBoardMode& x) {
                app.planning_board_mode = x.mode;
                return Task::none();
            },
            [&](SelectDayPlanningTab& x) {
                app.day_planning_tab = x.tab;
                return Task::none();
            },
            [&](PlanningSearchChanged& x) {
                app.planning_filter = std::move(x.text);
                return Task::none();
            },
            [&](PlanningZoom& x) {
                app.planning_window = planning_zoom_centre(app.planning_window, x.factor);
                return Task::none();
            },
            [&](PlanningZoomAt& x) {
                app.planning_window = planning_zoom_at(app.planning_window, x.factor, x.anchor);
                return Task::none();
            },
            [&](PlanningPan& x) {
                app.planning_window = planning_pan(app.planning_window, x.delta);
                return Task::none();
            },
            [&](PlanningResetView&) {
                app.planning_window = kPlanningDayWindow;
                return Task::none();
            },
            [&](SelectPlanningItem& x) { return select_planning_item(app, x.id); },
            [&](PlanningItemDropped& x) { return item_dropped(app, x); },
            [&](ItemReplacementsLoaded& x) {
                // A late answer for an item no longer open is dropped.
                if (!x.result || app.day_screen->item_replacements_for != x.segment_id) return Task::none();
                app.item_replacements = std::move(*x.result);
                return Task::none();
            },
            [&](SelectItemDriver& x) {
                app.day_screen->item_driver = x.id;
                return item_edit(app, "driver");
            },
            [&](SelectItemVehicle& x) {
                app.day_screen->item_vehicle = x.id;
                return item_edit(app, "vehicle");
            },
            [&](ClearItemDriver&) {
                app.day_screen->item_driver.reset();
                return item_edit(app, "driver");
            },
            [&](ClearItemVehicle&) {
                app.day_screen->item_vehicle.reset();
                return item_edit(app, "vehicle");
            },
            [&](ItemNotesChanged& x) {
                app.item_notes = std::move(x.text);
                return item_edit(app, "notes");
            },
            [&](ItemCancelledToggled& x) {
                app.item_cancelled = x.value;
                return item_edit(app, "cancelled");
            },
            [&](ItemCancellationReasonChosen& x) {
                app.item_reason = std::move(x.text);
                return item_edit(app, "reason");
            },
            [&](ItemBillableToggled& x) {
                app.item_billable = x.value;
                return item_edit(app, "billable");
            },
            [&](ItemPaidToggled& x) {
                app.item_paid = x.value;
                return item_edit(app, "paid");
            },
            [&](SaveItemOverride& x) { return save_item_override(app, x); },
            [&](ResetItemOverride& x) {
                if (!panel_shows(app, x.segment_id)) return Task::none();
                const CirculationDto* c = find_circulation(*app.day_plan, x.segment_id);
                std::string what = named("Service", c ? c->code : std::string());
                // What the item becomes is the server's: its next writes wait for the plan read after.
                return app.start_write(task_reset_segment_override(app.api, app.selected_date, x.segment_id), x.op(),
                                       plan_read_after(),
                                       Within{}
                                           .in(Scope::Day)
                                           .form(kItemForm)
                                           .sending(app.item_edited.sent())
                                           .naming(std::move(what))
                                           .on_record(item_record(app.selected_date, x.segment_id)));
            },
            [&](PlanningSegmentSaved& x) {
                // The toast, the reload and what the plan holds came with its outcome.
                // The panel's own save or reset, on the item still open: what it sent settles.
                if (x.result && x.from_panel) settle_sent(app.item_edited, m);
                return Task::none();
            },
            // Who gets what is the server's: every item's writes wait for the plan read after.
            [&](AutoAssignDrivers& x) {
                if (!app.api) return Task::none();
                // The server assigns the drivers as it holds them: after their saves still out.
                return app.start_write(task_auto_assign_drivers(app.api, app.selected_date), x.op(), plan_read_after(),
                                       Within{}
                                           .in(Scope::Day)
                                           .on_records({plan_record(app.selected_date), every_record_key<DriverDecl>()})
                                           .naming("Affectation automatique des conducteurs"));
            },
            [&](AutoAssignVehicles& x) {
                if (!app.api) return Task::none();
                return app.start_write(task_auto_assign_vehicles(app.api, app.selected_date, app.vehicle_assign_strategy), x.op(),
                                       plan_read_after(),
                                       Within{}
                                           .in(Scope::Day)
                                           .on_records({plan_record(app.selected_date), every_record_key<VehicleDecl>()})
                                           .naming("Affectation automatique des véhicules"));
            },
            // Its toast and reload came with its outcome.
            [&](AutoAssignDone&) { return Task::none(); },
            [&](SelectVehicleAssignStrategy& x) {
                app.vehicle_assign_strategy = std::move(x.text);
                return Task::none();
            },
            [&](SaveDayNote& x) {
                // Keyed by the day shown: another day's note goes while this one is out.
                x.day = app.selected_date->to_string();
                // No note is written onto a day whose plan is not there.
                if (!app.api || !app.day_plan || app.writing(x.op())) return Task::none();
                const std::string note = app.edit(app.day_note_text);
                // Accepted, the plan holds the note: a plan read started before does not put the old one back.
                Confirm confirm = Confirm::patch({Message::channel_of<DayPlanLoaded>()}, [note](App& a, const Message&) {
                    if (!a.day_plan) return false;
                    if (!a.day_plan->dayNote) a.day_plan->dayNote.emplace();
                    a.day_plan->dayNote->summary = note;
                    return true;
                });
                // Kept as saved: a plan read started before lays it over its own.
                const std::string record = "day-note:" + app.selected_date->to_string();
                confirm = std::move(confirm).sending(record, note);
                return app.start_write(task_save_day_note(app.api, app.selected_date, note), x.op(), std::move(confirm),
                                       Within{}
                                           .in(Scope::Day)
                                           .sending(app.day_screen->day_note_edits.sent())
                                           .on_record(record));
            },
            [&](DayNoteSaved& x) {
                // The toast came with its outcome. Typing after the send keeps the note marked as edited.
                if (x.result) settle_sent(app.day_screen->day_note_edits, m);
                return Task::none();
            },
            [&](DownloadRoadSheets&) {
                if (!app.api) return Task::none();
                const std::string day = app.selected_date->to_string();
                return task_download(app.api, "api/planning/" + day + "/road-sheets", "feuilles-de-route-" + day + ".pdf");
            },
            [&](DayNoteChanged& x) {
                app.put(app.day_note_text, std::move(x.text));
                app.day_screen->day_note_edits.mark("note");
                return Task::none();
            },
            [&](AdaptedPlansLoaded& x) {
                const bool loaded = static_cast<bool>(x.result);
                store(app, x.result, app.edit(app.adapted_plans), OnError::Drop);
                if (loaded) tell_unanswered_pta(app);
                refill_pta(app);
                return Task::none();
            },
            [&](PlanningItemsLoaded& x) {
                if (x.key.day != app.selected_date || !x.result) return Task::none();
                app.actual_rows = std::move(*x.result);
                keep_listed_actual_edits(app);
                return Task::none();
            },
            [&](UnavailabilitiesLoaded& x) {
                const bool loaded = static_cast<bool>(x.result);
                store(app, x.result, app.unavailabilities, OnError::Drop);
                if (loaded) tell_unanswered_unavailability(app);
                return Task::none();
            },
            [&](LeaveRequestsLoaded& x) {
                store(app, x.result, app.leave_requests, OnError::Drop);
                return Task::none();
            },
            [&](DriverMessagesLoaded& x) {
                store(app, x.result, app.driver_messages, OnError::Drop);
                return Task::none();
            },
            [&](ExchangesLoaded& x) {
                store(app, x.result, app.exchanges, OnError::Drop);
                return Task::none();
            },
            [&](UnproducedLoaded& x) {
                store(app, x.result, app.unproduced_report, OnError::Drop);
                return Task::none();
            },
            [&](IncidentsLoaded& x) {
                store_declared<IncidentDecl>(app, x.result);
                return Task::none();
            },
            [&](SegmentChainsLoaded& x) {
                const bool loaded = static_cast<bool>(x.result);
                store(app, x.result, app.segment_chains, OnError::Drop);
                if (loaded) tell_unanswered_segment_chain(app);
                refill_segment_chain(app);
                return Task::none();
            },
            // Adapted transport plans.
            [&](ApplyAdaptedPlan& x) { return apply_pta(app, x); },
            [&](RevertAdaptedPlan& x) { return revert_pta(app, x); },
            [&](PtaFieldChanged& x) {
                pta_field(app, x.key, std::move(x.text));
                return Task::none();
            },
            [&](EditPta& x) {
                edit_pta(app, x.id);
                return Task::none();
            },
            [&](NewPta&) {
                new_pta(app);
                return Task::none();
            },
            [&](SavePta& x) { return save_pta(app, x); },
            [&](DeletePta& x) { return delete_pta(app, x.id); },

            // Realised hours.
            [&](ActualFieldChanged& x) {
                actual_field(app, x);
                return Task::none();
            },
            [&](SaveActuals& x) { return save_actuals(app, x); },

            // Unavailabilities.
            [&](UnavailabilityFieldChanged& x) {
                unavailability_field(app, x.key, std::move(x.text));
                return Task::none();
            },
            [&](SelectUnavailabilityDriver& x) {
                select_unavailability_driver(app, x.index);
                return Task::none();
            },
            [&](UnavailabilityKindChosen& x) {
                unavailability_field(app, "kind", std::move(x.text));
                return Task::none();
            },
            [&](SaveUnavailability& x) { return save_unavailability(app, x); },
            [&](DeleteUnavailability& x) { return delete_unavailability(app, x.id); },

            // Requests and exchanges.
            [&](DecideLeaveRequest& x) { return decide_leave_request(app, x); },
            [&](DecideExchange& x) { return decide_exchange(app, x); },

            // Messages to drivers.
            [&](DriverMessageTitleChanged& x) {
                app.message_form.title = std::move(x.text);
                app.message_form.edited.mark("title");
                return Task::none();
            },
            [&](DriverMessageBodyChanged& x) {
                app.message_form.body = std::move(x.text);
                app.message_form.edited.mark("body");
                return Task::none();
            },
            [&](DriverMessageImportantToggled& x) {
                app.message_form.important = x.value;
                return Task::none();
            },
            [&](SelectMessageRecipient& x) {
                app.message_recipient_id = x.id;
                return Task::none();
            },
            [&](SendDriverMessage& x) { return send_driver_message(app, x); },
            [&](DeleteDriverMessage& x) { return delete_driver_message(app, x.id); },

            // Incidents.
            [&](SelectIncident& x) {
                if (select_record(app, IncidentDecl::key, app.day_screen->incident_form.editing_id, x.id))
                    fill_declared<IncidentDecl>(app, x.id);
                return Task::none();
            },
            [&](IncidentFieldChanged& x) {
                edit_declared<IncidentDecl>(app, x.key, std::move(x.text));
                return Task::none();
            },
            [&](SelectIncidentKind& x) {
                choose_declared<IncidentDecl>(app, "kind", app.day_screen->incident_form.kind, std::move(x.value));
                return Task::none();
            },
            [&](SelectIncidentDriver& x) {
                choose_declared<IncidentDecl>(app, "driver", app.day_screen->incident_form.driver, x.id);
                return Task::none();
            },
            [&](SelectIncidentVehicle& x) {
                choose_declared<IncidentDecl>(app, "vehicle", app.day_screen->incident_form.vehicle, x.id);
                return Task::none();
            },
            [&](SetIncidentClosed& x) {
                choose_declared<IncidentDecl>(app, "closed", app.day_screen->incident_form.closed, x.value);
                return Task::none();
            },
            [&](SaveIncident&) { return save_declared<IncidentDecl>(app); },
            [&](DeleteIncident& x) {
                if (!app.api) return Task::none();
                // The edit ends at once; the texts stay.
                app.day_screen->incident_form.editing_id.reset();
                return delete_record(app, x.op(), std::string(IncidentDecl::key), x.id, "Incident supprimé");
            },

            // Segment chains.
            [&](SelectSegmentChain& x) {
                select_segment_chain(app, x.id);
                return Task::none();
            },
            [&](SegmentChainFieldChanged& x) {
                chain_field(app, x.key, std::move(x.text));
                return Task::none();
            },
            [&](AddChainSegment& x) {
                add_chain_segment(app, x.id);
                return Task::none();
            },
            [&](RemoveChainSegment& x) {
                remove_chain_segment(app, x.index);
                return Task::none();
            },
            [&](SaveSegmentChain& x) { return save_segment_chain(app, x); },
            [&](DeleteSegmentChain& x) { return delete_segment_chain(app, x.id); },
            [&](SelectChainDriver& x) {
                app.chain_assign_driver_id = x.id;
                return Task::none();
            },
            [&](SelectChainVehicle& x) {
                app.chain_assign_vehicle_id = x.id;
                return Task::none();
            },
            [&](AssignSegmentChain& x) { return assign_segment_chain(app, x); },
            [&](DayFormSaved& x) { return day_form_saved(app, x, m); },

            // Regular services' documents.
            [&](DownloadCollectiveTicket& x) {
                if (!app.api) return Task::none();
                return task_download_collective_ticket(app.api, x.id, app.selected_date);
            },
            [&](DownloadSubcontractingOrder& x) {
                // The order of the month whose statement is shown, for a partner it lists.
                const auto& totals = app.read(app.subcontracting_statement).totals;
                if (!app.api || std::none_of(totals.begin(), totals.end(),
                                             [&](const SubcontractTotalDto& t) { return t.subcontractorId == x.id; }))
                    return Task::none();
                const auto [from, to] = purchase_order_period(app.period_year, app.period_month, app.selected_date);
                return task_download_subcontracting_order(app.api, x.id, from, to,
                                                          purchase_order_name(app.period_year, app.period_month));
            },
            no_arm,
        });
}

}  // namespace melvora::app
