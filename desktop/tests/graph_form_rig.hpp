/*
 * Builds a logged-in app that shows one line's graph, answered by the fake server, for tests of
 * the graph screen's forms. The constructor moves the app to the network, the line, the screen and
 * the day, fills graph, then loads it through a reload like any other. A test may change graph
 * afterwards, but the app sees the change only after serve() has encoded it again and a reload has
 * fetched it.
 */
#pragma once
// The graph screen's record forms under test: one line's graph with two trips and two regimes.

#include <string>
#include <vector>

#include "app/message/graph.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"
#include "test_ids.hpp"

namespace melvora::app::test {

/// Logged in on the graph of one line: trips A1 and A2, regimes R70 and R71.
struct GraphFormRig : LoggedInHarness {
    static Uuid id(int n) { return numbered_uuid(n, 0x40); }
    TimeDistanceGraphDto graph;
    GraphFormRig() {
        app.enter(Scope::Network, id(90));
        app.enter(Scope::GraphLine, id(91));
        app.enter_screen(Screen::Graph);
        app.enter_day(Date{2027, 3, 15});
        graph.line.id = id(91);
        graph.routes.resize(1);
        graph.routes[0].axisIndexes = {0, 1};
        graph.stops.resize(2);
        for (int n = 1; n <= 2; ++n) {
            GraphTripDto t;
            t.id = id(n);
            t.code = "A" + std::to_string(n);
            // Seconds since midnight at the two stops: A1 leaves at 25200 and 26100 (07:00 and
            // 07:15), A2 one hour later.
            t.departures = {3600 * (6 + n), 3600 * (6 + n) + 900};
            t.arrivals = t.departures;
            // Both trips run under regime 70, which leaves 71 without a trip.
            t.servicePatternId = id(70);
            graph.trips.push_back(t);
        }
        std::vector<ServicePatternDto> regimes;
        for (int n : {70, 71}) {
            ServicePatternDto p;
            p.id = id(n);
            p.code = "R" + std::to_string(n);
            p.weekdays = "MondayToFriday";
            p.startDate = Date{2026, 9, 1};
            p.endDate = Date{2027, 7, 4};
            p.removedDates = std::vector<Date>{Date{2026, 11, 11}};
            p.weekParity = "All";
            p.kind = "Regular";
            regimes.push_back(p);
        }
        graph.patterns = regimes;
        server.on("GET", "/api/networks/" + id(90).to_string() + "/lines", testing::Reply::json(200, "[]"));
        serve();
        drive(app.reload_screen());
        // Toasts from the setup are dropped, so outcomes() and errors() start empty.
        app.toasts.clear();
    }
    void serve() { server.on("GET", "/api/lines/" + id(91).to_string() + "/graph", testing::Reply::json(200, json::encode(graph))); }
    std::vector<std::string> outcomes() const {
        std::vector<std::string> out;
        for (const Toast& t : app.toasts)
            if (t.kind == ToastKind::Success || t.kind == ToastKind::Error) out.push_back(t.text);
        return out;
    }
    std::vector<Toast> errors() const { return toasts_of({ToastKind::Error}); }
};

}  // namespace melvora::app::test
