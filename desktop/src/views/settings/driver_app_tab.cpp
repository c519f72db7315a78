// "Appli conducteur": the functions opened to drivers and the drivers' portal accounts.
#include "views/settings/settings_screen.hpp"

#include <array>

#include "app/chrome/form_fields.hpp"
#include "app/message/confirmation.hpp"
#include "app/message/results.hpp"
#include "app/message/settings.hpp"
#include "theme/styles.hpp"
#include "views/common/blocks.hpp"
#include "views/common/write_button.hpp"
#include "views/records/record_form.hpp"

namespace melvora::views {

namespace {

using app::Message;

// One switch of the tab. The key travels in the toggle message while the member pointer reads the
// current state, so both must mean the same function: otherwise a box would show one setting and
// send the name of another. The two views refer to string literals, which live as long as the
// program.
struct Function {
    std::string_view label;
    std::string_view key;
    bool DriverAppSettings::*flag;
};

// The order here is the order on screen. The size is part of the type: a sixth entry does not
// compile until the 5 is raised, while a missing one leaves a zeroed entry whose null member
// pointer must not be dereferenced in switches().
constexpr std::array<Function, 5> kLeft{{
    {"Compteurs de travail et repos", "counters", &DriverAppSettings::counters},
    {"Demandes d'absence et congés", "leave_requests", &DriverAppSettings::leaveRequests},
    {"Solde de congés", "leave_balance", &DriverAppSettings::leaveBalance},
    {"Échanges et cessions entre collègues", "exchanges", &DriverAppSettings::exchanges},
    {"Déclaration de disponibilités", "availabilities", &DriverAppSettings::availabilities},
}};
// Must have as many entries as kLeft, since switches() accepts only arrays of this one type. To
// add a function, change the size in both tables and in that signature, and fill both columns.
constexpr std::array<Function, 5> kRight{{
    {"Signalement de retards et incidents", "incidents", &DriverAppSettings::incidents},
    {"Signalement de défauts véhicule", "vehicle_reports", &DriverAppSettings::vehicleReports},
    {"Contrôles départ/retour et plein", "vehicle_checks", &DriverAppSettings::vehicleChecks},
    {"Feuilles de route PDF", "road_sheet", &DriverAppSettings::roadSheet},
    {"Éléments de prépaie du mois", "payroll", &DriverAppSettings::payroll},
}};

/// Drivers listed at most; the heading counts them all.
constexpr std::size_t kShownDrivers = 100;

/// Disabled without `m` (its write in flight).
ui::Element driver_app_small_button(std::string label, float size, ui::Padding pad, ui::Button::StyleFn style, ui::Color fg,
                                    std::optional<Message> m) {
    // on_press_maybe takes the optional as it is, so callers can pass on the result of write_press
    // or confirm_press without testing it first.
    return ui::button(block_text(std::move(label), size, fg)).padding(pad).style(std::move(style)).on_press_maybe(std::move(m));
}

// Builds one column of check boxes from a table. The settings are only read: a click sends
// ToggleDriverAppFeature with the key of the function, and the box shows the new state once the
// settings passed in have changed.
ui::Element switches(const DriverAppSettings& s, const std::array<Function, 5>& column) {
    ui::Column c = ui::column().spacing(6).width(ui::Fill);
    // In s.*f.flag the member access binds first, so it reads s.*(f.flag): for the last entry of
    // kRight that is s.payroll. Label and key are copied into strings because the table holds
    // views.
    for (const Function& f : column)
        c.push(ui::checkbox(std::string(f.label), s.*f.flag)
                   .size(16)
                   .spacing(8)
                   .text_size(12)
                   .on_toggle(app::field_flag<app::ToggleDriverAppFeature>(std::string(f.key))));
    return c;
}

// The settings come in as their own argument because the caller has already picked which ones to
// show and checked that there are some. SaveDriverAppSettings carries no values, so its handler
// has to find the edited switches in the state.
ui::Element functions_block(const app::App& app, const DriverAppSettings& s, const UiPalette& p) {
    // The code is optional, so it is tested before being read; without one, a muted pill says that
    // the service is not configured.
    ui::Element code = s.varonquelleCode ? pill("Code Varonquelle : " + *s.varonquelleCode, p.accent_soft, p.accent)
                                         : pill("Varonquelle non configuré", p.surface_muted, p.text_faint);
    return ui::container(
               ui::column(ui::row(block_text("Fonctions ouvertes aux conducteurs (/conducteur/ & Varonquelle)", 14, p.text),
                                  ui::horizontal_space(),
                                  driver_app_small_button("Enregistrer", 12, ui::Padding(7, 14), theme::primary_button_style(p),
                                               p.on_accent, write_press(app, app::SaveDriverAppSettings{})))
                              .spacing(8)
                              .width(ui::Fill)
                              .align_y(ui::Alignment::Center),
                          std::move(code), ui::row(switches(s, kLeft), switches(s, kRight)).spacing(16).width(ui::Fill))
                   .spacing(8)
                   .width(ui::Fill))
        .padding(16)
        .width(ui::Fill)
        .style(theme::raised_card_style(p));
}

// The text and the colours are chosen separately: driver_account_state_label gives the words, the
// tests below the colours. A new state needs an entry in both, or it appears as "Inconnu" in the
// danger colours.
ui::Element state_pill(std::string_view state, const UiPalette& p) {
    const std::string label(driver_account_state_label(state));
    if (state == "None") return pill(label, p.surface_muted, p.text_faint);
    if (state == "Active") return pill(label, p.accent_soft, p.accent);
    if (state == "Temporary") return pill(label, p.warning_soft, p.warning);
    // Takes every state not named above. "Expired", for instance, gives "Provisoire expiré" in the
    // danger colours, and "Closed" gives "Compte fermé" in the same ones.
    return pill(label, p.danger_soft, p.danger);
}

// The head row is completed before it is moved into the column, and the account rows follow. The
// count in the heading is the size of the whole list, whatever number of rows is drawn: with 250
// accounts it says 250 above 100 rows.
ui::Element accounts_block(const app::App& app, const UiPalette& p) {
    ui::Row head = ui::row(block_text("Accès conducteurs (" + std::to_string(app.driver_accounts.size()) + " fiches)", 14, p.text),
                           ui::horizontal_space(),
                           driver_app_small_button("+ Créer les comptes manquants", 11, ui::Padding(6, 11), theme::primary_button_style(p),
                                        p.on_accent,
                                        confirm_press(app, app::CreateDriverAccounts{}, [&](Message m) {
                                            // The message that does the work is wrapped in the
                                            // question instead of being put on the button
                                            // directly, so the accounts are created only after the
                                            // user agrees.
                                            return app::confirm_action(
                                                "Créer les comptes portail conducteur manquants ?",
                                                "Un identifiant et un mot de passe temporaire seront générés pour chaque "
                                                "conducteur actif qui n'a pas encore de compte.",
                                                "Créer les comptes", std::move(m));
                                        })))
                       .spacing(8)
                       .width(ui::Fill)
                       .align_y(ui::Alignment::Center);
    // Offered only while there are credentials in the state. The number is that of the
    // credentials, not of the accounts: three new accounts among 80 drivers give "(3)".
    if (!app.driver_credentials.empty())
        head.push(driver_app_small_button("Fiches de bienvenue PDF (" + std::to_string(app.driver_credentials.size()) + ")", 11,
                               ui::Padding(6, 11), theme::secondary_button_style(p), p.text,
                               write_press(app, app::DownloadWelcomeSheets{})));
    // From here on head is moved from, so anything meant for the heading row must be pushed before
    // this line.
    ui::Column c = ui::column(std::move(head)).spacing(6).width(ui::Fill);
    for (std::size_t i = 0; i < app.driver_accounts.size() && i < kShownDrivers; ++i) {
        const DriverAccountDto& d = app.driver_accounts[i];
        // A driver without a username gets a dash, so the second line keeps the same shape for all
        // drivers.
        ui::Row r = ui::row(ui::column(block_text(d.fullName, 12, p.text),
                                       block_text("Matricule " + d.employeeNumber + " · Identifiant : " +
                                                      d.username.value_or("—"),
                                                  11, p.text_muted))
                                .spacing(2)
                                .width(ui::Fill),
                            state_pill(d.state, p))
                        .spacing(8)
                        .width(ui::Fill)
                        .align_y(ui::Alignment::Center);
        // Without a user id there is no account whose password could be reset, so the row ends
        // with its state pill. The message still names the driver by driverId; userId serves only
        // as the test.
        if (d.userId)
            r.push(driver_app_small_button("Réinit. MDP", 10, ui::Padding(4, 8), theme::secondary_button_style(p), p.text,
                                confirm_press(app, app::ResetDriverAccount{d.driverId}, [&](Message m) {
                                    // The driver's name is put in the question so that a click on
                                    // the wrong row can be noticed before the current password is
                                    // lost.
                                    return app::confirm_action(
                                        "Réinitialiser le mot de passe de " + d.fullName + " ?",
                                        "Le mot de passe actuel sera invalidé et remplacé par un nouveau mot de passe temporaire.",
                                        "Réinitialiser le MDP", std::move(m));
                                })));
        c.push(ui::container(std::move(r)).padding(ui::Padding(8, 12)).width(ui::Fill).style(theme::inset_panel_style(p)));
    }
    return ui::container(std::move(c)).padding(16).width(ui::Fill).style(theme::raised_card_style(p));
}

}  // namespace

ui::Element driver_app_tab_view(const app::App& app, const UiPalette& p) {
    ui::Column c = ui::column().spacing(12).width(ui::Fill);
    // When there are no settings to show, only the functions card is left out; the accounts below
    // are drawn either way. The value is held by the if statement for as long as functions_block
    // reads it.
    if (const auto shown = app::shown_driver_app_settings(app)) c.push(functions_block(app, *shown, p));
    c.push(accounts_block(app, p));
    return scrollable_column(std::move(c), p).height(ui::Fill);
}

}  // namespace melvora::views
