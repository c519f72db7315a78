// Hostile replies: deterministic from the seed, still JSON, and holding every kind of mutation.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "demo_support.hpp"
#include "hostile.hpp"
#include "json/codec.hpp"
#include "json/value.hpp"

namespace {

using namespace melvora;
using json::Value;

std::string sample_body() {
    std::string out = "[";
    for (int i = 0; i < 200; ++i) {
        if (i) out += ",";
        out += R"({"id":"6f1c2e0a-0000-4000-8000-)" + std::string(12 - std::to_string(i).size(), '0') + std::to_string(i) +
               R"(","name":"Gare routière","count":3,"ratio":0.5,"day":"2026-01-05","at":"2026-01-05T08:00:00Z",)"
               R"("open":true,"tags":["a","b","c"]})";
    }
    return out + "]";
}

/// What a walk over a value met.
struct Seen {
    bool extreme_number = false, long_string = false, long_list = false, null = false, far_date = false;
    bool uuid_changed = false;
    int count_kept = 0;  ///< counts left as sent (3)
};

void walk(const Value& v, Seen& s) {
    if (v.is_null()) s.null = true;
    if (const auto* i = v.get_if<std::int64_t>()) s.extreme_number |= *i == 2147483647 || *i <= -2147483647;
    if (const auto* u = v.get_if<std::uint64_t>()) s.extreme_number |= *u >= 2147483647;
    if (const auto* t = v.get_if<std::string>()) {
        s.long_string |= t->size() >= 300;
        s.far_date |= t->starts_with("9999-12-31") || t->starts_with("0001-01-01");
        s.uuid_changed |= t->size() == 36 && !t->starts_with("6f1c2e0a-0000-4000-8000-");
    }
    if (const auto* a = v.get_if<Value::Array>()) {
        s.long_list |= a->size() > 200 || (a->size() > 3 && a->size() < 200);
        for (const Value& item : *a) walk(item, s);
    }
    if (const auto* o = v.get_if<Value::Object>()) {
        for (const auto& [k, item] : *o) {
            if (const auto* n = item.get_if<std::uint64_t>(); k == "count" && n && *n == 3) ++s.count_kept;
            walk(item, s);
        }
    }
}

TEST(DemoHostile, RepliesAreTheSameForASeedStayJsonAndHoldEveryKindOfMutation) {
    const std::string body = sample_body();
    EXPECT_EQ(demo::hostile_reply(body, 7, "GET /api/stops"), demo::hostile_reply(body, 7, "GET /api/stops"));
    EXPECT_NE(demo::hostile_reply(body, 7, "GET /api/stops"), demo::hostile_reply(body, 8, "GET /api/stops"));
    EXPECT_NE(demo::hostile_reply(body, 7, "GET /api/stops"), demo::hostile_reply(body, 7, "GET /api/lines"));

    // Every seed meets huge numbers (every count among them), long texts and lists and far dates;
    // nulls, which fail a record, come in one reply in six.
    Seen seen;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        const std::string text = demo::hostile_reply(body, seed, "GET /api/stops");
        auto value = json::decode<Value>(text);
        ASSERT_TRUE(value) << "seed " << seed << ": " << value.error().to_string();
        Seen one;
        walk(*value, one);
        EXPECT_TRUE(one.extreme_number && one.long_string && one.long_list && one.far_date) << "seed " << seed;
        EXPECT_EQ(one.count_kept, 0) << "seed " << seed;
        seen.null |= one.null;
        seen.uuid_changed |= one.uuid_changed;
    }
    EXPECT_TRUE(seen.null);
    EXPECT_FALSE(seen.uuid_changed) << "ids are kept, so that records still refer to each other";

    EXPECT_EQ(demo::hostile_reply("<html>", 7, "GET /"), "<html>");
}

// Whether a reply breaks follows the seed and the request's path, not its data or query: the
// demo's data follow today, and a seed's tour must meet the same readable replies on every day.
TEST(DemoHostile, WhichRepliesBreakIsTheSameOnEveryDay) {
    std::string other_day = sample_body();
    for (std::size_t at = other_day.find("2026-01-05"); at != std::string::npos; at = other_day.find("2026-01-05", at))
        other_day.replace(at, 10, "2026-01-11");
    const auto has_null = [](const std::string& text) {
        Seen s;
        walk(*json::decode<Value>(text), s);
        return s.null;
    };
    int broken = 0;
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        const bool monday = has_null(demo::hostile_reply(sample_body(), seed, "GET /api/stops?date=2026-01-05"));
        const bool sunday = has_null(demo::hostile_reply(other_day, seed, "GET /api/stops?date=2026-01-11"));
        EXPECT_EQ(monday, sunday) << "seed " << seed;
        broken += monday ? 1 : 0;
    }
    EXPECT_GT(broken, 0);
    EXPECT_LT(broken, 24);
}

// With a list length, every outermost list that had items has that many, the lists inside them
// keep theirs and no text grows past 300 bytes (a reply that never breaks, so that all are there).
TEST(DemoHostile, AListLengthStretchesEveryOutermostList) {
    const std::string body = R"({"rows":)" + sample_body() + R"(,"none":[],"pair":[1,2],"one":{"inner":["x"]}})";
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        auto value = json::decode<Value>(demo::hostile_reply(body, seed, "GET /api/networks", 1234));
        ASSERT_TRUE(value) << "seed " << seed;
        const auto& o = *value->get_if<Value::Object>();
        const auto size = [&](const Value& v) { return v.get_if<Value::Array>() ? v.get_if<Value::Array>()->size() : 0; };
        EXPECT_EQ(size(o.at("rows")), 1234u) << "seed " << seed;
        EXPECT_EQ(size(o.at("none")), 0u);
        EXPECT_EQ(size(o.at("pair")), 1234u);
        EXPECT_EQ(size(o.at("one").get_if<Value::Object>()->at("inner")), 1234u);
        std::size_t longest = 0, inner = 0;
        for (const Value& row : *o.at("rows").get_if<Value::Array>()) {
            const auto* r = row.get_if<Value::Object>();
            if (!r) continue;
            if (const auto tags = r->find("tags"); tags != r->end()) inner = std::max(inner, size(tags->second));
            if (const auto name = r->find("name"); name != r->end())
                if (const auto* t = name->second.get_if<std::string>()) longest = std::max(longest, t->size());
        }
        EXPECT_LE(inner, 3u) << "seed " << seed;
        EXPECT_LE(longest, 300u + 40) << "seed " << seed;
    }
}

// The work orders' reply is a list of empty objects longer than any memory holds once read, but
// for the long lists' run; written piece by piece as it is sent, it is the same list.
TEST(DemoHostile, TheWorkOrdersAreAListOfEmptyObjectsLongerThanAnyMemoryHolds) {
    EXPECT_EQ(demo::hostile_empty_objects("GET /api/work-orders"), 60'000'000u);
    EXPECT_EQ(demo::hostile_empty_objects("GET /api/work-orders?vehicle=1"), 60'000'000u);
    EXPECT_EQ(demo::hostile_empty_objects("GET /api/work-orders", 50000), 0u);
    EXPECT_EQ(demo::hostile_empty_objects("GET /api/vehicles"), 0u);
    EXPECT_EQ(demo::hostile_empty_objects("POST /api/work-orders"), 0u);
    for (const std::uint64_t count : {1u, 2u, 1000u}) {
        const std::uint64_t length = demo::empty_objects_length(count);
        std::string whole(length, ' '), pieces(length, ' ');
        demo::write_empty_objects(count, 0, whole.data(), whole.size());
        for (std::uint64_t at = 0; at < length; at += 7)
            demo::write_empty_objects(count, at, pieces.data() + at, std::min<std::uint64_t>(7, length - at));
        EXPECT_EQ(pieces, whole);
        const auto list = json::decode<Value>(whole);
        ASSERT_TRUE(list) << list.error().to_string();
        ASSERT_TRUE(list->get_if<Value::Array>());
        EXPECT_EQ(list->get_if<Value::Array>()->size(), count);
    }
}

TEST(DemoHostile, TheLoginIsLeftAloneAndTheRepliesBehindItAreMutated) {
    std::ostringstream log;
    demo::ServerOptions options{0, false, std::nullopt, &log, 3};
    demo::DemoServer hostile(options);
    demo_test::Demo plain;
    auto client = api::ApiClient::create(hostile.url(), demo_test::quick());
    auto token = demo_test::log_in(*client, "demo", "demo");
    ASSERT_TRUE(token);
    client->set_token(*token);
    const auto networks = api::get_json<Value>(*plain.client, "api/networks");
    ASSERT_TRUE(networks && networks->get_if<Value::Array>() && !networks->get_if<Value::Array>()->empty());
    const auto& first = *networks->get_if<Value::Array>()->front().get_if<Value::Object>();
    const std::string map = "api/networks/" + *first.at("id").get_if<std::string>() + "/map";
    const auto mutated = api::get_json<json::RawValue>(*client, map);
    const auto original = api::get_json<json::RawValue>(*plain.client, map);
    ASSERT_TRUE(mutated && original);
    EXPECT_NE(mutated->text, original->text);
}

}  // namespace
