// "Établissements" and "Catégories véh.": a master list of the records beside their form.
#include "views/settings/settings_screen.hpp"

#include <cstdio>

#include "app/chrome/form_fields.hpp"
#include "app/message/confirmation.hpp"
#include "app/message/results.hpp"
#include "app/message/settings.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/chrome/master_list.hpp"
#include "views/common/blocks.hpp"
#include "views/records/record_form.hpp"
#include "views/settings/settings_parts.hpp"

namespace melvora::views {

namespace {

using app::Message;

// M is the message type sent on each edit. It appears in no parameter, so callers must name it,
// which they do through the alias F. The key tells the handler which field changed: it has to be
// one the handler of M knows, and differ from field to field within a form.
template <class M>
ui::Element keyed_field(std::string_view caption, std::string_view placeholder, const std::string& value,
                        std::string key, const UiPalette& p) {
    return settings_field(caption, placeholder, value, app::field_text<M>(std::move(key)), p);
}

// A missing value is written "0.0", and 13.875 becomes "13.9". snprintf does not write past the
// buffer: a huge number would be cut at 63 characters and still be terminated.
std::string records_one_decimal(const std::optional<double>& v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v.value_or(0.0));
    return buf;
}

}  // namespace

ui::Element establishments_tab_view(const app::App& app, const UiPalette& p) {
    const app::EstablishmentForm& f = app.establishment_form;
    // The predicate accepts every record, so no row is left out by it. The row builder holds a
    // pointer to app, which must therefore stay alive and in place as long as rows can be built,
    // and its own copy of the palette.
    ui::Element rows = lazy_record_rows(app.establishments, [](const Establishment&) { return true; },
                                        [a = &app, p](const Establishment& e) {
        ui::Element first = ui::row(block_text(e.name, 13, p.text), block_text(e.transportLicence.value_or(""), 11, p.accent))
                                .spacing(8)
                                .align_y(ui::Alignment::Center);
        // Missing parts are replaced one by one: the postal code and city by nothing, the SIRET by
        // a dash. With only a city, the line reads " Lyon · SIRET —".
        ui::Element second = block_text(e.postalCode.value_or("") + " " + e.city.value_or("") + " · SIRET " +
                                            e.siret.value_or("—"),
                                        11, p.text_muted);
        // An empty editing_id equals no record's id, so no row is marked while a new establishment
        // is being entered. std::nullopt stands where the vehicle categories pass their price
        // pill.
        return settings_list_row(std::move(first), std::move(second), std::nullopt, a->establishment_form.editing_id == e.id,
                                 Message{app::SelectEstablishment{e.id}}, p);
    });
    // The button for a new record sends the same message as a click on a row, but without an id.
    // That is how one message both opens a record and starts an empty form.
    ui::Element list = master_list_header("Rechercher un établissement…", app.list_search,
                                          Message{app::SelectEstablishment{}}, "Nouvel établ.", std::move(rows), p);

    using F = app::EstablishmentFieldChanged;
    // The fields are collected in display order, and the whole vector is then moved into the card.
    // Each key sits beside the form member it belongs to; when adding a field, keep the two in
    // step.
    std::vector<ui::Element> body;
    body.push_back(keyed_field<F>("Raison sociale / Nom *", "Transports Melvora SAS", f.name, "name", p));
    body.push_back(field_line(keyed_field<F>("Adresse", "12 rue de la Gare", f.address, "address", p),
                              keyed_field<F>("Code postal", "5 chiffres", f.postal_code, "postal_code", p),
                              keyed_field<F>("Ville", "Lyon", f.city, "city", p)));
    body.push_back(field_line(keyed_field<F>("SIRET", "14 chiffres", f.siret, "siret", p),
                              keyed_field<F>("Licence communautaire", "facultatif", f.licence, "licence", p)));
    body.push_back(field_line(keyed_field<F>("Téléphone standard", "0X XX XX XX XX", f.phone, "phone", p),
                              keyed_field<F>("Téléphone astreinte / régulation", "0X XX XX XX XX", f.dispatch_phone,
                                             "dispatch_phone", p)));
    body.push_back(keyed_field<F>("Pied de feuille de route", "Consignes de sécurité et numéros d'urgence…", f.footer,
                                  "footer", p));
    // The id is passed on as it is, present or not, so one button serves both cases: with an id
    // the message refers to an existing record, without one to a new one.
    body.push_back(save_button("Enregistrer l'établissement", write_press(app, app::SaveEstablishment{app.establishment_form.editing_id}), p));
    std::optional<Message> del;
    // A record that has not been saved has nothing to delete, so del stays empty. The test must
    // also come before *f.editing_id, which may be read only when there is an id.
    if (f.editing_id)
        del = confirm_press(app, app::DeleteEstablishment{*f.editing_id}, [&](Message m) {
            return app::confirm_delete("Supprimer cet établissement ?",
                "Cette fiche établissement sera définitivement supprimée.", std::move(m));
        });
    // The title follows the same test as the delete action, so "Nouvel établissement" appears only
    // together with an empty del.
    ui::Element form = form_card(f.editing_id ? "Fiche établissement" : "Nouvel établissement", std::move(del),
                                 std::move(body), p);
    return settings_master_detail(app, std::move(list), std::move(form), p);
}

// Built like establishments_tab_view, with its own form, messages and rows: a change in how
// selecting, saving or deleting works probably has to be made in both.
ui::Element vehicle_categories_tab_view(const app::App& app, const UiPalette& p) {
    const app::VehicleCategoryForm& f = app.vehicle_category_form;
    ui::Element rows = lazy_record_rows(app.vehicle_categories, [](const VehicleCategory&) { return true; },
                                        [a = &app, p](const VehicleCategory& c) {
        ui::Element first = ui::row(block_text(c.code, 12, p.accent), block_text(c.name, 13, p.text))
                                .spacing(8)
                                .align_y(ui::Alignment::Center);
        // Missing numbers are shown as zero, not left out: a category with neither seats nor
        // length reads "0 places · 0.0 m".
        ui::Element second = block_text(std::to_string(c.seats.value_or(0)) + " places · " + records_one_decimal(c.lengthMeters) +
                                            " m",
                                        11, p.text_muted);
        // The price per kilometre is shown on the right of the row, and a missing one is formatted
        // as zero euros. The row is marked when its id equals the one in the form, so none is
        // while editing_id is empty.
        return settings_list_row(std::move(first), std::move(second),
                                 pill(text::format_euros(c.pricePerKm.value_or(0.0)) + "/km", p.surface_muted, p.text),
                                 a->vehicle_category_form.editing_id == c.id, Message{app::SelectVehicleCategory{c.id}}, p);
    });
    ui::Element list = master_list_header("Filtrer une catégorie…", app.list_search, Message{app::SelectVehicleCategory{}},
                                          "Nouvelle catég.", std::move(rows), p);

    using F = app::VehicleCategoryFieldChanged;
    std::vector<ui::Element> body;
    // The form holds its values as text, numbers included, and passes them to the fields
    // unchanged. Half-typed input such as "12." can thus stay in the field; the list above works
    // from the numbers of the saved records instead.
    body.push_back(field_line(keyed_field<F>("Code *", "STD-12", f.code, "code", p),
                              keyed_field<F>("Libellé *", "Autocar Grand Tourisme 55 pl.", f.name, "name", p)));
    body.push_back(field_line(keyed_field<F>("Places assises", "nombre de places", f.seats, "seats", p),
                              keyed_field<F>("Longueur (m)", "en mètres", f.length, "length", p)));
    // Heads the three price fields that follow; they must stay directly under it.
    body.push_back(block_text("BARÈME COMMERCIAL DEVIS (€ HT)", 11, p.accent));
    body.push_back(field_line(keyed_field<F>("Prix au km (€)", "€ par km", f.price_km, "price_km", p),
                              keyed_field<F>("Prix à l'heure (€)", "€ par heure", f.price_hour, "price_hour", p),
                              keyed_field<F>("Forfait minimum (€)", "montant en €", f.min_price, "min_price", p)));
    body.push_back(save_button("Enregistrer la catégorie", write_press(app, app::SaveVehicleCategory{app.vehicle_category_form.editing_id}), p));
    std::optional<Message> del;
    // As for establishments, deletion exists only for a record with an id, and the id is read only
    // after this test. The message to delete is wrapped in the confirmation, not sent by the
    // button itself.
    if (f.editing_id)
        del = confirm_press(app, app::DeleteVehicleCategory{*f.editing_id}, [&](Message m) {
            return app::confirm_delete("Supprimer cette catégorie ?",
                "Cette catégorie de véhicules sera définitivement supprimée.", std::move(m));
        });
    ui::Element form = form_card(f.editing_id ? "Catégorie & Tarifs devis" : "Nouvelle catégorie de véhicule",
                                 std::move(del), std::move(body), p);
    return settings_master_detail(app, std::move(list), std::move(form), p);
}

}  // namespace melvora::views
