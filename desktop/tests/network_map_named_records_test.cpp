// The records a write of many map records names: "Fusionner tous les doublons" and a line's road
// tracing name every record they carry, each once, so the next writes of each wait for them; an
// undo of a revision that waited for one of them names its revision.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/message/map.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace network_map_named_records {

using testing::Reply;

Uuid rid(int n) { return test::numbered_uuid(n, 0x61); }
std::string stop_record(int n) { return "stop:" + rid(n).to_string(); }
std::string link_record(int n) { return "link:" + rid(n).to_string(); }
std::string route_record(int n) { return "route:" + rid(n).to_string(); }
std::string line_record(int n) { return "line:" + rid(n).to_string(); }

struct NamedRig : test::Harness {
    NamedRig() {
        login();
        app.enter_screen(Screen::NetworkMap);
        app.enter(Scope::Network, rid(90));
        app.basemap = Basemap::None;
        // Stops 1..4; links 1→2 (twice, two roads), 2→3, 3→2, 2→1; line 30 with routes 41 (1→2→3),
        // 42 (3→2→1) and 43 (1→2, over the links of 41).
        NetworkMapDto m;
        m.networkId = rid(90);
        for (int n = 1; n <= 4; ++n) {
            MapStopDto s;
            s.id = rid(n);
            s.name = "Arrêt " + std::to_string(n);
            m.stops.push_back(s);
        }
        const auto link = [&](int id, int from, int to) {
            MapLinkDto l;
            l.id = rid(id);
            l.from = rid(from);
            l.to = rid(to);
            m.links.push_back(l);
        };
        link(20, 1, 2);
        link(21, 1, 2);
        link(22, 2, 3);
        link(23, 3, 2);
        link(24, 2, 1);
        MapLineDto line;
        line.id = rid(30);
        line.code = "L30";
        const auto route = [&](int id, std::vector<int> stops) {
            MapRouteDto r;
            r.id = rid(id);
            for (int s : stops) r.stopIds.push_back(rid(s));
            line.routes.push_back(r);
        };
        route(41, {1, 2, 3});
        route(42, {3, 2, 1});
        route(43, {1, 2});
        m.lines = {line};
        app.network_map = m;
        server.on("GET", "/api/networks", Reply::json(200, R"([{"id":")" + rid(90).to_string() + R"(","name":"Réseau"}])"));
        server.on("GET", "/api/networks/" + rid(90).to_string() + "/map", Reply::json(200, json::encode(m)));
    }
    bool toasted(const std::string& text) const {
        return std::any_of(app.toasts.begin(), app.toasts.end(), [&](const Toast& t) { return t.text == text; });
    }
};

std::map<std::string, std::uint32_t> once_each(const std::vector<std::string>& records) {
    std::map<std::string, std::uint32_t> out;
    for (const std::string& r : records) out[r] = 1;
    return out;
}

std::map<std::string, std::uint32_t> writing(const App& app) {
    return {app.replies.records_writing.begin(), app.replies.records_writing.end()};
}

// A stop proposed in two groups (absorbed by both) is named once, beside every other stop.
TEST(MapNamedRecords, AMergeOfEveryDuplicateNamesEachStopOnce) {
    NamedRig h;
    StopMergeGroupDto a, b;
    a.keep.id = rid(1);
    a.absorb.resize(1);
    a.absorb[0].id = rid(2);
    b.keep.id = rid(3);
    b.absorb.resize(2);
    b.absorb[0].id = rid(2);
    b.absorb[1].id = rid(4);
    h.app.put(h.app.stop_merge_proposals, std::vector<StopMergeGroupDto>{a, b});
    Task held = h.app.update(MergeStops{});
    ASSERT_FALSE(held.is_none());
    EXPECT_EQ(writing(h.app), once_each({stop_record(1), stop_record(2), stop_record(3), stop_record(4)}));
}

// A tracing names its routes, every link they run over (both roads between two stops) once, and
// the line it traces.
TEST(MapNamedRecords, ATracingNamesItsRoutesAndEachOfTheirLinksOnce) {
    const std::vector<std::string> routes = {route_record(41), route_record(42), route_record(43)};
    const std::vector<std::string> links = {link_record(20), link_record(21), link_record(22), link_record(23),
                                            link_record(24)};
    struct Case {
        const char* name;
        std::function<void(NamedRig&)> open;
        Message press;
        std::vector<std::string> named;
    };
    std::vector<std::string> whole_line = routes;
    whole_line.insert(whole_line.end(), links.begin(), links.end());
    whole_line.push_back(line_record(30));
    const Case cases[] = {
        {"the line's routes", [](NamedRig& h) { h.send(SelectLine{rid(30)}); }, TraceLineRoutesByRoad{false}, whole_line},
        {"the line by road", [](NamedRig& h) { h.send(SelectLine{rid(30)}); }, RouteByRoad{}, whole_line},
        {"one route",
         [](NamedRig& h) {
             h.send(SelectLine{rid(30)});
             h.send(SelectRoute{rid(41)});
         },
         TraceRouteByRoad{false}, {route_record(41), link_record(20), link_record(21), link_record(22)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NamedRig h;
        c.open(h);
        Task held = h.app.update(Message(c.press));
        ASSERT_FALSE(held.is_none());
        EXPECT_EQ(writing(h.app), once_each(c.named));
    }
}

// "Annuler cette mise en production" pressed while a stop's move is out waits for it (it carries
// every record of the map); its toast names the revision, not the map's first stop.
TEST(MapNamedRecords, AnUndoOfARevisionThatWaitedNamesItsRevision) {
    NamedRig h;
    OfferRevisionDto revision;
    revision.id = rid(5);
    revision.summary = "Offre d'été";
    revision.canUndo = true;
    h.app.put(h.app.network_history, NetworkHistoryDto{{revision}, {}});
    h.server.on("PUT", "/api/stops/" + rid(2).to_string(), Reply::echo(200));
    h.server.on("POST", "/api/revisions/" + rid(5).to_string() + "/undo", Reply::empty(204));
    Task move = h.app.update(MoveStop{rid(2), 3.5, 45.5});
    ASSERT_FALSE(move.is_none());
    const std::size_t from = h.mark();
    h.send(UndoRevision{rid(5)});
    EXPECT_EQ(h.mark(), from) << "the undo waits for the move";
    h.drive(std::move(move));
    EXPECT_TRUE(h.toasted("Révision « Offre d'été » : Mise en production annulée")) << ::testing::PrintToString(h.app.toasts.size());
    EXPECT_FALSE(h.toasted("Arrêt « Arrêt 1 » : Mise en production annulée"));
    EXPECT_TRUE(h.app.replies.waiting.empty());
}

}  // namespace network_map_named_records
}  // namespace melvora::app
