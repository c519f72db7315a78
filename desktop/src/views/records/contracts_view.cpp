/*
 * Lays out the contracts screen as a searchable list beside a form. Both halves read the same App:
 * contract_form.editing_id decides which row is highlighted, whether the form is titled as new,
 * and whether deletion is offered. Selecting, typing and saving only emit messages, so the screen
 * changes when it is rebuilt from the updated state.
 */
#include "views/records/contracts_view.hpp"

#include <utility>

#include "app/chrome/form_fields.hpp"
#include "app/message/confirmation.hpp"
#include "app/message/results.hpp"
#include "text/format.hpp"
#include "views/chrome/master_list.hpp"
#include "views/records/record_form.hpp"

namespace melvora::views {

using namespace melvora::ui;
using app::Message;

namespace {

// Any value other than MonthlyFlat, including the empty one, is shown as billing per service. The
// two labels must match the pick list in contract_form, which turns them back into keys.
std::string billing_label(std::string_view billing) {
    return same_ascii_nocase(billing, "MonthlyFlat") ? "Forfait mensuel" : "Au service effectué";
}

Element contract_list(const app::App& app, const theme::UiPalette& p) {
    const std::string needle = search_needle(app);
    // A contract is kept when its number or its title matches the search. The row builder captures
    // the address of App and its own copy of the palette instead of references to this function's
    // parameters, so App must outlive the rows.
    Element rows = lazy_record_rows(
        app.contracts, [&](const ServiceContract& c) { return matches(needle, c.number) || matches(needle, c.title); },
        [a = &app, p](const ServiceContract& c) {
            const app::App& app = *a;
            // The lookup can come back null when the customer is not among those loaded; the row
            // then shows a dash.
            const Customer* cu = app.customers.find(c.customerId);
            const std::string customer = cu != nullptr ? cu->name : std::string("—");
            const std::string until = c.endsOn ? text::format_date_dmy(*c.endsOn) : std::string("sans fin");
            // The amount is optional, and a flat-rate contract without one is displayed with an
            // amount of 0.
            const std::string pill = c.billing == "MonthlyFlat"
                                         ? "Forfait " + text::format_euros(c.monthlyAmount.value_or(0)) + "/mois"
                                         : std::string("Au service");
            RecordRow r{c.title, "", customer + " · Du " + date_or_dash(c.startsOn) + " au " + until, pill,
                        p.info_soft, p.info, std::nullopt, false, c.number, 8};
            // An empty editing_id equals no contract id, so no row is highlighted while a new
            // contract is being entered.
            return record_row(r, app.contract_form.editing_id == c.id, Message{app::SelectContract{c.id}}, p);
        });
    return master_list_header("Rechercher un contrat…", app.list_search, Message{app::SelectContract{}}, "Nouveau contrat",
                              std::move(rows), p);
}

// Uses one key both to read the value from the form and to tag the edits, so a field cannot
// display one entry and change another.
Element contracts_input(const app::App& app, std::string_view caption, std::string_view placeholder, const std::string& key,
              const theme::UiPalette& p) {
    return captioned_input(caption, placeholder, app.contract_form.get(key), app::field_text<app::ContractFieldChanged>(key), p);
}

Element contract_form(const app::App& app, const theme::UiPalette& p) {
    const app::Form& f = app.contract_form;
    std::vector<std::string> customers;
    std::optional<std::string> customer;
    // Collects the names to choose from and finds the current one by comparing ids as text, the
    // form in which the customer_id field is held. If none matches, customer stays empty and the
    // prompt can stand in for it.
    for (const auto& c : app.customers) {
        customers.push_back(c.name);
        if (c.id.to_string() == f.get("customer_id")) customer = c.name;
    }
    const app::App* a = &app;
    std::vector<Element> body;
    body.push_back(field_line(contracts_input(app, "Numéro *", "CTR-2026-01", "number", p),
                              contracts_input(app, "Objet du marché *", "Ramassage scolaire", "title", p)));
    // The pick list returns a name, so resolve_contract_customer turns it into a message with the
    // help of App. The callback keeps a copy of the pointer because it runs after this function
    // has returned.
    body.push_back(field_line(
        captioned_pick("Client / Donneur d'ordre *", customers, customer,
                       [a](std::string c) { return app::resolve_contract_customer(*a, c); }, p, "Choisir un client…"),
        contracts_input(app, "N° d'engagement", "BC-2026-441", "commitment_number", p)));
    body.push_back(field_line(contracts_input(app, "Début (JJ/MM/AAAA)", "JJ/MM/AAAA", "starts_on", p),
                              contracts_input(app, "Fin (vide = reconduit)", "JJ/MM/AAAA", "ends_on", p)));
    body.push_back(field_line(captioned_pick("Mode de facturation", {"Au service effectué", "Forfait mensuel"},
                                             billing_label(f.get("billing")),
                                             [](std::string label) {
                                                 // Reverse of billing_label: the label must be
                                                 // spelled exactly as in the list above, and any
                                                 // other text yields PerService.
                                                 return Message{app::SelectContractBilling{
                                                     label == "Forfait mensuel" ? "MonthlyFlat" : "PerService"}};
                                             },
                                             p),
                              contracts_input(app, "Forfait mensuel (€ HT)", "montant HT en €", "monthly_amount", p)));
    body.push_back(field_line(contracts_input(app, "Révision (%)", "0.0", "revision_percent", p),
                              contracts_input(app, "TVA (%)", "10.0", "vat_rate", p),
                              contracts_input(app, "Délai paiement (j)", "30", "payment_days", p)));
    body.push_back(contracts_input(app, "Notes", "Clauses de révision, pénalités…", "notes", p));
    // The optional id goes along with the save: it is empty for a new contract and set for an
    // existing one.
    body.push_back(save_button("Enregistrer le contrat", write_press(app, app::SaveContract{app.contract_form.editing_id}), p));
    std::optional<Message> del;
    // Deletion needs an id, so del stays empty for a contract not yet saved.
    if (f.editing_id)
        del = confirm_press(app, app::DeleteContract{*f.editing_id}, [&](Message m) {
            return app::confirm_delete("Supprimer ce contrat ?", "Cette fiche contrat régulier sera définitivement supprimée.", std::move(m));
        });
    return form_card(f.editing_id ? "Fiche contrat régulier" : "Nouveau contrat", std::move(del), std::move(body), p);
}

}  // namespace

Element contracts_screen_view(const app::App& app, const theme::UiPalette& p) {
    return master_detail(app, contract_list(app, p), contract_form(app, p), p);
}

}  // namespace melvora::views
