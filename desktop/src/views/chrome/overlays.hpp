#pragma once
/// Floating layers of the frame: the toast stack, the confirmation dialog and the keyboard
/// shortcut help.

#include "app/state/app.hpp"
#include "theme/palette.hpp"
#include "ui/ui.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace melvora::views {

/// The help's table: keys, then what they do.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kShortcutRows{{
    {"Ctrl + + / Ctrl + \u2212", "Agrandir ou réduire le zoom global de l'interface"},
    {"Ctrl + 0", "Réinitialiser le zoom à 100 %"},
    {"Ctrl + Shift + F", "Mode Focus (masquer la barre latérale)"},
    {"Ctrl + K", "Ouvrir la palette de commandes et recherche globale"},
    {"Ctrl + ← / Ctrl + →", "Jour précédent / Jour suivant"},
    {"F5", "Actualiser les données de l'écran actif"},
    {"Ctrl + Z", "Annuler la dernière opération (Graphicage)"},
    {"Ctrl + Molette", "Zoomer horizontalement (Planning, Graphicage, Voitures, Habillage)"},
    {"Glisser bord de panneau", "Élargir ou réduire librement chaque panneau (double-clic = défaut)"},
    {"F1 / Échap", "Afficher ou fermer l'aide / fermer un dialogue"},
}};

/// Strong and soft colours of a toast kind.
[[nodiscard]] std::pair<ui::Color, ui::Color> toast_colors(app::ToastKind kind, const theme::UiPalette& p);

/// The toasts, oldest at the top, in the bottom-right corner of a layer filling the window.
/// `aside`: the width at the window's right edge the toasts leave free (a side panel's).
/// `aside` keeps a panel on the right clear, `lift` a bar at the foot of the screen.
[[nodiscard]] ui::Element toast_stack(const app::App& app, const theme::UiPalette& p, float aside = 0, float lift = 0);
/// The height the day's conflicts bar takes at the foot of the planning board, its margin included.
inline constexpr float kConflictsBarRoom = 56;

/// The modal confirmation, centred over a backdrop covering everything else.
[[nodiscard]] ui::Element confirmation_dialog(const app::PendingConfirmation& c, const theme::UiPalette& p);

/// The keyboard shortcut help.
[[nodiscard]] ui::Element shortcut_help(const theme::UiPalette& p);

}  // namespace melvora::views
