// A reply lands in the context it was asked in: a report or preview of a line, route or link
// answered after the user moved on is drawn nowhere, and what a write's success reloads is
// reloaded whatever the screen became.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/message/confirmation.hpp"
#include "app/message/groups.hpp"
#include "app/tasks/session_tasks.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"

namespace melvora::app {
namespace reply_origin_test {

using testing::Reply;

Uuid oid(int n) { return test::numbered_uuid(n, 0x73); }
std::string oids(int n) { return oid(n).to_string(); }
std::string net_path(int net, const std::string& tail = {}) { return "/api/networks/" + oids(net) + tail; }

std::vector<Message> hold(test::Harness& h, Task t) {
    h.runtime.run(std::move(t));
    std::vector<Message> out;
    for (auto& any : h.runtime.take_finished()) out.push_back(any.take<Message>());
    return out;
}
void land(test::Harness& h, std::vector<Message> replies) {
    for (Message& m : replies) h.drive(h.app.update(std::move(m)));
}

/// Two stops, a link each way, two lines of one route each.
NetworkMapDto two_line_map() {
    NetworkMapDto map;
    map.networkId = oid(1);
    map.name = "Réseau";
    for (int n : {11, 12}) {
        MapStopDto s;
        s.id = oid(n);
        s.code = "S" + std::to_string(n);
        s.name = "Arrêt " + std::to_string(n);
        s.lon = n == 11 ? 3.1 : 3.2;
        s.lat = 45.9;
        map.stops.push_back(s);
    }
    for (int n : {21, 22}) {
        MapLinkDto l;
        l.id = oid(n);
        l.from = oid(n == 21 ? 11 : 12);
        l.to = oid(n == 21 ? 12 : 11);
        l.geometry = n == 21 ? std::vector<double>{3.1, 45.9, 3.2, 45.9} : std::vector<double>{3.2, 45.9, 3.1, 45.9};
        l.length = 7600;
        map.links.push_back(l);
    }
    for (int n : {31, 32}) {
        MapLineDto line;
        line.id = oid(n);
        line.code = "L" + std::to_string(n);
        line.shortName = std::to_string(n);
        line.mode = "Bus";
        MapRouteDto r;
        r.id = oid(n + 10);
        r.name = "Aller";
        r.stopIds = n == 31 ? std::vector<Uuid>{oid(11), oid(12)} : std::vector<Uuid>{oid(12), oid(11)};
        line.routes.push_back(r);
        map.lines.push_back(line);
    }
    return map;
}

std::string networks_list(const std::string& first_name) {
    return R"([{"id":")" + oids(1) + R"(","name":")" + first_name + R"(","lineCount":2,"stopCount":2},{"id":")" + oids(2) +
           R"(","name":"Réseau B","lineCount":1,"stopCount":1}])";
}

/// Logged in on the map of network 1.
struct MapRig : test::LoggedInHarness {
    MapRig() {
        server.on("GET", "/api/networks", Reply::json(200, networks_list("Réseau A")));
        server.on("GET", net_path(1, "/travel-time-rules"),
                  Reply::json(200, R"({"mode":"AverageSpeed","percent":110,"avgSpeed":22,"maxSpeed":50})"));
        server.on("GET", net_path(1, "/map"), Reply::json(200, json::encode(two_line_map())));
        server.on("GET", net_path(2, "/travel-time-rules"),
                  Reply::json(200, R"({"mode":"AverageSpeed","percent":110,"avgSpeed":22,"maxSpeed":50})"));
        NetworkMapDto other = two_line_map();
        other.networkId = oid(2);
        server.on("GET", net_path(2, "/map"), Reply::json(200, json::encode(other)));
        app.enter_screen(Screen::NetworkMap);
        app.enter(Scope::Network, oid(1));
        app.basemap = Basemap::None;
        drive(app.within(task_load_networks(app.api), Within{}));
        drive(app.reload_screen());
        app.toasts.clear();
    }
    /// What the map shows of reports: risks, routing issues and a retouch preview.
    bool shows_a_report() const {
        return !app.read(app.route_risks).empty() || !app.read(app.routing_issues).empty() ||
               app.read(app.retouch_preview).has_value();
    }
};

RoutingReportDto routing_report(bool with_link) {
    RoutingReportDto r;
    r.routed = 1;
    RouteRiskDto risk;
    risk.linkId = oid(21);
    risk.title = "Pont bas";
    r.risks = std::vector<RouteRiskDto>{risk};
    RoutingIssueDto issue;
    issue.linkId = oid(21);
    issue.label = "Tronçon sans route";
    r.issues = std::vector<RoutingIssueDto>{issue};
    if (with_link) r.links.push_back(two_line_map().links[0]);
    return r;
}

/// A report or preview asked on one line, route or link, and the user's next choice.
struct ReportCase {
    const char* name;
    std::function<void(MapRig&)> open;
    Message ask;
    std::function<void(MapRig&)> move_on;
};

std::vector<ReportCase> report_cases() {
    const auto on_line = [](MapRig& h) { h.send(SelectLine{oid(31)}); };
    const auto on_route = [](MapRig& h) {
        h.send(SelectLine{oid(31)});
        h.send(SelectRoute{oid(41)});
    };
    const auto on_link = [](MapRig& h) { h.send(SelectLink{oid(21)}); };
    const auto other_line = [](MapRig& h) { h.send(SelectLine{oid(32)}); };
    const auto other_network = [](MapRig& h) { h.send(SelectNetwork{oid(2)}); };
    return {
        {"gauge analysis, then another line", on_line, AnalyzeRoute{}, other_line},
        {"gauge analysis, then another network", on_line, AnalyzeRoute{}, other_network},
        {"line traced by road, then another line", on_line, TraceLineRoutesByRoad{false}, other_line},
        {"route traced by road, then another line", on_route, TraceRouteByRoad{false}, other_line},
        {"retouch preview, then another link", on_link, AddStreetRetouchPoint{3.15, 45.95},
         [](MapRig& h) { h.send(SelectLink{oid(22)}); }},
        {"retouch preview, then another network", on_link, AddStreetRetouchPoint{3.15, 45.95}, other_network},
    };
}

TEST(ReplyOrigin, AMapReportAnsweredAfterTheUserMovedOnIsShownNowhere) {
    for (const ReportCase& c : report_cases())
        for (const bool moved_on : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (moved_on ? "" : " (stayed)"));
            MapRig h;
            RouteAnalysisDto analysis;
            analysis.risks = routing_report(false).risks.value();
            analysis.summary = "1 risque";
            h.server.on("GET", "/api/routes/" + oids(41) + "/analyze", Reply::json(200, json::encode(analysis)));
            h.server.on("POST", "/api/routes/" + oids(41) + "/route-by-road", Reply::json(200, json::encode(routing_report(false))));
            h.server.on("POST", "/api/links/" + oids(21) + "/route-by-road", Reply::json(200, json::encode(routing_report(true))));
            c.open(h);
            std::vector<Message> reply = hold(h, h.app.update(Message(c.ask)));
            ASSERT_EQ(reply.size(), 1u);
            if (moved_on) c.move_on(h);
            land(h, std::move(reply));
            EXPECT_EQ(h.shows_a_report(), !moved_on);
        }
}

/// A write that changes what is in production, asked on network 1 (a draft).
struct NetworkWriteCase {
    const char* name;
    Message ask;
    std::string method, path;
    Reply accepted;
};

TEST(ReplyOrigin, AnAdoptionAnsweredAfterAnotherNetworkWasChosenStillReloadsTheNetworkList) {
    const std::vector<NetworkWriteCase> cases = {
        {"put in production", ApplyDraft{false}, "POST", net_path(1, "/apply"),
         Reply::json(200, R"({"added":1,"removed":0,"changed":0})")},
        {"adopted at a date", AdoptAtDate{}, "POST", net_path(1, "/adoption"),
         Reply::json(200, R"({"variant":"Été","from":"2026-03-05"})")},
        {"adoption cancelled", CancelAdoption{}, "DELETE", net_path(1, "/adoption"), Reply::empty(204)},
        {"revision undone", UndoRevision{oid(5)}, "POST", "/api/revisions/" + oids(5) + "/undo", Reply::empty(204)},
    };
    for (const NetworkWriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        MapRig h;
        h.server.on(c.method, c.path, c.accepted);
        std::vector<Message> reply = hold(h, h.app.update(Message(c.ask)));
        ASSERT_EQ(reply.size(), 1u);
        h.send(SelectNetwork{oid(2)});
        h.server.on("GET", "/api/networks", Reply::json(200, networks_list("Réseau A (adoption programmée)")));
        land(h, std::move(reply));
        EXPECT_TRUE(!h.app.networks.empty() && h.app.networks[0].name == "Réseau A (adoption programmée)");
        EXPECT_EQ(h.toasts_of({ToastKind::Success}).size(), 1u);
    }
}

// A month whose load fails shows no statement of another month, and no order of it is fetched.
TEST(ReplyOrigin, AMonthWhoseLoadFailsShowsNoOtherMonthsStatement) {
    test::LoggedInHarness h;
    h.app.enter_screen(Screen::Subcontracting);
    h.app.enter_month(2026, 3);
    h.server.on("GET", "/api/subcontractors", Reply::json(200, R"([{"id":")" + oids(7) + R"(","name":"Autocars Lemoine","active":true}])"));
    h.server.on("GET", "/api/subcontracting",
                Reply::json(200, R"({"year":2026,"month":3,"totals":[{"subcontractorId":")" + oids(7) +
                                     R"(","subcontractor":"Autocars Lemoine","services":4,"amount":800,"margin":40}]})"));
    h.drive(h.app.reload_screen());
    ASSERT_EQ(h.app.read(h.app.subcontracting_statement).totals.size(), 1u);
    h.server.on("GET", "/api/subcontractors", Reply::json(500, R"({"detail":"panne"})"));
    h.app.enter_month(2026, 4);
    h.drive(h.app.reload_screen());
    EXPECT_TRUE(h.app.read(h.app.subcontracting_statement).totals.empty());
    const std::size_t from = h.mark();
    h.send(DownloadSubcontractingOrder{oid(7)});
    EXPECT_TRUE(h.targets(from).empty()) << h.targets(from).front();
}

// The month's statement stays while nothing read replaces it: "Réguliers" reading the partners
// alone, or the statement's own read refused.
TEST(ReplyOrigin, TheStatementStaysUntilAStatementReplacesIt) {
    for (const bool partners_alone : {true, false}) {
        SCOPED_TRACE(partners_alone ? "Réguliers reads the partners" : "the statement's read refused");
        test::LoggedInHarness h;
        h.app.enter_screen(Screen::Subcontracting);
        h.app.enter_month(2026, 3);
        h.server.on("GET", "/api/subcontractors", Reply::json(200, R"([{"id":")" + oids(7) + R"(","name":"Autocars Lemoine","active":true}])"));
        h.server.on("GET", "/api/subcontracting",
                    Reply::json(200, R"({"year":2026,"month":3,"totals":[{"subcontractorId":")" + oids(7) +
                                         R"(","subcontractor":"Autocars Lemoine","services":4,"amount":800,"margin":40}]})"));
        h.drive(h.app.reload_screen());
        ASSERT_EQ(h.app.read(h.app.subcontracting_statement).totals.size(), 1u);
        if (partners_alone) {
            h.app.enter_screen(Screen::RegularServices);
        } else {
            h.server.on("GET", "/api/subcontracting", Reply::json(500, R"({"detail":"panne"})"));
        }
        h.drive(h.app.reload_screen());
        EXPECT_EQ(h.app.read(h.app.subcontracting_statement).totals.size(), 1u);
    }
}

// "Supprimer ce réseau ?" deletes the network it was asked for, and closes once the list no
// longer holds it.
TEST(ReplyOrigin, TheNetworkDeletionIsForTheNetworkItWasAskedFor) {
    MapRig h;
    h.send(Message{confirm_delete("Supprimer ce réseau ?", "…", Message{DeleteNetwork{oid(1)}})});
    ASSERT_TRUE(h.app.pending_confirmation);
    // Another user deleted network 1: the list now holds network 2 only, which gets picked.
    h.server.on("GET", "/api/networks", Reply::json(200, R"([{"id":")" + oids(2) + R"(","name":"Réseau B","lineCount":1}])"));
    h.drive(h.app.within(task_load_networks(h.app.api), Within{}));
    EXPECT_EQ(h.app.selected_network, oid(2));
    EXPECT_FALSE(h.app.pending_confirmation);
    const std::size_t from = h.mark();
    h.send(ConfirmAccepted{});
    EXPECT_TRUE(h.writes(from).empty());
    // A deletion asked for one network never reaches another.
    h.server.on("DELETE", net_path(1), Reply::empty(204));
    h.send(DeleteNetwork{oid(1)});
    const auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, net_path(1));
    EXPECT_EQ(h.app.selected_network, oid(2));
}

}  // namespace reply_origin_test
}  // namespace melvora::app
