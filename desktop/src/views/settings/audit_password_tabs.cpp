// "Journal d'audit" (the server's log of changes, times in UTC) and "Mot de passe" (one's own).
#include "views/settings/settings_screen.hpp"

#include "app/message/settings.hpp"
#include "theme/styles.hpp"
#include "views/common/blocks.hpp"
#include "views/common/write_button.hpp"
#include "views/settings/settings_parts.hpp"

namespace melvora::views {

namespace {

using app::Message;

/// Entries drawn at most.
constexpr std::size_t kShownEntries = 120;

}  // namespace

// Typing sends AuditFilterChanged with the new text; Enter and the "Rechercher" button both send
// LoadAuditLog. The rows below come from app.audit_entries as it stands and are not tested against
// the filter text here, so typing alone leaves them as they are until the entries themselves
// change.
ui::Element audit_log_tab_view(const app::App& app, const UiPalette& p) {
    ui::Element search =
        ui::row(text_field("Filtrer le journal (utilisateur, entité, sujet…)", app.audit_filter)
                    .size(12)
                    .padding(ui::Padding(7, 10))
                    .style(theme::text_input_style(p))
                    .on_input([](std::string s) { return Message{app::AuditFilterChanged{std::move(s)}}; })
                    .on_submit(Message{app::LoadAuditLog{}}),
                ui::button(block_text("Rechercher", 12, p.on_accent))
                    .padding(ui::Padding(7, 14))
                    .style(theme::primary_button_style(p))
                    .on_press(Message{app::LoadAuditLog{}}))
            .spacing(8)
            .width(ui::Fill)
            .align_y(ui::Alignment::Center);
    // The column titles go in as the first child of the same column as the entries, so with an
    // empty log the titles are still drawn, with nothing under them.
    ui::Column rows = ui::column().spacing(6).width(ui::Fill);
    // The times are the server's, in UTC: the title says so.
    rows.push(table_header_row({{"Date (UTC)", ui::Fixed(85)}, {"Action", ui::Fixed(104)}, {"Détail", ui::Fill}}, p));
    // Both conditions are needed: the first stops at the end of a short log, the second at the
    // cap. With 300 entries, indexes 0 to 119 are drawn; with 7, all seven are. The entries keep
    // the order they have in app.audit_entries.
    for (std::size_t i = 0; i < app.audit_entries.size() && i < kShownEntries; ++i) {
        const AuditEntryDto& e = app.audit_entries[i];
        // Both branches are spelled out as ui::Element so that the conditional has one type. An
        // entry without changes gets an empty text, which keeps every entry a two-line column.
        ui::Element detail = e.changes ? ui::Element(block_text(*e.changes, 11, p.text_muted))
                                       : ui::Element(block_text("", 10, p.text_muted));
        // The widths 85 and 104 repeat those of the header row above. Change them in both places,
        // or the titles no longer stand over their columns.
        rows.push(
            ui::container(
                ui::row(block_text(audit_time_text(e.at), 11, p.text_faint).width(ui::Fixed(85)),
                        ui::container(pill(std::string(audit_action_label(e.action)), p.surface_muted, p.accent))
                            .width(ui::Fixed(104)),
                        ui::column(block_text(e.user + " · " + e.subject + " (" +
                                                  std::string(audit_entity_label(e.entityType)) + ")",
                                              12, p.text),
                                   std::move(detail))
                            .spacing(2)
                            .width(ui::Fill))
                    .spacing(10)
                    .width(ui::Fill)
                    .align_y(ui::Alignment::Center))
                .padding(ui::Padding(8, 12))
                .width(ui::Fill)
                .style(theme::inset_panel_style(p)));
    }
    // The search line stays outside the scrollable column, so it remains in place while the titles
    // and entries scroll.
    return ui::column(std::move(search), scrollable_column(std::move(rows), p).height(ui::Fill))
        .spacing(10)
        .width(ui::Fill)
        .height(ui::Fill);
}

// The three inputs are drawn from app.password_form under the keys "current", "new" and "confirm",
// and each edit goes out as its own message carrying the whole new text. The view keeps no copy of
// what is typed.
ui::Element password_tab_view(const app::App& app, const UiPalette& p) {
    // ChangePassword is sent without the texts, so whatever handles it has to take them from
    // state. The keys read here must match those under which the three messages are stored, or a
    // field would not show what was typed.
    const app::Form& f = app.password_form;
    return ui::container(
               ui::column(block_text("Changer mon mot de passe", 15, p.text),
                          settings_field("Mot de passe actuel", "••••••••", f.get("current"),
                                         [](std::string s) { return Message{app::CurrentPasswordChanged{std::move(s)}}; }, p,
                                         true),
                          settings_field("Nouveau mot de passe", "••••••••", f.get("new"),
                                         [](std::string s) { return Message{app::NewPasswordChanged{std::move(s)}}; }, p,
                                         true),
                          settings_field("Confirmer le nouveau mot de passe", "••••••••", f.get("confirm"),
                                         [](std::string s) { return Message{app::ConfirmPasswordChanged{std::move(s)}}; },
                                         p, true),
                          ui::button(block_text("Mettre à jour le mot de passe", 12, p.on_accent))
                              .padding(ui::Padding(8, 14))
                              .style(theme::primary_button_style(p))
                              .on_press_maybe(write_press(app, app::ChangePassword{})))
                   .spacing(12)
                   .width(ui::Fill))
        .padding(20)
        .width(ui::Fixed(420))
        .style(theme::raised_card_style(p));
}

}  // namespace melvora::views
