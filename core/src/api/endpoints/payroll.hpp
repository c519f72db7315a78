#pragma once
/// Payroll replies: leave balances, the allowance rules and the pre-payroll lines, and the
/// payroll read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "api/api_client.hpp"
#include "api/api_error.hpp"
#include "json/codec.hpp"
#include "records/staff.hpp"
#include "util/dates.hpp"

namespace melvora {

/// The leave balances of one year with the counting rules in force.
struct LeaveBalancesDto {
    std::int32_t year = 0;
    std::optional<Date> from;
    std::optional<Date> to;
    LeaveRulesDto rules;
    std::vector<LeaveLineDto> lines;

    static constexpr std::string_view json_name = "LeaveBalancesDto";
    template <class S = LeaveBalancesDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("year", &S::year),
            json::field("from", &S::from),
            json::field("to", &S::to),
            json::field("rules", &S::rules),
            json::field("lines", &S::lines),
        };
    }
    [[nodiscard]] static json::Result<LeaveBalancesDto> from_json(json::Reader& r);
    friend bool operator==(const LeaveBalancesDto&, const LeaveBalancesDto&) = default;
};

/// The allowance and surcharge rules of the company agreement; times and durations in seconds,
/// amounts in euros, rates in percent. Saved with the same keys.
struct AllowanceRulesDto {
    std::int32_t lunchStart = 0;
    std::int32_t lunchEnd = 0;
    std::int32_t dinnerStart = 0;
    std::int32_t dinnerEnd = 0;
    double mealAmount = 0.0;
    double splitAmount = 0.0;
    std::int32_t amplitudeThreshold = 0;
    std::int32_t amplitudeRate = 0;
    std::int32_t sundayRate = 0;
    std::int32_t holidayRate = 0;
    std::int32_t nightRate = 0;
    std::int32_t equippedSplitRate = 0;
    std::int32_t unequippedSplitRate = 0;

    static constexpr std::string_view json_name = "AllowanceRulesDto";
    template <class S = AllowanceRulesDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("lunchStart", &S::lunchStart),
            json::field("lunchEnd", &S::lunchEnd),
            json::field("dinnerStart", &S::dinnerStart),
            json::field("dinnerEnd", &S::dinnerEnd),
            json::field("mealAmount", &S::mealAmount),
            json::field("splitAmount", &S::splitAmount),
            json::field("amplitudeThreshold", &S::amplitudeThreshold),
            json::field("amplitudeRate", &S::amplitudeRate),
            json::field("sundayRate", &S::sundayRate),
            json::field("holidayRate", &S::holidayRate),
            json::field("nightRate", &S::nightRate),
            json::field("equippedSplitRate", &S::equippedSplitRate),
            json::field("unequippedSplitRate", &S::unequippedSplitRate),
        };
    }
    [[nodiscard]] static json::Result<AllowanceRulesDto> from_json(json::Reader& r);
    friend bool operator==(const AllowanceRulesDto&, const AllowanceRulesDto&) = default;
};

/// The pre-payroll of a period: one line per driver and the period's holidays.
struct PayrollDto {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::vector<Date> holidays;
    std::vector<PayrollLineDto> lines;

    static constexpr std::string_view json_name = "PayrollDto";
    template <class S = PayrollDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("year", &S::year),
            json::field("month", &S::month),
            json::field("holidays", &S::holidays),
            json::field("lines", &S::lines),
        };
    }
    [[nodiscard]] static json::Result<PayrollDto> from_json(json::Reader& r);
    friend bool operator==(const PayrollDto&, const PayrollDto&) = default;
};

}  // namespace melvora

namespace melvora::api {

/// GET the path (`payroll_month_path` or `payroll_year_path`).
[[nodiscard]] ApiResult<PayrollDto> api_get_payroll(const ApiClient& client, std::string_view path);

}  // namespace melvora::api

MELVORA_JSON_EXTERN(melvora::LeaveBalancesDto)
MELVORA_JSON_EXTERN(melvora::AllowanceRulesDto)
MELVORA_JSON_EXTERN(melvora::PayrollDto)
