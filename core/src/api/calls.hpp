#pragma once
/// The call operations every endpoint function is made of: URL, request, body, authorization,
/// version header, send, status check, then the reply decoded or dropped. Blocking; each
/// returns its result or one `ApiError`, and nothing is retried.

#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "api/api_client.hpp"
#include "api/api_error.hpp"
#include "api/check_response.hpp"
#include "api/http_client.hpp"
#include "api/request.hpp"
#include "json/codec.hpp"
#include "util/secret.hpp"
#include "util/uuid.hpp"

namespace melvora::api {

/// Reads an accepted reply's body into T: a blank body reads as null (but for a record whose own
/// reader of a whole body takes it, `static constexpr bool json_reads_blank_body = true`), through
/// the record's own reader of a whole body when it has one (`T::from_json(std::string_view)`),
/// and only JSON whitespace may follow the value. A body that broke off is
/// `ApiError::Unreachable`, bad JSON `ApiError::BadJson`, a reply the memory cannot hold
/// `ApiError::out_of_memory`.
template <class T>
[[nodiscard]] ApiResult<T> decode_json(const Response& reply) {
    if (reply.body_error) return failure(ApiError::unreachable(*reply.body_error));
    try {
        auto value = [&] {
            if constexpr (requires {
                              { T::from_json(std::string_view{}) } -> std::same_as<json::Result<T>>;
                          }) {
                constexpr bool reads_blank = requires { requires T::json_reads_blank_body; };
                if (!reads_blank && json::is_blank_body(reply.body)) return T::from_json("null");
                return T::from_json(reply.body);
            } else {
                return json::decode<T>(reply.body);
            }
        }();
        if (!value) return failure(ApiError::bad_json(value.error().to_string()));
        return std::move(*value);
    } catch (const std::bad_alloc&) {
        return failure(ApiError::out_of_memory());
    } catch (const std::length_error&) {
        return failure(ApiError::out_of_memory());
    }
}

/// The same for a reply given up: its body is given back to the system as it is read. A reply
/// holding a secret (`json::holds_secret<T>`) is read whole and then wiped.
template <class T>
[[nodiscard]] ApiResult<T> decode_json(Response&& reply) {
    if constexpr (json::holds_secret<T>) {
        auto value = decode_json<T>(static_cast<const Response&>(reply));
        wipe_secret(reply.body);
        return value;
    } else if constexpr (requires {
                             { T::from_json(std::string_view{}) } -> std::same_as<json::Result<T>>;
                         }) {
        // A record with its own reader of a whole body reads it whole.
        return decode_json<T>(static_cast<const Response&>(reply));
    } else {
        if (reply.body_error) return failure(ApiError::unreachable(*reply.body_error));
        try {
            auto value = json::decode_owned<T>(std::move(reply.body));
            if (!value) return failure(ApiError::bad_json(value.error().to_string()));
            return std::move(*value);
        } catch (const std::bad_alloc&) {
            return failure(ApiError::out_of_memory());
        } catch (const std::length_error&) {
            return failure(ApiError::out_of_memory());
        }
    }
}

namespace detail {

/// A request with its method and the URL of the path.
Request prepare(const ApiClient& client, std::string_view method, std::string_view path);
/// Sends, then checks the status; a reply the memory cannot hold is `ApiError::out_of_memory`.
ApiResult<Response> send_checked(const ApiClient& client, const Request& req);

/// The record's own body writer when it has one, else its field table.
template <class B>
Request with_body(Request req, const B& body) {
    if constexpr (requires { { B::to_json(std::move(req), body) } -> std::same_as<Request>; })
        return B::to_json(std::move(req), body);
    else
        return with_json_body(std::move(req), body);
}

/// A 201 (Created) or 204 (No Content) without a body: the write was done, the reply holds no
/// record. Any other blank reply stays a reply that does not read.
[[nodiscard]] inline bool made_without_body(const Response& reply) {
    return (reply.status == 201 || reply.status == 204) && !reply.body_error && json::is_blank_body(reply.body);
}

/// Sends, checks and decodes; a reply holding a secret has the buffers its body outgrows wiped.
template <class T>
ApiResult<T> send_and_decode(const ApiClient& client, Request req) {
    if constexpr (json::holds_secret<T>) req.secret_reply = true;
    auto reply = send_checked(client, req);
    if (!reply) return failure(std::move(reply).error());
    return decode_json<T>(std::move(*reply));
}

}  // namespace detail

/// GET, the reply read into T.
template <class T>
[[nodiscard]] ApiResult<T> get_json(const ApiClient& client, std::string_view path) {
    return detail::send_and_decode<T>(client, client.authorize(detail::prepare(client, "GET", path)));
}

/// POST with a JSON body, the reply read into T.
template <class T, class B>
[[nodiscard]] ApiResult<T> post_json(const ApiClient& client, std::string_view path, const B& body) {
    auto req = detail::with_body(detail::prepare(client, "POST", path), body);
    return detail::send_and_decode<T>(client, client.authorize(std::move(req)));
}

/// POST of a new record with a JSON body, the reply read into T. A 201 or 204 without a body is T
/// as it is made, its id nil: the server made the record without naming it.
template <class T, class B>
[[nodiscard]] ApiResult<T> post_create(const ApiClient& client, std::string_view path, const B& body) {
    auto req = client.authorize(detail::with_body(detail::prepare(client, "POST", path), body));
    if constexpr (json::holds_secret<T>) req.secret_reply = true;
    auto reply = detail::send_checked(client, req);
    if (!reply) return failure(std::move(reply).error());
    if (detail::made_without_body(*reply)) return T{};
    return decode_json<T>(std::move(*reply));
}

/// POST without a body (and without a Content-Type), the reply read into T.
template <class T>
[[nodiscard]] ApiResult<T> post_empty(const ApiClient& client, std::string_view path) {
    return detail::send_and_decode<T>(client, client.authorize(detail::prepare(client, "POST", path)));
}

/// PUT with a JSON body and, when the caller holds one, "X-Melvora-Version"; the reply read into T.
template <class T, class B>
[[nodiscard]] ApiResult<T> put_json(const ApiClient& client, std::string_view path, const B& body,
                                    std::optional<std::string_view> version = std::nullopt) {
    auto req = client.authorize(detail::with_body(detail::prepare(client, "PUT", path), body));
    if (version) req = set_request_header(std::move(req), "X-Melvora-Version", *version);
    return detail::send_and_decode<T>(client, std::move(req));
}

namespace detail {

/// Sends, checks, and reads the reply over `base`: the keys the reply holds take its values, the
/// others keep base's.
template <json::Record T>
ApiResult<T> send_and_read_over(const ApiClient& client, const Request& req, T base) {
    auto reply = send_checked(client, req);
    if (!reply) return failure(std::move(reply).error());
    if (reply->body_error) return failure(ApiError::unreachable(*reply->body_error));
    // A reply without a body holds none of the record: what was sent stays.
    if (made_without_body(*reply)) return base;
    auto value = json::decode_over<T>(reply->body, std::move(base));
    if (!value) return failure(ApiError::bad_json(value.error().to_string()));
    return std::move(*value);
}

}  // namespace detail

/// POST or PUT of a record as its JSON body, the reply read over the record sent: a reply that
/// holds part of the record (or none: a 201 or 204 without a body) keeps what was sent for the rest.
template <json::Record T>
[[nodiscard]] ApiResult<T> send_record(const ApiClient& client, std::string_view method, std::string_view path, const T& record) {
    return detail::send_and_read_over(client, client.authorize(detail::with_body(detail::prepare(client, method, path), record)),
                                      record);
}

/// POST without a body, the reply read over `base` (the record the action changes, as loaded).
template <json::Record T>
[[nodiscard]] ApiResult<T> post_empty_over(const ApiClient& client, std::string_view path, T base) {
    return detail::send_and_read_over(client, client.authorize(detail::prepare(client, "POST", path)), std::move(base));
}

/// POST or PUT with a JSON body; the reply is dropped unread.
template <class B>
[[nodiscard]] ApiResult<void> send_json_no_content(const ApiClient& client, std::string_view method,
                                                   std::string_view path, const B& body) {
    auto req = client.authorize(detail::with_body(detail::prepare(client, method, path), body));
    auto reply = detail::send_checked(client, req);
    if (!reply) return failure(std::move(reply).error());
    return {};
}

/// POST or DELETE without a body; the reply is dropped unread.
[[nodiscard]] ApiResult<void> send_no_content(const ApiClient& client, std::string_view method, std::string_view path);

/// DELETE "api/{resource}/{id}".
[[nodiscard]] ApiResult<void> api_delete(const ApiClient& client, std::string_view resource, const Uuid& id);

}  // namespace melvora::api
