// The reply records of the endpoints, by name, for the probe.

#include "api/endpoints/accounts.hpp"
#include "api/endpoints/network.hpp"
#include "api/endpoints/offer.hpp"
#include "api/endpoints/operations.hpp"
#include "api/endpoints/payroll.hpp"
#include "api/endpoints/scheduling.hpp"
#include "api/endpoints/staff.hpp"
#include "api/endpoints/workshop.hpp"
#include "records/registry.hpp"

namespace melvora::records {

// Ties each record type to the text name under which it can be found. The name is typed by hand
// beside the template argument, so the compiler does not notice when the two drift apart; keep it
// equal to the type's own name, as in PayrollDto and "PayrollDto".
void register_endpoint_records(RecordRegistry& r) {
    r.add<RoutingReportDto>("RoutingReportDto");
    r.add<AdoptionReportDto>("AdoptionReportDto");
    r.add<TravelTimeRulesDto>("TravelTimeRulesDto");
    r.add<TripBatchResultDto>("TripBatchResultDto");
    r.add<OfferAuditReportDto>("OfferAuditReportDto");
    r.add<TimeDistanceGraphDto>("TimeDistanceGraphDto");
    // SegmentOverrideInput from the same header is not in this list; it declares to_json and no
    // from_json.
    r.add<PtaApplyResultDto>("PtaApplyResultDto");
    r.add<ActualRowDto>("ActualRowDto");
    r.add<DayPlanDto>("DayPlanDto");
    r.add<ReplacementDto>("ReplacementDto");
    r.add<DutyBoardDto>("DutyBoardDto");
    r.add<RosterDayDto>("RosterDayDto");
    r.add<BlockAutoResultDto>("BlockAutoResultDto");
    r.add<DutySummaryDto>("DutySummaryDto");
    r.add<BlockBoardDto>("BlockBoardDto");
    r.add<CrewBoardDto>("CrewBoardDto");
    r.add<DriverCredentialsDto>("DriverCredentialsDto");
    r.add<DriverAppSettings>("DriverAppSettings");
    r.add<DriverAccountDto>("DriverAccountDto");
    // LeaveBalancesDto and AllowanceRulesDto are registered by type, although the payroll header
    // declares a read function for PayrollDto alone.
    r.add<LeaveBalancesDto>("LeaveBalancesDto");
    r.add<AllowanceRulesDto>("AllowanceRulesDto");
    r.add<PayrollDto>("PayrollDto");
    r.add<CheckListDto>("CheckListDto");
    r.add<MaintenanceDueDto>("MaintenanceDueDto");
    r.add<PrepareVehicleDto>("PrepareVehicleDto");
    r.add<ConsumptionDto>("ConsumptionDto");
    r.add<StockReceiptInput>("StockReceiptInput");
    r.add<StockCountInput>("StockCountInput");
    r.add<PartIssueInput>("PartIssueInput");
}

}  // namespace melvora::records
