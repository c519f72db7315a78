/*
 * Checks the command palette from text matching up to the messages its buttons send. A query is
 * trimmed and lower-cased into a needle, matched against candidates and turned into entries in a
 * fixed group order, which carry the message to send when picked. The early tests call these
 * functions on hand-made records; the later ones render an app state in a view tester and press,
 * type or click. Interaction only yields messages: the state changes when a test passes one to
 * update or sets a field, and the view must then be rebuilt to show it.
 */
#include "test_ids.hpp"
#include "views/chrome/command_palette.hpp"
#include "app/message/map.hpp"
#include "app/message/navigation.hpp"
#include "app/message/records.hpp"
#include "views/chrome/palette_match.hpp"
#include "views/root/root_view.hpp"

#include "theme/palette.hpp"
#include "ui/testing/view_tester.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace melvora::views {
namespace {

using Kind = PaletteEntry::Kind;
using ui::testing::ViewTester;

Uuid uuid_n(int n) { return app::test::numbered_uuid(n); }

Driver driver(int n, std::string last, std::string first, std::string number) {
    Driver d;
    d.id = uuid_n(n);
    d.lastName = std::move(last);
    d.firstName = std::move(first);
    d.employeeNumber = std::move(number);
    return d;
}

MapLineDto line(int n, std::string short_name, std::optional<std::string> long_name) {
    MapLineDto l;
    l.id = uuid_n(n);
    l.shortName = std::move(short_name);
    l.longName = std::move(long_name);
    return l;
}

// Keeps the order of the entries, so comparing the result with a list also checks the order within
// a group.
std::vector<std::string> texts_of(const std::vector<PaletteEntry>& es, Kind k) {
    std::vector<std::string> out;
    for (const auto& e : es) {
        if (e.kind == k) out.push_back(e.text);
    }
    return out;
}

std::size_t count_of(const std::vector<PaletteEntry>& es, Kind k) { return texts_of(es, k).size(); }

TEST(PaletteMatch, NeedleAndMatching) {
    struct Case {
        std::string query;
        std::string candidate;
        bool matches;
    };
    // Case is ignored even on accented letters, but the accents themselves count. A query that is
    // blank after trimming matches any text.
    const Case cases[] = {
        {"  ZOOM \t", "Zoom avant (+10 %)", true},
        {"parametres", "Paramètres", false},
        {"paramètres", "Paramètres", true},
        {"PARAMÈTRES", "Paramètres", true},
        {"ÉCRAN", "écran", true},
        {"ecran", "Écran", false},
        {"\u00A0carte\u2003", "Carte réseau", true},  // Unicode blanks are trimmed too
        {"straße", "STRASSE", false},                  // lower-casing, not case folding
        {"", "anything", true},
        {"   ", "anything", true},
        {"xyz", "Carte réseau", false},
    };
    for (const Case& c : cases) {
        // The candidate goes in as displayed; only the query has to pass through palette_needle
        // first.
        EXPECT_EQ(palette_matches(c.candidate, palette_needle(c.query)), c.matches) << c.query << " / " << c.candidate;
    }
    EXPECT_EQ(palette_needle("  ZOOM  "), "zoom");
    EXPECT_EQ(unicode_lower("ÀÉÎ"), "àéî");
}

// Owns the records that the palette searches. The line list is handed over by pointer, so a
// fixture must outlive the sources built from it.
struct Fixture {
    std::vector<Driver> drivers;
    std::vector<Vehicle> vehicles;
    std::vector<MapLineDto> lines;
    // Staff is the current screen in these sources. Without a map the line pointer is null, the
    // same value palette_map_lines gives before a map is loaded.
    PaletteSources sources(std::string_view q, bool with_map = true) const {
        return {q, app::Screen::Staff, drivers, vehicles, with_map ? &lines : nullptr};
    }
};

Fixture fixture() {
    Fixture f;
    // Eight drivers share the stem "Martin", more than the five a query may list, so the limit
    // shows.
    for (int i = 0; i < 8; ++i) f.drivers.push_back(driver(i, "Martin" + std::to_string(i), "Léa", "M" + std::to_string(100 + i)));
    f.drivers.push_back(driver(20, "Durand", "Paul", "D200"));
    Vehicle v;
    v.id = uuid_n(30);
    v.fleetNumber = "112";
    v.registration = "AB-123-CD";
    f.vehicles.push_back(v);
    // For "carte", the first line matches through its long name, the second through its short name
    // with no long name set, and the third not at all.
    f.lines.push_back(line(40, "1", std::string("Gare — Carterie")));
    f.lines.push_back(line(41, "CARTE", std::nullopt));
    f.lines.push_back(line(42, "5", std::string("Hôpital")));
    return f;
}

TEST(CommandPalette, EmptyQueryListsScreensThenCommands) {
    const Fixture f = fixture();
    for (std::string_view q : {"", "   "}) {
        // Drivers, vehicles and lines stay out of a blank query although the fixture has them: 19
        // screens at indexes 0 to 18, then 10 commands at 19 to 28.
        const auto es = palette_entries(f.sources(q));
        ASSERT_EQ(es.size(), 29u);
        EXPECT_EQ(count_of(es, Kind::Screen), 19u);
        EXPECT_EQ(count_of(es, Kind::Command), 10u);
        EXPECT_EQ(es[0].text, "Poste de contrôle");
        EXPECT_EQ(es[18].text, "Paramètres");
        EXPECT_EQ(es[19].text, "Changer de thème (Sombre / Clair)");
        EXPECT_EQ(es[28].text, "Contrôle de cohérence 365 jours");
    }
}

TEST(CommandPalette, GroupsLimitsAndOrder) {
    const Fixture f = fixture();
    {
        const auto es = palette_entries(f.sources("  ZOOM  "));
        EXPECT_EQ(texts_of(es, Kind::Command),
                  (std::vector<std::string>{"Zoom avant (+10 %)", "Zoom arrière (\u221210 %)",
                                            "Réinitialiser le zoom (100 %)"}));
    }
    {
        const auto es = palette_entries(f.sources("martin"));
        const auto names = texts_of(es, Kind::Driver);
        // Of the eight matches, the first five in source order are kept, MARTIN0 to MARTIN4.
        ASSERT_EQ(names.size(), 5u);
        EXPECT_EQ(names.front(), "MARTIN0 Léa");
        EXPECT_EQ(names.back(), "MARTIN4 Léa");
        EXPECT_EQ(es[0].hint, "Conducteur · M100");
    }
    {
        // The employee number is searched too, although it appears in the hint and not in the
        // entry's text.
        const auto es = palette_entries(f.sources("d200"));
        ASSERT_EQ(count_of(es, Kind::Driver), 1u);
        EXPECT_EQ(es[0].message.get_if<app::SelectDriver>()->id, uuid_n(20));
    }
    {
        const auto es = palette_entries(f.sources("ab-123"));
        EXPECT_EQ(texts_of(es, Kind::Vehicle), std::vector<std::string>{"112 · AB-123-CD"});
    }
    {
        const auto es = palette_entries(f.sources("carte"));
        EXPECT_EQ(texts_of(es, Kind::Screen), std::vector<std::string>{"Carte réseau"});
        // A line without a long name still keeps the dash and the space after it.
        EXPECT_EQ(texts_of(es, Kind::Line), (std::vector<std::string>{"Ligne 1 — Gare — Carterie", "Ligne CARTE — "}));
        // This label does not contain "carte", so commands are matched on more than the text they
        // show.
        EXPECT_EQ(texts_of(es, Kind::Command), std::vector<std::string>{"Bilan santé du réseau (/100)"});
        // Groups come in their fixed order.
        EXPECT_EQ(es.front().kind, Kind::Screen);
        EXPECT_EQ(es.back().kind, Kind::Command);
        // Exactly one screen matches and comes first, so index 1 is the first line entry.
        EXPECT_EQ(es[1].message.get_if<app::SelectLine>()->id, uuid_n(40));
    }
    EXPECT_EQ(count_of(palette_entries(f.sources("carte", false)), Kind::Line), 0u);
    EXPECT_TRUE(palette_entries(f.sources("zzzz")).empty());
    EXPECT_EQ(texts_of(palette_entries(f.sources("parametres")), Kind::Screen), std::vector<std::string>{});
    EXPECT_EQ(texts_of(palette_entries(f.sources("paramètres")), Kind::Screen),
              std::vector<std::string>{"Paramètres"});
}

TEST(CommandPalette, OnlyTheCurrentScreenIsSelected) {
    const Fixture f = fixture();
    // An empty query brings in all the screens, so a second one wrongly marked as selected would
    // show up.
    const auto es = palette_entries(f.sources(""));
    std::vector<std::string> selected;
    for (const auto& e : es) {
        if (e.selected) selected.push_back(e.text);
    }
    EXPECT_EQ(selected, std::vector<std::string>{"Personnel"});
}

TEST(CommandPalette, LinesComeFromTheLoadedMap) {
    app::App app;
    EXPECT_EQ(palette_map_lines(app), nullptr);
    app.network_map = NetworkMapDto{};
    app.network_map->lines.push_back(line(40, "1", std::string("Gare")));
    // Compares addresses: the palette must read the app's own list, not a copy, so the pointer
    // holds only as long as that map stays in place.
    EXPECT_EQ(palette_map_lines(app), &app.network_map->lines);

    app.palette_open = true;
    app.palette_query = "gare";
    ViewTester t(command_palette_view(app, theme::dark_palette()), {1200, 900});
    EXPECT_TRUE(t.find_text("Ligne 1 — Gare"));
    // A button is named by all its text joined with spaces, here the entry's text followed by its
    // hint.
    const auto picked = ViewTester::of<app::Message>(t.press_button("Ligne 1 — Gare Carte réseau"));
    ASSERT_EQ(picked.size(), 1u);
    ASSERT_TRUE(picked[0].is<app::SelectLine>());
    EXPECT_EQ(picked[0].get_if<app::SelectLine>()->id, uuid_n(40));
}

// A driver or a vehicle picked in the palette closes it and opens its screen with that record in
// the form.
TEST(CommandPalette, PickedRecordClosesThePaletteAndOpensItsScreen) {
    const Fixture f = fixture();
    struct Case {
        std::string query;
        std::string entry;
        app::Screen screen;
        Uuid id;
    };
    const Case cases[] = {
        {"durand", "DURAND Paul Conducteur · D200", app::Screen::Staff, uuid_n(20)},
        {"ab-123", "112 · AB-123-CD Véhicule", app::Screen::Fleet, uuid_n(30)},
    };
    for (const Case& c : cases) {
        app::App app;
        UserDto user;
        user.displayName = "Marie Durand";
        app.user = user;
        app.drivers = f.drivers;
        app.vehicles = f.vehicles;
        // Starts on a screen that neither case leads to, so the screen check below can pass only
        // if the picked message changed it.
        app.enter_screen(app::Screen::Graph);
        app.palette_open = true;
        app.palette_query = c.query;
        ViewTester t(root_view(app), {1360, 820});
        const auto picked = ViewTester::of<app::Message>(t.press_button(c.entry));
        ASSERT_EQ(picked.size(), 1u) << c.entry;
        (void)app.update(app::Message{picked[0]});

        EXPECT_FALSE(app.palette_open) << c.entry;
        EXPECT_EQ(app.screen, c.screen) << c.entry;
        // Drivers and vehicles have separate forms, so the id is read from the one belonging to
        // the target screen.
        const auto form_id = c.screen == app::Screen::Fleet ? app.vehicle_form.editing_id : app.driver_form.editing_id;
        EXPECT_EQ(form_id, c.id) << c.entry;

        // The tester keeps the view it was given until rebuilt. The text looked up next is drawn
        // by the palette, so its absence shows that the palette is gone.
        t.rebuild(root_view(app));
        EXPECT_FALSE(t.find_text("Ctrl+K pour ouvrir · Échap pour fermer · F5 actualiser")) << c.entry;
    }
}

TEST(CommandPalette, ViewControlsSendTheirMessages) {
    app::App app;
    app.palette_open = true;
    app.enter_screen(app::Screen::Graph);
    ViewTester t(command_palette_view(app, theme::dark_palette()), {1200, 900});
    EXPECT_TRUE(t.find_text("Ctrl+K pour ouvrir · Échap pour fermer · F5 actualiser"));

    const auto typed = ViewTester::of<app::Message>(
        t.type_into("Chercher un écran, un conducteur, un véhicule… (Échap pour fermer)", "z"));
    // Typing may yield more than one message; the last one holds the final text.
    ASSERT_FALSE(typed.empty());
    ASSERT_TRUE(typed.back().is<app::PaletteQueryChanged>());
    EXPECT_EQ(typed.back().get_if<app::PaletteQueryChanged>()->text, "z");

    // The typed message was not passed to update, so the query is set by hand before the view is
    // rebuilt with its results.
    app.palette_query = "personnel";
    t.rebuild(command_palette_view(app, theme::dark_palette()));
    const auto nav = ViewTester::of<app::Message>(t.press_button("Personnel Conducteurs, validités et permis Écran"));
    ASSERT_EQ(nav.size(), 1u);
    ASSERT_TRUE(nav[0].is<app::Navigate>());
    EXPECT_EQ(nav[0].get_if<app::Navigate>()->screen, app::Screen::Staff);

    const auto buttons = t.find_all("button");
    // The close button holds only its icon: it is the one without text.
    const auto close = std::find_if(buttons.begin(), buttons.end(), [](const auto& b) { return b.text.empty(); });
    ASSERT_NE(close, buttons.end());
    // With no text to press it by, the button is clicked at the centre of its bounds.
    const auto closed = ViewTester::of<app::Message>(t.click(close->bounds.center()));
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_TRUE(closed[0].is<app::CloseCommandPalette>());
}

}  // namespace
}  // namespace melvora::views
