// The probe as a black box on the replies of the loaders and tasks, and its list of records.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "probe_runner.hpp"

namespace {

using probe_runner::Run;

Run probe3(const std::string& record, const std::string& input) {
    return probe_runner::run_probe("decode '" + record + "'", input);
}

// Every record whose name the readers' type failures carry, and only those.
const char* const kRecordNames[] = {
    "ActualRowDto", "AdaptedTransportPlanDto", "AdoptionReportDto", "AlertDto", "AllowanceRulesDto",
    "AuditEntryDto", "BlockAutoResultDto", "BlockBoardDto", "BlockCompareResultDto", "BlockEnergyDto",
    "BlockLinkDto", "BlockScenarioDto", "BlockTripDto", "CalendarCoverageDayDto", "ChainStep", "CheckDefectDto",
    "CheckListDto", "CirculationDto", "ClientBannerDto", "ClientControlDto", "ClientStatusDto", "ConflictDto",
    "ConsumptionDto", "CreatedId", "CrewBoardDto", "CrewPatternDto", "CrewReportDto", "CrewTripDto", "Customer",
    "DayPlanDto", "DepotDto", "DraftApplyDto", "Driver", "DriverAccountDto", "DriverAppSettings",
    "DriverAutoAssignDto", "DriverCountersDto", "DriverCredentialsDto", "DriverMessageDto", "DutyAutoResultDto",
    "DutyBoardDto", "DutyCompareResultDto", "DutyDto", "DutyExchangeDto", "DutyIssueDto", "DutyScenarioDto",
    "DutyStepDto", "DutySummaryDto", "EnergyBoardDto", "Establishment", "GeocodeResultDto", "GraphRouteDto",
    "GraphStopDto", "GraphTripDto", "HealthResponse", "Incident", "Invoice", "InvoiceLine", "InvoiceReminder",
    "LeaveBalancesDto", "LeaveLineDto", "LeaveRequestDto", "LeaveRulesDto", "LineDto", "LiveChangeDto",
    "LivePersonDto", "LiveStateDto", "LoginResponse", "MaintenanceDueDto", "MaintenancePlan", "MapConfigDto",
    "MapLineDto", "MapLinkDto", "MapRouteDto", "MapStopDto", "NetworkHealthDto", "NetworkHealthItemDto",
    "NetworkHistoryDto", "NetworkMapDto", "NetworkSummaryDto", "OfferAuditIssueDto", "OfferAuditReportDto",
    "OfferCompareDto", "OfferCompareRow", "OfferCompareSection", "OfferDiffDto", "OfferDiffLineDto",
    "OfferRevisionDto", "OperationalDayNoteDto", "Part", "PatternMonthlyCountDto", "PayrollDto", "PayrollLineDto",
    "PlanResourceDto", "PlatformAssignDto", "PrepareVehicleDto", "PtaApplyResultDto", "Quote", "RecomputeReportDto",
    "RegularBillingReportDto", "ReliefStopDto", "ReplacementDto", "RoadMatrixResultDto", "RosterCellDto",
    "RosterDayDto", "RosterDayEntryDto", "RosterDto", "RosterIssueDto", "RosterMemberDto", "RosterProposalDto",
    "RouteAnalysisDto", "RouteRiskDto", "RoutingIssueDto", "RoutingReportDto", "Segment", "SegmentChain",
    "SegmentStop", "ServiceContract", "ServicePatternDto", "StockMovementDto", "StopMergeGroupDto",
    "StopMergeMemberDto", "StopMergeResultDto", "StopUsageDto", "StopUsageRouteDto", "SubcontractTotalDto",
    "SubcontractingDto", "Subcontractor", "TimeDistanceGraphDto", "TimetableImportReportDto", "TrackConflictDto",
    "TrackReportDto", "TravelTimeRulesDto", "TripBatchResultDto", "TripReliefDto", "Unavailability",
    "UnproducedItemDto", "UnproducedReportDto", "UpdateFileDto", "UpdateInfoDto", "UserDto", "Vehicle",
    "VehicleAutoAssignDto", "VehicleBlockDto", "VehicleCategory", "VehicleCheckDto", "WorkOrder",
    "WorkOrderPartsDto", "WorkRulesDto", "PartIssueInput", "StockCountInput", "StockReceiptInput",
};

TEST(Records3Probe, ListsEveryNamedRecordOnce) {
    auto run = probe_runner::run_probe("list", "");
    ASSERT_EQ(run.code, 0);
    std::vector<std::string> singles;
    std::vector<std::string> lists;
    std::istringstream in(run.out);
    for (std::string name; std::getline(in, name);) {
        if (name.size() > 2 && name.compare(name.size() - 2, 2, "[]") == 0) lists.push_back(name.substr(0, name.size() - 2));
        else singles.push_back(name);
    }
    std::vector<std::string> expected(std::begin(kRecordNames), std::end(kRecordNames));
    std::sort(expected.begin(), expected.end());
    std::sort(lists.begin(), lists.end());
    EXPECT_EQ(singles, expected);
    EXPECT_EQ(lists, expected);  // each also as a list
}

TEST(Records3Probe, RepliesInBothFormsAndTheirTypeFailure) {
    struct Case {
        const char* record;
        const char* object;
        const char* array;
    };
    const Case cases[] = {
        {"AlertDto", R"({"category":"CT","due":"2026-03-01","daysLeft":-2})", R"(["CT","6f9619ff-8b86-d011-b42d-00c04fc964ff","","",null,-2])"},
        {"DriverMessageDto", R"({"createdAt":"2026-03-09T08:00:00Z","driverIds":[],"readBy":["A"]})",
         R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff",null,"a","t","b",true,[],"2026-03-10",2,["A"],[]])"},
        {"UnproducedReportDto", R"({"from":"2026-03-01","items":[{}]})", R"(["2026-03-01",null,1,0,0,[{}]])"},
        {"SubcontractingDto", R"({"year":2026,"month":3,"totals":[{}]})", "[2026,3,[{}]]"},
        {"VehicleCheckDto", R"({"kind":"Return","defects":[{"item":"Pneu"}],"odometer":1200})",
         R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","6f9619ff-8b86-d011-b42d-00c04fc964ff","Car 1",null,"2025-03-01","Return",[],1200,60,"%",null])"},
        {"DriverAutoAssignDto", R"({"message":"ok","assigned":3})", R"(["ok",3,0])"},
        {"VehicleAutoAssignDto", R"({"remaining":1})", R"(["",0,1])"},
        {"RegularBillingReportDto", R"({"totalExclTax":12.5,"warnings":[]})", "[1,2,12.5,[]]"},
        {"DraftApplyDto", R"({"added":1,"applied":true})", R"([1,0,0,["w"],true])"},
        {"MapConfigDto", R"({"provider":"google","tileUrl":null})", R"(["google",null,"",false,"osrm","nominatim"])"},
        {"RecomputeReportDto", R"({"updated":3})", "[3,1,0]"},
        {"StopUsageDto", R"({"stopCode":"GARE","routes":[{}]})", R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","GARE","Gare",1,1,1,1,[]])"},
        {"RouteAnalysisDto", R"({"gauge":"Coach","risks":[]})", R"(["Coach","",0,[],"ras"])"},
        {"NetworkHealthDto", R"({"score":80,"date":null,"items":[{}]})", R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","Réseau","2026-03-09",80,"",[]])"},
        {"OfferDiffDto", R"({"draft":"Été","lines":[{}]})", R"(["Hiver","Été",[],[]])"},
        {"OfferCompareDto", R"({"sections":[{"rows":[]}]})", R"(["Hiver","Été",[]])"},
        {"NetworkHistoryDto", R"({"revisions":[{}]})", "[[],[{}]]"},
        {"StopMergeGroupDto", R"({"keep":{},"absorb":[{}]})", "[{},[[]]]"},
        {"StopMergeResultDto", R"({"merged":2})", "[2,1,0]"},
        {"GeocodeResultDto", R"({"label":"Gare","lat":45})", R"(["Gare",45,-0.5])"},
        {"TrackReportDto", R"({"total":1,"conflicts":[{}]})", "[0,0,1,[{}],0]"},
        {"PlatformAssignDto", R"({"assigned":2})", "[2,0]"},
        {"TimetableImportReportDto", R"({"line":"C1","trips":12})", R"(["C1",0,0,0,12,[]])"},
        {"CreatedId", R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff"})", R"(["6f9619ff8b86d011b42d00c04fc964ff"])"},
        {"BlockCompareResultDto", R"({"scenarios":[{}]})", "[10,2,[]]"},
        {"EnergyBoardDto", R"({"vehicle":"E1","blocks":[{}]})", R"(["E1",250,10,[]])"},
        {"RoadMatrixResultDto", R"({"engine":"osrm"})", R"([1,2,3,0,"osrm","ok"])"},
        {"TripReliefDto", R"({"current":null,"stops":[{}]})", R"(["C1 07:12",2,[]])"},
        {"DutyAutoResultDto", R"({"message":"ok"})", R"([1,2,0,"ok"])"},
        {"DutyCompareResultDto", R"({"scenarios":[{}]})", "[5,[]]"},
        {"RosterProposalDto", R"({"cells":[{"rest":true}]})", R"([[],0,"ok"])"},
        {"LoginResponse", R"({"token":"t","expiresAt":"2026-03-09T09:00:00Z","user":{}})",
         R"(["t","2026-03-09T09:00:00Z",{},null,null,null])"},
        {"LiveStateDto", R"({"seq":4,"changes":[]})", "[4,1,[],[]]"},
        {"HealthResponse", R"({"status":"ok"})", R"(["ok",null])"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(probe3(c.record, c.object).out, "ok\n") << c.record << " " << c.object;
        EXPECT_EQ(probe3(c.record, c.array).out, "ok\n") << c.record << " " << c.array;
        auto wrong = probe3(c.record, "5");
        EXPECT_EQ(wrong.out, "invalid type: integer `5`, expected struct " + std::string(c.record) + " at line 1 column 1\n");
        EXPECT_EQ(wrong.code, 1);
    }
}

TEST(Records3Probe, ReadersThatNeedEveryValueAndTheNamedMap) {
    struct Case {
        const char* record;
        const char* input;
        const char* out;
    };
    const Case cases[] = {
        {"NetworkMapDto", R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff", "Réseau", [], [], []])", "ok\n"},
        {"NetworkMapDto", R"({"networkId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","name":null})",
         "invalid type: null, expected a string at line 1 column 63\n"},
        {"LoginResponse", R"(["t"])", "invalid length 1, expected struct LoginResponse with 6 elements at line 1 column 5\n"},
        {"LoginResponse", R"({"token":"t","user":{}})", "missing field `expiresAt` at line 1 column 23\n"},
        {"CreatedId", "[]", "invalid length 0, expected struct CreatedId with 1 element at line 1 column 2\n"},
        {"CreatedId", R"({"code":"V1"})", "missing field `id` at line 1 column 13\n"},
        {"AlertDto[]", R"([{},true])", "invalid type: boolean `true`, expected struct AlertDto at line 1 column 8\n"},
        {"VehicleCheckDto[]", "null", "invalid type: null, expected a sequence at line 1 column 4\n"},
        {"StopMergeGroupDto[]", "[]", "ok\n"},
        {"GeocodeResultDto[]", "  ", "invalid type: null, expected a sequence at line 1 column 4\n"},
    };
    for (const auto& c : cases) {
        auto run = probe3(c.record, c.input);
        EXPECT_EQ(run.out, c.out) << c.record << " " << c.input;
        EXPECT_EQ(run.code, std::string(c.out) == "ok\n" ? 0 : 1) << c.record << " " << c.input;
    }
}

}  // namespace
