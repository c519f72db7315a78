/*
 * Holds the state each request to the server draws on and stamps it onto outgoing requests. The
 * constructor fixes the base URL and session id, while the token and network can change later
 * under the read-write lock. A caller builds an address with `url`, passes the request through
 * `authorize`, then hands it to `send`. Since `authorize` copies the token and network into the
 * request, a later change to either does not touch a request already prepared.
 */
#include "api/api_client.hpp"

#include <cstdlib>
#include <mutex>

#include "util/dates.hpp"
#include "util/secret.hpp"
#include "version.hpp"

namespace melvora::api {
namespace {

std::string base_url_of(std::string_view address) {
    std::string_view s = trim_unicode_whitespace(address);
    while (!s.empty() && s.back() == '/') s.remove_suffix(1);
    return std::string(s);
}

/// 16 lower-case hexadecimal digits: the start of a random version 4 UUID written without hyphens.
std::string new_session_id() {
    // The thirteenth digit of a version 4 UUID is always 4, so 15 of the 16 digits kept are random
    // (60 bits).
    std::string hex = Uuid::new_v4().to_string();
    std::erase(hex, '-');
    return hex.substr(0, 16);
}

bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3
                                                                  : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        // A one-byte character has no second byte to read; 0x80 only fills the variable, as the
        // range test below needs `len > 1`.
        auto b1 = static_cast<unsigned char>(len > 1 ? s[i + 1] : 0x80);
        unsigned char lo = 0x80, hi = 0xBF;
        // The second byte has a narrower range after four lead bytes: E0 and F0 would otherwise
        // allow overlong forms, ED surrogates, and F4 values above U+10FFFF.
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
        if (len > 1 && (b1 < lo || b1 > hi)) return false;
        for (std::size_t k = 2; k < len; ++k) {
            auto b = static_cast<unsigned char>(s[i + k]);
            if (b < 0x80 || b > 0xBF) return false;
        }
        i += len;
    }
    return true;
}

// An unset variable and one that is not valid UTF-8 both give nothing, so the caller falls to its
// next choice; an empty variable counts as set.
std::optional<std::string> env_text(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !is_valid_utf8(v)) return std::nullopt;
    return std::string(v);
}

}  // namespace

std::shared_ptr<ApiClient> ApiClient::create(std::string_view server_address) {
    return create(server_address, TransportOptions{});
}

std::shared_ptr<ApiClient> ApiClient::create(std::string_view server_address, TransportOptions options) {
    return std::make_shared<ApiClient>(server_address, std::move(options));
}

ApiClient::ApiClient(std::string_view server_address, TransportOptions options) {
    state_.base_url = base_url_of(server_address);
    state_.session_id = new_session_id();
    std::vector<Header> defaults{
        {"User-Agent", "Melvora/" + std::string(kClientVersion)},
        {"x-melvora-session", state_.session_id},
    };
    http_ = std::make_unique<HttpClient>(std::move(defaults), std::move(options));
}

std::string ApiClient::url(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return base_url() + "/" + std::string(path);
}

Request ApiClient::authorize(Request req) const {
    // A request that has already failed goes back as it is, without the token.
    if (req.failure) return req;
    std::shared_lock guard(lock_);
    if (state_.token) {
        std::string bearer;
        // Room for the 7 characters of "Bearer " and the token at once: growing during the appends
        // could leave a piece of the token in a released buffer that the wipe below cannot reach.
        bearer.reserve(7 + state_.token->size());
        bearer += "Bearer ";
        bearer += *state_.token;
        req = set_request_header(std::move(req), "Authorization", bearer);
        wipe_secret(bearer);
        if (req.failure) return req;
    }
    if (state_.network_id) req.headers.push_back({"X-Melvora-Network", state_.network_id->to_string()});
    return req;
}

std::optional<std::string> ApiClient::token() const {
    std::shared_lock guard(lock_);
    return state_.token;
}

bool ApiClient::has_token() const {
    std::shared_lock guard(lock_);
    return state_.token.has_value();
}

void ApiClient::set_token(std::optional<std::string> token) {
    std::unique_lock guard(lock_);
    // Wiped before the assignment, which may release or reuse the old buffer without clearing it.
    if (state_.token) wipe_secret(*state_.token);
    state_.token = std::move(token);
}

ApiClient::~ApiClient() {
    if (state_.token) wipe_secret(*state_.token);
}

std::string ApiClient::base_url() const {
    std::shared_lock guard(lock_);
    return state_.base_url;
}

std::string ApiClient::session_id() const {
    std::shared_lock guard(lock_);
    return state_.session_id;
}

void ApiClient::set_network(std::optional<Uuid> network_id) {
    std::unique_lock guard(lock_);
    state_.network_id = network_id;
}

// Takes no lock: `http_` is set in the constructor and not replaced afterwards.
ApiResult<Response> ApiClient::send(const Request& req) const { return http_->send(req); }

ApiResult<Response> ApiClient::send(const Request& req, const BodySink& sink) const { return http_->send(req, sink); }

std::string device_name() {
    std::string name = env_text("COMPUTERNAME").value_or(env_text("HOSTNAME").value_or("Poste"));
#ifdef _WIN32
    return name + " · Windows x64";
#else
    return name + " · Linux x64";
#endif
}

}  // namespace melvora::api
