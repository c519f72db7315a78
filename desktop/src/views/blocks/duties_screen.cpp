// The "Habillage" screen: duties board, work rules form, scenario cards and the duty panel.
#include <algorithm>

#include "app/message/confirmation.hpp"
#include "app/message/duties.hpp"
#include "app/message/results.hpp"
#include "app/state/blocks_state.hpp"
#include "app/tasks/block_tasks.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/blocks/blocks_screen.hpp"
#include "views/blocks/boards.hpp"
#include "views/blocks/screen_parts.hpp"
#include "views/common/write_button.hpp"
#include "views/chrome/master_list.hpp"
#include "views/common/blocks.hpp"

namespace melvora::views {

namespace {

using app::Message;
using ui::Alignment;
using ui::Fill;

// Turns the app state into the driver duties screen without changing it: the app is read as const,
// and the controls carry messages for the update side to act on. driver_duties_screen_view is the
// way in. It needs a loaded duty board, builds the key figures, regime actions, toolbar and time
// board from it, then adds the rules form, scenario cards and duty panel when their state calls
// for them. The selection is an id looked up again in the current board on each build, so an id
// the board does not hold gives no panel. The time board and the uncovered list keep pointers into
// that board, so it must outlive the built element.
const DutyDto* selected_duty(const app::App& app) {
    if (!app.selected_duty || !app.duty_board) return nullptr;
    for (const auto& d : app.duty_board->duties)
        if (d.id == *app.selected_duty) return &d;
    return nullptr;
}

// Three cards computed from the board alone. The accent colour is the quiet state: uncovered trips
// turn the second card to the warning colour and rule errors turn the third to the danger colour.
ui::Element duties_key_figures(const DutyBoardDto& board, const UiPalette& p) {
    // A duty is split when it has more than one piece, however many: duties of 1, 2 and 3 pieces
    // give a count of 2.
    const auto split = std::count_if(board.duties.begin(), board.duties.end(), [](const DutyDto& d) { return d.pieces > 1; });
    // This counts issues, not duties, so it can exceed the number of duties shown on the first
    // card.
    const std::size_t errors = duty_error_count(board);
    const bool uncovered = !board.uncovered.empty();
    return ui::row(kpi_card("Journées conducteurs", std::to_string(board.duties.size()),
                            std::to_string(split) + " journée(s) en coupure", p.accent, "id-card", p),
                   kpi_card("Courses non habillées", std::to_string(board.uncovered.size()),
                            std::to_string(board.withoutBlock) + " sans journée véhicule", uncovered ? p.warning : p.accent,
                            "route", p),
                   kpi_card("Anomalies réglementaires", std::to_string(errors),
                            "Ampl. max " + text::format_duration_hm(board.rules.maxAmplitude) + " · Travail max " +
                                text::format_duration_hm(board.rules.maxWork),
                            errors > 0 ? p.danger : p.accent, "alert", p))
        .spacing(12)
        .width(Fill);
}

// One pair of buttons per service pattern that runs on the board's date; the other patterns are
// skipped. The row scrolls sideways because the number of patterns has no bound here.
ui::Element duties_regimes_row(const app::App& app, const DutyBoardDto& board, const UiPalette& p) {
    ui::Row r = ui::row(block_text("RÉGIMES ACTIFS :", 10, p.text_faint)).spacing(6).align_y(Alignment::Center);
    bool any = false;
    for (const auto& pat : board.patterns) {
        if (!pat.activeOnDate) continue;
        // Set only once a pattern has passed the date test, so a board whose patterns are all
        // inactive gets the same closing text as a board with no pattern.
        any = true;
        const std::string label = app::regime_label(pat);
        // One value serves twice: confirm_press gets it as the operation, and the dialog carries
        // it as the message to send on agreement. Building it once keeps both on the same regime
        // and strategy. The strategy is fixed to "Balanced" here, while the scenario cards pass
        // their own.
        const app::GenerateDriverDuties run{"Balanced", pat.id};
        r.push(text_button("Habiller « " + label + " »", 11,
                           confirm_press(app, run,
                                         Message{app::AskConfirm{app::confirm_action(
                                             "Lancer l'habillage automatique pour « " + label + " » ?",
                                             "Cette opération recalcule les journées conducteurs du régime selon les "
                                             "règles de travail actives.",
                                             "Lancer l'habillage", Message{run})}}),
                           theme::primary_button_style(p), p.on_accent, {6, 11, 6, 11}));
        r.push(text_button("Comparer scénarios", 11, Message{app::CompareDutyScenarios{pat.id}},
                           theme::secondary_button_style(p), p.text, {6, 10, 6, 10}));
    }
    // Without this text the row would show its heading followed by nothing.
    if (!any) r.push(block_text("Aucun régime actif à cette date.", 11, p.text_faint));
    return scrollable_row(std::move(r), p);
}

// The rules button doubles as an indicator, its style and text colour following work_rules_open.
// zoom_buttons takes the zoom-out message first, so 1.25 belongs to the minus button and 0.8 to
// the plus. The two factors are reciprocals (1.25 × 0.8 = 1); change them together, or one step
// out and one step in no longer cancel.
ui::Element duties_toolbar(const app::App& app, const UiPalette& p) {
    return ui::row(text_button("Règles de travail", 11, Message{app::ToggleWorkRulesPanel{}},
                               theme::toggle_button_style(p, app.work_rules_open), app.work_rules_open ? p.accent : p.text,
                               {6, 11, 6, 11}),
                   ui::space(ui::Fixed(12)),
                   zoom_buttons(Message{app::DutyBoardZoom{1.25f}}, Message{app::DutyBoardZoom{0.8f}},
                                Message{app::DutyBoardResetView{}}, p),
                   text_field("Code service…", app.read(app.new_duty_code))
                       .size(11)
                       .width(120)
                       .padding({5, 8, 5, 8})
                       .on_input([](std::string s) { return Message{app::NewDutyCodeChanged{std::move(s)}}; })
                       .on_submit(Message{app::CreateDriverDuty{}})
                       .style(theme::text_input_style(p)),
                   text_button("+ Service", 11, write_press(app, app::CreateDriverDuty{}),
                               theme::secondary_button_style(p), p.text,
                               {6, 10, 6, 10}))
        .spacing(6)
        .align_y(Alignment::Center);
}

// One labelled input of the rules form. The key tells the receiver of WorkRuleFieldChanged which
// field was typed in, so it has to match the names used there. The value stays plain text: nothing
// is parsed or checked here, and an empty value lets the placeholder show.
ui::Element rule_field(const char* label, const char* key, const char* placeholder, const std::string& value,
                       const UiPalette& p) {
    return ui::column(field_label(label, p),
                      text_field(placeholder, value)
                          .size(13)
                          .padding({8, 10, 8, 10})
                          .on_input([k = std::string(key)](std::string s) { return Message{app::WorkRuleFieldChanged{k, std::move(s)}}; })
                          .style(theme::text_input_style(p)))
        .spacing(4)
        .width(Fill);
}

// The eight inputs show the form text held in the app, and typing goes back there through
// WorkRuleFieldChanged. The unit is part of each label and of the key's ending, "_h" for hours and
// "_m" for minutes, so a field moved to another unit needs both changed. An empty field reads
// "inchangé".
ui::Element work_rules_form(const app::App& app, const UiPalette& p) {
    const auto& f = app.read(app.work_rules_form);
    // SaveWorkRules carries no values, so what gets saved has to come from the form in the app
    // state at the time the message is handled, not from this view. The limits apply to the whole
    // network, hence the question first.
    const std::optional<Message> save = confirm_press(
        app, app::SaveWorkRules{},
        Message{app::AskConfirm{app::confirm_action(
            "Modifier les règles de travail globales ?",
            "Les nouvelles limites (amplitude, conduite, repos, pauses) s'appliqueront à tout le réseau et aux contrôles "
            "réglementaires.",
            "Enregistrer les règles", Message{app::SaveWorkRules{}})}});
    ui::Column col =
        ui::column(ui::row(block_text("Règles de travail (accord d'entreprise)", 13, p.accent), ui::horizontal_space(),
                           text_button("Enregistrer les règles", 11, save, theme::primary_button_style(p), p.on_accent,
                                       {6, 12, 6, 12}))
                       .align_y(Alignment::Center)
                       .width(Fill),
                   ui::row(rule_field("Amplitude max (h)", "max_amplitude_h", "inchangé", f.max_amplitude_h, p),
                           rule_field("Travail max (h)", "max_work_h", "inchangé", f.max_work_h, p),
                           rule_field("Conduite cont. (h)", "max_driving_h", "inchangé", f.max_driving_h, p),
                           rule_field("Pause min (min)", "min_break_m", "inchangé", f.min_break_m, p))
                       .spacing(10)
                       .width(Fill),
                   ui::row(rule_field("Prise de service (min)", "sign_on_m", "inchangé", f.sign_on_m, p),
                           rule_field("Fin de service (min)", "sign_off_m", "inchangé", f.sign_off_m, p),
                           rule_field("Repos quotidien (h)", "min_daily_rest_h", "inchangé", f.min_daily_rest_h, p),
                           rule_field("Jours consécutifs max", "max_consecutive_days", "inchangé", f.max_consecutive_days, p))
                       .spacing(10)
                       .width(Fill))
            .spacing(8)
            .width(Fill);
    return ui::container(std::move(col)).width(Fill).padding(12).style(theme::inset_panel_style(p));
}

// One card per compared scenario with its duty count, splits, average work and driving efficiency.
// The comparison does not name its regime; that comes from blocks_screen, which must be set when
// this is called.
ui::Element duties_scenario_cards(const app::App& app, const DutyCompareResultDto& cmp, const UiPalette& p) {
    const auto& regime = app.blocks_screen->duty_scenarios_regime;
    // The comparison is held apart from the board, so its regime may be absent from the patterns
    // of the board now loaded. The figures are still shown then, but without the apply button,
    // since there is no regime on this board to generate for.
    const bool known = regime && app.duty_board &&
                       std::any_of(app.duty_board->patterns.begin(), app.duty_board->patterns.end(),
                                   [&](const ServicePatternDto& s) { return s.id == *regime; });
    ui::Row r = ui::row().spacing(8);
    for (const auto& s : cmp.scenarios) {
        ui::Column c =
            ui::column(ui::row(block_text(s.label, 13, p.accent), pill(std::to_string(s.duties) + " serv.", p.info_soft, p.info))
                           .spacing(6)
                           .align_y(Alignment::Center),
                       block_text(std::to_string(s.splitDuties) + " coupure(s) · Moy. " +
                                      text::format_duration_hm(s.averageWorkSeconds) + " · Rendement " +
                                      std::to_string(s.drivingEfficiencyPercent) + " %",
                                  11, p.text_muted),
                       block_text(s.highlight, 11, p.text))
                .spacing(4);
        if (known) {
            // The scenario's strategy is converted to the form GenerateDriverDuties expects, and
            // the regime is the one compared. As in the regimes row, the same value feeds both the
            // press and the dialog.
            const app::GenerateDriverDuties run{app::duty_scenario_strategy(s.strategy), *regime};
            c.push(text_button("Appliquer", 11,
                               confirm_press(app, run,
                                             Message{app::AskConfirm{app::confirm_action(
                                                 "Appliquer le scénario « " + s.label + " » ?",
                                                 "Les journées conducteurs actuelles du régime seront remplacées par ce "
                                                 "scénario d'habillage.",
                                                 "Appliquer le scénario", Message{run})}}),
                               theme::secondary_button_style(p), p.text, {5, 10, 5, 10}));
        }
        r.push(ui::container(std::move(c)).padding(10).style(theme::inset_panel_style(p)));
    }
    return scrollable_row(std::move(r), p);
}

std::string trip_label(const BlockTripDto& t) { return t.line + " · " + t.code + " (" + text::format_hhmm(t.start) + ")"; }

// Lets the user pick the stop at which a trip is relieved. The pair holds the trip's id, which
// goes into the messages, and the relief data, which supplies the title and the stops. A press on
// a stop saves that stop as the relief.
ui::Element relief_block(const app::App& app, const std::pair<Uuid, TripReliefDto>& choice, const UiPalette& p) {
    const auto& [trip, relief] = choice;
    ui::Row head = ui::row(block_text("Relève en route (" + relief.trip + ")", 11, p.accent), ui::horizontal_space())
                       .align_y(Alignment::Center)
                       .width(Fill);
    // The removal button appears only while a relief is set. It sends the same message as a stop
    // does, with no stop in it.
    if (relief.current)
        head.push(text_button("Retirer relève", 10, write_press(app, app::SaveTripRelief{trip, std::nullopt}),
                              theme::danger_button_style(p), p.danger, {3, 7, 3, 7}));
    ui::Column col = ui::column(std::move(head)).spacing(3).width(Fill);
    for (const auto& s : relief.stops) {
        // At most the stop equal to the current relief is highlighted; with no relief set, no row
        // is. The star is separate: it marks a stop flagged as a relief point, whether chosen or
        // not, and the other stops can be pressed too.
        const bool on = relief.current && *relief.current == s.stop;
        col.push(ui::button(block_text(text::format_hhmm(s.time) + " · " + s.name + (s.isReliefPoint ? " ★" : ""), 10,
                                       on ? p.accent : p.text))
                     .on_press_maybe(write_press(app, app::SaveTripRelief{trip, s.stop}))
                     .width(Fill)
                     .padding({3, 7, 3, 7})
                     .style(theme::list_row_style(p, on)));
    }
    return ui::container(std::move(col)).width(Fill).padding(8).style(theme::inset_panel_style(p));
}

// The panel of one duty, from top to bottom: title and delete, times, rename form, issues, the
// day's steps, its trips, the relief choice and the uncovered trips. The duty comes from the board
// passed beside it, which also supplies the uncovered list.
ui::Element duty_panel(const app::App& app, const DutyBoardDto& board, const DutyDto& d, const UiPalette& p) {
    ui::Column col = ui::column().spacing(8).width(Fill);
    // The times under the title row, so that a long line never pushes the row's buttons out.
    col.push(ui::row(ui::container(block_text("Service " + d.code, 15, p.text)).width(Fill),
                     text_button("Suppr.", 10,
                                 confirm_press(app, app::DeleteDriverDuty{d.id},
                                               Message{app::AskConfirm{app::confirm_delete(
                                                   "Supprimer le service conducteur " + d.code + " ?",
                                                   "Les courses habillées par ce service redeviendront non couvertes.",
                                                   Message{app::DeleteDriverDuty{d.id}})}}),
                                 theme::danger_button_style(p), p.danger, {4, 8, 4, 8}),
                     stepper(app::PanelId::DutiesRight, Message{app::SelectDriverDuty{std::nullopt}}, p))
                 .spacing(5)
                 .align_y(Alignment::Center));
    col.push(block_text(text::format_hhmm(d.signOn) + " – " + text::format_hhmm(d.signOff) + "  ·  Travail " +
                            text::format_duration_hm(d.workSeconds) + " · Conduite " + text::format_duration_hm(d.drivingSeconds),
                        11, p.text_muted));
    // The two inputs show the form text in the app state, not d.code or the duty's own notes, so
    // text being typed survives a rebuild of the view. SaveDriverDuty carries just the duty's id,
    // so the new code and notes must be read from that same form when it is handled.
    col.push(ui::container(
                 ui::column(block_text("RENOMMER / NOTES DU SERVICE", 9, p.accent),
                            ui::row(text_field("Code service (ex. S01)…", app.duty_form_code)
                                        .size(11)
                                        .width(105)
                                        .padding({5, 8, 5, 8})
                                        .on_input([](std::string s) { return Message{app::DutyFieldChanged{"code", std::move(s)}}; })
                                        .on_submit(Message{app::SaveDriverDuty{d.id}})
                                        .style(theme::text_input_style(p)),
                                    text_field("Notes / consignes…", app.duty_form_notes)
                                        .size(11)
                                        .padding({5, 8, 5, 8})
                                        .on_input([](std::string s) { return Message{app::DutyFieldChanged{"notes", std::move(s)}}; })
                                        .on_submit(Message{app::SaveDriverDuty{d.id}})
                                        .style(theme::text_input_style(p)),
                                    text_button("OK", 10, write_press(app, app::SaveDriverDuty{d.id}),
                                                theme::primary_button_style(p),
                                                p.on_accent, {5, 9, 5, 9}))
                                .spacing(5)
                                .align_y(Alignment::Center)
                                .width(Fill))
                     .spacing(4)
                     .width(Fill))
                 .width(Fill)
                 .padding(8)
                 .style(theme::inset_panel_style(p)));
    // A duty without issues gets no empty block, which would otherwise add the column's spacing
    // twice.
    if (!d.issues.empty()) {
        ui::Column issues = ui::column().spacing(4);
        for (const auto& i : d.issues) {
            // The comparison is exact and case-sensitive, as in duty_error_count, so red pills and
            // the key figure agree. Whatever other severity arrives is shown as a warning.
            const bool error = i.severity == "Error";
            issues.push(pill(i.message, error ? p.danger_soft : p.warning_soft, error ? p.danger : p.warning));
        }
        col.push(std::move(issues));
    }
    col.push(block_text("DÉROULÉ DE LA JOURNÉE", 10, p.text_faint));
    ui::Column steps = ui::column().spacing(4).width(Fill);
    // A step may have no time. Five blanks stand in for the five characters of "07:05", and the
    // fixed width keeps the step texts aligned in either case.
    for (const auto& s : d.steps)
        steps.push(ui::row(ui::container(block_text(s.time ? text::format_hhmm(*s.time) : std::string(5, ' '), 11, p.accent))
                               .width(ui::Fixed(46)),
                           block_text(s.text, 11, p.text))
                       .spacing(6));
    col.push(std::move(steps));
    col.push(block_text("COURSES & RELÈVES", 10, p.text_faint));
    ui::Column trips = ui::column().spacing(4).width(Fill);
    // Each trip of the duty offers its relief stops and its removal. Removal is AssignTripToDuty
    // with no duty; the uncovered list below sends the same message with this duty's id, so the
    // two actions undo each other.
    for (const auto& t : d.trips)
        trips.push(ui::row(ui::container(block_text(trip_label(t), 11, p.text)).width(Fill),
                           text_button("Relève", 10, Message{app::LoadTripReliefs{t.id}}, theme::secondary_button_style(p),
                                       p.text, {3, 6, 3, 6}),
                           text_button("Retirer", 10, write_press(app, app::AssignTripToDuty{t.id, std::nullopt}),
                                       theme::ghost_button_style(p), p.text_muted, {3, 6, 3, 6}))
                       .spacing(4)
                       .align_y(Alignment::Center));
    // The choice is placed after the whole list and not under its trip, which is why its title
    // repeats the trip's name.
    if (app.read(app.relief_choice)) trips.push(relief_block(app, *app.read(app.relief_choice), p));
    if (!board.uncovered.empty()) {
        trips.push(block_text("COURSES NON COUVERTES (" + std::to_string(board.uncovered.size()) + ")", 10, p.warning));
        // A board may leave thousands of trips: only the rows near the view are built.
        trips.push(ui::lazy_list(board.uncovered.size(), std::nullopt,
                                     [uncovered = &board.uncovered](std::size_t i) { return ui::RowKey((*uncovered)[i].id.bytes); },
                                     [state = &app, uncovered = &board.uncovered, duty = d.id, p](std::size_t i) {
                       // The row builder holds pointers to the app and to the uncovered list,
                       // because rows are built as they come near the view, after duty_panel has
                       // returned. Both objects must stay in place until the element is gone, and
                       // i must index the same list that gave the row count. The duty's id and the
                       // palette are copied instead, so they do not depend on this call.
                       const BlockTripDto& t = (*uncovered)[i];
                       return ui::Element(ui::row(ui::container(block_text(trip_label(t), 11, p.text_muted)).width(Fill),
                                                  text_button("+ Habiller", 10, write_press(*state, app::AssignTripToDuty{t.id, duty}),
                                                              theme::secondary_button_style(p), p.text, {3, 7, 3, 7}))
                                              .spacing(4)
                                              .align_y(Alignment::Center));
                   })
                       .spacing(4)
                       .width(Fill));
    }
    col.push(std::move(trips));
    // The content scrolls inside a panel of full height. The width comes from the saved setting
    // for the same panel id that the stepper above and the screen's divider use; the three must
    // name the same panel for resizing to act on this one.
    return ui::container(scrollable_column(std::move(col), p).height(Fill))
        .width(side_panel_width(app.settings.dutiesRightWidth, app::PanelId::DutiesRight))
        .height(Fill)
        .padding(14)
        .style(theme::raised_card_style(p));
}

}  // namespace

// Adds up issues over the duties, so one duty with two errors and another with one error and one
// warning give 3. To know whether a single duty is in error, use duty_has_error.
std::size_t duty_error_count(const DutyBoardDto& board) {
    std::size_t n = 0;
    for (const auto& d : board.duties)
        for (const auto& i : d.issues) n += i.severity == "Error" ? 1 : 0;
    return n;
}

// Without a board, board_missing explains why and nothing else is built. Past that test the
// helpers can take the board by reference.
ui::Element driver_duties_screen_view(const app::App& app, const UiPalette& p) {
    if (!app.duty_board)
        return board_missing(app, "id-card", "Habillage (journées conducteurs)",
                             "Sélectionnez un réseau pour construire et vérifier les journées conducteurs.", p);
    const DutyBoardDto& board = *app.duty_board;
    // The values follow the field order of BoardScreen: key figures, regimes, tools, cards, board,
    // panel id, panel. Cards and panel start empty and are filled below, so a field added to the
    // struct in between shifts this list. time_board keeps the address of board.duties, which is
    // why the board is bound by reference and not copied.
    BoardScreen screen{duties_key_figures(board, p), duties_regimes_row(app, board, p), duties_toolbar(app, p), {},
                       time_board(board.duties, app.duty_view_start, app.duty_view_end, app.selected_duty, p),
                       app::PanelId::DutiesRight, std::nullopt};
    // Cards appear in the order they are pushed: the rules form stands above the scenarios when
    // both are open.
    if (app.work_rules_open) screen.cards.push_back(work_rules_form(app, p));
    // A comparison that returned no scenario is treated like none at all, so no empty strip is
    // shown.
    if (const auto& scenarios = app.read(app.duty_scenarios); scenarios && !scenarios->scenarios.empty())
        screen.cards.push_back(duties_scenario_cards(app, *scenarios, p));
    // With no panel, board_screen leaves out the divider too and the time board takes the full
    // width.
    if (const DutyDto* d = selected_duty(app)) screen.panel = duty_panel(app, board, *d, p);
    return board_screen(std::move(screen), p);
}

}  // namespace melvora::views
