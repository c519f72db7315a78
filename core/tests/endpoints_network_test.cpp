// Network editor endpoints against the fake server: lists, stop and route saves, road routing,
// link geometry and travel times; the routing and adoption reports and the travel-time rules.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "api/endpoints/network.hpp"
#include "api/endpoints/paths.hpp"
#include "endpoints_support.hpp"

using namespace melvora;
using namespace melvora::api;
using namespace ep;

namespace {

const std::string kEndpointsNetworkA(kIdA), kEndpointsNetworkB(kIdB), kNet(kNetwork);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(EndpointsNetwork, NetworkAndLineLists) {
    run_calls({
        {"networks", [](const ApiClient& c) {
             auto r = api_list_networks(c);
             // A failed ASSERT leaves just this lambda, before r is dereferenced without a value,
             // and outcome(r) puts the error text in the log. The same guard opens the other
             // lambdas that read fields of a result.
             ASSERT_TRUE(r) << outcome(r);
             ASSERT_EQ(r->size(), 2u);
             EXPECT_EQ((*r)[0].id, uuid(kIdA));
             EXPECT_EQ((*r)[1].id, uuid(kIdA));  // duplicates stay
         },
         "GET", "api/networks", std::nullopt, Reply::json(200, " [{\"id\":\"" + kEndpointsNetworkA + "\"},{\"id\":\"" + kEndpointsNetworkA + "\"}]\n")},
        {"lines, id written in lower case", [](const ApiClient& c) {
             // The id is given in upper case and the expected path has it in lower case: it is
             // held as a value and written in one form, so the caller's spelling does not reach
             // the URL.
             auto r = api_list_lines(c, uuid("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE"));
             ASSERT_TRUE(r) << outcome(r);
             ASSERT_EQ(r->size(), 1u);
             EXPECT_EQ((*r)[0].code, "L1");
         },
         "GET", "api/networks/aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee/lines", std::nullopt,
         Reply::json(200, R"([{"code":"L1","shortName":"1"}])")},
    });
}

// The expected texts include the parser's position. An empty body, or one with nothing but a form
// feed, is read as the word null, hence column 4. After a value the form feed does not count as
// whitespace, so it fails at column 3 behind the two characters of []. In [{},{"id":5},{}] the 5
// is the eleventh character, and that one bad element fails the whole list.
TEST(EndpointsNetwork, ListFailures) {
    auto networks = [](const ApiClient& c) { return outcome(api_list_networks(c)); };
    // A wrong container is reported before it is entered, so an object in place of the array gives
    // column 0, while a wrong scalar is reported at its last character. For the 404 the detail
    // from the body becomes the message.
    run_outcomes({
        {"empty array", networks, Reply::json(200, "[]"), "ok"},
        {"empty body", networks, Reply::empty(200),
         bad_json("invalid type: null, expected a sequence at line 1 column 4")},
        {"form feed only", networks, Reply::json(200, "\f"),
         bad_json("invalid type: null, expected a sequence at line 1 column 4")},
        {"one object", networks, Reply::json(200, "{}"),
         bad_json("invalid type: map, expected a sequence at line 1 column 0")},
        {"form feed after the array", networks, Reply::json(200, "[]\f"),
         bad_json("trailing characters at line 1 column 3")},
        {"trailing comma", networks, Reply::json(200, "[{},]"), bad_json("trailing comma at line 1 column 5")},
        {"bad second element", networks, Reply::json(200, R"([{},{"id":5},{}])"),
         bad_json("invalid type: integer `5`, expected a formatted UUID string at line 1 column 11")},
        {"refused", networks, Reply::json(404, R"({"detail":"Réseau inconnu"})"), server_error("Réseau inconnu")},
    });
}

// Creating a stop decodes the reply into the saved stop, id included. Updating a stop or saving a
// route ignores the reply body, so a 204, a 200 with text that is not JSON and an empty 201 all
// count as success.
TEST(EndpointsNetwork, StopAndRouteSaves) {
    StopInput stop;
    stop.code = "ARR-01";
    stop.name = "Gare";
    // One body serves create and update. The unset lon, lat and placeId are written as explicit
    // nulls, not left out, and kind falls back to 0.
    const std::string stop_body = R"({"code":"ARR-01","name":"Gare","kind":0,"lon":null,"lat":null,"placeId":null})";
    // With just a name set, the defaults show: code is sent as null, direction and kind as 0, and
    // the missing stops as an empty array, not null.
    RouteInput bare;
    bare.name = "Aller";
    RouteInput full;
    full.code = "R1";
    full.name = "Retour \"nord\"";
    full.direction = -1;
    full.kind = -2;
    full.stopIds = {uuid(kIdA), uuid(kIdB)};
    run_calls({
        {"create stop", [&](const ApiClient& c) {
             auto r = api_create_stop(c, uuid(kNetwork), stop);
             ASSERT_TRUE(r) << outcome(r);
             EXPECT_EQ(r->id, uuid(kIdA));
             EXPECT_EQ(r->name, "Gare");
         },
         "POST", "api/networks/" + kNet + "/stops", stop_body,
         Reply::json(201, R"({"id":")" + kEndpointsNetworkA + R"(","code":"ARR-01","name":"Gare"})")},
        {"update stop, 204", [&](const ApiClient& c) { EXPECT_EQ(outcome(api_update_stop(c, uuid(kIdA), stop)), "ok"); },
         "PUT", "api/stops/" + kEndpointsNetworkA, stop_body, Reply::empty(204)},
        {"update route without code or stops", [&](const ApiClient& c) {
             EXPECT_EQ(outcome(api_update_route(c, uuid(kIdB), bare)), "ok");
         },
         "PUT", "api/routes/" + kEndpointsNetworkB, R"({"code":null,"name":"Aller","direction":0,"kind":0,"stopIds":[]})",
         Reply::text(200, "not json")},
        {"create route on a line", [&](const ApiClient& c) {
             // api_save_route takes the path and the method from its caller, so the two must be
             // paired correctly: the routes path of a line goes with POST. api_update_route needs
             // just the route id.
             EXPECT_EQ(outcome(api_save_route(c, line_routes_path(uuid(kIdA)), "POST", full)), "ok");
         },
         "POST", "api/lines/" + kEndpointsNetworkA + "/routes",
         R"({"code":"R1","name":"Retour \"nord\"","direction":-1,"kind":-2,"stopIds":[")" + kEndpointsNetworkA + R"(",")" + kEndpointsNetworkB + R"("]})",
         Reply::empty(201)},
    });
}

// A success status is not enough for api_create_stop: an empty 200 body is read as null and
// refused, while api_update_stop accepts the same reply. In the 409 row the server's title does
// not reach the user; as the body has no detail, a fixed sentence is used. The leading number is
// the value of the ApiError entry.
TEST(EndpointsNetwork, StopCreationNeedsTheStopBack) {
    StopInput stop;
    run_outcomes({
        {"empty body", [&](const ApiClient& c) { return outcome(api_create_stop(c, uuid(kNetwork), stop)); },
         Reply::empty(200), bad_json("invalid type: null, expected struct MapStopDto at line 1 column 4")},
        {"update ignores the body", [&](const ApiClient& c) { return outcome(api_update_stop(c, uuid(kIdA), stop)); },
         Reply::empty(200), "ok"},
        {"refused", [&](const ApiClient& c) { return outcome(api_update_stop(c, uuid(kIdA), stop)); },
         Reply::json(409, R"({"title":"Fiche modifiée"})"),
         std::to_string(int(ApiError::EditConflict)) + " Conflit de modification : Cette fiche a été modifiée ailleurs."},
    });
}

// Routing a link posts the via numbers as an array, [] if there are none, and leaves preview out
// of the query when it is false. Routing a route sends no body and writes overwrite whether true
// or false. In both, an empty gauge gives the same request as an unset one.
TEST(EndpointsNetwork, RoadRoutingRequests) {
    const std::string report = R"({"routed":2,"failed":1,"links":[{"id":")" + kEndpointsNetworkA + R"("}],"message":"2 tronçons","issues":[]})";
    // The returned lambda copies its captures with [=], because the parameters of this factory are
    // gone by the time the table runs it. Capturing them by reference would leave them dangling.
    auto link = [](std::optional<std::string> gauge, std::vector<double> vias, bool preview) {
        return [=](const ApiClient& c) {
            auto r = api_route_link_by_road(c, uuid(kIdA), gauge, vias, preview);
            ASSERT_TRUE(r) << outcome(r);
        };
    };
    auto route = [](bool overwrite, std::optional<std::string> gauge) {
        return [=](const ApiClient& c) {
            auto r = api_route_by_road(c, uuid(kIdB), overwrite, gauge);
            ASSERT_TRUE(r) << outcome(r);
        };
    };
    const std::string l = "api/links/" + kEndpointsNetworkA + "/route-by-road";
    const std::string rt = "api/routes/" + kEndpointsNetworkB + "/route-by-road?overwrite=";
    // Gauges are percent-encoded from their UTF-8 bytes: a space gives %20, a slash %2F, é its two
    // bytes %C3%A9, and ~ stays as it is. In the via array NaN, which JSON cannot express, becomes
    // null in its own place, so the numbers after it keep their positions.
    run_calls({
        {"link, no options", link(std::nullopt, {}, false), "POST", l, "[]", Reply::json(200, report)},
        {"link, empty gauge", link("", {}, false), "POST", l, "[]", Reply::json(200, report)},
        {"link, gauge with a space", link("12 m", {}, false), "POST", l + "?gauge=12%20m", "[]", Reply::json(200, report)},
        {"link, preview only", link(std::nullopt, {}, true), "POST", l + "?preview=true", "[]", Reply::json(200, report)},
        {"link, preview and gauge", link("12 m", {2.35, 48.85, kNaN, 1.0}, true), "POST",
         l + "?preview=true&gauge=12%20m", "[2.35,48.85,null,1.0]", Reply::json(200, report)},
        {"link, accented gauge", link("gabarit/é~", {}, false), "POST", l + "?gauge=gabarit%2F%C3%A9~", "[]",
         Reply::json(200, report)},
        {"route, no gauge", route(false, std::nullopt), "POST", rt + "false", std::nullopt, Reply::json(200, report)},
        {"route, empty gauge", route(true, ""), "POST", rt + "true", std::nullopt, Reply::json(200, report)},
        {"route, gauge", route(true, "Standard"), "POST", rt + "true&gauge=Standard", std::nullopt,
         Reply::json(200, report)},
    });
}

// A present empty message stays an empty string, while a null engine and the absent risks both
// become nullopt. Readers of the report can therefore tell empty text from no text, but not null
// from a missing field.
TEST(EndpointsNetwork, RoutingReportDecoded) {
    Session s;
    s.server.enqueue(Reply::json(200, R"({"routed":2,"failed":1,"links":[{"id":")" + kEndpointsNetworkA +
                                          R"(","geometry":[1.5,2]}],"message":"","engine":null,"kept":-1,)"
                                          R"("issues":[{"linkId":")" + kEndpointsNetworkB + R"(","label":"A-B","failed":true}],"gauge":"12 m"})"));
    auto r = api_route_by_road(*s.client, uuid(kIdB), false, std::nullopt);
    ASSERT_TRUE(r) << outcome(r);
    EXPECT_EQ(r->routed, 2);
    EXPECT_EQ(r->failed, 1);
    ASSERT_EQ(r->links.size(), 1u);
    EXPECT_EQ(r->links[0].geometry, (std::vector<double>{1.5, 2.0}));
    EXPECT_EQ(r->message, std::optional<std::string>(""));
    EXPECT_EQ(r->engine, std::nullopt);
    EXPECT_EQ(r->kept, -1);
    ASSERT_TRUE(r->issues);
    ASSERT_EQ(r->issues->size(), 1u);
    EXPECT_TRUE((*r->issues)[0].failed);
    EXPECT_EQ(r->risks, std::nullopt);
    EXPECT_EQ(r->gauge, std::optional<std::string>("12 m"));
}

// Missing fields take defaults and unknown ones are skipped, however nested. Null passes for
// issues, risks, message and from, but not for links, variant or lost. Integers refuse a decimal
// point or an exponent, so 3e0 fails and is reported as 3.0. A repeated field fails even when both
// values are equal, as dayChanges shows.
TEST(EndpointsNetwork, RoutingAndAdoptionReportReading) {
    auto rr = &failure_of<RoutingReportDto>;
    auto ad = &failure_of<AdoptionReportDto>;
    // In {"kept":1,"kept":2} the second key closes at column 16, so a duplicate is caught before
    // its value is read. A report may also come as an array with its fields in a fixed order:
    // RoutingReportDto takes nine entries and AdoptionReportDto eight. One entry more counts as
    // trailing characters, at columns 32 and 29 here.
    run_reads({
        {rr, "{}", "ok"},
        {rr, R"({"issues":null,"risks":null,"message":null})", "ok"},
        {rr, R"({"links":null})", "invalid type: null, expected a sequence at line 1 column 13"},
        {rr, R"({"routed":3.0})", "invalid type: floating point `3.0`, expected i32 at line 1 column 13"},
        {rr, R"({"routed":3e0})", "invalid type: floating point `3.0`, expected i32 at line 1 column 13"},
        {rr, R"({"routed":"3"})", "invalid type: string \"3\", expected i32 at line 1 column 13"},
        {rr, R"({"kept":1,"kept":2})", "duplicate field `kept` at line 1 column 16"},
        {rr, R"({"other":{"a":[1,{}]},"routed":-4})", "ok"},
        {rr, R"([1,2,[],"m","osrm",0,[],[],"g"])", "ok"},
        {rr, R"([1,2,[],"m","osrm",0,[],[],"g",0])", "trailing characters at line 1 column 32"},
        {rr, R"({"routed":1,"message":"ok","links":[{"id":"x"}]})",
         "UUID parsing failed: invalid character: found `x` at 1 at line 1 column 45"},
        {rr, "", "invalid type: null, expected struct RoutingReportDto at line 1 column 4"},
        {ad, "{}", "ok"},
        {ad, R"({"variant":null})", "invalid type: null, expected a string at line 1 column 15"},
        {ad, R"({"lost":null})", "invalid type: null, expected a sequence at line 1 column 12"},
        {ad, R"({"lost":["a",1]})", "invalid type: integer `1`, expected a string at line 1 column 14"},
        {ad, R"({"applied":1})", "invalid type: integer `1`, expected a boolean at line 1 column 12"},
        {ad, R"({"applied":"true"})", "invalid type: string \"true\", expected a boolean at line 1 column 17"},
        {ad, R"({"from":null})", "ok"},
        {ad, R"({"from":"01/06/2025"})", "input contains invalid characters at line 1 column 20"},
        {ad, R"({"dayChanges":2.0})", "invalid type: floating point `2.0`, expected i32 at line 1 column 17"},
        {ad, R"({"dayChanges":1,"dayChanges":1})", "duplicate field `dayChanges` at line 1 column 28"},
        {ad, R"(["Prod","Été","2025-06-01"])", "ok"},
        {ad, R"(["a","b",null,1,2,3,[],true,0])", "trailing characters at line 1 column 29"},
    });
    // Comparing the array form with the named form pins the position of the fields. The three
    // integers differ (4, 28, 3), so swapping rosters, cells or dayChanges in the array order
    // would break the equality.
    auto full = decoded<AdoptionReportDto>(R"(["Prod","Été","2025-06-01",4,28,3,["Roulement R2"],true])");
    EXPECT_EQ(full, decoded<AdoptionReportDto>(R"({"reference":"Prod","variant":"Été","from":"2025-06-01","rosters":4,)"
                                               R"("cells":28,"dayChanges":3,"lost":["Roulement R2"],"applied":true})"));
    EXPECT_EQ(full.from, date(2025, 6, 1));
    auto three = decoded<AdoptionReportDto>(R"(["Prod","Été",null])");
    EXPECT_EQ(three.variant, "Été");
    EXPECT_EQ(three.rosters, 0);
    EXPECT_FALSE(three.applied);
}

// How an unset value is sent depends on the field: manualLength and seconds are written as null,
// whereas vias and modeSpeedsKmh are left out. An empty vias or modeSpeedsKmh is sent as [] or {},
// so the server can tell empty from unset.
TEST(EndpointsNetwork, LinkGeometryAndTravelTimes) {
    LinkGeometryInput bare;
    bare.geometry = {2.35, 48.85, kNaN, 48.9};
    LinkGeometryInput full;
    full.geometry = {1.0};
    full.manualLength = 1250.5;
    full.vias = std::vector<double>{};
    TravelTimeRulesDto rules;
    rules.mode = "AverageSpeed";
    rules.percentOfMapTime = 110;
    rules.averageSpeedKmh = 22.5;
    // Infinity has no JSON form either, so this limit is expected as null, like the NaN in the
    // geometry above.
    rules.maxSpeedKmh = std::numeric_limits<double>::infinity();
    TravelTimeRulesDto with_map = rules;
    with_map.modeSpeedsKmh = std::map<std::string, double>{};
    TravelTimeRulesDto with_speeds = rules;
    // std::map sorts its keys, so Bus is written before Tram although Tram is listed first.
    with_speeds.modeSpeedsKmh = std::map<std::string, double>{{"Tram", 18.0}, {"Bus", 20.5}};
    const std::string link_reply = R"({"id":")" + kEndpointsNetworkA + R"(","travelTime":95.0})";
    auto geometry = [](LinkGeometryInput g) {
        return [=](const ApiClient& c) {
            auto r = api_save_link_geometry(c, uuid(kIdA), g);
            ASSERT_TRUE(r) << outcome(r);
            EXPECT_EQ(r->travelTime, 95.0);
        };
    };
    auto travel = [](std::optional<double> s) {
        return [=](const ApiClient& c) {
            auto r = api_set_link_travel_time(c, uuid(kIdA), s);
            ASSERT_TRUE(r) << outcome(r);
            EXPECT_EQ(r->id, uuid(kIdA));
        };
    };
    auto save_rules = [](TravelTimeRulesDto sent) {
        return [=](const ApiClient& c) {
            auto r = api_save_travel_time_rules(c, uuid(kNetwork), sent);
            ASSERT_TRUE(r) << outcome(r);
            EXPECT_EQ(r->mode, "PercentOfMapTime");
            EXPECT_EQ(r->averageSpeedKmh, 22.0);
        };
    };
    // The reply disagrees with the rules sent, PercentOfMapTime against AverageSpeed and 22
    // against 22.5, so the checks pass only if the result is taken from the server's answer.
    const std::string rules_reply = R"({"mode":"PercentOfMapTime","averageSpeedKmh":22,"modeSpeedsKmh":null})";
    const std::string rules_path = "api/networks/" + kNet + "/travel-time-rules";
    run_calls({
        {"geometry without length or vias", geometry(bare), "PUT", "api/links/" + kEndpointsNetworkA + "/geometry",
         R"({"geometry":[2.35,48.85,null,48.9],"manualLength":null})", Reply::json(200, link_reply)},
        {"geometry with length and empty vias", geometry(full), "PUT", "api/links/" + kEndpointsNetworkA + "/geometry",
         R"({"geometry":[1.0],"manualLength":1250.5,"vias":[]})", Reply::json(200, link_reply)},
        {"travel time", travel(95.0), "PUT", "api/links/" + kEndpointsNetworkA + "/travel-time", R"({"seconds":95.0})",
         Reply::json(200, link_reply)},
        {"travel time back to the rules", travel(std::nullopt), "PUT", "api/links/" + kEndpointsNetworkA + "/travel-time",
         R"({"seconds":null})", Reply::json(200, link_reply)},
        {"rules without map", save_rules(rules), "PUT", rules_path,
         R"({"mode":"AverageSpeed","percentOfMapTime":110.0,"averageSpeedKmh":22.5,"maxSpeedKmh":null})",
         Reply::json(200, rules_reply)},
        {"rules with empty map", save_rules(with_map), "PUT", rules_path,
         R"({"mode":"AverageSpeed","percentOfMapTime":110.0,"averageSpeedKmh":22.5,"maxSpeedKmh":null,"modeSpeedsKmh":{}})",
         Reply::json(200, rules_reply)},
        {"rules with speeds", save_rules(with_speeds), "PUT", rules_path,
         R"({"mode":"AverageSpeed","percentOfMapTime":110.0,"averageSpeedKmh":22.5,"maxSpeedKmh":null,"modeSpeedsKmh":{"Bus":20.5,"Tram":18.0}})",
         Reply::json(200, rules_reply)},
    });
    run_outcomes({
        {"link save, empty body", [](const ApiClient& c) { return outcome(api_set_link_travel_time(c, uuid(kIdA), 1.0)); },
         Reply::empty(200), bad_json("invalid type: null, expected struct MapLinkDto at line 1 column 4")},
    });
}

// A field of the rules may not repeat, but a key inside the modeSpeedsKmh map may, and the last
// value wins: Bus ends as 25.5, not 20. Null means no map there, while maxSpeedKmh needs a number.
// Digits in quotes are not converted, so "20" fails at its closing quote, column 28.
TEST(EndpointsNetwork, TravelTimeRulesReading) {
    auto tr = &failure_of<TravelTimeRulesDto>;
    run_reads({
        {tr, "{}", "ok"},
        {tr, R"({"mode":"A","mode":"B"})", "duplicate field `mode` at line 1 column 18"},
        {tr, R"({"maxSpeedKmh":null})", "invalid type: null, expected f64 at line 1 column 19"},
        {tr, R"({"modeSpeedsKmh":null,"x":[{}]})", "ok"},
        {tr, R"({"modeSpeedsKmh":{"Bus":"20"}})", "invalid type: string \"20\", expected f64 at line 1 column 28"},
        {tr, "null", "invalid type: null, expected struct TravelTimeRulesDto at line 1 column 4"},
    });
    auto r = decoded<TravelTimeRulesDto>(R"({"averageSpeedKmh":22,"modeSpeedsKmh":{"Bus":20,"Bus":25.5}})");
    EXPECT_EQ(r.averageSpeedKmh, 22.0);
    EXPECT_EQ(r.mode, "");
    ASSERT_TRUE(r.modeSpeedsKmh);
    EXPECT_EQ(r.modeSpeedsKmh->at("Bus"), 25.5);
}
