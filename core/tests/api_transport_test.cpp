// The transport over real loopback sockets: TLS verification, redirects, time-outs and the
// shared connection pool.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "api/calls.hpp"
#include "api/ca_bundle.hpp"
#include "fake_server/fake_proxy.hpp"
#include "fake_server/fake_server.hpp"
#include "records/network.hpp"

using namespace melvora;
using namespace melvora::api;
using melvora::testing::FakeProxy;
using melvora::testing::FakeServer;
using melvora::testing::Reply;

namespace {

TransportOptions trusting(std::string roots_pem = {}) {
    TransportOptions o;
    o.connect_timeout = std::chrono::milliseconds(10000);
    o.total_timeout = std::chrono::milliseconds(30000);
    o.extra_roots_pem = std::move(roots_pem);
    return o;
}

const Uuid kApiTransportNetwork = *Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");

/// https requests go through `proxy` while alive, as libcurl reads it from the environment.
class HttpsProxyEnvironment {
public:
    explicit HttpsProxyEnvironment(const std::string& proxy) {
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
        setenv("https_proxy", proxy.c_str(), 1);
    }
    ~HttpsProxyEnvironment() {
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            if (saved_[i]) setenv(kNames[i], saved_[i]->c_str(), 1);
            else unsetenv(kNames[i]);
        }
    }
    HttpsProxyEnvironment(const HttpsProxyEnvironment&) = delete;
    HttpsProxyEnvironment& operator=(const HttpsProxyEnvironment&) = delete;

private:
    static constexpr const char* kNames[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"};
    std::vector<std::optional<std::string>> saved_;
};

}  // namespace

TEST(ApiTransport, BuiltInRootsAreThere) {
    auto roots = builtin_root_certificates();
    EXPECT_NE(roots.find("-----BEGIN CERTIFICATE-----"), std::string_view::npos);
    EXPECT_GT(roots.size(), 10'000u);
}

TEST(ApiTransport, HttpsWithTrustedAndUntrustedCertificates) {
    FakeServer secure(FakeServer::Tls::On);
    FakeServer other(FakeServer::Tls::On);
    secure.on("GET", "/api/health", Reply::json(200, R"({"code":"ok"})"));

    auto trusted = ApiClient::create(secure.url(), trusting(secure.certificate_pem()));
    auto ok = get_json<MapStopDto>(*trusted, "api/health");
    ASSERT_TRUE(ok.ok()) << ok.error().fmt();
    EXPECT_EQ(ok->code, "ok");

    // Not among the roots, or another certificate than the one trusted.
    for (const std::string& roots : {std::string(), other.certificate_pem()}) {
        auto client = ApiClient::create(secure.url(), trusting(roots));
        auto r = get_json<MapStopDto>(*client, "api/health");
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().fmt(), "Impossible de joindre le serveur : error sending request for url (" +
                                       secure.url("/api/health") + ")");
    }
    EXPECT_EQ(secure.requests().size(), 1u);
}

TEST(ApiTransport, RedirectsKeepPrivateHeadersOnTheirOrigin) {
    FakeServer first(FakeServer::Tls::On);
    FakeServer second(FakeServer::Tls::On);
    auto client = ApiClient::create(first.url(), trusting(first.certificate_pem() + second.certificate_pem()));
    client->set_token("secret");
    client->set_network(kApiTransportNetwork);

    // Same origin: followed with everything; 307 keeps the method and body.
    first.enqueue(Reply::redirect(307, "/api/moved"));
    first.enqueue(Reply::json(200, "{}"));
    ASSERT_TRUE(post_json<MapStopDto>(*client, "api/x", MapStopDto{}).ok());
    auto same = first.requests();
    ASSERT_EQ(same.size(), 2u);
    EXPECT_EQ(same[1].method, "POST");
    EXPECT_EQ(same[1].target, "/api/moved");
    EXPECT_EQ(same[1].body, same[0].body);
    EXPECT_EQ(same[1].header("Authorization"), "Bearer secret");

    // Another origin: followed, but without the token and the x-melvora-* headers.
    first.enqueue(Reply::redirect(302, second.url("/api/elsewhere")));
    second.enqueue(Reply::json(200, R"({"code":"there"})"));
    auto moved = get_json<MapStopDto>(*client, "api/x");
    ASSERT_TRUE(moved.ok()) << moved.error().fmt();
    EXPECT_EQ(moved->code, "there");
    ASSERT_EQ(second.requests().size(), 1u);
    auto at_second = second.requests()[0];
    EXPECT_EQ(at_second.target, "/api/elsewhere");
    EXPECT_FALSE(at_second.header("Authorization"));
    EXPECT_FALSE(at_second.header("X-Melvora-Network"));
    EXPECT_FALSE(at_second.header("x-melvora-session"));
    EXPECT_EQ(at_second.header("User-Agent"), "Melvora/2.2.1");

    // A POST answered with 303 goes on as a GET without body.
    first.enqueue(Reply::redirect(303, "/api/result"));
    first.enqueue(Reply::json(200, "{}"));
    ASSERT_TRUE(post_json<MapStopDto>(*client, "api/x", MapStopDto{}).ok());
    auto after_see_other = first.requests().back();
    EXPECT_EQ(after_see_other.method, "GET");
    EXPECT_EQ(after_see_other.body, "");
    EXPECT_FALSE(after_see_other.header("Content-Type"));
}

TEST(ApiTransport, RedirectsThatAreNotFollowed) {
    FakeServer first(FakeServer::Tls::On);
    FakeServer plain;
    auto client = ApiClient::create(first.url(), trusting(first.certificate_pem()));
    client->set_token("secret");

    // To http: refused, nothing reaches the second server.
    first.enqueue(Reply::redirect(301, plain.url("/api/x")));
    auto to_http = get_json<MapStopDto>(*client, "api/x");
    ASSERT_FALSE(to_http.ok());
    EXPECT_EQ(to_http.error().fmt(),
              "Impossible de joindre le serveur : error following redirect for url (" + plain.url("/api/x") + ")");
    EXPECT_TRUE(plain.requests().empty());

    // An http server redirecting to itself is refused as well.
    auto local = ApiClient::create(plain.url(), trusting());
    plain.enqueue(Reply::redirect(308, "/api/y"));
    auto within_http = get_json<MapStopDto>(*local, "api/x");
    ASSERT_FALSE(within_http.ok());
    EXPECT_EQ(within_http.error().message, "error following redirect for url (" + plain.url("/api/y") + ")");

    // More than ten in a row.
    first.on("GET", "/api/loop", Reply::redirect(302, "/api/loop"));
    auto loop = get_json<MapStopDto>(*client, "api/loop");
    ASSERT_FALSE(loop.ok());
    EXPECT_EQ(loop.error().message, "error following redirect for url (" + first.url("/api/loop") + ")");
    std::size_t loops = 0;
    for (const auto& r : first.requests()) loops += r.path == "/api/loop";
    EXPECT_EQ(loops, 11u);

    // A body goes only to the server it was built for: a 307 or 308 elsewhere is not followed.
    FakeServer second(FakeServer::Tls::On);
    auto both = ApiClient::create(first.url(), trusting(first.certificate_pem() + second.certificate_pem()));
    const std::string elsewhere = second.url("/api/elsewhere");
    for (int status : {307, 308}) {
        first.enqueue(Reply::redirect(status, elsewhere));
        auto posted = post_json<MapStopDto>(*both, "api/x", MapStopDto{});
        ASSERT_FALSE(posted.ok()) << status;
        EXPECT_EQ(posted.error().message, "error following redirect for url (" + elsewhere + ")");
        first.enqueue(Reply::redirect(status, elsewhere));
        EXPECT_FALSE(put_json<MapStopDto>(*both, "api/x", MapStopDto{}).ok()) << status;
    }
    EXPECT_TRUE(second.requests().empty());
    // Without a body the hop is made.
    first.enqueue(Reply::redirect(307, elsewhere));
    second.enqueue(Reply::json(200, "{}"));
    EXPECT_TRUE(get_json<MapStopDto>(*both, "api/x").ok());

    // A 3xx without Location is a refused reply like any other.
    first.enqueue(Reply::empty(302));
    auto bare = get_json<MapStopDto>(*client, "api/x");
    ASSERT_FALSE(bare.ok());
    EXPECT_EQ(bare.error().fmt(), "Erreur serveur (302 Found).");
}

// The proxy's "200 Connection established" is not the server's answer: a tunnel closed before
// the server answered fails every call, those that drop their reply unread among them; a tunnel
// that carries the exchange brings the server's own status and body.
TEST(ApiTransport, ThroughAProxyOnlyTheServersOwnReplyAnswers) {
    FakeServer secure(FakeServer::Tls::On);
    const std::string customer = "api/customers/" + kApiTransportNetwork.to_string();
    secure.on("DELETE", "/" + customer, Reply::empty(204));
    secure.on("POST", "/api/auth/logout", Reply::empty(204));
    secure.on("PUT", "/api/x", Reply::empty(204));
    secure.on("GET", "/api/health", Reply::json(200, R"({"code":"ok"})"));
    secure.on("GET", "/api/missing", Reply::json(404, R"({"detail":"absent"})"));

    struct Call {
        const char* what;
        std::string url;
        std::function<ApiResult<void>(const ApiClient&)> send;
    };
    const std::vector<Call> calls{
        {"a delete", secure.url("/" + customer), [&](const ApiClient& c) { return api_delete(c, "customers", kApiTransportNetwork); }},
        {"a logout", secure.url("/api/auth/logout"), [](const ApiClient& c) { return send_no_content(c, "POST", "api/auth/logout"); }},
        {"a save", secure.url("/api/x"), [](const ApiClient& c) { return send_json_no_content(c, "PUT", "api/x", MapStopDto{}); }},
        {"a read", secure.url("/api/health"),
         [](const ApiClient& c) -> ApiResult<void> {
             auto r = get_json<MapStopDto>(c, "api/health");
             if (!r) return failure(std::move(r).error());
             return {};
         }},
    };
    {
        FakeProxy closing(FakeProxy::Mode::CloseAfterConnect);
        HttpsProxyEnvironment through(closing.url());
        auto client = ApiClient::create(secure.url(), trusting(secure.certificate_pem()));
        for (const Call& call : calls) {
            auto r = call.send(*client);
            ASSERT_FALSE(r.ok()) << call.what << " succeeded on the proxy's answer alone";
            EXPECT_EQ(r.error().fmt(), "Impossible de joindre le serveur : error sending request for url (" + call.url + ")")
                << call.what;
        }
        EXPECT_EQ(closing.connects(), calls.size());
        EXPECT_TRUE(secure.requests().empty());
    }
    {
        FakeProxy tunnel(FakeProxy::Mode::Tunnel);
        HttpsProxyEnvironment through(tunnel.url());
        auto client = ApiClient::create(secure.url(), trusting(secure.certificate_pem()));
        for (const Call& call : calls) {
            auto r = call.send(*client);
            EXPECT_TRUE(r.ok()) << call.what << ": " << r.error().fmt();
        }
        auto read = get_json<MapStopDto>(*client, "api/health");
        ASSERT_TRUE(read.ok()) << read.error().fmt();
        EXPECT_EQ(read->code, "ok");
        auto missing = get_json<MapStopDto>(*client, "api/missing");
        ASSERT_FALSE(missing.ok());
        EXPECT_EQ(missing.error().kind, ApiError::Server);
        EXPECT_EQ(missing.error().message, "absent");
        EXPECT_GE(tunnel.connects(), 1u);
        for (const std::string& target : tunnel.targets()) EXPECT_EQ(target, "127.0.0.1:" + std::to_string(secure.port()));
        EXPECT_EQ(secure.requests().size(), calls.size() + 2);
    }
}

TEST(ApiTransport, ServerThatNeverAnswersTimesOut) {
    FakeServer server;
    TransportOptions o = trusting();
    o.total_timeout = std::chrono::milliseconds(300);
    auto client = ApiClient::create(server.url(), o);
    server.enqueue(Reply::hang());
    auto r = get_json<MapStopDto>(*client, "api/slow");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().fmt(),
              "Impossible de joindre le serveur : error sending request for url (" + server.url("/api/slow") + ")");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(ApiTransport, OneRequestKeepsItsOwnTotalTimeOut) {
    FakeServer server;
    TransportOptions o = trusting();
    o.total_timeout = std::chrono::milliseconds(100);
    auto client = ApiClient::create(server.url(), o);
    Reply late = Reply::json(200, "{}");
    late.delay = std::chrono::milliseconds(400);

    Request req;
    req.method = "GET";
    req.url = client->url("api/download");
    server.enqueue(late);
    auto cut = client->send(req);
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().kind, ApiError::Unreachable);

    req.timeout = std::chrono::milliseconds(5000);
    server.enqueue(late);
    auto whole = client->send(req);
    ASSERT_TRUE(whole.ok()) << whole.error().fmt();
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, "{}");

    // A shorter one shortens the client's: the request gives up at its own time.
    o.total_timeout = std::chrono::milliseconds(5000);
    auto patient = ApiClient::create(server.url(), o);
    req.timeout = std::chrono::milliseconds(100);
    server.enqueue(late);
    auto early = patient->send(req);
    ASSERT_FALSE(early.ok());
    EXPECT_EQ(early.error().kind, ApiError::Unreachable);
    req.timeout.reset();
    server.enqueue(late);
    EXPECT_TRUE(patient->send(req).ok());
}

// Against a server that reads the request and never answers, with the program's own client
// time-outs: a request's shorter time-out is the one that ends it, far below the client's 180 s.
TEST(ApiTransport, ARequestToASilentServerEndsAtItsOwnTimeOut) {
    FakeServer server;
    server.on("GET", "/api/health", Reply::hang());
    auto client = ApiClient::create(server.url());
    Request req;
    req.method = "GET";
    req.url = client->url("api/health");
    req.timeout = std::chrono::milliseconds(1500);
    const auto start = std::chrono::steady_clock::now();
    auto r = client->send(req);
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, ApiError::Unreachable);
    EXPECT_LT(waited, std::chrono::seconds(60));
}

// A write the server read and then closed its connection on, without a byte of reply: on a
// connection kept from an earlier request the library would send it again on a new one, and the
// server would act twice. Every write goes on a connection of its own, so it is sent once; a read
// found dead so is asked again.
TEST(ApiTransport, AWriteOnAConnectionThatDiesIsSentOnce) {
    struct Case {
        const char* method;
        std::optional<std::string> body;
        std::size_t received;
    };
    for (const Case& c : {Case{"POST", "{}", 1}, Case{"PUT", "{}", 1}, Case{"DELETE", std::nullopt, 1},
                          Case{"DELETE", "{}", 1}, Case{"GET", std::nullopt, 2}}) {
        const std::string name = std::string(c.method) + (c.body ? " with a body" : "");
        FakeServer server;
        auto client = ApiClient::create(server.url(), trusting());
        server.on("GET", "/api/ping", Reply::json(200, "{}"));
        server.on(c.method, "/api/trips", Reply::drop());
        server.give_up();  // a dropped request's connection closes at once
        ASSERT_TRUE(get_json<MapStopDto>(*client, "api/ping").ok());
        Request req = client->authorize(detail::prepare(*client, c.method, "api/trips"));
        req.body = c.body;
        const auto r = client->send(req);
        ASSERT_FALSE(r.ok()) << name;
        EXPECT_EQ(r.error().kind, ApiError::Unreachable) << name;
        std::size_t received = 0;
        for (const auto& q : server.requests()) received += q.path == "/api/trips";
        EXPECT_EQ(received, c.received) << name;
    }
}

TEST(ApiTransport, SequentialRequestsReuseOneConnection) {
    FakeServer server;
    auto client = ApiClient::create(server.url(), trusting());
    server.on("GET", "/api/ping", Reply::json(200, "{}"));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(get_json<MapStopDto>(*client, "api/ping").ok());
    EXPECT_EQ(server.requests().size(), 20u);
    EXPECT_EQ(server.connection_count(), 1u);
}

TEST(ApiTransport, SecureRequestsReuseOneConnection) {
    FakeServer server(FakeServer::Tls::On);
    auto client = ApiClient::create(server.url(), trusting(server.certificate_pem()));
    server.on("GET", "/api/ping", Reply::json(200, "{}"));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(get_json<MapStopDto>(*client, "api/ping").ok());
    EXPECT_EQ(server.connection_count(), 1u);
}

TEST(ApiTransport, ParallelCallsShareOneClient) {
    FakeServer server;
    auto client = ApiClient::create(server.url(), trusting());
    server.on("GET", "/api/ping", Reply::json(200, R"({"code":"p"})"));
    server.on("DELETE", "/api/ping", Reply::empty(204));
    std::vector<std::thread> workers;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                bool ok = (t % 2) ? get_json<MapStopDto>(*client, "api/ping").ok()
                                  : send_no_content(*client, "DELETE", "api/ping").ok();
                if (!ok) ++failures;
            }
        });
    }
    client->set_network(kApiTransportNetwork);
    for (auto& w : workers) w.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(server.requests().size(), 80u);
    // Each of the 40 writes on a connection of its own; the reads on those kept, one a thread at most.
    EXPECT_GE(server.connection_count(), 40u);
    EXPECT_LE(server.connection_count(), 48u);
}

// Parallel loads over kept-alive TLS connections while the server drops connections at random
// (before answering, or in the middle of a body): every load ends, with its reply or an error,
// and the client serves again afterwards. The sanitizer builds run it too.
TEST(ApiTransportStress, ParallelLoadsWhileConnectionsDrop) {
    FakeServer server(FakeServer::Tls::On);
    TransportOptions o = trusting(server.certificate_pem());
    // A body cut short may leave its connection open: the time-out ends that load.
    o.connect_timeout = std::chrono::milliseconds(1500);
    o.total_timeout = std::chrono::milliseconds(1500);
    auto client = ApiClient::create(server.url(), o);
    server.give_up();  // a dropped request closes its connection at once

    constexpr int kThreads = 12, kLoads = 16, kRounds = 2;
    std::mt19937 random(4711);
    std::atomic<int> answered{0}, unexpected{0};
    for (int round = 0; round < kRounds; ++round) {
        // More replies than loads: a request lost on a reused connection is sent again.
        for (int i = 0; i < 2 * kThreads * kLoads; ++i) {
            const unsigned pick = random() % 100;
            if (pick < 15) {
                server.enqueue(Reply::drop());
            } else if (pick < 25) {
                server.enqueue(Reply::cut_body(200, R"({"code":)", 200));
            } else {
                server.enqueue(Reply::json(200, R"({"code":"p"})"));
            }
        }
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t) {
            workers.emplace_back([&] {
                for (int i = 0; i < kLoads; ++i) {
                    auto r = get_json<MapStopDto>(*client, "api/ping");
                    if (r.ok()) {
                        if (r->code == "p") ++answered;
                        else ++unexpected;
                    } else if (r.error().kind != ApiError::Unreachable && r.error().kind != ApiError::BadJson &&
                               r.error().kind != ApiError::Server) {
                        ++unexpected;
                    }
                }
            });
        }
        for (auto& w : workers) w.join();
    }
    EXPECT_EQ(unexpected.load(), 0);
    EXPECT_GT(answered.load(), 0);

    server.on("GET", "/api/health", Reply::json(200, R"({"code":"ok"})"));
    auto after = get_json<MapStopDto>(*client, "api/health");
    ASSERT_TRUE(after.ok()) << after.error().fmt();
    EXPECT_EQ(after->code, "ok");
}
