/*
 * Ties each whole-collection read to its resource name and record type. The request and the
 * decoding are left to get_list, so a failure comes back to the caller as an error and is not
 * turned into an empty list here.
 */
#include "api/endpoints/lists.hpp"

namespace melvora::api {

ApiResult<std::vector<Establishment>> api_list_establishments(const ApiClient& client) {
    return get_list<Establishment>(client, "establishments");
}
ApiResult<std::vector<Subcontractor>> api_list_subcontractors(const ApiClient& client) {
    return get_list<Subcontractor>(client, "subcontractors");
}
ApiResult<std::vector<ServiceContract>> api_list_contracts(const ApiClient& client) {
    return get_list<ServiceContract>(client, "contracts");
}
// task_load_accounts calls this one and api_list_establishments, and it is there that a failure
// becomes an empty list.
ApiResult<std::vector<VehicleCategory>> api_list_vehicle_categories(const ApiClient& client) {
    return get_list<VehicleCategory>(client, "vehicle-categories");
}
ApiResult<std::vector<Driver>> api_list_drivers(const ApiClient& client) { return get_list<Driver>(client, "drivers"); }
ApiResult<std::vector<Segment>> api_list_segments(const ApiClient& client) {
    return get_list<Segment>(client, "segments");
}
ApiResult<std::vector<Vehicle>> api_list_vehicles(const ApiClient& client) {
    return get_list<Vehicle>(client, "vehicles");
}
ApiResult<std::vector<Customer>> api_list_customers(const ApiClient& client) {
    return get_list<Customer>(client, "customers");
}

}  // namespace melvora::api
