/*
 * Builds the invoice screen: totals by status, a toolbar for the billing month and a list whose
 * rows offer the actions that fit each invoice's status. Amounts are rounded line by line before
 * they are summed, and the same functions feed the rows, the confirmation texts and the totals, so
 * these agree. Buttons only carry messages; status changes, draft deletion and the monthly billing
 * run go through a confirmation first. The month shown comes from the app's shared period.
 */
#include "views/records/invoices_view.hpp"

#include <array>
#include <cmath>
#include <utility>

#include "app/message/confirmation.hpp"
#include "app/message/navigation.hpp"
#include "app/message/records.hpp"
#include "app/message/results.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/common/blocks.hpp"
#include "views/common/icons.hpp"
#include "views/records/record_form.hpp"

namespace melvora::views {

using namespace melvora::ui;
using app::Message;

namespace {

// Scales to cents, rounds halves away from zero and scales back. A quantity of 2.5 at 10.25 gives
// 25.625, then 2562.5 cents, rounded to 2563, hence 25.63.
double line_ht(const InvoiceLine& l) { return std::round(l.quantity * l.unitPriceExclTax * 100.0) / 100.0; }
// vatRate is a percentage, so the rounded HT times the rate is already in cents and a single
// division by 100 is enough. For 25.63 at 20, 512.6 rounds to 513, which gives 5.13.
double line_vat(const InvoiceLine& l) { return std::round(line_ht(l) * l.vatRate) / 100.0; }

// Falls back to the generic "Client" when the customer is not found in the loaded records, so the
// row can still be drawn.
std::string customer_name(const app::App& app, const Invoice& inv) {
    const Customer* c = app.customers.find(inv.customerId);
    return c != nullptr ? c->name : "Client";
}

// Drafts have no case of their own: they share the muted pair with any status not listed.
std::pair<Color, Color> invoices_status_colours(std::string_view s, const theme::UiPalette& p) {
    if (s == "Paid") return {p.accent_soft, p.accent};
    if (s == "Issued") return {p.info_soft, p.info};
    if (s == "Cancelled") return {p.danger_soft, p.danger};
    return {p.surface_muted, p.text_muted};
}

/// Disabled without `m` (its write in flight).
Element invoices_small(std::string label, std::optional<Message> m, Button::StyleFn style) {
    return button(ui::text(std::move(label)).size(11))
        .padding(Padding(5, 9))
        .style(std::move(style))
        .on_press_maybe(std::move(m));
}

/// `action_button`'s look, disabled without `m`.
Element invoices_action(std::string_view icon_name, std::string_view label, std::optional<Message> m, bool primary,
                        const theme::UiPalette& p) {
    // The icon and the label share this colour, which has to be readable on the background of the
    // style chosen below.
    const Color fg = primary ? p.on_accent : p.text;
    return button(row(icon(icon_name, 14, fg), block_text(std::string(label), 12, fg)).spacing(6).align_y(Alignment::Center))
        .on_press_maybe(std::move(m))
        .padding({7, 12, 7, 12})
        .style(primary ? theme::primary_button_style(p) : theme::secondary_button_style(p));
}

// Lays out one invoice as identity, amounts and actions. The status decides which buttons are
// added, so a new status needs a branch here or its row will offer the PDF alone.
Element invoice_row(const app::App& app, const Invoice& inv, const theme::UiPalette& p) {
    const auto [bg, fg] = invoices_status_colours(inv.status, p);
    // Formatted once so that the row and the confirmation dialogs quote exactly the same amount.
    const std::string ttc = text::format_euros(invoice_ttc(inv));
    // A missing date becomes empty text, leaving the "Émise" or "Échéance" caption with nothing
    // after it.
    auto opt_date = [](const std::optional<Date>& d) { return d ? text::format_date_dmy(*d) : std::string(); };
    Column left = column(row(ui::text(inv.number).size(13).color(p.accent), ui::text(customer_name(app, inv)).size(13).color(p.text),
                             pill(std::string(invoice_status_label(inv.status)), bg, fg))
                             .spacing(8)
                             .align_y(Alignment::Center),
                         ui::text("Émise " + opt_date(inv.issuedOn) + " · Échéance " + opt_date(inv.dueOn) + " · " +
                              inv.reference.value_or(""))
                             .size(11)
                             .color(p.text_muted))
                      .spacing(3)
                      .width(Fill);
    Column amounts = column(ui::text(ttc).size(14).color(p.text),
                            ui::text("HT " + text::format_euros(invoice_ht(inv))).size(11).color(p.text_muted))
                         .spacing(2)
                         .align_x(Alignment::End);
    Row actions = row().spacing(6).align_y(Alignment::Center);
    const Message pdf{app::DownloadInvoicePdf{inv.id}};
    // A draft can be issued or deleted. Deletion is offered in this branch only; once issued, an
    // invoice can be cancelled from its row but not removed.
    if (inv.status == "Draft") {
        actions.push(invoices_small("Émettre",
                           confirm_press(app, app::SetInvoiceStatus{"Issued", inv.id}, [&](Message m) {
                               return app::confirm_action(
                                   "Émettre la facture " + inv.number + " ?",
                                   "La facture " + inv.number + " (" + ttc +
                                   ") passera au statut « Émise » et ne pourra plus être supprimée comme brouillon.",
                                   "Émettre la facture", std::move(m));
                           }),
                           theme::primary_button_style(p)));
        actions.push(invoices_small("Suppr.",
                           confirm_press(app, app::DeleteInvoiceDraft{inv.id}, [&](Message m) {
                               return app::confirm_delete("Supprimer le brouillon " + inv.number + " ?",
                                   "Ce brouillon de facture sera définitivement supprimé.", std::move(m));
                           }),
                           theme::danger_button_style(p)));
    } else if (inv.status == "Issued") {
        actions.push(invoices_small("Marquer payée",
                           confirm_press(app, app::SetInvoiceStatus{"Paid", inv.id}, [&](Message m) {
                               return app::confirm_action("Marquer la facture " + inv.number + " comme payée ?",
                                   "Le règlement de " + ttc + " TTC sera comptabilisé comme encaissé.",
                                   "Confirmer le paiement", std::move(m));
                           }),
                           theme::primary_button_style(p)));
        // The reminder changes no status in this message and uses write_press directly, so no
        // confirmation text is supplied for it.
        actions.push(invoices_small("Relance PDF", write_press(app, app::SendInvoiceReminder{inv.id}),
                                    theme::secondary_button_style(p)));
        // Cancelling is a status change, not a deletion, but it borrows the deletion dialog and
        // the danger style because its text announces an irreversible step.
        actions.push(invoices_small("Annuler",
                           confirm_press(app, app::SetInvoiceStatus{"Cancelled", inv.id}, [&](Message m) {
                               return app::confirm_delete("Annuler la facture " + inv.number + " ?",
                                   "La facture passera au statut « Annulée » (irréversible en comptabilité).", std::move(m));
                           }),
                           theme::danger_button_style(p)));
    }
    // Added outside the branches, so it is the one action that paid and cancelled invoices keep.
    // The message is always present, so this button is never disabled.
    actions.push(invoices_small("PDF", pdf, theme::secondary_button_style(p)));
    // The actions take one width on every row, so the amounts line up.
    Element action_column = container(std::move(actions)).width(Fixed(330)).align_x(Alignment::End);
    // On a narrow list the actions go under, at the end of the row.
    return container(wrap_row(std::move(left), std::move(amounts), std::move(action_column))
                         .spacing(14)
                         .line_spacing(8)
                         .align_y(Alignment::Center)
                         .wrapped_align_x(Alignment::End))
        .padding(Padding(10, 12))
        .width(Fill)
        .style(theme::inset_panel_style(p));
}

}  // namespace

// Rounding comes before the sum, so the total equals what a reader gets by adding the printed
// lines. Two lines of 25.625 give 25.63 + 25.63 = 51.26, where rounding only the final sum would
// give 51.25. An invoice without lines gives 0.
double invoice_ht(const Invoice& invoice) {
    double sum = 0;
    for (const auto& l : invoice.lines) sum += line_ht(l);
    return sum;
}

// VAT is rounded per line as well. Two lines of 25.63 HT at 20 % give 2 × (25.63 + 5.13) = 61.52,
// whereas taxing the 51.26 total once would give 61.51. Keep one method everywhere, or the row,
// the dialogs and the totals could differ by cents.
double invoice_ttc(const Invoice& invoice) {
    double sum = 0;
    for (const auto& l : invoice.lines) sum += line_ht(l) + line_vat(l);
    return sum;
}

std::string_view invoice_status_label(std::string_view stored) {
    if (same_ascii_nocase(stored, "Issued")) return "Émise";
    if (same_ascii_nocase(stored, "Paid")) return "Payée";
    if (same_ascii_nocase(stored, "Cancelled")) return "Annulée";
    return "Brouillon";
}

std::string month_label(std::int32_t year, std::uint32_t month) {
    static constexpr std::array<std::string_view, 12> names{"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                                                            "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};
    // The range test must come before the indexing: month is unsigned, so month - 1 for 0 would
    // wrap to a huge index.
    const std::string name = month >= 1 && month <= 12 ? std::string(names[month - 1]) : std::string("?");
    return name + " " + std::to_string(year);
}

// The totals are recomputed from all loaded invoices each time the view is built, over the same
// collection that the list below shows.
Element invoices_screen_view(const app::App& app, const theme::UiPalette& p) {
    double pending = 0, paid = 0;
    int drafts = 0;
    for (const auto& inv : app.invoices) {
        // Only issued and paid invoices add to an amount. Drafts are merely counted, and cancelled
        // ones enter none of the three figures.
        if (inv.status == "Issued") pending += invoice_ttc(inv);
        if (inv.status == "Paid") paid += invoice_ttc(inv);
        if (inv.status == "Draft") ++drafts;
    }
    Row kpis = row(kpi_card("En attente (TTC)", text::format_euros(pending), "Factures émises non réglées", p.warning,
                            "receipt", p),
                   kpi_card("Encaissé (TTC)", text::format_euros(paid), "Factures marquées payées", p.accent, "check", p),
                   kpi_card("Brouillons", std::to_string(drafts), "Prêtes à vérifier et émettre", p.info, "file-text", p))
                   .spacing(12)
                   .width(Fill);
    // Used by both the toolbar and the billing dialog, so the user confirms the month that is on
    // display.
    const std::string period = month_label(app.period_year, app.period_month);
    Row toolbar =
        row(button(ui::text("◀").size(12)).padding(Padding(4, 8)).style(theme::ghost_button_style(p)).on_press(Message{app::PreviousMonth{}}),
            ui::text(period).size(13).color(p.text),
            button(ui::text("▶").size(12)).padding(Padding(4, 8)).style(theme::ghost_button_style(p)).on_press(Message{app::NextMonth{}}),
            horizontal_space(),
            invoices_action("plus", "Facturer les réguliers du mois",
                          confirm_press(app, app::RunRegularBilling{}, [&](Message m) {
                              // RunRegularBilling is built without a month of its own, so this
                              // text is where the user sees which period is concerned.
                              return app::confirm_action(
                                  "Générer les factures régulières de " + period + " ?",
                                  "Les contrats réguliers actifs sur ce mois seront facturés en brouillon selon leur forfait ou services réalisés.",
                                  "Lancer la facturation", std::move(m));
                          }),
                          true, p),
            action_button("file-text", "Journal des ventes CSV", Message{app::ExportSalesJournal{}}, false, p))
            .spacing(8)
            .align_y(Alignment::Center)
            .width(Fill);
    // Rows are built by index on demand, so the builder reads app through a pointer and copies the
    // palette instead of borrowing locals of this function. The key comes from the invoice id, not
    // the index, so a row keeps its identity when the order changes.
    Element rows = lazy_list(app.invoices.size(), std::nullopt,
                             [a = &app](std::size_t i) { return ui::RowKey(a->invoices[i].id.bytes); },
                             [a = &app, p](std::size_t i) { return invoice_row(*a, a->invoices[i], p); })
                       .spacing(8)
                       .width(Fill);
    // The totals and the toolbar keep their own height while the list takes what remains and
    // scrolls inside its card.
    return column(std::move(kpis),
                  container(std::move(toolbar)).padding(Padding(10, 14)).width(Fill).style(theme::raised_card_style(p)),
                  container(scrollable_column(std::move(rows), p).width(Fill).height(Fill))
                      .padding(12)
                      .width(Fill)
                      .height(Fill)
                      .style(theme::raised_card_style(p)))
        .spacing(12)
        .padding(14)
        .width(Fill)
        .height(Fill);
}

}  // namespace melvora::views
