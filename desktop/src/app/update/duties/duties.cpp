// Driver duties.
#include <algorithm>

#include "app/chrome/form_fields.hpp"
#include "app/state/app.hpp"
#include "app/state/blocks_state.hpp"
#include "app/message/duties.hpp"
#include "app/tasks/block_tasks.hpp"
#include "app/update/create_forms.hpp"
#include "app/update/graph_edits.hpp"
#include "app/update/load_helpers.hpp"
#include "app/message/overloaded.hpp"
#include "app/update/record_writes.hpp"
#include "app/update/unanswered_create.hpp"
#include "app/update/duties/work_rules.hpp"

namespace melvora::app {

namespace {

/// The duty sheet's form: opened anew each time it is filled for a duty or emptied.
constexpr const char* kDutyForm = "duties.duty";
/// The work rules' form, of the network shown.
constexpr const char* kWorkRulesForm = "duties.work-rules";

const DutyDto* loaded_duty(const App& app, const std::optional<Uuid>& id) {
    if (!id || !app.duty_board) return nullptr;
    for (const auto& d : app.duty_board->duties)
        if (d.id == *id) return &d;
    return nullptr;
}

/// The duty as loaded, for an accepted write to confirm into.
DutyDto* confirmed_duty(App& a, const Uuid& id) {
    if (!a.duty_board) return nullptr;
    for (auto& d : a.duty_board->duties)
        if (d.id == id) return &d;
    return nullptr;
}

/// The writes of one duty wait for each other (its sheet, its deletion); so do those of one
/// trip's place in a duty, and those of its relief.
std::string duty_record(const Uuid& id) { return "driver-duty:" + id.to_string(); }
std::string duty_trip_record(const Uuid& trip) { return "duty-trip:" + trip.to_string(); }
std::string relief_record(const Uuid& trip) { return "trip-relief:" + trip.to_string(); }

/// The duty a write builds on: as loaded, else as its last accepted write left it while the write
/// waited (the board of another pattern shown since).
const DutyDto* duty_base(const App& app, const Uuid& id) { return app.record_base(duty_record(id), loaded_duty(app, id)); }

std::vector<std::string> duty_board_channel() { return {Message::channel_of<DriverDutiesLoaded>()}; }

/// What a trip's assignment changes: its place, the duty it goes into and the one it leaves.
std::vector<std::string> duty_assignment_records(const App& app, const Uuid& trip, const std::optional<Uuid>& into) {
    return assignment_records(duty_trip_record(trip), app.record_busy(duty_trip_record(trip)), trip, into,
                              app.duty_board ? &app.duty_board->duties : nullptr, duty_record, "driver-duty:*");
}

BoardWindow duty_window(const App& app) { return {app.duty_view_start, app.duty_view_end}; }

Task duties_set_window(App& app, BoardWindow w) {
    app.duty_view_start = w.start;
    app.duty_view_end = w.end;
    return Task::none();
}

std::string new_duty_named(const App& app) { return named("Service", trimmed(app.read(app.new_duty_code))); }

/// A new duty as a kind of create (unanswered_create.hpp): the network's board; the server gives
/// the id, and the code when none is typed (then not sent).
struct DutyCreate {
    using Listed = DutyDto;
    static constexpr std::string_view key = kNewDutyForm;
    static constexpr bool adoption_answers = true;
    [[nodiscard]] static const std::vector<DutyDto>* list(App& app, const SentCreate& c) {
        return app.duty_board && app.selected_network.get() == c.parent ? &app.duty_board->duties : nullptr;
    }
    [[nodiscard]] static bool moved_on(App& app, const SentCreate& c) { return new_duty_named(app) != c.what; }
    /// Without a code, a duty made by another planner meanwhile holds all it sent.
    [[nodiscard]] static bool tells(const SentCreate& c) { return sent_code(c); }
    /// The duty made is selected; the code field is emptied as the create's reply does.
    static void adopt(App& app, const DutyDto& made, const SentCreate&) {
        app.drop(app.new_duty_code);
        if (!select_record(app.selected_duty, app.duty_form_edited, std::optional<Uuid>(made.id))) return;
        app.open_form(kDutyForm);
        app.duty_form_code = made.code;
        app.duty_form_notes = made.notes.value_or("");
    }
    [[nodiscard]] static std::vector<std::string> channels() { return duty_board_channel(); }
    [[nodiscard]] static Task load(App& app, const SentCreate&) { return app.reload_screen(); }
};

}  // namespace

Task update_duties(App& app, Message m) {
    const bool networked = app.api && app.selected_network;
    return m.visit<DutiesMessage>(Arms{
        [&](DutyBoardZoom& x) { return duties_set_window(app, board_zoom(duty_window(app), x.factor, 43200.0f)); },
        [&](DutyBoardZoomAt& x) { return duties_set_window(app, duty_board_zoom_at(duty_window(app), x.factor, x.anchor)); },
        [&](DutyBoardPan& x) { return duties_set_window(app, board_pan(duty_window(app), x.delta)); },
        [&](DutyBoardResetView&) { return duties_set_window(app, kBoardDay); },
        [&](DriverDutiesLoaded& x) {
            if (x.key.network != app.selected_network.get() || x.key.day != app.selected_date ||
                x.key.pattern != app.duty_pattern.get())
                return Task::none();
            store(app, x.result, app.duty_board, OnError::Report);
            if (x.result) {
                // A reload keeps the rules being typed and the open duty's typed texts.
                WorkRulesForm fresh = work_rules_texts(app.duty_board->rules);
                WorkRulesForm& f = app.edit(app.work_rules_form);
                const Refill put(f.edited);
                for (std::string_view key : FieldKeys<WorkRuleFieldChanged>::keys)
                    if (std::string* text = work_rule_text(f, key)) put(key, *text, *work_rule_text(fresh, key));
                if (const DutyDto* d = loaded_duty(app, app.selected_duty)) {
                    const Refill duty(app.duty_form_edited);
                    duty("code", app.duty_form_code, d->code);
                    duty("notes", app.duty_form_notes, d->notes.value_or(""));
                }
                tell_unanswered_create<DutyCreate>(app);
            }
            return Task::none();
        },
        [&](SelectDriverDuty& x) {
            if (!select_record(app.selected_duty, app.duty_form_edited, x.id)) return Task::none();
            app.open_form(kDutyForm);
            const DutyDto* d = loaded_duty(app, x.id);
            app.duty_form_code = d ? d->code : std::string();
            app.duty_form_notes = d ? d->notes.value_or("") : std::string();
            return Task::none();
        },
        [&](GenerateDriverDuties& x) {
            if (!networked) return Task::none();
            DutyAutoInput in;
            in.servicePatternId = x.regime_id;
            in.allowSplit = x.strategy != "NoSplit";
            in.strategy = x.strategy;
            // Only the board read after it tells what the build made.
            return app.start_write(task_generate_driver_duties(app.api, *app.selected_network, std::move(in)), x.op(),
                                   Confirm::after_read(duty_board_channel()),
                                   Within{}.on_records({"driver-duties:" + x.regime_id.to_string(), "driver-duty:*", "duty-trip:*"}));
        },
        [&](CompareDutyScenarios& x) {
            if (!networked) return Task::none();
            DutyAutoInput in;
            in.servicePatternId = x.id;
            in.allowSplit = true;
            return app.within(task_compare_duty_scenarios(app.api, *app.selected_network, std::move(in)),
                              Within{}.in(Scope::Network));
        },
        [&](DutyScenariosLoaded& x) {
            if (!x.result) {
                app.handle_api_error(std::move(x.result).error());
                return Task::none();
            }
            app.put(app.duty_scenarios, std::move(*x.result));
            app.blocks_screen->duty_scenarios_regime = x.regime;
            return Task::none();
        },
        [&](DutiesGenerated& x) {
            if (!x.result) return Task::none();
            // The duties compared are gone: the toast and the reload came with the outcome.
            app.drop(app.duty_scenarios);
            app.blocks_screen->duty_scenarios_regime.reset();
            return Task::none();
        },
        [&](ToggleWorkRulesPanel&) {
            app.work_rules_open = !app.work_rules_open;
            return Task::none();
        },
        [&](WorkRuleFieldChanged& x) {
            WorkRulesForm& f = app.edit(app.work_rules_form);
            if (std::string* text = work_rule_text(f, x.key)) {
                *text = std::move(x.text);
                f.edited.mark(x.key);
            }
            return Task::none();
        },
        [&](SaveWorkRules& x) {
            if (!app.api || !app.duty_board) return Task::none();
            FormReader r;
            const WorkRulesForm& f = app.read(app.work_rules_form);
            WorkRulesDto rules = work_rules_from_form(app.duty_board->rules, f, r);
            if (r.refuse(app, "Valeur illisible, règles non enregistrées")) return Task::none();
            // Accepted, the rules on the board are those sent: the next body starts from them.
            Confirm confirm = Confirm::patch(duty_board_channel(), [rules](App& a, const Message&) {
                if (!a.duty_board) return false;
                a.duty_board->rules = rules;
                return true;
            });
            // Of the network shown: its answer lands in that network's form and board only.
            return app.start_write(task_save_work_rules(app.api, rules), x.op(), std::move(confirm),
                                   Within{}
                                       .form(kWorkRulesForm, app.work_rules_form)
                                       .sending(f.edited.sent())
                                       .on_record("work-rules"));
        },
        [&](DutyFormSaved& x) {
            // The form still open on what was saved settles what the save sent.
            WorkRulesForm* rules = app.get(app.work_rules_form);
            EditedFields* settled = !x.duty                     ? (rules ? &rules->edited : nullptr)
                                    : app.selected_duty == x.duty ? &app.duty_form_edited
                                                                  : nullptr;
            if (x.result && settled) settle_sent(*settled, m);
            return Task::none();
        },
        [&](NewDutyCodeChanged& x) {
            app.put(app.new_duty_code, std::move(x.text));
            return Task::none();
        },
        [&](CreateDriverDuty& x) {
            if (!networked || app.writing(x.op())) return Task::none();
            // Pressed before the board of an earlier session's create is read again: its regime
            // are the board's when the press goes.
            if (!app.duty_board && !unanswered_create<DutyCreate>(app)) return Task::none();
            DutyInput typed;
            typed.code = trimmed_opt_string(app.read(app.new_duty_code));
            const auto made_of = [typed](const App& a) -> std::optional<DutyInput> {
                if (!a.duty_board) return std::nullopt;
                const ServicePatternDto* regime = board_regime(a.duty_board->patterns);
                if (!regime) return std::nullopt;
                DutyInput in = typed;
                in.servicePatternId = regime->id;
                return in;
            };
            const std::optional<DutyInput> now = made_of(app);
            if (app.duty_board && !now) return Task::none();
            SentCreate create{.body = now ? json_sent_of(*now) : json::Value(), .parent = app.selected_network.get(),
                              .listed = app.duty_board ? listed_ids(app.duty_board->duties) : std::vector<Uuid>{},
                              .what = new_duty_named(app)};
            // The duty as pressed, on the network of the press, whatever the board shows when it goes.
            CreateBuild build = [now, made_of, create, network = *app.selected_network, op = OpKey(x.op()),
                                 instance = create_form_instance<DutyCreate>(app)](App& a, const std::optional<Uuid>&) mutable
                -> std::optional<BuiltWrite> {
                const bool same_board = a.duty_board && a.selected_network.get() == network;
                std::optional<DutyInput> in = now ? now : same_board ? made_of(a) : std::nullopt;
                if (!in) return std::nullopt;
                create.body = json_sent_of(*in);
                if (same_board) create.listed = listed_ids(a.duty_board->duties);
                BuiltWrite built{task_create_driver_duty(a.api, network, std::move(*in)), std::nullopt};
                return kept_as_create<DutyCreate>(std::move(built), op, std::move(create), instance);
            };
            // The code stays typed until the server took it.
            return start_create<DutyCreate>(app, x.op(), std::move(build), creating(app, kNewDutyForm).in(Scope::Network));
        },
        [&](DeleteDriverDuty& x) {
            if (!app.api || delete_already_out(app, x.op())) return Task::none();
            app.open_form(kDutyForm);
            app.selected_duty.reset();
            // Accepted, the duty leaves the board and its trips are no longer covered.
            Confirm gone = Confirm::patch(duty_board_channel(), [id = x.id](App& a, const Message&) {
                return a.duty_board && take_off_board(a.duty_board->duties, a.duty_board->uncovered, id);
            });
            return app.start_write(task_delete_driver_duty(app.api, x.id), x.op(),
                                   Within{}.on_record(duty_record(x.id)).confirming(std::move(gone)));
        },
        [&](AssignTripToDuty& x) {
            if (!app.api) return Task::none();
            // The times, pieces and findings of the duties it changed come only with the board read after it.
            return app.start_write(task_assign_trips_to_duty(app.api, x.trip_id, x.duty_id), x.op(),
                                   Confirm::after_read(duty_board_channel()), Within{}.on_records(duty_assignment_records(app, x.trip_id, x.duty_id)));
        },
        [&](LoadTripReliefs& x) {
            if (!app.api) return Task::none();
            app.relief_asked = x.id;
            // Read while its relief's save is out, the answer would be late: the panel opens once
            // the save has landed.
            const std::string save = SaveTripRelief{x.id, std::nullopt}.op().text();
            if (app.writing(save) || app.write_waits(save)) {
                app.push_toast(ToastKind::Info, "Relève de la course en cours d'enregistrement : ses lieux de relève "
                                                "s'afficheront à sa réponse.");
                return Task::none();
            }
            return app.within(task_load_reliefs(app.api, x.id), Within{}.in(Scope::Network | Scope::Day));
        },
        [&](TripReliefsLoaded& x) {
            if (app.relief_asked && *app.relief_asked != x.trip_id) return Task::none();
            if (!x.result) {
                app.handle_api_error(std::move(x.result).error());
                return Task::none();
            }
            app.edit(app.relief_choice).emplace(x.trip_id, std::move(*x.result));
            return Task::none();
        },
        [&](SaveTripRelief& x) {
            if (!app.api) return Task::none();
            app.drop(app.relief_choice);
            // The panel is closed: only "Relève" pressed again opens it.
            if (app.relief_asked == x.trip_id) app.relief_asked.reset();
            // A read of the reliefs started before the acceptance holds the old stop: it is late.
            Confirm confirm = Confirm::patch({Message::channel_of<TripReliefsLoaded>(x.trip_id.to_string())}, [x](App& a, const Message&) {
                if (auto* shown = a.get(a.relief_choice); shown && *shown && (*shown)->first == x.trip_id)
                    (*shown)->second.current = x.stop;
                return true;
            });
            return app.start_write(task_save_relief(app.api, x.trip_id, x.stop), x.op(), std::move(confirm),
                                   Within{}.on_record(relief_record(x.trip_id)));
        },
        [&](TripReliefSaved& x) {
            // "Relève" pressed on the trip while its save was out: its panel opens now, accepted or not.
            if (app.relief_asked != x.trip_id) return Task::none();
            return app.update(Message{LoadTripReliefs{x.trip_id}});
        },
        [&](DutyFieldChanged& x) {
            if (x.key == "code") app.duty_form_code = std::move(x.text);
            else if (x.key == "notes") app.duty_form_notes = std::move(x.text);
            else return Task::none();
            app.duty_form_edited.mark(x.key);
            return Task::none();
        },
        [&](SaveDriverDuty&) {
            const DutyDto* d = app.api ? loaded_duty(app, app.selected_duty) : nullptr;
            if (!d) return Task::none();
            // One save of a duty at a time, keyed by the duty of the sheet.
            const Confirms op = SaveDriverDuty{d->id}.op();
            auto code = trimmed_opt_string(app.duty_form_code);
            if (!code) {
                app.push_toast(ToastKind::Warning, "Le code du service ne peut pas être vide.");
                return Task::none();
            }
            // The sheet as pressed, read over the duty as loaded when the save goes, whatever duty
            // is selected by then.
            WriteBuild build = [id = d->id, code = std::move(code), notes = trimmed_opt_string(app.duty_form_notes),
                                code_edited = app.duty_form_edited.edited("code"),
                                notes_edited = app.duty_form_edited.edited("notes")](App& a) -> std::optional<BuiltWrite> {
                const DutyDto* now = duty_base(a, id);
                if (!now) {
                    a.push_toast(ToastKind::Warning, "Service non enregistré : il n'est plus dans le tableau chargé.");
                    return std::nullopt;
                }
                DutyInput in;
                in.servicePatternId = now->servicePatternId;
                in.code = code_edited ? code : std::optional<std::string>(now->code);
                in.notes = notes_edited ? notes : now->notes;
                // Accepted, the duty on the board is what was sent: the next body starts from it.
                const auto take = [in](DutyDto& duty) {
                    if (in.code) duty.code = *in.code;
                    duty.notes = in.notes;
                };
                Confirm confirm = Confirm::patch(duty_board_channel(), [id, take](App& to, const Message&) {
                    DutyDto* kept = confirmed_duty(to, id);
                    if (!kept) return false;
                    take(*kept);
                    return true;
                });
                DutyDto sent = *now;
                take(sent);
                confirm = std::move(confirm).sending(duty_record(id), std::move(sent));
                return BuiltWrite{task_save_driver_duty(a.api, id, std::move(in)), std::move(confirm)};
            };
            // The edits stay marked until the server took them: a refusal, then a reload, keeps them.
            return app.start_write(std::move(build), op,
                                   Within{}
                                       .form(kDutyForm)
                                       .sending(app.duty_form_edited.sent())
                                       .naming(named("Service", d->code))
                                       .on_record(duty_record(d->id)));
        },
    });
}

}  // namespace melvora::app
