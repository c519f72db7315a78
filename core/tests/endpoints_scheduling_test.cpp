// Scheduling endpoints against the fake server: the duty board, roster save and roster day,
// rosters with duty summaries, the vehicle-block and crew boards; the block build report.

#include <gtest/gtest.h>

#include "api/endpoints/scheduling.hpp"
#include "endpoints_support.hpp"

using namespace melvora;
using namespace melvora::api;
using namespace ep;

namespace {
const std::string kEndpointsSchedulingA(kIdA), kEndpointsSchedulingB(kIdB), kEndpointsSchedulingC(kIdC), kEndpointsSchedulingNet(kNetwork);
}

TEST(EndpointsScheduling, DutyBoard) {
    auto board = [](std::optional<Uuid> pattern) {
        return [=](const ApiClient& c) {
            auto r = api_get_duty_board(c, uuid(kNetwork), date(2025, 3, 7), pattern);
            ASSERT_TRUE(r) << outcome(r);
            EXPECT_EQ(r->date, std::nullopt);
            EXPECT_EQ(r->servicePatternId, std::nullopt);
            EXPECT_EQ(r->withoutBlock, 4);
            EXPECT_EQ(r->duties.size(), 1u);
            EXPECT_EQ(r->rules, WorkRulesDto{});
        };
    };
    const std::string reply = R"({"date":null,"servicePatternId":null,"duties":[{}],"withoutBlock":4,"x":{"a":[1]}})";
    const std::string path = "api/networks/" + kEndpointsSchedulingNet + "/driver-duties?date=2025-03-07";
    run_calls({
        {"no regime", board(std::nullopt), "GET", path, std::nullopt, Reply::json(200, reply)},
        {"a regime", board(uuid(kIdA)), "GET", path + "&patternId=" + kEndpointsSchedulingA, std::nullopt, Reply::json(200, reply)},
    });
    auto db = &failure_of<DutyBoardDto>;
    run_reads({
        {db, "{}", "ok"},
        {db, R"({"duties":null})", "invalid type: null, expected a sequence at line 1 column 14"},
        {db, R"({"withoutBlock":2.5})", "invalid type: floating point `2.5`, expected i32 at line 1 column 19"},
        {db, R"({"withoutBlock":3000000000})", "invalid value: integer `3000000000`, expected i32 at line 1 column 26"},
        {db, R"({"rules":{},"rules":{}})", "duplicate field `rules` at line 1 column 19"},
        {db, R"({"rules":null})", "invalid type: null, expected struct WorkRulesDto at line 1 column 13"},
        {db, "", "invalid type: null, expected struct DutyBoardDto at line 1 column 4"},
    });
}

TEST(EndpointsScheduling, RosterSaveAndRosterDay) {
    RosterInput roster;
    roster.networkId = uuid(kNetwork);
    roster.name = "Roulement A";
    roster.startDate = date(2025, 1, 6);
    roster.weekCount = 2;
    const std::string body = json::encode(roster);
    const std::string stored = R"({"id":")" + kEndpointsSchedulingB + R"(","name":"Roulement A"})";
    auto save = [&](std::optional<Uuid> id) {
        return [=](const ApiClient& c) {
            auto r = api_save_roster(c, roster, id);
            ASSERT_TRUE(r) << outcome(r);
            EXPECT_EQ(r->id, uuid(kIdB));
        };
    };
    run_calls({
        {"new roster", save(std::nullopt), "POST", "api/rosters", body, Reply::json(201, stored)},
        {"existing roster", save(uuid(kIdB)), "PUT", "api/rosters/" + kEndpointsSchedulingB, body, Reply::json(200, stored)},
        {"roster day", [](const ApiClient& c) {
             auto r = api_get_roster_day(c, uuid(kIdB), date(2025, 3, 7));
             ASSERT_TRUE(r) << outcome(r);
             EXPECT_EQ(r->date, std::nullopt);
             EXPECT_EQ(r->entries.size(), 2u);
         },
         "GET", "api/rosters/" + kEndpointsSchedulingB + "/day?date=2025-03-07", std::nullopt,
         Reply::json(200, R"({"date":null,"entries":[{},{}]})")},
    });
    run_outcomes({
        {"save, empty body", [&](const ApiClient& c) { return outcome(api_save_roster(c, roster, std::nullopt)); },
         Reply::empty(200), bad_json("invalid type: null, expected struct RosterDto at line 1 column 4")},
    });
    auto rd = &failure_of<RosterDayDto>;
    run_reads({
        {rd, "{}", "ok"},
        {rd, R"({"entries":null})", "invalid type: null, expected a sequence at line 1 column 15"},
        {rd, R"({"entries":[],"entries":[]})", "duplicate field `entries` at line 1 column 23"},
        {rd, R"({"y":[{}],"date":"2025-03-07"})", "ok"},
        {rd, "true", "invalid type: boolean `true`, expected struct RosterDayDto at line 1 column 4"},
    });
}

TEST(EndpointsScheduling, BlockBuildReport) {
    auto ba = &failure_of<BlockAutoResultDto>;
    run_reads({
        {ba, "{}", "ok"},
        {ba, R"({"message":null})", "invalid type: null, expected a string at line 1 column 15"},
        {ba, R"({"trips":12.5})", "invalid type: floating point `12.5`, expected i32 at line 1 column 13"},
        {ba, R"({"blocks":1,"blocks":2})", "duplicate field `blocks` at line 1 column 20"},
        {ba, "", "invalid type: null, expected struct BlockAutoResultDto at line 1 column 4"},
    });
    auto r = decoded<BlockAutoResultDto>(R"({"message":"12 services","peakVehicles":9,"z":{},"trips":240,"blocks":-3})");
    EXPECT_EQ(r, (BlockAutoResultDto{-3, 240, 9, "12 services"}));
}

TEST(EndpointsScheduling, RostersThenDutySummaries) {
    const std::string rosters_path = "/api/rosters?networkId=" + kEndpointsSchedulingNet;
    const std::string summaries_path = "/api/networks/" + kEndpointsSchedulingNet + "/duty-summaries";
    struct Case {
        const char* name;
        Reply rosters;
        Reply summaries;
        std::size_t requests;
        std::string expected;
    };
    const Case cases[] = {
        {"both lists", Reply::json(200, R"([{"name":"R1"}])"),
         Reply::json(200, R"([{},{"id":")" + kEndpointsSchedulingA + R"(","code":"S1","signOn":21600,"workSeconds":25200}])"), 2, "ok"},
        {"no rosters, summaries still read", Reply::json(200, "[]"), Reply::json(200, "[]"), 2, "ok"},
        {"rosters refused", Reply::json(500, "{}"), Reply::json(200, "[]"), 1,
         server_error("Erreur serveur (500 Internal Server Error).")},
        {"summaries refused", Reply::json(200, "[{}]"), Reply::json(404, R"({"detail":"Réseau inconnu"})"), 2,
         server_error("Réseau inconnu")},
        {"rosters empty body", Reply::empty(200), Reply::json(200, "[]"), 1,
         bad_json("invalid type: null, expected a sequence at line 1 column 4")},
        {"summaries empty body", Reply::json(200, "[]"), Reply::empty(200), 2,
         bad_json("invalid type: null, expected a sequence at line 1 column 4")},
        {"summary with a null name", Reply::json(200, "[]"), Reply::json(200, R"([{"patternName":null}])"), 2,
         bad_json("invalid type: null, expected a string at line 1 column 20")},
        {"summary sign-on with a fraction", Reply::json(200, "[]"), Reply::json(200, R"([{"signOn":3.5}])"), 2,
         bad_json("invalid type: floating point `3.5`, expected i32 at line 1 column 14")},
        {"summaries as one object", Reply::json(200, "[]"), Reply::json(200, "{}"), 2,
         bad_json("invalid type: map, expected a sequence at line 1 column 0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.server.on("GET", "/api/rosters", c.rosters);
        s.server.on("GET", summaries_path, c.summaries);
        auto r = load_rosters_task(s.client, uuid(kNetwork));
        EXPECT_EQ(outcome(r), c.expected);
        auto sent = s.server.requests();
        ASSERT_EQ(sent.size(), c.requests);
        expect_request(sent[0], "GET", rosters_path.substr(1), std::nullopt);
        if (c.requests > 1) expect_request(sent[1], "GET", summaries_path.substr(1), std::nullopt);
        if (std::string(c.name) == "both lists") {
            ASSERT_EQ(r->first.size(), 1u);
            EXPECT_EQ(r->first[0].name, "R1");
            ASSERT_EQ(r->second.size(), 2u);
            EXPECT_EQ(r->second[0], DutySummaryDto{});
            EXPECT_EQ(r->second[1].code, "S1");
            EXPECT_EQ(r->second[1].signOn, 21600);
            EXPECT_EQ(r->second[1].workSeconds, 25200);
        }
    }
}

TEST(EndpointsScheduling, VehicleBlockBoard) {
    const std::string reply = R"({"date":"2025-03-07","blocks":[{}],"unassigned":[{},{}],"depots":[{}],"minLayoverSeconds":300,"peakVehicles":-1})";
    auto board = [&reply](std::int32_t layover, std::optional<Uuid> line) {
        return [=](const ApiClient& c) {
            auto r = api_get_block_board(c, uuid(kNetwork), date(2025, 3, 7), layover, line);
            ASSERT_TRUE(r) << outcome(r);
            EXPECT_EQ(r->date, date(2025, 3, 7));
            EXPECT_EQ(r->blocks.size(), 1u);
            EXPECT_EQ(r->unassigned.size(), 2u);
            EXPECT_EQ(r->depots.size(), 1u);
            EXPECT_EQ(r->minLayoverSeconds, 300);
            EXPECT_EQ(r->peakVehicles, -1);
        };
    };
    const std::string path = "api/networks/" + kEndpointsSchedulingNet + "/vehicle-blocks?date=2025-03-07&minLayover=";
    run_calls({
        {"no line", board(300, std::nullopt), "GET", path + "300", std::nullopt, Reply::json(200, reply)},
        {"a line", board(300, uuid(kIdC)), "GET", path + "300&lineId=" + kEndpointsSchedulingC, std::nullopt, Reply::json(200, reply)},
        {"negative layover", board(-60, std::nullopt), "GET", path + "-60", std::nullopt, Reply::json(200, reply + "\n")},
    });
    auto bb = &failure_of<BlockBoardDto>;
    run_reads({
        {bb, "{}", "ok"},
        {bb, R"({"date":null})", "ok"},
        {bb, R"({"blocks":null})", "invalid type: null, expected a sequence at line 1 column 14"},
        {bb, R"({"peakVehicles":2.5})", "invalid type: floating point `2.5`, expected i32 at line 1 column 19"},
        {bb, R"({"peakVehicles":3000000000})", "invalid value: integer `3000000000`, expected i32 at line 1 column 26"},
        {bb, R"({"o":{"k":[]},"blocks":[]})", "ok"},
        {bb, R"({"blocks":[],"blocks":[]})", "duplicate field `blocks` at line 1 column 21"},
        {bb, " \n ", "invalid type: null, expected struct BlockBoardDto at line 1 column 4"},
        {bb, "{}x", "trailing characters at line 1 column 3"},
    });
}

TEST(EndpointsScheduling, CrewBoard) {
    auto board = [](std::optional<Uuid> pattern) {
        return [=](const ApiClient& c) {
            auto r = api_get_crew_board(c, uuid(kNetwork), pattern);
            ASSERT_TRUE(r) << outcome(r);
            EXPECT_EQ(r->patternId, uuid(kIdA));
            EXPECT_EQ(r->patterns.size(), 2u);
            EXPECT_EQ(r->rows.size(), 1u);
        };
    };
    const std::string reply = R"({"patternId":")" + kEndpointsSchedulingA + R"(","patterns":[{},{}],"rows":[{}]})";
    run_calls({
        {"no regime", board(std::nullopt), "GET", "api/networks/" + kEndpointsSchedulingNet + "/crew", std::nullopt, Reply::json(200, reply)},
        {"a regime", board(uuid(kIdA)), "GET", "api/networks/" + kEndpointsSchedulingNet + "/crew?patternId=" + kEndpointsSchedulingA, std::nullopt,
         Reply::json(200, reply)},
    });
    auto cb = &failure_of<CrewBoardDto>;
    run_reads({
        {cb, "{}", "ok"},
        {cb, R"({"patternId":null})", "ok"},
        {cb, R"({"patternId":"nope"})", "UUID parsing failed: invalid character: found `n` at 1 at line 1 column 19"},
        {cb, R"({"rows":null})", "invalid type: null, expected a sequence at line 1 column 12"},
        {cb, R"({"rows":[],"rows":[]})", "duplicate field `rows` at line 1 column 17"},
        {cb, "", "invalid type: null, expected struct CrewBoardDto at line 1 column 4"},
    });
}
