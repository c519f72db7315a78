// The session token's copies: every buffer of the client's that held it is wiped before it is
// given back. The test watches the memory this thread gives back while a request is built, sent
// and answered, and fails when a freed buffer still holds the token.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "api/calls.hpp"
#include "fake_server/fake_server.hpp"
#include "records/network.hpp"
#include "util/secret.hpp"

// The sanitizers replace the allocator themselves: GCC says so with __SANITIZE_ADDRESS__, clang
// through __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MELVORA_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MELVORA_UNDER_ASAN 1
#endif

#if defined(__GLIBC__) && !defined(MELVORA_UNDER_ASAN)
#include <malloc.h>
#define MELVORA_WATCH_FREED_MEMORY 1
#endif

namespace secret_copies_test {

// What the watch looks for, and whether this thread's frees are watched.
thread_local const std::string* t_watched = nullptr;
thread_local bool t_inside = false;
std::atomic<int> g_found{0};

void look(void* p, std::size_t size) {
    if (!p || !t_watched || t_inside || size < t_watched->size()) return;
    t_inside = true;
    if (memmem(p, size, t_watched->data(), t_watched->size())) ++g_found;
    t_inside = false;
}

/// Watches this thread's frees for `token` while alive: for its second half, since a text
/// emptied before it goes keeps all but its first character.
struct Watch {
    std::string needle;
    explicit Watch(const std::string& token) : needle(token.substr(token.size() / 2)) {
        g_found = 0;
        t_watched = &needle;
    }
    ~Watch() { t_watched = nullptr; }
    int found() const { return g_found.load(); }
};

}  // namespace secret_copies_test

#ifdef MELVORA_WATCH_FREED_MEMORY
void operator delete(void* p) noexcept {
    if (p) secret_copies_test::look(p, malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t size) noexcept {
    secret_copies_test::look(p, size);
    std::free(p);
}
#endif

namespace secret_copies_test {
namespace {

using namespace melvora;
using namespace melvora::api;
using melvora::testing::FakeServer;
using melvora::testing::Reply;

// Long enough to live outside any string's own small buffer.
const std::string kToken = "tok-5c1f0e2b9d7a4e3f8b6c1a0d9e8f7a6b5c4d3e2f1a0b9c8d7e6f5a4b3c2d1e0";
const std::string kNext = "tok-0a9b8c7d6e5f4a3b2c1d0e9f8a7b6c5d4e3f2a1b0c9d8e7f6a5b4c3d2e1f0a9";

TransportOptions quick() {
    TransportOptions o;
    o.connect_timeout = std::chrono::milliseconds(10000);
    o.total_timeout = std::chrono::milliseconds(30000);
    return o;
}

TEST(SecretCopies, TheTokenIsWipedFromEveryBufferGivenBack) {
#ifndef MELVORA_WATCH_FREED_MEMORY
    GTEST_SKIP() << "freed memory is watched with the C library of Linux only";
#endif
    FakeServer server;
    server.on("GET", "/api/stops", Reply::json(200, R"({"code":"ok"})"));
    // A login reply long enough to grow its buffer several times as it arrives.
    server.on("POST", "/api/auth/login",
              Reply::json(200, R"({"token":")" + kNext + R"(","pad":")" + std::string(300'000, 'x') + "\"}"));
    {
        auto client = ApiClient::create(server.url(), quick());
        client->set_token(kToken);
        {
            Watch watch(kToken);
            // The header copies of every request sent, and the client's own state.
            for (int i = 0; i < 3; ++i) {
                auto r = get_json<MapStopDto>(*client, "api/stops");
                ASSERT_TRUE(r) << r.error().fmt();
            }
            // The token replaced.
            client->set_token(kNext);
            EXPECT_EQ(watch.found(), 0) << "a buffer holding the replaced token was given back";
        }
        {
            Watch watch(kNext);
            // A reply that carries a token, wiped by its reader once read.
            Request req = client->authorize(detail::prepare(*client, "POST", "api/auth/login"));
            req.secret_reply = true;
            auto reply = client->send(req);
            ASSERT_TRUE(reply);
            EXPECT_NE(reply->body.find(kNext), std::string::npos);
            wipe_secret(reply->body);
            client.reset();  // the last holder: the client's state goes
            EXPECT_EQ(watch.found(), 0) << "a buffer holding the token was given back";
        }
    }
    EXPECT_EQ(server.requests().at(0).header("Authorization"), "Bearer " + kToken);
}

}  // namespace
}  // namespace secret_copies_test
