#pragma once
/// The settings screen's combined load of establishments, vehicle categories, user accounts,
/// driver accounts and the drivers' app settings.

#include <memory>
#include <optional>
#include <vector>

#include "api/api_client.hpp"
#include "api/endpoints/staff.hpp"
#include "records/commerce.hpp"
#include "records/fleet.hpp"
#include "records/staff.hpp"

namespace melvora {

/// The five parts of the settings screen's account tabs, lists in the server's order.
struct AccountsData {
    std::vector<Establishment> establishments;
    std::vector<VehicleCategory> vehicle_categories;
    std::vector<UserDto> users;
    /// The users were read (a failed read leaves `users` empty).
    bool users_read = false;
    std::vector<DriverAccountDto> driver_accounts;
    std::optional<DriverAppSettings> driver_app_settings;

    friend bool operator==(const AccountsData&, const AccountsData&) = default;
};

}  // namespace melvora

namespace melvora::api {

/// The five reads one after the other; a part whose read fails is empty (the settings absent).
/// Never fails. Blocking; the application runs it on a worker.
[[nodiscard]] AccountsData task_load_accounts(std::shared_ptr<ApiClient> client);

}  // namespace melvora::api
