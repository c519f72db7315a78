// Hostile replies: deterministic from the seed, still JSON, and holding every kind of mutation.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "demo_support.hpp"
#include "hostile.hpp"
#include "json/codec.hpp"
#include "json/value.hpp"
#include "api/endpoints/network.hpp"
#include "api/endpoints/scheduling.hpp"
#include "records/scheduling.hpp"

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

namespace hostile_nested_test {

using namespace melvora;
using json::Value;

// A network's block board is a record of nested lists: the board as it was but for its blocks,
// copies of its first block each of empty trips, lists far shorter than the most a list holds, a
// body under the longest the client reads whole, and more trips than any memory holds once read;
// written piece by piece as it is sent, it is the same text. Only the board, and not in the long
// lists' run.
TEST(DemoHostile, TheBlockBoardIsARecordOfNestedListsPastMemory) {
    const std::string body = R"({"date":"2026-12-28","minLayoverSeconds":300,"blocks":[)"
                             R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","code":"V01","trips":[{"code":"1001"}],"links":[]},)"
                             R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964fe","code":"V02"}],"unassigned":[]})";
    const std::string board = "GET /api/networks/6f9619ff-8b86-d011-b42d-00c04fc964ff/vehicle-blocks";
    EXPECT_FALSE(demo::hostile_nested_lists(board, body, 50000));
    EXPECT_FALSE(demo::hostile_nested_lists("POST /api/networks/6f9619ff-8b86-d011-b42d-00c04fc964ff/vehicle-blocks", body));
    EXPECT_FALSE(demo::hostile_nested_lists("GET /api/networks/a/b/vehicle-blocks", body));
    EXPECT_FALSE(demo::hostile_nested_lists("GET /api/vehicle-blocks", body));
    const auto reply = demo::hostile_nested_lists(board + "?date=2026-12-28&minLayover=300", body);
    ASSERT_TRUE(reply);
    EXPECT_LT(reply->length(), std::uint64_t{256} << 20) << "read whole by the client";
    EXPECT_GT(demo::kNestedBlocks * demo::kNestedTrips * sizeof(BlockTripDto), std::uint64_t{20'000'000'000});
    EXPECT_LT(demo::kNestedTrips * sizeof(BlockTripDto), json::kListRoom) << "each list within its own room";
    EXPECT_EQ(reply->count, demo::kNestedBlocks);
    const auto block = json::decode<VehicleBlockDto>(reply->item);
    ASSERT_TRUE(block) << block.error().to_string();
    EXPECT_EQ(block->code, "V01");
    EXPECT_EQ(block->trips.size(), demo::kNestedTrips);

    // The same board with fewer blocks of fewer trips, written whole and in pieces.
    demo::StreamedReply small = *reply;
    small.item = R"({"code":"V01","trips":[{},{}]})";
    small.count = 3;
    std::string whole(small.length(), ' '), pieces(small.length(), ' ');
    small.write(0, whole.data(), whole.size());
    for (std::uint64_t at = 0; at < small.length(); at += 5)
        small.write(at, pieces.data() + at, std::min<std::uint64_t>(5, small.length() - at));
    EXPECT_EQ(pieces, whole);
    const auto read = json::decode<BlockBoardDto>(whole);
    ASSERT_TRUE(read) << read.error().to_string() << "\n" << whole;
    EXPECT_EQ(read->minLayoverSeconds, 300);
    ASSERT_EQ(read->blocks.size(), 3u);
    EXPECT_EQ(read->blocks.back().trips.size(), 2u);

    // What the server streams: the work orders' empty objects, the board's nested lists.
    const auto orders = demo::hostile_streamed("GET /api/work-orders", "[]");
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->length(), demo::empty_objects_length(60'000'000));
    EXPECT_TRUE(demo::hostile_streamed(board, body));
    EXPECT_FALSE(demo::hostile_streamed("GET /api/vehicles", "[]"));
}

// Through the server, the client refuses the board in French, and the next call is answered.
TEST(DemoHostile, TheClientRefusesTheNestedListsInFrench) {
    std::ostringstream log;
    demo::DemoServer hostile(demo::ServerOptions{0, false, std::nullopt, &log, 3});
    auto client = api::ApiClient::create(hostile.url(), demo_test::quick());
    auto token = demo_test::log_in(*client, "demo", "demo");
    ASSERT_TRUE(token);
    client->set_token(*token);
    const auto networks = api::api_list_networks(*client);
    ASSERT_TRUE(networks && !networks->empty());
    const auto board = api::api_get_block_board(*client, networks->front().id, today_local(), 300, std::nullopt);
    ASSERT_FALSE(board);
    EXPECT_EQ(board.error().fmt(), "Réponse JSON invalide : listes trop longues (plus de " +
                                       std::to_string(json::kReadListRoom >> 20) + " Mo en tout)");
    EXPECT_TRUE(api::get_json<Value>(*client, "api/networks"));
}

}  // namespace hostile_nested_test
