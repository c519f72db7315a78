#include "api/endpoints/session.hpp"

#include "api/calls.hpp"
#include "api/endpoints/paths.hpp"

namespace melvora::api {

void task_logout(std::shared_ptr<ApiClient> client) {
    // The session id is 16 hexadecimal digits of our own making; encoding changes nothing then.
    (void)send_no_content(*client, "POST", "api/live/leave?session=" + percent_encode(client->session_id()));
    (void)send_no_content(*client, "POST", "api/auth/logout");
    client->set_token(std::nullopt);
}

}  // namespace melvora::api
