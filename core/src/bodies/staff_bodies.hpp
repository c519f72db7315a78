#pragma once
/// Request body of a user account save (the account itself comes back as a `UserDto`).

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "api/request.hpp"
#include "json/codec.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"
#include "util/secret.hpp"

namespace melvora {

/// `UserRole` names the account form offers, in its order.
inline constexpr std::string_view kOfferedUserRoles[] = {"Admin", "Operator", "Demo"};

/// A user account to create or save; the account is named in the request path. `password` is
/// absent when none is to be set.
struct UserInput {
    std::string username;
    std::string displayName;
    std::string role;
    bool active = false;
    std::optional<Date> expiresOn;
    std::optional<std::string> password;
    std::optional<std::vector<std::string>> modules;
    std::optional<std::vector<std::string>> readOnlyModules;
    std::optional<Uuid> driverId;

    static constexpr std::string_view json_name = "UserInput";
    template <class S = UserInput>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("username", &S::username),
            json::field("displayName", &S::displayName),
            json::field("role", &S::role),
            json::field("active", &S::active),
            json::field("expiresOn", &S::expiresOn),
            json::field("password", &S::password),
            json::field("modules", &S::modules),
            json::field("readOnlyModules", &S::readOnlyModules),
            json::field("driverId", &S::driverId),
        };
    }
    [[nodiscard]] static api::Request to_json(api::Request req, const UserInput& body);
    /// The password is a secret: the body written from it is wiped when its request goes.
    void wipe_secrets() {
        if (password) wipe_secret(*password);
    }
    friend bool operator==(const UserInput&, const UserInput&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::UserInput)
