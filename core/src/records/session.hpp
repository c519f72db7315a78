#pragma once
/// Replies of the session: the login, the live feed and the health check.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/codec.hpp"
#include "records/live.hpp"
#include "records/staff.hpp"
#include "settings/server_control.hpp"
#include "util/dates.hpp"
#include "util/secret.hpp"

namespace melvora {

/// The reply of a successful login. `operator` names the operator for the window title.
struct LoginResponse {
    SecretText token;
    DateTime expiresAt;
    UserDto user;
    std::optional<UpdateInfoDto> update;
    std::optional<ClientControlDto> control;
    std::optional<OperatorRef> operator_;

    static constexpr std::string_view json_name = "LoginResponse";
    static constexpr bool json_strict_array = true;
    template <class S = LoginResponse>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("token", &S::token).required_key(),
            json::field("expiresAt", &S::expiresAt).required_key(),
            json::field("user", &S::user).required_key(),
            json::field("update", &S::update),
            json::field("control", &S::control),
            json::field("operator", &S::operator_),
        };
    }
    [[nodiscard]] static json::Result<LoginResponse> from_json(json::Reader& r);
    /// The session's token is a secret: wiped wherever the reply goes, its text wiped once read,
    /// and every copy the reading leaves.
    void wipe_secrets() { token.wipe(); }
    friend bool operator==(const LoginResponse&, const LoginResponse&) = default;
};

/// One answer of the live feed: the changes after the given sequence and who is present.
struct LiveStateDto {
    std::int64_t seq = 0;
    std::int64_t peopleVersion = 0;
    std::vector<LiveChangeDto> changes;
    std::vector<LivePersonDto> people;

    static constexpr std::string_view json_name = "LiveStateDto";
    template <class S = LiveStateDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("seq", &S::seq),
            json::field("peopleVersion", &S::peopleVersion),
            json::field("changes", &S::changes),
            json::field("people", &S::people),
        };
    }
    [[nodiscard]] static json::Result<LiveStateDto> from_json(json::Reader& r);
    friend bool operator==(const LiveStateDto&, const LiveStateDto&) = default;
};

/// The reply of the server's health check.
struct HealthResponse {
    std::string status;
    std::optional<std::string> version;

    static constexpr std::string_view json_name = "HealthResponse";
    template <class S = HealthResponse>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("status", &S::status),
            json::field("version", &S::version),
        };
    }
    [[nodiscard]] static json::Result<HealthResponse> from_json(json::Reader& r);
    friend bool operator==(const HealthResponse&, const HealthResponse&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::LoginResponse)
MELVORA_JSON_EXTERN(melvora::LiveStateDto)
MELVORA_JSON_EXTERN(melvora::HealthResponse)
