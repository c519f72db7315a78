/*
 * Fetches a file as raw bytes through an authorized GET.
 */
#include "api/endpoints/downloads.hpp"

#include "api/calls.hpp"

namespace melvora::api {

ApiResult<std::string> api_download(const ApiClient& client, std::string_view path) {
    auto reply = detail::send_checked(client, client.authorize(detail::prepare(client, "GET", path)));
    if (!reply) return failure(std::move(reply).error());
    // The headers may arrive and the body still fail, so a partial file is refused here.
    if (reply->body_error) return failure(ApiError::unreachable(*reply->body_error));
    return std::move(reply->body);
}

}  // namespace melvora::api
