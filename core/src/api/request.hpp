#pragma once
/// A request being built: method, address, headers, body, or the failure met while building it.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/codec.hpp"

namespace melvora::api {

struct Header {
    std::string name;
    std::string value;
};

struct Request {
    std::string method;
    std::string url;
    std::vector<Header> headers;
    std::optional<std::string> body;
    /// Set when building failed; such a request is never sent and the send reports this text.
    std::optional<std::string> failure;

    /// The first header of that name (compared without regard to case).
    const Header* find_header(std::string_view name) const;
    void set_header(std::string name, std::string value);
};

/// Sets the record's JSON text as the body, and "application/json" unless a Content-Type is set.
/// A request that already failed comes back unchanged.
template <class T>
[[nodiscard]] Request with_json_body(Request req, const T& record) {
    if (req.failure) return req;
    json::Writer w;
    json::Codec<T>::write(w, record);
    if (!req.find_header("Content-Type")) req.headers.push_back({"Content-Type", "application/json"});
    req.body = w.take();
    return req;
}

}  // namespace melvora::api
