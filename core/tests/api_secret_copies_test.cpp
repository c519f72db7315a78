// The secrets' copies (the session token, the drivers' temporary passwords): every buffer of the
// client's that held one is wiped before it is given back. The test watches the memory this thread
// gives back while a request is built, sent and answered, and fails when a freed buffer still
// holds a secret.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/calls.hpp"
#include "api/endpoints/staff.hpp"
#include "api/endpoints/user_message_calls.hpp"
#include "fake_server/fake_server.hpp"
#include "memory_watch/freed_memory.hpp"
#include "records/network.hpp"
#include "records/session.hpp"
#include "util/secret.hpp"

MELVORA_WATCH_FREED_MEMORY_OPERATORS

namespace secret_copies_test {
namespace {

using namespace melvora;
using melvora::testing::freed_memory::Scrub;
using melvora::testing::freed_memory::Watch;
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

// The watch itself: a copy of the token given back unwiped, through either operator delete, is seen.
TEST(SecretCopies, TheWatchSeesATokenGivenBackUnwiped) {
#ifndef MELVORA_WATCH_FREED_MEMORY
    GTEST_SKIP() << "freed memory is watched with the C library of Linux only";
#endif
    {
        Watch watch(kToken);
        auto* copy = new std::string(kToken);
        asm volatile("" : : "g"(copy) : "memory");  // kept: the compiler may not leave out the pair
        delete copy;
        EXPECT_GT(watch.found(), 0) << "the text's buffer went unseen";
    }
    {
        Watch watch(kToken);
        char* copy = new char[kToken.size()];
        std::memcpy(copy, kToken.data(), kToken.size());
        asm volatile("" : : "g"(copy) : "memory");
        delete[] copy;
        EXPECT_GT(watch.found(), 0) << "an array given back went unseen";
    }
}

// The secret text itself, short (held inside its record) and long: destroyed, moved from,
// replaced by a move or a copy, and moved with the list it is in, it leaves nothing in the memory
// given back.
TEST(SecretCopies, ASecretTextLeavesNothingInTheMemoryItGivesBack) {
#ifndef MELVORA_WATCH_FREED_MEMORY
    GTEST_SKIP() << "freed memory is watched with the C library of Linux only";
#endif
    Scrub scrub;
    struct Held {
        SecretText text;
    };
    for (const std::string& secret : {std::string("Sh-7kPq2wZ"), std::string("Lg-9xQ-a-temporary-password-on-the-heap")}) {
        Watch watch(secret);
        std::make_unique<Held>(Held{secret}).reset();
        {
            auto from = std::make_unique<Held>(Held{secret});
            auto to = std::make_unique<Held>(Held{"an-earlier-text-of-its-own-room"});
            to->text = std::move(from->text);
            from.reset();
            to->text = SecretText("next");
        }
        {
            auto from = std::make_unique<Held>(Held{secret});
            auto to = std::make_unique<Held>();
            to->text = from->text;
            from.reset();
            to->text = from ? SecretText() : SecretText("next");
        }
        {
            std::vector<SecretText> list;
            for (int i = 0; i < 40; ++i) list.push_back(secret);
            list.erase(list.begin());
        }
        EXPECT_EQ(watch.found(), 0) << "a buffer holding " << secret << " was given back";
    }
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

// The drivers' temporary passwords: short ones (held inside their record), long ones, of 16 to 29
// characters (which outgrow a text's own buffer and not twice it) and ones written with escapes
// (one, or so many that the text grows as it is read), in a reply long enough to grow its buffer several times as it arrives
// and a list that grows as it is read. Once the caller wiped the passwords it holds, no buffer
// given back holds one, whether the reply reads or not.
TEST(SecretCopies, DriversTemporaryPasswordsAreWipedFromEveryBufferGivenBack) {
#ifndef MELVORA_WATCH_FREED_MEMORY
    GTEST_SKIP() << "freed memory is watched with the C library of Linux only";
#endif
    Scrub scrub;
    const std::vector<std::string> passwords{"Qz7kP2wXv4", "Hm3tR8yLc6", "Bn5gJ1sDf9", "Wu2eK7pAq3",
                                             "Lx6cV9nMh2", "Tr4bY8zGk5-long-enough-for-the-heap", "Vx9/mQ4rTz",
                                             "Kp8sW3nQz6Lm1Vb4Xr7T", "Jd5sLq8Wn2Rt6Yp9Zs3Fh1Gk4Cv7Bx",
                                             "Hq2/Wm7nZx4vLp9cRt3", "a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u/"};
    std::string body = "[";
    for (std::size_t i = 0; i < passwords.size(); ++i) {
        std::string written = passwords[i];
        for (auto slash = written.find('/'); slash != std::string::npos; slash = written.find('/', slash + 2))
            written.replace(slash, 1, "\\/");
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

// The session's token as the login reply gives it, of every length: inside a text's own buffer,
// of 16 to 29 characters, longer, and written with escapes. Once the caller wiped the token it
// holds, no buffer given back holds it.
TEST(SecretCopies, LoginTokensOfEveryLengthAreWipedFromEveryBufferGivenBack) {
#ifndef MELVORA_WATCH_FREED_MEMORY
    GTEST_SKIP() << "freed memory is watched with the C library of Linux only";
#endif
    Scrub scrub;
    struct Case {
        std::string token, written;
    };
    const std::vector<Case> cases{
        {"tok-short", "tok-short"},
        {"tok-3f8b6c1a0d9e8f7", "tok-3f8b6c1a0d9e8f7"},
        {"tok-9d7a4e3f8b6c1a0d9e8f7a6b5", "tok-9d7a4e3f8b6c1a0d9e8f7a6b5"},
        {kNext, kNext},
        {"tok/4e3f8b6c1a0d9e", "tok\\/4e3f8b6c1a0d9e"},
        {"t/o/k/4/e/3/f/8/b/6/c/1/a/0/d/9/e/8", "t\\/o\\/k\\/4\\/e\\/3\\/f\\/8\\/b\\/6\\/c\\/1\\/a\\/0\\/d\\/9\\/e\\/8"},
    };
    FakeServer server;
    auto client = ApiClient::create(server.url(), quick());
    for (const Case& c : cases) {
        server.on("POST", "/api/auth/login",
                  Reply::json(200, R"({"token":")" + c.written +
                                       R"(","expiresAt":"2026-03-05T18:00:00Z","user":{"id":"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b",)"
                                       R"("username":"marie.durand","displayName":"Marie Durand","role":"Admin","active":true}})"));
        Watch watch(c.token);
        auto login = post_empty<LoginResponse>(*client, "api/auth/login");
        ASSERT_TRUE(login) << login.error().fmt();
        EXPECT_EQ(login->token, c.token);
        wipe_secret(login->token);
        login = failure(ApiError::unreachable("gone"));
        EXPECT_EQ(watch.found(), 0) << "a buffer holding the token " << c.token << " was given back";
    }
}

// Bodies that carry a password: the welcome sheets' accounts (a body that outgrows the writer's
// first room), a user's new password, a user saved with one. Once the caller wiped the passwords
// it holds, no buffer given back holds one, whether the server takes the body or not.
TEST(SecretCopies, BodiesCarryingAPasswordAreWipedFromEveryBufferGivenBack) {
#ifndef MELVORA_WATCH_FREED_MEMORY
    GTEST_SKIP() << "freed memory is watched with the C library of Linux only";
#endif
    Scrub scrub;
    const Uuid id = *Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    std::vector<DriverCredentialsDto> accounts;
    std::vector<std::string> passwords;
    for (int i = 0; i < 6; ++i) {
        passwords.push_back("Wx" + std::to_string(i) + "-temporary-password-for-sheets");
        accounts.push_back({id, id, "Conducteur " + std::to_string(i), "c" + std::to_string(i), passwords.back(), Date{2026, 12, 31}});
    }
    const std::string user_password = "Nv4-a-new-password-for-the-user";
    UserInput user;
    user.username = "l.roux";
    user.password = user_password;
    passwords.push_back(user_password);
    FakeServer server;
    auto client = ApiClient::create(server.url(), quick());
    client->set_token(kToken);
    const std::string user_path = "/api/users/" + id.to_string();
    const std::string user_reply = R"({"id":")" + id.to_string() + R"(","username":"l.roux","displayName":"","role":"Operator","active":true})";
    for (const int status : {200, 500}) {
        server.on("POST", "/api/driver-accounts/sheets", Reply::json(status, "{}"));
        server.on("PUT", user_path + "/password", Reply::empty(status == 200 ? 204 : status));
        server.on("POST", "/api/users", Reply::json(status, user_reply));
        server.on("PUT", user_path, Reply::json(status, user_reply));
        Watch watch(passwords);
        (void)send_json_no_content(*client, "POST", "api/driver-accounts/sheets", accounts);
        (void)api_set_user_password(*client, id, user_password);
        (void)api_create_user(*client, user);
        (void)api_update_user(*client, id, user);
        EXPECT_EQ(watch.found(), 0) << "a buffer holding a password was given back (status " << status << ")";
    }
    ASSERT_EQ(server.requests().size(), 8u);
    EXPECT_NE(server.requests()[0].body.find(passwords[5]), std::string::npos);
    EXPECT_NE(server.requests()[1].body.find(user_password), std::string::npos);
}

}  // namespace
}  // namespace secret_copies_test
