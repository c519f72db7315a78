// The map screen's panels as drawn: side panel tabs and stop list, line and itinerary panel,
// scenarios and history, line form, link editor, stop form and health report.
#include <gtest/gtest.h>

#include "app/message/map.hpp"
#include "app/message/results.hpp"
#include "app/state/map_state.hpp"
#include "app_test_support.hpp"
#include "theme/palette.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/network_map/panels.hpp"
#include "views/network_map/screen_view.hpp"

namespace melvora::app {
namespace {

namespace vm = views::map;
using ui::testing::ViewTester;
// The layout size shared by the views here. The row bounds measured and the points clicked below
// depend on it.
constexpr ui::Size kScreen{1400, 900};

Uuid panels_id(int n) {
    Uuid u;
    u.bytes[14] = static_cast<std::uint8_t>(n / 256);
    u.bytes[15] = static_cast<std::uint8_t>(n % 256);
    return u;
}

// Copies out the earliest message of type M that a press or click produced. An empty result means
// no such message was emitted, so callers assert on it before reading a field.
template <class M>
std::optional<M> first(const std::vector<ui::AnyMessage>& all) {
    for (const Message& m : ViewTester::of<Message>(all))
        if (const M* x = m.get_if<M>()) return *x;
    return std::nullopt;
}

// Fills the app state directly instead of loading it from a server, so a test can change one field
// and draw again. Several stops are deliberately odd, and the expected counts and names below rely
// on them: changing one here means checking the filter, form and list tests.
struct PanelHarness : test::Harness {
    PanelHarness() {
        login();
        app.enter_screen(Screen::NetworkMap);
        app.enter(Scope::Network, panels_id(900));
        app.basemap = Basemap::None;
        NetworkMapDto m;
        m.networkId = panels_id(900);
        // Stop i has id i + 1, so panels_id(1) is stops[0], "Gare Centre", and panels_id(2) is
        // stops[1].
        for (int i = 0; i < 150; ++i) {
            MapStopDto s;
            s.id = panels_id(i + 1);
            s.code = "S" + std::to_string(i);
            s.name = i == 0 ? "Gare Centre" : "Arrêt " + std::to_string(i);
            s.lon = 4.8 + i * 0.001;
            s.lat = 45.75;
            m.stops.push_back(s);
        }
        // The search for "GARE" must not return this accented name, while the next stop must be
        // found through its code alone.
        m.stops[1].name = "Garé";
        m.stops[2].code = "gare-1";
        m.stops[3].kind = 2;
        m.stops[3].name = "Dépôt Nord";
        // Stops 3 and 4 each lack a different coordinate, which shows that one missing value is
        // enough for the "nocoord" filter.
        m.stops[3].lon.reset();
        m.stops[4].lat.reset();
        m.stops[4].name = "Sans lat";
        m.stops[5].chargerKw = 22;
        // A charger of 0 kW counts as none, so the "charger" filter keeps only stop 5.
        m.stops[6].chargerKw = 0;
        MapLinkDto link;
        link.id = panels_id(500);
        link.from = panels_id(1);
        link.to = panels_id(2);
        link.length = 850;
        link.travelTime = 120;
        // Coordinates come in pairs, so seven numbers make three points and the last one is left
        // over. The link editor must show "3 pts".
        link.geometry = {1, 2, 3, 4, 5, 6, 7};
        m.links = {link};
        MapLineDto line;
        line.id = panels_id(600);
        line.code = "L4";
        line.shortName = "4";
        line.mode = "Bus";
        MapRouteDto r;
        r.id = panels_id(601);
        r.name = "Ligne 4 Aller";
        r.lengthMeters = 12500;
        r.travelTimeSeconds = 1800;
        r.tripCount = 40;
        // The same stop 23 times: the stop count in the route's text is the number of entries, not
        // of different stops.
        r.stopIds.assign(23, panels_id(1));
        line.routes = {r};
        m.lines = {line};
        app.network_map = m;
    }
    // Draws the app as it is at the time of the call. After changing the state, take a new view
    // instead of reading an older one.
    ViewTester view() const { return ViewTester(app.view(), kScreen); }
};

TEST(MapPanels, TextHelpers) {
    // The difference is taken before rounding: 1350.6 - 1200.4 = 150.2 gives +150, whereas the
    // rounded ends, 1351 - 1200, would give 151.
    EXPECT_EQ(vm::compare_value_text(1200.4, 1350.6), "1200 → 1351 (+150)");
    EXPECT_EQ(vm::compare_value_text(7, 7), "7 → 7 (+0)");
    EXPECT_EQ(vm::compare_value_text(10, 4), "10 → 4 (-6)");
    MapRouteDto r;
    r.lengthMeters = 12500;
    r.travelTimeSeconds = 1800;
    r.tripCount = 40;
    r.stopIds.resize(23);
    // 12.5 km in 1800 s, half an hour, is 25.0 km/h.
    EXPECT_EQ(vm::route_stats_text(r), "23 arrêts · 12.5 km · 30 min · 25.0 km/h · 40 c.");
    // Without a travel time there is no speed to compute, so that part is dropped while "0 min"
    // stays.
    r.travelTimeSeconds = 0;
    EXPECT_EQ(vm::route_stats_text(r), "23 arrêts · 12.5 km · 0 min · 40 c.");

    theme::UiPalette light = theme::light_palette(), dark = theme::dark_palette();
    // Colours too close to the background are pulled back: white is darkened to 0.65 on the light
    // palette and black raised to 0.35 on the dark one. The green channel of #00A651, 166 / 255 or
    // about 0.651, is left as it was.
    const ui::Color white = vm::badge_colour(std::string("#FFFFFF"), light);
    EXPECT_NEAR(white.r, 0.65, 1e-3);
    const ui::Color black = vm::badge_colour(std::string("#000000"), dark);
    EXPECT_NEAR(black.g, 0.35, 1e-3);
    const ui::Color green = vm::badge_colour(std::string("#00A651"), dark);
    EXPECT_NEAR(green.g, 0xA6 / 255.0, 1e-3);
}

TEST(MapPanels, StopListFiltersAndSearches) {
    PanelHarness h;
    const auto names = [&](std::string_view filter, std::string_view search) {
        std::vector<std::string> out;
        for (const MapStopDto* s : vm::filtered_stops(*h.app.network_map, filter, search)) out.push_back(s->name);
        return out;
    };
    // The search trims spaces and ignores case, and looks in both name and code, but does not fold
    // accents.
    EXPECT_EQ(names("all", "  GARE "), (std::vector<std::string>{"Gare Centre", "Arrêt 2"}));
    EXPECT_EQ(names("nocoord", ""), (std::vector<std::string>{"Dépôt Nord", "Sans lat"}));
    EXPECT_EQ(names("charger", ""), (std::vector<std::string>{"Arrêt 5"}));
    // A filter the list does not know hides nothing.
    EXPECT_EQ(names("unknown", "").size(), 150u);

    h.app.network_panel_tab = NetworkPanelTab::Stops;
    const ViewTester t = h.view();
    // The heading counts the 150 matches, not the rows drawn.
    EXPECT_TRUE(t.find_text("150 arrêt(s) filtré(s)"));
    EXPECT_TRUE(t.find_text("Dépôt Nord [Dépôt]"));
    EXPECT_TRUE(t.find_text("Arrêt 89"));
    EXPECT_FALSE(t.find_text("Arrêt 90"));  // 90 rows at most
}

// A server's line name of any length takes two lines of its row at most, cut with "…", and its
// code one line of its badge.
TEST(MapPanels, ALongLineNameKeepsItsRowShort) {
    PanelHarness h;
    h.app.network_panel_tab = NetworkPanelTab::Lines;
    std::string name;
    for (int i = 0; i < 60; ++i) name += "Très longue désignation ";
    h.app.network_map->lines[0].longName = name;
    h.app.network_map->lines[0].shortName = name;
    const ViewTester t = h.view();
    std::optional<ui::testing::Found> row;
    for (const ui::testing::Found& b : t.find_all("button"))
        if (b.text.find("Très longue") != std::string::npos) row = b;
    ASSERT_TRUE(row);
    EXPECT_LT(row->bounds.height, 70.0f);  // two lines of 12, the mode line and the padding
    EXPECT_LT(row->bounds.width, 400.0f);
    // The height alone would also pass if the text were merely clipped; the mark proves it was
    // shortened.
    EXPECT_NE(row->text.find("…"), std::string::npos);
}

TEST(MapPanels, LineAndItineraries) {
    PanelHarness h;
    h.app.enter(Scope::MapLine, panels_id(600));
    h.app.enter(Scope::MapRoute, panels_id(601));
    h.app.route_rename = "Ligne 4 Aller";
    // Twenty risks, T0 to T19: the heading gives the full count while the list stops after
    // fifteen, at T14.
    for (int i = 0; i < 20; ++i) h.app.edit(h.app.route_risks).push_back(RouteRiskDto{{}, "T" + std::to_string(i), "", "high", 0, 0, "Pont", "Contourner"});
    ViewTester t = h.view();
    EXPECT_EQ(vm::right_panel(h.app), vm::RightPanel::LineRoutes);
    EXPECT_TRUE(t.find_text("Ligne 4"));
    EXPECT_TRUE(t.find_text("1 itinéraire(s)"));
    EXPECT_TRUE(t.find_text("23 arrêts · 12.5 km · 30 min · 25.0 km/h · 40 c."));
    EXPECT_TRUE(t.find_text("RENOMMER / MODIFIER L'ITINÉRAIRE"));
    EXPECT_TRUE(t.find_text("POINTS DE VIGILANCE (20)"));
    EXPECT_TRUE(t.find_text("Pont · T14"));
    EXPECT_FALSE(t.find_text("Pont · T15"));
    // Pressing returns the messages the button emits without applying them, so the confirmation is
    // read here and nothing is redrawn.
    const auto ask = first<AskConfirm>(t.press_button("Forcer retraçage"));
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->request.title, "Forcer le retraçage complet de la ligne 4 ?");
    // The selected row pressed again lets the route go.
    auto again = h.view();
    std::optional<SelectRoute> deselect;
    for (const auto& b : again.find_all("button"))
        if (b.text.starts_with("Ligne 4 Aller Aller")) deselect = first<SelectRoute>(again.click({b.bounds.x + 20, b.bounds.y + 12}));
    ASSERT_TRUE(deselect);
    // The message exists but carries no id, which is how a route is deselected.
    EXPECT_FALSE(deselect->id);
}

TEST(MapPanels, ScenariosAndHistory) {
    PanelHarness h;
    h.app.network_panel_tab = NetworkPanelTab::Scenarios;
    NetworkSummaryDto draft;
    draft.id = panels_id(900);
    draft.isVariant = true;
    // One day later than the date expected in the adoption title below, so that title cannot have
    // come from this field.
    draft.operatedFrom = Date{2026, 3, 6};
    h.app.networks = {draft};
    h.app.adoption_date_text = "";
    OfferCompareDto compare;
    compare.variant = "V2";
    compare.sections = {OfferCompareSection{"Offre", {OfferCompareRow{"Courses", 1200.4, 1350.6, 0}}}};
    h.app.put(h.app.offer_compare, compare);
    NetworkHistoryDto history;
    for (int i = 0; i < 25; ++i) {
        OfferRevisionDto r;
        r.id = panels_id(700 + i);
        r.summary = "Révision " + std::to_string(i);
        r.user = "demo";
        // Only the newest entry can be undone, which leaves a single undo button to press and
        // fixes the revision named in its confirmation.
        r.canUndo = i == 0;
        history.revisions.push_back(r);
    }
    h.app.put(h.app.network_history, history);
    ViewTester t = h.view();
    EXPECT_EQ(vm::right_panel(h.app), vm::RightPanel::Revisions);
    EXPECT_TRUE(t.find_text("Brouillon actif (hors production)"));
    EXPECT_TRUE(t.find("button", "Annuler l'adoption programmée"));
    EXPECT_TRUE(t.find_text("1200 → 1351 (+150)"));
    EXPECT_TRUE(t.find_text("RÉVISIONS DU RÉSEAU (25)"));
    // Twenty of the 25 revisions are listed, numbers 0 to 19.
    EXPECT_TRUE(t.find_text("Révision 19"));
    EXPECT_FALSE(t.find_text("Révision 20"));
    const auto undo = first<AskConfirm>(t.press_button("Annuler cette mise en production"));
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->request.body, "La mise en production « Révision 0 » sera annulée et remplacée par la version précédente.");
    // The adoption asks with the date it will take: an empty text is the working day.
    const auto adopt = first<AskConfirm>(h.view().press_button("Adopter"));
    ASSERT_TRUE(adopt);
    EXPECT_EQ(adopt->request.title, "Programmer l'adoption au 05/03/2026 ?");
}

TEST(MapPanels, FormsAndReports) {
    PanelHarness h;
    h.send(SelectLink{panels_id(500)});
    {
        ViewTester t = h.view();
        EXPECT_TRUE(t.find_text("Gare Centre → Garé"));
        EXPECT_TRUE(t.find_text("Longueur : 850 m (0.85 km) · 3 pts"));
        // 850 m in 120 s is about 7.08 m/s, or 25.5 km/h.
        EXPECT_TRUE(t.find_text("Référence : 2 min (25.5 km/h)"));
    }
    h.send(NewLine{});
    {
        ViewTester t = h.view();
        EXPECT_TRUE(t.find_text("Nouvelle ligne"));
        EXPECT_TRUE(t.find("text_input", "#12D696"));
        // The depot choices come from the map's stops of kind 2; this one is offered even though
        // it has no longitude.
        EXPECT_TRUE(t.find("button", "Dépôt Nord"));
    }
    h.send(SelectStop{panels_id(1)});
    StopUsageDto usage;
    usage.stopId = panels_id(1);
    usage.lineCount = 2;
    // Fourteen routes, of which the form lists ten, R0 to R9. The summary line still reads "0
    // itinéraire(s)", as it does not count this list.
    for (int i = 0; i < 14; ++i) usage.routes.push_back(StopUsageRouteDto{{}, "4", {}, {}, "", "R" + std::to_string(i), 0, 3});
    h.app.put(h.app.stop_usage, {{panels_id(1), usage}});
    {
        ViewTester t = h.view();
        // Latitude comes first, with five decimals.
        EXPECT_TRUE(t.find_text("Coordonnées : 45.75000, 4.80000"));
        EXPECT_TRUE(t.find_text("2 ligne(s) · 0 itinéraire(s) · 0 courses · 0 voiture(s)"));
        EXPECT_TRUE(t.find_text("• Ligne 4 — R9 (3 c.)"));
        EXPECT_FALSE(t.find_text("• Ligne 4 — R10 (3 c.)"));
        // The field is found by the text it holds. The message carries the whole new text, not
        // just the typed letter, and the key tells which field changed.
        const auto typed = first<StopFieldChanged>(t.type_into("Gare Centre", "X"));
        ASSERT_TRUE(typed);
        EXPECT_EQ(typed->key, "name");
        EXPECT_EQ(typed->text, "Gare CentreX");
        const auto del = first<AskConfirm>(t.press_button("Supprimer"));
        ASSERT_TRUE(del);
        EXPECT_EQ(del->request.title, "Supprimer l'arrêt « Gare Centre » ?");
    }
    // The stop is let go first, so the report is looked for with no stop form open.
    h.send(SelectStop{std::nullopt});
    NetworkHealthDto health;
    health.score = 87;
    health.summary = "Bon état";
    health.items = {NetworkHealthItemDto{"Warning", "", "Arrêts isolés", "2 arrêts", {}, {}}};
    h.app.put(h.app.network_health, health);
    ViewTester t = h.view();
    EXPECT_TRUE(t.find_text("Santé du réseau : 87/100"));
    EXPECT_TRUE(t.find_text(" · Arrêts isolés"));
}

}  // namespace
}  // namespace melvora::app
