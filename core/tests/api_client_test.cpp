// The API client: base URL and URL joining, session ids, the headers every request carries,
// authorization state, header checks and the device description.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "api/calls.hpp"
#include "fake_server/fake_server.hpp"

using namespace melvora;
using namespace melvora::api;
using melvora::testing::FakeServer;
using melvora::testing::Reply;

namespace {

// Follows the client from the address it is given to the headers that reach the server. Token and
// network are state of the client, read when a request is authorized, so a setter has to run
// before the send it should affect. A request that cannot be built carries a failure, gets no more
// headers and ends as an error when sent. Tests that check headers on the wire read back what the
// fake server recorded, in sending order.
TransportOptions api_client_quick() {
    TransportOptions o;
    o.connect_timeout = std::chrono::milliseconds(10000);
    o.total_timeout = std::chrono::milliseconds(30000);
    return o;
}

// Written in upper case here while the header is expected in lower case, so the header must come
// from the parsed value and not from this text.
const Uuid kApiClientNetwork = *Uuid::parse("0F8FAD5B-D9CB-469F-A165-70867728950E");

/// Restores an environment variable when the test ends.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        // Copied into a string because a later setenv may invalidate the pointer that getenv
        // returned.
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~EnvGuard() {
        // A variable that was set but empty is put back as empty, and one that was not set is
        // removed; device_name() treats the two differently.
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard, as a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

// Blanks around the address go, the no-break space included, then its trailing slashes and the
// path's leading ones, and one slash joins the two. Slashes inside the address and the query
// "?q=%20" stay as they are. An empty address is accepted here and gives "/api/x".
TEST(ApiClient, BaseUrlAndUrlJoining) {
    struct Case {
        const char* address;
        const char* path;
        const char* url;
    };
    const Case cases[] = {
        {"https://srv.example", "api/health", "https://srv.example/api/health"},
        {"  https://srv.example///  ", "api/health", "https://srv.example/api/health"},
        {"\t\u00A0https://srv.example/base/\n", "/api/health", "https://srv.example/base/api/health"},
        {"https://srv.example", "//api/health", "https://srv.example/api/health"},
        {"https://srv.example/a//b/", "api/x?q=%20", "https://srv.example/a//b/api/x?q=%20"},
        {"https://srv.example", "", "https://srv.example/"},
        {"", "api/x", "/api/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto client = ApiClient::create(c.address);
        EXPECT_EQ(client->url(c.path), c.url);
    }
    EXPECT_EQ(ApiClient::create(" https://srv.example// ")->base_url(), "https://srv.example");
}

TEST(ApiClient, SessionIds) {
    auto a = ApiClient::create("https://srv.example");
    auto b = ApiClient::create("https://srv.example");
    EXPECT_NE(a->session_id(), b->session_id());
    for (const auto& id : {a->session_id(), b->session_id()}) {
        // Must hold before id[12] is read below, hence ASSERT and not EXPECT.
        ASSERT_EQ(id.size(), 16u) << id;
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        EXPECT_EQ(id[12], '4') << id;
    }
}

TEST(ApiClient, HeadersBeforeLoginAfterLoginAndAfterLogout) {
    FakeServer server;
    auto client = ApiClient::create(server.url(), api_client_quick());
    server.on("POST", "/api/ping", Reply::empty(204));

    ASSERT_TRUE(send_no_content(*client, "POST", "api/ping").ok());
    client->set_token("abc.def");
    client->set_network(kApiClientNetwork);
    ASSERT_TRUE(send_no_content(*client, "POST", "api/ping").ok());
    // Logging out drops the token alone; the third request still carries the network.
    client->set_token(std::nullopt);
    ASSERT_TRUE(send_no_content(*client, "POST", "api/ping").ok());
    // An empty string is not the same as no token: nullopt sends no Authorization header, "" does
    // send one.
    client->set_token("");
    ASSERT_TRUE(send_no_content(*client, "POST", "api/ping").ok());

    auto sent = server.requests();
    // The indexes below follow the four sends: before login, logged in, logged out, empty token.
    ASSERT_EQ(sent.size(), 4u);
    for (const auto& r : sent) {
        EXPECT_EQ(r.header("User-Agent"), "Melvora/2.2.1");
        EXPECT_EQ(r.header("x-melvora-session"), client->session_id());
        EXPECT_FALSE(r.header("X-Melvora-Version"));
        EXPECT_FALSE(r.header("Content-Type"));
    }
    EXPECT_FALSE(sent[0].header("Authorization"));
    EXPECT_FALSE(sent[0].header("X-Melvora-Network"));
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer abc.def");
    EXPECT_EQ(sent[1].header("X-Melvora-Network"), "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_FALSE(sent[2].header("Authorization"));
    EXPECT_EQ(sent[2].header("X-Melvora-Network"), "0f8fad5b-d9cb-469f-a165-70867728950e");
    // A held but empty token still authorizes ("Bearer ", trailing space trimmed by the server's parser).
    ASSERT_TRUE(sent[3].header("Authorization"));
    // rfind from position 0 tests for a prefix, so the check holds whether or not the space after
    // "Bearer" survives.
    EXPECT_EQ(sent[3].header("Authorization")->rfind("Bearer", 0), 0u);
}

TEST(ApiClient, AuthorizeReadsTheStateOfItsMoment) {
    auto client = ApiClient::create("https://srv.example");
    Request before;
    before.method = "GET";
    before.url = client->url("api/x");
    client->set_token("old");
    // Returns a new request and leaves `before` without headers, which the last check of this test
    // relies on.
    Request authorized = client->authorize(before);
    client->set_token("new");
    ASSERT_TRUE(authorized.find_header("authorization"));
    EXPECT_EQ(authorized.find_header("authorization")->value, "Bearer old");
    EXPECT_FALSE(authorized.find_header("X-Melvora-Network"));
    EXPECT_EQ(client->token(), "new");

    Request failed = before;
    // A request already marked as failed passes through authorize without gaining the
    // Authorization header, though a token is held.
    failed.failure = "builder error";
    EXPECT_TRUE(client->authorize(failed).headers.empty());
}

TEST(ApiClient, BadHeaderTextSendsNothing) {
    FakeServer server;
    auto client = ApiClient::create(server.url(), api_client_quick());
    // Line feed, carriage return, DEL and NUL are each refused. The last token is given its
    // length, 3, since a plain literal would end at the NUL.
    for (const std::string& token : {std::string("abc\ndef"), std::string("abc\rdef"), std::string("abc\x7F"),
                                     std::string("a\0b", 3)}) {
        client->set_token(token);
        auto r = send_no_content(*client, "POST", "api/x");
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().fmt(), "Impossible de joindre le serveur : builder error");
    }
    // The failure belonged to the requests, not to the client: with a valid token the same client
    // sends again. Tab is the control character that is allowed.
    client->set_token("tab\tis fine");
    server.enqueue(Reply::empty(204));
    EXPECT_TRUE(send_no_content(*client, "POST", "api/x").ok());

    Request req;
    req.method = "GET";
    req.url = server.url("/api/x");
    // Each call works on a copy, so the failures below do not add up in `req`, which stays without
    // headers or failure.
    EXPECT_FALSE(set_request_header(req, "X-Melvora-Version", "v1").failure);
    EXPECT_EQ(set_request_header(req, "X-Melvora-Version", "v\n1").failure, "builder error");
    EXPECT_EQ(set_request_header(req, "Bad Name", "v").failure, "builder error");
    EXPECT_EQ(set_request_header(req, "", "v").failure, "builder error");
    Request failed = req;
    failed.failure = "builder error";
    EXPECT_TRUE(set_request_header(failed, "X-A", "b").headers.empty());

    // One request in all: the four bad tokens were stopped before the server, and
    // set_request_header does not send.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer tab\tis fine");
}

// Creating the client does not check the address; the error comes with the first send, names the
// joined URL and has the kind Unreachable. A missing scheme and ftp are refused alike.
TEST(ApiClient, UnusableAddressesFailWhenSent) {
    struct Case {
        const char* address;
        const char* cause;
    };
    const Case cases[] = {
        {"", "builder error for url (/api/x)"},
        {"srv.example", "builder error for url (srv.example/api/x)"},
        {"ftp://srv.example", "builder error for url (ftp://srv.example/api/x)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto client = ApiClient::create(c.address, api_client_quick());
        auto r = send_no_content(*client, "POST", "api/x");
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, ApiError::Unreachable);
        EXPECT_EQ(r.error().message, c.cause);
    }
}

TEST(ApiClient, NoServerListening) {
    const melvora::testing::ClosedPort gone;
    const std::string base = gone.url();
    auto client = ApiClient::create(base, api_client_quick());
    auto r = send_no_content(*client, "POST", "api/x");
    ASSERT_FALSE(r.ok());
    // The URL is valid here and the connection fails, so the cause is "error sending request" and
    // not "builder error".
    EXPECT_EQ(r.error().fmt(), "Impossible de joindre le serveur : error sending request for url (" + base + "/api/x)");
}

TEST(ApiClient, DeviceName) {
#ifdef _WIN32
    const std::string platform = " · Windows x64";
#else
    const std::string platform = " · Linux x64";
#endif
    // Both guards stand before the first setenv, so the values from before the test come back even
    // if a check fails.
    EnvGuard computer("COMPUTERNAME"), host("HOSTNAME");
    setenv("COMPUTERNAME", "PC-ACCUEIL", 1);
    EXPECT_EQ(device_name(), "PC-ACCUEIL" + platform);
    // Set but empty still counts as set: the name is empty, and neither HOSTNAME nor "Poste" is
    // used.
    setenv("COMPUTERNAME", "", 1);
    EXPECT_EQ(device_name(), platform);
    unsetenv("COMPUTERNAME");
    setenv("HOSTNAME", "atelier-2", 1);
    EXPECT_EQ(device_name(), "atelier-2" + platform);
    // The byte FF cannot occur in UTF-8, so this value is passed over and HOSTNAME, still
    // "atelier-2", is used.
    setenv("COMPUTERNAME", "bad\xFF", 1);
    EXPECT_EQ(device_name(), "atelier-2" + platform);
    unsetenv("COMPUTERNAME");
    unsetenv("HOSTNAME");
    EXPECT_EQ(device_name(), "Poste" + platform);
}
