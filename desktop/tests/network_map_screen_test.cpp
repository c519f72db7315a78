// The map screen's layout (left panel, map stack, right column and its splitters), the itinerary
// builder, the map kept over a return to the screen, and the update arms of the address search, the health report, drafts, deletion and
// route drawing against the fake server.
#include <gtest/gtest.h>

#include "app/message/appearance.hpp"
#include "app/message/map.hpp"
#include "app/message/navigation.hpp"
#include "app/tasks/map_tasks.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "map/camera.hpp"
#include "map/scene.hpp"
#include "test_ids.hpp"
#include "ui/testing/view_tester.hpp"
#include "views/network_map/screen_view.hpp"

namespace melvora::app {
namespace {

using testing::Reply;
namespace vm = views::map;
constexpr ui::Size kScreenSize{1300, 800};
constexpr const char* kScreenNetwork = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a60";

Uuid screen_id(int n) { return test::numbered_uuid(n); }

/// A link left to check, and a point of vigilance, as a tracing reports them.
RoutingIssueDto an_issue(const Uuid& link) {
    RoutingIssueDto i;
    i.linkId = link;
    i.label = "Gare → Mairie";
    i.failed = true;
    return i;
}
RouteRiskDto a_risk() {
    RouteRiskDto r;
    r.linkLabel = "Gare → Mairie";
    r.severity = "High";
    r.title = "Pont bas";
    r.advice = "Éviter";
    return r;
}

/// The first message of type M among those a frame published (the map canvas also reports its size).
template <class M>
std::optional<M> screen_first(const std::vector<ui::AnyMessage>& all) {
    for (const Message& m : ui::testing::ViewTester::of<Message>(all))
        if (const M* x = m.get_if<M>()) return *x;
    return std::nullopt;
}

// Logged in, the map screen showing a network of three stops, one link and line "12".
struct ScreenHarness : test::Harness {
    ScreenHarness() {
        login();
        app.enter_screen(Screen::NetworkMap);
        app.enter(Scope::Network, *Uuid::parse(kScreenNetwork));
        app.basemap = Basemap::None;
        NetworkMapDto m;
        m.networkId = *app.selected_network;
        for (int i = 0; i < 3; ++i) {
            MapStopDto s;
            s.id = screen_id(i + 1);
            s.name = i == 0 ? "Gare" : i == 1 ? "Mairie" : "Campus";
            s.lon = 4.80 + i * 0.1;
            s.lat = 45.75;
            m.stops.push_back(s);
        }
        MapLinkDto link;
        link.id = screen_id(20);
        link.from = screen_id(1);
        link.to = screen_id(2);
        m.links = {link};
        MapLineDto line;
        line.id = screen_id(30);
        line.shortName = "12";
        m.lines = {line};
        app.map_scene = melvora::map::build_map_scene(m);
        app.network_map = std::move(m);
    }
    ui::testing::ViewTester view() const { return ui::testing::ViewTester(vm::network_map_screen_view(app, theme::light_palette()), kScreenSize); }
};

TEST(MapScreen, TheRightColumnFollowsTheFirstRuleThatApplies) {
    ScreenHarness h;
    EXPECT_EQ(vm::right_panel(h.app), vm::RightPanel::None);
    h.app.put(h.app.network_health, NetworkHealthDto{});
    EXPECT_EQ(vm::right_panel(h.app), vm::RightPanel::Health);
    h.app.enter(Scope::MapLine, screen_id(99));  // not in the network: passed over
    EXPECT_EQ(vm::right_panel(h.app), vm::RightPanel::Health);
    h.app.enter(Scope::MapLine, screen_id(30));
    EXPECT_EQ(vm::right_panel(h.app), vm::RightPanel::LineRoutes);
    h.app.network_panel_tab = NetworkPanelTab::Scenarios;  // no revisions data yet
    EXPECT_EQ(vm::right_panel(h.app), vm::RightPanel::LineRoutes);
    h.app.put(h.app.network_history, NetworkHistoryDto{});
    EXPECT_EQ(vm::right_panel(h.app), vm::RightPanel::Revisions);
    h.app.selected_link = screen_id(98);
    EXPECT_EQ(vm::right_panel(h.app), vm::RightPanel::Revisions);
    h.app.selected_link = screen_id(20);
    EXPECT_EQ(vm::right_panel(h.app), vm::RightPanel::LinkEditor);
    h.app.stop_form = StopFormValues{};
    EXPECT_EQ(vm::right_panel(h.app), vm::RightPanel::StopForm);
    h.app.line_form = LineForm{};
    EXPECT_EQ(vm::right_panel(h.app), vm::RightPanel::LineForm);
    h.app.map_tool = MapTool::DrawRoute;
    EXPECT_EQ(vm::right_panel(h.app), vm::RightPanel::Itinerary);

    EXPECT_EQ(vm::right_column_width(100), 250);
    EXPECT_EQ(vm::right_column_width(335), 335);
    EXPECT_EQ(vm::right_column_width(900), 580);
}

TEST(MapScreen, PanelsAndSplittersSitBesideTheMap) {
    ScreenHarness h;
    // Left panel open, no right column: three map canvases and one splitter.
    EXPECT_EQ(h.view().find_all("canvas").size(), 4u);
    h.app.settings.mapLeftOpen = false;
    EXPECT_EQ(h.view().find_all("canvas").size(), 3u);
    h.app.map_tool = MapTool::DrawRoute;
    h.app.settings.mapRightWidth = 100;
    const auto t = h.view();
    EXPECT_EQ(t.find_all("canvas").size(), 4u);
    const auto title = t.find_text("Construire un itinéraire");
    ASSERT_TRUE(title);
    // The column is 250 wide at the right edge, inside the screen's padding of 12.
    EXPECT_GE(title->bounds.x, kScreenSize.width - 12 - 250);
    EXPECT_LT(title->bounds.x, kScreenSize.width - 12 - 250 + 20);
    // Pressing "Volet" asks to open the left panel.
    auto volet = h.view();
    const auto toggle = screen_first<TogglePanel>(volet.press_button("Volet"));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->panel, PanelId::MapLeft);
}

TEST(MapScreen, TheItineraryBuilderListsTheDrawnStops) {
    ScreenHarness h;
    h.app.map_tool = MapTool::DrawRoute;
    h.app.stop_form = StopFormValues{};  // the builder wins over an open form
    {
        const auto t = h.view();
        EXPECT_TRUE(t.find_text("Sélectionnez d'abord une ligne à gauche !"));
        EXPECT_TRUE(t.find_text("ARRÊTS (0)"));
        EXPECT_TRUE(t.find("button", "Créer & tracer"));
    }
    h.app.enter(Scope::MapLine, screen_id(30));
    h.app.put(h.app.route_draft_source, screen_id(40));
    for (int i = 0; i < 12; ++i) h.app.route_draft_stops.push_back(i == 5 ? screen_id(77) : screen_id(1 + i % 3));
    auto t = h.view();
    EXPECT_TRUE(t.find_text("Modifier l'itinéraire"));
    EXPECT_TRUE(t.find_text("Ligne 12"));
    EXPECT_TRUE(t.find_text("ARRÊTS (12)"));
    EXPECT_TRUE(t.find_text("1. Gare"));
    EXPECT_TRUE(t.find_text("6. ?"));
    EXPECT_TRUE(t.find_text("12. Campus"));
    EXPECT_TRUE(t.find("button", "Enregistrer les modifs"));

    const auto first_row = t.find_text("1. Gare");
    std::optional<ui::testing::Found> cross;
    for (const auto& b : t.find_all("button"))
        if (b.text == "×" && std::abs(b.bounds.y + b.bounds.height / 2 - (first_row->bounds.y + first_row->bounds.height / 2)) < 6)
            cross = b;
    ASSERT_TRUE(cross);
    const auto removed = screen_first<RemoveRouteDraftStop>(
        t.click({cross->bounds.x + cross->bounds.width / 2, cross->bounds.y + cross->bounds.height / 2}));
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->index, 0u);

    const auto retour = screen_first<RouteDraftDirectionChanged>(t.press_button("Retour"));
    ASSERT_TRUE(retour);
    EXPECT_EQ(retour->direction, 1);
    EXPECT_TRUE(screen_first<ClearRouteDraft>(h.view().press_button("Vider")));
}

TEST(MapScreen, TheFirstSizeReportFramesANewNetworkForTheRealCanvas) {
    ScreenHarness h;
    NetworkMapDto m = *h.app.network_map;
    h.app.network_map.reset();
    h.send(NetworkLoaded{LoadKey{h.app.selected_network, {}, {}, {}}, m});
    const MapCamera framed = h.app.map_camera;
    h.send(MapPanned{0, 0, 1500, 950});
    EXPECT_GT(h.app.map_camera.zoom, framed.zoom);  // a larger canvas: the network framed closer
    EXPECT_EQ(h.app.map_camera.canvas_size, (ui::Size{1500, 950}));
    const MapCamera refit = h.app.map_camera;
    h.send(MapPanned{0, 0, 700, 500});  // later size changes keep the view
    EXPECT_EQ(h.app.map_camera.zoom, refit.zoom);

    h.app.network_map.reset();
    h.send(NetworkLoaded{LoadKey{h.app.selected_network, {}, {}, {}}, m});
    h.send(MapPanned{25, 0, 1400, 900});  // the user moved it first
    const MapCamera moved = h.app.map_camera;
    h.send(MapPanned{0, 0, 500, 400});
    EXPECT_EQ(h.app.map_camera.zoom, moved.zoom);
    EXPECT_EQ(h.app.map_camera.center_x, moved.center_x);
}

// The map left for another screen and opened again: while its read comes and once it lands, the
// map stays as the user left it, its camera too; a failed read leaves it, and says so.
TEST(MapScreen, OpenedAgainItKeepsTheMapAndItsViewUntilItsReadLands) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the read fails" : "the read lands");
        ScreenHarness h;
        // The map as a load brings it.
        NetworkMapDto loaded = *h.app.network_map;
        h.app.network_map.reset();
        h.send(NetworkLoaded{LoadKey{h.app.selected_network, {}, {}, {}}, loaded});
        const std::string map = std::string("/api/networks/") + kScreenNetwork + "/map";
        h.server.on("GET", map, fails ? Reply::json(500, R"({"detail":"Carte indisponible"})")
                                      : Reply::json(200, json::encode(*h.app.network_map)));
        h.send(MapPanned{0, 0, kScreenSize.width, kScreenSize.height});
        h.send(MapPanned{40, 10, kScreenSize.width, kScreenSize.height});  // the user moved the view
        const MapCamera moved = h.app.map_camera;
        h.send(Navigate{Screen::Customers});
        h.app.toasts.clear();
        auto reads = h.held(h.app.update(Message{Navigate{Screen::NetworkMap}}));
        EXPECT_TRUE(h.app.network_map) << "the map is gone while its read comes";
        for (Message& m : reads) h.drive(h.deliver(std::move(m)));
        ASSERT_TRUE(h.app.network_map);
        EXPECT_EQ(h.app.map_scene.points.size(), 3u);
        EXPECT_EQ(h.app.map_camera.zoom, moved.zoom);
        EXPECT_EQ(h.app.map_camera.center_x, moved.center_x);
        EXPECT_EQ(h.app.map_camera.center_y, moved.center_y);
        EXPECT_FALSE(h.view().find_text("Aucun réseau chargé"));
        const bool told = std::any_of(h.app.toasts.begin(), h.app.toasts.end(), [](const Toast& t) {
            return t.kind == ToastKind::Error && t.text.find("Carte indisponible") != std::string::npos;
        });
        EXPECT_EQ(told, fails);
    }
}

TEST(MapScreen, RouteDrawingEditsTheStopList) {
    ScreenHarness h;
    h.send(RouteDraftStopClicked{screen_id(1)});
    h.send(RouteDraftStopClicked{screen_id(2)});
    h.send(RouteDraftStopClicked{screen_id(2)});  // the last one again: taken back
    h.send(RouteDraftStopClicked{screen_id(3)});
    h.send(RouteDraftStopClicked{screen_id(1)});
    EXPECT_EQ(h.app.route_draft_stops, (std::vector<Uuid>{screen_id(1), screen_id(3), screen_id(1)}));
    h.send(RemoveRouteDraftStop{7});
    EXPECT_EQ(h.app.route_draft_stops.size(), 3u);
    h.send(RemoveRouteDraftStop{0});
    EXPECT_EQ(h.app.route_draft_stops, (std::vector<Uuid>{screen_id(3), screen_id(1)}));
    h.send(RouteDraftNameChanged{"Gare → Campus"});
    h.send(RouteDraftDirectionChanged{1});
    EXPECT_EQ(h.app.route_draft_direction, 1);
    h.app.put(h.app.route_draft_source, screen_id(40));
    h.send(ClearRouteDraft{});
    EXPECT_TRUE(h.app.route_draft_stops.empty());
    EXPECT_TRUE(h.app.route_draft_name.empty());
    EXPECT_FALSE(h.app.read(h.app.route_draft_source));
}

TEST(MapScreen, AddressSearchSendsTheTextAsTypedWithTheViewCentre) {
    ScreenHarness h;
    h.server.on("GET", "/api/geocode", Reply::json(200, R"([{"label":"Gare de Lyon","lat":45.76,"lon":4.86,"x":1},{}])"));
    h.app.map_camera.center_x = 0.5;
    h.app.map_camera.center_y = 0.5;
    const std::size_t before = h.server.requests().size();
    h.send(GeocodeQueryChanged{"   "});
    h.send(Geocode{});
    EXPECT_EQ(h.server.requests().size(), before);  // blank: nothing sent
    h.send(GeocodeQueryChanged{" gare é"});
    h.send(Geocode{});
    ASSERT_EQ(h.targets(before), std::vector<std::string>{"GET /api/geocode?q=%20gare%20%C3%A9&lat=0.00000&lon=0.00000"});
    ASSERT_EQ(h.app.geocode_results.size(), 2u);
    EXPECT_EQ(h.app.geocode_results[0].label, "Gare de Lyon");
    EXPECT_EQ(h.app.geocode_results[1].lat, 0.0);

    EXPECT_EQ(api::geocode_path("a", -45.123456, -4.5), "api/geocode?q=a&lat=-45.12346&lon=-4.50000");
    // A view panned a whole turn west and more sends the centre's longitude within −180..180.
    const std::size_t turned = h.server.requests().size();
    h.app.map_camera.center_x = -0.4833333333333333;
    h.send(Geocode{});
    ASSERT_EQ(h.targets(turned), std::vector<std::string>{"GET /api/geocode?q=%20gare%20%C3%A9&lat=0.00000&lon=6.00000"});
    h.app.map_camera.center_x = 0.5;

    h.server.on("GET", "/api/geocode", Reply::json(200, R"([{"label":"x","lat":null}])"));
    h.send(Geocode{});
    EXPECT_EQ(h.app.geocode_results.size(), 2u);  // a bad reply keeps the last results
    ASSERT_FALSE(h.app.toasts.empty());
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
    EXPECT_TRUE(h.app.toasts.back().text.starts_with("Réponse JSON invalide")) << h.app.toasts.back().text;
}

TEST(MapScreen, TheHealthReportIsAskedForTheDayAndKeepsTheLineWithItsReports) {
    ScreenHarness h;
    const std::string path = std::string("/api/networks/") + kScreenNetwork + "/health";
    h.server.on("GET", path, Reply::json(200, std::string(R"({"networkId":")") + kScreenNetwork + R"(","score":87,"summary":"Bon"})"));
    h.app.enter(Scope::MapLine, screen_id(30));
    h.app.put(h.app.routing_issues, {an_issue(screen_id(20))});
    h.app.put(h.app.route_risks, {a_risk()});
    h.app.route_rename = "Gare → Campus direct";
    h.app.selected_stop = screen_id(1);
    const std::size_t before = h.server.requests().size();
    h.send(LoadNetworkHealth{});
    EXPECT_EQ(h.targets(before), std::vector<std::string>{"GET " + path + "?date=2026-03-05"});
    ASSERT_TRUE(h.app.read(h.app.network_health));
    EXPECT_EQ(h.app.read(h.app.network_health)->score, 87);
    EXPECT_EQ(h.app.selected_stop, screen_id(1));  // the check only starts the check
    // The line stays chosen with its reports and the rename typed; the report waits behind it.
    EXPECT_EQ(h.app.selected_line.get(), std::optional<Uuid>(screen_id(30)));
    EXPECT_EQ(h.app.read(h.app.routing_issues).size(), 1u);
    EXPECT_EQ(h.app.read(h.app.route_risks).size(), 1u);
    EXPECT_EQ(h.app.route_rename, "Gare → Campus direct");
    EXPECT_EQ(vm::right_panel(h.app), vm::RightPanel::LineRoutes);
    ASSERT_FALSE(h.app.toasts.empty());
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Info);
    EXPECT_EQ(h.app.toasts.back().text, "Santé du réseau : 87/100 — fermez le panneau de droite pour voir le détail.");
    h.send(SelectLine{std::nullopt});
    EXPECT_EQ(vm::right_panel(h.app), vm::RightPanel::Health);
    // With the column free the report shows at once, with no toast.
    h.app.toasts.clear();
    h.send(LoadNetworkHealth{});
    EXPECT_TRUE(h.app.toasts.empty());
    // A stop chosen while the report is on its way stays chosen when the report lands.
    Task report = h.app.update(LoadNetworkHealth{});
    h.app.selected_stop = screen_id(1);
    h.drive(std::move(report));
    EXPECT_EQ(h.app.selected_stop, screen_id(1));

    // A report answered once the user switched to another network is the first one's: shown on
    // none, whether or not it names its network.
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "named" : "not named");
        h.app.enter(Scope::Network, *Uuid::parse(kScreenNetwork));
        h.server.on("GET", path,
                    Reply::json(200, named ? std::string(R"({"networkId":")") + kScreenNetwork + R"(","score":60})"
                                           : std::string(R"({"score":60})")));
        Task late = h.app.update(LoadNetworkHealth{});
        h.app.enter(Scope::Network, screen_id(5));
        h.drive(std::move(late));
        EXPECT_FALSE(h.app.read(h.app.network_health));
    }
}

// "Retoucher tracé": a point clicked on the link open, then "Santé": the editor stays with its
// point and its preview, and the report waits behind it.
TEST(MapScreen, TheHealthCheckLeavesALinkEditorWithItsPassingPoints) {
    ScreenHarness h;
    h.server.on("GET", std::string("/api/networks/") + kScreenNetwork + "/health",
                Reply::json(200, std::string(R"({"networkId":")") + kScreenNetwork + R"(","score":87})"));
    h.server.on("POST", "/api/links/" + screen_id(20).to_string() + "/route-by-road",
                Reply::json(200, R"({"links":[{"id":")" + screen_id(20).to_string() +
                                     R"(","geometry":[4.8,45.75,4.85,45.8,4.9,45.75],"length":9000}]})"));
    h.send(SelectLink{screen_id(20)});
    h.send(SetMapTool{MapTool::RetouchPath});
    h.send(AddStreetRetouchPoint{4.85, 45.8});
    ASSERT_TRUE(h.app.read(h.app.retouch_preview));
    h.send(LoadNetworkHealth{});
    ASSERT_TRUE(h.app.read(h.app.network_health));
    EXPECT_EQ(h.app.selected_link, screen_id(20));
    EXPECT_EQ(vm::right_panel(h.app), vm::RightPanel::LinkEditor);
    EXPECT_EQ(h.app.read(h.app.retouch_points), (std::vector<LonLat>{{4.85, 45.8}}));
    EXPECT_TRUE(h.app.read(h.app.retouch_preview));
}

// A's usage asked, B's asked and answered, then A's answer: shown on A's form when A is open
// again, and B's stays on B's while B is.
TEST(MapScreen, EachStopsUsageShowsOnItsOwnForm) {
    for (const bool back_on_a : {true, false}) {
        SCOPED_TRACE(back_on_a ? "A open again" : "B still open");
        ScreenHarness h;
        for (int n : {1, 2})
            h.server.on("GET", "/api/stops/" + screen_id(n).to_string() + "/usages",
                        Reply::json(200, R"({"stopId":")" + screen_id(n).to_string() + R"(","lineCount":)" +
                                             std::to_string(n) + "}"));
        const auto shows = [&](int lines) {
            return h.view().find_text(std::to_string(lines) + " ligne(s) · 0 itinéraire(s) · 0 courses · 0 voiture(s)")
                .has_value();
        };
        h.send(SelectStop{screen_id(1)});
        Task a = h.app.update(LoadStopUsage{screen_id(1)});
        h.send(SelectStop{screen_id(2)});
        h.send(LoadStopUsage{screen_id(2)});
        ASSERT_TRUE(shows(2));
        if (back_on_a) h.send(SelectStop{screen_id(1)});
        h.drive(std::move(a));
        EXPECT_TRUE(shows(back_on_a ? 1 : 2));
    }
}

TEST(MapScreen, DraftsAndDeletionReportTheirOutcomeAndReloadTheList) {
    ScreenHarness h;
    const std::string variants = std::string("/api/networks/") + kScreenNetwork + "/variants";
    h.server.on("POST", variants, Reply::json(200, R"({"id":"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a61","name":"Été 2026"})"));
    h.server.on("DELETE", std::string("/api/networks/") + kScreenNetwork, Reply::empty(204));
    h.send(DraftNameChanged{"   "});
    h.send(CreateDraft{});
    EXPECT_EQ(h.app.toasts.back().text, "Donnez un nom au brouillon.");
    const std::size_t before = h.server.requests().size();
    h.send(DraftNameChanged{"  Été \"2026\"  "});
    h.send(CreateDraft{});
    EXPECT_TRUE(h.app.draft_name.empty());
    const auto sent = h.server.requests();
    ASSERT_GE(sent.size(), before + 2);
    EXPECT_EQ(sent[before].method + " " + sent[before].target, "POST " + variants);
    EXPECT_EQ(sent[before].body, R"({"name":"Été \"2026\""})");
    EXPECT_EQ(sent[before + 1].target, "/api/networks");
    EXPECT_EQ(h.app.toasts.back().text, "Brouillon « Été 2026 » créé");

    const std::size_t at = h.server.requests().size();
    h.send(DeleteNetwork{*Uuid::parse(kScreenNetwork)});
    EXPECT_FALSE(h.app.network_map);
    EXPECT_TRUE(h.app.map_scene.points.empty());
    const auto after = h.targets(at);
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[0], std::string("DELETE /api/networks/") + kScreenNetwork);
    EXPECT_EQ(after[1], "GET /api/networks");
    EXPECT_EQ(h.app.toasts.back().text, "Réseau supprimé");
}

}  // namespace
}  // namespace melvora::app
