// "Général": the session and native client card, and the display card (zoom, compact mode,
// focus mode, shortcut help, panel reset).
#include "views/settings/settings_screen.hpp"

#include "api/api_client.hpp"
#include "app/message/appearance.hpp"
#include "app/message/session.hpp"
#include "theme/styles.hpp"
#include "updater/names.hpp"
#include "version.hpp"
#include "views/common/blocks.hpp"

namespace melvora::views {

namespace {

using app::Message;

// Takes a plain Message and uses on_press, so these buttons are enabled whenever they are drawn,
// unlike those built with on_press_maybe in the other tabs, which can be disabled.
ui::Element button_of(std::string label, float size, ui::Padding pad, ui::Button::StyleFn style, ui::Color fg,
                      Message m) {
    return ui::button(block_text(std::move(label), size, fg)).padding(pad).style(std::move(style)).on_press(std::move(m));
}

// The client version, system and architecture come from constants, but the names and numbers of
// the interface library and renderer are typed into the text: changing either library means
// editing this line too. The constants are wrapped in std::string so that they can be joined with
// +.
std::string version_line() {
    return "v" + std::string(kClientVersion) + " · Dear ImGui 1.86 · rendu GPU natif OpenGL 3 (" +
           std::string(updater::kSystemName) + " " + std::string(updater::kArchitectureName) + ")";
}

// The rows are pushed from top to bottom, and the update notice comes between the information
// lines and the buttons, so it moves the buttons down when it appears.
ui::Element session_card(const app::App& app, const UiPalette& p) {
    ui::Column c = ui::column().spacing(9).width(ui::Fill);
    c.push(block_text("Session & client natif", 15, p.text));
    c.push(info_row("Serveur connecté", app.server_url, p.accent, p));
    // The user is optional and must be tested before being read. Without one the row stays, with
    // an empty value, so the card keeps its layout.
    c.push(info_row("Utilisateur", app.user ? settings_user_line(*app.user) : std::string(), p.text, p));
    c.push(info_row("Version du logiciel", version_line(), p.info, p));
    // The device name is asked for each time the card is built, while the id is the one in the
    // settings, shortened by settings_device_line to its first twelve characters.
    c.push(info_row("Poste enregistré", settings_device_line(api::device_name(), app.settings.deviceId), p.text_muted, p));
    // The notice exists only while the state holds an offer. Its button sends ShowUpdateDialog and
    // nothing else, so pressing it opens the dialog rather than starting an installation from
    // here.
    if (app.update_offer) {
        c.push(ui::container(
                   ui::row(ui::column(block_text("Mise à jour disponible : v" + app.update_offer->version, 13, p.accent),
                                      block_text(app.update_offer->title, 11, p.text_muted))
                               .spacing(2)
                               .width(ui::Fill),
                           button_of("Voir & installer", 12, ui::Padding(6, 12), theme::primary_button_style(p),
                                     p.on_accent, Message{app::ShowUpdateDialog{}}))
                       .spacing(10)
                       .width(ui::Fill)
                       .align_y(ui::Alignment::Center))
                   .padding(ui::Padding(10, 12))
                   .width(ui::Fill)
                   .style(theme::notice_style(p.accent_soft, p.accent)));
    }
    const ui::Padding pad(8, 13);
    // The label names the theme the press leads to, not the current one: with a dark palette it
    // offers "Thème clair". ToggleTheme carries no target, so the label and the handler must agree
    // on what the other theme is.
    c.push(ui::row(button_of(p.is_dark ? "Thème clair (Albâtre)" : "Thème sombre (Obsidienne)", 12, pad,
                             theme::secondary_button_style(p), p.text, Message{app::ToggleTheme{}}),
                   button_of("Vérifier les mises à jour", 12, pad, theme::secondary_button_style(p), p.text,
                             Message{app::CheckForUpdates{}}),
                   button_of("Se déconnecter", 12, pad, theme::danger_button_style(p), p.danger, Message{app::Logout{}}))
               .spacing(8));
    return ui::container(std::move(c)).padding(18).width(ui::Fill).style(theme::raised_card_style(p));
}

ui::Element display_card(const app::App& app, const UiPalette& p) {
    // Read once, so the pill with the current zoom and the highlighted preset below are worked out
    // from the same value.
    const float scale = app.settings.uiScale;
    ui::Column c = ui::column().spacing(10).width(ui::Fill);
    c.push(ui::row(block_text("Affichage, zoom & souplesse des panneaux", 15, p.text), ui::horizontal_space(),
                   pill("Zoom actuel : " + std::to_string(zoom_percent(scale)) + "%", p.info_soft, p.info))
               .width(ui::Fill)
               .align_y(ui::Alignment::Center));
    c.push(block_text("Ajustez l'échelle globale de l'interface (Ctrl + / Ctrl − / Ctrl 0) et glissez les poignées "
                      "verticales entre les panneaux pour élargir ou réduire chaque volet (double-clic pour "
                      "réinitialiser).",
                      11, p.text_muted)
               .width(ui::Fill));
    ui::Row strip = ui::row().spacing(6).align_y(ui::Alignment::Center);
    // ZoomOut here and ZoomIn at the end of the strip carry no amount, so the size of a step and
    // its limits are not set in this view. The preset buttons between them send an exact scale
    // instead.
    strip.push(button_of("−", 13, ui::Padding(5, 10), theme::secondary_button_style(p), p.text, Message{app::ZoomOut{}}));
    // The label and the message come from the same preset, so a preset of 1.25 reads "125%" and
    // sends 1.25. The highlight allows a small difference from the current scale; at a zoom far
    // enough from all the presets, no button is lit.
    for (float preset : kZoomPresets) {
        const bool chosen = zoom_preset_chosen(scale, preset);
        strip.push(button_of(std::to_string(zoom_percent(preset)) + "%", 11, ui::Padding(5, 9),
                             theme::toggle_button_style(p, chosen), chosen ? p.accent : p.text_muted,
                             Message{app::SetUiScale{preset}}));
    }
    strip.push(button_of("+", 13, ui::Padding(5, 10), theme::secondary_button_style(p), p.text, Message{app::ZoomIn{}}));
    // The strip goes in a scrollable row, so the buttons can still be reached when the card is
    // narrower than all of them together.
    c.push(scrollable_row(std::move(strip), p).width(ui::Fill));
    const ui::Padding small(6, 11);
    // The buttons go under the check box, at the end, when the card cannot hold them beside it.
    ui::Element buttons =
        ui::container(ui::wrap_row(button_of(app.focus_mode ? "Quitter le mode Focus" : "Mode Focus (Ctrl+Shift+F)", 11,
                                             small, theme::secondary_button_style(p), p.text,
                                             Message{app::ToggleFocusMode{}}),
                                   button_of("Raccourcis clavier (F1)", 11, small, theme::secondary_button_style(p), p.text,
                                             Message{app::ToggleShortcutHelp{}}),
                                   button_of("Réinitialiser les panneaux", 11, small, theme::secondary_button_style(p),
                                             p.text, Message{app::ResetPanels{}}))
                          .spacing(8)
                          .line_spacing(8)
                          .width(ui::Shrink)
                          .wrapped_align_x(ui::Alignment::End))
            .width(ui::Fill)
            .align_x(ui::Alignment::End);
    // The box shows app.settings.compactMode, and the handler ignores the bool it receives because
    // ToggleCompactMode carries no value. The message means "switch over", so sending it twice
    // would bring back the first state.
    c.push(ui::wrap_row(ui::checkbox("Mode compact (listes et barres plus denses)", app.settings.compactMode)
                            .size(15)
                            .spacing(8)
                            .text_size(12)
                            .on_toggle([](bool) { return Message{app::ToggleCompactMode{}}; }),
                        std::move(buttons))
               .spacing(8)
               .line_spacing(10)
               .align_y(ui::Alignment::Center)
               .wrapped_align_x(ui::Alignment::End));
    return ui::container(std::move(c)).padding(18).width(ui::Fill).style(theme::raised_card_style(p));
}

}  // namespace

// Both cards share one scrollable column, so in a low window they scroll together.
ui::Element general_settings_tab_view(const app::App& app, const UiPalette& p) {
    return scrollable_column(ui::column(session_card(app, p), display_card(app, p)).spacing(12).width(ui::Fill), p)
        .height(ui::Fill);
}

}  // namespace melvora::views
