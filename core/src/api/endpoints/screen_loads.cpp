#include "api/endpoints/screen_loads.hpp"

#include <string>

#include "api/calls.hpp"

namespace melvora::api {

ApiResult<std::vector<AlertDto>> api_list_alerts(const ApiClient& client, std::int32_t days) {
    return get_json<std::vector<AlertDto>>(client, "api/alerts?days=" + std::to_string(days));
}

ApiResult<std::vector<DriverMessageDto>> api_list_driver_messages(const ApiClient& client) {
    return get_json<std::vector<DriverMessageDto>>(client, "api/messages");
}

ApiResult<UnproducedReportDto> api_get_unproduced_report(const ApiClient& client, const Date& from, const Date& to) {
    return get_json<UnproducedReportDto>(client,
                                         "api/planning/unproduced?from=" + from.to_string() + "&to=" + to.to_string());
}

ApiResult<SubcontractingDto> api_get_subcontracting(const ApiClient& client, std::int32_t year, std::uint32_t month) {
    return get_json<SubcontractingDto>(
        client, "api/subcontracting?year=" + std::to_string(year) + "&month=" + std::to_string(month));
}

ApiResult<std::vector<VehicleCheckDto>> api_list_vehicle_checks(const ApiClient& client, const Date& from,
                                                                const Date& to, bool defects) {
    return get_json<std::vector<VehicleCheckDto>>(client, "api/vehicle-checks?from=" + from.to_string() + "&to=" +
                                                              to.to_string() + "&defects=" + (defects ? "true" : "false"));
}

}  // namespace melvora::api
