#pragma once
/// The annual costing of the offer ("Chiffrage AOM") and its CSV export.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/endpoints/offer.hpp"
#include "api/endpoints/scheduling.hpp"

namespace melvora::bem {

/// Unit costs typed in the costing tab, in euros.
struct CostingHypotheses {
    double comm_km = 1.45;    ///< per commercial km
    double hlp_km = 1.15;     ///< per deadhead km
    double driver_h = 34.0;   ///< per driver hour
    double veh_year = 24000;  ///< fixed, per vehicle and year
    double tolls_day = 0;     ///< tolls and sundries, per operating day
};

/// A hypothesis as typed: trimmed, a decimal comma taken as a point, one "+" allowed before the
/// number; none when it does not read (blank and non-finite included).
[[nodiscard]] std::optional<double> read_costing_value(std::string_view text);
/// `read_costing_value`, `fallback` when it does not read.
[[nodiscard]] double parse_costing_value(std::string_view text, double fallback);
/// The five texts read in the order of `CostingHypotheses`, each with its default.
[[nodiscard]] CostingHypotheses parse_costing_hypotheses(std::string_view comm_km, std::string_view hlp_km,
                                                         std::string_view driver_h, std::string_view veh_year,
                                                         std::string_view tolls_day);

struct AnnualCostingSummary {
    std::array<std::int32_t, 12> monthly_days{};
    double commercial_km_per_day = 0;
    double deadhead_km_per_day = 0;
    double commercial_hours_per_day = 0;
    double driver_hours_per_day = 0;
    std::uint64_t vehicle_blocks = 0;
    std::uint64_t driver_duties = 0;
    double annual_commercial_km = 0;
    double annual_deadhead_km = 0;
    double annual_commercial_hours = 0;
    double annual_driver_hours = 0;
    double commercial_km_cost = 0;
    double deadhead_km_cost = 0;
    double driver_cost = 0;
    double fixed_fleet_cost = 0;
    double tolls_cost = 0;
    double total_cost = 0;
    double cost_per_km = 0;
    double cost_per_hour = 0;
    std::int32_t days_per_year = 0;
    std::int32_t peak_vehicles = 0;
};

/// Days from the audit (25 a month and 300 a year without one), quantities of one day from the
/// boards, costs from the hypotheses. Pure; never fails.
[[nodiscard]] AnnualCostingSummary compute_annual_costing(const std::optional<OfferAuditReportDto>& audit,
                                                          const std::optional<BlockBoardDto>& blocks,
                                                          const std::optional<DutyBoardDto>& duties,
                                                          const CostingHypotheses& h);
/// The budget of month `m` (January = 0): its days' quantities at the unit costs, plus a twelfth
/// of the fixed fleet cost.
[[nodiscard]] double month_budget(const AnnualCostingSummary& s, const CostingHypotheses& h, std::size_t m);

/// The costing CSV: BOM, ";" cells, CR LF lines, decimals with a comma.
[[nodiscard]] std::string export_costing_csv(std::string_view network_name, std::int32_t year,
                                             const AnnualCostingSummary& s, const CostingHypotheses& h);

/// "Janvier" … "Décembre".
[[nodiscard]] std::string_view month_name_fr(std::size_t month_index);
/// `value` with `decimals` decimals and a decimal point, ties to even, no grouping.
[[nodiscard]] std::string fixed_decimals(double value, int decimals);

}  // namespace melvora::bem
