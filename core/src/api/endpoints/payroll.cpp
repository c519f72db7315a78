/*
 * Defines the JSON readers of the payroll records, each handing over to the generic json::read,
 * and the one call that fetches a payroll.
 */
#include "api/endpoints/payroll.hpp"

#include "api/calls.hpp"

namespace melvora {

json::Result<LeaveBalancesDto> LeaveBalancesDto::from_json(json::Reader& r) { return json::read<LeaveBalancesDto>(r); }
json::Result<AllowanceRulesDto> AllowanceRulesDto::from_json(json::Reader& r) {
    return json::read<AllowanceRulesDto>(r);
}
json::Result<PayrollDto> PayrollDto::from_json(json::Reader& r) { return json::read<PayrollDto>(r); }

}  // namespace melvora

namespace melvora::api {

// Month and year reads share this function and reply type; the path alone decides which is
// fetched.
ApiResult<PayrollDto> api_get_payroll(const ApiClient& client, std::string_view path) {
    return get_json<PayrollDto>(client, path);
}

}  // namespace melvora::api

MELVORA_JSON_INSTANTIATE(melvora::LeaveBalancesDto)
MELVORA_JSON_INSTANTIATE(melvora::AllowanceRulesDto)
MELVORA_JSON_INSTANTIATE(melvora::PayrollDto)
