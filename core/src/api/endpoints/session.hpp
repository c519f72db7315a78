#pragma once
/// The end of a session on the server.

#include <memory>

#include "api/api_client.hpp"

namespace melvora::api {

/// Leaves the live feed ("api/live/leave?session={}"), logs out ("api/auth/logout"), then forgets
/// the token whatever the two replies were. Reports nothing. Blocking; started detached.
void task_logout(std::shared_ptr<ApiClient> client);

}  // namespace melvora::api
