// "Incidents": the operations log beside the form of one incident.
#include "views/day_planning/day_tabs.hpp"

#include <array>

#include "api/endpoints/labels.hpp"
#include "app/message/confirmation.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/results.hpp"
#include "app/state/day_state.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/common/blocks.hpp"
#include "views/common/write_button.hpp"
#include "views/records/record_form.hpp"

namespace melvora::views {

namespace {

// `key` is the value matched against an incident's kind and sent back when one is picked; `label`
// is the French text on screen.
struct KindOption {
    std::string_view key;
    std::string_view label;
};
// Positions in this table are also positions in the form's pick list, so labels and keys stay
// paired through one index. The first entry doubles as what the form shows for a kind it does not
// find here.
constexpr std::array<KindOption, 6> kIncidentKinds{{{"Delay", "Retard"},
                                                    {"Breakdown", "Panne"},
                                                    {"Accident", "Accident"},
                                                    {"Passenger", "Voyageur"},
                                                    {"Traffic", "Circulation / Déviation"},
                                                    {"Other", "Autre"}}};

// Scans the table, ignoring ASCII case, so "delay" gives 0 and "Other" gives 5. An unknown or
// empty kind gives nullopt, and the callers choose their own fallback: the list shows "Autre", the
// form shows position 0.
std::optional<std::size_t> kind_index(std::string_view kind) {
    for (std::size_t i = 0; i < kIncidentKinds.size(); ++i)
        if (same_ascii_nocase(kIncidentKinds[i].key, kind)) return i;
    return std::nullopt;
}

// Stacks a small caption over a field and fills the width, so two of these in one row share it
// equally.
ui::Element captioned(std::string_view caption, ui::Element field, const UiPalette& p) {
    return ui::column(field_label(caption, p), std::move(field)).spacing(4).width(ui::Fill);
}

}  // namespace

// Joins date, time and delay with fixed spaces, and the delay part brings its own leading space. A
// missing date leaves its place empty. The delay is tested for presence, not for its value, so a
// recorded delay of 0 still shows "+0 min".
std::string incident_header(const Incident& i) {
    const std::string date = i.date ? text::format_date_dmy(*i.date) : std::string{};
    const std::string delay = i.delayMinutes ? " · +" + std::to_string(*i.delayMinutes) + " min" : std::string{};
    return date + " " + text::format_hhmm(i.time) + " " + delay;
}

// Falls back in three steps, then adds the vehicle if its id is found among the loaded ones. With
// no driver, an empty `reportedBy` and a vehicle numbered 214, the result is "Exploitation · 214".
std::string incident_person(const app::App& app, const Incident& i) {
    std::string person;
    if (const Driver* d = app.drivers.find(i.driverId)) person = full_name(*d);
    // Testing the text rather than the lookup covers both a driver that is not loaded and one
    // whose full name is empty.
    if (person.empty()) person = i.reportedBy.empty() ? "Exploitation" : i.reportedBy;
    if (const Vehicle* v = app.vehicles.find(i.vehicleId)) return person + " · " + v->fleetNumber;
    return person;
}

// Builds both halves from the current state and changes nothing itself: the controls send
// messages, and the next build shows their effect. `app.day_screen` is dereferenced without a
// test, so it must be set before this tab is shown.
ui::Element incidents_tab_view(const app::App& app, const UiPalette& p) {
    const auto& f = app.day_screen->incident_form;

    ui::Column rows = ui::column().spacing(6).width(ui::Fill);
    // Rows follow the order of `app.incidents`; no sorting or filtering happens here.
    for (const auto& i : app.incidents) {
        const auto k = kind_index(i.kind);
        const std::string label(k ? kIncidentKinds[*k].label : "Autre");
        const bool severe = i.kind == "Breakdown" || i.kind == "Accident";
        ui::Element head = ui::row(pill(label, severe ? p.danger_soft : p.warning_soft, severe ? p.danger : p.warning),
                                   block_text(incident_header(i), 11, p.text_muted).width(ui::Fill),
                                   i.closed ? pill("Clos", p.accent_soft, p.accent) : pill("Ouvert", p.info_soft, p.info))
                               .spacing(6)
                               .width(ui::Fill)
                               .align_y(ui::Alignment::Center);
        // The whole card is the button that loads the incident into the form. While a new incident
        // is being entered `editing_id` is empty, so it equals no row's id and no row is
        // highlighted.
        rows.push(ui::button(ui::column(std::move(head), block_text(i.description, 12, p.text),
                                        block_text(incident_person(app, i), 10, p.text_faint))
                                 .spacing(3)
                                 .width(ui::Fill))
                      .on_press(app::Message{app::SelectIncident{i.id}})
                      .width(ui::Fill)
                      .padding({9, 11, 9, 11})
                      .style(theme::list_row_style(p, f.editing_id == i.id)));
    }
    // The count covers the whole log. The new-incident button sends the same `SelectIncident` as a
    // row, but with no id, which is how the form is asked for a blank entry.
    ui::Element list = tab_panel(
        ui::column(ui::row(block_text("Main courante (" + std::to_string(app.incidents.size()) + ")", 14, p.text).width(ui::Fill),
                           tab_button("+ Nouvel incident", 11, app::Message{app::SelectIncident{std::nullopt}},
                                      theme::primary_button_style(p), p.on_accent, {6, 10, 6, 10}))
                       .width(ui::Fill)
                       .align_y(ui::Alignment::Center),
                   tab_card(scrollable_column(std::move(rows), p).height(ui::Fill), p).height(ui::Fill))
            .spacing(10)
            .width(ui::Fill)
            .height(ui::Fill),
        p, 14).height(ui::Fill);

    // Form.
    const bool editing = f.editing_id.has_value();
    // An id in `editing_id` means a loaded record. It decides the title and whether a delete
    // button exists, and `*f.editing_id` is read only on that branch, where it is known to hold a
    // value.
    ui::Row title = form_title(editing ? "Fiche événement / incident" : "Déclarer un incident d'exploitation",
                               editing ? std::optional(delete_button("Supprimer cet incident ?",
                                                                     "L'entrée sera définitivement retirée de la main courante.",
                                                                     write_press(app, app::DeleteIncident{*f.editing_id}), p))
                                       : std::nullopt,
                               p);
    // Filled in table order, so the position handed to the pick handler can index `kIncidentKinds`
    // directly.
    std::vector<std::string> kinds;
    for (const auto& k : kIncidentKinds) kinds.emplace_back(k.label);
    const ui::Padding pick_pad{7, 9, 7, 9};
    const ui::Padding in_pad{8, 10, 8, 10};
    // Makes an input handler for one named form field. The handler owns its key and copies it into
    // the message, because it runs again at each edit and must keep the key for the next one.
    auto field = [](std::string key) {
        return [key = std::move(key)](std::string s) { return app::Message{app::IncidentFieldChanged{key, std::move(s)}}; };
    };

    // Position 0 is the "none" entry, so drivers sit one place further than in `app.drivers`: the
    // driver at index 2 is option 3. If the form holds no driver, or one that is not loaded, the
    // selection stays on 0.
    std::vector<std::string> drivers{std::string(kNone)};
    std::optional<std::size_t> driver = 0;
    for (std::size_t i = 0; i < app.drivers.size(); ++i) {
        drivers.push_back(full_name(app.drivers[i]));
        if (f.driver == app.drivers[i].id) driver = i + 1;
    }
    // Same shift by one as for drivers, with the vehicle's detail added to its label.
    std::vector<std::string> vehicles{std::string(kNone)};
    std::optional<std::size_t> vehicle = 0;
    for (std::size_t i = 0; i < app.vehicles.size(); ++i) {
        vehicles.push_back(label_with_detail(app.vehicles[i]));
        if (f.vehicle == app.vehicles[i].id) vehicle = i + 1;
    }
    // Options carry the record they name, so two namesakes stay apart.
    std::vector<Uuid> driver_ids, vehicle_ids;
    // These ids must keep the order and length of the labels above. Skipping a record in one loop
    // and not in the other would make a pick send another driver's id.
    for (const auto& d : app.drivers) driver_ids.push_back(d.id);
    for (const auto& v : app.vehicles) vehicle_ids.push_back(v.id);

    ui::Column body = ui::column().spacing(10).width(ui::Fill);
    body.push(std::move(title));
    // Widths are shared 2:1:1 between kind, time and delay. Time and delay travel as the raw text
    // typed, so this view does not parse them or reject a half-typed "08:".
    body.push(ui::row(ui::column(field_label("Nature", p),
                                 tab_pick(std::move(kinds), kind_index(f.kind).value_or(0),
                                          [](std::size_t i) {
                                              // Sends key and label together, both read from the
                                              // same table entry.
                                              return app::Message{app::SelectIncidentKind{std::string(kIncidentKinds[i].key),
                                                                                          std::string(kIncidentKinds[i].label)}};
                                          },
                                          12, pick_pad, p)
                                     .width(ui::Fill))
                          .spacing(4)
                          .width(ui::FillPortion(2)),
                      ui::column(field_label("Heure", p),
                                 tab_input("HH:MM", f.time, 13, in_pad, p).on_input(field("time")))
                          .spacing(4)
                          .width(ui::FillPortion(1)),
                      ui::column(field_label("Retard (min)", p),
                                 tab_input("en minutes", f.delay, 13, in_pad, p).on_input(field("delay")))
                          .spacing(4)
                          .width(ui::FillPortion(1)))
                  .spacing(8)
                  .width(ui::Fill));
    // Both handlers capture their id list by value, since they are called after this function has
    // returned and its local vectors are gone.
    body.push(ui::row(captioned("Conducteur concerné",
                                tab_pick(std::move(drivers), driver,
                                         [driver_ids](std::size_t i) {
                                             // Undoes the shift made when the labels were built:
                                             // option 0 sends no driver, option 3 sends
                                             // `driver_ids[2]`.
                                             return app::Message{app::SelectIncidentDriver{
                                                 i == 0 ? std::nullopt : std::optional<Uuid>(driver_ids[i - 1])}};
                                         },
                                         12, pick_pad, p)
                                    .width(ui::Fill),
                                p),
                      captioned("Véhicule concerné",
                                tab_pick(std::move(vehicles), vehicle,
                                         [vehicle_ids](std::size_t i) {
                                             return app::Message{app::SelectIncidentVehicle{
                                                 i == 0 ? std::nullopt : std::optional<Uuid>(vehicle_ids[i - 1])}};
                                         },
                                         12, pick_pad, p)
                                    .width(ui::Fill),
                                p))
                  .spacing(8)
                  .width(ui::Fill));
    body.push(captioned("Description de l'événement *",
                        tab_input("Panne porte arrière, accident matériel, déviation travaux…", f.desc, 13, in_pad, p)
                            .on_input(field("desc")),
                        p));
    body.push(captioned("Réponse / Action régulation",
                        tab_input("Car de réserve envoyé, AOM prévenue…", f.answer, 13, in_pad, p)
                            .on_input(field("answer")),
                        p));
    body.push(ui::checkbox("Incident traité / clôturé", f.closed)
                  .size(15)
                  .spacing(8)
                  .text_size(12)
                  .on_toggle([](bool v) { return app::Message{app::SetIncidentClosed{v}}; }));
    // `editing_id` travels with the save: empty for a new incident, set for a loaded one. When
    // `write_press` gives no message, the button is disabled.
    body.push(tab_button("Enregistrer l'incident", 12,
                         write_press(app, app::SaveIncident{app.day_screen->incident_form.editing_id}),
                         theme::primary_button_style(p), p.on_accent, {8, 14, 8, 14}));
    ui::Element form = tab_panel(tab_card(scrollable_column(std::move(body), p).height(ui::Fill), p, 12).height(ui::Fill), p, 16)
                           .height(ui::Fill);

    // The list and the form share the width 5 to 6 after the gap: a tab 1112 wide leaves 1100, so
    // 500 and 600.
    return ui::row(ui::container(std::move(list)).width(ui::FillPortion(5)).height(ui::Fill),
                   ui::container(std::move(form)).width(ui::FillPortion(6)).height(ui::Fill))
        .spacing(12)
        .width(ui::Fill)
        .height(ui::Fill);
}

}  // namespace melvora::views
