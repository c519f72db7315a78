/*
 * Draws the regular services as a filtered list beside the form for one segment. The list reads
 * the loaded segments, the form reads `segment_form`, and edits leave as messages carrying a field
 * key or a stored code. Two constant tables translate between stored texts and French labels for
 * the activity and the running days. Links to other records, such as customer, contract or driver,
 * go through one generic pick list that shows names while the form holds ids. The form's
 * `editing_id` marks the list row and opens the actions that need a saved segment.
 */
#include "views/records/regular_services_view.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "api/endpoints/labels.hpp"
#include "app/chrome/form_fields.hpp"
#include "app/message/confirmation.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/results.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/chrome/master_list.hpp"
#include "views/common/blocks.hpp"
#include "views/labels/enum_labels.hpp"
#include "views/records/record_form.hpp"

namespace melvora::views {

using namespace melvora::ui;
using app::Message;

namespace {

// One entry of a pick list whose options are fixed: `stored` is what the form holds, `label` what
// the user reads. Labels must be distinct within a table, since `stored_of` finds the entry by its
// label.
struct Choice {
    std::string_view stored;
    std::string_view label;
};
// The first entry is what the form shows when its text matches none, so reordering the table
// changes that default as well as the order of the options.
constexpr std::array<Choice, 7> kActivities{{{"School", "Scolaire"},
                                             {"ExtraCurricular", "Périscolaire"},
                                             {"Company", "Entreprise"},
                                             {"RegularLine", "Ligne régulière"},
                                             {"Occasional", "Occasionnel"},
                                             {"OnDemand", "Transport à la demande"},
                                             {"Other", "Autre"}}};
// Each stored text is compared as a whole and not as a set of days: "Saturday, Sunday" is found,
// but "Sunday, Saturday" is not. Both tables have seven entries because the helpers below take
// arrays of exactly that size.
constexpr std::array<Choice, 7> kDays{{{"MondayToFriday", "Lun \u2013 Ven"},
                                       {"Monday, Tuesday, Thursday, Friday", "Lun, Mar, Jeu, Ven"},
                                       {"Monday, Tuesday, Wednesday, Thursday, Friday, Saturday", "Lun \u2013 Sam"},
                                       {"Saturday", "Samedi"},
                                       {"Sunday", "Dimanche"},
                                       {"Saturday, Sunday", "Sam \u2013 Dim"},
                                       {"All", "Tous les jours"}}};

/// The choice shown for a stored text: its option, else the first one.
std::string shown_choice(const std::array<Choice, 7>& choices, std::string_view stored) {
    for (const Choice& c : choices)
        if (same_ascii_nocase(c.stored, stored)) return std::string(c.label);
    return std::string(choices.front().label);
}

// Keeps the table's order, so the first option is also the one `shown_choice` falls back to.
std::vector<std::string> labels_of(const std::array<Choice, 7>& choices) {
    std::vector<std::string> out;
    for (const Choice& c : choices) out.emplace_back(c.label);
    return out;
}

// The way back from `shown_choice`: "Samedi" gives "Saturday". The label is compared exactly,
// which is enough because the options come from `labels_of` on the same table.
std::string stored_of(const std::array<Choice, 7>& choices, std::string_view label) {
    for (const Choice& c : choices)
        if (c.label == label) return std::string(c.stored);
    return std::string(choices.front().stored);
}

Element segment_list(const app::App& app, const theme::UiPalette& p) {
    // Borrowed only by the filter, which runs while the list is being set up. The row builder runs
    // later and so captures a pointer to the app and a copy of the palette.
    const std::string needle = search_needle(app);
    Element rows = lazy_record_rows(
        app.segments, [&](const Segment& s) { return matches(needle, s.code) || matches(needle, s.label); },
        [a = &app, p](const Segment& s) {
            // An empty `editing_id`, as for a new segment, equals no id and leaves the rows
            // unmarked.
            const bool selected = a->segment_form.editing_id == s.id;
            // The times end the line; in a narrow list they go under the rest of it.
            Element first =
                wrap_row(ui::text(s.code).size(12).color(p.accent), ui::text(s.label).size(13).color(p.text),
                         pill(std::string(segment_activity_label(s.activity)), p.surface_muted, p.text_muted),
                         container(ui::text(text::format_hhmm(s.departureTime) + " → " + text::format_hhmm(s.arrivalTime))
                                       .size(11)
                                       .color(p.text_muted))
                             .width(Fill)
                             .align_x(Alignment::End))
                    .spacing(8)
                    .line_spacing(3)
                    .align_y(Alignment::Center);
            // The route and the running days get a line of their own in the faintest text, so that
            // code, label and times stand out above them.
            Element second = ui::text(s.departureLocation + " → " + s.arrivalLocation + "  ·  " + day_type_label(s.weekdays))
                                 .size(11)
                                 .color(p.text_faint);
            // The whole two-line block is the button, so a press anywhere on the row opens that
            // segment.
            return button(column(std::move(first), std::move(second)).spacing(3).width(Fill))
                .padding(Padding(10, 12))
                .width(Fill)
                .style(theme::list_row_style(p, selected))
                .on_press(Message{app::SelectSegment{s.id}});
        });
    // The button for a new segment sends the same message type as a row, but without an id.
    return master_list_header("Filtrer un segment régulier…", app.list_search, Message{app::SelectSegment{}},
                              "Nouveau segment", std::move(rows), p);
}

Element regular_services_input(std::string_view caption, std::string_view placeholder, const std::string& value, std::string key,
              const theme::UiPalette& p) {
    // `segment_form` has a named member for each field, so callers pass the value and the key
    // separately. The two must name the same field, or typing in one input would change another.
    return captioned_input(caption, placeholder, value, app::field_text<app::SegmentFieldChanged>(std::move(key)), p);
}

/// A record pick list: the none entry, then one entry per record; the shown entry is the
/// record whose id the form holds.
template <class T, class Label>
Element record_pick(const app::App& app, std::string_view caption, std::string key, std::string_view none,
                    const std::vector<T>& records, const std::optional<Uuid>& current, Label label,
                    const theme::UiPalette& p, bool (*offered)(const T&) = nullptr) {
    // The none entry comes first and is also the starting value of `shown`. It stays shown when
    // the form holds no id, or an id that is not among the records.
    std::vector<std::string> options{std::string(none)};
    std::string shown(none);
    for (const T& r : records) {
        // The label is worked out before the filter because a record that is not offered may still
        // be the one the form holds. An inactive driver is thus kept out of `options` but can
        // still set `shown`.
        const std::string l = label(r);
        if (!offered || offered(r)) options.push_back(l);
        if (current && r.id == *current) shown = l;
    }
    // The handler runs after this function has returned, so it keeps a pointer to the app and
    // takes over `key`. It gets only the chosen text, possibly the none entry, and leaves finding
    // the record to `resolve_segment_pick`.
    const app::App* a = &app;
    auto on_select = [a, key = std::move(key)](std::string chosen) { return app::resolve_segment_pick(*a, key, chosen); };
    // A record held by the form but not offered (an inactive driver) is still named.
    const bool offered_now = std::find(options.begin(), options.end(), shown) != options.end();
    // `offered_now` has to be worked out before this point, because `options` is moved into the
    // list here. If the held record is not an option, nothing is selected and its name takes the
    // placeholder's place: the user sees who is set but cannot pick that driver again.
    return column(ui::text(std::string(caption)).size(11).color(p.text_muted),
                  ui::pick_list(std::move(options), offered_now ? std::optional<std::string>(shown) : std::nullopt,
                                std::move(on_select))
                      .placeholder(offered_now ? std::string() : shown)
                      .text_size(11)
                      .padding(Padding(6, 8))
                      .style(theme::pick_list_style(p))
                      .width(Fill))
        .spacing(4)
        .width(Fill);
}

// A named function and not a lambda: `record_pick` deduces `T` from this parameter too, and a
// lambda would not convert to the function pointer during deduction.
bool active_driver(const Driver& d) { return d.active; }

Element segment_form(const app::App& app, const theme::UiPalette& p) {
    const app::SegmentForm& f = app.segment_form;
    std::vector<Element> body;
    std::vector<Element> tickets;
    // The PDF of all tickets does not depend on the segment being edited, so it is offered for a
    // new one too. The single ticket needs an id and is added only for a saved segment.
    tickets.push_back(action_button("file-text", "Tous les billets PDF", Message{app::DownloadCollectiveTickets{}}, false, p));
    if (f.editing_id)
        tickets.push_back(button(ui::text("Billet PDF").size(11))
                              .padding(Padding(6, 10))
                              .style(theme::secondary_button_style(p))
                              .on_press(Message{app::DownloadCollectiveTicket{*f.editing_id}}));
    // The activity travels as its stored code: `shown_choice` turns it into the label to show, and
    // the callback turns the picked label back with `stored_of`. Both must use the same table,
    // here and for the running days below.
    body.push_back(field_line(regular_services_input("Code *", "SCO-01A", f.code, "code", p),
                              regular_services_input("Libellé", "Circuit Collège Aller", f.label, "label", p),
                              captioned_pick("Activité", labels_of(kActivities), shown_choice(kActivities, f.activity),
                                             [](std::string l) { return Message{app::SelectSegmentActivity{stored_of(kActivities, l)}}; },
                                             p)));
    body.push_back(field_line(regular_services_input("Départ (HH:MM) *", "HH:MM", f.dep_time, "dep_time", p),
                              regular_services_input("Arrivée (HH:MM) *", "08:00", f.arr_time, "arr_time", p),
                              captioned_pick("Jours de fonctionnement", labels_of(kDays), shown_choice(kDays, f.weekdays),
                                             [](std::string l) { return Message{app::SelectSegmentWeekdays{stored_of(kDays, l)}}; },
                                             p)));
    body.push_back(field_line(regular_services_input("Lieu de départ *", "Gare", f.dep_loc, "dep_loc", p),
                              regular_services_input("Lieu d'arrivée *", "Collège", f.arr_loc, "arr_loc", p)));
    body.push_back(field_line(regular_services_input("Voyageurs", "facultatif", f.passengers, "passengers", p),
                              regular_services_input("Prix / service (€ HT)", "montant HT en €", f.price, "price", p),
                              regular_services_input("Avant (min)", "10", f.min_before, "min_before", p),
                              regular_services_input("Après (min)", "10", f.min_after, "min_after", p)));
    // The customer and contract lists are independent: choosing a customer does not narrow the
    // contracts offered.
    body.push_back(field_line(
        record_pick(app, "Client", "customer", "— Aucun —", app.customers.items(), f.customer, [](const Customer& c) { return c.name; }, p),
        record_pick(app, "Contrat régulier", "contract", "— Aucun —", app.contracts.items(), f.contract,
                    [](const ServiceContract& c) { return c.number + " — " + c.title; }, p)));
    // The none entry is worded for its field: no subcontractor reads as in-house work, and no
    // category as all of them.
    body.push_back(field_line(
        record_pick(app, "Sous-traitant", "subcontractor", "— Interne —", app.subcontractors.items(), f.subcontractor,
                    [](const Subcontractor& s) { return s.name; }, p),
        record_pick(app, "Catégorie véhicule", "category", "— Toutes —", app.vehicle_categories.items(), f.category,
                    [](const VehicleCategory& c) { return c.name; }, p)));
    // Only drivers are filtered, by `active_driver`; vehicles pass no filter, so all the loaded
    // ones are offered.
    body.push_back(field_line(
        record_pick(app, "Conducteur par défaut", "driver", "— Aucun —", app.drivers.items(), f.driver,
                    [](const Driver& d) { return full_name(d); }, p, &active_driver),
        record_pick(app, "Véhicule par défaut", "vehicle", "— Aucun —", app.vehicles.items(), f.vehicle,
                    [](const Vehicle& v) { return label_with_detail(v); }, p)));
    body.push_back(field_line(regular_services_input("Dates ajoutées", "JJ/MM/AAAA, …", f.added_dates, "added_dates", p),
                              regular_services_input("Dates exclues (ex. VS)", "JJ/MM/AAAA-JJ/MM/AAAA, …", f.excluded_dates, "excluded_dates", p)));
    body.push_back(checkbox("Billet collectif réglementaire obligatoire", f.collective_ticket)
                       .size(16)
                       .text_size(12)
                       .on_toggle(app::wrap<app::SetCollectiveTicketRequired>()));
    body.push_back(regular_services_input("Consignes", "Accès cour, clé portail…", f.notes, "notes", p));
    // The message carries only the id, empty for a new segment; the typed values stay in
    // `segment_form`.
    body.push_back(save_button("Enregistrer le segment", write_press(app, app::SaveSegment{app.segment_form.editing_id}), p));
    // Left empty for a new segment, which hides the delete button. For a saved one the delete
    // message is wrapped in a confirmation, so a press asks first.
    std::optional<Message> del;
    if (f.editing_id)
        del = confirm_press(app, app::DeleteSegment{*f.editing_id}, [&](Message m) {
            return app::confirm_delete("Supprimer ce segment régulier ?", "Ce service régulier sera définitivement supprimé.", std::move(m));
        });
    return form_card(f.editing_id ? "Fiche segment régulier" : "Nouveau segment", std::move(tickets), std::move(del),
                     std::move(body), p);
}

}  // namespace

// Used for the pill in the list. An unknown text reads "Autre" here, not the first entry that
// `shown_choice` gives. The view points at constant text, so it does not depend on `stored`
// staying alive.
std::string_view segment_activity_label(std::string_view stored) {
    for (const Choice& c : kActivities)
        if (same_ascii_nocase(c.stored, stored)) return c.label;
    return "Autre";
}

// Both halves read the same `app`, which must outlive the returned element because the list rows
// and pick handlers keep pointers to it.
Element regular_services_screen_view(const app::App& app, const theme::UiPalette& p) {
    return master_detail(app, segment_list(app, p), segment_form(app, p), p);
}

}  // namespace melvora::views
