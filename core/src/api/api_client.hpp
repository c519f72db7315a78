#pragma once
/// The one client of the operator's server: URL joining, the identifying headers, the session's
/// token and network behind a read-write lock, and the HTTP client that sends.
///
/// Held by `std::shared_ptr<ApiClient>`: the application state and every task share one client,
/// hence one connection pool and one state. No lock is held while the network is awaited.

#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "api/api_error.hpp"
#include "api/http_client.hpp"
#include "api/request.hpp"
#include "util/uuid.hpp"

namespace melvora::api {

/// The lock-protected state shared by every holder of one client.
struct ApiClientState {
    std::string base_url;
    std::string session_id;
    std::optional<std::string> token;
    std::optional<Uuid> network_id;
};

class ApiClient {
public:
    /// A new client for the server address: new session id, no token, no network.
    [[nodiscard]] static std::shared_ptr<ApiClient> create(std::string_view server_address);
    /// The same with other transport settings (shorter time-outs, test roots); tests only.
    [[nodiscard]] static std::shared_ptr<ApiClient> create(std::string_view server_address, TransportOptions options);

    ApiClient(std::string_view server_address, TransportOptions options);
    ~ApiClient();
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    /// The base URL, "/", and the path without its leading "/" characters.
    std::string url(std::string_view path) const;
    /// Adds "Authorization" and "X-Melvora-Network" from one reading of the state.
    [[nodiscard]] Request authorize(Request req) const;
    std::optional<std::string> token() const;
    bool has_token() const;
    /// The token replaced is wiped.
    void set_token(std::optional<std::string> token);
    std::string base_url() const;
    std::string session_id() const;
    void set_network(std::optional<Uuid> network_id);

    /// Sends through the shared HTTP client (default headers merged in).
    [[nodiscard]] ApiResult<Response> send(const Request& req) const;
    /// Sends with the body of a 2xx reply streamed to `sink` (see `BodySink`).
    [[nodiscard]] ApiResult<Response> send(const Request& req, const BodySink& sink) const;

private:
    mutable std::shared_mutex lock_;
    ApiClientState state_;
    std::unique_ptr<HttpClient> http_;
};

/// The device description sent at login: the machine's name (`COMPUTERNAME`, else `HOSTNAME`,
/// else "Poste"), then " · Windows x64" (" · Linux x64" on Linux).
std::string device_name();

}  // namespace melvora::api
