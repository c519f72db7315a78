/*
 * Carries out the steps shared by the endpoint calls: build the request, send it, check the
 * status, and return either a reply or an `ApiError`.
 */
#include "api/calls.hpp"

#include <new>
#include <stdexcept>

namespace melvora::api {
namespace detail {

Request prepare(const ApiClient& client, std::string_view method, std::string_view path) {
    Request req;
    req.method = std::string(method);
    req.url = client.url(path);
    return req;
}

ApiResult<Response> send_checked(const ApiClient& client, const Request& req) {
    try {
        auto reply = client.send(req);
        // A transport failure leaves here, so the status check only sees a reply that arrived.
        if (!reply) return failure(std::move(reply).error());
        return check_response(client, std::move(*reply));
    } catch (const std::bad_alloc&) {
        return failure(ApiError::out_of_memory());
    } catch (const std::length_error&) {
        return failure(ApiError::out_of_memory());
    }
}

}  // namespace detail

ApiResult<void> send_no_content(const ApiClient& client, std::string_view method, std::string_view path) {
    // `authorize` comes last before sending, so the token and network are those of that moment.
    auto reply = detail::send_checked(client, client.authorize(detail::prepare(client, method, path)));
    if (!reply) return failure(std::move(reply).error());
    return {};
}

ApiResult<void> api_delete(const ApiClient& client, std::string_view resource, const Uuid& id) {
    return send_no_content(client, "DELETE", "api/" + std::string(resource) + "/" + id.to_string());
}

}  // namespace melvora::api
