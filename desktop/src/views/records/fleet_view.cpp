/*
 * Builds the fleet screen as a list of vehicles beside an edit form, both drawn from the same app
 * state. Pressing a row sends a selection message, and the form's editing_id then decides which
 * row is marked and whether the form acts on an existing vehicle or a new one. Energy and status
 * are stored as English codes but shown as French labels, so two small tables drive the
 * translation both ways. Nothing here changes the state: each input, pick and button only carries
 * a message.
 */
#include "views/records/fleet_view.hpp"

#include <array>
#include <utility>

#include "api/endpoints/labels.hpp"
#include "app/chrome/form_fields.hpp"
#include "app/message/confirmation.hpp"
#include "app/message/results.hpp"
#include "views/chrome/master_list.hpp"
#include "views/labels/enum_labels.hpp"
#include "views/records/record_form.hpp"

namespace melvora::views {

using namespace melvora::ui;
using app::Message;

namespace {

// One choice of a pick list: value is the code kept in the record, label is the text shown to the
// user.
struct FleetOption {
    std::string_view value;
    std::string_view label;
};
// The first entry doubles as the fallback in options and by_label, so reordering changes what an
// unknown code shows. Labels must stay distinct, because a pick is mapped back to its code by
// label alone.
constexpr std::array<FleetOption, 7> kFleetEnergies{{{"Diesel", "Gazole"},
                                           {"Electric", "Électrique"},
                                           {"Gnv", "GNV / BioGNV"},
                                           {"Hybrid", "Hybride"},
                                           {"Hydrogen", "Hydrogène"},
                                           {"Biofuel", "Biocarburant"},
                                           {"Other", "Autre"}}};
constexpr std::array<FleetOption, 4> kFleetStatuses{
    {{"InService", "En service"}, {"Reserve", "Réserve"}, {"Immobilized", "Immobilisé"}, {"Retired", "Réformé"}}};

// Returns every label in table order plus the one to show as selected. Codes are matched without
// regard to ASCII case: "electric" in the energy table selects "Électrique", while a code that is
// not in the table leaves the first label, "Gazole".
template <std::size_t N>
std::pair<std::vector<std::string>, std::string> options(const std::array<FleetOption, N>& all, std::string_view stored) {
    std::vector<std::string> labels;
    std::string shown(all.front().label);
    for (const auto& o : all) {
        labels.emplace_back(o.label);
        if (same_ascii_nocase(o.value, stored)) shown = o.label;
    }
    return {labels, shown};
}

// The reverse of options: turns a picked label into message M carrying the stored code, so
// "Hybride" sends "Hybrid". The returned function keeps a reference to the table, which must
// therefore outlive it; the constexpr tables above do, a local array would not.
template <class M, std::size_t N>
std::function<Message(std::string)> by_label(const std::array<FleetOption, N>& all) {
    return [&all](std::string label) {
        for (const auto& o : all)
            if (o.label == label) return Message{M{std::string(o.value)}};
        return Message{M{std::string(all.front().value)}};
    };
}

std::pair<Color, Color> fleet_status_colours(std::string_view stored, const theme::UiPalette& p) {
    if (stored == "InService") return {p.accent_soft, p.accent};
    if (stored == "Reserve") return {p.info_soft, p.info};
    if (stored == "Immobilized") return {p.danger_soft, p.danger};
    return {p.surface_muted, p.text_muted};
}

// The filter borrows the local needle, so it is usable only until this function returns. The row
// builder instead copies the palette and holds a pointer to app, which must stay alive for as long
// as rows can be built.
Element vehicle_list(const app::App& app, const theme::UiPalette& p) {
    const std::string needle = search_needle(app);
    Element rows = lazy_record_rows(
        app.vehicles, [&](const Vehicle& v) { return matches(needle, label_with_detail(v)); },
        [a = &app, p](const Vehicle& v) {
            const std::string label = label_with_detail(v);
            const auto [bg, fg] = fleet_status_colours(v.status, p);
            // An absent make or model becomes empty text and an absent seat count shows as "0
            // pl.", so the line keeps the same shape for every vehicle.
            RecordRow r{label,
                        "",
                        v.make.value_or("") + " " + v.model.value_or("") + " · " + std::string(energy_label(v.energy)) +
                            " · " + std::to_string(v.seats.value_or(0)) + " pl. · CT " +
                            date_or_dash(v.technicalInspectionDue),
                        std::string(vehicle_status_label(v.status)),
                        bg,
                        fg};
            // An empty editing_id equals no vehicle id, so no row is marked while a new vehicle is
            // being entered.
            return record_row(r, a->vehicle_form.editing_id == v.id, Message{app::SelectVehicle{v.id}}, p);
        });
    return master_list_header("Rechercher un véhicule (parc, immat)…", app.list_search, Message{app::SelectVehicle{}},
                              "Nouveau véhicule", std::move(rows), p);
}

// The key travels with each edit in VehicleFieldChanged and tells which form field the text
// belongs to, so it has to match the name the update code expects.
Element fleet_input(std::string_view caption, std::string_view placeholder, const std::string& value, std::string key,
              const theme::UiPalette& p) {
    return captioned_input(caption, placeholder, value, app::field_text<app::VehicleFieldChanged>(std::move(key)), p);
}

Element vehicle_form(const app::App& app, const theme::UiPalette& p) {
    const app::VehicleForm& f = app.vehicle_form;
    std::vector<std::string> categories{"— Aucune —"};
    // This stays selected when the form has no category or holds an id that is no longer in the
    // list.
    std::string category = "— Aucune —";
    for (const auto& c : app.vehicle_categories) {
        categories.push_back(c.name);
        if (f.category == c.id) category = c.name;
    }
    // The category callback runs after this function has returned, so it captures this pointer by
    // value and looks the picked name up in the app at that moment.
    const app::App* a = &app;
    auto [energies, energy] = options(kFleetEnergies, f.energy);
    auto [statuses, status] = options(kFleetStatuses, f.status);
    std::vector<Element> body;
    body.push_back(field_line(fleet_input("N° de parc *", "numéro interne", f.fleet_number, "fleet_number", p),
                               fleet_input("Immatriculation", "AA-123-BB", f.registration, "registration", p)));
    body.push_back(field_line(fleet_input("Marque", "Iveco / Mercedes", f.make, "make", p),
                               fleet_input("Modèle", "Crossway / Citaro", f.model, "model", p),
                               // Twice as wide: "— Aucune —" whole at the smallest window.
                               wider(captioned_pick("Catégorie / Gabarit", categories, category,
                                                    [a](std::string c) { return app::resolve_vehicle_form_category(*a, c); },
                                                    p),
                                     2)));
    body.push_back(field_line(fleet_input("Places assises", "facultatif", f.seats, "seats", p),
                               fleet_input("Places debout", "facultatif", f.standing, "standing", p),
                               fleet_input("Places UFR / PMR", "facultatif", f.wheelchair, "wheelchair", p),
                               fleet_input("1re mise en circ.", "JJ/MM/AAAA", f.first_reg, "first_reg", p)));
    body.push_back(field_line(fleet_input("Batterie (kWh)", "en kWh", f.battery_kwh, "battery_kwh", p),
                               fleet_input("Conso (kWh/km)", "en kWh/km", f.conso_kwh, "conso_kwh", p)));
    body.push_back(field_line(captioned_pick("Énergie", energies, energy, by_label<app::SelectVehicleEnergy>(kFleetEnergies), p),
                               captioned_pick("Statut", statuses, status, by_label<app::SelectVehicleStatus>(kFleetStatuses), p),
                               fleet_input("Kilométrage", "en km", f.odometer, "odometer", p)));
    body.push_back(field_line(fleet_input("Échéance CT", "JJ/MM/AAAA", f.ct_due, "ct_due", p),
                               fleet_input("Chronotachygraphe", "JJ/MM/AAAA", f.tacho_due, "tacho_due", p),
                               fleet_input("Assurance", "JJ/MM/AAAA", f.insurance_due, "insurance_due", p)));
    body.push_back(fleet_input("Notes", "Équipements, girouette, PMR…", f.notes, "notes", p));
    // An empty editing_id in the message means the form describes a new vehicle.
    body.push_back(save_button("Enregistrer le véhicule", write_press(app, app::SaveVehicle{app.vehicle_form.editing_id}), p));
    // Stays empty for a new vehicle, so the card is given no delete action when there is nothing
    // to delete.
    std::optional<Message> del;
    if (f.editing_id)
        del = confirm_press(app, app::DeleteVehicle{*f.editing_id}, [&](Message m) {
            return app::confirm_delete("Supprimer ce véhicule ?",
                "Cette action retirera définitivement le véhicule du parc.", std::move(m));
        });
    return form_card(f.editing_id ? "Fiche véhicule" : "Nouveau véhicule", std::move(del), std::move(body), p);
}

}  // namespace

// Returns a view of a string literal, so the result stays valid without a copy. Unlike options, an
// unknown code gives "Autre" here rather than the first label, so a list row does not claim that
// such a vehicle is in service.
std::string_view vehicle_status_label(std::string_view stored) {
    for (const auto& o : kFleetStatuses)
        if (same_ascii_nocase(o.value, stored)) return o.label;
    return "Autre";
}

Element fleet_screen_view(const app::App& app, const theme::UiPalette& p) {
    return master_detail(app, vehicle_list(app, p), vehicle_form(app, p), p);
}

}  // namespace melvora::views
