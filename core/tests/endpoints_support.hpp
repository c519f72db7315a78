#pragma once
// Helpers of the endpoint tests: a client talking to the fake server, the check of what the
// server received, and the outcome of a call as one text.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/api_client.hpp"
#include "api/api_error.hpp"
#include "fake_server/fake_server.hpp"
#include "json/codec.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

#include "decode_support.hpp"

namespace ep {

using melvora::testing::FakeServer;
using melvora::testing::RecordedRequest;
using melvora::testing::Reply;

inline constexpr std::string_view kNetwork = "6a1f0c2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b";
inline constexpr std::string_view kIdA = "0f8e2c1a-7d3b-4c5e-9a6f-1b2c3d4e5f60";
inline constexpr std::string_view kIdB = "11111111-2222-4333-8444-555555555555";
inline constexpr std::string_view kIdC = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee";

using test_support::date;
using test_support::uuid;

inline melvora::api::TransportOptions quick() {
    melvora::api::TransportOptions o;
    o.connect_timeout = std::chrono::milliseconds(10000);
    o.total_timeout = std::chrono::milliseconds(30000);
    return o;
}

/// A logged-in client with a selected network, on a fresh fake server.
struct Session {
    FakeServer server;
    std::shared_ptr<melvora::api::ApiClient> client;

    Session() : client(melvora::api::ApiClient::create(server.url(), quick())) {
        client->set_token("tok-1");
        client->set_network(uuid(kNetwork));
    }
};

/// "ok", or the kind's number and the user text of the error.
template <class T>
std::string outcome(const melvora::api::ApiResult<T>& r) {
    if (r) return "ok";
    return std::to_string(static_cast<int>(r.error().kind)) + " " + r.error().fmt();
}
inline std::string bad_json(std::string_view cause) {
    return std::to_string(static_cast<int>(melvora::api::ApiError::BadJson)) + " Réponse JSON invalide : " +
           std::string(cause);
}
inline std::string server_error(std::string_view message) {
    return std::to_string(static_cast<int>(melvora::api::ApiError::Server)) + " " + std::string(message);
}

/// The one request as the server received it: method, target, body and the headers every call
/// carries. Without a body there is no Content-Type; no call here sends a version header.
inline void expect_request(const RecordedRequest& got, std::string_view method, std::string_view target,
                           const std::optional<std::string>& body) {
    EXPECT_EQ(got.method, method);
    EXPECT_EQ(got.target, "/" + std::string(target));
    if (body) {
        EXPECT_EQ(got.body, *body);
        EXPECT_EQ(got.header("content-type"), std::optional<std::string>("application/json"));
    } else {
        EXPECT_EQ(got.body, "");
        EXPECT_EQ(got.header("content-type"), std::nullopt);
    }
    EXPECT_EQ(got.header("authorization"), std::optional<std::string>("Bearer tok-1"));
    EXPECT_EQ(got.header("x-melvora-network"), std::optional<std::string>(kNetwork));
    EXPECT_EQ(got.header("x-melvora-version"), std::nullopt);
}

/// One endpoint call: what it must send, the recorded reply, and the check of its result.
struct Call {
    std::string name;
    std::function<void(const melvora::api::ApiClient&)> run;
    std::string method;
    std::string target;
    std::optional<std::string> body;
    Reply reply = Reply::json(200, "{}");
};

/// Runs each call against one server, one request per call.
inline void run_calls(const std::vector<Call>& calls) {
    Session s;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const auto& c = calls[i];
        SCOPED_TRACE(c.name);
        s.server.enqueue(c.reply);
        c.run(*s.client);
        auto sent = s.server.requests();
        ASSERT_EQ(sent.size(), i + 1);
        expect_request(sent.back(), c.method, c.target, c.body);
    }
}

/// One failure path: the reply and the call's outcome text.
struct Outcome {
    std::string name;
    std::function<std::string(const melvora::api::ApiClient&)> run;
    Reply reply;
    std::string expected;
};

inline void run_outcomes(const std::vector<Outcome>& cases) {
    Session s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.server.enqueue(c.reply);
        EXPECT_EQ(c.run(*s.client), c.expected);
    }
}

using test_support::decoded;
using test_support::failure_of;

/// One reading case: a decoder, a body and "ok" or the failure text.
struct ReadCase {
    std::string (*decode)(std::string_view);
    const char* body;
    const char* expected;
};

inline void run_reads(const std::vector<ReadCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(c.decode(c.body), c.expected);
    }
}

}  // namespace ep
