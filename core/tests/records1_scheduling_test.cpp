// Records of vehicle blocks and driver duties with their trips and links, the crew board, the
// scheduling studies, and the whole-body readers of the crew report and the work-order parts.

#include <gtest/gtest.h>

#include "records/crew.hpp"
#include "records/registry.hpp"
#include "records/scheduling.hpp"
#include "records/scheduling_studies.hpp"
#include "records/work_order_parts.hpp"
#include "records1_support.hpp"

using namespace melvora;
using rec1::decoded;
using rec1::expect_forms;
using rec1::failure_of;
using rec1::reader_failure;
using rec1::reader_value;

namespace {

struct Records1SchedulingCase {
    std::string (*decode)(std::string_view);
    const char* body;
    const char* expected;
};

constexpr const char* kTripObject =
    R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","code":"1203","servicePatternId":"0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5",
        "line":"C1","lineColor":"E2001A","lineTextColor":null,"routeName":"Gare → Port","start":90000,"end":-300,
        "fromStopId":"0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5","toStopId":"6f9619ff-8b86-d011-b42d-00c04fc964ff",
        "fromStop":"Gare","toStop":"Port","group":"A"})";
constexpr const char* kTripArray =
    R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","1203","0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5","C1","E2001A",null,
        "Gare → Port",90000,-300,"0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5","6f9619ff-8b86-d011-b42d-00c04fc964ff",
        "Gare","Port","A"])";

TEST(Records1Scheduling, TripsAndLinks) {
    auto trip = expect_forms<BlockTripDto>(kTripObject, kTripArray);
    EXPECT_EQ(trip.start, 90000);
    EXPECT_EQ(trip.end, -300);  // held as received, even before the start
    EXPECT_EQ(trip.lineColor, std::optional<std::string>("E2001A"));
    EXPECT_TRUE(decoded<BlockTripDto>("{}") == BlockTripDto{});
    auto third = decoded<BlockTripDto>(R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","1203","0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5"])");
    EXPECT_EQ(third.servicePatternId, rec1::uuid(rec1::kId2));

    auto link = expect_forms<BlockLinkDto>(
        R"({"gap":900,"deadhead":300,"layover":600,"issue":null,"forcedDepotReturn":true})", R"([900,300,600,null,true])");
    EXPECT_EQ(link.layover, 600);
    EXPECT_FALSE(link.issue);
    EXPECT_TRUE(link.forcedDepotReturn);
    auto gap_only = decoded<BlockLinkDto>("[900]");
    EXPECT_EQ(gap_only.gap, 900);
    EXPECT_FALSE(gap_only.forcedDepotReturn);

    const Records1SchedulingCase cases[] = {
        {&failure_of<BlockTripDto>, R"({"end":3600.0})", "invalid type: floating point `3600.0`, expected i32 at line 1 column 13"},
        {&failure_of<BlockTripDto>, R"({"fromStopId":null})",
         "invalid type: null, expected a formatted UUID string at line 1 column 18"},
        {&failure_of<BlockTripDto>, R"({"lineColor":null,"group":null,"lineColor2":{"x":[[[]]]}})", "ok"},
        {&failure_of<BlockTripDto>, R"({"lineColor":""})", "ok"},
        {&failure_of<BlockTripDto>, R"({"code":"1","code":"2"})", "duplicate field `code` at line 1 column 18"},
        {&failure_of<BlockLinkDto>, R"({"forcedDepotReturn":1})",
         "invalid type: integer `1`, expected a boolean at line 1 column 22"},
        {&failure_of<BlockLinkDto>, R"({"issue":"Whatever"})", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.decode(c.body), c.expected) << c.body;

    // The readers read whole lists, with both forms mixed.
    auto trips = reader_value(&BlockTripDto::from_json, std::string("[") + kTripObject + "," + kTripArray + "]");
    ASSERT_EQ(trips.size(), 2u);
    EXPECT_TRUE(trips[0] == trips[1]);
    EXPECT_TRUE(reader_value(&BlockLinkDto::from_json, "[]").empty());
    EXPECT_EQ(reader_failure(&BlockTripDto::from_json, "null"), "invalid type: null, expected a sequence at line 1 column 4");
    EXPECT_EQ(reader_failure(&BlockLinkDto::from_json, "[1]"), "invalid type: integer `1`, expected struct BlockLinkDto at line 1 column 2");
}

TEST(Records1Scheduling, IssueShortLabels) {
    struct LabelCase {
        const char* code;
        const char* label;
    };
    const LabelCase cases[] = {
        {"Overlap", "Chevauch."},
        {"ShortLayover", "Batt. court"},
        {"DeadheadTooLong", "HLP long"},
        {"LayoverTooLongAtStop", "Stationn. long"},
        {"shortlayover", "shortlayover"},  // compared exactly
        {"NoCharger", "NoCharger"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(link_issue_short_label(c.code), c.label) << c.code;
}

TEST(Records1Scheduling, VehicleBlocks) {
    std::string object = std::string(R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","code":"V01","servicePatternId":"0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5",
        "patternName":"LV","depotStopId":null,"depotName":"Dépôt nord","notes":null,"trips":[)") +
                         kTripObject + R"(,{}],"links":[[900]],"pullOut":900,"pullIn":600,"start":-600,"end":93600,
        "commercialSeconds":3600,"deadheadSeconds":600,"layoverSeconds":900,"commercialKm":12,"deadheadKm":1.5,"issues":3,
        "warnings":1,"categoryId":null,"units":2,"forcedDepotReturnAfterTripIds":["6f9619ff-8b86-d011-b42d-00c04fc964ff"]})";
    std::string array = std::string(R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","V01","0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5","LV",null,
        "Dépôt nord",null,[)") + kTripArray + R"(,[]],[{"gap":900}],900,600,-600,93600,3600,600,900,12,1.5,3,1,null,2,
        ["6f9619ff-8b86-d011-b42d-00c04fc964ff"]])";
    auto block = expect_forms<VehicleBlockDto>(object, array);
    EXPECT_EQ(block.trips.size(), 2u);
    EXPECT_EQ(block.links.size(), 1u);
    EXPECT_EQ(block.commercialKm, 12.0);
    EXPECT_EQ(block.units, 2);
    EXPECT_EQ(block.start, -600);
    EXPECT_TRUE(decoded<VehicleBlockDto>("{}") == VehicleBlockDto{});
    auto three = decoded<VehicleBlockDto>(R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","V01","0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5"])");
    EXPECT_EQ(three.code, "V01");
    EXPECT_TRUE(three.trips.empty());

    const Records1SchedulingCase cases[] = {
        {&failure_of<VehicleBlockDto>, R"({"units":null,"depotStopId":null,"categoryId":null})", "ok"},
        {&failure_of<VehicleBlockDto>, R"({"issues":null})", "invalid type: null, expected i32 at line 1 column 14"},
        {&failure_of<VehicleBlockDto>, R"({"servicePatternId":null})",
         "invalid type: null, expected a formatted UUID string at line 1 column 24"},
        {&failure_of<VehicleBlockDto>, R"({"pullOut":600.5})", "invalid type: floating point `600.5`, expected i32 at line 1 column 16"},
        {&failure_of<VehicleBlockDto>, R"({"forcedDepotReturnAfterTripIds":null})",
         "invalid type: null, expected a sequence at line 1 column 37"},
        {&failure_of<VehicleBlockDto>, R"({"trips":[],"trips":[]})", "duplicate field `trips` at line 1 column 19"},
        {&failure_of<VehicleBlockDto>, R"({"Trips":5})", "ok"},
        {&failure_of<VehicleBlockDto>, R"({"links":[{"gap":1.5}]})", "invalid type: floating point `1.5`, expected i32 at line 1 column 20"},
        {&failure_of<VehicleBlockDto>, "[]", "ok"},
        {&failure_of<VehicleBlockDto>, R"("V01")", "invalid type: string \"V01\", expected struct VehicleBlockDto at line 1 column 5"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.decode(c.body), c.expected) << c.body;

    // Depots: the reader reads the list.
    expect_forms<DepotDto>(R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","name":"Nord"})",
                           R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","Nord"])");
    EXPECT_EQ(reader_value(&DepotDto::from_json, R"([{},["6f9619ff-8b86-d011-b42d-00c04fc964ff","Nord"]])").size(), 2u);
    EXPECT_EQ(reader_failure(&DepotDto::from_json, "null"), "invalid type: null, expected a sequence at line 1 column 4");
    EXPECT_EQ(reader_failure(&DepotDto::from_json, R"([[null]])"),
              "invalid type: null, expected a formatted UUID string at line 1 column 6");
}

TEST(Records1Scheduling, Duties) {
    auto issue = expect_forms<DutyIssueDto>(R"({"severity":"Error","message":"Amplitude > 13 h"})",
                                            R"(["Error","Amplitude > 13 h"])");
    EXPECT_EQ(issue.severity, "Error");
    EXPECT_TRUE(decoded<DutyIssueDto>(R"(["error"])").message.empty());
    auto step = expect_forms<DutyStepDto>(R"({"time":21600,"text":"Prise de service","kind":"SignOn"})",
                                          R"([21600,"Prise de service","SignOn"])");
    EXPECT_EQ(step.time, 21600);
    auto untimed = decoded<DutyStepDto>(R"({"time":null,"text":"Coupure"})");
    EXPECT_FALSE(untimed.time);
    EXPECT_TRUE(untimed.kind.empty());

    std::string object = std::string(R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","code":"S01","servicePatternId":"0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5",
        "notes":null,"trips":[)") + kTripObject + R"(],"links":[],"signOn":-60,"signOff":90000,"workSeconds":28000,
        "drivingSeconds":20000,"pieces":2,"issues":[["Error","Amplitude"]],"steps":[{"time":null,"text":"Pause"}],"usesRseRules":true})";
    std::string array = std::string(R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","S01","0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5",null,[)") +
                        kTripArray + R"(],[],-60,90000,28000,20000,2,[{"severity":"Error","message":"Amplitude"}],[[null,"Pause"]],true])";
    auto duty = expect_forms<DutyDto>(object, array);
    EXPECT_EQ(duty.signOn, -60);
    EXPECT_EQ(duty.issues.size(), 1u);
    EXPECT_TRUE(duty.usesRseRules);

    const Records1SchedulingCase cases[] = {
        {&failure_of<DutyDto>, R"({"code":null})", "invalid type: null, expected a string at line 1 column 12"},
        {&failure_of<DutyDto>, R"({"workSeconds":2147483648})",
         "invalid value: integer `2147483648`, expected i32 at line 1 column 25"},
        {&failure_of<DutyDto>, R"({"pieces":2.0})", "invalid type: floating point `2.0`, expected i32 at line 1 column 13"},
        {&failure_of<DutyDto>, R"({"usesRseRules":1})", "invalid type: integer `1`, expected a boolean at line 1 column 17"},
        {&failure_of<DutyDto>, R"({"steps":null})", "invalid type: null, expected a sequence at line 1 column 13"},
        {&failure_of<DutyDto>, R"({"issues":[{"severity":null}]})", "invalid type: null, expected a string at line 1 column 27"},
        {&failure_of<DutyDto>, R"({"x":[[[[[[[[[[{"y":[]}]]]]]]]]]]})", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.decode(c.body), c.expected) << c.body;

    // The duty reader reads the list of the board's duties.
    EXPECT_TRUE(reader_value(&DutyDto::from_json, "[]").empty());
    auto duties = reader_value(&DutyDto::from_json, "[" + object + "," + array + "]");
    ASSERT_EQ(duties.size(), 2u);
    EXPECT_TRUE(duties[0] == duties[1]);
    EXPECT_EQ(reader_failure(&DutyDto::from_json, "{}"), "invalid type: map, expected a sequence at line 1 column 0");
    EXPECT_EQ(reader_value(&DutyIssueDto::from_json, R"([["Error","A"],{"message":"B"}])").size(), 2u);
    EXPECT_EQ(reader_failure(&DutyStepDto::from_json, "[5]"), "invalid type: integer `5`, expected struct DutyStepDto at line 1 column 2");
}

TEST(Records1Crew, BoardRecords) {
    auto row = expect_forms<CrewTripDto>(
        R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","line":"C1","direction":"Aller","code":"1203","start":25200,
            "end":90000,"from":"Gare","to":"Port","service":"","relief":null})",
        R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","C1","Aller","1203",25200,90000,"Gare","Port","",null])");
    EXPECT_EQ(row.service, std::optional<std::string>(""));  // an empty service code, not none
    auto two = decoded<CrewTripDto>(R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","C1"])");
    EXPECT_EQ(two.line, "C1");
    EXPECT_TRUE(two.code.empty());

    auto pattern = expect_forms<CrewPatternDto>(R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","name":"LV","trips":42})",
                                                R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","LV",42])");
    EXPECT_EQ(pattern.trips, 42);
    auto relief = expect_forms<ReliefStopDto>(R"({"stop":3,"name":"Gare","time":30600,"isReliefPoint":true})",
                                              R"([3,"Gare",30600,true])");
    EXPECT_TRUE(relief.isReliefPoint);

    const Records1SchedulingCase cases[] = {
        {&failure_of<CrewTripDto>, R"({"service":12})", "invalid type: integer `12`, expected a string at line 1 column 13"},
        {&failure_of<CrewTripDto>, R"({"start":25200.0})", "invalid type: floating point `25200.0`, expected i32 at line 1 column 16"},
        {&failure_of<CrewTripDto>, R"({"vehicle":{"a":[1,{"b":null}]}})", "ok"},
        {&failure_of<CrewPatternDto>, R"({"trips":[{}]})", "invalid type: sequence, expected i32 at line 1 column 9"},
        {&failure_of<ReliefStopDto>, R"({"stop":null})", "invalid type: null, expected i32 at line 1 column 12"},
        {&failure_of<ReliefStopDto>, R"({"isReliefPoint":1})", "invalid type: integer `1`, expected a boolean at line 1 column 18"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.decode(c.body), c.expected) << c.body;

    EXPECT_EQ(reader_value(&CrewTripDto::from_json, "[{},[]]").size(), 2u);
    EXPECT_TRUE(reader_value(&CrewPatternDto::from_json, "[]").empty());
    EXPECT_EQ(reader_value(&ReliefStopDto::from_json, R"([[1,"A",0,false]])").size(), 1u);
    EXPECT_EQ(reader_failure(&CrewPatternDto::from_json, "null"), "invalid type: null, expected a sequence at line 1 column 4");
    EXPECT_EQ(reader_failure(&ReliefStopDto::from_json, "[null]"), "invalid type: null, expected struct ReliefStopDto at line 1 column 5");
}

TEST(Records1Studies, ScenariosAndEnergy) {
    auto block = expect_forms<BlockScenarioDto>(
        R"({"strategy":"economic","label":"Économique","description":"Moins de voitures","blocks":12,"deadheadKm":12,
            "deadheadMinutes":95,"averageLayoverMinutes":8,"tightLinks":3,"peakVehicles":11,"highlight":""})",
        R"(["economic","Économique","Moins de voitures",12,12,95,8,3,11,""])");
    EXPECT_EQ(block.deadheadKm, 12.0);
    EXPECT_EQ(block.strategy, "economic");
    auto duty = expect_forms<DutyScenarioDto>(
        R"({"strategy":"NoSplit","label":"Sans coupure","description":"","duties":-1,"splitDuties":0,"averageWorkSeconds":25200,
            "averageAmplitudeSeconds":30000,"maxAmplitudeSeconds":46800,"drivingEfficiencyPercent":78,"reliefCount":4,
            "errors":0,"highlight":"Meilleur"})",
        R"(["NoSplit","Sans coupure","",-1,0,25200,30000,46800,78,4,0,"Meilleur"])");
    EXPECT_EQ(duty.duties, -1);
    auto two = decoded<DutyScenarioDto>(R"(["Social","Social"])");
    EXPECT_EQ(two.label, "Social");
    EXPECT_EQ(two.duties, 0);

    auto energy = expect_forms<BlockEnergyDto>(
        R"({"blockId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","km":120,"lowestPercent":-3.5,"lowestAt":61200,
            "lowestPlace":"Port","endPercent":140,"chargedSeconds":1800,"holds":false,"depotReturns":1})",
        R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff",120,-3.5,61200,"Port",140,1800,false,1])");
    EXPECT_EQ(energy.endPercent, 140.0);
    auto short_energy = decoded<BlockEnergyDto>(R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff",120])");
    EXPECT_EQ(short_energy.km, 120.0);
    EXPECT_FALSE(short_energy.holds);

    const Records1SchedulingCase cases[] = {
        {&failure_of<BlockScenarioDto>, R"({"blocks":3.0})", "invalid type: floating point `3.0`, expected i32 at line 1 column 13"},
        {&failure_of<BlockScenarioDto>, R"({"highlight":null})", "invalid type: null, expected a string at line 1 column 17"},
        {&failure_of<DutyScenarioDto>, R"({"duties":2147483648})", "invalid value: integer `2147483648`, expected i32 at line 1 column 20"},
        {&failure_of<DutyScenarioDto>, R"({"strategy":null})", "invalid type: null, expected a string at line 1 column 16"},
        {&failure_of<BlockEnergyDto>, R"({"blockId":null})", "invalid type: null, expected a formatted UUID string at line 1 column 15"},
        {&failure_of<BlockEnergyDto>, R"({"holds":"true"})", "invalid type: string \"true\", expected a boolean at line 1 column 15"},
        {&failure_of<BlockEnergyDto>, R"({"chargedSeconds":90.0})", "invalid type: floating point `90.0`, expected i32 at line 1 column 22"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.decode(c.body), c.expected) << c.body;

    EXPECT_TRUE(reader_value(&BlockScenarioDto::from_json, "[]").empty());
    EXPECT_EQ(reader_value(&DutyScenarioDto::from_json, "[{},[]]").size(), 2u);
    EXPECT_EQ(reader_value(&BlockEnergyDto::from_json, "[{},{}]").size(), 2u);  // the same block twice stays twice
    EXPECT_EQ(reader_failure(&BlockEnergyDto::from_json, "null"), "invalid type: null, expected a sequence at line 1 column 4");
    EXPECT_EQ(reader_failure(&BlockScenarioDto::from_json, "[1]"),
              "invalid type: integer `1`, expected struct BlockScenarioDto at line 1 column 2");
}

std::string crew_report(std::string_view body) {
    auto r = CrewReportDto::from_json(body);
    if (!r) return r.error().to_string();
    return std::to_string(r->assigned) + "," + std::to_string(r->cleared) + "," + std::to_string(r->services) + "," +
           std::to_string(r->unmatchedCount);
}

TEST(Records1Crew, ReportReadsWholeBody) {
    struct BodyCase {
        const char* body;
        const char* expected;
    };
    const BodyCase cases[] = {
        {R"({"unmatchedCount":1,"services":4,"cleared":3,"assigned":12})", "12,3,4,1"},
        {"[12,3,4,1]", "12,3,4,1"},
        {"{}", "0,0,0,0"},
        {R"({"assigned":5})", "5,0,0,0"},
        {"[5]", "5,0,0,0"},
        {R"({"cleared":-1})", "0,-1,0,0"},
        {"{}\n  ", "0,0,0,0"},
        {R"({"entries":[{"a":[1,2]},[]],"assigned":2})", "2,0,0,0"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  ", "EOF while parsing a value at line 1 column 2"},
        {"null", "invalid type: null, expected struct CrewReportDto at line 1 column 4"},
        {"[1,2,3,4,5]", "trailing characters at line 1 column 10"},
        {"{} {}", "trailing characters at line 1 column 4"},
        {R"({"unmatchedCount":"1"})", "invalid type: string \"1\", expected i32 at line 1 column 21"},
        {R"({"assigned":2.0})", "invalid type: floating point `2.0`, expected i32 at line 1 column 15"},
        {R"({"assigned":null})", "invalid type: null, expected i32 at line 1 column 16"},
        {R"({"assigned":1,"assigned":1})", "duplicate field `assigned` at line 1 column 24"},
        {R"({"assigned":1)", "EOF while parsing an object at line 1 column 13"},
    };
    for (const auto& c : cases) EXPECT_EQ(crew_report(c.body), c.expected) << c.body;
}

std::string work_order_parts(std::string_view body) {
    auto r = WorkOrderPartsDto::from_json(body);
    if (!r) return r.error().to_string();
    return std::to_string(r->parts.size()) + " @ " + json::encode(r->total);
}

TEST(Records1WorkOrderParts, ReadsWholeBody) {
    struct BodyCase {
        const char* body;
        const char* expected;
    };
    const BodyCase cases[] = {
        {"{}", "0 @ 0.0"},
        {"[]", "0 @ 0.0"},
        {R"({"total":12})", "0 @ 12.0"},
        {R"([[],3.25])", "0 @ 3.25"},
        {R"({"parts":[{},{"quantity":2}],"total":5.5,"workOrderId":"x"})", "2 @ 5.5"},
        {"{}\n", "0 @ 0.0"},
        {R"({"parts":null})", "invalid type: null, expected a sequence at line 1 column 13"},
        {R"({"parts":[],"total":5.5,"parts":[]})", "duplicate field `parts` at line 1 column 31"},
        {R"([[],3.25,1])", "trailing characters at line 1 column 10"},
        {"null", "invalid type: null, expected struct WorkOrderPartsDto at line 1 column 4"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{}{}", "trailing characters at line 1 column 3"},
        {R"({"parts":[{},5]})", "invalid type: integer `5`, expected struct StockMovementDto at line 1 column 14"},
    };
    for (const auto& c : cases) EXPECT_EQ(work_order_parts(c.body), c.expected) << c.body;
}

TEST(Records1Probe, EveryRecordIsRegistered) {
    // Each name decodes "[]": a list reader reads an empty list, a record reader an all-default record.
    const char* names[] = {
        "MapLineDto", "MapRouteDto", "NetworkSummaryDto", "StopUsageRouteDto", "StopMergeMemberDto", "RoutingIssueDto",
        "RouteRiskDto", "NetworkHealthItemDto", "OfferDiffLineDto", "TrackConflictDto", "LineDto", "GraphStopDto",
        "GraphRouteDto", "OfferAuditIssueDto", "CalendarCoverageDayDto", "PatternMonthlyCountDto", "BlockTripDto",
        "BlockLinkDto", "VehicleBlockDto", "DepotDto", "DutyDto", "DutyIssueDto", "DutyStepDto", "CrewTripDto",
        "CrewPatternDto", "ReliefStopDto", "BlockScenarioDto", "DutyScenarioDto", "BlockEnergyDto", "OperationalDayNoteDto",
        "CrewReportDto", "WorkOrderPartsDto",
    };
    const auto& registry = records::all_records();
    for (const char* name : names) {
        for (std::string n : {std::string(name), std::string(name) + "[]"}) {
            auto check = registry.find(n);
            ASSERT_NE(check, nullptr) << n;
            EXPECT_FALSE(check("[]")) << n;
        }
    }
    // Every bare name reads one record, even of a record whose reader reads a list; "[]" the list.
    for (const char* name : {"DutyDto", "BlockEnergyDto", "BlockTripDto", "GraphStopDto", "MapRouteDto", "VehicleBlockDto"}) {
        EXPECT_FALSE(registry.find(name)(R"({"id":"0190a1b2-0000-7000-8000-000000000001"})")) << name;
        EXPECT_TRUE(registry.find(std::string(name) + "[]")("{}")) << name;
    }
    // The same for every name of the list: a number is refused as one record, not as a list.
    const std::string as_list = "invalid type: integer `5`, expected a sequence at line 1 column 1";
    for (const std::string& n : registry.names()) {
        if (n.ends_with("[]")) continue;
        const auto one = registry.find(n)("5");
        const auto many = registry.find(n + "[]")("5");
        ASSERT_TRUE(one && many) << n;
        EXPECT_NE(one->to_string(), as_list) << n << " reads a list";
        EXPECT_EQ(many->to_string(), as_list) << n;
    }
    // Null: no routing issues and no day note, but a failure for the risks.
    EXPECT_FALSE(registry.find("RoutingIssueDto[]")("null"));
    EXPECT_FALSE(registry.find("RoutingIssueDto")(R"({"label":"A → B"})"));
    EXPECT_FALSE(registry.find("OperationalDayNoteDto")(""));
    EXPECT_TRUE(registry.find("RouteRiskDto")("null"));
    EXPECT_EQ(registry.find("CrewReportDto")("")->to_string(), "EOF while parsing a value at line 1 column 0");
}

}  // namespace
