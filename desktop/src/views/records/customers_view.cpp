/*
 * Lays out the customers screen: a searchable list on one side and the form of the chosen or new
 * customer on the other. The two halves do not call each other; they are linked by
 * app.customer_form, whose editing_id marks the highlighted row and the record to save or delete.
 */
#include "views/records/customers_view.hpp"

#include "app/chrome/form_fields.hpp"
#include "app/message/confirmation.hpp"
#include "app/message/results.hpp"
#include "views/chrome/master_list.hpp"
#include "views/records/record_form.hpp"

namespace melvora::views {

using namespace melvora::ui;
using app::Message;

namespace {

Element customer_list(const app::App& app, const theme::UiPalette& p) {
    const std::string needle = search_needle(app);
    // Searches the name and the code. The row builder keeps a pointer to App and a copy of the
    // palette, since rows may be built after this function has returned; App has to live as long
    // as they do.
    Element rows = lazy_record_rows(
        app.customers, [&](const Customer& c) { return matches(needle, c.name) || matches(needle, c.code); },
        [a = &app, p](const Customer& c) {
            RecordRow r{c.name, c.code, c.city.value_or("—") + " · " + c.contactName.value_or(""), "", {}, {}, p.accent, true};
            // Without an id under edition, the comparison is false for each row and none is
            // highlighted.
            return record_row(r, a->customer_form.editing_id == c.id, Message{app::SelectCustomer{c.id}}, p);
        });
    return master_list_header("Rechercher un client…", app.list_search, Message{app::SelectCustomer{}}, "Nouveau client",
                              std::move(rows), p);
}

// Ties one text field to CustomerFieldChanged. The value and the key are passed separately, so
// each call must pair a member with its own key, as in f.city with "city".
Element input(std::string_view caption, std::string_view placeholder, const std::string& value, std::string key,
              const theme::UiPalette& p) {
    return captioned_input(caption, placeholder, value, app::field_text<app::CustomerFieldChanged>(std::move(key)), p);
}

Element customer_form(const app::App& app, const theme::UiPalette& p) {
    const app::CustomerForm& f = app.customer_form;
    std::vector<Element> body;
    body.push_back(field_line(input("Code client *", "CLI-01", f.code, "code", p),
                               input("Raison sociale *", "Région / Lycée / Entreprise", f.name, "name", p)));
    body.push_back(field_line(input("Contact", "M. Bernard", f.contact_name, "contact_name", p),
                               input("Téléphone", "0X XX XX XX XX", f.phone, "phone", p)));
    body.push_back(field_line(input("E-mail", "contact@exemple.fr", f.email, "email", p),
                               input("Ville", "Lyon", f.city, "city", p),
                               input("SIRET", "14 chiffres", f.siret, "siret", p)));
    body.push_back(input("Notes", "Facturation, conditions particulières…", f.notes, "notes", p));
    // An empty editing_id accompanies the save of a new customer, a set one that of an existing
    // record.
    body.push_back(save_button("Enregistrer le client", write_press(app, app::SaveCustomer{app.customer_form.editing_id}), p));
    std::optional<Message> del;
    // The id is dereferenced for the message, so the confirmed deletion is built only for a record
    // being edited; otherwise the card receives no delete action.
    if (f.editing_id)
        del = confirm_press(app, app::DeleteCustomer{*f.editing_id}, [&](Message m) {
            return app::confirm_delete("Supprimer ce client ?", "Cette action retirera définitivement la fiche client.", std::move(m));
        });
    return form_card(f.editing_id ? "Fiche client" : "Nouveau client", std::move(del), std::move(body), p);
}

}  // namespace

Element customers_screen_view(const app::App& app, const theme::UiPalette& p) {
    return master_detail(app, customer_list(app, p), customer_form(app, p), p);
}

}  // namespace melvora::views
