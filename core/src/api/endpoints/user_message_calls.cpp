#include "api/endpoints/user_message_calls.hpp"

#include "api/calls.hpp"

namespace melvora::api {

ApiResult<UserDto> api_create_user(const ApiClient& client, const UserInput& input) {
    return post_create<UserDto>(client, "api/users", input);
}

ApiResult<UserDto> api_update_user(const ApiClient& client, const Uuid& id, const UserInput& input) {
    return put_json<UserDto>(client, "api/users/" + id.to_string(), input);
}

ApiResult<void> api_set_user_password(const ApiClient& client, const Uuid& id, const std::string& password) {
    return send_json_no_content(client, "PUT", "api/users/" + id.to_string() + "/password", PasswordBody{password});
}

ApiResult<void> api_delete_user(const ApiClient& client, const Uuid& id) {
    return send_no_content(client, "DELETE", "api/users/" + id.to_string());
}

ApiResult<void> api_send_driver_message(const ApiClient& client, const DriverMessageInput& input) {
    return send_json_no_content(client, "POST", "api/messages", input);
}

ApiResult<void> api_delete_driver_message(const ApiClient& client, const Uuid& id) {
    return send_no_content(client, "DELETE", "api/messages/" + id.to_string());
}

}  // namespace melvora::api
