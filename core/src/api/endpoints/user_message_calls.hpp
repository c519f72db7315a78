#pragma once
/// User accounts and messages to drivers: create, update, password, send and delete.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "api/api_client.hpp"
#include "api/api_error.hpp"
#include "bodies/staff_bodies.hpp"
#include "json/codec.hpp"
#include "records/staff.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"
#include "util/secret.hpp"

namespace melvora {

/// A message to drivers as sent: one recipient in `driverIds`, or null for every driver.
struct DriverMessageInput {
    std::string title;
    std::string body;
    bool important = false;
    std::optional<std::vector<Uuid>> driverIds;
    std::optional<Date> visibleUntil;

    static constexpr std::string_view json_name = "DriverMessageInput";
    template <class S = DriverMessageInput>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("title", &S::title),
            json::field("body", &S::body),
            json::field("important", &S::important),
            json::field("driverIds", &S::driverIds),
            json::field("visibleUntil", &S::visibleUntil),
        };
    }
    friend bool operator==(const DriverMessageInput&, const DriverMessageInput&) = default;
};

/// The body of a password change: {"password":"…"}; its copy of the password is wiped when it goes.
struct PasswordBody {
    std::string password;

    static constexpr std::string_view json_name = "PasswordBody";
    template <class S = PasswordBody>
    static constexpr auto json_fields() {
        return json::Fields{json::field("password", &S::password)};
    }
    void wipe_secrets() { wipe_secret(password); }
    ~PasswordBody() { wipe_secrets(); }
};

}  // namespace melvora

namespace melvora::api {

/// POST "api/users"; the reply read as a `UserDto`.
[[nodiscard]] ApiResult<UserDto> api_create_user(const ApiClient& client, const UserInput& input);
/// PUT "api/users/{id}"; the reply read as a `UserDto`.
[[nodiscard]] ApiResult<UserDto> api_update_user(const ApiClient& client, const Uuid& id, const UserInput& input);
/// PUT "api/users/{id}/password"; the reply is dropped unread.
[[nodiscard]] ApiResult<void> api_set_user_password(const ApiClient& client, const Uuid& id, const std::string& password);
/// DELETE "api/users/{id}".
[[nodiscard]] ApiResult<void> api_delete_user(const ApiClient& client, const Uuid& id);
/// POST "api/messages"; the reply is dropped unread.
[[nodiscard]] ApiResult<void> api_send_driver_message(const ApiClient& client, const DriverMessageInput& input);
/// DELETE "api/messages/{id}".
[[nodiscard]] ApiResult<void> api_delete_driver_message(const ApiClient& client, const Uuid& id);

}  // namespace melvora::api
