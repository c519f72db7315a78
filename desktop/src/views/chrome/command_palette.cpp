/*
 * Gathers the screens, records and commands that match the typed query into one flat list and
 * draws it below a search field, in a card over the window. `palette_entries` does the matching on
 * plain data and gives each entry the message it will send; `entry_view` then turns an entry into
 * a button. The query itself lives in the application state: typing sends a message, and the list
 * is computed anew the next time the view is built.
 */
#include "views/chrome/command_palette.hpp"
#include "app/message/appearance.hpp"
#include "app/message/graph.hpp"
#include "app/message/map.hpp"
#include "app/message/navigation.hpp"
#include "app/message/records.hpp"
#include "app/message/session.hpp"

#include "api/endpoints/labels.hpp"
#include "app/runtime/focus.hpp"
#include "theme/styles.hpp"
#include "views/chrome/palette_match.hpp"
#include "views/common/blocks.hpp"
#include "views/common/icons.hpp"

#include <array>
#include <utility>

namespace melvora::views {

namespace {

using namespace melvora::ui;
using ui::text;  // not the namespace melvora::text
using app::Message;
using Kind = PaletteEntry::Kind;

// Counted separately for drivers, vehicles and lines, so at most 15 records are listed; screens
// and commands have no cap.
constexpr std::size_t kMaxRecords = 5;

// Holds a function that builds the message, not the message, so the table contains only pointers
// and views of string literals. Each listed entry gets a newly built message.
struct Command {
    std::string_view label;
    std::string_view hint;
    Message (*message)();
};

// Gives a message type without arguments the plain function signature that `Command::message`
// stores; `M` must be constructible from empty braces.
template <typename M>
Message make() {
    return Message{M{}};
}

// The count in the type must match the rows: a larger one would leave entries with a null
// `message`, which `palette_entries` could then call. Hints are shown and searched, but bind no
// key here.
const std::array<Command, 10> kCommands{{
    {"Changer de thème (Sombre / Clair)", "Apparence", make<app::ToggleTheme>},
    {"Zoom avant (+10 %)", "Ctrl++", make<app::ZoomIn>},
    {"Zoom arrière (\u221210 %)", "Ctrl+\u2212", make<app::ZoomOut>},
    {"Réinitialiser le zoom (100 %)", "Ctrl+0", make<app::ZoomReset>},
    {"Basculer le mode Focus (plein écran)", "Ctrl+Shift+F", make<app::ToggleFocusMode>},
    {"Réinitialiser les largeurs de panneaux", "Disposition", make<app::ResetPanels>},
    {"Vérifier les mises à jour du logiciel", "Mise à jour", make<app::CheckForUpdates>},
    {"Afficher les raccourcis clavier", "F1", make<app::ToggleShortcutHelp>},
    {"Bilan santé du réseau (/100)", "Carte réseau", make<app::LoadNetworkHealth>},
    {"Contrôle de cohérence 365 jours", "Graphicage", make<app::RunOfferAudit>},
}};

Text line_text(std::string s, float size, Color c) { return text(std::move(s)).size(size).color(c).line_height(1.3f); }

// Only screens have a second line of text. A new kind needs its own case, otherwise its icon and
// text stay default-constructed.
Element entry_view(const PaletteEntry& e, const theme::UiPalette& p) {
    Element icon_el;
    Element main;
    float hint_size = 11;
    Padding padding(8, 12);
    switch (e.kind) {
        case Kind::Screen:
            icon_el = icon(e.icon, 16, p.accent);
            main = column(line_text(e.text, 13, p.text), line_text(e.subtitle, 11, p.text_faint)).spacing(1);
            hint_size = 10;
            break;
        case Kind::Driver:
            icon_el = icon(e.icon, 15, p.info);
            main = line_text(e.text, 13, p.text);
            break;
        case Kind::Vehicle:
            icon_el = icon(e.icon, 15, p.warning);
            main = line_text(e.text, 13, p.text);
            break;
        case Kind::Line:
            icon_el = icon(e.icon, 15, p.accent);
            main = line_text(e.text, 13, p.text);
            break;
        case Kind::Command:
            icon_el = icon(e.icon, 15, p.info);
            main = line_text(e.text, 12, p.text);
            hint_size = 10;
            padding = Padding(7, 12);
            break;
    }
    // The flexible space pushes the hint to the right edge, whatever the length of the main text.
    return button(row(std::move(icon_el), std::move(main), horizontal_space(), line_text(e.hint, hint_size, p.text_faint))
                      .spacing(10)
                      .align_y(Alignment::Center)
                      .width(Fill))
        .width(Fill)
        .padding(padding)
        .style(theme::list_row_style(p, e.selected))
        .on_press(e.message);
}

}  // namespace

// Entries keep a fixed order of screens, drivers, vehicles, lines and commands; they are not
// ranked by how well they match. Texts are copied into the entries, so the result does not depend
// on the sources staying alive.
std::vector<PaletteEntry> palette_entries(const PaletteSources& s) {
    const std::string needle = palette_needle(s.query);
    auto matches = [&](std::string_view candidate) { return palette_matches(candidate, needle); };
    std::vector<PaletteEntry> out;

    for (app::Screen screen : app::all_screens()) {
        const std::string_view title = app::screen_title(screen);
        const std::string_view subtitle = app::screen_subtitle(screen);
        if (!matches(title) && !matches(subtitle)) continue;
        out.push_back({Kind::Screen, std::string(title), std::string(subtitle), "Écran",
                       std::string(app::screen_icon_name(screen)), Message{app::Navigate{screen}},
                       screen == s.current});
    }
    // Records are searched only once something is typed, so an empty query does not fill the
    // palette with the first drivers and vehicles.
    if (!needle.empty()) {
        std::size_t n = 0;
        for (const Driver& d : s.drivers) {
            // The cap counts matches, not records examined: the scan continues past records that
            // do not match and stops after the fifth hit.
            if (n == kMaxRecords) break;
            std::string name = full_name(d);
            if (!matches(name) && !matches(d.employeeNumber)) continue;
            out.push_back({Kind::Driver, std::move(name), {}, "Conducteur · " + d.employeeNumber, "users",
                           Message{app::SelectDriver{d.id}}, false});
            ++n;
        }
        n = 0;
        for (const Vehicle& v : s.vehicles) {
            if (n == kMaxRecords) break;
            std::string label = label_with_detail(v);
            if (!matches(label)) continue;
            out.push_back({Kind::Vehicle, std::move(label), {}, "Véhicule", "bus", Message{app::SelectVehicle{v.id}},
                           false});
            ++n;
        }
        // The pointer is null while no network map is loaded; lines are then left out and the
        // other kinds are still listed.
        if (s.lines) {
            n = 0;
            for (const MapLineDto& l : *s.lines) {
                if (n == kMaxRecords) break;
                const std::string long_name = l.longName.value_or("");
                // Matching uses the short and long names, not the displayed text, so the added
                // word "Ligne" does not make every line match.
                if (!matches(l.shortName) && !matches(long_name)) continue;
                out.push_back({Kind::Line, "Ligne " + l.shortName + " — " + long_name, {}, "Carte réseau", "route",
                               Message{app::SelectLine{l.id}}, false});
                ++n;
            }
        }
    }
    for (const Command& c : kCommands) {
        // A hint is enough to match, so searching for "Graphicage" also finds the 365-day check.
        if (!matches(c.label) && !matches(c.hint)) continue;
        out.push_back({Kind::Command, std::string(c.label), {}, std::string(c.hint), "activity", c.message(), false});
    }
    return out;
}

// The pointer refers into `app.network_map` and is valid only until that map is replaced or
// cleared.
const std::vector<MapLineDto>* palette_map_lines(const app::App& app) {
    return app.network_map ? &app.network_map->lines : nullptr;
}

ui::Element command_palette_view(const app::App& app, const theme::UiPalette& p) {
    PaletteSources sources{app.palette_query, app.screen, app.drivers.items(), app.vehicles.items(), palette_map_lines(app)};
    Column list = column().spacing(4).width(Fill);
    // The entries exist only for this loop; `line_text` takes its string by value, so the rows own
    // the texts they draw.
    for (const PaletteEntry& e : palette_entries(sources)) list.push(entry_view(e, p));

    Row search =
        row(icon("search", 16, p.accent),
            text_field("Chercher un écran, un conducteur, un véhicule… (Échap pour fermer)", app.palette_query)
                .size(14)
                .padding(Padding(8, 10))
                .style(theme::text_input_style(p))
                .id(std::string(app::focus_ids::kPaletteSearch))
                .on_input([](std::string t) { return Message{app::PaletteQueryChanged{std::move(t)}}; }),
            button(icon("x", 15, p.text_muted))
                .padding(6)
                .style(theme::ghost_button_style(p))
                .on_press(Message{app::CloseCommandPalette{}}))
            .spacing(8)
            .align_y(Alignment::Center)
            .width(Fill);

    // The list has a fixed height, so the card keeps its size as typing changes the number of
    // matches, and longer results scroll.
    Element card = container(column(std::move(search), scrollable_column(std::move(list), p).height(Fixed(360)),
                                    line_text("Ctrl+K pour ouvrir · Échap pour fermer · F5 actualiser", 11,
                                              p.text_faint))
                                 .spacing(10)
                                 .width(Fill))
                       .width(Fixed(580))
                       .padding(16)
                       .style(theme::raised_card_style(p));
    // The outer container fills the window so that the backdrop covers all of it, while the
    // 64-pixel space sets the card's distance from the top.
    return container(column(space(Shrink, Fixed(64)), container(std::move(card)).width(Fill).align_x(Alignment::Center))
                         .width(Fill))
        .width(Fill)
        .height(Fill)
        .style(theme::overlay_backdrop_style());
}

}  // namespace melvora::views
