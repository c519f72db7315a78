#pragma once
/// The "Paramètres" screen: its tab bar and seven tabs (general, establishments, vehicle
/// categories, accounts, drivers' app, audit log, own password), and the texts they show.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"
#include "util/dates.hpp"

namespace melvora::views {

using theme::UiPalette;

/// The whole screen: the tab bar above the chosen tab.
[[nodiscard]] ui::Element settings_screen_view(const app::App& app, const UiPalette& p);
/// One tab button; the chosen one (`index == chosen`) has the raised, accent look.
[[nodiscard]] ui::Element settings_tab_button(std::string_view label, std::uint8_t index, std::uint8_t chosen,
                                              const UiPalette& p);

[[nodiscard]] ui::Element general_settings_tab_view(const app::App& app, const UiPalette& p);
[[nodiscard]] ui::Element establishments_tab_view(const app::App& app, const UiPalette& p);
[[nodiscard]] ui::Element vehicle_categories_tab_view(const app::App& app, const UiPalette& p);
[[nodiscard]] ui::Element accounts_tab_view(const app::App& app, const UiPalette& p);
[[nodiscard]] ui::Element driver_app_tab_view(const app::App& app, const UiPalette& p);
[[nodiscard]] ui::Element audit_log_tab_view(const app::App& app, const UiPalette& p);
[[nodiscard]] ui::Element password_tab_view(const app::App& app, const UiPalette& p);

/// The tab labels in tab order.
inline constexpr std::array<std::string_view, 7> kSettingsTabLabels{
    "Général", "Établissements", "Catégories véh.", "Comptes", "Appli conducteur", "Journal d'audit", "Mot de passe"};

/// The zoom presets of the general tab, in their order.
inline constexpr std::array<float, 6> kZoomPresets{0.80f, 0.90f, 1.00f, 1.10f, 1.25f, 1.40f};

// Texts of the tabs.

/// "Administrateur", "Exploitation", "Démonstration", "Conducteur"; any other role (the case
/// counts) "Utilisateur".
[[nodiscard]] std::string_view user_role_label(std::string_view role);
/// `scale` × 100 rounded half away from zero; 0 for a value that is not a number.
[[nodiscard]] long zoom_percent(float scale);
/// Whether the preset is within 0.025 of the zoom.
[[nodiscard]] bool zoom_preset_chosen(float scale, float preset);
/// "{displayName} ({username} · {role label})".
[[nodiscard]] std::string settings_user_line(const UserDto& user);
/// "{device name} ({first 12 characters of the device id})".
[[nodiscard]] std::string settings_device_line(std::string_view device_name, std::string_view device_id);
/// "Création", "Modification", "Suppression"; "Action" otherwise.
[[nodiscard]] std::string_view audit_action_label(std::string_view action);
/// The French name of a record kind ("Vehicle" → "Véhicule"); exact comparison; "Fiche" otherwise.
[[nodiscard]] std::string_view audit_entity_label(std::string_view entity_type);
/// "14/03 23:30", in UTC as received; empty when absent.
[[nodiscard]] std::string audit_time_text(const std::optional<DateTime>& at);
/// The label of a driver's portal account state; "Inconnu" for a state not listed.
[[nodiscard]] std::string_view driver_account_state_label(std::string_view state);

}  // namespace melvora::views
