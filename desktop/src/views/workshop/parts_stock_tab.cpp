// "Pièces & Stock": the searchable list of spare parts beside the form of one part, with the
// quick stock movements of a saved part.
#include <cstdio>

#include "app/chrome/form_fields.hpp"
#include "app/message/confirmation.hpp"
#include "app/message/results.hpp"
#include "app/message/workshop.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/chrome/master_list.hpp"
#include "views/common/blocks.hpp"
#include "views/common/write_button.hpp"
#include "views/records/record_form.hpp"
#include "views/workshop/workshop_screen.hpp"

namespace melvora::views {

using namespace melvora::ui;
using app::Message;

namespace {

// snprintf gets the buffer's size, so a very large value is cut short instead of overrunning the
// 64 bytes, and the text is terminated either way. 12.34 gives "12.3" and 12 gives "12.0"; the
// decimal mark follows the C locale.
std::string parts_stock_one_decimal(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

Element part_row(const app::App& app, const Part& part, const UiPalette& p) {
    Column left = column(row(block_text(part.reference, 12, p.accent), block_text(part.name, 13, p.text))
                             .spacing(8)
                             .align_y(Alignment::Center),
                         block_text(part_second_line(part), 11, p.text_muted))
                      .spacing(3)
                      .width(Fill);
    // Worked out once because the pill's background and its text colour must change together.
    const bool low = part_is_low(part);
    Row r = row(std::move(left), pill(parts_stock_one_decimal(part.stock) + " " + part.unit, low ? p.danger_soft : p.accent_soft,
                                      low ? p.danger : p.accent))
                .spacing(10)
                .align_y(Alignment::Center)
                .width(Fill);
    // Only the part open in the form is highlighted; an empty editing_id, as for a new part,
    // matches no row.
    return button(std::move(r))
        .padding(Padding(10, 12))
        .width(Fill)
        .style(theme::list_row_style(p, app.part_form.editing_id == part.id))
        .on_press(Message{app::SelectPart{part.id}});
}

Element part_list(const app::App& app, const UiPalette& p) {
    const std::string needle = search_needle(app);
    // A part is kept when either its name or its reference matches the search. The filter refers
    // to the local `needle`, so it may run only during this call; the row builder takes a pointer
    // to the app and a copy of the palette and can be run later.
    Element rows = lazy_record_rows(
        app.parts,
        [&](const Part& part) { return matches(needle, part.name) || matches(needle, part.reference); },
        [a = &app, p](const Part& part) { return part_row(*a, part, p); });
    // SelectPart without an id starts a new part, where a row's SelectPart carries the id to open.
    return master_list_header("Filtrer une pièce ou référence…", app.list_search, Message{app::SelectPart{}},
                              "Nouvelle pièce", std::move(rows), p);
}

// `key` names the field in the PartFieldChanged message that all inputs of this form share,
// including the quantity of the quick movements, so it must be distinct for each input.
Element parts_stock_input(std::string_view caption, std::string_view placeholder, const std::string& value, std::string key,
              const UiPalette& p) {
    return column(field_label(caption, p),
                  text_field(placeholder, value)
                      .size(13)
                      .padding(Padding(8, 10))
                      .style(theme::text_input_style(p))
                      .on_input(app::field_text<app::PartFieldChanged>(std::move(key))))
        .spacing(4)
        .width(Fill);
}

/// A stock movement: waits (no `press`) while one is in flight.
Element movement_button(std::string label, std::optional<Message> press, const UiPalette& p) {
    // Decides the label's look, while `press` itself, moved into the button below, decides whether
    // it reacts. Both come from the same optional, so a button that looks inactive is inactive.
    const bool pressable = press.has_value();
    return button(press_label(std::move(label), 11, p.text, pressable))
        .on_press_maybe(std::move(press))
        .padding(Padding(8, 12))
        .style(theme::secondary_button_style(p));
}

// Shows the text held in app.part_form, numbers included, so a half-typed amount is kept as it is
// between rebuilds. editing_id separates a saved part from a new one: it governs the title, the
// delete action and the stock movements.
Element part_form(const app::App& app, const UiPalette& p) {
    const app::PartForm& f = app.part_form;
    std::vector<Element> body;
    body.push_back(field_line(parts_stock_input("Référence *", "FLT-HUILE-01", f.reference, "reference", p),
                              parts_stock_input("Désignation *", "Filtre à huile Euro 6", f.name, "name", p),
                              parts_stock_input("Unité", "u / L", f.unit, "unit", p)));
    body.push_back(field_line(parts_stock_input("Stock actuel", "quantité", f.stock, "stock", p),
                              parts_stock_input("Seuil alerte", "facultatif", f.min_stock, "min_stock", p),
                              parts_stock_input("Coût unitaire (€ HT)", "facultatif", f.unit_cost, "unit_cost", p)));
    body.push_back(field_line(parts_stock_input("Emplacement magasin", "Allée B · Étagère 2", f.location, "location", p),
                              parts_stock_input("Fournisseur", "Iveco Parts", f.supplier, "supplier", p)));
    // write_held is asked about the same SavePart that the button sends, so the two editing_id
    // arguments must stay alike.
    body.push_back(save_button("Enregistrer la fiche pièce", Message{app::SavePart{app.part_form.editing_id}},
                               write_held(app, app::SavePart{app.part_form.editing_id}), p));
    // A movement message needs the id of a stored part, so this block is left out for a new part
    // until editing_id is set.
    if (f.editing_id) {
        const Uuid id = *f.editing_id;
        // The quantity is copied into both the question and the CountPartStock message when the
        // form is built, so the user confirms the very figure that is sent. ReceivePartStock below
        // carries only the id and asks for no confirmation.
        Message count{app::confirm_action(
            "Fixer le stock inventaire à " + f.receipt_qty + " ?",
            "Le stock actuel de cette pièce sera directement remplacé par la quantité saisie (ajustement d'inventaire).",
            "Valider l'inventaire", Message{app::CountPartStock{id, f.receipt_qty}})};
        body.push_back(block_text("MOUVEMENTS DE STOCK RAPIDES", 10, p.accent));
        // One quantity field serves both movements. The inventory button tests write_held itself
        // because its press is a confirmation wrapping the write, not the write that write_press
        // takes; when held it gets no message and cannot be pressed. Aligning to the end puts the
        // buttons level with the input and not with its caption.
        body.push_back(row(parts_stock_input("Quantité reçue / comptée", "quantité", f.receipt_qty, "receipt_qty", p),
                           movement_button("+ Réception livraison", write_press(app, app::ReceivePartStock{id}), p),
                           movement_button("Fixer inventaire",
                                           write_held(app, app::CountPartStock{id}) ? std::nullopt
                                                                                     : std::optional<Message>(std::move(count)),
                                           p))
                           .spacing(8)
                           .align_y(Alignment::End)
                           .width(Fill));
    }
    // Stays empty for a new part, which has nothing stored to delete; otherwise it asks first and
    // carries DeletePart inside the confirmation.
    std::optional<Message> del;
    if (f.editing_id)
        del = Message{app::confirm_delete("Supprimer cette pièce du stock ?",
                                          "Cette référence sera retirée définitivement de l'inventaire.",
                                          Message{app::DeletePart{*f.editing_id}})};
    return form_card(f.editing_id ? "Fiche pièce détachée" : "Nouvelle pièce en stock", std::move(del), std::move(body), p);
}

}  // namespace

// The threshold itself counts as low: with a minimum of 5, a stock of 5 is low and 5.5 is not. A
// part without a minimum is never low, even at zero stock.
bool part_is_low(const Part& part) { return part.minStock && *part.minStock >= part.stock; }

// A missing location or supplier shows a dash, but a missing unit cost is formatted as zero euros,
// so here it looks the same as a cost of 0.
std::string part_second_line(const Part& part) {
    return "Emplacement : " + part.location.value_or("—") + " · Fournisseur : " + part.supplier.value_or("—") +
           " · PUMP " + text::format_euros(part.unitCost.value_or(0.0));
}

// The highlighted row and the form both follow part_form.editing_id, so they show the same part.
Element parts_stock_tab_view(const app::App& app, const UiPalette& p) {
    return master_list_row(app.settings.masterListRatio, app.settings.masterListOpen, part_list(app, p),
                           part_form(app, p), p);
}

}  // namespace melvora::views
