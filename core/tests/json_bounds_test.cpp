// Numbers read within bounds: a value beyond reads as the nearer bound and the observer hears of it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

}  // namespace
