/*
 * Draws the occasional quotes as a searchable list beside a form. Both halves are built from the
 * app state passed in and store nothing themselves: typing, picking and pressing leave as
 * messages, and the next build shows the result. The form's `editing_id` links the halves, since
 * it marks the selected row and decides whether the form offers the actions that need a saved
 * quote. One status table turns stored codes into French labels for display, and labels back into
 * codes when the user picks one.
 */
#include "views/records/quotes_view.hpp"

#include <array>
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

// The code is the stored form and the label the shown one. Labels must stay distinct, because a
// pick is turned back into its code by searching for the label.
struct Status {
    std::string_view code;
    std::string_view label;
};
// The order here is the order of the pick list. "Draft" comes first and is also the fallback
// wherever a text matches no entry.
constexpr std::array<Status, 5> kStatuses{
    {{"Draft", "Brouillon"}, {"Sent", "Envoyé"}, {"Accepted", "Accepté"}, {"Refused", "Refusé"}, {"Cancelled", "Annulé"}}};

// Returns the pill's background first and its text colour second; the caller unpacks them in that
// order. Codes without a branch, "Draft" among them, get the muted pair.
std::pair<Color, Color> status_colours(std::string_view s, const theme::UiPalette& p) {
    if (s == "Sent") return {p.info_soft, p.info};
    if (s == "Accepted") return {p.accent_soft, p.accent};
    if (s == "Refused" || s == "Cancelled") return {p.danger_soft, p.danger};
    return {p.surface_muted, p.text_muted};
}

Element quote_list(const app::App& app, const theme::UiPalette& p) {
    // Computed once for the whole list. The filter lambda can borrow it by reference because
    // `lazy_record_rows` runs the filter before returning, whereas the row builder runs later.
    const std::string needle = search_needle(app);
    Element rows = lazy_record_rows(
        app.quotes, [&](const Quote& q) { return matches(needle, q.title) || matches(needle, q.number); },
        [a = &app, p](const Quote& q) {
            // This runs when a row comes near the view, after `quote_list` has returned, so the
            // lambda holds the app by pointer and its own copy of the palette. The app, and its
            // quotes, must outlive the element.
            const auto [bg, fg] = status_colours(q.status, p);
            // Filled by position, so the order must follow the fields of `RecordRow`. The detail
            // is left empty, and the quote number goes in `lead`, 6 before the title.
            RecordRow r{q.title,
                        "",
                        (q.tripDate ? text::format_date_dmy(*q.tripDate) : std::string()) + " · " + q.from + " → " + q.to +
                            " · " + text::format_euros(q.priceExclTax),
                        std::string(quote_status_label(q.status)),
                        bg,
                        fg,
                        std::nullopt,
                        false,
                        q.number,
                        6};
            // `editing_id` is optional: while a new quote is being entered it is empty and equals
            // no id, so no row is marked.
            return record_row(r, a->quote_form.editing_id == q.id, Message{app::SelectQuote{q.id}}, p);
        });
    return master_list_header("Rechercher un devis…", app.list_search, Message{app::SelectQuote{}}, "Nouveau devis",
                              std::move(rows), p);
}

Element quotes_input(const app::App& app, std::string_view caption, std::string_view placeholder, const std::string& key,
              const theme::UiPalette& p) {
    // The same key reads the value from the form and tags the change message, so what is typed
    // comes back under the name it was read from.
    return captioned_input(caption, placeholder, app.quote_form.get(key), app::field_text<app::QuoteFieldChanged>(key), p);
}

Element quote_form(const app::App& app, const theme::UiPalette& p) {
    const app::Form& f = app.quote_form;
    std::vector<std::string> customers;
    // Stays empty when no customer has the form's id, and the pick list then shows its placeholder
    // instead of a name.
    std::optional<std::string> customer;
    for (const auto& c : app.customers) {
        customers.push_back(c.name);
        if (c.id.to_string() == f.get("customer_id")) customer = c.name;
    }
    std::vector<std::string> statuses;
    // Kept when the form's status is empty or unknown, so the pick list has a selection in every
    // case.
    std::string status = "Brouillon";
    for (const auto& s : kStatuses) {
        statuses.emplace_back(s.label);
        if (same_ascii_nocase(s.code, f.get("status"))) status = s.label;
    }
    // The first entry stands for no category and stays selected unless a loaded category has the
    // form's id.
    std::vector<std::string> categories{"— Aucune —"};
    std::string category = "— Aucune —";
    for (const auto& c : app.vehicle_categories) {
        categories.push_back(c.name);
        if (c.id.to_string() == f.get("category_id")) category = c.name;
    }
    // The pick callbacks run after this function has returned. They keep this pointer and look the
    // chosen name up in the app as it is at that moment.
    const app::App* a = &app;
    const bool round_trip = f.get("round_trip") == "1";
    std::vector<Element> body;
    body.push_back(field_line(captioned_pick("Client *", customers, customer, [a](std::string c) { return app::resolve_quote_customer(*a, c); }, p,
                                             "Choisir un client…"),
         captioned_pick("État du devis", statuses, status,
                        [](std::string label) {
                            // The list hands back the label, while the form works with codes:
                            // picking "Envoyé" sends "Sent".
                            for (const auto& s : kStatuses)
                                if (s.label == label) return Message{app::SelectQuoteStatus{std::string(s.code)}};
                            return Message{app::SelectQuoteStatus{"Draft"}};
                        },
                        p)));
    body.push_back(quotes_input(app, "Objet du transport *", "Sortie scolaire / Navette congrès", "title", p));
    body.push_back(field_line(quotes_input(app, "Date du trajet", "JJ/MM/AAAA", "trip_date", p),
                               quotes_input(app, "Départ", "08:00", "dep_time", p), quotes_input(app, "Arrivée", "HH:MM", "arr_time", p)));
    body.push_back(checkbox("Trajet Aller-Retour (inclure le trajet retour)", round_trip)
                       .size(16)
                       .text_size(12)
                       .on_toggle(app::wrap<app::SetQuoteRoundTrip>()));
    // The return fields exist only while the box is ticked, which the form holds as the text "1".
    if (round_trip)
        body.push_back(field_line(quotes_input(app, "Date retour", "JJ/MM/AAAA", "return_date", p),
                                   quotes_input(app, "Départ retour", "17:00", "return_dep", p),
                                   quotes_input(app, "Arrivée retour", "HH:MM", "return_arr", p)));
    body.push_back(field_line(quotes_input(app, "Départ *", "Lyon", "from", p), quotes_input(app, "Destination *", "Annecy", "to", p)));
    // The category counts for two shares and the two inputs for one each, so it gets half of the
    // line's free width.
    body.push_back(field_line(wider(captioned_pick("Catégorie véhicule (barème)", categories, category,
                                                    [a](std::string c) { return app::resolve_quote_category(*a, c); }, p),
                                     2),
                               quotes_input(app, "Kilomètres (totaux)", "en km", "km", p), quotes_input(app, "TVA (%)", "10", "vat", p)));
    // Aligned at the bottom so that the button, which has no caption, stands level with the inputs
    // and not with their captions.
    body.push_back(row(quotes_input(app, "Voyageurs", "50", "passengers", p), quotes_input(app, "Véhicules", "1", "vehicles", p),
                       quotes_input(app, "Prix HT (€)", "montant HT en €", "price_ht", p),
                       secondary_button("Estimer", Message{app::EstimateQuote{}}, p))
                       .spacing(10)
                       .align_y(Alignment::End)
                       .width(Fill));
    body.push_back(quotes_input(app, "Notes", "Détails de prise en charge…", "notes", p));
    // `editing_id` goes with the save as it is: empty for a new quote, set for an existing one.
    Row actions = row(save_button("Enregistrer", write_press(app, app::SaveQuote{app.quote_form.editing_id}), p)).spacing(8);
    std::optional<Message> del;
    // These actions name the quote by its id, so they appear only once it has one. The PDF is
    // requested at once; creating the mission, invoicing and deleting first go through a
    // confirmation that carries the real message.
    if (f.editing_id) {
        const Uuid id = *f.editing_id;
        actions.push(secondary_button("PDF", Message{app::DownloadQuotePdf{id}}, p));
        actions.push(secondary_button(
            "Créer la mission",
            confirm_press(app, app::CreateMissionFromQuote{id}, [&](Message m) {
                return app::confirm_action("Créer la mission d'exploitation depuis ce devis ?",
                    "Un segment occasionnel (aller et retour le cas échéant) sera injecté au planning d'exploitation.",
                    "Créer la mission", std::move(m));
            }),
            p));
        actions.push(secondary_button(
            "Facturer",
            confirm_press(app, app::InvoiceQuote{id}, [&](Message m) {
                return app::confirm_action("Générer une facture depuis ce devis ?",
                    "Une facture brouillon sera créée pour le client à partir du montant et des lignes de ce devis.",
                    "Générer la facture", std::move(m));
            }),
            p));
        del = confirm_press(app, app::DeleteQuote{id}, [&](Message m) {
            return app::confirm_delete("Supprimer ce devis ?", "Cette fiche devis sera définitivement supprimée.", std::move(m));
        });
    }
    body.push_back(std::move(actions));
    // For a new quote `del` is still empty, so the card has no delete button.
    return form_card(f.editing_id ? "Devis occasionnel" : "Nouveau devis", std::move(del), std::move(body), p);
}

}  // namespace

// The returned view points into the constant table or at a literal, never into `stored`, so it
// stays valid after the argument is gone.
std::string_view quote_status_label(std::string_view stored) {
    for (const auto& s : kStatuses)
        if (same_ascii_nocase(s.code, stored)) return s.label;
    return "Brouillon";
}

Element quotes_screen_view(const app::App& app, const theme::UiPalette& p) {
    return master_detail(app, quote_list(app, p), quote_form(app, p), p);
}

}  // namespace melvora::views
