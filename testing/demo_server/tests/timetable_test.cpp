// The demo server's timetable routes as the graph screen uses them.

#include <algorithm>

#include "api/endpoints/network.hpp"
#include "api/endpoints/offer.hpp"
#include "demo_support.hpp"
#include "json/codec.hpp"
#include "text/format.hpp"
#include "text/service_calendar.hpp"

namespace {

using namespace melvora;
using demo_test::Demo;

struct Terminus {
    std::int32_t first = 0;
    std::int32_t last = 0;
    static constexpr std::string_view json_name = "Terminus";
    template <class S = Terminus>
    static constexpr auto json_fields() {
        return json::Fields{json::field("first", &S::first), json::field("last", &S::last)};
    }
};

TEST(DemoTimetable, PartialTerminusKeepsTheStopsBetweenFirstAndLast) {
    Demo demo;
    auto& c = *demo.client;
    const auto networks = api::get_json<std::vector<NetworkSummaryDto>>(c, "api/networks");
    ASSERT_TRUE(networks && !networks->empty());
    c.set_network(networks->front().id);
    const auto map = api::api_get_network_map(c, networks->front().id);
    ASSERT_TRUE(map);
    const auto graph = api::api_get_line_graph(c, map->lines.front().id, std::nullopt);
    ASSERT_TRUE(graph && !graph->trips.empty());
    const GraphTripDto& trip = graph->trips.front();
    ASSERT_GE(trip.departures.size(), 4u);
    const auto cut = api::put_json<GraphTripDto>(c, "api/trips/" + trip.id.to_string() + "/terminus", Terminus{1, 2});
    ASSERT_TRUE(cut) << cut.error().message;
    EXPECT_EQ(cut->departures, (std::vector<std::int32_t>{trip.departures[1], trip.departures[2]}));
    const auto refused = api::put_json<GraphTripDto>(c, "api/trips/" + trip.id.to_string() + "/terminus",
                                                     json::Value(json::Value::Object{}));
    EXPECT_FALSE(refused);
}

TEST(DemoTimetable, AuditFollowsAddedAndRemovedDates) {
    Demo demo;
    auto& c = *demo.client;
    const auto networks = api::get_json<std::vector<NetworkSummaryDto>>(c, "api/networks");
    ASSERT_TRUE(networks && !networks->empty());
    const Uuid net = networks->front().id;
    c.set_network(net);
    const Date today = today_local();
    const std::int32_t school_year = text::school_year_of(today);
    OfferAuditInput in{Date{school_year, 9, 1}, Date{school_year + 1, 8, 31}, std::nullopt, true};
    const auto report = api::api_audit_network(c, net, in);
    ASSERT_TRUE(report);
    const Date christmas{school_year, 12, 25};
    const auto day = std::find_if(report->coverage.begin(), report->coverage.end(),
                                  [&](const CalendarCoverageDayDto& d) { return d.date == christmas; });
    ASSERT_NE(day, report->coverage.end());
    EXPECT_TRUE(day->isHoliday);
    // On a public holiday the Sunday regime runs, the weekday one does not (the Saturday one does
    // on a Saturday).
    EXPECT_EQ(day->activePatternCount, text::weekday_index(christmas) == 5 ? 2 : 1);
    EXPECT_FALSE(report->monthlyCounts.empty());
    EXPECT_EQ(demo.server.unknown_route_count(), 0u);

    TimetableImportInput body;
    body.lineShortName = "L7";
    body.csv = "Gare;07:00\n";
    const auto imported = api::api_import_timetable(c, net, body);
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->line, "L7");
}

}  // namespace
