#pragma once
/// The login body, which only the application writes. The login reply, the live feed state and
/// the health reply are the core's (records/session.hpp), as are the status reply, the control
/// block and the update offer (settings/server_control.hpp).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/request.hpp"
#include "json/codec.hpp"
#include "records/live.hpp"
#include "records/session.hpp"
#include "records/staff.hpp"
#include "settings/server_control.hpp"
#include "util/dates.hpp"

namespace melvora::app {

/// Body of POST "api/auth/login".
struct LoginRequest {
    std::string username;
    std::string password;
    std::optional<std::string> clientVersion;
    std::optional<std::string> deviceId;
    std::optional<std::string> deviceName;
    std::optional<std::string> platform;
    bool forceTakeover = false;

    static constexpr std::string_view json_name = "LoginRequest";
    template <class S = LoginRequest>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("username", &S::username),
            json::field("password", &S::password),
            json::field("clientVersion", &S::clientVersion).left_out_when_absent(),
            json::field("deviceId", &S::deviceId).left_out_when_absent(),
            json::field("deviceName", &S::deviceName).left_out_when_absent(),
            json::field("platform", &S::platform).left_out_when_absent(),
            json::field("forceTakeover", &S::forceTakeover),
        };
    }
};

}  // namespace melvora::app
