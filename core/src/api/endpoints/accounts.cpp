/*
 * Gathers the account settings through five independent requests, so that one refused read costs
 * only its own part and not the whole screen.
 */
#include "api/endpoints/accounts.hpp"

#include "api/calls.hpp"
#include "api/endpoints/lists.hpp"

namespace melvora::api {

namespace {

template <class T>
std::vector<T> or_empty(ApiResult<std::vector<T>> result) {
    if (!result) return {};
    return std::move(*result);
}

}  // namespace

AccountsData task_load_accounts(std::shared_ptr<ApiClient> client) {
    AccountsData data;
    data.establishments = or_empty(api_list_establishments(*client));
    data.vehicle_categories = or_empty(api_list_vehicle_categories(*client));
    auto users = get_json<std::vector<UserDto>>(*client, "api/users");
    // Must be taken before the result is moved away: or_empty makes a failed read look like an
    // empty list, and this flag alone tells them apart.
    data.users_read = static_cast<bool>(users);
    data.users = or_empty(std::move(users));
    data.driver_accounts = or_empty(get_json<std::vector<DriverAccountDto>>(*client, "api/driver-accounts"));
    if (auto settings = get_json<DriverAppSettings>(*client, "api/driver-accounts/settings"))
        data.driver_app_settings = std::move(*settings);
    return data;
}

}  // namespace melvora::api
