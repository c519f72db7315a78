/*
 * Builds the day planning screen as a tree of UI elements from the application state, which it
 * only reads: each click, keystroke or drag is turned into an app::Message. The screen function
 * draws the tab bar and hands the body to the view of the selected tab. The board tab stacks a
 * toolbar, the day's note, the planning board and, when there are any, the conflicts. Selecting an
 * item on the board or in the conflicts opens a side panel, whose choices are held in the
 * application state until its save message is sent. Tabs and pick lists work by position, so the
 * order of their tables matters.
 */
#include "views/day_planning/day_planning_screen.hpp"

#include <algorithm>

#include "app/message/confirmation.hpp"
#include "app/message/appearance.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/results.hpp"
#include "app/state/day_state.hpp"
#include "app/tasks/day_tasks.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/chrome/master_list.hpp"
#include "views/chrome/panel_splitter.hpp"
#include "views/common/blocks.hpp"
#include "views/common/icons.hpp"
#include "views/common/write_button.hpp"
#include "views/day_planning/day_tabs.hpp"
#include "views/day_planning/planning_board.hpp"

namespace melvora::views {

namespace {

using app::Message;
using ui::Alignment;
using ui::Fill;
using ui::Shrink;

// Compares bytes after lowering A to Z only, so "strike" equals "Strike" while accented letters
// must match exactly. The length test comes first because this form of std::equal reads as many
// characters from b as a holds.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// The message is optional so that the results of write_press and confirm_press can be handed
// straight in; on_press_maybe receives an empty one unchanged.
ui::Element day_planning_text_button(std::string label, float size, std::optional<Message> m, ui::Button::StyleFn style,
                        ui::Color fg, ui::Padding pad = {5, 10, 5, 10}) {
    return ui::button(block_text(std::move(label), size, fg)).on_press_maybe(std::move(m)).padding(pad).style(std::move(style));
}

ui::Element band(ui::Element content, const UiPalette& p, ui::Padding pad) {
    return ui::container(std::move(content)).width(Fill).padding(pad).style(theme::raised_card_style(p));
}

ui::Element day_planning_toolbar(const app::App& app, const UiPalette& p) {
    // One flag drives both mode buttons, the second through its negation, so exactly one of them
    // is drawn as switched on.
    const bool by_driver = app.planning_board_mode == app::PlanningBoardMode::ByDriver;
    auto mode_button = [&](std::string label, app::PlanningBoardMode mode, bool on) {
        return day_planning_text_button(std::move(label), 12, Message{app::SetPlanningBoardMode{mode}}, theme::toggle_button_style(p, on),
                           on ? p.accent : p.text);
    };
    ui::Element filter = text_field("Filtrer conducteur, véhicule, ligne…", app.planning_filter)
                             .size(12)
                             .width(220)
                             .on_input([](std::string s) { return Message{app::PlanningSearchChanged{std::move(s)}}; })
                             .style(theme::text_input_style(p));
    // The two zoom factors are reciprocals: minus sends 1.25 and plus sends 0.8, and 1.25 × 0.8 =
    // 1. Change them as a pair, or a step out followed by a step in no longer multiplies to one.
    ui::Row view_row = ui::row(mode_button("Par conducteur", app::PlanningBoardMode::ByDriver, by_driver),
                               mode_button("Par véhicule", app::PlanningBoardMode::ByVehicle, !by_driver),
                               std::move(filter),
                               day_planning_text_button("−", 13, Message{app::PlanningZoom{1.25f}}, theme::secondary_button_style(p), p.text),
                               day_planning_text_button("+", 13, Message{app::PlanningZoom{0.8f}}, theme::secondary_button_style(p), p.text),
                               day_planning_text_button("Journée", 11, Message{app::PlanningResetView{}}, theme::secondary_button_style(p),
                                           p.text))
                           .spacing(6)
                           .align_y(Alignment::Center);
    // The labels are copied in table order because the pick list reports only a position. The
    // callback uses that position to look up the value in kVehicleStrategies, so sorting or
    // filtering the labels here would select the wrong strategy.
    std::vector<std::string> labels;
    for (const auto& s : kVehicleStrategies) labels.emplace_back(s.label);
    ui::Element strategy = ui::PickList(std::move(labels), strategy_index(app.vehicle_assign_strategy),
                                        [](std::size_t i) -> ui::AnyMessage {
                                            return Message{app::SelectVehicleAssignStrategy{
                                                std::string(kVehicleStrategies[i].value)}};
                                        })
                               .text_size(11)
                               .width(145)
                               .style(theme::pick_list_style(p));
    // The question wraps the same AutoAssignDrivers message that the button below hands to
    // confirm_press. Both copies must name the same action, otherwise the confirmed write differs
    // from the requested one.
    const Message ask_drivers = app::AskConfirm{app::confirm_action(
        "Affecter automatiquement les conducteurs ?",
        "Les services non couverts de la journée seront affectés automatiquement aux conducteurs disponibles et conformes.",
        "Affecter conducteurs", Message{app::AutoAssignDrivers{}})};
    // AutoAssignVehicles is built without a strategy. The choice travels separately, through
    // SelectVehicleAssignStrategy into app.vehicle_assign_strategy, which is also what the pick
    // list shows as selected.
    const Message ask_vehicles = app::AskConfirm{app::confirm_action(
        "Affecter automatiquement les véhicules ?",
        "Les journées véhicules non affectées seront attribuées au parc disponible selon la stratégie sélectionnée.",
        "Affecter véhicules", Message{app::AutoAssignVehicles{}})};
    ui::Element auto_row = ui::container(
                               ui::row(block_text("AFFECTATION AUTO :", 10, p.text_faint),
                                       day_planning_text_button("Affecter conducteurs", 11,
                                                                confirm_press(app, app::AutoAssignDrivers{}, ask_drivers),
                                                                theme::secondary_button_style(p), p.text),
                                       std::move(strategy),
                                       day_planning_text_button("Affecter véhicules", 11,
                                                                confirm_press(app, app::AutoAssignVehicles{}, ask_vehicles),
                                                                theme::secondary_button_style(p), p.text))
                                   .spacing(6)
                                   .align_y(Alignment::Center))
                               .padding({4, 8, 4, 8})
                               .style(theme::inset_panel_style(p));
    // Where the band is too narrow for both, the automatic assignment goes into "…" rather than a
    // sideways scroll under the row.
    std::vector<ui::Element> folded;
    // The whole group is pushed as a single entry, so the caption, the strategy list and both
    // buttons count as one unit for fold_row instead of four.
    folded.push_back(std::move(auto_row));
    return band(ui::row(std::move(view_row), ui::horizontal_space(),
                        ui::fold_row(std::move(folded), block_text("…", 13, p.text_muted))
                            .align_y(Alignment::Center)
                            .button_padding({5, 9, 5, 9})
                            .button_style(theme::secondary_button_style(p))
                            .menu_style(theme::raised_card_style(p)))
                    .spacing(6)
                    .align_y(Alignment::Center)
                    .width(Fill),
                p, {8, 12, 8, 12});
}

// What the plans' buttons leave to the day's note field.
constexpr float kDayNoteFieldKeeps = 220;

// Lays out the note field and its save button, then adds the buttons for the adapted plans.
// app.selected_date is dereferenced for the save messages, so a date must be selected whenever
// this band is built. Both save messages take the date at drawing time and carry it as text.
ui::Element day_note_band(const app::App& app, const DayPlanDto& plan, const UiPalette& p) {
    ui::Row r = ui::row(icon("clipboard", 14, p.info), block_text("Main courante :", 12, p.text_muted),
                        text_field("Note d'exploitation du jour (météo, déviation, consigne…)", app.read(app.day_note_text))
                            .size(12)
                            .on_input([](std::string s) { return Message{app::DayNoteChanged{std::move(s)}}; })
                            .on_submit(Message{app::SaveDayNote{app.selected_date->to_string()}})
                            .style(theme::text_input_style(p)),
                        day_planning_text_button("Enregistrer", 11,
                                    write_press(app, app::SaveDayNote{app.selected_date->to_string()}),
                                    theme::secondary_button_style(p), p.text))
                    .spacing(8)
                    .width(Fill)
                    .align_y(Alignment::Center);
    // The plans' buttons go into "…" before they squeeze the note field.
    std::vector<ui::Element> extras;
    // The tests run from the outside in: a note, a plan name inside it, then a name that is not
    // empty. Only then is a plan treated as active and the revert button offered; an empty name
    // counts as no active plan and leads to the apply buttons.
    if (plan.dayNote && plan.dayNote->activePtaName && !plan.dayNote->activePtaName->empty()) {
        const std::string& name = *plan.dayNote->activePtaName;
        extras.push_back(pill("PTA actif : " + name, p.warning_soft, p.warning));
        // Reverting names no plan: the message is empty, and the plan's name appears only in the
        // question put to the user.
        extras.push_back(day_planning_text_button("Annuler PTA", 11,
                           confirm_press(app, app::RevertAdaptedPlan{}, Message{app::AskConfirm{app::confirm_action(
                               "Annuler le PTA « " + name + " » sur cette journée ?",
                               "Les services mis au panier par ce plan de transport adapté seront rétablis sur la journée.",
                               "Annuler le PTA", Message{app::RevertAdaptedPlan{}})}}),
                           theme::danger_button_style(p), p.danger));
    } else {
        // At most two plans are offered, in list order: with five plans loaded, the first two get
        // a button. The size test comes before the limit, so an empty list adds nothing.
        for (std::size_t i = 0; i < app.read(app.adapted_plans).size() && i < 2; ++i) {
            const auto& pta = app.read(app.adapted_plans)[i];
            // The plan's id is placed both in the direct message and in the one inside the
            // question, so the confirmation applies the plan whose name and coverage it displays.
            extras.push_back(day_planning_text_button("PTA " + pta.name, 11,
                               confirm_press(app, app::ApplyAdaptedPlan{pta.id}, Message{app::AskConfirm{app::confirm_action(
                                   "Appliquer le PTA « " + pta.name + " » (" + std::to_string(pta.coveragePercent) + " %) ?",
                                   "Les services hors plan adapté seront mis au panier pour la journée affichée (annulable "
                                   "ensuite via « Annuler PTA »).",
                                   "Appliquer le PTA", Message{app::ApplyAdaptedPlan{pta.id}})}}),
                               theme::secondary_button_style(p), p.text));
        }
    }
    // With no active plan and no adapted plans loaded there is nothing to fold, and the row is
    // left with the note field and its button.
    if (!extras.empty())
        r.push(ui::fold_row(std::move(extras), block_text("…", 13, p.text_muted))
                   .spacing(8)
                   .align_y(Alignment::Center)
                   .leave(kDayNoteFieldKeeps)
                   .button_padding({5, 9, 5, 9})
                   .button_style(theme::secondary_button_style(p))
                   .menu_style(theme::raised_card_style(p)));
    return band(std::move(r), p, {6, 12, 6, 12});
}

// The caption counts all conflicts while the row shows no more than six. With nine conflicts it
// reads "9 conflit(s) :" followed by the first six messages. The caller skips this band when the
// list is empty.
ui::Element conflicts_band(const DayPlanDto& plan, const UiPalette& p) {
    ui::Row r = ui::row(icon("alert", 14, p.danger),
                        block_text(std::to_string(plan.conflicts.size()) + " conflit(s) :", 12, p.danger))
                    .spacing(8)
                    .align_y(Alignment::Center);
    for (std::size_t i = 0; i < plan.conflicts.size() && i < 6; ++i) {
        const auto& c = plan.conflicts[i];
        // A conflict tied to a segment becomes a button that selects that segment as the planning
        // item, which opens the side panel if the plan contains it. Without a segment there is
        // nothing to select, so the message is a plain pill.
        if (c.segmentId)
            r.push(day_planning_text_button(c.message, 11, Message{app::SelectPlanningItem{c.segmentId}}, theme::danger_button_style(p),
                               p.danger));
        else
            r.push(pill(c.message, p.danger_soft, p.danger));
    }
    return ui::container(scrollable_row(std::move(r), p))
        .width(Fill)
        .padding({6, 12, 6, 12})
        .style(theme::notice_style(p.danger_soft, p.danger));
}

// Shared by the driver and vehicle lists of the item panel. The driver flag decides which
// selection message a row sends, so it has to agree with the list passed in. The height is fixed
// by the caller and the rows scroll inside it, which keeps a long list from pushing the rest of
// the panel down.
ui::Element resource_list(const std::vector<PlanResourceDto>& list, const std::optional<Uuid>& chosen, bool with_detail,
                          bool driver, float height, const UiPalette& p) {
    ui::Column col = ui::column().spacing(3).width(Fill);
    for (const auto& r : list) {
        // The detail is added in brackets only when requested, present and not empty, so a row
        // never ends in "()".
        const std::string text =
            with_detail && r.detail && !r.detail->empty() ? r.label + " (" + *r.detail + ")" : r.label;
        const Message m = driver ? Message{app::SelectItemDriver{r.id}} : Message{app::SelectItemVehicle{r.id}};
        // Comparing the optional choice with a plain id is false when nothing is chosen, so no row
        // is highlighted in that case.
        col.push(ui::button(block_text(text, 11, p.text))
                     .on_press(m)
                     .width(Fill)
                     .padding({4, 8, 4, 8})
                     .style(theme::list_row_style(p, chosen == r.id)));
    }
    return ui::container(scrollable_column(std::move(col), p).height(Fill))
        .width(Fill)
        .height(height)
        .padding(4)
        .style(theme::inset_panel_style(p));
}

// Two cases give the "not assigned" text: no id at all, and an id that is not in the list. The
// panel relies on the second when it decides which suggested drivers may be chosen.
std::string day_planning_label_of(const std::vector<PlanResourceDto>& list, const std::optional<Uuid>& id) {
    if (id)
        for (const auto& r : list)
            if (r.id == *id) return r.label;
    return "— Non affecté —";
}

}  // namespace

// Returns a position in kCancellationReasons, which the panel's pick list uses directly as its
// selected row: "strike" gives 2. Position 0 is also the fallback, so an unknown name looks the
// same as the first option.
std::size_t reason_index(std::string_view stored) {
    for (std::size_t i = 0; i < kCancellationReasons.size(); ++i)
        if (iequals(kCancellationReasons[i].value, stored)) return i;
    return 0;
}

std::size_t strategy_index(std::string_view stored) {
    // The search starts at 1 because entry 0 is the result of a failed search anyway. For example
    // "mileagebalance" gives 1, and an unknown name gives 0.
    for (std::size_t i = 1; i < kVehicleStrategies.size(); ++i)
        if (iequals(kVehicleStrategies[i].value, stored)) return i;
    return 0;
}

// The position of each label is its tab's identity: the tab button casts the index to
// app::DayPlanningTab. The order must therefore follow that enumeration, and a new tab needs its
// label at the matching place as well as a larger array here and in the header.
std::array<std::string, 9> day_planning_tab_labels(const app::App& app) {
    auto n = [](std::size_t v) { return std::to_string(v); };
    // The requests tab adds two lists into one number: three leave requests and two exchanges show
    // as 5.
    return {"Frise planning",
            "Compteurs 14 j",
            "Réalisé",
            "Incidents (" + n(app.incidents.size()) + ")",
            "Enchaînements (" + n(app.segment_chains.size()) + ")",
            "Indisponibilités (" + n(app.unavailabilities.size()) + ")",
            "Demandes & Échanges (" + n(app.leave_requests.size() + app.exchanges.size()) + ")",
            "Panier AOM & PTA",
            "Messages (" + n(app.driver_messages.size()) + ")"};
}

ui::Element day_planning_tab_button(std::string label, std::size_t index, std::size_t selected, const UiPalette& p) {
    const bool on = index == selected;
    // The palette and the flag are captured by value because the button keeps this function and
    // calls it after the present call has returned; a reference to the local flag would dangle by
    // then.
    auto style = [p, on](const ui::Theme&, ui::Button::Status s) {
        ui::Button::Style out;
        out.border.radius = ui::Radius(7);
        // The selected tab looks the same in every button status. Only the others react to
        // hovering, and otherwise they keep the default background.
        if (on) {
            out.background = p.surface_muted;
            out.text_color = p.accent;
            out.border.color = p.accent;
            out.border.width = 1;
        } else {
            out.text_color = p.text_muted;
            if (s == ui::Button::Status::Hovered) out.background = p.surface_hover;
        }
        return out;
    };
    // The cast is unchecked, so index must be the number of an existing tab.
    return ui::button(ui::text(std::move(label)).size(12).line_height(1.3f).color(on ? p.accent : p.text_muted))
        .on_press(Message{app::SelectDayPlanningTab{static_cast<app::DayPlanningTab>(index)}})
        .padding({6, 11, 6, 11})
        .style(style);
}

// Shows one circulation with its suggested replacements, the driver and vehicle choice, the
// cancellation options and the note. The controls do not edit item: they send messages, and what
// they show comes back from the application state on the next drawing. Here item and plan supply
// only the header, the resource lists and the segment id.
ui::Element planning_item_panel_view(const app::App& app, const DayPlanDto& plan, const CirculationDto& item,
                                     const UiPalette& p) {
    // The driver and vehicle drafts are read through this reference, so app.day_screen must be set
    // before the panel is drawn.
    const auto& day = *app.day_screen;
    ui::Column col = ui::column().spacing(8).width(Fill);
    // Closing sends an empty selection. The board tab draws the panel only for a selected item, so
    // clearing the selection is what removes it.
    col.push(ui::row(ui::column(block_text(item.code, 11, p.accent), block_text(item.label, 15, p.text)).spacing(2).width(Fill),
                     stepper(app::PanelId::PlanningRight, Message{app::SelectPlanningItem{std::nullopt}}, p))
                 .align_y(Alignment::Center));
    col.push(block_text(item.from + " → " + item.to + "  ·  " + text::format_hhmm(item.start) + " – " + text::format_hhmm(item.end), 12,
                        p.text_muted));
    if (!app.item_replacements.empty()) {
        col.push(block_text("REMPLAÇANTS SUGGÉRÉS", 10, p.accent));
        ui::Column cands = ui::column().spacing(4).width(Fill);
        // No more than five suggestions are listed, in the order received; nothing is sorted here.
        for (std::size_t i = 0; i < app.item_replacements.size() && i < 5; ++i) {
            const auto& r = app.item_replacements[i];
            ui::Row row = ui::row(ui::column(block_text(r.volunteer ? r.driver + " (volontaire)" : r.driver, 12, p.text),
                                             block_text(r.detail, 10, p.text_faint))
                                      .spacing(2)
                                      .width(Fill))
                              .spacing(8)
                              .align_y(Alignment::Center);
            // A suggestion can name a driver who is not among the plan's drivers. Choosing one
            // would leave the caption below at "— Non affecté —" with no row highlighted, so such
            // a driver is shown without a button.
            const bool listed = std::any_of(plan.drivers.begin(), plan.drivers.end(),
                                            [&](const PlanResourceDto& d) { return d.id == r.driverId; });
            if (listed)
                row.push(day_planning_text_button("Choisir", 10, Message{app::SelectItemDriver{r.driverId}},
                                     theme::primary_button_style(p), p.on_accent, {4, 8, 4, 8}));
            cands.push(ui::container(std::move(row)).width(Fill).padding({6, 8, 6, 8}).style(theme::inset_panel_style(p)));
        }
        col.push(std::move(cands));
    }
    // The caption row takes its clearing message from the caller, which lets drivers and vehicles
    // share one layout while each resets its own choice.
    auto chosen_row = [&](std::string caption, std::string value, Message clear) {
        return ui::row(block_text(std::move(caption) + std::move(value), 12, p.text), ui::horizontal_space(),
                       day_planning_text_button("Retirer", 10, std::move(clear), theme::ghost_button_style(p), p.text_muted, {3, 6, 3, 6}))
            .width(Fill)
            .align_y(Alignment::Center);
    };
    // The caption and the list below it read the same draft id, so they change together after a
    // choice or a removal. Drivers are listed with their detail, vehicles by label alone.
    col.push(chosen_row("Conducteur : ", day_planning_label_of(plan.drivers, day.item_driver), Message{app::ClearItemDriver{}}));
    col.push(resource_list(plan.drivers, day.item_driver, true, true, 105, p));
    col.push(chosen_row("Véhicule : ", day_planning_label_of(plan.vehicles, day.item_vehicle), Message{app::ClearItemVehicle{}}));
    col.push(resource_list(plan.vehicles, day.item_vehicle, false, false, 90, p));
    col.push(ui::checkbox("Mettre au panier (non produit AOM)", app.item_cancelled)
                 .on_toggle([](bool v) { return Message{app::ItemCancelledToggled{v}}; }));
    // The reason, billing and pay controls exist only while the item is marked as cancelled.
    // Hiding them sends no message, so unticking the box does not by itself reset them from here.
    if (app.item_cancelled) {
        std::vector<std::string> labels;
        for (const auto& r : kCancellationReasons) labels.emplace_back(r.label);
        // The reason is kept by name and the list works by position: reason_index converts one
        // way, and the callback converts back by looking up the name in the same table.
        col.push(ui::PickList(std::move(labels), reason_index(app.item_reason),
                              [](std::size_t i) -> ui::AnyMessage {
                                  return Message{app::ItemCancellationReasonChosen{std::string(kCancellationReasons[i].value)}};
                              })
                     .text_size(12)
                     .width(Fill)
                     .style(theme::pick_list_style(p)));
        col.push(ui::row(ui::checkbox("Facturation maintenue", app.item_billable)
                             .on_toggle([](bool v) { return Message{app::ItemBillableToggled{v}}; }),
                         ui::checkbox("Paie maintenue", app.item_paid)
                             .on_toggle([](bool v) { return Message{app::ItemPaidToggled{v}}; }))
                     .spacing(10));
    }
    col.push(text_field("Consigne d'exploitation pour ce jour…", app.item_notes)
                 .size(12)
                 .on_input([](std::string s) { return Message{app::ItemNotesChanged{std::move(s)}}; })
                 .style(theme::text_input_style(p)));
    // Both messages carry only the segment id. The chosen driver, vehicle, reason and note are not
    // part of them, so they must already be in the application state when the save is handled.
    col.push(ui::row(day_planning_text_button("Enregistrer", 12, write_press(app, app::SaveItemOverride{item.segmentId}),
                                 theme::primary_button_style(p), p.on_accent),
                     day_planning_text_button("Défaut", 12, write_press(app, app::ResetItemOverride{item.segmentId}),
                                 theme::secondary_button_style(p), p.text))
                 .spacing(8));
    // Keeps a stored width usable: a setting of 100 is drawn as 260 and one of 900 as 600. The
    // setting itself is not rewritten.
    const float width = std::clamp(app.settings.planningRightWidth, 260.0f, 600.0f);
    return ui::container(scrollable_column(std::move(col), p).height(Fill))
        .width(width)
        .height(Fill)
        .padding(14)
        .style(theme::raised_card_style(p));
}

ui::Element plan_board_tab_view(const app::App& app, const UiPalette& p) {
    // The board, the note band and the side panel all take a reference to the plan, so none of
    // them can be built before this test has passed.
    if (!app.day_plan)
        return empty_state("calendar", "Aucun planning chargé", "Patientez ou appuyez sur F5 pour recharger la journée.", p);
    const auto& plan = *app.day_plan;
    PlanningBoard board;
    board.filter = app.planning_filter;
    // The board holds a pointer to the plan inside app and not a copy, so that plan must stay in
    // place for as long as the board uses it.
    board.day_plan = &plan;
    board.view_start = app.planning_window.first;
    board.view_end = app.planning_window.second;
    board.label_width = clamp_label_width(app.settings.planningLeftColW);
    board.palette = p;
    board.selected = app.planning_item;
    board.mode = app.planning_board_mode;
    // The board is moved into the canvas here, so its fields have to be filled in before this
    // point.
    ui::Element canvas = ui::container(ui::canvas_of(std::move(board)).width(Fill).height(Fill))
                             .width(Fill)
                             .height(Fill)
                             .padding(1)
                             .style(theme::raised_card_style(p));
    ui::Row board_row = ui::row(std::move(canvas)).spacing(4).width(Fill).height(Fill);
    // The selection is stored as an id and looked up again at each drawing. If a reloaded plan no
    // longer contains it, the result is null and the board takes the full width instead of showing
    // an outdated panel.
    const CirculationDto* item = app.planning_item ? app::find_circulation(plan, *app.planning_item) : nullptr;
    if (item) {
        PanelSplitter splitter;
        splitter.palette = p;
        // The panel being sized lies to the right of the splitter, hence the reversed direction.
        // The three callbacks must name the same panel id, since they report the drag, its end and
        // the reset of one width.
        splitter.reversed = true;
        splitter.on_resize = [](float d) -> ui::AnyMessage { return Message{app::PanelResized{d, app::PanelId::PlanningRight}}; };
        splitter.on_resize_end = []() -> ui::AnyMessage { return Message{app::PanelResizeEnded{app::PanelId::PlanningRight}}; };
        splitter.on_reset = []() -> ui::AnyMessage { return Message{app::PanelReset{app::PanelId::PlanningRight}}; };
        board_row.push(panel_splitter_element(std::move(splitter)));
        board_row.push(planning_item_panel_view(app, plan, *item, p));
    }
    ui::Column col = ui::column(day_planning_toolbar(app, p), day_note_band(app, plan, p), std::move(board_row)).spacing(8).width(Fill).height(Fill);
    // The conflicts come last, under the board, and take no room when there are none.
    if (!plan.conflicts.empty()) col.push(conflicts_band(plan, p));
    return col;
}

ui::Element day_planning_screen_view(const app::App& app, const UiPalette& p) {
    const auto labels = day_planning_tab_labels(app);
    const auto selected = static_cast<std::size_t>(app.day_planning_tab);
    ui::Row tabs = ui::row().spacing(5).align_y(Alignment::Center);
    // The loop index serves as both the label position and the tab number, and the selected number
    // is the enumeration value cast to the same type.
    for (std::size_t i = 0; i < labels.size(); ++i) tabs.push(day_planning_tab_button(labels[i], i, selected, p));
    ui::Row header = ui::row(ui::container(tab_row(std::move(tabs), selected, p)).padding(4).width(Fill).style(theme::raised_card_style(p)),
                             action_button("file-text", "Feuilles de route PDF", Message{app::DownloadRoadSheets{}}, false, p))
                         .spacing(8)
                         .width(Fill)
                         .align_y(Alignment::Center);
    // The lambda is called on the spot so that each case can return its element directly. The
    // board case breaks out to the final return, which also catches a value outside the
    // enumeration. Having no default label lets compilers warn when a new tab is not handled.
    ui::Element body = [&] {
        switch (app.day_planning_tab) {
            case app::DayPlanningTab::Board: break;
            case app::DayPlanningTab::Counters: return counters_tab_view(app, p);
            case app::DayPlanningTab::Actuals: return actuals_tab_view(app, p);
            case app::DayPlanningTab::Incidents: return incidents_tab_view(app, p);
            case app::DayPlanningTab::Chains: return segment_chains_tab_view(app, p);
            case app::DayPlanningTab::Unavailabilities: return unavailabilities_tab_view(app, p);
            case app::DayPlanningTab::Requests: return requests_tab_view(app, p);
            case app::DayPlanningTab::Pta: return adapted_plans_tab_view(app, p);
            case app::DayPlanningTab::Messages: return driver_messages_tab_view(app, p);
        }
        return plan_board_tab_view(app, p);
    }();
    return ui::column(std::move(header), std::move(body)).spacing(10).padding(14).width(Fill).height(Fill);
}

}  // namespace melvora::views
