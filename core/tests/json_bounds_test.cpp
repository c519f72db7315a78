// Numbers declared within bounds: the record holds the number as sent (a record saved back carries
// it unchanged), loops and drawings take it within the bounds, and the observer hears of one beyond.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/endpoints/offer.hpp"
#include "json/codec.hpp"
#include "records/staff.hpp"

namespace {

using namespace melvora;

// Decodes JSON bodies into records whose numeric fields carry declared bounds, then compares the
// number the record holds, the number json::bounded or clamp yields, and the reports the observer
// received. Reports land in the shared list g_heard, filled by the observer the fixture installs,
// so a test that counts them over several bodies clears the list before each one. A pair of
// helpers writes a decoded record back to JSON and checks that the numbers sent are still there.
// The last test runs a huge, a negative and a normal number through one table of readers.
struct Heard {
    std::string field;
    std::int64_t sent, bound;
};
// Global because hear is a plain function with no object to write into; entries stay in the order
// the reports came, which is why g_heard[0] is the first.
std::vector<Heard> g_heard;

// The record and key texts are copied into one owned string, so an entry does not depend on the
// Bounded it came from. The joined form, such as RosterDto.weekCount, is what the tests compare
// with.
void hear(const json::Bounded& b) { g_heard.push_back({std::string(b.record) + "." + std::string(b.key), b.sent, b.bound}); }

class Bounds : public ::testing::Test {
protected:
    void SetUp() override {
        // Emptied before the observer is installed, so a test starts from no reports whatever the
        // previous one left behind.
        g_heard.clear();
        json::set_bounded_observer(hear);
    }
    // The observer is set outside the fixture object, so it has to be taken away here or it would
    // stay installed after the test ends.
    void TearDown() override { json::set_bounded_observer(nullptr); }
};

struct Counts {
    // The default 0 lies below the lower bound 1 on purpose: decoding "{}" must leave it at 0,
    // which shows that a default is not pulled into the bounds.
    std::int32_t count = 0;
    std::optional<std::int32_t> maybe;
    std::vector<std::int32_t> many;
    // Unsigned with a lower bound of 0, so a number that decodes can pass only the upper end.
    std::uint64_t index = 0;

    static constexpr std::string_view json_name = "Counts";
    template <class S = Counts>
    static constexpr auto json_fields() {
        // The order listed is also the order of the array form: in the body
        // [2147483647,-2147483648,[2147483647],4294967296] the items go to count, maybe, many and
        // index.
        return json::Fields{
            json::field("count", &S::count).within(1, 26),
            json::field("maybe", &S::maybe).within(-10, 10),
            json::field("many", &S::many).within(0, 99),
            json::field("index", &S::index).within(0, 1000),
        };
    }
};

TEST_F(Bounds, ExtremeCountsAreHeldAsSentAndUsedWithinTheBounds) {
    // The four middle members are the values expected after bounding, not the ones held; heard
    // counts single numbers, so [-1,50,100000] against 0 to 99 gives 2.
    struct Case {
        const char* body;
        std::int32_t count;
        std::optional<std::int32_t> maybe;
        std::vector<std::int32_t> many;
        std::uint64_t index;
        std::size_t heard;
    };
    // The numbers as loops and drawings take them.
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
        // An ASSERT leaves the whole test, so a body that does not decode also stops the cases
        // after it; got must hold a record before it is dereferenced below.
        ASSERT_TRUE(got) << c.body << ": " << got.error().to_string();
        EXPECT_EQ(json::bounded<&Counts::count>(*got), c.count) << c.body;
        EXPECT_EQ(json::bounded<&Counts::maybe>(*got), c.maybe) << c.body;
        std::vector<std::int32_t> many;
        // The bounds of a list apply to its items, so each one is clamped by itself: -1 becomes 0,
        // 50 stays and 100000 becomes 99.
        for (std::int32_t n : got->many) many.push_back(json::bounds_of<&Counts::many>().clamp(n));
        EXPECT_EQ(many, c.many) << c.body;
        EXPECT_EQ(json::bounded<&Counts::index>(*got), c.index) << c.body;
        // Counted before the body is decoded a second time below, since that decode meets the same
        // numbers and could add reports of its own.
        EXPECT_EQ(g_heard.size(), c.heard) << c.body;
        // The record holds what was sent: written again, the body reads back the same.
        auto again = json::decode<Counts>(json::encode(*got));
        ASSERT_TRUE(again) << c.body;
        EXPECT_EQ(again->count, got->count) << c.body;
        EXPECT_EQ(again->maybe, got->maybe) << c.body;
        EXPECT_EQ(again->many, got->many) << c.body;
        EXPECT_EQ(again->index, got->index) << c.body;
    }
    // The loop above only compares one decode with another, which would also agree if both had
    // clamped. These two lines pin the held numbers to literals: 0 stays 0, and -1 and 100000 stay
    // in the list.
    EXPECT_EQ(json::decode<Counts>(R"({"count":0,"many":[-1,100000]})")->count, 0);
    EXPECT_EQ(json::decode<Counts>(R"({"count":0,"many":[-1,100000]})")->many, (std::vector<std::int32_t>{-1, 100000}));
    // Beyond its kind a number still fails: the bound applies to what the kind reads.
    EXPECT_FALSE(json::decode<Counts>(R"({"count":2147483648})"));
    // A missing key keeps the default, which the bound does not touch.
    EXPECT_EQ(json::decode<Counts>("{}")->count, 0);
}

TEST_F(Bounds, ARosterOfHugeWeekCountIsDrawnAsTheLongestCycleSavedAsSentAndSaysSo) {
    auto r = json::decode<RosterDto>(R"({"name":"R","weekCount":2147483647})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->weekCount, 2147483647);
    EXPECT_EQ(json::bounded<&RosterDto::weekCount>(*r), 10000);
    // Must hold before g_heard[0] is read, and comes before the second decode so that only the
    // first read and its use are counted.
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].field, "RosterDto.weekCount");
    EXPECT_EQ(g_heard[0].sent, 2147483647);
    EXPECT_EQ(g_heard[0].bound, 10000);
    EXPECT_EQ(json::decode<RosterDto>(json::encode(*r))->weekCount, 2147483647);
}

// Whether every member of `part` (an object's keys, an array's items, a number) is in `whole`.
bool bound_body_carries(const json::Value& whole, const json::Value& part) {
    // The kind of `part` decides the comparison. Keys found only in `whole` are ignored, since a
    // record written back may carry fields that the body sent left out.
    if (const auto* o = part.get_if<json::Value::Object>()) {
        const auto* w = whole.get_if<json::Value::Object>();
        if (!w) return false;
        for (const auto& [k, v] : *o) {
            auto it = w->find(k);
            if (it == w->end() || !bound_body_carries(it->second, v)) return false;
        }
        return true;
    }
    if (const auto* a = part.get_if<json::Value::Array>()) {
        const auto* w = whole.get_if<json::Value::Array>();
        // Lists must match in length and position, unlike objects, so an item dropped, added or
        // moved on the way back is noticed.
        if (!w || w->size() != a->size()) return false;
        for (std::size_t i = 0; i < a->size(); ++i)
            if (!bound_body_carries((*w)[i], (*a)[i])) return false;
        return true;
    }
    // Reached for texts, numbers, booleans and null, where nothing is nested and plain equality
    // decides.
    return whole == part;
}

// Decoded then written again: the body of a record with its value in `body`.
template <class T>
std::optional<json::Value> bound_saved_back(const std::string& body) {
    auto r = json::decode<T>(body);
    if (!r) return std::nullopt;
    // The text written is read again as a free value, the same form the test gives the body sent,
    // so the two compare as values and spacing or key order plays no part.
    auto v = json::decode<json::Value>(json::encode(*r));
    if (!v) return std::nullopt;
    return *v;
}

// Every record with a field declared within bounds, each such field beyond both ends: what is
// saved back carries the numbers as they came.
TEST_F(Bounds, EveryBoundedFieldIsSavedBackAsSent) {
    using SavedBack = std::optional<json::Value> (*)(const std::string&);
    struct Case {
        const char* record;
        // A plain function pointer lets instances of bound_saved_back for different record types
        // sit in one table.
        SavedBack save;
        std::vector<std::string> bodies;
    };
    // The upper ends are probed one step beyond as well as far beyond: 10000 for the graph
    // positions, whose upper bound is 9999, and then the largest number the field's kind can hold.
    const Case cases[] = {
        {"RosterDto", &bound_saved_back<RosterDto>,
         {R"({"weekCount":30})", R"({"weekCount":0})", R"({"weekCount":-3})", R"({"weekCount":2147483647})",
          R"({"weekCount":30,"issues":[{"week":29,"day":9},{"week":-5,"day":-2}]})"}},
        {"RosterIssueDto", &bound_saved_back<RosterIssueDto>,
         {R"({"week":27,"day":8})", R"({"week":-2147483648,"day":-2147483648})"}},
        {"GraphRouteDto", &bound_saved_back<GraphRouteDto>, {R"({"axisIndexes":[0,10000,18446744073709551615]})"}},
        {"GraphTripDto", &bound_saved_back<GraphTripDto>,
         {R"({"routeIndex":10000,"reliefStop":10000})", R"({"routeIndex":18446744073709551615,"reliefStop":2147483647})",
          R"({"reliefStop":-2147483648})"}},
        {"TimeDistanceGraphDto", &bound_saved_back<TimeDistanceGraphDto>,
         {R"({"routes":[{"axisIndexes":[12345]}],"trips":[{"routeIndex":12345,"reliefStop":12345}]})"}},
    };
    for (const Case& c : cases) {
        for (const std::string& body : c.bodies) {
            const auto sent = json::decode<json::Value>(body);
            ASSERT_TRUE(sent) << body;
            const auto saved = c.save(body);
            ASSERT_TRUE(saved) << c.record << " " << body;
            EXPECT_TRUE(bound_body_carries(*saved, *sent)) << c.record << " " << body << " saved as " << json::encode(*saved);
        }
    }
}

// The number that a decoded reply holds and the number loops and drawings take, none when the
// reply fails.
struct BoundTaken {
    // Both are signed 64-bit whatever the field's kind, so one table serves signed and unsigned
    // fields; unsigned readers cap at INT64_MAX before converting.
    std::int64_t held, used;
    friend bool operator==(const BoundTaken&, const BoundTaken&) = default;
};
template <class R, class M, class U>
std::optional<BoundTaken> got(const R& reply, M member, U used) {
    // A failed reply gives no pair at all, which the table matches with an empty `used`, as for -1
    // sent to an unsigned field.
    if (!reply) return std::nullopt;
    return BoundTaken{static_cast<std::int64_t>(member(*reply)), static_cast<std::int64_t>(used(*reply))};
}

// The positions and counts of replies that the client draws or indexes by.
TEST_F(Bounds, RepliesHoldTheNumbersTheClientIndexesByAndUseThemWithinBounds) {
    using Read = std::optional<BoundTaken> (*)(const std::string& n);
    struct Reading {
        const char* sent;
        std::optional<std::int64_t> used;  // none: the reply fails, as it did before any bound
        bool heard;
    };
    struct Case {
        const char* field;
        // The readers are lambdas without captures, so they convert to this function pointer; each
        // puts `n` into its JSON body as a bare number.
        Read read;
        Reading huge, negative, normal;
    };
    const Case cases[] = {
        {"RosterDto.weekCount",
         [](const std::string& n) {
             return got(json::decode<RosterDto>(R"({"name":"R","weekCount":)" + n + "}"),
                        [](const RosterDto& r) { return r.weekCount; },
                        [](const RosterDto& r) { return json::bounded<&RosterDto::weekCount>(r); });
         },
         {"2147483647", 10000, true}, {"-2147483648", 1, true}, {"52", 52, false}},
        // One past each end of the longest grid: a problem off the grid stays off it.
        {"RosterIssueDto.week",
         [](const std::string& n) {
             // The roster declares 4 weeks, yet week 51 is taken as sent and unreported: the bound
             // is fixed on the field and does not follow the roster's own weekCount.
             return got(json::decode<RosterDto>(R"({"name":"R","weekCount":4,"issues":[{"week":)" + n + R"(,"day":2}]})"),
                        [](const RosterDto& r) { return r.issues.at(0).week; },
                        [](const RosterDto& r) { return json::bounded<&RosterIssueDto::week>(r.issues.at(0)); });
         },
         {"2147483647", 10000, true}, {"-2147483648", -1, true}, {"51", 51, false}},
        {"RosterIssueDto.day",
         [](const std::string& n) {
             // The issue is written in its array form, so `n` reaches day by its position after
             // the week.
             return got(json::decode<RosterDto>(R"({"name":"R","issues":[[1,)" + n + R"(,"error","x"]]})"),
                        [](const RosterDto& r) { return r.issues.at(0).day; },
                        [](const RosterDto& r) { return json::bounded<&RosterIssueDto::day>(r.issues.at(0)); });
         },
         {"2147483647", 7, true}, {"-2", -1, true}, {"6", 6, false}},
        // Unsigned positions: a negative one still fails the reply; one past the stops is held.
        {"GraphRouteDto.axisIndexes",
         [](const std::string& n) {
             return got(json::decode<TimeDistanceGraphDto>(R"({"routes":[{"axisIndexes":[0,)" + n + "]}]}"),
                        [](const TimeDistanceGraphDto& g) {
                            // Capped before the cast because 18446744073709551615 would turn into
                            // -1 as a signed number; capped, it shows as 9223372036854775807.
                            return static_cast<std::int64_t>(
                                std::min<std::uint64_t>(g.routes.at(0).axisIndexes.at(1), INT64_MAX));
                        },
                        [](const TimeDistanceGraphDto& g) {
                            // axisIndexes is a list, so the field's bounds are fetched and applied
                            // to the one item under test, the second, since the body puts a fixed
                            // 0 first.
                            return json::bounds_of<&GraphRouteDto::axisIndexes>().clamp(g.routes.at(0).axisIndexes.at(1));
                        });
         },
         {"18446744073709551615", 9999, true}, {"-1", std::nullopt, false}, {"7", 7, false}},
        {"GraphTripDto.routeIndex",
         [](const std::string& n) {
             return got(json::decode<TimeDistanceGraphDto>(R"({"trips":[{"routeIndex":)" + n + "}]}"),
                        [](const TimeDistanceGraphDto& g) {
                            return static_cast<std::int64_t>(std::min<std::uint64_t>(g.trips.at(0).routeIndex, INT64_MAX));
                        },
                        [](const TimeDistanceGraphDto& g) { return json::bounded<&GraphTripDto::routeIndex>(g.trips.at(0)); });
         },
         {"18446744073709551615", 9999, true}, {"-1", std::nullopt, false}, {"2", 2, false}},
        // A negative relief position is used as sent: only the high side is bounded.
        {"GraphTripDto.reliefStop",
         [](const std::string& n) {
             return got(json::decode<TimeDistanceGraphDto>(R"({"trips":[{"reliefStop":)" + n + "}]}"),
                        [](const TimeDistanceGraphDto& g) { return g.trips.at(0).reliefStop.value(); },
                        [](const TimeDistanceGraphDto& g) {
                            // Bounding an optional field gives an optional back; value() is fine
                            // here because the body always sends reliefStop.
                            return json::bounded<&GraphTripDto::reliefStop>(g.trips.at(0)).value();
                        });
         },
         {"2147483647", 9999, true}, {"-1", -1, false}, {"12", 12, false}},
    };
    for (const Case& c : cases) {
        for (const Reading& r : {c.huge, c.negative, c.normal}) {
            g_heard.clear();
            const std::optional<BoundTaken> taken = c.read(r.sent);
            // Whether the reply reads at all must agree with the table first, as the lines below
            // dereference both sides.
            ASSERT_EQ(taken.has_value(), r.used.has_value()) << c.field << " " << r.sent;
            if (!taken) continue;
            // A negative text is parsed as signed. The others go through the unsigned parser,
            // since 18446744073709551615 does not fit a signed number, and are then capped at
            // INT64_MAX exactly as the readers cap theirs.
            const std::int64_t sent = r.sent[0] == '-' ? std::stoll(r.sent)
                                                       : static_cast<std::int64_t>(std::min<std::uint64_t>(
                                                             std::stoull(r.sent), INT64_MAX));
            EXPECT_EQ(taken->held, sent) << c.field << " " << r.sent;
            EXPECT_EQ(taken->used, *r.used) << c.field << " " << r.sent;
            // An ASSERT because g_heard[0] is read next; it also checks that a number within
            // bounds causes no report.
            ASSERT_EQ(g_heard.size(), r.heard ? 1u : 0u) << c.field << " " << r.sent;
            if (!r.heard) continue;
            EXPECT_EQ(g_heard[0].field, c.field);
            // The bound reported is the end that was passed, hence the value used: 9999 for a
            // routeIndex of 18446744073709551615.
            EXPECT_EQ(g_heard[0].bound, *r.used) << c.field;
        }
    }
}

}  // namespace
