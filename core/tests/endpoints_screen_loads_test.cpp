// Screen loads with a reply record of their own, against the fake server: the request each sends
// and how its reply is read.

#include <gtest/gtest.h>

#include "api/endpoints/network.hpp"
#include "api/endpoints/screen_loads.hpp"
#include "endpoints_support.hpp"

using namespace melvora;
using namespace melvora::api;
using namespace ep;

TEST(EndpointsScreenLoads, RequestsAndTheirReplies) {
    run_calls({
        {"network map",
         [](const ApiClient& c) {
             auto r = api_get_network_map(c, uuid(kIdA));
             ASSERT_TRUE(r) << outcome(r);
             EXPECT_EQ(r->name, "Réseau");
             EXPECT_EQ(r->lines.size(), 1u);
         },
         "GET", "api/networks/" + std::string(kIdA) + "/map", std::nullopt,
         Reply::json(200, R"([")" + std::string(kIdA) + R"(", "Réseau", [], [], [{}]])")},
        {"alerts",
         [](const ApiClient& c) {
             auto r = api_list_alerts(c, 60);
             ASSERT_TRUE(r) << outcome(r);
             ASSERT_EQ(r->size(), 2u);
             EXPECT_EQ((*r)[1].daysLeft, -4);
             EXPECT_FALSE((*r)[0].due);
         },
         "GET", "api/alerts?days=60", std::nullopt,
         Reply::json(200, R"([{"item":"CT","due":null},{"item":"CT","daysLeft":-4}] )")},
        {"driver messages",
         [](const ApiClient& c) {
             auto r = api_list_driver_messages(c);
             ASSERT_TRUE(r) << outcome(r);
             ASSERT_EQ(r->size(), 1u);
             EXPECT_EQ((*r)[0].readBy.size(), 2u);
         },
         "GET", "api/messages", std::nullopt, Reply::json(200, R"([{"recipients":3,"readBy":["A","B"]}])")},
        {"unproduced report",
         [](const ApiClient& c) {
             auto r = api_get_unproduced_report(c, date(2026, 2, 1), date(2026, 3, 3));
             ASSERT_TRUE(r) << outcome(r);
             EXPECT_EQ(r->totalCount, 5);
             EXPECT_EQ(r->items.size(), 1u);
         },
         "GET", "api/planning/unproduced?from=2026-02-01&to=2026-03-03", std::nullopt,
         Reply::json(200, R"({"totalCount":5,"items":[{}]})")},
        {"subcontracting",
         [](const ApiClient& c) {
             auto r = api_get_subcontracting(c, 2026, 3);
             ASSERT_TRUE(r) << outcome(r);
             EXPECT_EQ(r->month, 2);  // the server's own month, passed on
         },
         "GET", "api/subcontracting?year=2026&month=3", std::nullopt, Reply::json(200, R"({"year":2026,"month":2})")},
        {"vehicle checks",
         [](const ApiClient& c) {
             auto r = api_list_vehicle_checks(c, date(2025, 1, 30), date(2025, 3, 1), false);
             ASSERT_TRUE(r) << outcome(r);
             EXPECT_EQ(r->size(), 0u);
         },
         "GET", "api/vehicle-checks?from=2025-01-30&to=2025-03-01&defects=false", std::nullopt, Reply::json(200, "[]")},
        {"vehicle checks with defects",
         [](const ApiClient& c) { (void)api_list_vehicle_checks(c, date(2025, 1, 30), date(2025, 3, 1), true); }, "GET",
         "api/vehicle-checks?from=2025-01-30&to=2025-03-01&defects=true", std::nullopt, Reply::json(200, "[]")},
    });
}

TEST(EndpointsScreenLoads, RefusedRepliesAreBadJson) {
    auto alerts = [](const ApiClient& c) { return outcome(api_list_alerts(c, 60)); };
    auto checks = [](const ApiClient& c) {
        return outcome(api_list_vehicle_checks(c, date(2025, 1, 30), date(2025, 3, 1), false));
    };
    auto report = [](const ApiClient& c) { return outcome(api_get_unproduced_report(c, date(2026, 3, 1), date(2026, 3, 31))); };
    auto statement = [](const ApiClient& c) { return outcome(api_get_subcontracting(c, 2026, 3)); };
    auto map = [](const ApiClient& c) { return outcome(api_get_network_map(c, uuid(kIdA))); };
    run_outcomes({
        {"blank map", map, Reply::json(200, "\t"), bad_json("invalid type: null, expected struct NetworkMapDto at line 1 column 4")},
        {"map name null", map, Reply::json(200, R"({"name":null})"),
         bad_json("invalid type: null, expected a string at line 1 column 12")},
        {"map stops twice", map, Reply::json(200, R"({"stops":[],"stops":[]})"), bad_json("duplicate field `stops` at line 1 column 19")},
        {"blank list", alerts, Reply::json(200, " \n"), bad_json("invalid type: null, expected a sequence at line 1 column 4")},
        {"object holding the list", alerts, Reply::json(200, R"({"items":[]})"),
         bad_json("invalid type: map, expected a sequence at line 1 column 0")},
        {"bad element", alerts, Reply::json(200, R"([{},{"daysLeft":1.5}])"),
         bad_json("invalid type: floating point `1.5`, expected i32 at line 1 column 19")},
        {"null vehicle", checks, Reply::json(200, R"([{"vehicle":null}])"),
         bad_json("invalid type: null, expected a string at line 1 column 16")},
        {"blank report", report, Reply::json(200, ""),
         bad_json("invalid type: null, expected struct UnproducedReportDto at line 1 column 4")},
        {"statement as a list of totals", statement, Reply::json(200, "[[{}]]"),
         bad_json("invalid type: sequence, expected i32 at line 1 column 1")},
        {"refused status", statement, Reply::json(500, R"({"detail":"Base indisponible"})"), server_error("Base indisponible")},
    });
}
