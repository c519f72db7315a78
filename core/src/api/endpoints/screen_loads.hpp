#pragma once
/// Endpoints of the screen loads that read a reply record of their own: the control station's
/// due dates, the messages sent to drivers, the report of services not produced, the monthly
/// subcontracting statement and the drivers' vehicle checks.

#include <cstdint>
#include <vector>

#include "api/api_client.hpp"
#include "api/api_error.hpp"
#include "records/operations_replies.hpp"
#include "util/dates.hpp"

namespace melvora::api {

/// GET "api/alerts?days={}": the due dates within that many days, in the server's order.
[[nodiscard]] ApiResult<std::vector<AlertDto>> api_list_alerts(const ApiClient& client, std::int32_t days);
/// GET "api/messages": the messages sent to drivers, in the server's order.
[[nodiscard]] ApiResult<std::vector<DriverMessageDto>> api_list_driver_messages(const ApiClient& client);
/// GET "api/planning/unproduced?from={}&to={}".
[[nodiscard]] ApiResult<UnproducedReportDto> api_get_unproduced_report(const ApiClient& client, const Date& from,
                                                                       const Date& to);
/// GET "api/subcontracting?year={}&month={}"; the month is sent as given, unchecked.
[[nodiscard]] ApiResult<SubcontractingDto> api_get_subcontracting(const ApiClient& client, std::int32_t year,
                                                                  std::uint32_t month);
/// GET "api/vehicle-checks?from={}&to={}&defects={}", in the server's order.
[[nodiscard]] ApiResult<std::vector<VehicleCheckDto>> api_list_vehicle_checks(const ApiClient& client, const Date& from,
                                                                              const Date& to, bool defects);

}  // namespace melvora::api
