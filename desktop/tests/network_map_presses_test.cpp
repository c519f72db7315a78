// Presses on the map while a write is out, or on what is already open: each waits and happens, or
// says why; pressing what is open changes nothing; a tracing's report stays with its line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/message/map.hpp"
#include "app/message/navigation.hpp"
#include "app/state/map_state.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace network_map_presses {

using testing::Reply;

constexpr const char* kNet = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a81";
constexpr const char* kOtherNet = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a82";

Uuid pid(int n) { return test::numbered_uuid(n); }
const Uuid kGare = pid(1), kMairie = pid(2), kOut = pid(20), kL1 = pid(30), kL2 = pid(31), kR1 = pid(40), kR2 = pid(41),
           kR3 = pid(42), kPlace = pid(50);

std::string net(std::string_view tail) { return "/api/networks/" + std::string(kNet) + std::string(tail); }
std::string stop_path(const Uuid& id) { return "/api/stops/" + id.to_string(); }
std::string route_path(const Uuid& id) { return "/api/routes/" + id.to_string(); }
std::string link_path(const Uuid& id) { return "/api/links/" + id.to_string() + "/route-by-road"; }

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

NetworkMapDto press_map() {
    NetworkMapDto m;
    m.networkId = *Uuid::parse(kNet);
    for (const auto& [id, name] : {std::pair{kGare, "Gare"}, std::pair{kMairie, "Mairie"}}) {
        MapStopDto s;
        s.id = id;
        s.code = name;
        s.name = name;
        s.lon = 3.1;
        s.lat = 45.9;
        if (id == kGare) s.placeId = kPlace;
        m.stops.push_back(s);
    }
    MapLinkDto link;
    link.id = kOut;
    link.from = kGare;
    link.to = kMairie;
    link.geometry = {3.1, 45.9, 3.2, 45.8};
    link.length = 1200;
    m.links = {link};
    const auto route = [](const Uuid& id, const char* name) {
        MapRouteDto r;
        r.id = id;
        r.name = name;
        r.stopIds = {kGare, kMairie};
        return r;
    };
    MapLineDto one;
    one.id = kL1;
    one.code = "L1";
    one.shortName = "1";
    one.mode = "Bus";
    one.routes = {route(kR1, "Gare → Mairie"), route(kR2, "Mairie → Gare")};
    MapLineDto two = one;
    two.id = kL2;
    two.code = "L2";
    two.shortName = "2";
    two.routes = {route(kR3, "Navette")};
    m.lines = {one, two};
    return m;
}

/// Logged in on the map of one network: stops Gare and Mairie, a link between them, line 1 with
/// two routes and line 2 with one.
struct PressRig : test::LoggedInHarness {
    PressRig() {
        app.enter_screen(Screen::NetworkMap);
        app.enter(Scope::Network, *Uuid::parse(kNet));
        app.basemap = Basemap::None;
        server.on("GET", "/api/networks", Reply::json(200, R"([{"id":")" + std::string(kNet) + R"(","name":"Réseau"},{"id":")" +
                                                               std::string(kOtherNet) + R"(","name":"Autre réseau"}])"));
        NetworkMapDto other;
        other.networkId = *Uuid::parse(kOtherNet);
        server.on("GET", "/api/networks/" + std::string(kOtherNet) + "/map", Reply::json(200, json::encode(other)));
        server.on("GET", "/api/networks/" + std::string(kOtherNet) + "/travel-time-rules",
                  Reply::json(200, json::encode(TravelTimeRulesDto{"AverageSpeed", 110, 22, 50, {}})));
        server.on("GET", net("/map"), Reply::json(200, json::encode(press_map())));
        server.on("GET", net("/travel-time-rules"),
                  Reply::json(200, json::encode(TravelTimeRulesDto{"AverageSpeed", 110, 22, 50, {}})));
        drive(app.reload_screen());
        app.toasts.clear();
    }
    std::vector<std::string> sent(std::size_t from) const {
        std::vector<std::string> out;
        for (const auto& r : writes(from)) out.push_back(r.method + " " + r.target);
        return out;
    }
    /// The body of the last write "METHOD target" since `from`.
    std::string body_of(const std::string& request, std::size_t from) const {
        std::string out;
        for (const auto& r : writes(from))
            if (r.method + " " + r.target == request) out = r.body;
        return out;
    }
};

// A stop's form save is out: another stop is dragged, and another stop's form saved, at once; the
// stop being saved is not dragged, and the user is told why, until its save answered.
TEST(MapPresses, AStopSaveHoldsOnlyItsOwnStop) {
    PressRig h;
    h.server.on("PUT", stop_path(kGare), Reply::empty(204));
    h.server.on("PUT", stop_path(kMairie), Reply::empty(204));
    h.send(SelectStop{kGare});
    h.send(StopFieldChanged{"Gare SNCF", "name"});
    Task held = h.app.update(SaveStop{kGare});
    ASSERT_FALSE(held.is_none());

    std::size_t from = h.mark();
    h.send(MoveStop{kMairie, 3.25, 45.85});
    EXPECT_EQ(h.sent(from), std::vector<std::string>{"PUT " + stop_path(kMairie)}) << "another stop's drag";

    from = h.mark();
    h.send(MoveStop{kGare, 3.15, 45.95});
    EXPECT_TRUE(test::refused_with_warning(
        h, from, "L'arrêt « Gare » est en cours d'enregistrement : déplacez-le de nouveau après la réponse du serveur."));

    h.send(SelectStop{kMairie});
    h.send(StopFieldChanged{"Mairie annexe", "name"});
    from = h.mark();
    h.send(SaveStop{kMairie});
    EXPECT_EQ(h.sent(from), std::vector<std::string>{"PUT " + stop_path(kMairie)}) << "another stop's form";

    h.drive(std::move(held));
    from = h.mark();
    h.send(MoveStop{kGare, 3.15, 45.95});
    EXPECT_EQ(h.sent(from), std::vector<std::string>{"PUT " + stop_path(kGare)}) << "once its save answered";
}

// A press that cannot go now says why, sends nothing and leaves what is shown as it was.
TEST(MapPresses, APressThatCannotGoNowSaysWhy) {
    struct Case {
        const char* what;
        std::function<Task(PressRig&)> hold;  ///< the write still out, if any
        Message press;
        std::string warning;
        std::function<bool(const App&)> kept;
    };
    const std::vector<Case> cases = {
        {"a stop dragged while its move is out",
         [](PressRig& h) {
             h.server.on("PUT", stop_path(kGare), Reply::empty(204));
             return h.app.update(MoveStop{kGare, 3.15, 45.95});
         },
         MoveStop{kGare, 3.3, 45.7},
         "L'arrêt « Gare » est en cours d'enregistrement : déplacez-le de nouveau après la réponse du serveur.",
         // The place shown is the first drag's.
         [](const App& a) {
             const auto it = a.map_screen->moving.find(kGare);
             return it != a.map_screen->moving.end() && it->second == std::pair{3.15, 45.95};
         }},
        {"a street point clicked while a detour preview is out",
         [](PressRig& h) {
             h.server.on("POST", link_path(kOut), Reply::json(200, "{}"));
             h.send(SelectLink{kOut});
             return h.app.update(AddStreetRetouchPoint{3.12, 45.88});
         },
         AddStreetRetouchPoint{3.13, 45.87},
         "Aperçu du détour en cours : cliquez de nouveau ce point une fois l'aperçu affiché.",
         [](const App& a) { return a.read(a.retouch_points).size() == 1u; }},
        {"an unknown stop chosen",
         [](PressRig& h) {
             h.send(SelectStop{kGare});
             h.send(StopFieldChanged{"Gare SNCF", "name"});
             return Task::none();
         },
         SelectStop{pid(99)}, "Arrêt introuvable dans le réseau chargé : la fiche ouverte reste affichée.",
         [](const App& a) {
             return a.selected_stop == kGare && a.stop_form && a.stop_form->name == "Gare SNCF" &&
                    a.stop_form_edited.edited("name");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PressRig h;
        Task held = c.hold(h);
        const std::size_t from = h.mark();
        h.send(Message(c.press));
        EXPECT_TRUE(test::refused_with_warning(h, from, c.warning));
        EXPECT_TRUE(c.kept(h.app));
        h.drive(std::move(held));
    }
}

// A press made while another write of its record was out waits; the user then leaves that
// record's form (another one opened, or another network shown: the map no longer holds the
// record, the first write's acceptance is its base) before it could go: it goes, for its own
// record, with what was typed for it over what the first write sent, and nothing goes to the
// record open now.
TEST(MapPresses, AWaitingPressGoesForItsRecordWhenItsFormWasLeft) {
    struct Case {
        const char* what;
        std::function<Task(PressRig&)> hold;  ///< the write of the record still out
        std::vector<Message> press;           ///< waits for it
        Message leave;
        std::string held_request;
        std::string waited_request;
        std::vector<std::string> typed;  ///< in the waiting request's body
    };
    const auto moved = [](PressRig& h) {
        h.server.on("PUT", stop_path(kGare), Reply::empty(204));
        h.send(SelectStop{kGare});
        return h.app.update(MoveStop{kGare, 3.15, 45.95});
    };
    const auto redrawn = [](PressRig& h) {
        h.server.on("PUT", route_path(kR1), Reply::empty(204));
        h.send(SelectLine{kL1});
        h.send(SelectRoute{kR1});
        h.send(EditRouteStops{kR1});
        h.send(RouteDraftStopClicked{kGare});
        return h.app.update(CreateRoute{});
    };
    const Message other_network = SelectNetwork{*Uuid::parse(kOtherNet)};
    const std::string gare_sent = R"("placeId":")" + kPlace.to_string() + R"(")";
    const std::string link_put = "PUT /api/links/" + kOut.to_string() + "/geometry";
    const std::vector<Case> cases = {
        {"a link's length, the link left",
         [](PressRig& h) {
             h.server.on("POST", link_path(kOut), Reply::json(200, R"({"routed":0,"links":[]})"));
             h.send(SelectLink{kOut});
             return h.app.update(RouteLinkByRoad{kOut});
         },
         {LinkLengthChanged{"950"}, SaveLinkLength{kOut}}, SelectLink{std::nullopt}, "POST " + link_path(kOut), link_put,
         {"950"}},
        {"a stop's form, the stop left", moved, {StopFieldChanged{"Gare SNCF", "name"}, SaveStop{kGare}}, SelectStop{kMairie},
         "PUT " + stop_path(kGare), "PUT " + stop_path(kGare), {"Gare SNCF", gare_sent}},
        {"a stop's form, another network shown", moved, {StopFieldChanged{"Gare SNCF", "name"}, SaveStop{kGare}}, other_network,
         "PUT " + stop_path(kGare), "PUT " + stop_path(kGare), {"Gare SNCF", gare_sent, R"("lon":3.15)"}},
        {"a route's rename, the route left", redrawn, {RouteRenameChanged{"Gare → Mairie direct"}, RenameRoute{kR1}},
         SelectRoute{kR2}, "PUT " + route_path(kR1), "PUT " + route_path(kR1), {"Gare → Mairie direct"}},
        {"a route's rename, another network shown", redrawn, {RouteRenameChanged{"Gare → Mairie direct"}, RenameRoute{kR1}},
         other_network, "PUT " + route_path(kR1), "PUT " + route_path(kR1), {"Gare → Mairie direct"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PressRig h;
        h.server.on("PUT", stop_path(kMairie), Reply::empty(204));
        h.server.on("PUT", route_path(kR2), Reply::empty(204));
        Task held = c.hold(h);
        ASSERT_FALSE(held.is_none());
        for (const Message& m : c.press) h.send(m);
        h.send(c.leave);
        h.app.toasts.clear();
        const std::size_t from = h.mark();
        h.drive(std::move(held));
        EXPECT_EQ(h.sent(from), (std::vector<std::string>{c.held_request, c.waited_request}));
        const std::string body = h.body_of(c.waited_request, from);
        for (const std::string& typed : c.typed) EXPECT_NE(body.find(typed), std::string::npos) << typed << " in " << body;
        EXPECT_TRUE(h.toasts_of({ToastKind::Warning}).empty());
    }
}

// The open line pressed again, from its row's map icon or from the palette, keeps its form with
// its edits, its route, a rename being typed and its reports.
TEST(MapPresses, PressingTheOpenLineChangesNothing) {
    for (const Message& press : {Message{FocusLine{kL1}}, Message{SelectLine{kL1}}}) {
        SCOPED_TRACE(press.get_if<FocusLine>() ? "FocusLine" : "SelectLine");
        PressRig h;
        h.send(SelectLine{kL1});
        h.send(SelectRoute{kR1});
        h.send(RouteRenameChanged{"Gare → Mairie direct"});
        h.app.put(h.app.routing_issues, {an_issue(kOut)});
        h.app.put(h.app.route_risks, {a_risk()});
        h.send(EditLine{});
        h.send(LineFieldChanged{"Nord", "sector"});
        const std::size_t from = h.mark();
        h.send(press);
        EXPECT_TRUE(h.sent(from).empty());
        EXPECT_EQ(h.app.selected_line.get(), std::optional<Uuid>(kL1));
        EXPECT_EQ(h.app.selected_route.get(), std::optional<Uuid>(kR1));
        EXPECT_TRUE(h.app.line_form && h.app.line_form->sector == "Nord" && h.app.line_form->edited.edited("sector"));
        EXPECT_EQ(h.app.route_rename, "Gare → Mairie direct");
        EXPECT_EQ(h.app.read(h.app.routing_issues).size(), 1u);
        EXPECT_EQ(h.app.read(h.app.route_risks).size(), 1u);
    }
}

// A tracing's issues and risks are listed on the line it was asked on: a link traced on line 1 and
// answered once line 2 is chosen lists nothing on line 2, while the traced link is the loaded one.
TEST(MapPresses, ATracingsReportStaysWithItsLine) {
    const std::string report =
        R"({"routed":1,"links":[{"id":")" + kOut.to_string() + R"(","from":")" + kGare.to_string() + R"(","to":")" +
        kMairie.to_string() +
        R"(","geometry":[3.1,45.9,3.15,45.85,3.2,45.8],"length":1300}],)"
        R"("issues":[{"label":"Gare → Mairie","linkId":")" + kOut.to_string() +
        R"(","failed":false}],"risks":[{"title":"Pont bas","linkLabel":"Gare → Mairie","severity":"High","advice":"Éviter","lon":3.1,"lat":45.9}]})";
    for (const bool other_line : {false, true}) {
        SCOPED_TRACE(other_line ? "another line chosen meanwhile" : "the same line");
        PressRig h;
        h.server.on("POST", link_path(kOut), Reply::json(200, report));
        h.send(SelectLine{kL1});
        h.send(SelectLink{kOut});
        Task held = h.app.update(TraceLinkByRoad{});
        ASSERT_FALSE(held.is_none());
        if (other_line) h.send(SelectLine{kL2});
        else h.send(SelectLink{std::nullopt});
        // The answer lands; the reload it starts is held, so the loaded link is the accepted one.
        h.runtime.run(std::move(held));
        for (auto& reply : h.runtime.take_finished()) (void)h.app.update(reply.take<Message>());
        EXPECT_EQ(h.app.read(h.app.routing_issues).size(), other_line ? 0u : 1u);
        EXPECT_EQ(h.app.read(h.app.route_risks).size(), other_line ? 0u : 1u);
        ASSERT_TRUE(h.app.network_map);
        EXPECT_EQ(h.app.network_map->links[0].geometry.size(), 6u) << "the traced link is the base";
    }
}

}  // namespace network_map_presses
}  // namespace melvora::app
