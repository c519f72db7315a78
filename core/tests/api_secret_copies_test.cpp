// The secrets' copies (the session token, the drivers' temporary passwords): every buffer of the
// client's that held one is wiped before it is given back. The test watches the memory this thread
// gives back while a request is built, sent and answered, and fails when a freed buffer still
// holds a secret.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "api/calls.hpp"
#include "api/endpoints/staff.hpp"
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

// What the watch looks for, whether this thread's frees are watched, and whether they are zeroed.
thread_local const std::vector<std::string>* t_watched = nullptr;
thread_local bool t_inside = false;
thread_local bool t_scrub = false;
std::atomic<int> g_found{0};

/// Zeroes every block this thread frees while alive (after the watch looked at it): the test's
/// own copies of the secrets (its reply texts) leave nothing in free memory that a block taken
/// later, and only partly written, would show to the watch.
struct Scrub {
    Scrub() { t_scrub = true; }
    ~Scrub() { t_scrub = false; }
};

void look(void* p, std::size_t size) {
    if (!p || !t_watched || t_inside) return;
    t_inside = true;
    for (const std::string& needle : *t_watched)
        if (size >= needle.size() && memmem(p, size, needle.data(), needle.size())) ++g_found;
    t_inside = false;
}

/// Watches this thread's frees for the secrets while alive: for the second half of each, since a
/// text emptied before it goes keeps all but its first character.
struct Watch {
    std::vector<std::string> needles;
    explicit Watch(const std::vector<std::string>& secrets) {
        for (const std::string& s : secrets) needles.push_back(s.substr(s.size() / 2));
        g_found = 0;
        t_watched = &needles;
    }
    explicit Watch(const std::string& secret) {
        needles.push_back(secret.substr(secret.size() / 2));
        g_found = 0;
        t_watched = &needles;
    }
    ~Watch() { t_watched = nullptr; }
    int found() const { return g_found.load(); }
};

}  // namespace secret_copies_test

#ifdef MELVORA_WATCH_FREED_MEMORY
void operator delete(void* p) noexcept {
    if (p) {
        secret_copies_test::look(p, malloc_usable_size(p));
        if (secret_copies_test::t_scrub) std::memset(p, 0, malloc_usable_size(p));
    }
    std::free(p);
}
void operator delete(void* p, std::size_t size) noexcept {
    secret_copies_test::look(p, size);
    if (p && secret_copies_test::t_scrub) std::memset(p, 0, malloc_usable_size(p));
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
    Scrub scrub;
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

// The drivers' temporary passwords: short ones (held inside their record), a long one and one
// written with an escape, in a reply long enough to grow its buffer several times as it arrives
// and a list that grows as it is read. Once the caller wiped the passwords it holds, no buffer
// given back holds one, whether the reply reads or not.
TEST(SecretCopies, DriversTemporaryPasswordsAreWipedFromEveryBufferGivenBack) {
#ifndef MELVORA_WATCH_FREED_MEMORY
    GTEST_SKIP() << "freed memory is watched with the C library of Linux only";
#endif
    Scrub scrub;
    const std::vector<std::string> passwords{"Qz7kP2wXv4", "Hm3tR8yLc6", "Bn5gJ1sDf9", "Wu2eK7pAq3",
                                             "Lx6cV9nMh2", "Tr4bY8zGk5-long-enough-for-the-heap", "Vx9/mQ4rTz"};
    std::string body = "[";
    for (std::size_t i = 0; i < passwords.size(); ++i) {
        std::string written = passwords[i];
        if (const auto slash = written.find('/'); slash != std::string::npos) written.replace(slash, 1, "\\/");
        body += R"({"userId":"0f8fad5b-d9cb-469f-a165-70867728950e","driverId":"7c9e6679-7425-40de-944b-e07fc1f90ae7",)"
                R"("fullName":"Conducteur )" + std::to_string(i) + R"(","username":"c)" + std::to_string(i) +
                R"(","password":")" + written + R"(","expiresOn":"2026-12-31"},)";
    }
    FakeServer server;
    server.on("POST", "/api/driver-accounts", Reply::json(200, body + R"({"pad":")" + std::string(300'000, 'x') + "\"}]"));
    server.on("POST", "/api/driver-accounts/reset", Reply::json(200, body + R"({"password":5}])"));
    auto client = ApiClient::create(server.url(), quick());
    client->set_token(kToken);
    {
        Watch watch(passwords);
        auto issued = post_empty<std::vector<DriverCredentialsDto>>(*client, "api/driver-accounts");
        ASSERT_TRUE(issued) << issued.error().fmt();
        ASSERT_EQ(issued->size(), passwords.size() + 1);
        for (std::size_t i = 0; i < passwords.size(); ++i) EXPECT_EQ((*issued)[i].password, passwords[i]);
        for (DriverCredentialsDto& a : *issued) wipe_secret(a.password);
        issued = failure(ApiError::unreachable("gone"));
        EXPECT_EQ(watch.found(), 0) << "a buffer holding a temporary password was given back";
    }
    {
        Watch watch(passwords);
        auto refused = post_empty<std::vector<DriverCredentialsDto>>(*client, "api/driver-accounts/reset");
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind, ApiError::BadJson);
        EXPECT_EQ(watch.found(), 0) << "a buffer holding a temporary password was given back";
    }
}

}  // namespace
}  // namespace secret_copies_test
