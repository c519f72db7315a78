// The call operations: what each sends, JSON reply decoding, and the calls without a reply body.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "api/calls.hpp"
#include "fake_server/fake_server.hpp"
#include "records/crew.hpp"
#include "records/network.hpp"
#include "records/work_order_parts.hpp"

using namespace melvora;
using namespace melvora::api;
using melvora::testing::FakeServer;
using melvora::testing::Reply;

namespace {

// Bounds a call at 10 seconds to connect and 30 in all, so a stuck call ends in a failed test.
TransportOptions quick() {
    TransportOptions o;
    o.connect_timeout = std::chrono::milliseconds(10000);
    o.total_timeout = std::chrono::milliseconds(30000);
    return o;
}

/// A small save body with its field table.
struct NoteBody {
    std::string text;
    std::int32_t rank = 0;

    // The name and the field table are what the JSON codec reads. The order of the fields is the
    // order in the body, which WhatEachOperationSends compares as exact text.
    static constexpr std::string_view json_name = "NoteBody";
    static constexpr auto json_fields() {
        return json::Fields{json::field("text", &NoteBody::text), json::field("rank", &NoteBody::rank)};
    }
};

// Folds a result into one string, so a table can hold successes and error texts side by side.
std::string text_of(const ApiResult<MapStopDto>& r) { return r.ok() ? "ok" : r.error().fmt(); }

}  // namespace

// An entirely blank body is decoded as `null`, which is why its error points at column 4, the last
// letter of that word. A form feed counts as blank only in such a body: before or after `{}` it is
// an error, while spaces, tabs and line ends after the value are accepted.
TEST(ApiDecodeJson, ReplyBodies) {
    struct Case {
        std::string body;
        const char* expected;
    };
    // The duplicate is reported at column 18, the closing quote of the second "code" key. An empty
    // array is accepted for the record as well.
    const Case cases[] = {
        {"", "Réponse JSON invalide : invalid type: null, expected struct MapStopDto at line 1 column 4"},
        {"   \n", "Réponse JSON invalide : invalid type: null, expected struct MapStopDto at line 1 column 4"},
        {"\f\f", "Réponse JSON invalide : invalid type: null, expected struct MapStopDto at line 1 column 4"},
        {"\f{}", "Réponse JSON invalide : expected value at line 1 column 1"},
        {"{} {}", "Réponse JSON invalide : trailing characters at line 1 column 4"},
        {"{}\f", "Réponse JSON invalide : trailing characters at line 1 column 3"},
        {"{\"code\":\"A\"}\n \t\r ", "ok"},
        {"[]", "ok"},
        {"{\"code\":\"A\",\"code\":\"B\"}", "Réponse JSON invalide : duplicate field `code` at line 1 column 18"},
    };
    FakeServer server;
    auto client = ApiClient::create(server.url(), quick());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // One reply is queued for each call, so a case cannot receive the answer meant for
        // another.
        server.enqueue(Reply::json(200, c.body));
        EXPECT_EQ(text_of(get_json<MapStopDto>(*client, "api/stop")), c.expected);
    }

    // The table checks only success or error text; this reply checks that the values land in their
    // fields.
    server.enqueue(Reply::json(200, R"({"code":"ARR-01","name":"Gare"})"));
    auto stop = get_json<MapStopDto>(*client, "api/stop");
    ASSERT_TRUE(stop.ok()) << stop.error().fmt();
    EXPECT_EQ(stop->code, "ARR-01");
    EXPECT_EQ(stop->name, "Gare");
}

// A record with its own reader of a whole body reads a blank body as null too, unless that
// reader takes the blank body itself (the crew report finds it ended).
TEST(ApiDecodeJson, ABlankBodyReachesOnlyTheReadersThatTakeIt) {
    // Builds the reply by hand, so decode_json is tested without a server or a client.
    auto reply = [](std::string body) {
        Response r;
        r.status = 200;
        r.body = std::move(body);
        return r;
    };
    // Compares the bare message, without the "Réponse JSON invalide : " that fmt() puts in front.
    auto text = [](const auto& result) { return result ? std::string("ok") : result.error().message; };
    const std::string null_parts = "invalid type: null, expected struct WorkOrderPartsDto at line 1 column 4";
    for (const char* blank : {"", " \r\n", "\f"})
        EXPECT_EQ(text(decode_json<WorkOrderPartsDto>(reply(blank))), null_parts) << blank;
    EXPECT_EQ(text(decode_json<WorkOrderPartsDto>(reply("{}"))), "ok");
    // Column 0 shows that this reader received the empty body itself; a `null` put in its place
    // would have failed at column 4.
    EXPECT_EQ(text(decode_json<CrewReportDto>(reply(""))), "EOF while parsing a value at line 1 column 0");
    EXPECT_EQ(text(decode_json<CrewReportDto>(reply("{}"))), "ok");
}

TEST(ApiDecodeJson, BadBytesAndNesting) {
    FakeServer server;
    auto client = ApiClient::create(server.url(), quick());

    // The byte 0xFF cannot occur in UTF-8, so the string is invalid although the JSON around it is
    // well formed.
    server.enqueue(Reply::json(200, "{\"code\":\"\xFF\"}"));
    auto bad = get_json<MapStopDto>(*client, "api/stop");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().kind, ApiError::BadJson);
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the text open.
    EXPECT_EQ(bad.error().fmt().rfind("Réponse JSON invalide : ", 0), 0u);

    // Pins the nesting limit from both sides: 127 arrays are read, and with 128 the error falls on
    // column 128, the bracket that goes one level too deep.
    server.enqueue(Reply::json(200, std::string(127, '[') + std::string(127, ']')));
    EXPECT_TRUE(get_json<json::Value>(*client, "api/deep").ok());
    server.enqueue(Reply::json(200, std::string(128, '[') + std::string(128, ']')));
    auto deep = get_json<json::Value>(*client, "api/deep");
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error().fmt(), "Réponse JSON invalide : recursion limit exceeded at line 1 column 128");
}

// The status 200 has arrived, yet a body that breaks off counts as a transport failure. It must
// not surface as BadJson, although the piece received is not complete JSON either.
TEST(ApiDecodeJson, BodyCutOffIsUnreachable) {
    FakeServer server;
    auto client = ApiClient::create(server.url(), quick());
    server.enqueue(Reply::cut_body(200, R"({"code":"ARR)", 500));
    auto r = get_json<MapStopDto>(*client, "api/stop");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, ApiError::Unreachable);
    EXPECT_EQ(r.error().message, "request or response body error for url (" + server.url("/api/stop") + ")");

    // A call without a reply body does not need the body.
    server.enqueue(Reply::cut_body(200, "{", 500));
    EXPECT_TRUE(send_no_content(*client, "POST", "api/x").ok());
}

TEST(ApiCalls, WhatEachOperationSends) {
    FakeServer server;
    auto client = ApiClient::create(server.url(), quick());
    client->set_token("tok");
    // One reply for each of the six calls below. An empty object is enough, since the record
    // accepts missing fields.
    for (int i = 0; i < 6; ++i) server.enqueue(Reply::json(200, "{}"));

    // Quotes and accented letters check the encoder: the quotes must be escaped, while the accents
    // go out as plain UTF-8.
    NoteBody body{"Dépôt \"Nord\"", 3};
    ASSERT_TRUE(get_json<MapStopDto>(*client, "api/stops/1?date=2026-01-02").ok());
    // The leading slash is deliberate: "/api/stops" and "api/stops" must reach the server as the
    // same kind of target, without a doubled slash.
    ASSERT_TRUE(post_json<MapStopDto>(*client, "/api/stops", body).ok());
    ASSERT_TRUE(post_empty<MapStopDto>(*client, "api/stops/1/copy").ok());
    ASSERT_TRUE(put_json<MapStopDto>(*client, "api/stops/1", body).ok());
    // The version holds quotes and a space, and must arrive in its header exactly as given.
    ASSERT_TRUE(put_json<MapStopDto>(*client, "api/stops/1", body, "W/\"7\" x").ok());
    ASSERT_TRUE(send_json_no_content(*client, "PUT", "api/stops/1/note", body).ok());

    auto sent = server.requests();
    // Must stop the test on a mismatch, because the loop below indexes `expected` by the number of
    // requests received.
    ASSERT_EQ(sent.size(), 6u);
    const std::string json_body = R"({"text":"Dépôt \"Nord\"","rank":3})";
    struct Expect {
        const char* method;
        const char* target;
        bool has_body;
        std::optional<std::string> version;
    };
    const Expect expected[] = {
        {"GET", "/api/stops/1?date=2026-01-02", false, std::nullopt},
        {"POST", "/api/stops", true, std::nullopt},
        {"POST", "/api/stops/1/copy", false, std::nullopt},
        {"PUT", "/api/stops/1", true, std::nullopt},
        {"PUT", "/api/stops/1", true, "W/\"7\" x"},
        {"PUT", "/api/stops/1/note", true, std::nullopt},
    };
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& r = sent[i];
        EXPECT_EQ(r.method, expected[i].method);
        EXPECT_EQ(r.target, expected[i].target);
        EXPECT_EQ(r.header("Authorization"), "Bearer tok");
        // Compares optionals, so a row with nullopt demands that the header be absent, not merely
        // empty.
        EXPECT_EQ(r.header("X-Melvora-Version"), expected[i].version);
        if (expected[i].has_body) {
            EXPECT_EQ(r.body, json_body);
            EXPECT_EQ(r.header("Content-Type"), "application/json");
        } else {
            EXPECT_EQ(r.body, "");
            // A call without a body must not announce a content type.
            EXPECT_FALSE(r.header("Content-Type"));
        }
    }
}

// A line break cannot be part of a header value, so the call has to fail while the request is
// being built. No reply is queued, and the last check shows that nothing reached the server.
TEST(ApiCalls, VersionTextThatCannotBeAHeader) {
    FakeServer server;
    auto client = ApiClient::create(server.url(), quick());
    auto r = put_json<MapStopDto>(*client, "api/stops/1", NoteBody{}, "7\n8");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, ApiError::Unreachable);
    EXPECT_EQ(r.error().message, "builder error");
    EXPECT_TRUE(server.requests().empty());
}

TEST(ApiCalls, RawUploadKeepsItsContentType) {
    FakeServer server;
    auto client = ApiClient::create(server.url(), quick());
    server.enqueue(Reply::empty(204));
    Request req;
    req.method = "POST";
    req.url = client->url("api/networks/import?file=lignes.zip");
    // The length is given because the fifth byte is a NUL; built from the literal alone, the
    // string would end after four bytes.
    req.body = std::string("PK\x03\x04\x00\x01", 6);
    // The type is set after authorize has returned the request, and the test expects it to reach
    // the server unchanged.
    req = set_request_header(client->authorize(std::move(req)), "Content-Type", "application/octet-stream");
    auto reply = client->send(req);
    ASSERT_TRUE(reply.ok()) << reply.error().fmt();
    EXPECT_EQ(reply->status, 204);
    // at() throws if no request arrived, where an index would read past the end.
    auto sent = server.requests().at(0);
    EXPECT_EQ(sent.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(sent.body, std::string("PK\x03\x04\x00\x01", 6));
}

TEST(ApiCalls, DeleteAndCallsWithoutReplyBody) {
    FakeServer server;
    auto client = ApiClient::create(server.url(), quick());
    // Braced and in upper case on purpose: the paths checked below hold the lower-case hyphenated
    // form, so the id is rewritten and not copied. The dereference relies on this text being
    // valid.
    const Uuid id = *Uuid::parse("{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}");

    server.enqueue(Reply::empty(204));
    ASSERT_TRUE(api_delete(*client, "work-orders", id).ok());
    // A delete succeeds on its status alone; a body that is not JSON must not turn it into an
    // error.
    server.enqueue(Reply::json(200, "{not even json"));
    ASSERT_TRUE(api_delete(*client, "quotes", id).ok());
    server.enqueue(Reply::json(409, R"({"title":"Fiche modifiée"})"));
    auto refused = api_delete(*client, "quotes", id);
    ASSERT_FALSE(refused.ok());
    // The text expected for a 409 here is a fixed sentence; the title in the reply does not appear
    // in it.
    EXPECT_EQ(refused.error().fmt(), "Conflit de modification : Cette fiche a été modifiée ailleurs.");
    server.enqueue(Reply::empty(200));
    ASSERT_TRUE(send_no_content(*client, "POST", "api/auth/logout").ok());

    auto sent = server.requests();
    // The refused delete counts too, so it holds index 2 and the logout is at index 3.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].method, "DELETE");
    EXPECT_EQ(sent[0].target, "/api/work-orders/6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    EXPECT_EQ(sent[0].body, "");
    EXPECT_FALSE(sent[0].header("Content-Type"));
    EXPECT_EQ(sent[1].target, "/api/quotes/6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    EXPECT_EQ(sent[3].method, "POST");
    EXPECT_EQ(sent[3].target, "/api/auth/logout");
    EXPECT_FALSE(sent[3].header("Content-Type"));
}

TEST(ApiCalls, TokenChangeAppliesToLaterCallsOnly) {
    FakeServer server;
    auto client = ApiClient::create(server.url(), quick());
    // A fixed answer for the route serves all three calls, where enqueue would need one reply for
    // each.
    server.on("GET", "/api/me", Reply::json(200, "{}"));
    client->set_token("first");
    ASSERT_TRUE(get_json<MapStopDto>(*client, "api/me").ok());
    client->set_token("second");
    ASSERT_TRUE(get_json<MapStopDto>(*client, "api/me").ok());
    // Clearing the token must remove the header altogether, not send an empty "Bearer".
    client->set_token(std::nullopt);
    ASSERT_TRUE(get_json<MapStopDto>(*client, "api/me").ok());
    auto sent = server.requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer first");
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer second");
    EXPECT_FALSE(sent[2].header("Authorization"));
}

// Every operation must report the same kind of message with the full address, whatever its method
// or body. Reading error() directly relies on each call failing, since it asserts that the result
// holds no value.
TEST(ApiCalls, NoServerListeningForEveryOperation) {
    const melvora::testing::ClosedPort gone;
    const std::string base = gone.url();
    auto client = ApiClient::create(base, quick());
    const std::string expected = "error sending request for url (" + base + "/api/x)";
    EXPECT_EQ(get_json<MapStopDto>(*client, "api/x").error().message, expected);
    EXPECT_EQ(post_json<MapStopDto>(*client, "api/x", NoteBody{}).error().message, expected);
    EXPECT_EQ(post_empty<MapStopDto>(*client, "api/x").error().message, expected);
    EXPECT_EQ(put_json<MapStopDto>(*client, "api/x", NoteBody{}, "1").error().message, expected);
    EXPECT_EQ(send_json_no_content(*client, "POST", "api/x", NoteBody{}).error().message, expected);
    EXPECT_EQ(send_no_content(*client, "DELETE", "api/x").error().message, expected);
    // The nil id is formatted like any other, so the address in the message ends in its 32 zeros
    // and 4 hyphens.
    auto del = api_delete(*client, "parts", Uuid{});
    EXPECT_EQ(del.error().kind, ApiError::Unreachable);
    EXPECT_EQ(del.error().message,
              "error sending request for url (" + base + "/api/parts/00000000-0000-0000-0000-000000000000)");
}

// Some kinds put a fixed phrase before the message and others show the message alone; both groups
// are pinned here because these texts are compared elsewhere as whole strings.
TEST(ApiError, Texts) {
    EXPECT_EQ(ApiError::unreachable("builder error").fmt(), "Impossible de joindre le serveur : builder error");
    EXPECT_EQ(ApiError::bad_json("expected value at line 1 column 1").fmt(),
              "Réponse JSON invalide : expected value at line 1 column 1");
    // The message is not trimmed: of the two spaces after the colon, one belongs to the phrase and
    // one to the text.
    EXPECT_EQ(ApiError::of(ApiError::EditConflict, " tel quel ").fmt(), "Conflit de modification :  tel quel ");
    // The flag and the "PC" given here do not show up in the text; only the message does.
    EXPECT_EQ(ApiError::session_conflict("Ailleurs.", true, "PC").fmt(), "Ailleurs.");
    for (auto kind : {ApiError::SessionExpired, ApiError::Maintenance, ApiError::UpdateRequired, ApiError::Server})
        EXPECT_EQ(ApiError::of(kind, "Message seul.").fmt(), "Message seul.");
}
