// Numbers read within bounds: a value beyond reads as the nearer bound and the observer hears of it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "api/endpoints/offer.hpp"
#include "json/codec.hpp"
#include "records/staff.hpp"

namespace {

using namespace melvora;

struct Heard {
    std::string field;
    std::int64_t sent, kept;
};
std::vector<Heard> g_heard;

void hear(const json::Bounded& b) { g_heard.push_back({std::string(b.record) + "." + std::string(b.key), b.sent, b.kept}); }

class Bounds : public ::testing::Test {
protected:
    void SetUp() override {
        g_heard.clear();
        json::set_bounded_observer(hear);
    }
    void TearDown() override { json::set_bounded_observer(nullptr); }
};

struct Counts {
    std::int32_t count = 0;
    std::optional<std::int32_t> maybe;
    std::vector<std::int32_t> many;
    std::uint64_t index = 0;

    static constexpr std::string_view json_name = "Counts";
    template <class S = Counts>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("count", &S::count).within(1, 26),
            json::field("maybe", &S::maybe).within(-10, 10),
            json::field("many", &S::many).within(0, 99),
            json::field("index", &S::index).within(0, 1000),
        };
    }
};

TEST_F(Bounds, ExtremeCountsReadAsTheNearerBound) {
    struct Case {
        const char* body;
        std::int32_t count;
        std::optional<std::int32_t> maybe;
        std::vector<std::int32_t> many;
        std::uint64_t index;
        std::size_t heard;
    };
    const Case cases[] = {
        {R"({"count":2147483647})", 26, std::nullopt, {}, 0, 1},
        {R"({"count":-2147483648})", 1, std::nullopt, {}, 0, 1},
        {R"({"count":0})", 1, std::nullopt, {}, 0, 1},
        {R"({"count":26,"maybe":-10,"many":[0,99],"index":1000})", 26, -10, {0, 99}, 1000, 0},
        {R"({"count":13,"maybe":null})", 13, std::nullopt, {}, 0, 0},
        {R"({"count":5,"maybe":2147483647})", 5, 10, {}, 0, 1},
        {R"({"count":5,"many":[-1,50,100000]})", 5, std::nullopt, {0, 50, 99}, 0, 2},
        {R"({"count":5,"index":18446744073709551615})", 5, std::nullopt, {}, 1000, 1},
        {R"([2147483647,-2147483648,[2147483647],4294967296])", 26, -10, {99}, 1000, 4},
    };
    for (const Case& c : cases) {
        g_heard.clear();
        auto got = json::decode<Counts>(c.body);
        ASSERT_TRUE(got) << c.body << ": " << got.error().to_string();
        EXPECT_EQ(got->count, c.count) << c.body;
        EXPECT_EQ(got->maybe, c.maybe) << c.body;
        EXPECT_EQ(got->many, c.many) << c.body;
        EXPECT_EQ(got->index, c.index) << c.body;
        EXPECT_EQ(g_heard.size(), c.heard) << c.body;
    }
    // Beyond its kind a number still fails: the bound applies to what the kind reads.
    EXPECT_FALSE(json::decode<Counts>(R"({"count":2147483648})"));
    // A missing key keeps the default, which the bound does not touch.
    EXPECT_EQ(json::decode<Counts>("{}")->count, 0);
}

TEST_F(Bounds, ARosterOfHugeWeekCountReadsAsTheLongestCycleAndSaysSo) {
    auto r = json::decode<RosterDto>(R"({"name":"R","weekCount":2147483647})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->weekCount, 26);
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].field, "RosterDto.weekCount");
    EXPECT_EQ(g_heard[0].sent, 2147483647);
    EXPECT_EQ(g_heard[0].kept, 26);
    // What reads back is what is written.
    EXPECT_EQ(json::decode<RosterDto>(json::encode(*r))->weekCount, 26);
}

// The number that a decoded reply holds, none when the reply fails.
template <class R, class M>
std::optional<std::int64_t> got(const R& reply, M member) {
    if (!reply) return std::nullopt;
    return static_cast<std::int64_t>(member(*reply));
}

// The positions and counts of replies that the client draws or indexes by.
TEST_F(Bounds, RepliesKeepTheNumbersTheClientIndexesByWithinBounds) {
    using Read = std::optional<std::int64_t> (*)(const std::string& n);
    struct Reading {
        const char* sent;
        std::optional<std::int64_t> kept;  // none: the reply fails, as it did before any bound
        bool heard;
    };
    struct Case {
        const char* field;
        Read read;
        Reading huge, negative, normal;
    };
    const Case cases[] = {
        {"RosterDto.weekCount",
         [](const std::string& n) {
             return got(json::decode<RosterDto>(R"({"name":"R","weekCount":)" + n + "}"),
                        [](const RosterDto& r) { return r.weekCount; });
         },
         {"2147483647", 26, true}, {"-2147483648", 1, true}, {"13", 13, false}},
        // One past each end of the longest grid: a problem off the grid stays off it.
        {"RosterIssueDto.week",
         [](const std::string& n) {
             return got(json::decode<RosterDto>(R"({"name":"R","weekCount":4,"issues":[{"week":)" + n + R"(,"day":2}]})"),
                        [](const RosterDto& r) { return r.issues.at(0).week; });
         },
         {"2147483647", 26, true}, {"-2147483648", -1, true}, {"25", 25, false}},
        {"RosterIssueDto.day",
         [](const std::string& n) {
             return got(json::decode<RosterDto>(R"({"name":"R","issues":[[1,)" + n + R"(,"error","x"]]})"),
                        [](const RosterDto& r) { return r.issues.at(0).day; });
         },
         {"2147483647", 7, true}, {"-2", -1, true}, {"6", 6, false}},
        // Unsigned positions: a negative one still fails the reply; one past the stops is held.
        {"GraphRouteDto.axisIndexes",
         [](const std::string& n) {
             return got(json::decode<TimeDistanceGraphDto>(R"({"routes":[{"axisIndexes":[0,)" + n + "]}]}"),
                        [](const TimeDistanceGraphDto& g) { return g.routes.at(0).axisIndexes.at(1); });
         },
         {"18446744073709551615", 9999, true}, {"-1", std::nullopt, false}, {"7", 7, false}},
        {"GraphTripDto.routeIndex",
         [](const std::string& n) {
             return got(json::decode<TimeDistanceGraphDto>(R"({"trips":[{"routeIndex":)" + n + "}]}"),
                        [](const TimeDistanceGraphDto& g) { return g.trips.at(0).routeIndex; });
         },
         {"18446744073709551615", 9999, true}, {"-1", std::nullopt, false}, {"2", 2, false}},
        // A negative relief position is held as sent: only the high side is bounded.
        {"GraphTripDto.reliefStop",
         [](const std::string& n) {
             return got(json::decode<TimeDistanceGraphDto>(R"({"trips":[{"reliefStop":)" + n + "}]}"),
                        [](const TimeDistanceGraphDto& g) { return g.trips.at(0).reliefStop.value(); });
         },
         {"2147483647", 9999, true}, {"-1", -1, false}, {"12", 12, false}},
    };
    for (const Case& c : cases) {
        for (const Reading& r : {c.huge, c.negative, c.normal}) {
            g_heard.clear();
            EXPECT_EQ(c.read(r.sent), r.kept) << c.field << " " << r.sent;
            ASSERT_EQ(g_heard.size(), r.heard ? 1u : 0u) << c.field << " " << r.sent;
            if (!r.heard) continue;
            EXPECT_EQ(g_heard[0].field, c.field);
            EXPECT_EQ(g_heard[0].kept, *r.kept) << c.field;
        }
    }
}

}  // namespace
