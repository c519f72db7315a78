/*
 * Builds the login screen as an element tree from the current `App` state, which it only reads;
 * what the user does leaves as `Message` values attached to the fields and buttons.
 * `login_screen_view` is the entry: it puts the static hero panel beside the login card, whose
 * sections each read the state they show. `login_in_progress` runs through most of the card: while
 * it is set, handlers are left off rather than elements removed, so the layout stays put. The
 * preset list and the two address helpers feed the server chips.
 */
#include "views/login/login_view.hpp"
#include "app/message/appearance.hpp"
#include "app/message/session.hpp"
#include "app/runtime/focus.hpp"

#include "settings/client_settings.hpp"
#include "theme/styles.hpp"
#include "ui/ui.hpp"
#include "version.hpp"
#include "views/chrome/title_bar.hpp"
#include "views/common/blocks.hpp"
#include "views/common/icons.hpp"

// Deployment values of the local presets; a build may set them on the compiler's command line.
#ifndef MELVORA_LAN_SERVER_NAME
#define MELVORA_LAN_SERVER_NAME "srv-melvora"
#endif
#ifndef MELVORA_LAN_SERVER_ADDRESS
#define MELVORA_LAN_SERVER_ADDRESS "192.168.1.50"
#endif
#ifndef MELVORA_LOCAL_SERVER_ADDRESS
// Also a bare host; unlike the network preset, this one shows in the chip's label too, followed by
// the port.
#define MELVORA_LOCAL_SERVER_ADDRESS "127.0.0.1"
#endif

namespace melvora::views {

using namespace melvora::ui;
using app::App;
using app::ConnectionTest;
using app::Message;
using theme::UiPalette;

namespace {

// Shared by both local presets. The colon is part of the value, so it is appended straight to a
// host.
constexpr std::string_view kLocalPort = ":5080";

// Text with a colour of its own, whatever surrounds it; `label` is the counterpart for text that
// follows its button's style.
Text sized(std::string content, float size, Color color) { return block_text(std::move(content), size, color); }

/// Text that takes its colour from the button around it.
Text label(std::string content, float size) { return ui::text(std::move(content)).size(size).line_height(1.3f); }

// The common look of the three inputs, without any handler. Callers add `on_input` and
// `on_submit`, and a field returned without them is how the server and user name are held fixed
// during a login.
TextInput login_field(std::string_view placeholder, std::string_view value, const UiPalette& p) {
    return text_field(placeholder, value).size(13).padding(Padding(10, 12)).style(theme::text_input_style(p));
}

Element caption(std::string_view s, const UiPalette& p) { return sized(std::string(s), 10, p.text_faint); }

// Depends on the palette and the version constant only, never on the `App` state, so nothing that
// happens during a login changes it.
Element hero_panel(const UiPalette& p) {
    Column brand = column(sized("Melvora", 26, p.text), sized("CLIENT NATIF · RENDU GPU", 10, p.accent)).spacing(2);
    Column top = column(row(brand_logo(44, p.accent, p.on_accent), std::move(brand)).spacing(14).align_y(Alignment::Center),
                        space(Shrink, Fixed(28)),
                        column(sized("Exploitation, offre & parc", 22, p.text),
                               sized("sur un seul poste ultra-rapide.", 22, p.text)),
                        space(Shrink, Fixed(12)),
                        sized("De la carte réseau au planning du jour, jusqu'à la prépaie et la facturation. "
                              "Un moteur natif à rendu matériel, une empreinte mémoire minimale et une "
                              "synchronisation en direct entre plusieurs postes.",
                              13, p.text_muted),
                        space(Shrink, Fixed(28)),
                        login_feature_row("map", "Carte réseau & Graphicage accélérés GPU", p),
                        login_feature_row("calendar", "Planning du jour temps réel & remplacements", p),
                        login_feature_row("activity", "Démarrage instantané · Faible consommation RAM", p))
                     .spacing(10)
                     .width(Fill);
    // The top part takes the free height and scrolls in a low window; the version line stays at
    // the bottom.
    Column col = column(scrollable_column(std::move(top), p).height(Fill),
                        sized("Melvora v" + std::string(kClientVersion) + " · Client natif · Compatible serveur Melvora",
                              11, p.text_faint))
                     .spacing(10)
                     .width(Fill)
                     .height(Fill);
    // Five parts of width here against seven in `login_panel`: a window 1200 wide gives 500 to the
    // hero and 700 to the card's side.
    return container(std::move(col))
        .padding(44)
        .width(FillPortion(5))
        .height(Fill)
        .style(theme::bar_style(p, p.surface));
}

// The middle button does two jobs: it shows the current scale as a percentage and, when pressed,
// resets it. The scale is read from the settings at each build, so the figure follows whatever the
// zoom messages change there.
Element zoom_group(const App& app, const UiPalette& p) {
    auto zoom_button = [&](Text text, Padding padding, Message m) {
        return button(std::move(text)).padding(padding).style(theme::ghost_button_style(p)).on_press(std::move(m));
    };
    return container(row(zoom_button(label("\u2212", 12), Padding(4, 7), Message{app::ZoomOut{}}),
                         zoom_button(label(zoom_percent_text(app.settings.uiScale), 11), Padding(4, 6),
                                     Message{app::ZoomReset{}}),
                         zoom_button(label("+", 12), Padding(4, 7), Message{app::ZoomIn{}}))
                         .spacing(2)
                         .align_y(Alignment::Center))
        .padding(Padding(1, 3))
        .style(theme::inset_panel_style(p));
}

// The icon shows the theme a press leads to, not the present one: a sun while dark, a moon while
// light.
Element theme_button(const UiPalette& p) {
    return button(icon(p.is_dark ? "sun" : "moon", 16, p.text_muted))
        .padding(8)
        .style(theme::ghost_button_style(p))
        .on_press(Message{app::ToggleTheme{}});
}

// The flexible space between the titles and the controls takes the spare width, which keeps zoom
// and theme at the card's right edge.
Element header(const App& app, const UiPalette& p) {
    return row(column(sized("Connexion", 22, p.text),
                      sized("Connectez-vous à votre serveur d'exploitation Melvora.", 12, p.text_muted))
                   .spacing(4),
               horizontal_space(), zoom_group(app, p), theme_button(p))
        .width(Fill)
        .align_y(Alignment::Center);
}

// Which chip is selected is not stored anywhere: it is worked out from the server text at each
// build. Typing a preset's address by hand therefore selects its chip, and editing it away
// deselects it.
Element preset_chips(const App& app, const UiPalette& p) {
    Row chips = row().spacing(6);
    for (const ServerPreset& preset : server_presets()) {
        Button chip = button(label(preset.label, 11))
                          .padding(Padding(5, 9))
                          .style(theme::toggle_button_style(p, preset_selected(app.server_url.get(), preset.address)));
        // The server stays as it is while a login to it runs.
        if (!app.login_in_progress) chip.on_press(Message{app::ServerPresetChosen{preset.address}});
        chips.push(std::move(chip));
    }
    // Labels longer than the card scroll sideways rather than wrap or overflow.
    return scrollable_row(std::move(chips), p).width(Fill);
}

// `hue` colours the icon and the text and is also handed to the pill style with `fill`, so a state
// is fully described by one pair of colours.
Element status_pill(std::string_view icon_name, std::string text, Color fill, Color hue) {
    return container(row(icon(icon_name, 13, hue), sized(std::move(text), 12, hue)).spacing(6).align_y(Alignment::Center))
        .padding(Padding(5, 10))
        .style(theme::pill_style(fill, hue));
}

// Shows the outcome of the last connection test, or a button that starts one. The two result pills
// have no press handler; from there a new test is started with Enter in the server field.
Element status_element(const App& app, const UiPalette& p) {
    const ConnectionTest& test = app.read(app.connection_test);
    switch (test.state) {
        case ConnectionTest::State::Online:
            return status_pill("check", "Serveur en ligne (" + test.text + ")", p.accent_soft, p.accent);
        case ConnectionTest::State::Failed:
            return status_pill("alert", test.text, p.danger_soft, p.danger);
        case ConnectionTest::State::Untested: break;
    }
    // Reached only for `Untested`, whose case breaks out of the switch while the other two return.
    return button(row(icon("refresh", 12, p.text_muted), sized("Tester la connexion", 12, p.text_muted))
                      .spacing(6)
                      .align_y(Alignment::Center))
        .padding(Padding(5, 10))
        .style(theme::ghost_button_style(p))
        .on_press(Message{app::TestConnection{}});
}

/// The server address, fixed while a login to it runs.
TextInput server_field(const App& app, const UiPalette& p) {
    // The default address is only the placeholder, seen when the text is empty; it is not written
    // into the state.
    TextInput field = login_field(kDefaultServerAddress, app.server_url.get(), p);
    if (app.login_in_progress) return field;
    return std::move(field)
        .on_input([](std::string s) { return Message{app::ServerUrlChanged{std::move(s)}}; })
        .on_submit(Message{app::TestConnection{}});
}

// The status sits in a row with a flexible space so that it keeps its natural width at the left
// instead of stretching across the card.
Element server_section(const App& app, const UiPalette& p) {
    return column(caption("SERVEUR", p), server_field(app, p), preset_chips(app, p),
                  row(status_element(app, p), horizontal_space()).width(Fill))
        .spacing(8)
        .width(Fill);
}

/// A credential field; Enter logs in, except while a login is already on its way.
Element credential_section(std::string_view title, TextInput field, const App& app, const UiPalette& p) {
    // Both branches are wrapped in `Element` to give the conditional one common type. As both
    // credentials pass through here, Enter logs in from either of them.
    Element input = app.login_in_progress ? Element(std::move(field))
                                          : Element(std::move(field).on_submit(Message{app::Login{}}));
    return column(caption(title, p), std::move(input)).spacing(5).width(Fill);
}

// Shown when the account is already in use elsewhere. The user may take the session over, if
// `can_takeover` allows it, or cancel; the takeover goes out as its own message, distinct from
// `Login`.
Element conflict_box(const App& app, const app::SessionConflictInfo& c, const UiPalette& p) {
    Column col = column(row(icon("shield", 16, p.warning), sized("Compte déjà connecté sur un autre appareil", 13, p.warning))
                            .spacing(8)
                            .align_y(Alignment::Center),
                        sized(c.message, 12, p.text))
                     .spacing(8)
                     .width(Fill);
    // The device name is optional; without it the box simply has one line less.
    if (c.active_device) col.push(sized("Poste actif : " + *c.active_device, 11, p.text_muted));
    Row actions = row().spacing(8);
    // Without this permission the only action left is "Annuler", so the row is never empty.
    if (c.can_takeover) {
        Button takeover = button(label("Déconnecter l'autre appareil et me connecter", 12))
                              .padding(Padding(8, 12))
                              .style(theme::primary_button_style(p));
        // Without a handler during a login, a second press cannot send another takeover. "Annuler"
        // keeps its handler throughout.
        if (!app.login_in_progress) takeover.on_press(Message{app::LoginTakeover{}});
        actions.push(std::move(takeover));
    }
    actions.push(button(label("Annuler", 12))
                     .padding(Padding(8, 12))
                     .style(theme::secondary_button_style(p))
                     .on_press(Message{app::CancelSessionConflict{}}));
    col.push(std::move(actions));
    return container(std::move(col)).padding(12).width(Fill).style(theme::notice_style(p.warning_soft, p.warning));
}

// The error text is shown as it stands in the state, with no rewording here.
Element error_box(const std::string& error, const UiPalette& p) {
    return container(row(icon("alert", 15, p.danger), sized(error, 12, p.danger)).spacing(8).align_y(Alignment::Center))
        .padding(Padding(10, 12))
        .width(Fill)
        .style(theme::notice_style(p.danger_soft, p.danger));
}

// The main way to log in. `Login` carries no data: the user name and password are not passed from
// the fields here.
Element main_button(const App& app, const UiPalette& p) {
    Button b = button(label(app.login_in_progress ? "Connexion en cours…" : "Se connecter à Melvora", 14)
                          .width(Fill)
                          .align_x(Alignment::Center))
                   .padding(Padding(11, 16))
                   .width(Fill)
                   .style(theme::primary_button_style(p));
    // Leaving the handler off while a login runs stops a double click from sending a second one
    // once the screen has been rebuilt; the changed label tells the user why.
    if (!app.login_in_progress) b.on_press(Message{app::Login{}});
    return b;
}

/// The user name, fixed while a login runs.
TextInput user_field(const App& app, const UiPalette& p) {
    // The id is set before the early return, so the field keeps the same identity whether or not
    // it accepts typing, and focus can be directed to it by name.
    TextInput field = login_field("prenom.nom", app.login_username, p).id(std::string(app::focus_ids::kLoginUsername));
    if (app.login_in_progress) return field;
    return std::move(field).on_input([](std::string s) { return Message{app::UsernameChanged{std::move(s)}}; });
}

// Stacks the sections from top to bottom in the order they are filled in: server, user name,
// password, then any notice and the main button. The card fills a narrow panel but stops growing
// at 480.
Element login_card(const App& app, const UiPalette& p) {
    Column col = column(header(app, p), space(Shrink, Fixed(12)), server_section(app, p), space(Shrink, Fixed(6)),
                        credential_section("IDENTIFIANT", user_field(app, p), app, p),
                        credential_section("MOT DE PASSE",
                                           login_field("••••••••••••", app.login_password, p)
                                               .id(std::string(app::focus_ids::kLoginPassword))
                                               .secure(true)
                                               .on_input([](std::string s) {
                                                   return Message{app::PasswordChanged{std::move(s)}};
                                               }),
                                           app, p))
                     .spacing(12)
                     .width(Fill);
    // At most one notice is shown, and a session conflict wins over an error: with both set, only
    // the conflict box appears, since it is the one offering a choice.
    if (app.session_conflict) {
        col.push(conflict_box(app, *app.session_conflict, p));
    } else if (app.login_error) {
        col.push(error_box(*app.login_error, p));
    }
    // Added after the notice, so a conflict or error appears between the password and the button
    // and pushes the button down.
    col.push(main_button(app, p));
    return container(std::move(col)).padding(28).width(Fill).max_width(480).style(theme::raised_card_style(p));
}

// The card is centred across the panel and lies, with its padding, inside the scroller, so in a
// low window the main button can still be reached. The page style is on the outer container and
// stays still while the card scrolls.
Element login_panel(const App& app, const UiPalette& p) {
    Column inner = column(container(login_card(app, p)).padding(24).width(Fill).align_x(Alignment::Center)).width(Fill);
    return container(scrollable_column(std::move(inner), p).height(Fill))
        .width(FillPortion(7))
        .height(Fill)
        .style(theme::page_style(p));
}

}  // namespace

const std::array<ServerPreset, 3>& server_presets() {
    static const std::array<ServerPreset, 3> presets = [] {
        const std::string lan = MELVORA_LAN_SERVER_ADDRESS;
        const std::string local = MELVORA_LOCAL_SERVER_ADDRESS;
        return std::array<ServerPreset, 3>{
            ServerPreset{"En ligne (" + std::string(address_host(kDefaultServerAddress)) + ")",
                         std::string(kDefaultServerAddress)},
            ServerPreset{"Réseau local (" + std::string(MELVORA_LAN_SERVER_NAME) + ")",
                         "http://" + lan + std::string(kLocalPort)},
            ServerPreset{"Poste local (" + local + std::string(kLocalPort) + ")",
                         "http://" + local + std::string(kLocalPort)},
        };
    }();
    return presets;
}

std::string_view address_host(std::string_view address) {
    // The scheme has to go first: its "://" holds both a ":" and a "/", at which the later steps
    // would cut. An address typed without a scheme passes unchanged.
    if (const std::size_t scheme = address.find("://"); scheme != std::string_view::npos) {
        address.remove_prefix(scheme + 3);
    }
    // Cut before looking for "@", which may also occur in a path: "host/a@b" would otherwise give
    // "b". With none of the three characters, the whole text is kept.
    address = address.substr(0, address.find_first_of("/?#"));
    if (const std::size_t at = address.rfind('@'); at != std::string_view::npos) address.remove_prefix(at + 1);
    // A bracketed IPv6 host has colons of its own, so it ends at "]" and keeps its brackets:
    // "[a::b]:8443" gives "[a::b]". If "]" is missing, `npos + 1` wraps to 0 and the result is
    // empty.
    if (!address.empty() && address.front() == '[') return address.substr(0, address.find(']') + 1);
    return address.substr(0, address.find(':'));
}

bool preset_selected(std::string_view server_url, std::string_view preset_address) {
    while (!server_url.empty() && server_url.back() == '/') server_url.remove_suffix(1);
    return server_url == preset_address;
}

Element login_feature_row(std::string_view icon_name, std::string_view text, const UiPalette& p) {
    return container(row(icon(icon_name, 16, p.accent), sized(std::string(text), 13, p.text))
                         .spacing(10)
                         .align_y(Alignment::Center))
        .padding(Padding(10, 14))
        .width(Fill)
        .style(theme::inset_panel_style(p));
}

// The order in the row is the order on screen, and both panels share the full window height.
Element login_screen_view(const App& app, const UiPalette& p) {
    return row(hero_panel(p), login_panel(app, p)).width(Fill).height(Fill);
}

}  // namespace melvora::views
