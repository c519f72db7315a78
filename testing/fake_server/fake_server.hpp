#pragma once
// Fake server: a loopback HTTP or HTTPS server for tests of everything that talks to the API.
//
//   melvora::testing::FakeServer server;                        // http://127.0.0.1:<random port>
//   melvora::testing::FakeServer secure(FakeServer::Tls::On);   // https, fresh self-signed certificate
//
//   server.enqueue(Reply::json(200, R"({"id":"..."})"));        // answered in order, one per request
//   server.on("GET", "/api/networks", Reply::json(200, "[]"));  // always answered for that method and path
//   ... call the client with server.url() as its address ...
//   auto sent = server.requests();                              // every request: method, target, headers, body
//   EXPECT_EQ(sent.at(0).header("authorization"), "Bearer t");
//
// Replies: `Reply::json`, `Reply::text`, `Reply::empty`, `Reply::redirect`, `Reply::cut_body` (the
// head and part of the body, then the connection closes), `Reply::hang` (the request is read and
// never answered) and `Reply::drop` (no answer until the server gives up, then the connection
// closes: what a client sees when its time-out passes). A route given with `on` wins over the queue; a request
// that neither answers gets 500 with a JSON detail naming it. For HTTPS, pass `certificate_pem()`
// to the client as an extra trusted root. `connection_count()` tells how many TCP connections
// carried the requests.
//
// The server listens on 127.0.0.1 only, runs in this process on its own threads, and stops (and
// releases hanging requests) on `stop()` or when the object is destroyed: a server that went away
// mid-session, whose port then refuses connections. Never touches anything but loopback.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace melvora::testing {

struct HeaderLine {
    std::string name;
    std::string value;
};

/// One request as the server received it.
struct RecordedRequest {
    std::string method;
    std::string target;  ///< path and query exactly as sent ("/api/x?date=2026-01-02")
    std::string path;    ///< the path without the query
    std::vector<HeaderLine> headers;
    std::string body;
    std::string remote;  ///< the client's address and port: one value per connection

    /// The first header of that name (compared without regard to case).
    std::optional<std::string> header(std::string_view name) const;
};

/// What the server answers to one request.
struct Reply {
    enum class Mode { Whole, CutBody, Hang, Drop, Echo };

    int status = 200;
    std::string body;
    std::string content_type;  ///< empty: no Content-Type
    std::vector<HeaderLine> headers;
    Mode mode = Mode::Whole;
    std::size_t announced_length = 0;  ///< CutBody: the Content-Length sent
    /// A pause before the reply is sent (cut short when the server stops).
    std::chrono::milliseconds delay{0};

    static Reply json(int status, std::string body);
    static Reply text(int status, std::string body, std::string content_type = "text/html; charset=utf-8");
    /// No body at all (204, or any status with nothing to say).
    static Reply empty(int status);
    /// The request's own body, as JSON: a server that answers a save with the record saved.
    static Reply echo(int status);
    static Reply redirect(int status, std::string location);
    /// Announces `announced_length` bytes, sends `first_part`, then closes the connection.
    static Reply cut_body(int status, std::string first_part, std::size_t announced_length);
    /// Reads the request and never answers.
    static Reply hang();
    /// Reads the request and answers nothing until `FakeServer::give_up` (or the server stops),
    /// then closes the connection.
    static Reply drop();
};

/// A self-signed certificate (CA) for 127.0.0.1 and localhost, with its private key, in PEM.
struct TestCertificate {
    std::string certificate_pem;
    std::string private_key_pem;

    static TestCertificate make();
};

class FakeServer {
public:
    enum class Tls { Off, On };

    explicit FakeServer(Tls tls = Tls::Off);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    int port() const;
    /// "http://127.0.0.1:<port>" (or https), no trailing "/".
    std::string url() const;
    /// url() followed by the path.
    std::string url(std::string_view path) const;
    /// The server's certificate (HTTPS only; empty otherwise).
    const std::string& certificate_pem() const;

    /// Answers the next unanswered request (in the order they were queued).
    void enqueue(Reply reply);
    /// Answers every request with this method and path (path without the query).
    void on(std::string method, std::string path, Reply reply);

    /// Every request received so far, in arrival order.
    std::vector<RecordedRequest> requests() const;
    /// How many connections the requests came on.
    std::size_t connection_count() const;

    /// Closes the connections of the requests that `Reply::drop` holds, and from now on those of
    /// its requests at once.
    void give_up();
    /// Stops listening and closes every connection; hanging requests are released. The requests
    /// received stay readable. The destructor does it when it was not done.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// A loopback port bound and never listened on, for as long as the object lives: a connection to
/// it is refused, and no other socket of the machine takes the port meanwhile.
class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    int port() const { return port_; }
    /// "http://127.0.0.1:<port>", no trailing "/".
    std::string url() const;

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace melvora::testing
