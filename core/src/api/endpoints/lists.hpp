#pragma once
/// Whole collections of the back office, read in the server's order.

#include <string_view>
#include <vector>

#include "api/api_client.hpp"
#include "api/api_error.hpp"
#include "api/calls.hpp"
#include "api/endpoints/paths.hpp"
#include "records/commerce.hpp"
#include "records/fleet.hpp"
#include "records/regular_services.hpp"
#include "records/staff.hpp"

namespace melvora::api {

/// GET "api/{resource}", the reply read as a list of T. The resource name is percent-encoded
/// (the names the reads pass are left as they are).
template <class T>
[[nodiscard]] ApiResult<std::vector<T>> get_list(const ApiClient& client, std::string_view resource) {
    return get_json<std::vector<T>>(client, "api/" + percent_encode(resource));
}
/// `get_list`, a record that does not read left out and counted (`json::Sifted`).
template <class T>
[[nodiscard]] ApiResult<json::Sifted<T>> get_sifted_list(const ApiClient& client, std::string_view resource) {
    return get_json<json::Sifted<T>>(client, "api/" + percent_encode(resource));
}

[[nodiscard]] ApiResult<std::vector<Establishment>> api_list_establishments(const ApiClient& client);
[[nodiscard]] ApiResult<std::vector<Subcontractor>> api_list_subcontractors(const ApiClient& client);
[[nodiscard]] ApiResult<std::vector<ServiceContract>> api_list_contracts(const ApiClient& client);
[[nodiscard]] ApiResult<std::vector<VehicleCategory>> api_list_vehicle_categories(const ApiClient& client);
[[nodiscard]] ApiResult<std::vector<Driver>> api_list_drivers(const ApiClient& client);
[[nodiscard]] ApiResult<std::vector<Segment>> api_list_segments(const ApiClient& client);
[[nodiscard]] ApiResult<std::vector<Vehicle>> api_list_vehicles(const ApiClient& client);
[[nodiscard]] ApiResult<std::vector<Customer>> api_list_customers(const ApiClient& client);

}  // namespace melvora::api
