// The gauge analysis of a route ("Analyser le gabarit"): read per route, the one asked last for
// each route shows when that route is chosen, whatever the order the answers land in.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/message/map.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"

namespace melvora::app {
// Named, not anonymous: the unity build puts this file beside others with helpers of the same names.
namespace network_map_route_analysis {

using testing::Reply;

Uuid aid(int n) { return test::numbered_uuid(n, 0x62); }

struct AnalysisRig : test::Harness {
    AnalysisRig() {
        login();
        app.enter_screen(Screen::NetworkMap);
        app.enter(Scope::Network, aid(90));
        app.basemap = Basemap::None;
        NetworkMapDto m;
        m.networkId = aid(90);
        MapLineDto line;
        line.id = aid(30);
        line.code = "L30";
        for (int r : {41, 42}) {
            MapRouteDto route;
            route.id = aid(r);
            route.name = r == 41 ? "Aller" : "Retour";
            line.routes.push_back(route);
        }
        m.lines = {line};
        app.network_map = m;
        send(SelectLine{aid(30)});
    }
    /// The next analysis of `route` answers one risk titled `title`.
    void answers(int route, const std::string& title) {
        RouteAnalysisDto a;
        RouteRiskDto risk;
        risk.title = title;
        a.risks = {risk};
        a.summary = "1 point de vigilance";
        server.on("GET", "/api/routes/" + aid(route).to_string() + "/analyze", Reply::json(200, json::encode(a)));
    }
    /// The analysis asked on `route`, its answer held.
    Message asked(int route, const std::string& title) {
        answers(route, title);
        send(SelectRoute{aid(route)});
        std::vector<Message> reply = held(app.update(AnalyzeRoute{}));
        EXPECT_EQ(reply.size(), 1u);
        return std::move(reply.front());
    }
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (const RouteRiskDto& r : app.read(app.route_risks)) out.push_back(r.title);
        return out;
    }
};

TEST(MapRouteAnalysis, TheAnalysisAskedLastForEachRouteShowsWithItsRoute) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> asks;  ///< route and the risk its answer holds, in the order asked
        std::vector<int> landing;                      ///< the answers, by their place in `asks`, in the order they land
        std::vector<std::pair<int, std::string>> shown;  ///< a route chosen, and the risk then shown
    };
    const Case cases[] = {
        {"another route's answer lands first", {{41, "Pont A"}, {42, "Pont B"}}, {1, 0},
         {{42, "Pont B"}, {41, "Pont A"}, {42, "Pont B"}}},
        {"in the order asked", {{41, "Pont A"}, {42, "Pont B"}}, {0, 1}, {{42, "Pont B"}, {41, "Pont A"}}},
        {"one route asked twice, the later answer first", {{41, "Ancien"}, {42, "Pont B"}, {41, "Nouveau"}}, {2, 0, 1},
         {{41, "Nouveau"}, {42, "Pont B"}, {41, "Nouveau"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisRig h;
        std::vector<Message> replies;
        for (const auto& [route, title] : c.asks) replies.push_back(h.asked(route, title));
        for (int i : c.landing) h.drive(h.app.update(std::move(replies[static_cast<std::size_t>(i)])));
        for (const auto& [route, title] : c.shown) {
            h.send(SelectRoute{aid(route)});
            EXPECT_EQ(h.shown(), std::vector<std::string>{title}) << "route " << route;
        }
    }
}

// An answer for a route not shown says so, naming its route.
TEST(MapRouteAnalysis, AnAnswerForARouteNotShownNamesItsRoute) {
    AnalysisRig h;
    Message a = h.asked(41, "Pont A");
    h.send(SelectRoute{aid(42)});
    h.drive(h.app.update(std::move(a)));
    ASSERT_FALSE(h.app.toasts.empty());
    EXPECT_EQ(h.app.toasts.back().text, "Itinéraire « Aller » : 1 point de vigilance");
    EXPECT_TRUE(h.shown().empty());
}

}  // namespace network_map_route_analysis
}  // namespace melvora::app
