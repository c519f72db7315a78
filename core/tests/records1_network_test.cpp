// Records of the network map (lines, routes, transport modes) and of the network editor's tools.

#include <gtest/gtest.h>

#include <cmath>

#include "records/network.hpp"
#include "records/network_tools.hpp"
#include "records1_support.hpp"

using namespace melvora;
using rec1::decoded;
using rec1::expect_forms;
using rec1::failure_of;
using rec1::reader_failure;
using rec1::reader_value;

namespace {

TEST(Records1Network, LineAndRouteForms) {
    auto route = expect_forms<MapRouteDto>(
        R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","code":"R1","name":"Gare → Port","direction":1,
            "stopIds":["0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5","0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5"],
            "lengthMeters":1200,"travelTimeSeconds":300.5,"tripCount":12})",
        R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","R1","Gare → Port",1,
            ["0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5","0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5"],1200,300.5,12])");
    EXPECT_EQ(route.id, rec1::uuid(rec1::kId1));
    EXPECT_EQ(route.stopIds.size(), 2u);  // a loop names a stop twice
    EXPECT_EQ(route.lengthMeters, 1200.0);

    auto line = expect_forms<MapLineDto>(
        R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","code":"L1","shortName":"C1","longName":"Centre",
            "mode":"tram","color":"#E2001A","textColor":null,"routes":[{"code":"R1"},["0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5","R2","Retour"]],
            "externalCode":"SAE-1","sector":"Nord","depotStopId":"0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5",
            "longDistance":true,"hasTicketing":false,"hasAvls":true})",
        R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","L1","C1","Centre","tram","#E2001A",null,
            [{"code":"R1"},["0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5","R2","Retour"]],
            "SAE-1","Nord","0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5",true,false,true])");
    EXPECT_EQ(line.mode, "tram");
    ASSERT_EQ(line.routes.size(), 2u);
    EXPECT_EQ(line.routes[1].name, "Retour");
    EXPECT_EQ(line.routes[1].direction, 0);
    EXPECT_TRUE(line.routes[1].stopIds.empty());
    EXPECT_FALSE(line.textColor);

    auto empty = decoded<MapLineDto>("{}");
    EXPECT_TRUE(empty == MapLineDto{});
    EXPECT_EQ(transport_mode_from_text(empty.mode), TransportMode::Bus);
}

TEST(Records1Network, NetworkMapKeepsEachListInOrder) {
    auto map = expect_forms<NetworkMapDto>(
        R"({"networkId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","name":"Réseau","stops":[{"code":"S2"},{"code":"S1"}],
            "links":[{"length":10.5}],"lines":[{"code":"L2"},{"code":"L1"}],"version":7})",
        R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","Réseau",[{"code":"S2"},{"code":"S1"}],[{"length":10.5}],
            [{"code":"L2"},{"code":"L1"}]])");
    EXPECT_EQ(map.networkId, rec1::uuid(rec1::kId1));
    EXPECT_EQ(map.name, "Réseau");
    ASSERT_EQ(map.stops.size(), 2u);
    EXPECT_EQ(map.stops[0].code, "S2");
    ASSERT_EQ(map.lines.size(), 2u);
    EXPECT_EQ(map.lines[1].code, "L1");
    EXPECT_TRUE(decoded<NetworkMapDto>("{}") == NetworkMapDto{});
    EXPECT_TRUE(decoded<NetworkMapDto>(R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","Réseau",[],[],[]])") ==
                (NetworkMapDto{rec1::uuid(rec1::kId1), "Réseau", {}, {}, {}}));
    EXPECT_EQ(failure_of<NetworkMapDto>(R"({"name":null})"), "invalid type: null, expected a string at line 1 column 12");
    EXPECT_EQ(failure_of<NetworkMapDto>(R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff",[]])"),
              "invalid type: sequence, expected a string at line 1 column 40");
}

TEST(Records1Network, LineAndRouteFailures) {
    struct Case {
        std::string (*decode)(std::string_view);
        const char* body;
        const char* expected;
    };
    const Case cases[] = {
        {&failure_of<MapLineDto>, R"({"routes":null})", "invalid type: null, expected a sequence at line 1 column 14"},
        {&failure_of<MapLineDto>, R"({"routes":[]})", "ok"},
        {&failure_of<MapLineDto>, R"({"routes":[{"stopIds":null}]})",
         "invalid type: null, expected a sequence at line 1 column 26"},
        {&failure_of<MapLineDto>, R"({"routes":[{"stopIds":["x"]}]})",
         "UUID parsing failed: invalid character: found `x` at 1 at line 1 column 26"},
        {&failure_of<MapLineDto>, R"({"routes":[{},5]})",
         "invalid type: integer `5`, expected struct MapRouteDto at line 1 column 15"},
        {&failure_of<MapLineDto>, R"({"mode":null})", "invalid type: null, expected a string at line 1 column 12"},
        {&failure_of<MapRouteDto>, R"({"tripCount":12.0})",
         "invalid type: floating point `12.0`, expected i32 at line 1 column 17"},
        {&failure_of<MapRouteDto>, R"({"direction":2})", "ok"},
        {&failure_of<MapLineDto>, "null", "invalid type: null, expected struct MapLineDto at line 1 column 4"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.decode(c.body), c.expected) << c.body;

    // The reader of routes reads the whole list.
    EXPECT_EQ(reader_value(&MapRouteDto::from_json, R"([{},["6f9619ff-8b86-d011-b42d-00c04fc964ff"]])").size(), 2u);
    EXPECT_EQ(reader_failure(&MapRouteDto::from_json, "null"),
              "invalid type: null, expected a sequence at line 1 column 4");
}

TEST(Records1Network, TransportModes) {
    struct Case {
        const char* text;
        TransportMode mode;
        const char* label;
        bool guided_text;
    };
    const Case cases[] = {
        {"Bus", TransportMode::Bus, "Bus", false},
        {"Coach", TransportMode::Coach, "Car interurbain", false},
        {"Trolleybus", TransportMode::Trolleybus, "Trolleybus", false},
        {"OnDemand", TransportMode::OnDemand, "TAD", false},
        {"Tram", TransportMode::Tram, "Tramway", true},
        {"tram", TransportMode::Tram, "Tramway", false},  // label by case-blind match, guided only exact
        {"TRAM", TransportMode::Tram, "Tramway", false},
        {"Metro", TransportMode::Metro, "Métro", true},
        {"Monorail", TransportMode::Monorail, "Monorail", true},
        {"Funicular", TransportMode::Funicular, "Funiculaire", true},
        {"CableCar", TransportMode::CableCar, "Câble / Téléphérique", false},
        {"Ferry", TransportMode::Ferry, "Navette fluviale", false},
        {"SuburbanRail", TransportMode::SuburbanRail, "RER / Train de banlieue", true},
        {"RegionalRail", TransportMode::RegionalRail, "TER / Intercités", true},
        {"highspeedrail", TransportMode::HighSpeedRail, "Grande vitesse (TGV)", false},
        {"HighSpeedRail", TransportMode::HighSpeedRail, "Grande vitesse (TGV)", true},
        {"Hovercraft", TransportMode::Bus, "Bus", false},
        {"", TransportMode::Bus, "Bus", false},
        {"Tram ", TransportMode::Bus, "Bus", false},
        {"Métro", TransportMode::Bus, "Bus", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(transport_mode_from_text(c.text), c.mode) << c.text;
        EXPECT_EQ(transport_mode_label(transport_mode_from_text(c.text)), c.label) << c.text;
        EXPECT_EQ(is_guided_mode_text(c.text), c.guided_text) << c.text;
    }
    // Names round-trip and exactly seven variants are guided.
    int guided = 0;
    for (TransportMode m : kTransportModes) {
        EXPECT_EQ(transport_mode_from_text(transport_mode_name(m)), m);
        EXPECT_EQ(is_guided(m), is_guided_mode_text(transport_mode_name(m)));
        guided += is_guided(m);
    }
    EXPECT_EQ(guided, 7);
    EXPECT_EQ(std::size(kTransportModes), 13u);
}

TEST(Records1Network, CodeLabelsAndSpeeds) {
    EXPECT_EQ(stop_kind_label(0), "Arrêt voyageurs");
    EXPECT_EQ(stop_kind_label(1), "Pôle / Lieu");
    EXPECT_EQ(stop_kind_label(2), "Dépôt");
    EXPECT_EQ(stop_kind_label(7), "");
    EXPECT_EQ(direction_tag_label(0), "Sens non précisé");
    EXPECT_EQ(direction_tag_label(1), "Sens aller");
    EXPECT_EQ(direction_tag_label(2), "Sens retour");
    EXPECT_EQ(direction_tag_label(-1), "");
    EXPECT_EQ(route_direction_label(1), "Retour");
    EXPECT_EQ(route_direction_label(0), "Aller");
    EXPECT_EQ(route_direction_label(2), "Aller");

    struct SpeedCase {
        double length;
        std::optional<double> travel;
        std::optional<double> kmh;
    };
    const SpeedCase cases[] = {
        {1000.0, 120.0, 30.0},
        {850.0, std::nullopt, std::nullopt},  // "Temps non calculé"
        {850.0, 0.0, std::nullopt},
        {850.0, -5.0, std::nullopt},
        {850.0, std::nan(""), std::nullopt},
        {0.0, 60.0, 0.0},
    };
    for (const auto& c : cases) {
        MapLinkDto link;
        link.length = c.length;
        link.travelTime = c.travel;
        auto got = link_speed_kmh(link);
        ASSERT_EQ(got.has_value(), c.kmh.has_value()) << c.length;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.kmh);
        }
    }
    MapRouteDto route;
    route.lengthMeters = 12000.0;
    EXPECT_FALSE(route_speed_kmh(route));
    route.travelTimeSeconds = 1800.0;
    EXPECT_DOUBLE_EQ(*route_speed_kmh(route), 24.0);
}

TEST(Records1NetworkTools, Forms) {
    auto summary = expect_forms<NetworkSummaryDto>(
        R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","name":"Réseau","source":"GTFS",
            "createdAt":"2025-03-01 08:30:00","lineCount":-3,"stopCount":40,"tripCount":900,"isVariant":true,
            "referenceId":"0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5","operatedFrom":"2025-09-01","operatedUntil":"2025-08-01"})",
        R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","Réseau","GTFS","2025-03-01 08:30:00",-3,40,900,true,
            "0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5","2025-09-01","2025-08-01"])");
    EXPECT_EQ(summary.lineCount, -3);
    ASSERT_TRUE(summary.createdAt);
    EXPECT_EQ(format_rfc3339(*summary.createdAt), "2025-03-01T08:30:00Z");
    EXPECT_EQ(summary.operatedUntil, rec1::date(2025, 8, 1));  // no relation checked

    auto partial = decoded<NetworkSummaryDto>(R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","Réseau"])");
    EXPECT_EQ(partial.name, "Réseau");
    EXPECT_FALSE(partial.referenceId);

    auto usage = expect_forms<StopUsageRouteDto>(
        R"({"lineId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","lineShortName":"C1","lineColor":"",
            "routeId":"0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5","routeCode":"R1","routeName":"Aller","stopIndex":3,"tripCount":40})",
        R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","C1","","0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5","R1","Aller",3,40])");
    EXPECT_EQ(usage.lineColor, std::optional<std::string>(""));

    auto member = expect_forms<StopMergeMemberDto>(
        R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","code":"A1","name":"Gare","meters":12,"routes":2})",
        R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","A1","Gare",12,2])");
    EXPECT_EQ(member.meters, 12.0);

    auto issue = expect_forms<RoutingIssueDto>(
        R"({"linkId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","label":"A → B","failed":true})",
        R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","A → B",true])");
    EXPECT_TRUE(issue.failed);
    EXPECT_FALSE(decoded<RoutingIssueDto>(R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","A → B"])").failed);

    auto risk = expect_forms<RouteRiskDto>(
        R"({"linkId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","linkLabel":"A → B","kind":"Gauge","severity":"high",
            "lon":2.35,"lat":48,"title":"Pont bas","advice":"Éviter"})",
        R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","A → B","Gauge","high",2.35,48,"Pont bas","Éviter"])");
    EXPECT_EQ(risk.lon, 2.35);
    EXPECT_EQ(risk.lat, 48.0);
    EXPECT_EQ(risk.severity, "high");

    auto health = expect_forms<NetworkHealthItemDto>(
        R"({"severity":"Warning","category":"Arrêts","title":"Sans position","detail":"3 arrêts","actionScreen":"",
            "actionLabel":null})",
        R"(["Warning","Arrêts","Sans position","3 arrêts","",null])");
    EXPECT_EQ(health.actionScreen, std::optional<std::string>(""));
    EXPECT_FALSE(health.actionLabel);

    auto diff = expect_forms<OfferDiffLineDto>(
        R"({"code":"L1","name":"Centre","added":3,"removed":1,"changed":2,"samples":["+ 07:10","− 08:00"],"conflicts":0})",
        R"(["L1","Centre",3,1,2,["+ 07:10","− 08:00"],0])");
    EXPECT_EQ(diff.samples.size(), 2u);
    auto only = decoded<OfferDiffLineDto>(R"({"code":"L1","added":3})");
    EXPECT_EQ(only.added, 3);
    EXPECT_TRUE(only.samples.empty());

    auto conflict = expect_forms<TrackConflictDto>(
        R"({"kind":"Platform","time":27000,"trip":"6f9619ff-8b86-d011-b42d-00c04fc964ff","other":null,"message":"Quai 2"})",
        R"(["Platform",27000,"6f9619ff-8b86-d011-b42d-00c04fc964ff",null,"Quai 2"])");
    EXPECT_EQ(conflict.time, 27000);
    EXPECT_FALSE(conflict.other);
    EXPECT_TRUE(decoded<TrackConflictDto>("{}").trip.is_nil());
}

TEST(Records1NetworkTools, Quirks) {
    struct Case {
        std::string (*decode)(std::string_view);
        const char* body;
        const char* expected;
    };
    const Case cases[] = {
        // A lenient creation time never fails on text; other kinds of values do.
        {&failure_of<NetworkSummaryDto>, R"({"createdAt":"   "})", "ok"},
        {&failure_of<NetworkSummaryDto>, R"({"createdAt":"hier"})", "ok"},
        {&failure_of<NetworkSummaryDto>, R"({"createdAt":null})", "ok"},
        {&failure_of<NetworkSummaryDto>, R"({"createdAt":20250301})",
         "invalid type: integer `20250301`, expected a string at line 1 column 21"},
        {&failure_of<NetworkSummaryDto>, R"({"createdAt":[]})", "invalid type: sequence, expected a string at line 1 column 13"},
        // The period's dates are strict.
        {&failure_of<NetworkSummaryDto>, R"({"operatedFrom":null})", "ok"},
        {&failure_of<NetworkSummaryDto>, R"({"operatedFrom":"2025-02-30"})", "input is out of range at line 1 column 28"},
        {&failure_of<NetworkSummaryDto>, R"({"operatedFrom":"01/09/2025"})",
         "input contains invalid characters at line 1 column 28"},
        {&failure_of<NetworkSummaryDto>, R"({"referenceId":""})", "UUID parsing failed: invalid length: found 0 at line 1 column 17"},
        {&failure_of<NetworkSummaryDto>, R"({"lineCount":12.0})",
         "invalid type: floating point `12.0`, expected i32 at line 1 column 17"},
        {&failure_of<NetworkSummaryDto>, R"({"lineCount":2147483648})",
         "invalid value: integer `2147483648`, expected i32 at line 1 column 23"},
        {&failure_of<NetworkSummaryDto>, R"({"isVariant":null})", "invalid type: null, expected a boolean at line 1 column 17"},
        {&failure_of<NetworkSummaryDto>, R"({"isVariant":1})", "invalid type: integer `1`, expected a boolean at line 1 column 14"},
        {&failure_of<StopMergeMemberDto>, R"({"meters":null})", "invalid type: null, expected f64 at line 1 column 14"},
        {&failure_of<RouteRiskDto>, R"({"lat":null})", "invalid type: null, expected f64 at line 1 column 11"},
        {&failure_of<RoutingIssueDto>, R"({"linkId":""})", "UUID parsing failed: invalid length: found 0 at line 1 column 12"},
        {&failure_of<RoutingIssueDto>, R"({"failed":null})", "invalid type: null, expected a boolean at line 1 column 14"},
        {&failure_of<NetworkHealthItemDto>, R"({"title":null})", "invalid type: null, expected a string at line 1 column 13"},
        {&failure_of<OfferDiffLineDto>, R"({"added":1,"added":2})", "duplicate field `added` at line 1 column 18"},
        {&failure_of<OfferDiffLineDto>, R"({"added":"3"})", "invalid type: string \"3\", expected i32 at line 1 column 12"},
        {&failure_of<OfferDiffLineDto>, R"({"samples":null})", "invalid type: null, expected a sequence at line 1 column 15"},
        {&failure_of<OfferDiffLineDto>, R"({"samples":[1]})", "invalid type: integer `1`, expected a string at line 1 column 13"},
        {&failure_of<TrackConflictDto>, R"({"trip":null})", "invalid type: null, expected a formatted UUID string at line 1 column 12"},
        {&failure_of<TrackConflictDto>, R"({"time":1e3})", "invalid type: floating point `1000.0`, expected i32 at line 1 column 11"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.decode(c.body), c.expected) << c.body;
}

TEST(Records1NetworkTools, ListReaders) {
    // The routing issues: null is no list, an empty array an empty one.
    EXPECT_FALSE(reader_value(&RoutingIssueDto::from_json, " null"));
    auto issues = reader_value(&RoutingIssueDto::from_json, R"([{"label":"A"},["6f9619ff-8b86-d011-b42d-00c04fc964ff","B",true]])");
    ASSERT_TRUE(issues);
    ASSERT_EQ(issues->size(), 2u);
    EXPECT_TRUE((*issues)[1].failed);
    EXPECT_TRUE(reader_value(&RoutingIssueDto::from_json, "[]")->empty());
    EXPECT_EQ(reader_failure(&RoutingIssueDto::from_json, "nul"), "EOF while parsing a value at line 1 column 3");
    EXPECT_EQ(reader_failure(&RoutingIssueDto::from_json, "nil"), "expected ident at line 1 column 2");

    struct Case {
        std::string (*read)(std::string_view);
        const char* text;
        const char* expected;
    };
    auto risks = [](std::string_view t) { return reader_failure(&RouteRiskDto::from_json, t); };
    auto health = [](std::string_view t) { return reader_failure(&NetworkHealthItemDto::from_json, t); };
    auto usage = [](std::string_view t) { return reader_failure(&StopUsageRouteDto::from_json, t); };
    auto diffs = [](std::string_view t) { return reader_failure(&OfferDiffLineDto::read_list, t); };
    auto conflicts = [](std::string_view t) { return reader_failure(&TrackConflictDto::read_list, t); };
    const Case cases[] = {
        {risks, "null", "invalid type: null, expected a sequence at line 1 column 4"},
        {risks, "[{},[]]", "ok"},
        {health, "null", "invalid type: null, expected a sequence at line 1 column 4"},
        {health, "[{}]", "ok"},
        {usage, "null", "invalid type: null, expected a sequence at line 1 column 4"},
        {usage, "[]", "ok"},
        {usage, R"([{},{},{"tripCount":true}])", "invalid type: boolean `true`, expected i32 at line 1 column 24"},
        {diffs, "null", "invalid type: null, expected a sequence at line 1 column 4"},
        {diffs, R"([{"code":"L1"},["L2"]])", "ok"},
        {diffs, R"(["L1"])", "invalid type: string \"L1\", expected struct OfferDiffLineDto at line 1 column 5"},
        {conflicts, "{}", "invalid type: map, expected a sequence at line 1 column 0"},
        {conflicts, "[]", "ok"},
        {conflicts, "[7]", "invalid type: integer `7`, expected struct TrackConflictDto at line 1 column 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.expected) << c.text;
}

}  // namespace
