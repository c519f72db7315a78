// The memory a reply takes while it arrives: room for what came, not for what its head announces,
// an allocation that fails while the library hands over the body ends that request only, long
// bodies held at once take turns, and a list longer than the memory holds is the reply's error.
// The test watches the allocations this thread makes while a request is sent and answered, and
// can make the large ones fail.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <future>
#include <new>
#include <string>
#include <vector>

#include "api/calls.hpp"
#include "fake_server/fake_server.hpp"
#include "records/network.hpp"
#include "records/workshop.hpp"

// The sanitizers replace the allocator themselves: GCC says so with __SANITIZE_ADDRESS__, clang
// through __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MELVORA_REPLY_MEMORY_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MELVORA_REPLY_MEMORY_UNDER_ASAN 1
#endif

namespace reply_memory_test {

constexpr std::size_t kNever = static_cast<std::size_t>(-1);

// Whether this thread's allocations are watched, the largest seen, the size from which they fail,
// and the size of an allocation after which the next one fails (once).
thread_local bool t_watched = false;
thread_local std::size_t t_largest = 0;
thread_local std::size_t t_fail_from = kNever;
thread_local std::size_t t_fail_next_after = kNever;
thread_local bool t_fail_next = false;

/// Watches this thread's allocations while alive; those of `fail_from` bytes or more throw, and
/// so does the first one after an allocation of `fail_next_after` bytes or more.
struct Watch {
    explicit Watch(std::size_t fail_from = kNever, std::size_t fail_next_after = kNever) {
        t_largest = 0;
        t_fail_from = fail_from;
        t_fail_next_after = fail_next_after;
        t_fail_next = false;
        t_watched = true;
    }
    ~Watch() {
        t_watched = false;
        t_fail_from = kNever;
        t_fail_next_after = kNever;
        t_fail_next = false;
    }
    std::size_t largest() const { return t_largest; }
};

}  // namespace reply_memory_test

#ifndef MELVORA_REPLY_MEMORY_UNDER_ASAN
#define MELVORA_WATCH_ALLOCATIONS 1
void* operator new(std::size_t size) {
    using namespace reply_memory_test;
    if (t_watched) {
        t_largest = std::max(t_largest, size);
        if (size >= t_fail_from) throw std::bad_alloc();
        if (t_fail_next) {
            t_fail_next = false;
            t_fail_next_after = kNever;
            throw std::bad_alloc();
        }
        if (size >= t_fail_next_after) t_fail_next = true;
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
#endif

namespace reply_memory_test {
namespace {

using namespace melvora;
using namespace melvora::api;
using melvora::testing::FakeServer;
using melvora::testing::Reply;

TransportOptions quick() {
    TransportOptions o;
    o.connect_timeout = std::chrono::milliseconds(10000);
    o.total_timeout = std::chrono::milliseconds(30000);
    return o;
}

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A head announcing 400 MiB, then a few bytes and the end of the connection: nothing near the
// announced size is taken, and the reply is the transport's error. A long body announced
// honestly still arrives whole.
TEST(ReplyMemory, RoomGrowsWithWhatArrivesNotWithWhatIsAnnounced) {
#ifndef MELVORA_WATCH_ALLOCATIONS
    GTEST_SKIP() << "allocations are watched without the address sanitizer only";
#endif
    FakeServer server;
    auto client = ApiClient::create(server.url(), quick());
    server.on("GET", "/api/stops", Reply::cut_body(200, R"({"code":)", 400 * kMiB));
    server.on("GET", "/api/long", Reply::json(200, R"({"code":")" + std::string(3 * kMiB, 'x') + "\"}"));
    {
        Watch watch;
        auto r = get_json<MapStopDto>(*client, "api/stops");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, ApiError::Unreachable);
        EXPECT_EQ(r.error().message, "request or response body error for url (" + server.url("/api/stops") + ")");
        EXPECT_LT(watch.largest(), kMiB) << "room taken for the announced length";
    }
    auto whole = get_json<MapStopDto>(*client, "api/long");
    ASSERT_TRUE(whole) << whole.error().fmt();
    EXPECT_EQ(whole->code.size(), 3 * kMiB);
}

// The body's room cannot be had: the request ends with the transport's error, the program goes
// on, and the client serves the next request.
TEST(ReplyMemory, AFailedAllocationWhileTheBodyArrivesIsTheTransportsError) {
#ifndef MELVORA_WATCH_ALLOCATIONS
    GTEST_SKIP() << "allocations are watched without the address sanitizer only";
#endif
    FakeServer server;
    auto client = ApiClient::create(server.url(), quick());
    server.on("GET", "/api/long", Reply::json(200, R"({"code":")" + std::string(3 * kMiB, 'x') + "\"}"));
    server.on("GET", "/api/stops", Reply::json(200, R"({"code":"ok"})"));
    for (const bool secret : {false, true}) {
        ApiResult<Response> r = failure(ApiError::unreachable("not sent"));
        {
            Watch watch(kMiB);
            Request req = client->authorize(detail::prepare(*client, "GET", "api/long"));
            req.secret_reply = secret;
            r = client->send(req);
        }
        ASSERT_TRUE(r) << r.error().fmt();
        const auto decoded = decode_json<MapStopDto>(*r);
        ASSERT_FALSE(decoded) << secret;
        EXPECT_EQ(decoded.error().kind, ApiError::Unreachable) << secret;
        EXPECT_EQ(decoded.error().message, "request or response body error for url (" + server.url("/api/long") + ")");
    }
    auto next = get_json<MapStopDto>(*client, "api/stops");
    ASSERT_TRUE(next) << next.error().fmt();
    EXPECT_EQ(next->code, "ok");
}

// Long replies read side by side take turns: with two held whole (not read yet), a third waits
// as its body grows long, and arrives whole once one of the two is given up.
TEST(ReplyMemory, LongBodiesHeldAtOnceTakeTurns) {
    FakeServer server;
    auto client = ApiClient::create(server.url(), quick());
    const std::string body = R"({"code":")" + std::string(6 * kMiB, 'x') + "\"}";
    server.on("GET", "/api/long", Reply::json(200, body));
    const auto send = [&] { return client->send(client->authorize(detail::prepare(*client, "GET", "api/long"))); };
    ApiResult<Response> first = send();
    ApiResult<Response> second = send();
    ASSERT_TRUE(first && second);
    auto third = std::async(std::launch::async, send);
    EXPECT_EQ(third.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout)
        << "a third long body taken in while two are held";
    first = failure(ApiError::unreachable("given up"));
    const ApiResult<Response> got = third.get();
    ASSERT_TRUE(got) << got.error().fmt();
    EXPECT_EQ(got->body, body);
}

// The turn of a long body cannot be had for want of memory: that request ends with the
// transport's error, and the turn is not lost. As many such failures as there are turns leave
// both free: two long bodies held at once each have one.
TEST(ReplyMemory, ATurnThatCannotBeHadIsNotLost) {
#ifndef MELVORA_WATCH_ALLOCATIONS
    GTEST_SKIP() << "allocations are watched without the address sanitizer only";
#endif
    FakeServer server;
    auto client = ApiClient::create(server.url(), quick());
    server.on("GET", "/api/long", Reply::json(200, R"({"code":")" + std::string(6 * kMiB, 'x') + "\"}"));
    const auto send = [&] { return client->send(client->authorize(detail::prepare(*client, "GET", "api/long"))); };
    for (int i = 0; i < 2; ++i) {
        ApiResult<Response> r = failure(ApiError::unreachable("not sent"));
        {
            // The body's room is taken whole once a quarter came; the next allocation is the turn's.
            Watch watch(kNever, 4 * kMiB);
            r = send();
        }
        ASSERT_TRUE(r) << r.error().fmt();
        EXPECT_TRUE(r->body_error) << "a long body read without its turn";
    }
    const ApiResult<Response> first = send();
    const ApiResult<Response> second = send();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->turn) << "a turn lost to a failed allocation";
    EXPECT_TRUE(second->turn) << "a turn lost to a failed allocation";
}

/// A list of `n` empty objects.
std::string empty_objects(std::size_t n) {
    std::string out = "[";
    out.reserve(3 * n + 2);
    for (std::size_t i = 0; i < n; ++i) out += i ? ",{}" : "{}";
    return out + "]";
}

// A list reply of more records than the memory holds (here allocations of 16 MiB and more fail):
// the reply's error, said in French, and the client serves the next request.
TEST(ReplyMemory, AListOfMoreRecordsThanTheMemoryHoldsIsTheRepliesError) {
#ifndef MELVORA_WATCH_ALLOCATIONS
    GTEST_SKIP() << "allocations are watched without the address sanitizer only";
#endif
    FakeServer server;
    auto client = ApiClient::create(server.url(), quick());
    server.on("GET", "/api/work-orders", Reply::json(200, empty_objects(200'000)));
    server.on("GET", "/api/stops", Reply::json(200, R"({"code":"ok"})"));
    ApiResult<std::vector<WorkOrder>> orders = failure(ApiError::unreachable("not sent"));
    {
        Watch watch(16 * kMiB);
        orders = get_json<std::vector<WorkOrder>>(*client, "api/work-orders");
    }
    ASSERT_FALSE(orders);
    EXPECT_EQ(orders.error().fmt(), "Réponse du serveur trop volumineuse : la mémoire manque pour la lire.");
    auto next = get_json<MapStopDto>(*client, "api/stops");
    ASSERT_TRUE(next) << next.error().fmt();
}

/// A record a megabyte wide: few fit in a list's room.
struct WideRecord {
    std::int32_t id = 0;
    std::array<char, kMiB> pad{};

    static constexpr std::string_view json_name = "WideRecord";
    template <class S = WideRecord>
    static constexpr auto json_fields() {
        return json::Fields{json::field("id", &S::id)};
    }
};

// A list of more items than their room holds is refused as it is read, before more room is taken
// than the room, and said in French; a list as long as the room holds is read.
TEST(ReplyMemory, AListLongerThanItsRoomIsRefusedBeforeItIsTaken) {
#ifndef MELVORA_WATCH_ALLOCATIONS
    GTEST_SKIP() << "allocations are watched without the address sanitizer only";
#endif
    constexpr std::size_t most = json::kListRoom / sizeof(WideRecord);
    FakeServer server;
    auto client = ApiClient::create(server.url(), quick());
    server.on("GET", "/api/whole", Reply::json(200, empty_objects(most)));
    server.on("GET", "/api/longer", Reply::json(200, empty_objects(most + 1)));
    {
        const auto whole = get_json<std::vector<WideRecord>>(*client, "api/whole");
        ASSERT_TRUE(whole) << whole.error().fmt();
        EXPECT_EQ(whole->size(), most);
    }
    Watch watch;
    const auto longer = get_json<std::vector<WideRecord>>(*client, "api/longer");
    ASSERT_FALSE(longer);
    EXPECT_EQ(longer.error().kind, ApiError::BadJson);
    EXPECT_EQ(longer.error().fmt(), "Réponse JSON invalide : liste trop longue (plus de " + std::to_string(most) + " éléments)");
    EXPECT_LE(watch.largest(), json::kListRoom);
}

// A body longer than the longest a reply may have is given up as it comes, as a reply the memory
// cannot hold, and the next call is answered; one as long is read.
TEST(ReplyMemory, ABodyPastTheLongestIsGivenUpAsItComes) {
    TransportOptions options = quick();
    options.longest_body = kMiB;
    FakeServer server;
    auto client = ApiClient::create(server.url(), options);
    // A list of one number, spaces after it up to `bytes`.
    const auto list_of = [](std::size_t bytes) { return "[1]" + std::string(bytes - 3, ' '); };
    server.on("GET", "/api/long", Reply::json(200, list_of(kMiB + 1)));
    server.on("GET", "/api/whole", Reply::json(200, list_of(kMiB)));
    server.on("GET", "/api/stops", Reply::json(200, "[]"));
    const auto long_reply = get_json<std::vector<int>>(*client, "api/long");
    ASSERT_FALSE(long_reply);
    EXPECT_EQ(long_reply.error().fmt(), "Réponse du serveur trop volumineuse : la mémoire manque pour la lire.");
    const auto whole = get_json<std::vector<int>>(*client, "api/whole");
    ASSERT_TRUE(whole) << whole.error().fmt();
    const auto next = get_json<std::vector<MapStopDto>>(*client, "api/stops");
    ASSERT_TRUE(next) << next.error().fmt();
}

/// Two lists of wide records in one reply.
struct TwoLists {
    std::vector<WideRecord> first;
    std::vector<WideRecord> second;

    static constexpr std::string_view json_name = "TwoLists";
    template <class S = TwoLists>
    static constexpr auto json_fields() {
        return json::Fields{json::field("first", &S::first), json::field("second", &S::second)};
    }
};

// The lists of one reply share one room: two lists each as long as a list may be, which
// together take more than that room, are refused as they are read and said in French; the same
// lists shorter are read.
TEST(ReplyMemory, TheListsOfOneReplyAreBoundedTogether) {
    constexpr std::size_t each = json::kListRoom / sizeof(WideRecord);
    static_assert(2 * each * sizeof(WideRecord) > json::kReadListRoom, "two whole lists pass the reply's room");
    const auto two = [](std::size_t n) {
        return R"({"first":)" + empty_objects(n) + R"(,"second":)" + empty_objects(n) + "}";
    };
    const std::size_t fits = json::kReadListRoom / sizeof(WideRecord) / 2;
    FakeServer server;
    auto client = ApiClient::create(server.url(), quick());
    server.on("GET", "/api/fits", Reply::json(200, two(fits)));
    server.on("GET", "/api/beyond", Reply::json(200, two(each)));
    {
        const auto read = get_json<TwoLists>(*client, "api/fits");
        ASSERT_TRUE(read) << read.error().fmt();
        EXPECT_EQ(read->first.size(), fits);
        EXPECT_EQ(read->second.size(), fits);
    }
    const auto beyond = get_json<TwoLists>(*client, "api/beyond");
    ASSERT_FALSE(beyond);
    EXPECT_EQ(beyond.error().kind, ApiError::BadJson);
    EXPECT_EQ(beyond.error().fmt(), "Réponse JSON invalide : listes trop longues (plus de " +
                                        std::to_string(json::kReadListRoom >> 20) + " Mo en tout)");
    // A list of lists, each short, is bounded the same.
    std::string nested = "[";
    for (std::size_t i = 0; i < 2 * fits + 2; ++i) nested += (i ? ",[" : "[") + std::string("{}") + "]";
    nested += "]";
    server.on("GET", "/api/nested", Reply::json(200, nested));
    const auto lists = get_json<std::vector<std::vector<WideRecord>>>(*client, "api/nested");
    ASSERT_FALSE(lists);
    EXPECT_NE(lists.error().fmt().find("listes trop longues"), std::string::npos) << lists.error().fmt();
}

}  // namespace
}  // namespace reply_memory_test
