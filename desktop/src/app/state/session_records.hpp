/*
 * Plain structs that travel as JSON bodies, each listing its members in `json_fields` as a
 * compile-time tuple of key and member pointer. Keys are spelled out there, so renaming a member
 * leaves the wire format alone, while a new member must be added to the tuple as well to be
 * carried. `LoginRequest` also puts itself on an outgoing request.
 */
#pragma once
/// Records of the session only the application reads: the login body and reply, the live feed
/// state and the health reply. The status reply, the control block and the update offer are the
/// core's (settings/server_control.hpp).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/request.hpp"
#include "json/codec.hpp"
#include "records/live.hpp"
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
    static constexpr auto json_fields() {
        using S = LoginRequest;
        // The four optional members are marked to drop their key when empty; `forceTakeover` has
        // no such mark and is false unless set.
        return std::tuple{
            json::field("username", &S::username),
            json::field("password", &S::password),
            json::field("clientVersion", &S::clientVersion).left_out_when_absent(),
            json::field("deviceId", &S::deviceId).left_out_when_absent(),
            json::field("deviceName", &S::deviceName).left_out_when_absent(),
            json::field("platform", &S::platform).left_out_when_absent(),
            json::field("forceTakeover", &S::forceTakeover),
        };
    }
    // Takes `req` by value and moves it on: the body is on the returned request, not on a copy the
    // caller kept.
    [[nodiscard]] static api::Request to_json(api::Request req, const LoginRequest& body) {
        return api::with_json_body(std::move(req), body);
    }
};

/// Reply of a successful login.
struct LoginResponse {
    std::string token;
    DateTime expiresAt;
    UserDto user;
    std::optional<UpdateInfoDto> update;
    std::optional<ClientControlDto> control;
    // The trailing underscore avoids the C++ keyword; the JSON key is plain "operator".
    std::optional<OperatorRef> operator_;

    static constexpr std::string_view json_name = "LoginResponse";
    static constexpr auto json_fields() {
        using S = LoginResponse;
        // Only token, expiry and user are marked required; the other three are optionals that can
        // stay empty.
        return std::tuple{
            json::field("token", &S::token).required_key(),
            json::field("expiresAt", &S::expiresAt).required_key(),
            json::field("user", &S::user).required_key(),
            json::field("update", &S::update),
            json::field("control", &S::control),
            json::field("operator", &S::operator_),
        };
    }
};

/// One answer of the live feed.
struct LiveStateDto {
    std::int64_t seq = 0;
    std::int64_t peopleVersion = 0;
    std::vector<LiveChangeDto> changes;
    std::vector<LivePersonDto> people;

    static constexpr std::string_view json_name = "LiveStateDto";
    static constexpr auto json_fields() {
        using S = LiveStateDto;
        // No key is marked required: a member nothing is read into keeps its start value, 0 or an
        // empty list.
        return std::tuple{
            json::field("seq", &S::seq),
            json::field("peopleVersion", &S::peopleVersion),
            json::field("changes", &S::changes),
            json::field("people", &S::people),
        };
    }
};

/// Reply of GET "api/health".
struct HealthResponse {
    std::string status;
    // Optional, so an absent version stays distinct from an empty text.
    std::optional<std::string> version;

    static constexpr std::string_view json_name = "HealthResponse";
    static constexpr auto json_fields() {
        using S = HealthResponse;
        return std::tuple{json::field("status", &S::status), json::field("version", &S::version)};
    }
};

}  // namespace melvora::app
