/*
 * Builds the staff screen as two panes: a searchable list of drivers and a form for creating or
 * editing one. Both are rebuilt from the application state and change nothing themselves; the
 * controls carry messages, or callbacks that produce them. The form's `editing_id` links the
 * panes: it highlights the matching row, picks the form title, goes out with the save message and
 * decides whether deletion is offered. With no id, the same form describes a new driver.
 */
#include "views/records/staff_view.hpp"

#include "api/endpoints/labels.hpp"
#include "app/chrome/form_fields.hpp"
#include "app/message/confirmation.hpp"
#include "app/message/results.hpp"
#include "views/chrome/master_list.hpp"
#include "views/records/record_form.hpp"

namespace melvora::views {

using namespace melvora::ui;
using app::Message;

namespace {

Element driver_list(const app::App& app, const theme::UiPalette& p) {
    const std::string needle = search_needle(app);
    // The filter borrows the local `needle`, so it is valid only while this function runs. The row
    // builder holds a pointer to the app and its own copy of the palette, so it needs the app to
    // outlive it but not the reference `p`.
    Element rows = lazy_record_rows(
        app.drivers, [&](const Driver& d) { return matches(needle, full_name(d)) || matches(needle, d.employeeNumber); },
        [a = &app, p](const Driver& d) {
            RecordRow r{full_name(d),
                        d.employeeNumber,
                        "Permis : " + date_or_dash(d.licenceExpiry) + " · FCO : " + date_or_dash(d.fcoExpiry),
                        d.active ? "Actif" : "Inactif",
                        d.active ? p.accent_soft : p.surface_muted,
                        d.active ? p.accent : p.text_muted};
            // An empty `editing_id` equals no driver id, so no row is highlighted while a new
            // driver is being entered.
            return record_row(r, a->driver_form.editing_id == d.id, Message{app::SelectDriver{d.id}}, p);
        });
    return master_list_header("Rechercher un conducteur…", app.list_search, Message{app::SelectDriver{}},
                              "Nouveau conducteur", std::move(rows), p);
}

// `key` is what identifies the edited field in `DriverFieldChanged`; the caption is display text
// and can change without affecting the message.
Element staff_input(std::string_view caption, std::string_view placeholder, const std::string& value, std::string key,
                   const theme::UiPalette& p) {
    return captioned_input(caption, placeholder, value, app::field_text<app::DriverFieldChanged>(std::move(key)), p);
}

Element driver_form(const app::App& app, const theme::UiPalette& p) {
    const app::DriverForm& f = app.driver_form;
    // The "none" label comes first in the choices and is also the initial selection, so an unset
    // id, or one matching no loaded establishment, displays as "none".
    std::vector<std::string> establishments{std::string(kNone)};
    std::optional<std::string> establishment = std::string(kNone);
    for (const auto& e : app.establishments) {
        establishments.push_back(e.name);
        if (f.establishment == e.id) establishment = e.name;
    }
    std::vector<std::string> vehicles{std::string(kNone)};
    std::optional<std::string> vehicle = std::string(kNone);
    for (const auto& v : app.vehicles) {
        vehicles.push_back(label_with_detail(v));
        // The selection is copied from the entry just added, so it is the same text as its option,
        // detail included.
        if (f.default_vehicle == v.id) vehicle = vehicles.back();
    }
    std::vector<Element> body;
    body.push_back(field_line(staff_input("Matricule *", "M-001", f.employee_number, "employee_number", p),
                               staff_input("Nom *", "MARTIN", f.last_name, "last_name", p),
                               staff_input("Prénom", "Julie", f.first_name, "first_name", p)));
    body.push_back(field_line(staff_input("Téléphone", "0X XX XX XX XX", f.phone, "phone", p),
                               staff_input("E-mail", "julie.martin@exemple.fr", f.email, "email", p),
                               staff_input("Date d'embauche", "JJ/MM/AAAA", f.hire_date, "hire_date", p)));
    // The pick callbacks outlive this call, so they capture a pointer to the app instead of local
    // state. They receive the chosen label, and the resolve functions turn it into a message with
    // the app's help.
    const app::App* a = &app;
    body.push_back(field_line(captioned_pick("Établissement", establishments, establishment,
                        [a](std::string c) { return app::resolve_driver_establishment(*a, c); }, p),
         captioned_pick("Véhicule attitré (binôme)", vehicles, vehicle,
                        [a](std::string c) { return app::resolve_driver_default_vehicle(*a, c); }, p)));
    body.push_back(field_line(staff_input("N° de permis", "12AB34567", f.licence_number, "licence_number", p),
                               staff_input("N° carte conducteur (tachy)", "F000000012345678", f.driver_card_number,
                                          "driver_card_number", p)));
    body.push_back(field_line(staff_input("Fin permis D (JJ/MM/AAAA)", "JJ/MM/AAAA", f.licence_expiry, "licence_expiry", p),
                               staff_input("Fin FIMO / FCO", "JJ/MM/AAAA", f.fco_expiry, "fco_expiry", p),
                               staff_input("Fin carte conducteur", "JJ/MM/AAAA", f.card_expiry, "card_expiry", p)));
    body.push_back(checkbox("Conducteur actif dans les effectifs", f.active)
                       .size(16)
                       .text_size(12)
                       .on_toggle(app::wrap<app::SetDriverActive>()));
    body.push_back(staff_input("Notes", "Habilitations, lignes connues…", f.notes, "notes", p));
    // The id travels with the message: empty for a new driver, set for an existing one.
    body.push_back(save_button("Enregistrer le conducteur", write_press(app, app::SaveDriver{app.driver_form.editing_id}), p));
    // Stays empty for a new driver, as there is no record to delete. Otherwise the lambda wraps
    // the delete message in a confirmation, so that pressing the button asks first.
    std::optional<Message> del;
    if (f.editing_id)
        del = confirm_press(app, app::DeleteDriver{*f.editing_id}, [&](Message m) {
            return app::confirm_delete("Supprimer ce conducteur ?",
                "Cette action retirera définitivement la fiche conducteur.", std::move(m));
        });
    return form_card(f.editing_id ? "Fiche conducteur" : "Nouveau conducteur", std::move(del), std::move(body), p);
}

}  // namespace

Element staff_screen_view(const app::App& app, const theme::UiPalette& p) {
    return master_detail(app, driver_list(app, p), driver_form(app, p), p);
}

}  // namespace melvora::views
