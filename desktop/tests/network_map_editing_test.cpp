// Map editing against the fake server: the bodies and paths of the stop, link, line and route
// saves, road tracing, drafts and adoption, import and export, and what a refused save keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "app/message/map.hpp"
#include "app/message/navigation.hpp"
#include "app/message/results.hpp"
#include "app/state/map_state.hpp"
#include "app/tasks/map_tasks.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"

namespace melvora::app {
namespace {

namespace fs = std::filesystem;
using testing::Reply;
// The network chosen in the fixture below. It is parsed with no check on the result, so it has to
// stay well-formed UUID text.
constexpr const char* kNetwork = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a60";

Uuid editing_id(int n) { return test::numbered_uuid(n); }

// The tail brings its own slash, and its query where a test checks one. Without a tail it is the
// network itself, which the deletion case uses.
std::string net_path(std::string_view tail = {}) { return "/api/networks/" + std::string(kNetwork) + std::string(tail); }

// An app logged in, on the map screen, with one network chosen and answers ready for the reads. A
// test changes an answer by calling server.on again with the same method and path: the later one
// replaces the earlier, as the tests that refuse a save and then accept it show.
struct EditHarness : test::Harness {
    EditHarness() {
        login();
        app.enter_screen(Screen::NetworkMap);
        app.enter(Scope::Network, *Uuid::parse(kNetwork));
        app.basemap = Basemap::None;
        // This answer names no stop, link or line. load() replaces it, so that a reload after a
        // save brings back the test's own map and not this bare one.
        server.on("GET", net_path("/map"), Reply::json(200, R"({"networkId":")" + std::string(kNetwork) + R"("})"));
        server.on("GET", "/api/networks",
                  Reply::json(200, R"([{"id":")" + std::string(kNetwork) + R"(","name":"Réseau urbain"}])"));
        // The 105 and 18.25 here appear in no expected body, so a save built from this answer
        // instead of the rules a test sent would show.
        server.on("GET", net_path("/travel-time-rules"),
                  Reply::json(200, R"({"mode":"AverageSpeed","percentOfMapTime":105,"averageSpeedKmh":18.25,"maxSpeedKmh":70})"));
    }
    /// A map of `count` stops; stop 1 "Gare" (code "A", kind 1, a place), links 20 (1→2) and 21 (2→1).
    NetworkMapDto map(std::size_t count = 3) {
        NetworkMapDto m;
        m.networkId = *app.selected_network;
        for (std::size_t i = 0; i < count; ++i) {
            MapStopDto s;
            // Ids come round again after 200 stops: i = 199 gives 200, and i = 200 gives 1 once
            // more. The long maps therefore hold repeated ids and serve only to have a stop count;
            // tests that look a stop up use short ones.
            s.id = editing_id(int(i % 200) + 1);
            s.code = i == 0 ? "A" : "S" + std::to_string(i);
            s.name = i == 0 ? "Gare" : "Arrêt " + std::to_string(i);
            s.kind = i == 0 ? 1 : 0;
            s.lon = 3.1;
            s.lat = 45.2;
            // Only the first stop has a place, so a save of stop 1 that lost its placeId would
            // show in the body.
            if (i == 0) s.placeId = editing_id(99);
            m.stops.push_back(s);
        }
        MapLinkDto ab, ba;
        ab.id = editing_id(20);
        ab.from = editing_id(1);
        ab.to = editing_id(2);
        // Far from the stops on purpose of being recognised: 9, 9, 8, 8 in a body can only be this
        // link's loaded geometry.
        ab.geometry = {9, 9, 8, 8};
        ab.length = 1300;
        // Unlike the length of 1300, so that a test can tell which one was used: the length field
        // shows 1280, while a detour's deviation is counted from 1300.
        ab.manualLength = 1280;
        ab.vias = std::vector<double>{2.5, 45.5};
        ba.id = editing_id(21);
        ba.from = editing_id(2);
        ba.to = editing_id(1);
        // Three distinct points, so that a reversal by points (5, 6, 3, 4, 1, 2) differs from a
        // reversal of the bare numbers (6, 5, 4, 3, 2, 1).
        ba.geometry = {1, 2, 3, 4, 5, 6};
        m.links = {ab, ba};
        MapLineDto line;
        line.id = editing_id(30);
        line.code = "L12";
        line.shortName = "12";
        line.mode = "Bus";
        // Stored without "#", and the line has no colour at all: a save of the line form has to
        // send both back as they are, the missing colour as null.
        line.textColor = "1A1A1A";
        for (int r = 0; r < 3; ++r) {
            MapRouteDto route;
            route.id = editing_id(40 + r);
            // Only route 40 has a code, so a redrawing that lost it would show. The three routes
            // share one name, and a test that must tell them apart renames one.
            route.code = r == 0 ? "R1" : "";
            route.name = "Ligne 4 Aller";
            route.direction = 1;
            route.stopIds = {editing_id(1), editing_id(2)};
            line.routes.push_back(route);
        }
        m.lines = {line};
        return m;
    }
    /// The map shown, and served again by every reload.
    void load(NetworkMapDto m) {
        // Encoded before the move on the next line empties the map. The answer is also in place
        // before the message goes, should handling it lead to a read.
        server.on("GET", net_path("/map"), Reply::json(200, json::encode(m)));
        send(NetworkLoaded{current_key(), std::move(m)});
    }
    // The key of a read made for the network chosen now, its other parts left empty. It is taken
    // at the time of the call, so it follows a change of network.
    LoadKey current_key() const { return LoadKey{app.selected_network, {}, {}, {}}; }
    /// The body of the last request of that method and path.
    std::string body_of(std::string_view method, std::string_view target) const {
        // Stays empty when no request matches, which a test below uses to show that a PUT was not
        // made. The target is compared whole, query included, whereas the paths given to server.on
        // carry no query.
        std::string out;
        for (const auto& r : server.requests())
            if (r.method == method && r.target == target) out = r.body;
        return out;
    }
    // Whole targets here too: a path without its query does not count a request that had one, so a
    // count of 0 means something only when the target is spelled as the app would send it.
    std::size_t count(std::string_view method, std::string_view target) const {
        std::size_t n = 0;
        for (const auto& r : server.requests()) n += r.method == method && r.target == target;
        return n;
    }
    // The empty case is needed because back() on an empty list is undefined; a test expecting a
    // text then fails on the comparison instead.
    std::string last_toast() const { return app.toasts.empty() ? std::string() : app.toasts.back().text; }
};

TEST(MapEditing, NewStopsAreNumberedAfterTheLoadedMap) {
    struct Case {
        std::size_t stops;  ///< 0: no map loaded
        MapTool tool;
        const char* body;
    };
    // The number is the count of loaded stops plus one, whatever their kind: 6 stops give ARR-007
    // and 1234 give ARR-1235. Stops are padded to three digits and depots to two (DEP-01), and
    // longer numbers are not cut. A depot also goes out with kind 2 and as a relief point.
    const Case cases[] = {
        {0, MapTool::AddStop, R"({"code":"ARR-001","name":"Nouvel arrêt 1","kind":0,"lon":2.5,"lat":45.25,"placeId":null,"isReliefPoint":false})"},
        {0, MapTool::AddDepot, R"({"code":"DEP-01","name":"Dépôt 1","kind":2,"lon":2.5,"lat":45.25,"placeId":null,"isReliefPoint":true})"},
        {6, MapTool::AddStop, R"({"code":"ARR-007","name":"Nouvel arrêt 7","kind":0,"lon":2.5,"lat":45.25,"placeId":null,"isReliefPoint":false})"},
        {1234, MapTool::AddStop, R"({"code":"ARR-1235","name":"Nouvel arrêt 1235","kind":0,"lon":2.5,"lat":45.25,"placeId":null,"isReliefPoint":false})"},
        {1234, MapTool::AddDepot, R"({"code":"DEP-1235","name":"Dépôt 1235","kind":2,"lon":2.5,"lat":45.25,"placeId":null,"isReliefPoint":true})"},
    };
    for (const Case& c : cases) {
        EditHarness h;
        // A name unlike the one sent, so that the confirmation shows which of the two it quotes.
        h.server.on("POST", net_path("/stops"), Reply::json(200, R"({"name":"Créé par le serveur"})"));
        // With 0 stops nothing is loaded, which is another state than a loaded map that is empty;
        // the numbering then starts at 1.
        if (c.stops) h.load(h.map(c.stops));
        h.app.map_tool = c.tool;
        h.send(MapClicked{2.5, 45.25});
        EXPECT_EQ(h.body_of("POST", net_path("/stops")), c.body) << c.stops;
        // The placing tool serves for one stop: once the creation is accepted, the next click must
        // not place another.
        EXPECT_EQ(h.app.map_tool, MapTool::Select);
        // The confirmation names the stop the server made.
        EXPECT_TRUE(std::any_of(h.app.toasts.begin(), h.app.toasts.end(),
                                [](const Toast& t) { return t.text == "« Créé par le serveur » créé"; }));
    }
    // With the selection tool a click creates nothing.
    EditHarness h;
    h.send(MapClicked{2.5, 45.25});
    EXPECT_EQ(h.count("POST", net_path("/stops")), 0u);
}

// Two stops created before the map is read again (the server answers the creation, the reload
// does not come): the second takes the next number, not the first's code and name again.
TEST(MapEditing, TwoStopsCreatedBeforeTheMapReloadsTakeTwoNumbers) {
    EditHarness h;
    h.load(h.map(6));
    h.server.on("POST", net_path("/stops"), Reply::json(200, R"({"name":"Créé"})"));
    // This has to follow load(), which sets a good answer for the same path. With the reload
    // refused, the app still holds six stops at the second click, and a number taken from that
    // count alone would be 7 again.
    h.server.on("GET", net_path("/map"), Reply::json(500, R"({"message":"Indisponible"})"));
    std::vector<std::string> bodies;
    for (int i = 0; i < 2; ++i) {
        // The tool went back to selection with the first creation, so each round takes it up
        // again; without this the second click would create nothing.
        h.app.map_tool = MapTool::AddStop;
        h.send(MapClicked{2.5, 45.25});
        bodies.push_back(h.body_of("POST", net_path("/stops")));
    }
    EXPECT_NE(bodies[0].find(R"("code":"ARR-007","name":"Nouvel arrêt 7")"), std::string::npos) << bodies[0];
    EXPECT_NE(bodies[1].find(R"("code":"ARR-008","name":"Nouvel arrêt 8")"), std::string::npos) << bodies[1];
}

// A stop or a depot placed while a creation is out is not made, and is said so; the tool stays.
TEST(MapEditing, AStopPlacedWhileACreationIsOutIsSaidNotMade) {
    for (const MapTool tool : {MapTool::AddStop, MapTool::AddDepot}) {
        const std::string made = tool == MapTool::AddDepot ? "Dépôt" : "Arrêt";
        SCOPED_TRACE(made);
        EditHarness h;
        h.load(h.map(6));
        h.server.on("POST", net_path("/stops"), Reply::json(200, R"({"name":"Créé"})"));
        h.app.map_tool = tool;
        // The request reaches the server, but held() hands its replies back instead of delivering
        // them, so for the app the creation is still out.
        std::vector<Message> first = h.held(h.app.update(Message{MapClicked{2.5, 45.25}}));
        // Taken up again in case the first click put it down, so that only the creation still out
        // can stop the second one.
        h.app.map_tool = tool;
        h.send(MapClicked{2.6, 45.3});
        // One request for two clicks: the second is refused in the app and is not queued for
        // later, which is why the message asks the user to click again.
        EXPECT_EQ(h.count("POST", net_path("/stops")), 1u);
        EXPECT_EQ(h.app.map_tool, tool);
        EXPECT_EQ(h.last_toast(), made + " non créé : une création est en cours. Cliquez de nouveau après la réponse du serveur.");
        for (Message& m : first) h.send(std::move(m));
    }
}

// A drag changes the place only: whatever else the stop holds goes back as loaded, and its open
// form, saved while the drag is out, waits for it and sends the new place.
TEST(MapEditing, AMoveKeepsTheStopAndItsOpenFormSendsTheNewPlace) {
    EditHarness h;
    NetworkMapDto m = h.map();
    // A reference into the local map: the fields set below are part of what load() serves and
    // sends. Each has a value of its own, so a field dropped or swapped in the move's body would
    // show.
    MapStopDto& gare = m.stops[0];
    gare.chargerKw = 150;
    gare.dwellSeconds = 40;
    gare.platforms = 2;
    gare.platformLength = 24;
    gare.referenceName = "GARE-SNCF";
    gare.maxLayoverMinutes = 12;
    gare.isRegulationPoint = true;
    h.load(m);
    const std::string stop = "/api/stops/" + editing_id(1).to_string();
    h.server.on("PUT", stop, Reply::empty(204));
    h.send(SelectStop{editing_id(1)});
    h.send(StopFieldChanged{"Gare centrale", "name"});
    // The task is kept and not yet run: the app has noted the move, but no request has gone.
    Task move = h.app.update(MoveStop{editing_id(1), 3.5, 45.5});
    h.send(SaveStop{});
    // Zero and not one, as the move's own request has not been driven either. A form save that did
    // not wait would already be counted here.
    EXPECT_EQ(h.count("PUT", stop), 0u) << "the form's save waits for the drag";
    // Running the move sends its PUT and delivers the answer, which lets the waiting form save go.
    // Both are then in the server's list, in that order.
    h.drive(std::move(move));
    std::vector<std::string> puts;
    for (const auto& r : h.server.requests())
        if (r.method == "PUT" && r.target == stop) puts.push_back(r.body);
    ASSERT_EQ(puts.size(), 2u);
    // The second body is the form's. It has the typed name, and the place of the drag although the
    // form was opened before it: a save from the form's first values would put the stop back at
    // 3.1, 45.2.
    const auto saved = json::decode<StopInput>(puts[1]);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, "Gare centrale");
    EXPECT_EQ(saved->lon, 3.5);
    EXPECT_EQ(saved->lat, 45.5);
    // The first body is the drag's. It keeps the loaded name "Gare", as the name typed in the open
    // form is not yet saved and must not leave with a move.
    const auto moved = json::decode<StopInput>(puts[0]);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->name, "Gare");
    EXPECT_EQ(moved->lon, 3.5);
    EXPECT_EQ(moved->lat, 45.5);
    EXPECT_EQ(moved->chargerKw, 150.0);
    EXPECT_EQ(moved->dwellSeconds, 40);
    EXPECT_EQ(moved->platforms, 2);
    EXPECT_EQ(moved->platformLength, 24);
    EXPECT_EQ(moved->referenceName, "GARE-SNCF");
    EXPECT_EQ(moved->maxLayoverMinutes, 12);
    EXPECT_EQ(moved->isRegulationPoint, true);
    EXPECT_EQ(moved->placeId, editing_id(99));
}

TEST(MapEditing, MovesAndFormSavesSendTheLoadedPlace) {
    EditHarness h;
    h.load(h.map());
    h.server.on("PUT", "/api/stops/" + editing_id(1).to_string(), Reply::empty(204));
    h.send(MoveStop{editing_id(1), 3.5, 45.5});
    EXPECT_EQ(h.body_of("PUT", "/api/stops/" + editing_id(1).to_string()),
              R"({"code":"A","name":"Gare","kind":1,"lon":3.5,"lat":45.5,"placeId":")" + editing_id(99).to_string() +
                  R"(","isReliefPoint":false,"directionTag":0,"wheelchairAccessible":false,"hasAmenities":false,)"
                  R"("isRegulationPoint":false})");
    EXPECT_EQ(h.app.toasts.back().text, "Arrêt déplacé");

    // The server goes on serving the stop at 3.1, 45.2, and that loaded place is what the form
    // sends below, not the 3.5, 45.5 of the move.
    h.send(SelectStop{editing_id(1)});
    // The space at the end is kept: the name goes out as "Gare centrale ", untrimmed, unlike the
    // numbers typed below.
    h.send(StopFieldChanged{"Gare centrale ", "name"});
    // Numbers are read leniently: a decimal comma gives 22.5 here, and the sign and spaces of " +3
    // " below still give 3. A unit after the number, as in "12 s", is not accepted.
    h.send(StopFieldChanged{"22,5", "charger_kw"});
    h.send(StopFieldChanged{"12 s", "dwell_seconds"});
    h.send(StopFieldChanged{" +3 ", "platforms"});
    // Blank text means no value, so the field is left out of the body.
    h.send(StopFieldChanged{"  ", "reference_name"});
    // A field name the form does not know changes nothing: the body expected below has no trace of
    // it.
    h.send(StopFieldChanged{"x", "unknown"});
    h.send(SetStopDirectionTag{"2", "Sens retour"});
    h.send(ToggleStopFlag{"pmr", true});
    // The move above has already sent one PUT to this stop, so the refused save is judged by the
    // count not growing.
    const std::size_t puts = h.count("PUT", "/api/stops/" + editing_id(1).to_string());
    h.send(SaveStop{});  // "12 s" does not read: a warning, nothing sent, the text kept
    EXPECT_EQ(h.count("PUT", "/api/stops/" + editing_id(1).to_string()), puts);
    EXPECT_EQ(h.app.toasts.back().text, "Valeur illisible, arrêt non enregistré : « Arrêt (s) » (nombre entier attendu)");
    EXPECT_EQ(h.app.stop_form->dwell_seconds, "12 s");
    // Emptied, the field reads as no value and no longer blocks the save; dwellSeconds is then
    // absent from the body.
    h.send(StopFieldChanged{"", "dwell_seconds"});
    h.send(SaveStop{});
    EXPECT_EQ(h.body_of("PUT", "/api/stops/" + editing_id(1).to_string()),
              R"({"code":"A","name":"Gare centrale ","kind":1,"lon":3.1,"lat":45.2,"placeId":")" + editing_id(99).to_string() +
                  R"(","isReliefPoint":false,"chargerKw":22.5,"platforms":3,"directionTag":2,"wheelchairAccessible":true,)"
                  R"("hasAmenities":false,"isRegulationPoint":false})");
    EXPECT_EQ(h.app.toasts.back().text, "Arrêt enregistré");
    EXPECT_TRUE(h.app.stop_form);  // the form stays open

    // An address: the street part of the label, numbered like a stop of the map.
    h.server.on("POST", net_path("/stops"), Reply::json(200, R"({"name":"Rue Haute"})"));
    // The latitude comes first here, while the body has the longitude first. The name is the label
    // up to its comma, trimmed: "  Rue Haute , Grenoble" gives "Rue Haute". With three stops
    // loaded the code is ARR-004.
    h.app.geocode_choice = GeocodeResultDto{"  Rue Haute , Grenoble", 45.1, 5.7};
    h.send(CreateStopAtGeocode{});
    // The chosen address is used up by the creation, so a second press cannot make the stop twice.
    EXPECT_FALSE(h.app.geocode_choice);
    EXPECT_EQ(h.body_of("POST", net_path("/stops")),
              R"({"code":"ARR-004","name":"Rue Haute","kind":0,"lon":5.7,"lat":45.1,"placeId":null,"isReliefPoint":false})");
    EXPECT_EQ(h.app.toasts.back().text, "Arrêt « Rue Haute » créé");
}

// A reload without the stop of the open form (deleted by another user) closes that form and says so.
TEST(MapEditing, AStopDeletedElsewhereClosesItsForm) {
    EditHarness h;
    h.load(h.map());
    h.send(SelectStop{editing_id(2)});
    h.send(StopFieldChanged{"Arrêt renommé", "name"});
    ASSERT_TRUE(h.app.stop_form);
    h.load(h.map());  // still listed: the form stays with what was typed
    ASSERT_TRUE(h.app.stop_form);
    EXPECT_EQ(h.app.stop_form->name, "Arrêt renommé");
    // Only stop 1 is left, so stop 2, whose form is open, is gone from the server. The message
    // quotes the name as typed, since that is what the user had on screen.
    h.load(h.map(1));
    EXPECT_FALSE(h.app.stop_form);
    EXPECT_FALSE(h.app.selected_stop);
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Warning);
    EXPECT_EQ(h.app.toasts.back().text, "Arrêt « Arrêt renommé » supprimé entre-temps : fiche fermée.");
}

TEST(MapEditing, LinkBodies) {
    EditHarness h;
    h.load(h.map());
    const std::string link = "/api/links/" + editing_id(20).to_string();
    h.server.on("PUT", link + "/geometry", Reply::json(200, "{}"));
    h.server.on("PUT", link + "/travel-time", Reply::json(200, "{}"));
    h.server.on("PUT", link + "/tracks", Reply::json(200, "{}"));
    h.send(SelectLink{editing_id(20)});
    // The length set by hand wins over the measured 1300.
    EXPECT_EQ(h.app.link_length_text, "1280");

    // The opposite link's points 1,2 3,4 5,6 come back last to first, each keeping its longitude
    // before its latitude. The manual length goes with them, and the old vias are left out, as
    // they belong to the line replaced.
    h.send(CopyReverseGeometry{});
    EXPECT_EQ(h.body_of("PUT", link + "/geometry"), R"({"geometry":[5.0,6.0,3.0,4.0,1.0,2.0],"manualLength":1280.0})");
    EXPECT_EQ(h.last_toast(), "Tracé copié depuis le sens inverse");

    // An empty time is a value of its own: it is sent as null and not taken for a field left
    // alone.
    h.send(LinkTravelTimeChanged{""});
    h.send(SaveLinkTravelTime{});
    EXPECT_EQ(h.body_of("PUT", link + "/travel-time"), R"({"seconds":null})");
    EXPECT_EQ(h.last_toast(), "Temps de parcours mis à jour");
    h.send(LinkTravelTimeChanged{" 150,5 "});
    h.send(SaveLinkTravelTime{});
    EXPECT_EQ(h.body_of("PUT", link + "/travel-time"), R"({"seconds":150.5})");

    // Zero, a negative length and a text with a unit each mean no manual length and go as null.
    // The geometry and vias are sent with it as loaded: 9, 9, 8, 8 and not the copied points,
    // because the map served by the test was not changed by the copy.
    for (const char* typed : {"0", "-4", "850 m"}) {
        h.send(SelectLink{editing_id(20)});
        h.send(LinkLengthChanged{typed});
        h.send(SaveLinkLength{});
        EXPECT_EQ(h.body_of("PUT", link + "/geometry"), R"({"geometry":[9.0,9.0,8.0,8.0],"manualLength":null,"vias":[2.5,45.5]})") << typed;
    }
    // The two fields are saved in one body: " 2" is read as 2, and the empty headway is sent as
    // null beside it.
    h.send(LinkTrackFieldChanged{"tracks", " 2"});
    h.send(LinkTrackFieldChanged{"headway", ""});
    h.send(SaveLinkTracks{});
    EXPECT_EQ(h.body_of("PUT", link + "/tracks"), R"({"tracks":2,"headwaySeconds":null})");
    EXPECT_EQ(h.last_toast(), "Infrastructure de voies enregistrée");

    // An opposite link of one point is passed over.
    NetworkMapDto m = h.map();
    m.links[1].geometry = {1, 2};
    h.load(m);
    // Geometry was already sent several times above, so the check is that this count stays as it
    // is.
    const std::size_t puts = h.count("PUT", link + "/geometry");
    h.send(CopyReverseGeometry{});
    EXPECT_EQ(h.count("PUT", link + "/geometry"), puts);
    EXPECT_EQ(h.last_toast(), "Aucun tracé en sens inverse trouvé.");
}

TEST(MapEditing, DetourPreviewAndItsDeviation) {
    EditHarness h;
    h.load(h.map());
    h.send(SelectLink{editing_id(20)});
    // A tracing answer for link 20 with a chosen length. Its geometry runs from longitude 0 to
    // longitude 90 on the equator, which gives a plain value once projected.
    const auto report = [](double length) {
        RoutingReportDto r;
        MapLinkDto l;
        l.id = editing_id(20);
        l.length = length;
        l.geometry = {0, 0, 90, 0};
        r.links = {l};
        return r;
    };
    h.send(LinkRouteByRoadDone{report(1250)});
    // 1250 less the loaded length of 1300. Counted from the manual 1280 it would be 30 short. The
    // sign is the typographic minus U+2212, not a hyphen.
    EXPECT_EQ(h.app.retouch_deviation, "Déviation : \u221250 m");
    ASSERT_TRUE(h.app.read(h.app.retouch_preview));
    EXPECT_EQ(h.app.read(h.app.retouch_preview)->size(), 2u);
    // The preview is kept in map coordinates and not in degrees: the world's width runs from 0 to
    // 1, so longitude 90 is (90 + 180) / 360 = 0.75.
    EXPECT_NEAR(h.app.read(h.app.retouch_preview)->back().x, 0.75, 1e-12);
    h.send(LinkRouteByRoadDone{report(1350)});
    EXPECT_EQ(h.app.retouch_deviation, "Déviation : +50 m");
    // A preview of another link is dropped.
    h.send(SelectLink{editing_id(21)});
    h.send(LinkRouteByRoadDone{report(1250)});
    EXPECT_EQ(h.app.retouch_deviation, "");

    // A point clicked asks for a preview through every point, with the gauge.
    h.send(SelectLink{editing_id(20)});
    // Any points left are dropped first, so that the body below holds the two clicks and nothing
    // else.
    h.app.drop(h.app.retouch_points);
    h.app.vehicle_gauge = "Coach";
    h.server.on("POST", "/api/links/" + editing_id(20).to_string() + "/route-by-road", Reply::json(200, "{}"));
    h.send(AddStreetRetouchPoint{2.35, 48.85});
    h.send(AddStreetRetouchPoint{2.36, 48.86});
    // Each click asks anew with all the points so far. body_of gives the last request, so both
    // points are expected, in the order clicked and longitude first.
    const std::string target = "/api/links/" + editing_id(20).to_string() + "/route-by-road?preview=true&gauge=Coach";
    EXPECT_EQ(h.body_of("POST", target), "[2.35,48.85,2.36,48.86]");
}

TEST(MapTasks, TracingALineAddsUpItsRoutesAndStopsAtAFailure) {
    EditHarness h;
    // The paths are set without a query, and the requests counted further down add the overwrite
    // flag and the gauge to them.
    const auto path = [](int r) { return "/api/routes/" + editing_id(r).to_string() + "/route-by-road"; };
    const auto link = [](int n) { return R"({"id":")" + editing_id(n).to_string() + R"(","geometry":[1,2,3,4]})"; };
    h.server.on("POST", path(1),
                Reply::json(200, R"({"routed":4,"failed":1,"links":[)" + link(20) +
                                     R"(],"risks":[{"title":"a"}],"issues":[{"label":"x","failed":true}]})"));
    h.server.on("POST", path(2),
                Reply::json(200, R"({"routed":3,"message":"fini","links":[)" + link(21) +
                                     R"(],"issues":[{"label":"y"}],"risks":[{"title":"b"}]})"));
    // Called directly, without the app's messages. The sums are 4 + 3 routed and 1 + 0 failed, a
    // report without a "failed" count adding nothing. The message is written from the total, so
    // the "fini" of the second report is not shown.
    auto two = trace_line_routes(*h.app.api, {editing_id(1), editing_id(2)}, false, "Minibus");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->routed, 7);
    EXPECT_EQ(two->failed, 1);
    EXPECT_EQ(two->message, "7 tronçon(s) tracé(s) sur la ligne");
    // Every route's report is kept, in the routes' order.
    ASSERT_EQ(two->links.size(), 2u);
    EXPECT_EQ(two->links[0].id, editing_id(20));
    EXPECT_EQ(two->links[1].id, editing_id(21));
    ASSERT_TRUE(two->issues);
    ASSERT_EQ(two->issues->size(), 2u);
    EXPECT_EQ((*two->issues)[0].label, "x");
    EXPECT_EQ((*two->issues)[1].label, "y");
    ASSERT_TRUE(two->risks);
    ASSERT_EQ(two->risks->size(), 2u);
    EXPECT_EQ((*two->risks)[0].title, "a");
    EXPECT_EQ((*two->risks)[1].title, "b");
    // An empty gauge leaves the parameter out altogether, as the targets without "&gauge=" below
    // show.
    EXPECT_EQ(h.count("POST", path(1) + "?overwrite=false&gauge=Minibus"), 1u);

    h.server.on("POST", path(2), Reply::json(500, R"({"error":"moteur indisponible"})"));
    h.server.on("POST", path(3), Reply::json(200, R"({"routed":1})"));
    // Route 2 is refused, so the whole call fails although route 1 was traced, and route 3 is not
    // asked for: the zero count below would be one if the loop went on after a refusal.
    EXPECT_FALSE(trace_line_routes(*h.app.api, {editing_id(1), editing_id(2), editing_id(3)}, true, ""));
    EXPECT_EQ(h.count("POST", path(3) + "?overwrite=true"), 0u);

    // From the line panel: every route of the line, then the report shown and the screen reloaded.
    h.load(h.map());
    // Three routes of two links each give the 6 of the message.
    for (int r : {40, 41, 42}) h.server.on("POST", path(r), Reply::json(200, R"({"routed":2,"issues":[{"label":"x"}]})"));
    h.send(SelectLine{editing_id(30)});
    h.send(TraceLineRoutesByRoad{true});
    EXPECT_EQ(h.last_toast(), "6 tronçon(s) tracé(s) sur la ligne");
    EXPECT_EQ(h.app.read(h.app.routing_issues).size(), 3u);  // one issue from each route
    // "Tracer par la route" too: every route, overwriting, with no gauge.
    h.send(RouteByRoad{});
    // One request for each exact target, though the same routes were traced just before: those
    // earlier requests had other targets, so they are not counted here.
    for (int r : {40, 41, 42}) EXPECT_EQ(h.count("POST", path(r) + "?overwrite=true"), 1u) << r;
    EXPECT_EQ(h.last_toast(), "6 tronçon(s) tracé(s) sur la ligne");
}

// A line's tracing refused at its second route, after the first was traced: the map is read again,
// and the links' next write is built from what the server holds (not from the map before the
// tracing, which would undo it).
TEST(MapTasks, ALineTracingRefusedMidwayReadsTheMapAgainBeforeItsLinksNextWrite) {
    EditHarness h;
    const auto path = [](int r) { return "/api/routes/" + editing_id(r).to_string() + "/route-by-road"; };
    NetworkMapDto before = h.map();
    h.load(before);
    NetworkMapDto traced = before;
    traced.links[0].geometry = std::vector<double>{3.11, 45.21, 3.15, 45.25};
    // Set after load(), so that the app holds the map from before the tracing and only a new read
    // can bring the traced one.
    h.server.on("GET", net_path("/map"), Reply::json(200, json::encode(traced)));
    h.server.on("POST", path(40), Reply::json(200, R"({"routed":1,"links":[)" + json::encode(traced.links[0]) + "]}"));
    h.server.on("POST", path(41), Reply::json(500, R"({"error":"moteur indisponible"})"));
    // Reads made so far, whatever their number: the refusal has to add exactly one.
    const std::size_t reads = h.count("GET", net_path("/map"));
    h.send(SelectLine{editing_id(30)});
    h.send(TraceLineRoutesByRoad{true});
    EXPECT_EQ(h.count("GET", net_path("/map")), reads + 1) << "the map is read again";
    h.send(SelectLink{editing_id(20)});
    h.send(LinkLengthChanged{"120"});
    h.send(SaveLinkLength{editing_id(20)});
    // No answer is set for this PUT, as only what is sent matters. 45.25 occurs in the traced
    // geometry alone; a body from the old map would hold 9, 9, 8, 8 and undo the tracing.
    const std::string body = h.body_of("PUT", "/api/links/" + editing_id(20).to_string() + "/geometry");
    EXPECT_NE(body.find("45.25"), std::string::npos) << body;
}

// The same refusal, its reply held: the links of the route traced before it are drawn traced when
// it lands, and the refusal names the route refused.
TEST(MapTasks, ALineTracingRefusedMidwayDrawsTheRoutesTracedAndNamesTheRouteRefused) {
    EditHarness h;
    const auto path = [](int r) { return "/api/routes/" + editing_id(r).to_string() + "/route-by-road"; };
    NetworkMapDto before = h.map();
    // map() gives the three routes one name. The second gets its own, so that the message can be
    // seen to name the route refused and not the one traced before it.
    before.lines[0].routes[1].name = "Ligne 4 Retour";
    h.load(before);
    MapLinkDto traced = before.links[0];
    traced.geometry = std::vector<double>{3.11, 45.21, 3.15, 45.25};
    h.server.on("POST", path(40), Reply::json(200, R"({"routed":1,"links":[)" + json::encode(traced) + "]}"));
    h.server.on("POST", path(41), Reply::json(500, R"({"error":"moteur indisponible"})"));
    h.send(SelectLine{editing_id(30)});
    h.app.toasts.clear();
    // The tracing runs up to the refusal while its outcome is held back. Route 42, after the
    // refused one, is not asked for.
    std::vector<Message> replies = h.held(h.app.update(TraceLineRoutesByRoad{true}));
    EXPECT_EQ(h.count("POST", path(42) + "?overwrite=true"), 0u);
    // One message carries both the links already traced and the refusal, so the app cannot take in
    // one without the other.
    ASSERT_EQ(replies.size(), 1u);
    (void)h.deliver(std::move(replies[0]));
    // The map served by the test still has the old geometry, so these points can only come from
    // the reply itself and not from a reload.
    EXPECT_EQ(h.app.network_map->links[0].geometry, traced.geometry);
    const auto errors = h.toasts_of({ToastKind::Error});
    ASSERT_EQ(errors.size(), 1u);
    // rfind from position 0 tests the beginning of the text only: the route is named first, then
    // comes the reason.
    EXPECT_EQ(errors[0].text.rfind("Itinéraire « Ligne 4 Retour » : ", 0), 0u) << errors[0].text;
    EXPECT_NE(errors[0].text.find("Enregistré(s) avant ce refus : 1 sur 3."), std::string::npos) << errors[0].text;
}

// The builders give paths without a leading slash, while the server sees them with one. The gauge
// comes before the osm flag, and with neither there is no "?" at all.
TEST(MapTasks, QueryBuilders) {
    const Uuid r = editing_id(7);
    const std::string base = "api/routes/" + r.to_string() + "/analyze";
    EXPECT_EQ(route_analysis_path(r, "Standard", false), base + "?gauge=Standard");
    EXPECT_EQ(route_analysis_path(r, "Coach", true), base + "?gauge=Coach&osm=true");
    EXPECT_EQ(route_analysis_path(r, "", true), base + "?osm=true");
    EXPECT_EQ(route_analysis_path(r, "", false), base);
    // Text is percent-encoded byte by byte from UTF-8: the space becomes %20 and "é", two bytes
    // long, becomes %C3%A9.
    EXPECT_EQ(route_analysis_path(r, "Bus é", false), base + "?gauge=Bus%20%C3%A9");
    // Coordinates are written with five decimals even when they are 0. Only the start is compared,
    // so parameters may follow.
    EXPECT_TRUE(api::geocode_path(" gare é", 0, 0).starts_with("api/geocode?q=%20gare%20%C3%A9&lat=0.00000&lon=0.00000"));
}

TEST(MapTasks, DraftApplyAndAdoptionTexts) {
    EXPECT_EQ(draft_applied_text(DraftApplyDto{3, 1, 12, {"a", "b"}, true}),
              "Mis en production : +3 ajoutée(s), \u22121 retirée(s), ~12 modifiée(s)");
    // The counts are put in as they come: a negative one keeps its own sign after the "+", and
    // 12345 has no digit grouping.
    EXPECT_EQ(draft_applied_text(DraftApplyDto{-2, 0, 12345, {}, false}),
              "Mis en production : +-2 ajoutée(s), \u22120 retirée(s), ~12345 modifiée(s)");

    EditHarness h;
    const std::size_t lists = h.count("GET", "/api/networks");
    h.server.on("POST", net_path("/apply"), Reply::json(200, R"({"added":3,"removed":1,"changed":12})"));
    h.send(ApplyDraft{false});
    EXPECT_EQ(h.body_of("POST", net_path("/apply?preview=false")), R"({"lines":null,"overwrite":false})");
    EXPECT_EQ(h.last_toast(), "Mis en production : +3 ajoutée(s), \u22121 retirée(s), ~12 modifiée(s)");
    EXPECT_EQ(h.count("GET", "/api/networks"), lists + 1);
    // A refusal may come after the switch: the list is read again all the same.
    h.server.on("POST", net_path("/apply"), Reply::empty(200));
    h.send(ApplyDraft{false});
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
    EXPECT_EQ(h.count("GET", "/api/networks"), lists + 2);

    // The server answers with a date other than the one typed, and the confirmation gives the
    // typed one. 07/03/2026 is read day first, so it goes out as 2026-03-07.
    h.server.on("POST", net_path("/adoption"), Reply::json(200, R"({"variant":"V2","from":"2026-09-01"})"));
    h.app.adoption_date_text = "07/03/2026";
    h.send(AdoptAtDate{});
    EXPECT_EQ(h.count("POST", net_path("/adoption?from=2026-03-07")), 1u);
    EXPECT_EQ(h.last_toast(), "Variante « V2 » adoptée à compter du 07/03/2026");
    EXPECT_EQ(h.count("GET", "/api/networks"), lists + 3);
    // An unreadable date is refused; an empty one is the working day.
    h.app.adoption_date_text = "31/02/2026";
    h.send(AdoptAtDate{});
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Warning);
    EXPECT_EQ(h.count("POST", net_path("/adoption?from=2026-02-31")), 0u);
    // A lone space counts as empty, so the working day, 2026-03-05 in these tests, is sent in its
    // place.
    h.app.adoption_date_text = " ";
    h.send(AdoptAtDate{});
    EXPECT_EQ(h.count("POST", net_path("/adoption?from=2026-03-05")), 1u);

    // The body of this answer is not needed: text that is not JSON still counts as a success,
    // unlike the empty answer to the draft above.
    h.server.on("DELETE", net_path("/adoption"), Reply::text(200, "not json"));
    h.send(CancelAdoption{});
    EXPECT_EQ(h.last_toast(), "Adoption programmée annulée");
    h.server.on("POST", "/api/revisions/" + editing_id(5).to_string() + "/undo", Reply::empty(200));
    // The undo is addressed by its revision alone, so it has to work with no network chosen.
    h.app.enter(Scope::Network, std::nullopt);
    h.send(UndoRevision{editing_id(5)});
    EXPECT_EQ(h.last_toast(), "Mise en production annulée");
}

// A file with the given name and bytes that lives as long as the object. The directory is named
// after the process and shared by its objects, and the destructor removes it whole: two of these
// alive at once would lose each other's file.
struct TempFile {
    fs::path dir = fs::temp_directory_path() / ("melvora-import-" + std::to_string(::getpid()));
    fs::path path;
    TempFile(const std::string& name, const std::string& bytes) {
        fs::create_directories(dir);
        // Going through u8string has the name taken as UTF-8, whatever the platform's narrow
        // encoding is; the accent in "réseau" depends on it.
        path = dir / fs::path(std::u8string(name.begin(), name.end()));
        // The stream is a temporary and closes at the end of this statement, so the bytes are on
        // disk before a test opens the file.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~TempFile() {
        // With an error code remove_all reports a failure there instead of throwing, which a
        // destructor must not let out.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

TEST(MapTasks, ImportSendsTheFileUnderItsEncodedName) {
    EditHarness h;
    // A JSON null is a good enough answer: the confirmation is made from the file's name. An empty
    // body, tried at the end of this test, is not JSON and gives BadJson.
    h.server.on("POST", "/api/networks/import", Reply::json(200, "null"));
    const TempFile file("réseau test.zip", std::string("PK\x03\x04", 4));
    auto done = import_network_file(*h.app.api, file.path);
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_EQ(*done, "Réseau « réseau test.zip » importé");
    const auto sent = h.server.requests().back();
    // The name travels in the query, percent-encoded, and the file's bytes are the whole body,
    // with no multipart wrapping.
    EXPECT_EQ(sent.target, "/api/networks/import?file=r%C3%A9seau%20test.zip");
    EXPECT_EQ(sent.body, std::string("PK\x03\x04", 4));
    EXPECT_EQ(sent.header("content-type").value_or(""), "application/octet-stream");

    // Gone: a French error and no request.
    const std::size_t before = h.server.requests().size();
    auto gone = import_network_file(*h.app.api, file.dir / "absent.zip");
    ASSERT_FALSE(gone);
    EXPECT_NE(gone.error().message.find("Impossible de lire le fichier « absent.zip »"), std::string::npos);
    EXPECT_EQ(h.server.requests().size(), before);

    h.server.on("POST", "/api/networks/import", Reply::empty(200));
    auto blank = import_network_file(*h.app.api, file.path);
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error().kind, api::ApiError::BadJson);
}

TEST(MapTasks, ImportStreamsTheFileFromDisk) {
    EditHarness h;
    h.server.on("POST", "/api/networks/import", Reply::json(200, "{}"));
    // Larger than any one read of the transfer, with every byte value.
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    // The pattern comes round every 251 bytes, an odd number that fits into no power-of-two block,
    // so a block sent twice or out of place changes the content even when the length is right.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) % 251);
    const TempFile file("gtfs.zip", bytes);
    auto done = import_network_file(*h.app.api, file.path);
    ASSERT_TRUE(done) << done.error().message;
    const auto sent = h.server.requests().back();
    EXPECT_EQ(sent.body.size(), bytes.size());
    // Compared as a plain truth value, so that a failure does not print two strings of 3 MiB.
    EXPECT_TRUE(sent.body == bytes);

    // A read that fails half-way aborts the upload: a French error and nothing reaches the server.
    const std::size_t before = h.server.requests().size();
    // The reader is asked for up to max bytes from an offset; it returns how many it copied, or
    // nullopt when the read fails. The size announced is the full one, so the transfer goes on
    // asking past the half and meets the failure.
    api::StreamedBody failing{bytes.size(), [&](std::uint64_t offset, char* buffer, std::size_t max) -> std::optional<std::size_t> {
                                  if (offset >= bytes.size() / 2) return std::nullopt;
                                  // Cut at the half, so that the offset reaches exactly 1572872 of
                                  // 3145745 bytes and the next call fails: some bytes have been
                                  // given out before the error.
                                  const std::size_t n = std::min<std::size_t>(max, bytes.size() / 2 - offset);
                                  std::copy_n(bytes.data() + offset, n, buffer);
                                  return n;
                              }};
    auto cut = import_network_body(*h.app.api, "gtfs.zip", std::move(failing));
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().message,
              "Impossible de lire le fichier « gtfs.zip » : la lecture s'est interrompue en cours d'envoi ; rien n'a été "
              "importé.");
    EXPECT_EQ(h.server.requests().size(), before);
}

TEST(MapTasks, RecomputeAndMergeTexts) {
    EditHarness h;
    h.server.on("PUT", net_path("/travel-time-rules"), Reply::json(200, R"({"mode":"PercentOfMapTime"})"));
    h.server.on("POST", net_path("/travel-times/recompute"), Reply::json(200, R"({"updated":12,"keptManual":3,"keptSchedule":5})"));
    TravelTimeRulesDto rules{"PercentOfMapTime", 110, 22, 50, std::nullopt};
    // Two requests in order: the rules are saved by PUT, then the recomputing is asked for. The
    // text counts the 12 updated and the 3 set by hand; the 5 kept from the schedule are not
    // mentioned.
    auto text = recompute_travel_times(*h.app.api, *h.app.selected_network, rules, false);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "12 tronçon(s) recalculé(s) (3 temps imposés conservés)");
    EXPECT_EQ(h.count("POST", net_path("/travel-times/recompute?replaceSchedule=false")), 1u);
    EXPECT_EQ(h.body_of("PUT", net_path("/travel-time-rules")),
              R"({"mode":"PercentOfMapTime","percentOfMapTime":110.0,"averageSpeedKmh":22.0,"maxSpeedKmh":50.0})");
    // With the rules refused, the recomputing must not start, as the server would run it with its
    // old rules; the POST below stays at zero.
    h.server.on("PUT", net_path("/travel-time-rules"), Reply::json(500, R"({"error":"verrouillé"})"));
    EXPECT_FALSE(recompute_travel_times(*h.app.api, *h.app.selected_network, rules, true));
    EXPECT_EQ(h.count("POST", net_path("/travel-times/recompute?replaceSchedule=true")), 0u);

    h.server.on("GET", net_path("/stop-merges"), Reply::json(200, R"([{"keep":{"id":")" + editing_id(1).to_string() +
                                                                      R"("},"absorb":[]}])"));
    h.server.on("POST", net_path("/stop-merges"), Reply::json(200, R"({"merged":3,"routes":5,"links":7})"));
    h.send(LoadStopMerges{});
    // The search distance goes out with a decimal, as 35.0, while the message at the end of the
    // test writes it as 35 m.
    EXPECT_EQ(h.count("GET", net_path("/stop-merges?meters=35.0")), 1u);
    ASSERT_EQ(h.app.read(h.app.stop_merge_proposals).size(), 1u);
    h.send(MergeStops{});
    // Merged proposals are cleared, so a second press has nothing to send, as the count of one
    // further down confirms.
    EXPECT_TRUE(h.app.read(h.app.stop_merge_proposals).empty());
    EXPECT_EQ(h.body_of("POST", net_path("/stop-merges")), R"({"groups":[{"keepId":")" + editing_id(1).to_string() + R"(","absorbIds":[]}]})");
    EXPECT_EQ(h.last_toast(), "3 arrêt(s) fusionné(s) (5 itinéraire(s) repris)");
    // Nothing proposed: nothing sent, and an empty search says so.
    h.send(MergeStops{});
    EXPECT_EQ(h.count("POST", net_path("/stop-merges")), 1u);
    h.server.on("GET", net_path("/stop-merges"), Reply::json(200, "[]"));
    h.send(LoadStopMerges{});
    EXPECT_EQ(h.last_toast(), "Aucun doublon détecté à moins de 35 m.");
}

TEST(MapEditing, ExportsAndTheStopsFile) {
    // "netex" and "tf" are single XML files and any other format tried here is an archive. The
    // format's name is kept as given, capitals included.
    EXPECT_EQ(export_name("netex"), "melvora-netex.xml");
    EXPECT_EQ(export_name("tf"), "melvora-tf.xml");
    EXPECT_EQ(export_name("neptune"), "melvora-neptune.zip");
    EXPECT_EQ(export_name("GTFS"), "melvora-GTFS.zip");

    NetworkMapDto m;
    MapStopDto plain;
    // No coordinates and no charger: those cells are left empty in the file and not written as 0,
    // which would place the stop at 0, 0.
    plain.code = "CODE";
    plain.name = "Nom";
    MapStopDto full;
    full.code = "D1";
    full.name = "Dépôt; \"Nord\"";
    full.kind = 2;
    full.lat = 45.123456789;
    full.lon = -0.5;
    full.isReliefPoint = true;
    full.chargerKw = 149.6;
    full.wheelchairAccessible = true;
    m.stops = {plain, full};
    // A cell holding ";" or a quote is put in quotes, with its own quotes doubled. Coordinates are
    // rounded to six decimals (45.123456789 gives 45.123457), the charger's power to a whole
    // number (149.6 gives 150), and the type stays a number.
    EXPECT_EQ(stops_csv(m), "Code;Nom;Type;Latitude;Longitude;Releve;Borne_kW;PMR\n"
                            "CODE;Nom;0;;;Non;;Non\n"
                            "D1;\"Dépôt; \"\"Nord\"\"\";2;45.123457;-0.500000;Oui;150;Oui\n");

    EditHarness h;
    h.send(ExportStopsCsv{});  // no map yet: nothing
    EXPECT_TRUE(h.opened.empty());
    m.networkId = *h.app.selected_network;
    h.load(m);
    h.send(ExportStopsCsv{});
    // The harness notes each file the app opens, so the finished export is found by its path.
    ASSERT_EQ(h.opened.size(), 1u);
    EXPECT_TRUE(h.opened[0].ends_with("arrets-reseau.csv")) << h.opened[0];
    // Read in binary, so that line ends are compared as written.
    std::ifstream in(h.opened[0], std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(written, stops_csv(m));

    h.server.on("GET", net_path("/export/netex"), Reply::text(200, "<xml/>", "application/xml"));
    h.send(ExportNetwork{"netex"});
    ASSERT_EQ(h.opened.size(), 2u);
    EXPECT_TRUE(h.opened[1].ends_with("melvora-netex.xml"));
    h.server.on("GET", net_path("/gtfs"), Reply::text(200, "PK", "application/zip"));
    h.send(ExportNetwork{"gtfs"});
    // GTFS has a path of its own, outside "/export/" where the other format was fetched.
    EXPECT_EQ(h.count("GET", net_path("/gtfs")), 1u);
}

TEST(MapEditing, RefusedSavesKeepWhatWasTyped) {
    EditHarness h;
    h.load(h.map());
    h.send(SelectLine{editing_id(30)});
    h.send(EditLine{});
    ASSERT_TRUE(h.app.line_form);
    EXPECT_EQ(h.app.line_form->color, "");  // no colour stored: none shown, none sent
    h.send(LineFieldChanged{"Ligne express", "long_name"});
    h.send(LineFieldChanged{"  ", "code"});
    const std::string line = "/api/lines/" + editing_id(30).to_string();
    h.server.on("PUT", line, Reply::json(500, R"({"error":"Ligne refusée"})"));
    h.send(SaveLine{});
    ASSERT_TRUE(h.app.line_form);
    EXPECT_EQ(h.app.line_form->long_name, "Ligne express");
    // The refused save is no longer counted as out. If it were, the second SaveLine below would be
    // held back as a repeated press.
    EXPECT_TRUE(h.app.replies.writes.empty());
    // The loaded text colour goes back; a blank code takes the short name.
    EXPECT_EQ(h.body_of("PUT", line), R"({"code":"12","shortName":"12","longName":"Ligne express","mode":"Bus","color":null,)"
                                      R"("textColor":"1A1A1A","longDistance":false,"hasTicketing":false,"hasAvls":false})");
    h.server.on("PUT", line, Reply::empty(204));
    h.send(SaveLine{});
    EXPECT_FALSE(h.app.line_form);
    EXPECT_EQ(h.last_toast(), "Ligne enregistrée");

    // A drawing is kept until the server took it; redrawing a route keeps its code.
    h.send(CreateRoute{});
    EXPECT_EQ(h.last_toast(), "Cliquez au moins 2 arrêts sur la carte.");
    // Loads route 40's two stops into the drawing and notes the route as its source. That source
    // is what makes CreateRoute send a PUT to the route instead of a POST of a new one.
    h.send(EditRouteStops{editing_id(40)});
    EXPECT_EQ(h.app.map_tool, MapTool::DrawRoute);
    const std::string route = "/api/routes/" + editing_id(40).to_string();
    h.server.on("PUT", route, Reply::json(500, R"({"error":"panne"})"));
    h.send(CreateRoute{});
    // After the refusal both the stops and the source are still there, so pressing again repeats
    // the same PUT; with the source lost it would create a second route.
    EXPECT_EQ(h.app.route_draft_stops.size(), 2u);
    EXPECT_EQ(h.app.read(h.app.route_draft_source), std::optional<Uuid>(editing_id(40)));
    EXPECT_EQ(h.body_of("PUT", route), R"({"code":"R1","name":"Ligne 4 Aller","direction":1,"kind":0,"stopIds":[")" +
                                           editing_id(1).to_string() + R"(",")" + editing_id(2).to_string() + R"("]})");
    h.server.on("PUT", route, Reply::empty(204));
    h.send(CreateRoute{});
    EXPECT_TRUE(h.app.route_draft_stops.empty());
    EXPECT_FALSE(h.app.read(h.app.route_draft_source));
    EXPECT_EQ(h.app.map_tool, MapTool::Select);
    EXPECT_EQ(h.last_toast(), "Itinéraire mis à jour");

    // A variant is a new route; without a line the drawing warns.
    h.send(SelectRoute{editing_id(40)});
    h.send(StartRouteVariant{});
    EXPECT_EQ(h.app.route_draft_name, "Ligne 4 Aller (variante)");
    // The variant starts from route 40 but has no source, so saving it leaves that route as it is.
    EXPECT_FALSE(h.app.read(h.app.route_draft_source));
    // Only the line is taken away and the drawing stays, so the warning is about the missing line
    // and not about too few stops.
    h.app.enter(Scope::MapLine, std::nullopt);
    h.send(CreateRoute{});
    EXPECT_EQ(h.last_toast(), "Sélectionnez d'abord une ligne dans la liste de gauche.");
}

// A read of the rules refused after they were read: the rules shown stay, and are saved over;
// the refusal is said.
TEST(MapEditing, AFailedReadKeepsTheTravelTimeRulesShown) {
    EditHarness h;
    h.send(TravelTimeRulesLoaded{h.current_key(), TravelTimeRulesDto{"PercentOfMapTime", 120, 22, 70, std::nullopt}});
    h.send(TravelTimeRulesLoaded{h.current_key(), failure(api::ApiError::of(api::ApiError::Server, "panne"))});
    ASSERT_TRUE(h.app.read(h.app.travel_time_rules));
    EXPECT_EQ(h.app.read(h.app.travel_time_rules)->percentOfMapTime, 120.0);
    // The flag means that no rules are known at all. Here the earlier ones are still held, so the
    // form stays usable.
    EXPECT_FALSE(h.app.map_screen->rules_unavailable);
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
    EXPECT_EQ(h.app.toasts.back().text, "panne");
    h.server.on("PUT", net_path("/travel-time-rules"), Reply::json(200, "{}"));
    // Only the maximum is typed; the 120 and the 22 of the body come from the rules read before
    // the refusal.
    h.send(TravelTimeRuleFieldChanged{"max_speed", "50"});
    h.send(SaveTravelTimeRules{});
    EXPECT_EQ(h.body_of("PUT", net_path("/travel-time-rules")),
              R"({"mode":"PercentOfMapTime","percentOfMapTime":120.0,"averageSpeedKmh":22.0,"maxSpeedKmh":50.0})");
}

// The lines' read refused: the lines shown stay, and the refusal is said.
TEST(MapEditing, AFailedLinesReadIsSaid) {
    EditHarness h;
    h.server.on("GET", net_path("/lines"), Reply::json(200, R"([{"id":")" + editing_id(30).to_string() + R"(","code":"L12"}])"));
    h.drive(task_load_lines(h.app.api, *h.app.selected_network));
    ASSERT_EQ(h.app.lines.size(), 1u);
    // Cleared so that the message looked for can only come from the second read. The refusal's
    // text stands under "title" here, where other answers in these tests use "error" or "message".
    h.app.toasts.clear();
    h.server.on("GET", net_path("/lines"), Reply::json(500, R"({"title":"Lignes indisponibles"})"));
    h.drive(task_load_lines(h.app.api, *h.app.selected_network));
    EXPECT_EQ(h.app.lines.size(), 1u);
    ASSERT_FALSE(h.app.toasts.empty());
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Error);
    EXPECT_EQ(h.app.toasts.back().text, "Lignes indisponibles");
}

TEST(MapEditing, TravelTimeRulesAreSavedOnlyOnceLoaded) {
    EditHarness h;
    // A refusal with no rules read before it: the form has nothing to show, and a save would
    // replace the server's rules with made-up values, so it is stopped with a warning.
    h.send(TravelTimeRulesLoaded{h.current_key(), failure(api::ApiError::of(api::ApiError::Server, "panne"))});
    EXPECT_TRUE(h.app.map_screen->rules_unavailable);
    h.send(SaveTravelTimeRules{});
    EXPECT_EQ(h.count("PUT", net_path("/travel-time-rules")), 0u);
    EXPECT_EQ(h.app.toasts.back().kind, ToastKind::Warning);

    h.send(TravelTimeRulesLoaded{h.current_key(), TravelTimeRulesDto{"PercentOfMapTime", 110, 22, 50, std::nullopt}});
    // The percentage and the maximum are shown as whole numbers here, the average speed with one
    // decimal, which is why 22 reads "22.0".
    EXPECT_EQ(h.app.read(h.app.travel_time_form).percent, "110");
    EXPECT_EQ(h.app.read(h.app.travel_time_form).avg_speed, "22.0");
    EXPECT_EQ(h.app.read(h.app.travel_time_form).max_speed, "50");
    h.send(TravelTimeRuleFieldChanged{"percent", "abc"});
    h.send(TravelTimeRuleFieldChanged{"avg_speed", "19,5"});
    h.server.on("PUT", net_path("/travel-time-rules"), Reply::json(500, R"({"error":"panne"})"));
    h.send(SaveTravelTimeRules{});  // "abc" does not read: a warning and nothing sent
    // One unreadable field stops the whole save, so the readable "19,5" is not sent alone, and
    // each text stays as typed for the user to correct.
    EXPECT_EQ(h.count("PUT", net_path("/travel-time-rules")), 0u);
    EXPECT_EQ(h.app.toasts.back().text, "Valeur illisible, règles non enregistrées : « % du temps routier » (nombre attendu)");
    EXPECT_EQ(h.app.read(h.app.travel_time_form).percent, "abc");
    // Typed back to its loaded value, the field still counts as typed: the reload below brings
    // 120, yet the save sends 110.
    h.send(TravelTimeRuleFieldChanged{"percent", "110"});
    // A reload (another client's change) keeps the typed speed and refreshes the untouched maximum.
    h.send(TravelTimeRulesLoaded{h.current_key(), TravelTimeRulesDto{"PercentOfMapTime", 120, 22, 70, std::nullopt}});
    EXPECT_EQ(h.app.read(h.app.travel_time_form).avg_speed, "19,5");
    EXPECT_EQ(h.app.read(h.app.travel_time_form).max_speed, "70");
    h.send(TravelTimeRuleFieldChanged{"max_speed", "50"});
    h.send(SaveTravelTimeRules{});
    EXPECT_EQ(h.body_of("PUT", net_path("/travel-time-rules")),
              R"({"mode":"PercentOfMapTime","percentOfMapTime":110.0,"averageSpeedKmh":19.5,"maxSpeedKmh":50.0})");
    EXPECT_EQ(h.app.read(h.app.travel_time_form).avg_speed, "19,5");  // kept after the refusal
}

}  // namespace
TEST(MapEditing, AnotherLineFromItsIconLeavesNoRouteAsTheItineraryTarget) {
    EditHarness h;
    NetworkMapDto m = h.map();
    MapLineDto other = m.lines[0];
    other.id = editing_id(31);
    // The second line has no routes, so a route id kept as the target of the drawing could only be
    // one of the first line's.
    other.routes.clear();
    m.lines.push_back(other);
    h.load(std::move(m));
    h.send(EditRouteStops{editing_id(40)});
    ASSERT_EQ(h.app.read(h.app.route_draft_source), std::optional<Uuid>(editing_id(40)));
    h.send(FocusLine{editing_id(31)});
    EXPECT_FALSE(h.app.read(h.app.route_draft_source));
    h.server.on("POST", "/api/lines/" + editing_id(31).to_string() + "/routes", Reply::json(200, "{}"));
    h.send(CreateRoute{});
    // body_of is empty when there was no such request: the drawing begun on route 40 must not
    // overwrite it once another line is chosen.
    EXPECT_TRUE(h.body_of("PUT", "/api/routes/" + editing_id(40).to_string()).empty());
}

// A stored colour goes back as stored, "#" or not, while it is not retyped; the form shows it
// with its "#", and a colour typed goes as typed.
TEST(MapEditing, ALinesColourGoesBackAsStored) {
    struct Case {
        const char* stored;
        const char* typed;  // none: not retyped
        const char* shown;
        const char* sent;
    };
    const Case cases[] = {
        {"12D696", nullptr, "#12D696", R"("color":"12D696")"},
        {"#12D696", nullptr, "#12D696", R"("color":"#12D696")"},
        {"12D696", "#FF0000", "#FF0000", R"("color":"#FF0000")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + (c.typed ? " retyped" : ""));
        EditHarness h;
        NetworkMapDto m = h.map();
        m.lines[0].color = c.stored;
        h.load(m);
        const std::string line = "/api/lines/" + editing_id(30).to_string();
        h.server.on("PUT", line, Reply::empty(204));
        h.send(SelectLine{editing_id(30)});
        h.send(EditLine{});
        ASSERT_TRUE(h.app.line_form);
        if (c.typed) h.send(LineFieldChanged{c.typed, "color"});
        EXPECT_EQ(h.app.line_form->color, c.shown);
        // Another field is changed in each case, so there is something to save even where the
        // colour is left alone.
        h.send(LineFieldChanged{"Ligne express", "long_name"});
        h.send(SaveLine{});
        EXPECT_NE(h.body_of("PUT", line).find(c.sent), std::string::npos) << h.body_of("PUT", line);
    }
}

// A new line answered 2xx without an id: no form takes the nil id (its next save would PUT to
// it); the map is read again, which lists the line made. Typed in during the save, the form is
// left with a word: a second save would make a second line.
TEST(MapEditing, ANewLineAnsweredWithoutAnIdIsReadAgain) {
    for (const bool typed_since : {false, true}) {
        SCOPED_TRACE(typed_since ? "typed during the save" : "nothing typed since");
        EditHarness h;
        h.load(h.map());
        // Success without an id: decoded, it leaves the nil id, which must not be taken for the
        // new line's.
        h.server.on("POST", net_path("/lines"), Reply::json(200, "{}"));
        h.send(NewLine{});
        h.send(LineFieldChanged{"15", "short_name"});
        const std::size_t reads = h.count("GET", net_path("/map"));
        // The save has reached the server while its answer is held, which leaves room to type in
        // between.
        std::vector<Message> replies = h.held(h.app.update(Message{SaveLine{}}));
        if (typed_since) h.send(LineFieldChanged{"Ligne express", "long_name"});
        for (Message& reply : replies) h.send(std::move(reply));
        EXPECT_FALSE(h.app.line_form);
        EXPECT_GT(h.count("GET", net_path("/map")), reads);
        const std::string told = "Ligne enregistrée sans son identifiant en retour : la carte est relue, rouvrez la ligne pour la modifier.";
        // Equality of two truth values: the message must be there when something was typed during
        // the save, and must be absent when nothing was.
        EXPECT_EQ(typed_since, std::any_of(h.app.toasts.begin(), h.app.toasts.end(), [&](const Toast& t) { return t.text == told; }));
        // The form is closed, so this save has nothing to send; a form left open as a new line
        // would POST a second one.
        h.send(SaveLine{});
        EXPECT_EQ(h.count("POST", net_path("/lines")), 1u);
        for (const auto& r : h.server.requests()) EXPECT_EQ(r.target.find(Uuid{}.to_string()), std::string::npos) << r.target;
    }
}

// "Règles réseau" leaves the imposed time as shown while its write waits or is out; accepted, the
// field is emptied, unless typed since the press. Refused, it stays.
TEST(MapEditing, PuttingALinksTimeBackToTheRulesEmptiesItsFieldOnceAccepted) {
    struct Case {
        const char* name;
        int status;
        const char* typed_since;  // none: nothing typed during the write
        const char* after;
    };
    const Case cases[] = {
        {"accepted", 200, nullptr, ""},
        {"accepted, typed since", 200, "75", "75"},
        {"refused", 500, nullptr, "120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditHarness h;
        NetworkMapDto m = h.map();
        m.links[0].travelTime = 120;
        h.load(m);
        const std::string link = "/api/links/" + editing_id(20).to_string();
        h.server.on("PUT", link + "/travel-time", Reply::json(c.status, R"({"id":")" + editing_id(20).to_string() + R"(","travelTime":null})"));
        h.server.on("PUT", link + "/geometry", Reply::json(200, "{}"));
        h.send(SelectLink{editing_id(20)});
        ASSERT_EQ(h.app.link_travel_time_text, "120");
        // A write of the link out: the reset waits behind it.
        std::vector<Message> first = h.held(h.app.update(Message{CopyReverseGeometry{}}));
        h.send(ResetLinkTravelTime{editing_id(20)});
        EXPECT_EQ(h.app.link_travel_time_text, "120");
        if (c.typed_since) h.send(LinkTravelTimeChanged{c.typed_since});
        // Put back to the rules, the link's time is the rules' again: none until recomputed.
        if (c.status == 200) {
            // The served map has to lose the time before the replies are delivered. The reload
            // after the write would otherwise bring 120 back into the field. In the refused case
            // the map keeps its 120, as the server changed nothing.
            m.links[0].travelTime.reset();
            h.server.on("GET", net_path("/map"), Reply::json(200, json::encode(m)));
        }
        // The reset goes once the copy landed.
        for (Message& reply : first) h.send(std::move(reply));
        // Exactly one: the waiting reset was neither lost nor sent twice when the copy's answer
        // let it go.
        EXPECT_EQ(h.count("PUT", link + "/travel-time"), 1u);
        EXPECT_EQ(h.app.link_travel_time_text, c.after);
    }
}

// The selected line's icon pressed again frames the line and changes nothing else: its form
// stays open as typed, its route stays chosen.
TEST(MapEditing, TheSelectedLinesIconKeepsItsFormAndRoute) {
    EditHarness h;
    h.load(h.map());
    h.send(SelectLine{editing_id(30)});
    // The second route and not the first, so that a selection falling back to the line's first
    // route would show.
    h.send(SelectRoute{editing_id(41)});
    h.send(EditLine{});
    h.send(LineFieldChanged{"Ligne express", "long_name"});
    // The place in the server's list from which requests belong to the icon's press: those after
    // it may only be reads.
    const std::size_t from = h.server.requests().size();
    h.send(FocusLine{editing_id(30)});
    ASSERT_TRUE(h.app.line_form);
    EXPECT_EQ(h.app.line_form->long_name, "Ligne express");
    EXPECT_TRUE(h.app.line_form->edited.edited("long_name"));
    EXPECT_EQ(h.app.selected_route.get(), std::optional<Uuid>(editing_id(41)));
    EXPECT_EQ(h.count("PUT", "/api/lines/" + editing_id(30).to_string()), 0u);
    for (std::size_t i = from; i < h.server.requests().size(); ++i) EXPECT_EQ(h.server.requests()[i].method, "GET");
}

TEST(MapEditing, TravelTimeTextsTypedOnOneNetworkAreNotSavedOntoTheNext) {
    EditHarness h;
    h.send(TravelTimeRulesLoaded{h.current_key(), TravelTimeRulesDto{"PercentOfMapTime", 110, 22, 50, std::nullopt}});
    h.send(TravelTimeRuleFieldChanged{"avg_speed", "19,5"});
    const std::string other = "/api/networks/" + editing_id(150).to_string();
    h.server.on("GET", other + "/travel-time-rules",
                Reply::json(200, R"({"mode":"PercentOfMapTime","percentOfMapTime":100,"averageSpeedKmh":30,"maxSpeedKmh":60})"));
    h.server.on("PUT", other + "/travel-time-rules", Reply::json(200, "{}"));
    // The new network's rules replace the typed text too: "19,5" gives way to "30.0". On a reload
    // of the same network typed text is kept, so the change of network is what has to drop it.
    h.send(SelectNetwork{editing_id(150)});
    EXPECT_EQ(h.app.read(h.app.travel_time_form).avg_speed, "30.0");
    h.send(SaveTravelTimeRules{});
    EXPECT_EQ(h.body_of("PUT", other + "/travel-time-rules"),
              R"({"mode":"PercentOfMapTime","percentOfMapTime":100.0,"averageSpeedKmh":30.0,"maxSpeedKmh":60.0})");
}

// Every write of the map started twice before its answer came sends one request; what the
// second press would have consumed (a name, an address, a placing tool) stays.
TEST(MapWrites, ASecondPressBeforeTheAnswerSendsNothing) {
    // One write and how to set it off. The press is kept as a message so that the same one can be
    // given to the app twice.
    struct Case {
        const char* what;
        std::function<void(EditHarness&)> setup;
        Message press;
        const char* method;
        std::string target;  ///< the start of the request's target
        /// Puts back what the first press consumed, so only the key can stop the second.
        std::function<void(EditHarness&)> again = [](EditHarness&) {};
    };
    const std::string link = "/api/links/" + editing_id(20).to_string();
    const std::string stop = "/api/stops/" + editing_id(1).to_string();
    const std::string route = "/api/routes/" + editing_id(40).to_string();
    const auto none = [](EditHarness&) {};
    const auto on_link = [](EditHarness& h) { h.send(SelectLink{editing_id(20)}); };
    const auto on_line = [](EditHarness& h) { h.send(SelectLine{editing_id(30)}); };
    const auto on_route = [](EditHarness& h) {
        h.send(SelectLine{editing_id(30)});
        h.send(SelectRoute{editing_id(40)});
    };
    const auto placing = [](EditHarness& h) { h.app.map_tool = MapTool::AddStop; };
    const auto address = [](EditHarness& h) { h.app.geocode_choice = GeocodeResultDto{"Rue Haute, Grenoble", 45.1, 5.7}; };
    // The proposal is put straight into the state, as a search would leave it, so no read has to
    // be answered first.
    const auto proposals = [](EditHarness& h) {
        StopMergeGroupDto group;
        group.keep.id = editing_id(1);
        group.absorb.resize(1);
        group.absorb[0].id = editing_id(2);
        h.app.put(h.app.stop_merge_proposals, std::vector<StopMergeGroupDto>{group});
    };
    const auto rules = [](EditHarness& h) {
        h.send(TravelTimeRulesLoaded{h.current_key(), TravelTimeRulesDto{"PercentOfMapTime", 110, 22, 50, std::nullopt}});
    };
    const auto draft_name = [](EditHarness& h) { h.app.draft_name = "Été 2026"; };
    const std::vector<Case> cases = {
        {"stop placed on the map", placing, MapClicked{2.5, 45.25}, "POST", net_path("/stops"), placing},
        {"stop at an address", address, CreateStopAtGeocode{}, "POST", net_path("/stops"), address},
        {"stop moved", none, MoveStop{editing_id(1), 3.5, 45.5}, "PUT", stop},
        {"stop form", [](EditHarness& h) { h.send(SelectStop{editing_id(1)}); }, SaveStop{}, "PUT", stop},
        {"stop deleted", none, DeleteStop{editing_id(2)}, "DELETE", "/api/stops/" + editing_id(2).to_string()},
        {"stops merged", proposals, MergeStops{}, "POST", net_path("/stop-merges"), proposals},
        {"link time", [](EditHarness& h) { h.send(SelectLink{editing_id(20)}); h.send(LinkTravelTimeChanged{"150"}); },
         SaveLinkTravelTime{}, "PUT", link + "/travel-time"},
        {"link time reset", on_link, ResetLinkTravelTime{}, "PUT", link + "/travel-time"},
        {"link length", on_link, SaveLinkLength{}, "PUT", link + "/geometry"},
        {"reverse geometry", on_link, CopyReverseGeometry{}, "PUT", link + "/geometry"},
        {"link tracks", on_link, SaveLinkTracks{}, "PUT", link + "/tracks"},
        {"link retraced", on_link, RouteLinkByRoad{}, "POST", link + "/route-by-road"},
        {"link traced with the gauge", on_link, TraceLinkByRoad{}, "POST", link + "/route-by-road"},
        {"detour applied", on_link, ApplyStreetRetouch{}, "POST", link + "/route-by-road"},
        {"detour preview", on_link, AddStreetRetouchPoint{2.35, 48.85}, "POST", link + "/route-by-road?preview=true"},
        {"line form", [](EditHarness& h) { h.send(NewLine{}); h.send(LineFieldChanged{"15", "short_name"}); }, SaveLine{},
         "POST", net_path("/lines")},
        {"line deleted", none, DeleteLine{editing_id(30)}, "DELETE", "/api/lines/" + editing_id(30).to_string()},
        {"route drawn",
         [](EditHarness& h) {
             h.send(SelectLine{editing_id(30)});
             h.app.route_draft_stops = {editing_id(1), editing_id(2)};
         },
         CreateRoute{}, "POST", "/api/lines/" + editing_id(30).to_string() + "/routes"},
        {"route renamed", on_route, RenameRoute{}, "PUT", route},
        {"route deleted", none, DeleteRoute{editing_id(40)}, "DELETE", route},
        {"line by road", on_line, RouteByRoad{}, "POST", route + "/route-by-road"},
        {"route by road", on_route, TraceRouteByRoad{false}, "POST", route + "/route-by-road"},
        {"line routes by road", on_line, TraceLineRoutesByRoad{false}, "POST", route + "/route-by-road"},
        {"travel-time rules", rules, SaveTravelTimeRules{}, "PUT", net_path("/travel-time-rules")},
        {"travel times recomputed", rules, RecomputeTravelTimes{}, "PUT", net_path("/travel-time-rules")},
        {"draft", draft_name, CreateDraft{}, "POST", net_path("/variants"), draft_name},
        {"draft applied", none, ApplyDraft{false}, "POST", net_path("/apply")},
        {"adoption", [](EditHarness& h) { h.app.adoption_date_text = "07/03/2026"; }, AdoptAtDate{}, "POST",
         net_path("/adoption")},
        {"adoption cancelled", none, CancelAdoption{}, "DELETE", net_path("/adoption")},
        {"revision undone", none, UndoRevision{editing_id(5)}, "POST", "/api/revisions/" + editing_id(5).to_string() + "/undo"},
        {"network deleted", none, DeleteNetwork{*Uuid::parse(kNetwork)}, "DELETE", net_path(),
         [](EditHarness& h) { h.app.enter(Scope::Network, *Uuid::parse(kNetwork)); }},
    };
    // Each case gets an app of its own, since a write still marked as out would stop those after
    // it. Most writes have no answer set: what counts is how many requests go out, not what comes
    // back.
    for (const Case& c : cases) {
        EditHarness h;
        h.load(h.map());
        c.setup(h);
        // Matched by the start of the target, so that a query does not matter. A write made of
        // several requests is counted by one of them: a line's tracing by route 40, the
        // recomputing by its PUT of the rules.
        const auto sent = [&] {
            std::size_t n = 0;
            for (const auto& r : h.server.requests()) n += r.method == c.method && r.target.starts_with(c.target);
            return n;
        };
        const std::size_t before = sent();
        // Taken but not run: the app has noted the write, and the second press comes before the
        // first request has even gone. Running this task first would let the answer in and allow
        // the second press.
        Task first = h.app.update(c.press);
        c.again(h);
        Task second = h.app.update(c.press);
        h.drive(std::move(first));
        // Run as well, since a second request would only show once its task is driven.
        h.drive(std::move(second));
        EXPECT_EQ(sent() - before, 1u) << c.what;
    }
    // The import asks for its file first: a second press while it runs starts nothing.
    EditHarness h;
    // Never driven, so the choice of a file stays pending. The second press is judged by its empty
    // task, as there is no request to count yet.
    Task first = h.app.update(ImportNetwork{});
    EXPECT_FALSE(first.is_none());
    EXPECT_TRUE(h.app.update(ImportNetwork{}).is_none());
}

// A refusal that lands after the user opened another record is told once, and leaves the form
// now open as it is.
TEST(MapWrites, ASaveRefusedAfterAnotherRecordWasOpenedShowsOneError) {
    // save leaves a refused write pending, move_on opens another record of the same kind, and
    // other_open tells whether that record's form is still the one shown.
    struct Case {
        const char* what;
        std::function<Task(EditHarness&)> save;
        std::function<void(EditHarness&)> move_on;
        std::function<bool(const App&)> other_open;
    };
    const std::vector<Case> cases = {
        {"line form",
         [](EditHarness& h) {
             h.send(NewLine{});
             h.send(LineFieldChanged{"15", "short_name"});
             h.server.on("POST", net_path("/lines"), Reply::json(409, R"({"error":"Code déjà pris"})"));
             return h.app.update(SaveLine{});
         },
         [](EditHarness& h) {
             h.send(SelectLine{editing_id(30)});
             h.send(EditLine{});
         },
         [](const App& a) { return a.line_form && a.line_form->id == std::optional<Uuid>(editing_id(30)); }},
        {"stop form",
         [](EditHarness& h) {
             h.send(SelectStop{editing_id(1)});
             h.send(StopFieldChanged{"Gare centrale", "name"});
             h.server.on("PUT", "/api/stops/" + editing_id(1).to_string(), Reply::json(409, R"({"error":"Code déjà pris"})"));
             return h.app.update(SaveStop{});
         },
         [](EditHarness& h) { h.send(SelectStop{editing_id(2)}); },
         [](const App& a) { return a.stop_form && a.stop_form->id == editing_id(2); }},
    };
    for (const Case& c : cases) {
        EditHarness h;
        h.load(h.map());
        Task held = c.save(h);
        c.move_on(h);
        // Messages from opening the records are removed, so the one counted below is the
        // refusal's.
        h.app.toasts.clear();
        // The refusal lands only now, with the other form open. It has to be told once, and must
        // not bring back the form it came from.
        h.drive(std::move(held));
        ASSERT_EQ(h.app.toasts.size(), 1u) << c.what;
        EXPECT_EQ(h.app.toasts[0].kind, ToastKind::Error) << c.what;
        EXPECT_TRUE(c.other_open(h.app)) << c.what;
    }
}

}  // namespace melvora::app
