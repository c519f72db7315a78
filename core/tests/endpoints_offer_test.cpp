// Timetable endpoints against the fake server: trip saves and batch edits, trip generation, the
// raw trip fetch, the offer audit and the line graph.

#include <gtest/gtest.h>

#include "api/endpoints/offer.hpp"
#include "endpoints_support.hpp"

using namespace melvora;
using namespace melvora::api;
using namespace ep;

namespace {

const std::string kEndpointsOfferA(kIdA), kEndpointsOfferB(kIdB), kC(kIdC), kEndpointsOfferNet(kNetwork);

// Sets the optional fields too, so that the body must contain the keys a bare trip leaves out. The
// values also cover negative times, which must keep their sign, an empty platform name, which must
// keep its place in the list, and a note whose quotes and line break must be escaped.
TripInput full_trip() {
    TripInput t;
    t.code = "T12";
    t.headsign = "Gare";
    t.arrivals = {-300, 3600};
    t.departures = {-240, 3660};
    t.routeId = uuid(kIdA);
    t.platforms = std::vector<std::string>{"A", ""};
    t.units = 2;
    t.servicePatternId = uuid(kIdB);
    t.operationalNotes = "ligne \"2\"\n";
    t.isDuplicate = false;
    t.minVehicleCapacity = 90;
    return t;
}

}  // namespace

// Unset trip fields follow two rules. headsign, operationalNotes, isDuplicate and
// minVehicleCapacity are written as null, while routeId, platforms, units and servicePatternId are
// left out. A platforms list that is present but empty is sent as [], so it must not be confused
// with an unset one. Moving a field from one group to the other changes what the server receives.
TEST(EndpointsOffer, TripEdits) {
    TripInput bare;
    TripInput empty_platforms;
    empty_platforms.code = "X";
    empty_platforms.platforms = std::vector<std::string>{};
    // The values are, in order, tripIds, prefix, start and step; the negative step must reach the
    // server unchanged.
    TripRenumberInput renumber{{uuid(kIdA), uuid(kIdB)}, "N-", 100, -10};
    // isDuplicate is true here but null or false in the requests, so the check on it shows that
    // the saved trip comes from the reply and is not an echo of the input.
    const std::string saved = R"({"id":")" + kEndpointsOfferA + R"(","code":"T12","arrivals":[-300,3600],"isDuplicate":true})";
    auto save = [&saved](TripInput t) {
        return [=](const ApiClient& c) {
            auto r = api_save_trip(c, uuid(kIdA), t);
            ASSERT_TRUE(r) << outcome(r);
            EXPECT_EQ(r->code, "T12");
            EXPECT_EQ(r->arrivals, (std::vector<std::int32_t>{-300, 3600}));
            EXPECT_TRUE(r->isDuplicate);
        };
    };
    // Wraps a call that has no result worth inspecting. The generic parameter accepts differently
    // typed lambdas, and f is copied into the returned one because the wrapper's argument is gone
    // when the table runs.
    auto ok = [](auto f) { return [=](const ApiClient& c) { EXPECT_EQ(outcome(f(c)), "ok"); }; };
    // An empty id list still produces a request with "tripIds":[]; the client does not skip the
    // call. Ids are sent in the order given, B before A in the shift row. Shift, delete and
    // renumber ignore the reply body, so plain text or HTML with a 200 is a success, whereas
    // saving a trip needs the trip back.
    run_calls({
        {"bare trip", save(bare), "PUT", "api/trips/" + kEndpointsOfferA,
         R"({"code":"","headsign":null,"arrivals":[],"departures":[],"operationalNotes":null,"isDuplicate":null,"minVehicleCapacity":null})",
         Reply::json(200, saved)},
        {"full trip", save(full_trip()), "PUT", "api/trips/" + kEndpointsOfferA,
         R"({"code":"T12","headsign":"Gare","arrivals":[-300,3600],"departures":[-240,3660],"routeId":")" + kEndpointsOfferA +
             R"(","platforms":["A",""],"units":2,"servicePatternId":")" + kEndpointsOfferB +
             R"(","operationalNotes":"ligne \"2\"\n","isDuplicate":false,"minVehicleCapacity":90})",
         Reply::json(200, saved)},
        {"present empty platforms", save(empty_platforms), "PUT", "api/trips/" + kEndpointsOfferA,
         R"({"code":"X","headsign":null,"arrivals":[],"departures":[],"platforms":[],"operationalNotes":null,"isDuplicate":null,"minVehicleCapacity":null})",
         Reply::json(200, saved)},
        {"shift back", ok([](const ApiClient& c) { return api_shift_trips(c, {uuid(kIdB), uuid(kIdA)}, -120); }), "POST",
         "api/trips/shift", R"({"tripIds":[")" + kEndpointsOfferB + R"(",")" + kEndpointsOfferA + R"("],"seconds":-120})",
         Reply::text(200, "done")},
        {"shift nothing", ok([](const ApiClient& c) { return api_shift_trips(c, {}, 60); }), "POST", "api/trips/shift",
         R"({"tripIds":[],"seconds":60})", Reply::empty(204)},
        {"delete", ok([](const ApiClient& c) { return api_delete_trips(c, {uuid(kIdC)}); }), "POST", "api/trips/delete",
         R"({"tripIds":[")" + kC + R"("]})", Reply::text(200, "<html>")},
        {"delete nothing", ok([](const ApiClient& c) { return api_delete_trips(c, {}); }), "POST", "api/trips/delete",
         R"({"tripIds":[]})", Reply::empty(200)},
        {"renumber", ok([&](const ApiClient& c) { return api_renumber_trips(c, renumber); }), "POST", "api/trips/renumber",
         R"({"tripIds":[")" + kEndpointsOfferA + R"(",")" + kEndpointsOfferB + R"("],"prefix":"N-","start":100,"step":-10})", Reply::empty(200)},
    });
}

TEST(EndpointsOffer, TripSaveFailures) {
    auto save = [](const ApiClient& c) { return outcome(api_save_trip(c, uuid(kIdA), TripInput{})); };
    run_outcomes({
        {"empty body", save, Reply::empty(200), bad_json("invalid type: null, expected struct GraphTripDto at line 1 column 4")},
        {"trailing object", save, Reply::json(200, "{}\n{}"), bad_json("trailing characters at line 2 column 1")},
        {"edit conflict", save, Reply::json(409, R"({"title":"Fiche modifiée","detail":"Course modifiée."})"),
         std::to_string(int(ApiError::EditConflict)) + " Conflit de modification : Course modifiée."},
    });
}

// The generation options that are unset in bare are left out of the body, not written as null. The
// preview flag travels in the query, and just when true; the body is the same either way, so a
// preview and the real run describe identical trips.
TEST(EndpointsOffer, TripGeneration) {
    TripGenerationInput bare;
    bare.servicePatternId = uuid(kIdB);
    bare.firstDeparture = 21600;
    bare.lastDeparture = 72000;
    bare.headwaySeconds = 600;
    bare.dwellSeconds = 30;
    bare.transitionSeconds = 120;
    bare.codeStep = 1;
    // Both variants start as copies of bare, so their bodies differ from bare_body by the added
    // keys alone.
    TripGenerationInput full = bare;
    full.templateTripId = uuid(kIdC);
    // The four numbers map to from, to, headwaySeconds and travelPercent, so this band is sent
    // with a headway of 300 in place of the general 600, between 25200 and 32400.
    full.bands = std::vector<HeadwayBand>{{25200, 32400, 300, 110}};
    full.explicitDepartures = std::vector<std::int32_t>{-60, 86400};
    // An empty prefix is a set value and is sent as "", unlike the unset prefix of bare, which has
    // no key in the body.
    full.codePrefix = "";
    full.codeStart = 1;
    TripGenerationInput empty_bands = bare;
    empty_bands.bands = std::vector<HeadwayBand>{};
    const std::string bare_body = R"({"servicePatternId":")" + kEndpointsOfferB +
                                  R"(","firstDeparture":21600,"lastDeparture":72000,"headwaySeconds":600,"dwellSeconds":30,"transitionSeconds":120,"codeStep":1})";
    const std::string reply = R"({"created":2,"trips":[{"code":"A1"},{"code":"A2"}],"warnings":["Fin après minuit"]})";
    // p is taken by value and copied again into the returned lambda, so each row keeps its own
    // input.
    auto gen = [&reply](TripGenerationInput p, bool preview) {
        return [=](const ApiClient& c) {
            auto r = api_generate_route_trips(c, uuid(kIdA), p, preview);
            ASSERT_TRUE(r) << outcome(r);
            EXPECT_EQ(r->created, 2);
            ASSERT_EQ(r->trips.size(), 2u);
            EXPECT_EQ(r->trips[1].code, "A2");
            EXPECT_EQ(r->warnings, std::vector<std::string>{"Fin après minuit"});
        };
    };
    const std::string path = "api/routes/" + kEndpointsOfferA + "/trips";
    run_calls({
        {"bare, no preview", gen(bare, false), "POST", path, bare_body, Reply::json(200, reply)},
        {"bare, preview", gen(bare, true), "POST", path + "?preview=true", bare_body, Reply::json(200, reply)},
        {"empty bands", gen(empty_bands, false), "POST", path,
         R"({"servicePatternId":")" + kEndpointsOfferB +
             R"(","firstDeparture":21600,"lastDeparture":72000,"headwaySeconds":600,"dwellSeconds":30,"bands":[],"transitionSeconds":120,"codeStep":1})",
         Reply::json(200, reply)},
        {"every option", gen(full, false), "POST", path,
         R"({"servicePatternId":")" + kEndpointsOfferB + R"(","firstDeparture":21600,"lastDeparture":72000,"headwaySeconds":600,"dwellSeconds":30,"templateTripId":")" +
             kC + R"(","bands":[{"from":25200,"to":32400,"headwaySeconds":300,"travelPercent":110}],"transitionSeconds":120,"explicitDepartures":[-60,86400],"codePrefix":"","codeStart":1,"codeStep":1})",
         Reply::json(200, reply)},
    });
    auto call = [&bare](const ApiClient& c) { return outcome(api_generate_route_trips(c, uuid(kIdA), bare, true)); };
    // An object with none of the known fields is accepted and leaves the defaults, but an explicit
    // null for created is not. 4294967296 is 2 to the power of 32: cut down to 32 bits it would
    // silently become 0, so the reader must report it as out of range. One null among the warnings
    // fails the whole result, and a repeated trips key fails even though both lists are empty.
    run_outcomes({
        {"empty object", call, Reply::json(200, R"({"unknown":[{"x":null}]})"), "ok"},
        {"created with a fraction", call, Reply::json(200, R"({"created":2.5})"),
         bad_json("invalid type: floating point `2.5`, expected i32 at line 1 column 14")},
        {"created null", call, Reply::json(200, R"({"created":null})"),
         bad_json("invalid type: null, expected i32 at line 1 column 15")},
        {"created too large", call, Reply::json(200, R"({"created":4294967296})"),
         bad_json("invalid value: integer `4294967296`, expected i32 at line 1 column 21")},
        {"trips twice", call, Reply::json(200, R"({"trips":[],"trips":[]})"),
         bad_json("duplicate field `trips` at line 1 column 19")},
        {"warning not a text", call, Reply::json(200, R"({"warnings":[null]})"),
         bad_json("invalid type: null, expected a string at line 1 column 17")},
        {"empty body", call, Reply::empty(200),
         bad_json("invalid type: null, expected struct TripBatchResultDto at line 1 column 4")},
    });
}

TEST(EndpointsOffer, TripFetchKeepsTheServersText) {
    const std::string object = R"({ "id" : ")" + kEndpointsOfferA + R"(", "extra" : {"z":1,"a":[1.50,2e3]} })";
    run_calls({
        {"mixed elements", [&](const ApiClient& c) {
             auto r = api_get_trips(c, {uuid(kIdA), uuid(kIdB)});
             ASSERT_TRUE(r) << outcome(r);
             ASSERT_EQ(r->size(), 4u);
             EXPECT_EQ((*r)[0].text, object);
             EXPECT_EQ((*r)[1].text, "12");
             EXPECT_EQ((*r)[2].text, "null");
             EXPECT_EQ((*r)[3].text, R"("\u00e9")");
             // Sent back as one array, byte for byte.
             EXPECT_EQ(json::encode(*r), "[" + object + R"(,12,null,"\u00e9"])");
         },
         "POST", "api/trips/get", R"({"tripIds":[")" + kEndpointsOfferA + R"(",")" + kEndpointsOfferB + R"("]})",
         Reply::json(200, "[" + object + " , 12,null,\"\\u00e9\"]")},
        {"no ids", [](const ApiClient& c) {
             auto r = api_get_trips(c, {});
             ASSERT_TRUE(r) << outcome(r);
             EXPECT_TRUE(r->empty());
         },
         "POST", "api/trips/get", R"({"tripIds":[]})", Reply::json(200, "[]")},
    });
    auto call = [](const ApiClient& c) { return outcome(api_get_trips(c, {uuid(kIdA)})); };
    // The nesting limit covers raw elements too, with the outer array counted as one level. 127
    // opening brackets pass; with 128 the error falls on the last of them, column 128, before a
    // closing bracket is read.
    std::string deep(127, '[');
    deep += std::string(127, ']');
    std::string too_deep(128, '[');
    too_deep += std::string(128, ']');
    // Keeping raw text does not mean skipping validation: {"a":} is refused at column 7, where a
    // value should begin. The outer value must still be an array, so an object fails at column 0.
    run_outcomes({
        {"empty body", call, Reply::empty(200), bad_json("invalid type: null, expected a sequence at line 1 column 4")},
        {"one object", call, Reply::json(200, "{}"), bad_json("invalid type: map, expected a sequence at line 1 column 0")},
        {"broken element", call, Reply::json(200, R"([{"a":}])"), bad_json("expected value at line 1 column 7")},
        {"127 levels", call, Reply::json(200, deep), "ok"},
        {"128 levels", call, Reply::json(200, too_deep), bad_json("recursion limit exceeded at line 1 column 128")},
    });
}

// An unset patternIds is left out of the request, whereas an empty one is sent as []. The two are
// different requests, so code that fills this input must not turn one into the other. Both dates
// and checkPatternOverlaps are sent in each of the three cases.
TEST(EndpointsOffer, OfferAudit) {
    OfferAuditInput no_list{date(2025, 1, 1), date(2025, 12, 31), std::nullopt, true};
    OfferAuditInput empty_list = no_list;
    empty_list.patternIds = std::vector<Uuid>{};
    OfferAuditInput two = no_list;
    two.patternIds = std::vector<Uuid>{uuid(kIdA), uuid(kIdB)};
    two.checkPatternOverlaps = false;
    // The empty objects in issues and monthlyCounts decode to entries with default values, so
    // counting them is enough here. The negative gapDays must come through as it is.
    const std::string reply = R"({"from":"2025-01-01","to":null,"totalDays":365,"gapDays":-1,"isClean":true,"issues":[{}],"coverage":[],"monthlyCounts":[{},{}]})";
    auto audit = [&reply](OfferAuditInput in) {
        return [=](const ApiClient& c) {
            auto r = api_audit_network(c, uuid(kNetwork), in);
            ASSERT_TRUE(r) << outcome(r);
            EXPECT_EQ(r->from, date(2025, 1, 1));
            EXPECT_EQ(r->to, std::nullopt);
            EXPECT_EQ(r->totalDays, 365);
            EXPECT_EQ(r->gapDays, -1);
            EXPECT_TRUE(r->isClean);
            EXPECT_EQ(r->issues.size(), 1u);
            EXPECT_EQ(r->monthlyCounts.size(), 2u);
        };
    };
    const std::string path = "api/networks/" + kEndpointsOfferNet + "/audit";
    run_calls({
        {"no pattern list", audit(no_list), "POST", path, R"({"from":"2025-01-01","to":"2025-12-31","checkPatternOverlaps":true})",
         Reply::json(200, reply)},
        {"empty pattern list", audit(empty_list), "POST", path,
         R"({"from":"2025-01-01","to":"2025-12-31","patternIds":[],"checkPatternOverlaps":true})", Reply::json(200, reply)},
        {"two patterns", audit(two), "POST", path,
         R"({"from":"2025-01-01","to":"2025-12-31","patternIds":[")" + kEndpointsOfferA + R"(",")" + kEndpointsOfferB + R"("],"checkPatternOverlaps":false})",
         Reply::json(200, reply)},
    });
    auto rd = &failure_of<OfferAuditReportDto>;
    // 3000000000 exceeds the 32-bit maximum of 2147483647 and is refused as an invalid value,
    // while 2.5 is refused as a wrong type. Numbers do not stand in for booleans, so isClean
    // rejects 1. A newline after the object is fine, but an x at the same place is trailing text
    // at column 3.
    run_reads({
        {rd, "{}", "ok"},
        {rd, R"({"issues":null})", "invalid type: null, expected a sequence at line 1 column 14"},
        {rd, R"({"gapDays":2.5})", "invalid type: floating point `2.5`, expected i32 at line 1 column 14"},
        {rd, R"({"gapDays":3000000000})", "invalid value: integer `3000000000`, expected i32 at line 1 column 21"},
        {rd, R"({"isClean":1})", "invalid type: integer `1`, expected a boolean at line 1 column 12"},
        {rd, R"({"x":[1,[2]],"totalDays":1})", "ok"},
        {rd, R"({"totalDays":1,"totalDays":2})", "duplicate field `totalDays` at line 1 column 26"},
        {rd, "{}\n", "ok"},
        {rd, "{}x", "trailing characters at line 1 column 3"},
        {rd, "", "invalid type: null, expected struct OfferAuditReportDto at line 1 column 4"},
    });
}

// Without a day the query is left out altogether, so no date is sent; with one it is written as
// year-month-day. patterns is optional, so its presence is asserted before its content: the empty
// array in the reply must give a present, empty list.
TEST(EndpointsOffer, LineGraph) {
    const std::string reply = R"({"line":{"code":"L1"},"date":"2025-09-01","firstServiceDate":null,"stops":[{}],"trips":[{"code":"A"}],"patterns":[]})";
    auto graph = [&reply](std::optional<Date> day) {
        return [=](const ApiClient& c) {
            auto r = api_get_line_graph(c, uuid(kIdA), day);
            ASSERT_TRUE(r) << outcome(r);
            EXPECT_EQ(r->line.code, "L1");
            EXPECT_EQ(r->date, date(2025, 9, 1));
            EXPECT_EQ(r->firstServiceDate, std::nullopt);
            EXPECT_EQ(r->stops.size(), 1u);
            EXPECT_EQ(r->trips.size(), 1u);
            ASSERT_TRUE(r->patterns);
            EXPECT_TRUE(r->patterns->empty());
        };
    };
    run_calls({
        {"no day", graph(std::nullopt), "GET", "api/lines/" + kEndpointsOfferA + "/graph", std::nullopt, Reply::json(200, reply)},
        {"a day", graph(date(2025, 9, 1)), "GET", "api/lines/" + kEndpointsOfferA + "/graph?date=2025-09-01", std::nullopt,
         Reply::json(200, reply)},
    });
    auto g = &failure_of<TimeDistanceGraphDto>;
    // Null is allowed for patterns but not for the trips list or the line object, although both
    // may be missing. 2025-02-30 has the right form but names no real day, so it is reported as
    // out of range, at the closing quote in column 32.
    run_reads({
        {g, R"({"patterns":null,"x":[[]]})", "ok"},
        {g, R"({"trips":null})", "invalid type: null, expected a sequence at line 1 column 13"},
        {g, R"({"line":null})", "invalid type: null, expected struct LineDto at line 1 column 12"},
        {g, R"({"firstServiceDate":"2025-02-30"})", "input is out of range at line 1 column 32"},
        {g, R"({"stops":[],"stops":[]})", "duplicate field `stops` at line 1 column 19"},
        {g, "", "invalid type: null, expected struct TimeDistanceGraphDto at line 1 column 4"},
    });
    // An empty object is a valid graph: the line is a default LineDto, the lists are empty and
    // patterns is nullopt, the same as for an explicit null.
    auto empty = decoded<TimeDistanceGraphDto>("{}");
    EXPECT_EQ(empty.line, LineDto{});
    EXPECT_EQ(empty.patterns, std::nullopt);
    EXPECT_TRUE(empty.routes.empty());
}
