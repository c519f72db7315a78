// "Roulements": the creation bar, the roster toolbar and the side panel with the roster's
// parameters, drivers, day and anomalies.
#include <algorithm>
#include <string>
#include <unordered_set>

#include "api/endpoints/labels.hpp"
#include "app/message/confirmation.hpp"
#include "app/message/appearance.hpp"
#include "app/message/results.hpp"
#include "app/message/rosters.hpp"
#include "app/state/rosters_state.hpp"
#include "app/message/shell_types.hpp"
#include "app/update/rosters/roster_rules.hpp"
#include "theme/styles.hpp"
#include "views/chrome/master_list.hpp"
#include "views/chrome/panel_splitter.hpp"
#include "views/common/blocks.hpp"
#include "views/common/write_button.hpp"
#include "views/rosters/roster_parts.hpp"
#include "views/rosters/rosters_screen.hpp"

namespace melvora::views {

using namespace melvora::ui;
using app::Message;
using app::PanelId;

// `std::clamp` needs the lower bound not to exceed the upper one. The side panel also calls this
// with 0 to obtain the narrowest width, which works as long as the range does not start below
// zero.
float roster_panel_width(float setting) {
    const auto& b = app::panel_bounds(PanelId::RostersRight);
    return std::clamp(setting, static_cast<float>(b.min), static_cast<float>(b.max));
}

// What the side panel leaves to the grid while it can still narrow.
constexpr float kRosterGridMinWidth = 340;
// What the new roster's name field leaves to the weeks field and the create button.
constexpr float kRosterCreateRest = 290;
// What the toolbar's actions leave to the roster chips.
constexpr float kRosterChipsKeep = 180;

// A start week of 0 reads "Sem. 1 ↻". The week is widened to 64 bits before 1 is added, so the
// largest 32-bit value does not overflow.
std::string roster_member_week_label(const RosterMemberDto& m) {
    return "Sem. " + std::to_string(static_cast<std::int64_t>(m.startWeek) + 1) + " \u21BB";
}

// Labels and ids are appended in pairs, so option i of the list stands for `ids[i]`. Both keep the
// order of `drivers`; anything that sorts or filters one must do the same to the other.
DriverOptions roster_driver_options(const std::vector<Driver>& drivers, const RosterDto& r) {
    DriverOptions out;
    // Collected once, so each driver costs one hash lookup instead of a walk over the members.
    std::unordered_set<Uuid> members;
    members.reserve(r.members.size());
    for (const RosterMemberDto& m : r.members) members.insert(m.driverId);
    for (const Driver& d : drivers) {
        if (!d.active || members.contains(d.id)) continue;
        // Two drivers may share a full name; the choice is resolved by position, not by label, so
        // they stay distinct.
        out.labels.push_back(full_name(d));
        out.ids.push_back(d.id);
    }
    return out;
}

namespace {

// Takes an optional message so that callers can hand over a plain one or the result of
// `write_press` or `confirm_press`. When it is empty, the button is drawn without an action.
Element labelled_button(std::string label, float size, Padding pad, Button::StyleFn style, Color fg,
                        std::optional<Message> m) {
    return button(block_text(std::move(label), size, fg)).padding(pad).style(std::move(style)).on_press_maybe(std::move(m));
}

// Both fields show text held in the app state and send each edit back as a message. The number of
// weeks travels as typed text, unchecked here, and the create message is built without either
// value.
Element creation_bar(const app::App& app, const UiPalette& p) {
    return container(
               // The name field narrows before the button's label would wrap.
               container(row(block_text("NOUVEAU ROULEMENT :", 11, p.text_faint),
                             container(text_field("Nom (ex. Roulement Urbain A)…", app.new_roster_name)
                                           .size(12)
                                           .padding(Padding(6, 9))
                                           .style(theme::text_input_style(p))
                                           .on_input([](std::string t) {
                                               return Message{app::NewRosterNameChanged{std::move(t)}};
                                           }))
                                 .width(Fixed(220))
                                 .leave(kRosterCreateRest)
                                 .min_width(120),
                             text_field("Semaines (ex. 4)", app.new_roster_weeks)
                                 .size(12)
                                 .padding(Padding(6, 9))
                                 .width(Fixed(110))
                                 .style(theme::text_input_style(p))
                                 .on_input([](std::string t) { return Message{app::NewRosterWeeksChanged{std::move(t)}}; }),
                             labelled_button("+ Créer le roulement", 12, Padding(6, 12), theme::primary_button_style(p),
                                             p.on_accent,
                                             write_press(app, app::CreateRoster{})))
                             .spacing(8)
                             .align_y(Alignment::Center))
                   .padding(Padding(6, 8))
                   .width(Fill)
                   .style(theme::inset_panel_style(p)))
        .padding(Padding(8, 12))
        .width(Fill)
        .style(theme::raised_card_style(p));
}

// Draws one chip per roster of the app and, to their right, the actions on `current`.
Element toolbar(const app::App& app, const RosterDto& current, const UiPalette& p) {
    Row chips = row().spacing(6).align_y(Alignment::Center);
    // Stays 0 when `current` is not among the app's rosters, so the tab row then keeps the first
    // chip in view.
    std::size_t chosen = 0;
    for (const RosterDto& r : app.rosters) {
        // Read before the push, when the count equals the position the new chip will take: for the
        // third roster two chips are already there, giving 2.
        if (r.id == current.id) chosen = chips.size();
        // A name held in the screen's edits replaces the roster's own on the chip. The pointer is
        // null when there is no such edit, and its text is copied into the chip at once.
        const std::string* renamed = app.rosters_screen->edits.names.get(r.id);
        chips.push(button(block_text(renamed ? *renamed : r.name, 12, r.id == current.id ? p.accent : p.text_muted))
                       .padding(Padding(6, 12))
                       .style(theme::toggle_button_style(p, r.id == current.id))
                       .on_press(Message{app::SelectRoster{r.id}}));
    }
    const bool open = app.settings.rostersRightOpen;
    // The proposal overwrites the cells of the grid, so the button only opens a question and
    // `ProposeRoster` is sent on confirmation. The text reminds the user that the result still has
    // to be saved.
    const Message propose{app::AskConfirm{app::confirm_action(
        "Générer une grille assistée pour « " + current.name + " » ?",
        "Les cases actuelles de la grille seront remplacées par la proposition automatique (pensez à enregistrer "
        "ensuite si elle vous convient).",
        "Générer la proposition", Message{app::ProposeRoster{}})}};
    // The deletion is named twice: bare, as the action `confirm_press` is asked about, and inside
    // the dialog, as what confirming sends. Both must carry the same id. An empty result leaves
    // "Supprimer" without an action.
    const std::optional<Message> remove = confirm_press(
        app, app::DeleteRoster{current.id},
        Message{app::AskConfirm{app::confirm_delete(
            "Supprimer le roulement « " + current.name + " » ?",
            "La grille cyclique et les affectations conducteurs de ce roulement seront supprimées.",
            Message{app::DeleteRoster{current.id}})}});
    // The order of the pushes is the order of the buttons in the bar.
    std::vector<Element> actions;
    // The label states what a press will do, so it follows the panel's current state.
    actions.push_back(labelled_button(open ? "Masquer panneau" : "Afficher panneau", 11, Padding(7, 10),
                                      theme::secondary_button_style(p), p.text,
                                      Message{app::TogglePanel{PanelId::RostersRight}}));
    actions.push_back(labelled_button("Proposer une grille assistée", 12, Padding(7, 12),
                                      theme::secondary_button_style(p), p.text, propose));
    // Saving takes its message from `write_press`, which may give none, whereas the panel toggle
    // and the proposal always have theirs.
    actions.push_back(labelled_button("Enregistrer la grille", 12, Padding(7, 14), theme::primary_button_style(p),
                                      p.on_accent, write_press(app, app::SaveRoster{current.id})));
    actions.push_back(
        labelled_button("Supprimer", 11, Padding(7, 10), theme::danger_button_style(p), p.danger, remove));
    // The chosen roster's chip stays in view; the actions that would squeeze the chips go into "…".
    return container(row(container(tab_row(std::move(chips), chosen, p)).width(Fill), space(Fixed(12)),
                         fold_row(std::move(actions), block_text("…", 13, p.text_muted))
                             .spacing(6)
                             .align_y(Alignment::Center)
                             .leave(kRosterChipsKeep)
                             .button_padding(Padding(7, 10))
                             .button_style(theme::secondary_button_style(p))
                             .menu_style(theme::raised_card_style(p)))
                         .spacing(6)
                         .width(Fill)
                         .align_y(Alignment::Center))
        .padding(Padding(8, 12))
        .width(Fill)
        .style(theme::raised_card_style(p));
}

// Both actions identify the member by driver id alone and do not name the roster. A member without
// a name is called "Conducteur" in the row and "ce conducteur" in the question.
Element member_row(const RosterMemberDto& m, const UiPalette& p) {
    const Message remove{app::AskConfirm{app::confirm_delete(
        "Retirer " + m.driverName.value_or("ce conducteur") + " du roulement ?",
        "Le conducteur ne suivra plus ce cycle de roulement.", Message{app::RemoveRosterMember{m.driverId}})}};
    // The name takes the width the buttons leave and is held to one line, so a long one cannot
    // push them out. Changing the start week acts at once; removal asks first.
    return container(row(block_text(m.driverName.value_or("Conducteur"), 12, p.text).width(Fill).one_line(),
                         labelled_button(roster_member_week_label(m), 10, Padding(3, 7), theme::secondary_button_style(p),
                                         p.text, Message{app::CycleRosterMemberWeek{m.driverId}}),
                         labelled_button("\u00D7", 12, Padding(2, 6), theme::ghost_button_style(p), p.text_muted, remove))
                         .spacing(5)
                         .width(Fill)
                         .align_y(Alignment::Center))
        .padding(Padding(5, 8))
        .width(Fill)
        .style(theme::inset_panel_style(p));
}

}  // namespace

// The panel is one scrolling column built from top to bottom, so the order of the pushes is the
// order on screen. The sections for the working day and the anomalies are left out entirely,
// heading included, when they have nothing to list.
Element roster_side_panel(const app::App& app, const RosterDto& r, const UiPalette& p) {
    Column body = column().spacing(6).width(Fill);
    body.push(row(block_text("PARAMÈTRES DU ROULEMENT", 10, p.accent).width(Fill),
                  stepper(PanelId::RostersRight, Message{app::TogglePanel{PanelId::RostersRight}}, p))
                  .width(Fill)
                  .align_y(Alignment::Center));
    // The fields show the form's own texts, not the values in `r`. A half-typed name or an emptied
    // week count thus survives the next redraw.
    body.push(row(text_field("Nom du roulement…", app.roster_form_name)
                      .size(11)
                      .padding(Padding(5, 8))
                      .style(theme::text_input_style(p))
                      .on_input([](std::string t) { return Message{app::RosterNameChanged{std::move(t)}}; }),
                  text_field("Sem.", app.roster_form_weeks)
                      .size(11)
                      .padding(Padding(5, 7))
                      .width(Fixed(48))
                      .style(theme::text_input_style(p))
                      .on_input([](std::string t) { return Message{app::RosterWeeksChanged{std::move(t)}}; }))
                  .spacing(5)
                  .width(Fill));

    // Drivers.
    body.push(block_text("CONDUCTEURS DU ROULEMENT (" + std::to_string(r.members.size()) + ")", 10, p.text_faint));
    // The two vectors are moved out just below, the labels into the list and the ids into its
    // callback, so `options` must not be read after that.
    DriverOptions options = roster_driver_options(app.drivers, r);
    // No option is ever passed as selected, so the list always shows its placeholder and acts as a
    // command. A driver who has become a member drops out of the options when the panel is next
    // built.
    body.push(PickList(std::move(options.labels), std::nullopt,
                       [ids = std::move(options.ids)](std::size_t i) -> AnyMessage {
                           // An index beyond the ids sends a default `Uuid` instead of reading
                           // outside the vector.
                           return Message{app::AddRosterMember{i < ids.size() ? ids[i] : Uuid{}}};
                       })
                  .placeholder("+ Affecter un conducteur…")
                  .text_size(11)
                  .padding(Padding(6, 8))
                  .width(Fill)
                  .style(theme::pick_list_style(p)));
    for (const RosterMemberDto& m : r.members) body.push(member_row(m, p));

    // Who does what on the working day.
    if (app.read(app.roster_day) && !app.read(app.roster_day)->entries.empty()) {
        body.push(space(Shrink, Fixed(6)));
        body.push(block_text("QUI FAIT QUOI CE JOUR", 10, p.accent));
        // Rest is tested before the duty code, as in the grid's cells; a working driver without a
        // code gets a dash.
        for (const RosterDayEntryDto& e : app.read(app.roster_day)->entries)
            body.push(row(block_text(e.driverName, 11, p.text).width(Fill).one_line(),
                          e.rest ? pill("REPOS", p.surface_muted, p.text_faint)
                                 : pill(e.dutyCode.value_or("\u2014"), p.accent_soft, p.accent))
                          .spacing(6)
                          .width(Fill)
                          .align_y(Alignment::Center));
    }

    // Anomalies.
    if (!r.issues.empty()) {
        body.push(space(Shrink, Fixed(6)));
        // The heading counts every issue while the list stops at `kRosterIssuesListed`: 20 issues
        // give "ANOMALIES (20)" above 12 notices. Issues that mark no grid cell are counted and
        // listed too.
        body.push(block_text("ANOMALIES (" + std::to_string(r.issues.size()) + ")", 10, p.danger));
        const std::size_t n = std::min(r.issues.size(), kRosterIssuesListed);
        for (std::size_t i = 0; i < n; ++i)
            body.push(container(block_text(r.issues[i].message, 11, p.danger).width(Fill))
                          .padding(Padding(6, 8))
                          .width(Fill)
                          .style(theme::notice_style(p.danger_soft, p.danger)));
    }
    // The panel starts from the clamped setting and, in a narrow window, gives way to the grid
    // until it reaches the lowest width of its range. The inner column scrolls, so a long list of
    // members does not stretch the panel.
    return container(container(scrollable_column(std::move(body), p).height(Fill))
                         .padding(10)
                         .width(Fill)
                         .height(Fill)
                         .style(theme::inset_panel_style(p)))
        .padding(14)
        .width(Fixed(roster_panel_width(app.settings.rostersRightWidth)))
        .leave(kRosterGridMinWidth)
        .min_width(roster_panel_width(0))
        .height(Fill)
        .style(theme::raised_card_style(p));
}

// The shown roster is held here by value and ends with this call. Whatever is built later, such as
// the grid's lazy rows, must own what it needs from it.
Element rosters_screen_view(const app::App& app, const UiPalette& p) {
    const std::optional<RosterDto> current = app::shown_roster(app);
    // The toolbar, brush bar, grid and side panel all need a roster, so without one only the
    // creation bar and an invitation to use it remain.
    if (!current)
        return column(creation_bar(app, p),
                      empty_state("repeat", "Aucun roulement sur ce réseau",
                                  "Saisissez un nom et un nombre de semaines ci-dessus pour créer votre premier "
                                  "roulement cyclique.",
                                  p))
            .spacing(12)
            .padding(14)
            .width(Fill)
            .height(Fill);
    Row main = row(roster_grid_panel(app, *current, p)).spacing(4).width(Fill).height(Fill);
    // The divider and the panel come and go together; when closed, the grid has the whole width
    // and the toolbar's button brings the panel back.
    if (app.settings.rostersRightOpen) {
        main.push(panel_divider(PanelId::RostersRight, true, p));
        main.push(roster_side_panel(app, *current, p));
    }
    // The creation bar heads both layouts, so a roster can be created whether or not one exists.
    // `main` is moved last, after everything has been added to it.
    return column(creation_bar(app, p), toolbar(app, *current, p), roster_brush_bar(app, p), std::move(main))
        .spacing(8)
        .padding(14)
        .width(Fill)
        .height(Fill);
}

}  // namespace melvora::views
