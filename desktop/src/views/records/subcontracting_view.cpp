/*
 * Builds the subcontracting screen: a searchable partner list beside a form, with a monthly
 * statement under the form when there are totals. The list and the form share `editing_id`, which
 * highlights a row, titles the form and accompanies the save and delete messages. The statement is
 * independent of that selection: it shows one line per total, whichever partner is open. Nothing
 * here alters the state; user actions leave as messages.
 */
#include "views/records/subcontracting_view.hpp"

#include <cstdio>
#include <utility>

#include "app/chrome/form_fields.hpp"
#include "app/message/confirmation.hpp"
#include "app/message/day_planning.hpp"
#include "app/message/results.hpp"
#include "text/format.hpp"
#include "theme/styles.hpp"
#include "views/chrome/master_list.hpp"
#include "views/common/blocks.hpp"
#include "views/records/record_form.hpp"

namespace melvora::views {

using namespace melvora::ui;
using app::Message;

namespace {

Element partner_list(const app::App& app, const theme::UiPalette& p) {
    const std::string needle = search_needle(app);
    // The row builder keeps a pointer to the app and a copy of the palette, while the filter
    // refers to the local `needle` and must not be kept beyond this call.
    Element rows = lazy_record_rows(
        app.subcontractors, [&](const Subcontractor& s) { return matches(needle, s.name); },
        [a = &app, p](const Subcontractor& s) {
            // The second field is left blank: partners have no counterpart here to the employee
            // number shown for drivers.
            RecordRow r{s.name,
                        "",
                        "Licence : " + date_or_dash(s.licenceExpiry) + " · Assurance : " + date_or_dash(s.insuranceExpiry),
                        s.active ? "Actif" : "Inactif",
                        s.active ? p.accent_soft : p.surface_muted,
                        s.active ? p.accent : p.text_muted};
            return record_row(r, a->subcontractor_form.editing_id == s.id, Message{app::SelectSubcontractor{s.id}}, p);
        });
    // `SelectSubcontractor` without an id stands for a blank form, whereas the rows send the same
    // message with the partner's id.
    return master_list_header("Rechercher un sous-traitant…", app.list_search, Message{app::SelectSubcontractor{}},
                              "Nouveau sous-traitant", std::move(rows), p);
}

// Binds one text field to `SubcontractorFieldChanged`. The key says which field was typed into, so
// it has to agree with what the handler of that message expects.
Element subcontracting_input(std::string_view caption, std::string_view placeholder, const std::string& value, std::string key,
              const theme::UiPalette& p) {
    return captioned_input(caption, placeholder, value, app::field_text<app::SubcontractorFieldChanged>(std::move(key)), p);
}

// Lays out the month's title, then one panel per subcontractor with the number of services,
// purchase amount, margin and an order button. With no totals it would give the title alone, which
// is why `partner_form` checks for them first.
Element statement(const app::App& app, const theme::UiPalette& p) {
    const SubcontractingDto& st = app.read(app.subcontracting_statement);
    Column c = column(ui::text(statement_title(st.year, st.month)).size(10).line_height(1.3f).color(p.accent))
                   .spacing(6)
                   .width(Fill);
    for (const SubcontractTotalDto& t : st.totals) {
        // What does not fit beside the name goes under it, at the end of the line.
        WrapRow line = wrap_row(ui::text(t.subcontractor).size(12).color(p.text).width(Fill),
                       ui::text(std::to_string(t.services) + " serv.").size(11).color(p.text_muted),
                       ui::text("Achat " + text::format_euros(t.amount)).size(12).color(p.text),
                       pill("Marge " + text::format_euros(t.margin), p.accent_soft, p.accent),
                       button(ui::text("Bon de commande PDF").size(10).line_height(1.3f))
                           .padding(Padding(4, 8))
                           .style(theme::secondary_button_style(p))
                           .on_press(Message{app::DownloadSubcontractingOrder{t.subcontractorId}}))
                       .spacing(8)
                       .line_spacing(6)
                       .align_y(Alignment::Center)
                       .wrapped_align_x(Alignment::End);
        // The line is moved into its panel, so it must be complete before this point.
        c.push(container(std::move(line)).padding(Padding(8, 10)).width(Fill).style(theme::inset_panel_style(p)));
    }
    return c;
}

Element partner_form(const app::App& app, const theme::UiPalette& p) {
    const app::SubcontractorForm& f = app.subcontractor_form;
    std::vector<Element> body;
    body.push_back(subcontracting_input("Raison sociale *", "Autocars Partenaire", f.name, "name", p));
    body.push_back(field_line(subcontracting_input("Contact", "Responsable exploitation", f.contact_name, "contact_name", p),
                              subcontracting_input("Téléphone", "0X XX XX XX XX", f.phone, "phone", p),
                              subcontracting_input("E-mail", "exploitation@partenaire.fr", f.email, "email", p)));
    body.push_back(field_line(subcontracting_input("N° licence", "facultatif", f.licence, "licence", p),
                              subcontracting_input("Fin licence", "JJ/MM/AAAA", f.licence_expiry, "licence_expiry", p),
                              subcontracting_input("Fin assurance", "JJ/MM/AAAA", f.insurance_expiry, "insurance_expiry", p)));
    body.push_back(checkbox("Partenaire actif", f.active).size(16).text_size(12).on_toggle(app::wrap<app::SetSubcontractorActive>()));
    body.push_back(save_button("Enregistrer", write_press(app, app::SaveSubcontractor{app.subcontractor_form.editing_id}), p));
    // The spacer and the statement are added together, so a month without totals leaves no gap
    // below the save button.
    if (!app.read(app.subcontracting_statement).totals.empty()) {
        body.push_back(space(Shrink, Fixed(8)));
        body.push_back(statement(app, p));
    }
    std::optional<Message> del;
    // Deletion exists only for a stored partner. The callback receives the delete message and
    // returns the confirmation that carries it, so the deletion is not sent directly by the first
    // press.
    if (f.editing_id)
        del = confirm_press(app, app::DeleteSubcontractor{*f.editing_id}, [&](Message m) {
            return app::confirm_delete("Supprimer ce sous-traitant ?",
                "Cette action retirera définitivement ce transporteur partenaire.", std::move(m));
        });
    return form_card(f.editing_id ? "Fiche sous-traitant" : "Nouveau sous-traitant", std::move(del), std::move(body), p);
}

}  // namespace

// Zero-pads the month to two digits but leaves the year unpadded. The values are formatted as
// given, without a range check on the month.
std::string statement_title(std::int32_t year, std::int32_t month) {
    // 64 bytes hold any pair of 32-bit values: 23 bytes of UTF-8 text (the accented letter takes
    // two), up to 11 characters for each number, the slash and the final null make 47. A longer
    // title must be counted again, in bytes, or `snprintf` will cut it.
    char buf[64];
    std::snprintf(buf, sizeof buf, "RELEVÉ SOUS-TRAITANCE %02d/%d", static_cast<int>(month), static_cast<int>(year));
    return buf;
}

Element subcontracting_screen_view(const app::App& app, const theme::UiPalette& p) {
    return master_detail(app, partner_list(app, p), partner_form(app, p), p);
}

}  // namespace melvora::views
