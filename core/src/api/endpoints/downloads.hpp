#pragma once
/// Files the server renders or stores, fetched as raw bytes (paths from `paths.hpp`).

#include <string>
#include <string_view>

#include "api/api_client.hpp"
#include "api/api_error.hpp"

namespace melvora::api {

/// GET the path; the reply body exactly as received (an empty body is an empty result).
[[nodiscard]] ApiResult<std::string> api_download(const ApiClient& client, std::string_view path);

}  // namespace melvora::api
