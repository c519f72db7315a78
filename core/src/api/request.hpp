#pragma once
/// A request being built: method, address, headers, body, or the failure met while building it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/codec.hpp"

namespace melvora::api {

/// One header line. The value of an "Authorization" header (the session's token) is wiped
/// when the header goes, whichever copy it is.
struct Header {
    std::string name;
    std::string value;

    ~Header();
};

/// The failure text of a request that cannot be built (bad header, bad body).
inline constexpr std::string_view kBuilderError = "builder error";

/// A body read piece by piece while it is sent, so that a large file never sits in memory:
/// `read(offset, buffer, max)` gives the count of bytes put in `buffer` (at most `max`, at least
/// one while `offset < size`), or none when reading failed, which aborts the request.
struct StreamedBody {
    std::uint64_t size = 0;
    std::function<std::optional<std::size_t>(std::uint64_t offset, char* buffer, std::size_t max)> read;
};

struct Request {
    std::string method;
    std::string url;
    std::vector<Header> headers;
    std::optional<std::string> body;
    /// Sent instead of `body` when set (POST and PUT).
    std::optional<StreamedBody> streamed_body;
    /// Set when building failed; such a request is never sent and the send reports this text.
    std::optional<std::string> failure;
    /// This request's total time-out, in place of the client's (longer or shorter).
    std::optional<std::chrono::milliseconds> timeout;
    /// The reply carries a secret: the buffers its body outgrows as it arrives are wiped. The
    /// caller wipes the body itself once read.
    bool secret_reply = false;
    /// The body carries a secret (a password): it is wiped when the request goes, whichever copy.
    bool secret_body = false;

    Request() = default;
    Request(const Request&) = default;
    Request(Request&&) noexcept = default;
    Request& operator=(const Request&) = default;
    Request& operator=(Request&&) noexcept = default;
    ~Request();

    /// The first header of that name (compared without regard to case).
    const Header* find_header(std::string_view name) const;
    void set_header(std::string name, std::string value);
};

/// Header names compare without regard to ASCII case.
bool same_header_name(std::string_view a, std::string_view b);
/// An HTTP token: letters, digits and !#$%&'*+-.^_`|~, at least one.
bool is_valid_header_name(std::string_view name);
/// No control character but tab, and no DEL.
bool is_valid_header_value(std::string_view value);

/// Appends a header, or marks the request failed when the name or value cannot be sent.
/// A request that already failed comes back unchanged.
[[nodiscard]] Request set_request_header(Request req, std::string_view name, std::string_view value);

/// Sets the record's JSON text as the body, and "application/json" unless a Content-Type is set.
/// A record holding a secret (`json::holds_secret`) is written by a writer that wipes the room it
/// outgrows, and the request wipes its body when it goes. A request that already failed comes
/// back unchanged.
template <class T>
[[nodiscard]] Request with_json_body(Request req, const T& record) {
    if (req.failure) return req;
    json::Writer w = json::holds_secret<T> ? json::Writer::holding_secret() : json::Writer();
    json::Codec<T>::write(w, record);
    if (!req.find_header("Content-Type")) req.headers.push_back({"Content-Type", "application/json"});
    req.body = w.take();
    req.secret_body = req.secret_body || json::holds_secret<T>;
    return req;
}

/// `with_json_body` for a record holding a secret, written into one buffer with room for
/// `longest` characters (the record's longest escaped form) made first.
template <class T>
[[nodiscard]] Request with_secret_json_body(Request req, const T& record, std::size_t longest) {
    if (req.failure) return req;
    json::Writer w = json::Writer::holding_secret();
    w.reserve(longest);
    json::Codec<T>::write(w, record);
    if (!req.find_header("Content-Type")) req.headers.push_back({"Content-Type", "application/json"});
    req.body = w.take();
    req.secret_body = true;
    return req;
}

}  // namespace melvora::api
