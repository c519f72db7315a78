// An accepted write of the map is the loaded record at once: a body built before the reload
// lands, from any form or gesture, carries it, and a reload started before the acceptance does
// not put the old record back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/message/map.hpp"
#include "app/message/navigation.hpp"
#include "views/common/write_button.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace network_map_accepted_base {

using testing::Reply;

Uuid nid(int n) { return test::numbered_uuid(n, 0x51); }
std::string sid(int n) { return nid(n).to_string(); }

/// Two stops, the links between them both ways, and line L1 with one route over them.
NetworkMapDto base_map() {
    NetworkMapDto map;
    map.networkId = nid(90);
    map.name = "Réseau";
    for (int n : {1, 2}) {
        MapStopDto s;
        s.id = nid(n);
        s.code = n == 1 ? "GAR" : "MAI";
        s.name = n == 1 ? "Gare" : "Mairie";
        s.lon = 3.0 + n * 0.1;
        s.lat = 45.0 + n * 0.1;
        s.chargerKw = 22.5;
        s.dwellSeconds = 45;
        map.stops.push_back(s);
    }
    for (int n : {11, 12}) {
        MapLinkDto l;
        l.id = nid(n);
        l.from = nid(n == 11 ? 1 : 2);
        l.to = nid(n == 11 ? 2 : 1);
        l.geometry = n == 11 ? std::vector<double>{3.1, 45.1, 3.15, 45.2, 3.2, 45.2}
                             : std::vector<double>{3.2, 45.2, 3.1, 45.1};
        l.length = 900;
        l.travelTime = 120;
        l.mode = "Bus";
        map.links.push_back(l);
    }
    MapLineDto line;
    line.id = nid(31);
    line.code = "L1";
    line.shortName = "1";
    line.mode = "Bus";
    MapRouteDto route;
    route.id = nid(41);
    route.code = "R1";
    route.name = "Aller";
    route.stopIds = {nid(1), nid(2)};
    line.routes.push_back(route);
    map.lines.push_back(line);
    return map;
}

const TravelTimeRulesDto kRules{"AverageSpeed", 110, 22, 50, std::map<std::string, double>{}};

/// Logged in on the map of that network; a write's reply can be delivered with the reload it
/// starts held, and a reload started now answered later.
struct BaseRig : test::LoggedInHarness {
    BaseRig() {
        app.enter_screen(Screen::NetworkMap);
        app.enter(Scope::Network, nid(90));
        app.basemap = Basemap::None;
        server.on("GET", "/api/networks", Reply::json(200, R"([{"id":")" + sid(90) + R"(","name":"Réseau"}])"));
        server.on("GET", path("/map"), Reply::json(200, json::encode(base_map())));
        server.on("GET", path("/travel-time-rules"), Reply::json(200, json::encode(kRules)));
        for (const char* write : {"/api/stops/", "/api/routes/", "/api/lines/"})
            for (int n : {1, 2, 31, 41}) server.on("PUT", write + sid(n), Reply::empty(204));
        server.on("PUT", path("/travel-time-rules"), Reply::json(200, json::encode(kRules)));
        for (int n : {11, 12}) {
            MapLinkDto echo = base_map().links[n == 11 ? 0 : 1];
            server.on("PUT", "/api/links/" + sid(n) + "/geometry", Reply::json(200, json::encode(echo)));
            server.on("PUT", "/api/links/" + sid(n) + "/travel-time", Reply::json(200, json::encode(echo)));
            server.on("PUT", "/api/links/" + sid(n) + "/tracks", Reply::json(200, json::encode(echo)));
            echo.geometry = {3.1, 45.1, 3.12, 45.3, 3.2, 45.2};
            RoutingReportDto report;
            report.routed = 1;
            report.links = {echo};
            server.on("POST", "/api/links/" + sid(n) + "/route-by-road", Reply::json(200, json::encode(report)));
            // The route and the line trace link 11 only, as the link tracing does.
            if (n == 11) server.on("POST", "/api/routes/" + sid(41) + "/route-by-road", Reply::json(200, json::encode(report)));
        }
        drive(app.reload_screen());
        app.toasts.clear();
    }
    static std::string path(std::string_view tail) { return "/api/networks/" + sid(90) + std::string(tail); }

    /// The replies of `t`, not yet handed to the update step.
    std::vector<Message> run_held(Task t) {
        runtime.run(std::move(t));
        std::vector<Message> out;
        for (auto& any : runtime.take_finished()) out.push_back(any.take<Message>());
        return out;
    }
    /// Hands the replies over; what they start (the reload) is held and returned.
    Task deliver(std::vector<Message> replies) {
        std::vector<Task> started;
        for (Message& m : replies) started.push_back(app.update(std::move(m)));
        return Task::batch(std::move(started));
    }
    /// Sends `m` and the server's answer, holding the reload the answer starts.
    Task accepted(Message m) { return deliver(run_held(app.update(std::move(m)))); }
    /// The body of the last write sent.
    std::string last_body() const {
        const auto sent = writes(0);
        return sent.empty() ? std::string() : sent.back().method + " " + sent.back().target + " " + sent.back().body;
    }
};

/// A first write accepted, its reload held, then a second write: the second body carries the first.
/// `during`: the second is asked while the first's answer is still out; it waits, and goes once the
/// first is accepted.
struct BaseCase {
    const char* name;
    std::function<void(BaseRig&)> open;
    std::vector<Message> first;   ///< the first write, its last message sends it
    std::vector<Message> second;  ///< the second, the same
    /// In the second request ("PUT /api/… {body}"): the first's values and the second's.
    std::vector<std::string> carried;
    bool during = false;
    /// Once both are accepted, the reload still held: the loaded map holds both.
    std::function<bool(const App&)> holds = {};
};

const MapStopDto* stop_of(const App& a, int n) {
    if (!a.network_map) return nullptr;
    for (const MapStopDto& s : a.network_map->stops)
        if (s.id == nid(n)) return &s;
    return nullptr;
}
const MapLinkDto* link_of(const App& a, int n) {
    if (!a.network_map) return nullptr;
    for (const MapLinkDto& l : a.network_map->links)
        if (l.id == nid(n)) return &l;
    return nullptr;
}

std::pair<const MapLineDto*, const MapRouteDto*> map_update_route(const App& a, int n) {
    if (!a.network_map) return {nullptr, nullptr};
    for (const MapLineDto& l : a.network_map->lines)
        for (const MapRouteDto& r : l.routes)
            if (r.id == nid(n)) return {&l, &r};
    return {nullptr, nullptr};
}

std::vector<BaseCase> base_cases() {
    const auto stop = [](BaseRig& h) { h.send(SelectStop{nid(1)}); };
    const auto link = [](BaseRig& h) { h.send(SelectLink{nid(11)}); };
    const auto route = [](BaseRig& h) {
        h.send(SelectLine{nid(31)});
        h.send(SelectRoute{nid(41)});
    };
    const auto line = [](BaseRig& h) {
        h.send(SelectLine{nid(31)});
        h.send(EditLine{});
    };
    const std::string reversed = R"("geometry":[3.1,45.1,3.2,45.2])";
    const std::string traced = R"("geometry":[3.1,45.1,3.12,45.3,3.2,45.2])";
    return {
        // Forms that save a loaded record: A, then B.
        {"stop form", stop, {StopFieldChanged{"Gare Sud", "name"}, SaveStop{}},
         {StopFieldChanged{"50", "charger_kw"}, SaveStop{}}, {R"("name":"Gare Sud")", R"("chargerKw":50)"}},
        {"line form", line, {LineFieldChanged{"Gare - Lycée", "long_name"}, SaveLine{}},
         // The line form closes on its acceptance: opened again, it starts from the saved line.
         {EditLine{}, LineFieldChanged{"Nord", "sector"}, SaveLine{}}, {R"("longName":"Gare - Lycée")", R"("sector":"Nord")"}},
        {"travel-time rules", [](BaseRig&) {}, {TravelTimeRuleFieldChanged{"percent", "120"}, SaveTravelTimeRules{}},
         {TravelTimeRuleFieldChanged{"avg_speed", "25"}, SaveTravelTimeRules{}},
         {R"("percentOfMapTime":120)", R"("averageSpeedKmh":25)"}},
        // Gestures on a record a form also writes.
        {"stop form, then a drag", stop, {StopFieldChanged{"Gare Sud", "name"}, SaveStop{}},
         {MoveStop{nid(1), 3.3, 45.4}}, {R"("name":"Gare Sud")", R"("lon":3.3)"}},
        {"a drag, then the stop form", stop, {MoveStop{nid(1), 3.3, 45.4}},
         {StopFieldChanged{"50", "charger_kw"}, SaveStop{}}, {R"("lon":3.3,"lat":45.4)", R"("chargerKw":50)"}},
        {"redraw, then a rename", route,
         {EditRouteStops{nid(41)}, RouteDraftStopClicked{nid(1)}, CreateRoute{}},
         {RouteRenameChanged{"Aller direct"}, RenameRoute{}},
         {R"("stopIds":[")" + sid(1) + R"(",")" + sid(2) + R"(",")" + sid(1) + R"("])", R"("name":"Aller direct")"}},
        {"length, then reverse copy", link, {LinkLengthChanged{"950"}, SaveLinkLength{}}, {CopyReverseGeometry{}},
         {R"("manualLength":950)", reversed}},
        {"reverse copy, then length", link, {CopyReverseGeometry{}}, {LinkLengthChanged{"950"}, SaveLinkLength{}},
         {reversed, R"("manualLength":950)"}},
        {"trace, then length", link, {TraceLinkByRoad{}}, {LinkLengthChanged{"950"}, SaveLinkLength{}},
         {traced, R"("manualLength":950)"}},
        // A route or a line traced by road: the links it traced are the base of the link editor.
        {"route trace, then length", route, {TraceRouteByRoad{false}},
         {SelectLink{nid(11)}, LinkLengthChanged{"950"}, SaveLinkLength{}}, {traced, R"("manualLength":950)"}},
        {"route trace, then reverse copy", route, {TraceRouteByRoad{false}}, {SelectLink{nid(12)}, CopyReverseGeometry{}},
         {"PUT /api/links/" + sid(12) + "/geometry", R"("geometry":[3.2,45.2,3.12,45.3,3.1,45.1])"}},
        {"line trace, then length", [](BaseRig& h) { h.send(SelectLine{nid(31)}); }, {TraceLineRoutesByRoad{false}},
         {SelectLink{nid(11)}, LinkLengthChanged{"950"}, SaveLinkLength{}}, {traced, R"("manualLength":950)"}},
        {"line trace forced, then reverse copy", [](BaseRig& h) { h.send(SelectLine{nid(31)}); }, {RouteByRoad{}},
         {SelectLink{nid(12)}, CopyReverseGeometry{}}, {R"("geometry":[3.2,45.2,3.12,45.3,3.1,45.1])"}},
        {"redraw changing the direction, then a rename", route,
         {EditRouteStops{nid(41)}, RouteDraftDirectionChanged{1}, CreateRoute{}},
         {RouteRenameChanged{"Aller direct"}, RenameRoute{}}, {R"("name":"Aller direct","direction":1)"}},
        // One asked while another write of its record is out: it waits, then goes from the accepted one.
        {"a tracing during a length save", link, {LinkLengthChanged{"950"}, SaveLinkLength{}}, {TraceLinkByRoad{}},
         {"POST /api/links/" + sid(11) + "/route-by-road"}, true,
         [](const App& a) {
             const MapLinkDto* l = link_of(a, 11);
             return l && l->manualLength == 950 && l->geometry.size() == 6 && l->geometry[3] == 45.3;
         }},
        {"a length save during a reverse copy", link, {CopyReverseGeometry{}}, {LinkLengthChanged{"950"}, SaveLinkLength{}},
         {reversed, R"("manualLength":950)"}, true},
        {"a length save during a line tracing", [](BaseRig& h) { h.send(SelectLine{nid(31)}); }, {TraceLineRoutesByRoad{false}},
         {SelectLink{nid(11)}, LinkLengthChanged{"950"}, SaveLinkLength{}}, {traced, R"("manualLength":950)"}, true},
        {"a rename during a redraw", route, {EditRouteStops{nid(41)}, RouteDraftStopClicked{nid(1)}, CreateRoute{}},
         {RouteRenameChanged{"Aller direct"}, RenameRoute{}},
         {R"("stopIds":[")" + sid(1) + R"(",")" + sid(2) + R"(",")" + sid(1) + R"("])", R"("name":"Aller direct")"}, true},
        // Pressed while a write of its record is out: built when it goes, nothing of the record
        // copied at the press but its edits (the length just saved, the path just traced, the name
        // just renamed stay).
        {"a reverse copy during a length save", link, {LinkLengthChanged{"950"}, SaveLinkLength{}}, {CopyReverseGeometry{}},
         {R"("manualLength":950)", reversed}, true,
         [](const App& a) {
             const MapLinkDto* l = link_of(a, 11);
             return l && l->manualLength == 950 && l->geometry.size() == 4;
         }},
        {"a reverse copy of the other way during a route tracing", route, {TraceRouteByRoad{false}},
         {SelectLink{nid(12)}, CopyReverseGeometry{}},
         {"PUT /api/links/" + sid(12) + "/geometry", R"("geometry":[3.2,45.2,3.12,45.3,3.1,45.1])"}, true},
        {"a redraw during a rename", route,
         {RouteRenameChanged{"Aller direct"}, RouteRenameDirectionChanged{1}, RenameRoute{}},
         {EditRouteStops{nid(41)}, RouteDraftStopClicked{nid(1)}, CreateRoute{}},
         {R"("name":"Aller direct","direction":1)", R"("stopIds":[")" + sid(1) + R"(",")" + sid(2) + R"(",")" + sid(1) + R"("])"},
         true,
         [](const App& a) {
             const auto [line, r] = map_update_route(a, 41);
             return r && r->name == "Aller direct" && r->direction == 1 && r->stopIds.size() == 3;
         }},
        {"a redraw with its name typed during a rename", route,
         {RouteRenameChanged{"Aller direct"}, RouteRenameDirectionChanged{1}, RenameRoute{}},
         {EditRouteStops{nid(41)}, RouteDraftNameChanged{"Aller express"}, RouteDraftStopClicked{nid(1)}, CreateRoute{}},
         {R"("name":"Aller express","direction":1)"}, true},
        {"a rename during a redraw changing the direction", route,
         {EditRouteStops{nid(41)}, RouteDraftDirectionChanged{1}, CreateRoute{}}, {RouteRenameChanged{"Aller direct"}, RenameRoute{}},
         {R"("name":"Aller direct","direction":1)"}, true},
        {"the stop form saved during its drag", stop, {MoveStop{nid(1), 3.3, 45.4}},
         {StopFieldChanged{"Gare Sud", "name"}, SaveStop{nid(1)}}, {R"("name":"Gare Sud")", R"("lon":3.3,"lat":45.4)"}, true,
         [](const App& a) {
             const MapStopDto* s = stop_of(a, 1);
             return s && s->name == "Gare Sud" && s->lon == 3.3 && a.stop_form && a.stop_form->name == "Gare Sud";
         }},
    };
}

TEST(MapAcceptedBase, TheSecondBodyCarriesTheAcceptedFirst) {
    for (const BaseCase& c : base_cases()) {
        SCOPED_TRACE(c.name);
        BaseRig h;
        c.open(h);
        for (std::size_t i = 0; i + 1 < c.first.size(); ++i) h.send(c.first[i]);
        const std::size_t from = h.mark();
        std::vector<Message> first_answer = h.run_held(h.app.update(c.first.back()));
        ASSERT_EQ(h.writes(from).size(), 1u);
        Task reload;
        if (!c.during) reload = h.deliver(std::move(first_answer));
        ASSERT_EQ(h.toasts_of({ToastKind::Error}).size(), 0u);
        for (std::size_t i = 0; i + 1 < c.second.size(); ++i) h.send(c.second[i]);
        const std::size_t before_second = h.mark();
        std::vector<Message> second_answer = h.run_held(h.app.update(c.second.back()));
        if (c.during) {
            EXPECT_TRUE(h.writes(before_second).empty()) << "sent while the first is out";
            EXPECT_TRUE(h.toasts_of({ToastKind::Warning}).empty());
            // The first's answer lands: the reload it starts is held, the second goes.
            for (Message& m : h.run_held(h.deliver(std::move(first_answer))))
                if (m.write_outcome()) second_answer.push_back(std::move(m));
        }
        const auto sent = h.writes(before_second);
        ASSERT_EQ(sent.size(), 1u);
        const std::string request = sent[0].method + " " + sent[0].target + " " + sent[0].body;
        for (const std::string& part : c.carried) EXPECT_NE(request.find(part), std::string::npos) << part << " in " << request;
        Task second_reload = h.deliver(std::move(second_answer));
        if (c.holds) {
            EXPECT_TRUE(c.holds(h.app)) << "the loaded map once both are accepted";
        }
        EXPECT_TRUE(h.toasts_of({ToastKind::Error}).empty());
    }
}

// A route's drawing opened while its rename is out shows the rename once accepted, but for what
// was typed in the drawing.
TEST(MapAcceptedBase, ADrawingShowsTheRenameAcceptedWhileItIsOpen) {
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "a name typed in the drawing" : "nothing typed in the drawing");
        BaseRig h;
        h.send(SelectLine{nid(31)});
        h.send(SelectRoute{nid(41)});
        h.send(RouteRenameChanged{"Aller direct"});
        h.send(RouteRenameDirectionChanged{1});
        std::vector<Message> rename = h.run_held(h.app.update(RenameRoute{}));
        h.send(EditRouteStops{nid(41)});
        EXPECT_EQ(h.app.route_draft_name, "Aller");
        if (typed) h.send(RouteDraftNameChanged{"Aller express"});
        Task reload = h.deliver(std::move(rename));
        EXPECT_EQ(h.app.route_draft_name, typed ? "Aller express" : "Aller direct");
        EXPECT_EQ(h.app.route_draft_direction, 1);
    }
}

// A tracing's answer is the traced link at once, the reload still held: drawn traced, not as a
// straight line, with the time the server gave it, in the editor too.
TEST(MapAcceptedBase, ATracedLinkIsTracedWithItsTimeBeforeTheReload) {
    struct Case {
        const char* name;
        std::function<void(BaseRig&)> open;
        Message press;
    };
    const std::vector<Case> cases = {
        {"link traced", [](BaseRig& h) { h.send(SelectLink{nid(11)}); }, TraceLinkByRoad{}},
        {"route traced",
         [](BaseRig& h) {
             h.send(SelectLine{nid(31)});
             h.send(SelectRoute{nid(41)});
         },
         TraceRouteByRoad{false}},
        {"line traced", [](BaseRig& h) { h.send(SelectLine{nid(31)}); }, TraceLineRoutesByRoad{false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseRig h;
        MapLinkDto traced = base_map().links[0];
        traced.geometry = {3.1, 45.1, 3.12, 45.3, 3.2, 45.2};
        traced.source = 1;
        traced.travelTime = 95;
        RoutingReportDto report;
        report.routed = 1;
        report.links = {traced};
        h.server.on("POST", "/api/links/" + sid(11) + "/route-by-road", Reply::json(200, json::encode(report)));
        h.server.on("POST", "/api/routes/" + sid(41) + "/route-by-road", Reply::json(200, json::encode(report)));
        c.open(h);
        Task reload = h.accepted(c.press);
        ASSERT_TRUE(h.toasts_of({ToastKind::Error}).empty());
        const MapLinkDto* l = link_of(h.app, 11);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->source, 1);
        EXPECT_EQ(l->travelTime, std::optional<double>(95));
        for (const MapSegment& seg : h.app.map_scene.segments) EXPECT_FALSE(seg.link_id == nid(11) && seg.provisional);
        h.send(SelectLink{nid(11)});
        EXPECT_EQ(h.app.link_travel_time_text, "95");
    }
}

// A reload that lands while a drag is out holds the stop as another user left it: the drag's
// acceptance moves it and keeps the rest.
TEST(MapAcceptedBase, ADragsAcceptanceWritesOnlyThePlace) {
    BaseRig h;
    h.send(SelectStop{nid(1)});
    std::vector<Message> drag = h.run_held(h.app.update(MoveStop{nid(1), 3.3, 45.4}));
    NetworkMapDto renamed = base_map();
    renamed.stops[0].name = "Gare Nord";
    renamed.stops[0].dwellSeconds = 60;
    h.server.on("GET", BaseRig::path("/map"), Reply::json(200, json::encode(renamed)));
    std::vector<Message> reload = h.run_held(h.app.reload_screen());
    Task more = h.deliver(std::move(reload));
    Task after = h.deliver(std::move(drag));
    const MapStopDto* s = stop_of(h.app, 1);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->name, "Gare Nord");
    EXPECT_EQ(s->dwellSeconds, std::optional<std::int32_t>(60));
    EXPECT_EQ(s->lon, std::optional<double>(3.3));
    ASSERT_TRUE(h.app.stop_form);
    EXPECT_EQ(h.app.stop_form->name, "Gare Nord");
}

// A reload started before the acceptance answers after it with the record as it was: the form
// keeps showing what was saved, and the next save sends it.
TEST(MapAcceptedBase, AReloadStartedBeforeTheAcceptanceDoesNotPutTheOldRecordBack) {
    struct Case {
        const char* name;
        std::function<void(BaseRig&)> open;
        Message edit;
        Message save;
        std::function<std::string(const App&)> shown;
        std::string typed;
    };
    const std::vector<Case> cases = {
        {"stop form", [](BaseRig& h) { h.send(SelectStop{nid(1)}); }, StopFieldChanged{"Gare Sud", "name"}, SaveStop{},
         [](const App& a) { return a.stop_form ? a.stop_form->name : std::string("<closed>"); }, "Gare Sud"},
        {"link length", [](BaseRig& h) { h.send(SelectLink{nid(11)}); }, LinkLengthChanged{"950"}, SaveLinkLength{},
         [](const App& a) { return a.link_length_text; }, "950"},
        {"travel-time rules", [](BaseRig&) {}, TravelTimeRuleFieldChanged{"percent", "120"}, SaveTravelTimeRules{},
         [](const App& a) { return a.read(a.travel_time_form).percent; }, "120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseRig h;
        c.open(h);
        h.send(c.edit);
        std::vector<Message> old_reload = h.run_held(h.app.reload_screen());
        Task reload = h.accepted(c.save);
        h.drive(h.deliver(std::move(old_reload)));
        EXPECT_EQ(c.shown(h.app), c.typed) << "the old reload";
    }
}

// A stop saved, accepted while another network is shown (its map still on its way), the first
// network shown again and a map read of it started before the save landing then: the map and the
// stop's form show the stop as saved, and its next save carries it.
TEST(MapAcceptedBase, AnOlderMapReadOfANetworkShownAgainKeepsTheStopSavedMeanwhile) {
    BaseRig h;
    h.server.on("GET", "/api/networks/" + sid(91) + "/map", Reply::json(200, "{}"));
    h.send(SelectStop{nid(1)});
    h.send(StopFieldChanged{"Gare Sud", "name"});
    std::vector<Message> older = h.run_held(h.app.reload_screen());
    std::vector<Message> save = h.run_held(h.app.update(SaveStop{}));
    ASSERT_EQ(save.size(), 1u);
    std::vector<Message> other = h.run_held(h.app.update(SelectNetwork{nid(91)}));
    (void)h.deliver(std::move(save));
    std::vector<Message> again = h.run_held(h.app.update(SelectNetwork{nid(90)}));
    h.drive(h.deliver(std::move(older)));
    ASSERT_TRUE(stop_of(h.app, 1));
    EXPECT_EQ(stop_of(h.app, 1)->name, "Gare Sud") << "the map drawn";
    h.send(SelectStop{nid(1)});
    ASSERT_TRUE(h.app.stop_form);
    EXPECT_EQ(h.app.stop_form->name, "Gare Sud") << "the stop's form";
    h.send(StopFieldChanged{"50", "charger_kw"});
    h.send(SaveStop{});
    EXPECT_NE(h.last_body().find(R"("name":"Gare Sud")"), std::string::npos) << h.last_body();
    EXPECT_NE(h.last_body().find(R"("chargerKw":50)"), std::string::npos) << h.last_body();
}

// A refused drag puts the stop's form back on the loaded place: its next save does not move it.
TEST(MapAcceptedBase, ARefusedDragLeavesTheFormOnTheLoadedPlace) {
    BaseRig h;
    h.server.on("PUT", "/api/stops/" + sid(1), Reply::json(409, R"({"detail":"Refusé"})"));
    h.send(SelectStop{nid(1)});
    h.send(MoveStop{nid(1), 3.3, 45.4});
    ASSERT_EQ(h.toasts_of({ToastKind::Error}).size(), 1u);
    h.server.on("PUT", "/api/stops/" + sid(1), Reply::empty(204));
    const std::size_t from = h.mark();
    h.send(StopFieldChanged{"50", "charger_kw"});
    h.send(SaveStop{});
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].body.find(R"("lon":3.1,"lat":45.1)"), std::string::npos) << sent[0].body;
}

// "Vider" then new clicks: the acceptance of the save before leaves the new drawing alone.
TEST(MapAcceptedBase, AnEmptiedDrawingKeepsItsNewClicksThroughTheEarlierSavesAnswer) {
    BaseRig h;
    h.send(SelectLine{nid(31)});
    h.send(SetMapTool{MapTool::DrawRoute});
    h.send(RouteDraftStopClicked{nid(1)});
    h.send(RouteDraftStopClicked{nid(2)});
    h.server.on("POST", "/api/lines/" + sid(31) + "/routes", Reply::empty(204));
    std::vector<Message> answer = h.run_held(h.app.update(CreateRoute{}));
    h.send(ClearRouteDraft{});
    h.send(RouteDraftStopClicked{nid(2)});
    h.send(RouteDraftStopClicked{nid(1)});
    h.drive(h.deliver(std::move(answer)));
    EXPECT_EQ(h.app.route_draft_stops, (std::vector<Uuid>{nid(2), nid(1)}));
    EXPECT_EQ(h.app.map_tool, MapTool::DrawRoute);
}

// A revision undone changes the map on the server: a write of the map asked after it waits for
// the map read after the acceptance, and goes built from the map as the server has it.
TEST(MapAcceptedBase, AWriteAfterARevisionUndoneIsBuiltFromTheMapReadAfterIt) {
    struct Case {
        const char* name;
        std::function<void(BaseRig&)> open;
        std::vector<Message> write;
        std::vector<std::string> carried;
    };
    const std::vector<Case> cases = {
        {"the stop form", [](BaseRig& h) { h.send(SelectStop{nid(1)}); },
         {StopFieldChanged{"50", "charger_kw"}, SaveStop{}}, {R"("name":"Gare Centre")", R"("chargerKw":50)"}},
        {"a stop dragged", [](BaseRig&) {}, {MoveStop{nid(1), 3.3, 45.4}}, {R"("name":"Gare Centre")", R"("lon":3.3)"}},
        // The line form filled before the undo: only what was typed goes over the line read after.
        {"the line form",
         [](BaseRig& h) {
             h.send(SelectLine{nid(31)});
             h.send(EditLine{});
         },
         {LineFieldChanged{"Nord", "sector"}, SaveLine{}}, {R"("longName":"Gare - Centre")", R"("sector":"Nord")"}},
        {"the link's tracks", [](BaseRig& h) { h.send(SelectLink{nid(11)}); }, {LinkTrackFieldChanged{"tracks", "2"}, SaveLinkTracks{}},
         {R"("tracks":2)", R"("headwaySeconds":300)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseRig h;
        c.open(h);
        const Uuid revision = nid(70);
        h.server.on("POST", "/api/revisions/" + revision.to_string() + "/undo", Reply::empty(204));
        Task reload = h.accepted(UndoRevision{revision});
        NetworkMapDto undone = base_map();
        undone.stops[0].name = "Gare Centre";
        undone.lines[0].longName = "Gare - Centre";
        undone.links[0].headwaySeconds = 300;
        h.server.on("GET", BaseRig::path("/map"), Reply::json(200, json::encode(undone)));
        const std::size_t from = h.mark();
        for (const Message& m : c.write) h.send(m);
        EXPECT_TRUE(h.writes(from).empty()) << h.last_body();
        h.drive(std::move(reload));
        const auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u) << h.last_body();
        for (const std::string& part : c.carried) EXPECT_NE(sent[0].body.find(part), std::string::npos) << part << " in " << sent[0].body;
        EXPECT_TRUE(h.toasts_of({ToastKind::Error}).empty());
    }
}

// A deletion accepted with the reload held: the stop, the line or the route leaves the map
// shown at once.
TEST(MapAcceptedBase, AnAcceptedDeletionLeavesTheMapAtOnce) {
    struct Case {
        const char* name;
        Message remove;
        std::string path;
        std::function<bool(const NetworkMapDto&)> still_there;
    };
    const std::vector<Case> cases = {
        {"a stop", DeleteStop{nid(2)}, "/api/stops/" + nid(2).to_string(),
         [](const NetworkMapDto& m) { return std::any_of(m.stops.begin(), m.stops.end(), [](const MapStopDto& s) { return s.id == nid(2); }); }},
        {"a line", DeleteLine{nid(31)}, "/api/lines/" + nid(31).to_string(),
         [](const NetworkMapDto& m) { return !m.lines.empty(); }},
        {"a route", DeleteRoute{nid(41)}, "/api/routes/" + nid(41).to_string(),
         [](const NetworkMapDto& m) { return !m.lines.empty() && !m.lines[0].routes.empty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseRig h;
        h.server.on("DELETE", c.path, Reply::empty(204));
        Task reload = h.accepted(c.remove);
        ASSERT_TRUE(h.app.network_map);
        EXPECT_FALSE(c.still_there(*h.app.network_map));
        EXPECT_TRUE(h.toasts_of({ToastKind::Error}).empty());
    }
}

// A create or a delete accepted while a map read started before it is out: that read lands with
// the record created added and the record deleted left out, the rest as it read it, and the map
// is not read again for it.
TEST(MapAcceptedBase, AnOlderMapReadLandsWithTheRecordsCreatedAndDeletedSince) {
    struct Case {
        const char* name;
        std::function<void(BaseRig&)> open;
        Message press;
        std::function<std::string(const NetworkMapDto&)> wrong;
    };
    MapStopDto made;
    made.id = nid(3);
    made.code = "ARR-003";
    made.name = "Nouvel arrêt 3";
    made.lon = 3.4;
    made.lat = 45.4;
    const auto has_stop = [](const NetworkMapDto& m, int n) {
        return std::any_of(m.stops.begin(), m.stops.end(), [&](const MapStopDto& s) { return s.id == nid(n); });
    };
    const auto has_link = [](const NetworkMapDto& m, int n) {
        return std::any_of(m.links.begin(), m.links.end(), [&](const MapLinkDto& l) { return l.id == nid(n); });
    };
    const auto has_route = [](const NetworkMapDto& m, int n) {
        for (const MapLineDto& l : m.lines)
            for (const MapRouteDto& r : l.routes)
                if (r.id == nid(n)) return true;
        return false;
    };
    const std::vector<Case> cases = {
        {"a stop created on the map",
         [&](BaseRig& h) {
             h.server.on("POST", BaseRig::path("/stops"), Reply::json(201, json::encode(made)));
             h.send(SetMapTool{MapTool::AddStop});
         },
         MapClicked{3.4, 45.4},
         [&](const NetworkMapDto& m) { return has_stop(m, 3) ? std::string() : "the stop created is missing"; }},
        {"a stop deleted, with its links",
         [](BaseRig& h) { h.server.on("DELETE", "/api/stops/" + sid(2), Reply::empty(204)); }, DeleteStop{nid(2)},
         [&](const NetworkMapDto& m) {
             if (has_stop(m, 2)) return std::string("the stop deleted is shown");
             if (has_link(m, 11) || has_link(m, 12)) return std::string("a link of the stop deleted is shown");
             return std::string();
         }},
        {"a route created",
         [](BaseRig& h) {
             MapRouteDto route;
             route.id = nid(42);
             route.code = "R2";
             route.name = "Retour";
             route.direction = 1;
             route.stopIds = {nid(2), nid(1)};
             h.server.on("POST", "/api/lines/" + sid(31) + "/routes", Reply::json(201, json::encode(route)));
             h.send(SelectLine{nid(31)});
             h.send(SetMapTool{MapTool::DrawRoute});
             h.send(RouteDraftStopClicked{nid(2)});
             h.send(RouteDraftStopClicked{nid(1)});
             h.send(RouteDraftNameChanged{"Retour"});
         },
         CreateRoute{},
         [&](const NetworkMapDto& m) { return has_route(m, 42) ? std::string() : std::string("the route created is missing"); }},
        {"a route deleted", [](BaseRig& h) { h.server.on("DELETE", "/api/routes/" + sid(41), Reply::empty(204)); },
         DeleteRoute{nid(41)},
         [&](const NetworkMapDto& m) { return has_route(m, 41) ? std::string("the route deleted is shown") : std::string(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseRig h;
        c.open(h);
        // The read started before the write holds stop 1 as another planner renamed it.
        NetworkMapDto renamed = base_map();
        renamed.stops[0].name = "Gare Nord";
        h.server.on("GET", BaseRig::path("/map"), Reply::json(200, json::encode(renamed)));
        std::vector<Message> older = h.run_held(h.app.reload_screen());
        Task reload = h.accepted(c.press);
        ASSERT_TRUE(h.toasts_of({ToastKind::Error}).empty()) << h.app.toasts.back().text;
        const std::size_t from = h.mark();
        h.drive(h.deliver(std::move(older)));
        ASSERT_TRUE(h.app.network_map);
        EXPECT_EQ(c.wrong(*h.app.network_map), "");
        ASSERT_TRUE(stop_of(h.app, 1));
        EXPECT_EQ(stop_of(h.app, 1)->name, "Gare Nord") << "the read, but for the record written";
        for (const std::string& target : h.targets(from)) EXPECT_NE(target, "GET " + BaseRig::path("/map")) << "read again";
        EXPECT_TRUE(h.toasts_of({ToastKind::Error}).empty());
    }
}

// What the server derives of an accepted write and says in its answer is shown at once, as a
// reload would show it: the path's origin a copy gives the link, the time the rules give it back,
// a route's length and time after a rename.
TEST(MapAcceptedBase, WhatTheServerAnswersOfAWriteShowsBeforeTheReload) {
    struct Case {
        const char* name;
        std::function<void(BaseRig&)> open;
        Message press;
        std::function<std::string(const App&)> shown;
        std::string expected;
    };
    MapLinkDto copied = base_map().links[0];
    copied.geometry = {3.1, 45.1, 3.2, 45.2};
    copied.source = 2;
    MapLinkDto ruled = base_map().links[0];
    ruled.travelTime = 103;
    ruled.travelTimeSource = 1;
    MapRouteDto renamed = base_map().lines[0].routes[0];
    renamed.name = "Aller direct";
    renamed.lengthMeters = 5700;
    renamed.travelTimeSeconds = 1140;
    const std::vector<Case> cases = {
        {"a path copied from the other way",
         [&](BaseRig& h) {
             h.server.on("PUT", "/api/links/" + sid(11) + "/geometry", Reply::json(200, json::encode(copied)));
             h.send(SelectLink{nid(11)});
         },
         CopyReverseGeometry{}, [](const App& a) { return link_of(a, 11) ? std::to_string(link_of(a, 11)->source) : "<none>"; }, "2"},
        {"a time put back to the rules",
         [&](BaseRig& h) {
             h.server.on("PUT", "/api/links/" + sid(11) + "/travel-time", Reply::json(200, json::encode(ruled)));
             h.send(SelectLink{nid(11)});
         },
         ResetLinkTravelTime{}, [](const App& a) { return a.link_travel_time_text; }, "103"},
        {"a route renamed",
         [&](BaseRig& h) {
             h.server.on("PUT", "/api/routes/" + sid(41), Reply::json(200, json::encode(renamed)));
             h.send(SelectLine{nid(31)});
             h.send(SelectRoute{nid(41)});
             h.send(RouteRenameChanged{"Aller direct"});
         },
         RenameRoute{},
         [](const App& a) {
             const auto [line, r] = map_update_route(a, 41);
             return r ? std::to_string(static_cast<int>(r->travelTimeSeconds)) : std::string("<none>");
         },
         "1140"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseRig h;
        c.open(h);
        Task reload = h.accepted(c.press);
        ASSERT_TRUE(h.toasts_of({ToastKind::Error}).empty()) << h.app.toasts.back().text;
        EXPECT_EQ(c.shown(h.app), c.expected) << "the reload still held";
    }
}

}  // namespace network_map_accepted_base
}  // namespace melvora::app

namespace melvora::app::network_map_accepted_base {

// One write of a record at a time, keyed by the record: link 11's length save waiting behind its
// tracing holds link 11's buttons only; link 12's save goes at once.
TEST(MapAcceptedBase, AWaitingSaveOfOneLinkHoldsOnlyThatLink) {
    BaseRig h;
    h.send(SelectLink{nid(11)});
    std::vector<Message> tracing = h.run_held(h.app.update(Message(TraceLinkByRoad{nid(11)})));
    ASSERT_EQ(tracing.size(), 1u);
    h.send(LinkLengthChanged{"950"});
    const std::size_t from = h.mark();
    h.send(SaveLinkLength{nid(11)});
    EXPECT_TRUE(h.writes(from).empty()) << "link 11's save waits for its tracing";
    EXPECT_TRUE(views::write_held(h.app, SaveLinkLength{nid(11)}));
    EXPECT_FALSE(views::write_held(h.app, SaveLinkLength{nid(12)})) << "link 12's buttons stay pressable";
    EXPECT_FALSE(views::write_held(h.app, SaveLinkTracks{nid(12)}));
    EXPECT_FALSE(views::write_held(h.app, CopyReverseGeometry{nid(12)}));
    h.send(SelectLink{nid(12)});
    h.send(LinkLengthChanged{"800"});
    h.send(SaveLinkLength{nid(12)});
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, "/api/links/" + sid(12) + "/geometry");
    EXPECT_NE(sent[0].body.find(R"("manualLength":800)"), std::string::npos) << sent[0].body;
    // The tracing answers: link 11's save goes, with its own length.
    h.drive(h.deliver(std::move(tracing)));
    const auto after = h.writes(from);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].target, "/api/links/" + sid(11) + "/geometry");
    EXPECT_NE(after[1].body.find(R"("manualLength":950)"), std::string::npos) << after[1].body;
}

}  // namespace melvora::app::network_map_accepted_base

namespace melvora::app::network_map_accepted_base {

/// The start of the last read applied of `channel`.
std::uint64_t last_read(const App& a, const std::string& channel) {
    const auto it = a.replies.read_starts.find(channel);
    return it == a.replies.read_starts.end() ? 0 : it->second;
}

// A line's save, or the travel-time rules saved or the times recomputed, accepted while a read of
// its channel started before it is out: the read lands, with the record as the write left it laid
// over it (the rest of the read applies: a stop renamed on the server meanwhile shows, the line
// keeps the read's routes), and nothing is read again for it.
TEST(MapAcceptedBase, AnOlderReadLandsWithTheLineOrTheRulesSavedLaidOverIt) {
    struct Case {
        const char* name;
        std::function<void(BaseRig&)> open;
        std::vector<Message> write;  ///< its last message sends it
        std::string channel;
        std::function<bool(const App&)> written;
    };
    const auto line_of = [](const App& a) -> const MapLineDto* {
        if (!a.network_map) return nullptr;
        for (const MapLineDto& l : a.network_map->lines)
            if (l.id == nid(31)) return &l;
        return nullptr;
    };
    const std::vector<Case> cases = {
        {"the line form",
         [](BaseRig& h) {
             h.send(SelectLine{nid(31)});
             h.send(EditLine{});
         },
         {LineFieldChanged{"Gare - Lycée", "long_name"}, SaveLine{}}, Message::channel_of<NetworkLoaded>(),
         [line_of](const App& a) {
             const MapLineDto* l = line_of(a);
             return l && l->longName == std::optional<std::string>("Gare - Lycée") && l->routes.size() == 1 &&
                    l->routes[0].name == "Aller retour";
         }},
        {"the travel-time rules", [](BaseRig&) {}, {TravelTimeRuleFieldChanged{"percent", "120"}, SaveTravelTimeRules{}},
         Message::channel_of<TravelTimeRulesLoaded>(),
         [](const App& a) { return a.read(a.travel_time_rules) && a.read(a.travel_time_rules)->percentOfMapTime == 120; }},
        {"the travel times recomputed", [](BaseRig&) {}, {TravelTimeRuleFieldChanged{"percent", "120"}, RecomputeTravelTimes{}},
         Message::channel_of<TravelTimeRulesLoaded>(),
         [](const App& a) { return a.read(a.travel_time_rules) && a.read(a.travel_time_rules)->percentOfMapTime == 120; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseRig h;
        h.server.on("POST", BaseRig::path("/travel-times/recompute"), Reply::json(200, R"({"updated":2,"keptManual":0,"keptSchedule":0})"));
        NetworkMapDto changed = base_map();
        changed.stops[1].name = "Mairie Sud";
        changed.lines[0].routes[0].name = "Aller retour";
        h.server.on("GET", BaseRig::path("/map"), Reply::json(200, json::encode(changed)));
        c.open(h);
        std::vector<Message> older = h.run_held(h.app.reload_screen());
        for (std::size_t i = 0; i + 1 < c.write.size(); ++i) h.send(c.write[i]);
        // The screen's reload its outcome starts stays held.
        Task reload = h.accepted(c.write.back());
        const std::uint64_t applied = last_read(h.app, c.channel);
        const std::size_t from = h.mark();
        h.drive(h.deliver(std::move(older)));
        EXPECT_GT(last_read(h.app, c.channel), applied) << "the older read landed";
        EXPECT_TRUE(h.targets(from).empty()) << "nothing read again: " << h.targets(from).front();
        ASSERT_TRUE(stop_of(h.app, 2));
        EXPECT_EQ(stop_of(h.app, 2)->name, "Mairie Sud");
        EXPECT_TRUE(c.written(h.app));
    }
}

}  // namespace melvora::app::network_map_accepted_base

namespace melvora::app::network_map_accepted_base {

/// The bodies of the requests since `from` to a target starting with `target`, "METHOD target body".
std::vector<std::string> requests_to(const BaseRig& h, std::size_t from, const std::string& target) {
    std::vector<std::string> out;
    for (const auto& r : h.writes(from))
        if (r.target.starts_with(target)) out.push_back(r.method + " " + r.target + " " + r.body);
    return out;
}

// The rules' save and their recomputation wait for each other; the one that waits is built when
// it goes, over the rules the first left: both writes' fields go (also when the form was left for
// another network and read again, from a server that had not yet taken the first, before the
// second was typed), and the recomputation replaces the imported times as ticked at its press.
TEST(MapAcceptedBase, ARulesWriteWaitingBehindTheOtherIsBuiltWhenItGoes) {
    struct Case {
        const char* name;
        std::vector<Message> first, second;  ///< their last message sends them
        std::vector<std::string> carried;    ///< in the rules the second puts
        std::string recomputed;              ///< the second's recomputation, when it recomputes
    };
    const std::vector<Case> cases = {
        {"a save behind a recomputation", {TravelTimeRuleFieldChanged{"avg_speed", "25"}, RecomputeTravelTimes{}},
         {TravelTimeRuleFieldChanged{"percent", "120"}, SaveTravelTimeRules{}},
         {R"("percentOfMapTime":120)", R"("averageSpeedKmh":25)"}, ""},
        {"a recomputation behind a save", {TravelTimeRuleFieldChanged{"avg_speed", "25"}, SaveTravelTimeRules{}},
         {TravelTimeRuleFieldChanged{"percent", "120"}, SetOverwriteImportedTimes{true}, RecomputeTravelTimes{},
          SetOverwriteImportedTimes{false}},
         {R"("percentOfMapTime":120)", R"("averageSpeedKmh":25)"}, "replaceSchedule=true"},
        {"a recomputation behind a save, the mode chosen", {TravelTimeRuleFieldChanged{"max_speed", "70"}, SaveTravelTimeRules{}},
         {SelectTravelTimeMode{"PercentOfMapTime"}, RecomputeTravelTimes{}},
         {R"("mode":"PercentOfMapTime")", R"("maxSpeedKmh":70)"}, "replaceSchedule=false"},
    };
    const Uuid other = nid(91);
    for (const bool away : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (away ? ", another network shown between" : ""));
            BaseRig h;
            h.server.on("POST", BaseRig::path("/travel-times/recompute"),
                        Reply::json(200, R"({"updated":2,"keptManual":0,"keptSchedule":0})"));
            h.server.on("GET", "/api/networks/" + other.to_string() + "/map", Reply::json(200, "{}"));
            h.server.on("GET", "/api/networks/" + other.to_string() + "/travel-time-rules", Reply::json(200, json::encode(kRules)));
            for (std::size_t i = 0; i + 1 < c.first.size(); ++i) h.send(c.first[i]);
            std::vector<Message> first = h.run_held(h.app.update(c.first.back()));
            ASSERT_EQ(first.size(), 1u);
            if (away) {
                h.drive(h.app.update(SelectNetwork{other}));
                h.drive(h.app.update(SelectNetwork{nid(90)}));
                ASSERT_TRUE(h.app.read(h.app.travel_time_rules));
            }
            const std::size_t from = h.mark();
            std::vector<Message> second;
            for (const Message& m : c.second) {
                std::vector<Message> more = h.run_held(h.app.update(m));
                for (Message& r : more) second.push_back(std::move(r));
            }
            EXPECT_TRUE(h.writes(from).empty()) << "it waits for the first";
            EXPECT_TRUE(second.empty());
            EXPECT_TRUE(h.toasts_of({ToastKind::Warning, ToastKind::Error}).empty());
            for (Message& m : h.run_held(h.deliver(std::move(first))))
                if (m.write_outcome()) second.push_back(std::move(m));
            const std::vector<std::string> put = requests_to(h, from, BaseRig::path("/travel-time-rules"));
            ASSERT_EQ(put.size(), 1u);
            for (const std::string& part : c.carried) EXPECT_NE(put[0].find(part), std::string::npos) << part << " in " << put[0];
            const std::vector<std::string> recomputed = requests_to(h, from, BaseRig::path("/travel-times/recompute"));
            ASSERT_EQ(recomputed.size(), c.recomputed.empty() ? 0u : 1u);
            if (!c.recomputed.empty()) {
                EXPECT_NE(recomputed[0].find(c.recomputed), std::string::npos) << recomputed[0];
            }
            Task reload = h.deliver(std::move(second));
            EXPECT_TRUE(h.toasts_of({ToastKind::Error}).empty());
            EXPECT_TRUE(h.app.replies.waiting.empty());
        }
}

// The rules saved, another network shown and this one again, the save accepted while the rules
// are read again: the rules as saved are shown at once, and a save pressed then builds on them.
TEST(MapAcceptedBase, ARulesSaveWhileTheyAreReadAgainBuildsOnTheSavedRules) {
    BaseRig h;
    const Uuid other = nid(91);
    h.server.on("GET", "/api/networks/" + other.to_string() + "/map", Reply::json(200, "{}"));
    h.server.on("GET", "/api/networks/" + other.to_string() + "/travel-time-rules", Reply::json(200, json::encode(kRules)));
    h.send(TravelTimeRuleFieldChanged{"percent", "120"});
    std::vector<Message> save = h.run_held(h.app.update(SaveTravelTimeRules{}));
    ASSERT_EQ(save.size(), 1u);
    h.drive(h.app.update(SelectNetwork{other}));
    std::vector<Message> again = h.run_held(h.app.update(SelectNetwork{nid(90)}));
    Task reload = h.deliver(std::move(save));
    EXPECT_EQ(h.app.read(h.app.travel_time_form).percent, "120") << "the rules as saved are shown";
    // The server's rules from now on, as both saves leave them.
    TravelTimeRulesDto saved = kRules;
    saved.percentOfMapTime = 120;
    saved.averageSpeedKmh = 25;
    h.server.on("GET", BaseRig::path("/travel-time-rules"), Reply::json(200, json::encode(saved)));
    const std::size_t from = h.mark();
    h.send(TravelTimeRuleFieldChanged{"avg_speed", "25"});
    h.send(SaveTravelTimeRules{});
    const std::vector<std::string> put = requests_to(h, from, BaseRig::path("/travel-time-rules"));
    ASSERT_EQ(put.size(), 1u) << (h.app.toasts.empty() ? std::string() : h.app.toasts.back().text);
    EXPECT_NE(put[0].find(R"("percentOfMapTime":120)"), std::string::npos) << put[0];
    EXPECT_NE(put[0].find(R"("averageSpeedKmh":25)"), std::string::npos) << put[0];
    // The read started before the acceptances lands: the rules stay as saved.
    h.drive(h.deliver(std::move(again)));
    ASSERT_TRUE(h.app.read(h.app.travel_time_rules));
    EXPECT_EQ(h.app.read(h.app.travel_time_rules)->percentOfMapTime, 120);
    EXPECT_EQ(h.app.read(h.app.travel_time_rules)->averageSpeedKmh, 25);
    EXPECT_EQ(h.app.read(h.app.travel_time_form).percent, "120");
}

// A network's rules write holds that network's rules only: another network's buttons stay pressable.
TEST(MapAcceptedBase, ARulesWriteHoldsOnlyItsNetworksButtons) {
    BaseRig h;
    std::vector<Message> save = h.run_held(h.app.update(SaveTravelTimeRules{}));
    ASSERT_EQ(save.size(), 1u);
    EXPECT_TRUE(views::write_held(h.app, SaveTravelTimeRules{nid(90)}));
    EXPECT_FALSE(views::write_held(h.app, RecomputeTravelTimes{nid(90)})) << "it waits for the save, pressed";
    EXPECT_FALSE(views::write_held(h.app, SaveTravelTimeRules{nid(91)}));
    EXPECT_FALSE(views::write_held(h.app, RecomputeTravelTimes{nid(91)}));
}

}  // namespace melvora::app::network_map_accepted_base

namespace melvora::app::network_map_accepted_base {

// A recomputation waiting behind a rules save refused while another network is shown still goes,
// with what was typed for it over the rules as they were at its press.
TEST(MapAcceptedBase, ARulesWriteWaitingBehindARefusedOneGoesFromAnotherNetwork) {
    BaseRig h;
    const Uuid other = nid(91);
    h.server.on("GET", "/api/networks/" + other.to_string() + "/map", Reply::json(200, "{}"));
    h.server.on("GET", "/api/networks/" + other.to_string() + "/travel-time-rules", Reply::json(200, json::encode(kRules)));
    h.server.on("PUT", BaseRig::path("/travel-time-rules"), Reply::json(409, R"({"detail":"Refusé"})"));
    h.send(TravelTimeRuleFieldChanged{"avg_speed", "25"});
    std::vector<Message> save = h.run_held(h.app.update(SaveTravelTimeRules{}));
    ASSERT_EQ(save.size(), 1u);
    h.server.on("PUT", BaseRig::path("/travel-time-rules"), Reply::json(200, json::encode(kRules)));
    h.server.on("POST", BaseRig::path("/travel-times/recompute"), Reply::json(200, R"({"updated":2,"keptManual":0,"keptSchedule":0})"));
    h.send(TravelTimeRuleFieldChanged{"percent", "120"});
    const std::size_t from = h.mark();
    EXPECT_TRUE(h.run_held(h.app.update(RecomputeTravelTimes{})).empty());
    h.drive(h.app.update(SelectNetwork{other}));
    h.drive(h.deliver(std::move(save)));
    const std::vector<std::string> put = requests_to(h, from, BaseRig::path("/travel-time-rules"));
    ASSERT_EQ(put.size(), 1u);
    EXPECT_NE(put[0].find(R"("percentOfMapTime":120)"), std::string::npos) << put[0];
    EXPECT_EQ(requests_to(h, from, BaseRig::path("/travel-times/recompute")).size(), 1u);
    EXPECT_TRUE(h.app.replies.waiting.empty());
}

}  // namespace melvora::app::network_map_accepted_base

namespace melvora::app::network_map_accepted_base {

// A record created, then written again at once (a drag of the new stop, a rename of the new
// route), while a map read started before the create is out: that read lands with the record as
// the second write left it, whether it lacks it (started before the create) or holds it as
// created (started between the two writes).
TEST(MapAcceptedBase, ARecordCreatedThenWrittenIsLaidOnAnOlderMapReadAsWritten) {
    struct Case {
        const char* name;
        std::function<void(BaseRig&)> open;
        Message create;
        std::vector<Message> then;
        std::function<std::string(const NetworkMapDto&)> shown;
        std::string expected;
    };
    MapStopDto made;
    made.id = nid(3);
    made.code = "ARR-003";
    made.name = "Nouvel arrêt 3";
    made.lon = 3.4;
    made.lat = 45.4;
    MapRouteDto route;
    route.id = nid(42);
    route.code = "R2";
    route.name = "Retour";
    route.direction = 1;
    route.stopIds = {nid(2), nid(1)};
    const auto stop_place = [](const NetworkMapDto& m) {
        for (const MapStopDto& s : m.stops)
            if (s.id == nid(3)) return s.lon ? std::to_string(*s.lon) : std::string("<no place>");
        return std::string("<missing>");
    };
    const auto route_name = [](const NetworkMapDto& m) {
        for (const MapLineDto& l : m.lines)
            for (const MapRouteDto& r : l.routes)
                if (r.id == nid(42)) return r.name;
        return std::string("<missing>");
    };
    const std::vector<Case> cases = {
        {"a stop created, then dragged",
         [&](BaseRig& h) {
             h.server.on("POST", BaseRig::path("/stops"), Reply::json(201, json::encode(made)));
             h.server.on("PUT", "/api/stops/" + sid(3), Reply::empty(204));
             h.send(SetMapTool{MapTool::AddStop});
         },
         MapClicked{3.4, 45.4}, {MoveStop{nid(3), 3.6, 45.6}}, stop_place, std::to_string(3.6)},
        {"a route created, then renamed",
         [&](BaseRig& h) {
             h.server.on("POST", "/api/lines/" + sid(31) + "/routes", Reply::json(201, json::encode(route)));
             h.server.on("PUT", "/api/routes/" + sid(42), Reply::empty(204));
             h.send(SelectLine{nid(31)});
             h.send(SetMapTool{MapTool::DrawRoute});
             h.send(RouteDraftStopClicked{nid(2)});
             h.send(RouteDraftStopClicked{nid(1)});
             h.send(RouteDraftNameChanged{"Retour"});
         },
         CreateRoute{}, {SelectRoute{nid(42)}, RouteRenameChanged{"Retour direct"}, RenameRoute{}}, route_name, "Retour direct"},
    };
    for (const bool read_holds_it : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (read_holds_it ? ", the read started between the two" : ", the read started before both"));
            BaseRig h;
            c.open(h);
            std::vector<Message> older;
            if (!read_holds_it) older = h.run_held(h.app.reload_screen());
            Task reload = h.accepted(c.create);
            ASSERT_TRUE(h.toasts_of({ToastKind::Error}).empty()) << h.app.toasts.back().text;
            if (read_holds_it) {
                // The server holds the record as created when this read is made.
                NetworkMapDto after = base_map();
                after.stops.push_back(made);
                after.lines[0].routes.push_back(route);
                h.server.on("GET", BaseRig::path("/map"), Reply::json(200, json::encode(after)));
                older = h.run_held(h.app.reload_screen());
            }
            for (std::size_t i = 0; i + 1 < c.then.size(); ++i) h.send(c.then[i]);
            Task second = h.accepted(c.then.back());
            ASSERT_TRUE(h.toasts_of({ToastKind::Error}).empty()) << h.app.toasts.back().text;
            ASSERT_TRUE(h.app.network_map);
            ASSERT_EQ(c.shown(*h.app.network_map), c.expected) << "as written, before the older read lands";
            h.drive(h.deliver(std::move(older)));
            ASSERT_TRUE(h.app.network_map);
            EXPECT_EQ(c.shown(*h.app.network_map), c.expected) << "the older read lands with the record as written";
        }
    }
}

}  // namespace melvora::app::network_map_accepted_base

namespace melvora::app::network_map_accepted_base {

// A stop deleted while a save of one of its links is out, the save answered after the delete: the
// link went with its stop, and a map read started before both lands without it.
TEST(MapAcceptedBase, ALinkSavedAsItsStopIsDeletedStaysGoneFromAnOlderMapRead) {
    BaseRig h;
    h.server.on("DELETE", "/api/stops/" + sid(2), Reply::empty(204));
    std::vector<Message> older = h.run_held(h.app.reload_screen());
    h.send(SelectLink{nid(11)});
    h.send(LinkLengthChanged{"950"});
    std::vector<Message> length = h.run_held(h.app.update(SaveLinkLength{}));
    ASSERT_FALSE(length.empty());
    Task after_delete = h.accepted(DeleteStop{nid(2)});
    ASSERT_TRUE(h.toasts_of({ToastKind::Error}).empty()) << h.app.toasts.back().text;
    Task after_length = h.deliver(std::move(length));
    h.drive(h.deliver(std::move(older)));
    ASSERT_TRUE(h.app.network_map);
    EXPECT_FALSE(stop_of(h.app, 2)) << "the stop deleted is shown";
    EXPECT_FALSE(link_of(h.app, 11)) << "the link of the stop deleted is shown again";
    EXPECT_FALSE(link_of(h.app, 12));
}

}  // namespace melvora::app::network_map_accepted_base

namespace melvora::app::network_map_accepted_base {

// A stop created on one network, then dragged, the drag answered once another network is shown:
// that network's map read, started before the answer, does not take the stop.
TEST(MapAcceptedBase, AStopCreatedThenDraggedStaysOfItsOwnNetwork) {
    BaseRig h;
    MapStopDto made;
    made.id = nid(3);
    made.code = "ARR-003";
    made.name = "Nouvel arrêt 3";
    made.lon = 3.4;
    made.lat = 45.4;
    h.server.on("POST", BaseRig::path("/stops"), Reply::json(201, json::encode(made)));
    h.server.on("PUT", "/api/stops/" + sid(3), Reply::empty(204));
    NetworkMapDto other;
    other.networkId = nid(91);
    other.name = "Autre réseau";
    h.server.on("GET", "/api/networks/" + sid(91) + "/map", Reply::json(200, json::encode(other)));
    h.send(SetMapTool{MapTool::AddStop});
    Task reload = h.accepted(MapClicked{3.4, 45.4});
    std::vector<Message> drag = h.run_held(h.app.update(MoveStop{nid(3), 3.6, 45.6}));
    ASSERT_EQ(drag.size(), 1u);
    std::vector<Message> other_read = h.run_held(h.app.update(SelectNetwork{nid(91)}));
    (void)h.deliver(std::move(drag));
    h.drive(h.deliver(std::move(other_read)));
    ASSERT_TRUE(h.app.network_map);
    EXPECT_EQ(h.app.network_map->networkId, nid(91));
    EXPECT_FALSE(stop_of(h.app, 3)) << "the stop of the first network is drawn on the other";
}

}  // namespace melvora::app::network_map_accepted_base
