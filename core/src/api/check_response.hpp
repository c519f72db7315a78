#pragma once
/// The status check of every call: a 2xx reply passes, any other becomes one `ApiError`.

#include <cstdint>
#include <string_view>

#include "api/api_client.hpp"
#include "api/api_error.hpp"
#include "api/http_client.hpp"

namespace melvora::api {

/// Passes a reply with a status from 200 to 299 unchanged; maps any other to its `ApiError`
/// from the status, the JSON error body (`code`, `title`, `detail`, ...) and whether the client
/// holds a token, read once when the reply is refused.
[[nodiscard]] ApiResult<Response> check_response(const ApiClient& client, Response reply);

/// The standard reason phrase of a status, or the empty text.
std::string_view reason_phrase(std::uint16_t status);

}  // namespace melvora::api
