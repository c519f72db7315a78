#pragma once
/// The HTTP(S) transport of the API client, over libcurl.
///
/// Easy handles are kept between requests, each with its own connections and used by one
/// request at a time; only DNS answers and TLS sessions are shared between them, so parallel
/// requests reuse connections without sharing one. Certificates are verified against the
/// built-in roots only. Redirects are followed by hand: at most 10, only to https, and a hop to
/// another origin loses the Authorization and x-melvora-* headers. A write (every method but GET
/// and HEAD) goes on a new connection, so that libcurl never sends it twice over a kept
/// connection found dead. A reply's room grows with the bytes that came, up to the length its
/// head announced; an allocation that fails while it arrives ends the transfer as a broken-off
/// body. Nothing is ever logged.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/api_error.hpp"
#include "api/request.hpp"

namespace melvora::api {

/// A reply whose head arrived. The body is collected with it; when the connection failed while
/// the body arrived, `body_error` holds the description and the body is not to be used.
struct Response {
    std::uint16_t status = 0;
    std::vector<Header> headers;
    std::string body;
    std::optional<std::string> body_error;
    /// The address that answered (after redirects).
    std::string url;
    /// A long body's turn among the few held at once, given back with the reply.
    std::shared_ptr<void> turn;

    const Header* find_header(std::string_view name) const;
};

/// Transport settings. The defaults are the program's; only tests shorten the time-outs or add
/// trusted roots (their throw-away certificates).
struct TransportOptions {
    std::chrono::milliseconds connect_timeout{12'000};
    std::chrono::milliseconds total_timeout{180'000};
    /// PEM certificates trusted in addition to the built-in roots.
    std::string extra_roots_pem;
    /// The longest body a reply read whole may have (fifty times an operator's longest day
    /// board): a longer one is given up as it comes, before it takes more room, and is
    /// `ApiError::out_of_memory`. A body given to a sink is not bounded.
    std::size_t longest_body = std::size_t{256} << 20;
};

/// Receives the body of a 2xx reply chunk by chunk as it arrives; false stops the transfer (the
/// reply then carries a `body_error`). Bodies of other replies are collected as usual.
using BodySink = std::function<bool(std::string_view chunk)>;

class HttpClient {
public:
    /// Fails (throws) only when libcurl cannot be set up, which ordinary operation never sees.
    HttpClient(std::vector<Header> default_headers, TransportOptions options);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Sends the request and waits for the whole reply. A request that failed to build, or any
    /// failure before the reply head, is `ApiError::Unreachable`.
    [[nodiscard]] ApiResult<Response> send(const Request& req) const;
    /// The same, the body of a 2xx reply going to `sink` instead of `Response::body`.
    [[nodiscard]] ApiResult<Response> send(const Request& req, const BodySink& sink) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace melvora::api
