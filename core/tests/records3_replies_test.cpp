// Replies of the loaders and tasks: operations, network editor, scheduling and session records.

#include <gtest/gtest.h>

#include "records/network_replies.hpp"
#include "records/operations_replies.hpp"
#include "records/scheduling_replies.hpp"
#include "records/session.hpp"
#include "records2_support.hpp"

using namespace melvora;
using rec2::Case;
using rec2::date;
using rec2::decoded;
using rec2::expect_forms;
using rec2::failure_of;
using rec2::utc;
using rec2::uuid;

namespace {

constexpr const char* kId1 = "6f9619ff-8b86-d011-b42d-00c04fc964ff";
constexpr const char* kId2 = "0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5";

/// Each body decodes as T ("ok") or fails with exactly the text given.
template <class T, std::size_t N>
void expect_cases(const Case (&cases)[N]) {
    for (const auto& c : cases) EXPECT_EQ(failure_of<T>(c.body), c.expected) << c.body;
}

// ---- Operations ----

TEST(Records3Operations, AlertForms) {
    auto alert = expect_forms<AlertDto>(
        R"({"category":"Contrôle technique","subjectId":"6F9619FF8B86D011B42D00C04FC964FF","subject":"Car 12",
            "item":"CT annuel","due":"2026-03-01","daysLeft":-3})",
        R"(["Contrôle technique","{6f9619ff-8b86-d011-b42d-00c04fc964ff}","Car 12","CT annuel","2026-03-01",-3])");
    EXPECT_EQ(alert.subjectId, uuid(kId1));
    EXPECT_EQ(alert.due, date(2026, 3, 1));
    EXPECT_EQ(alert.daysLeft, -3);
    EXPECT_TRUE(decoded<AlertDto>("{}") == AlertDto{});
    expect_cases<AlertDto>({
        {R"({"due":null})", "ok"},
        {R"({"due":"2026-02-30"})", "input is out of range at line 1 column 19"},
        {R"({"daysLeft":1.5})", "invalid type: floating point `1.5`, expected i32 at line 1 column 15"},
        {R"({"daysLeft":2147483648})", "invalid value: integer `2147483648`, expected i32 at line 1 column 22"},
        {R"({"subjectId":null})", "invalid type: null, expected a formatted UUID string at line 1 column 17"},
        {R"({"Due":5,"due":"2026-01-01","due":"2026-01-02"})", "duplicate field `due` at line 1 column 33"},
        {R"(["c","6f9619ff-8b86-d011-b42d-00c04fc964ff","s","i",null,0,0])", "trailing characters at line 1 column 60"},
    });
}

TEST(Records3Operations, DriverMessageForms) {
    auto message = expect_forms<DriverMessageDto>(
        R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","createdAt":"2026-03-09T08:15:00+01:00","author":"Régulation",
            "title":"Déviation","body":"Rue barrée","important":true,
            "driverIds":["0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5"],"visibleUntil":"2026-03-10","recipients":3,
            "readBy":["Durand","Martin"],"notReadBy":["Petit"]})",
        R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","2026-03-09T07:15:00Z","Régulation","Déviation","Rue barrée",true,
            ["0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5"],"2026-03-10",3,["Durand","Martin"],["Petit"]])");
    EXPECT_EQ(message.createdAt, utc(2026, 3, 9, 7, 15, 0));
    ASSERT_EQ(message.driverIds.size(), 1u);
    EXPECT_EQ(message.driverIds[0], uuid(kId2));
    EXPECT_EQ(message.readBy.size(), 2u);
    EXPECT_TRUE(decoded<DriverMessageDto>("{}") == DriverMessageDto{});

    // The sending instant, held in UTC, in the forms servers write it.
    struct Instant {
        const char* text;
        DateTime at;
    };
    const Instant instants[] = {
        {"2026-03-09T10:00:00+02:00", utc(2026, 3, 9, 8, 0, 0)},
        {"2026-03-09 10:00:00Z", utc(2026, 3, 9, 10, 0, 0)},
        {"2026-03-09t10:00:00z", utc(2026, 3, 9, 10, 0, 0)},
        {"2026-03-09T10:00:00 UTC", utc(2026, 3, 9, 10, 0, 0)},
        {"2026-03-09T10:00:00utc", utc(2026, 3, 9, 10, 0, 0)},
        {"2026-03-09T10:00:00.250Z", utc(2026, 3, 9, 10, 0, 0, 250000000)},
        {"2026-03-09T10:00:00-0130", utc(2026, 3, 9, 11, 30, 0)},
        {"2026-03-09T10:00:00.5 +01:00  ", utc(2026, 3, 9, 9, 0, 0, 500000000)},
    };
    for (const auto& i : instants)
        EXPECT_EQ(decoded<DriverMessageDto>(std::string(R"({"createdAt":")") + i.text + "\"}").createdAt, i.at) << i.text;
    for (const char* bad : {"", "2026-03-09T10:00:00", "2026-03-09", "2026-03-09T10:00:00Z x", "2026-02-30T10:00:00Z",
                            "2026-03-09T10:00:00+24:00"})
        EXPECT_NE(failure_of<DriverMessageDto>(std::string(R"({"createdAt":")") + bad + "\"}"), "ok") << bad;

    expect_cases<DriverMessageDto>({
        {R"({"createdAt":5})", "invalid type: integer `5`, expected an RFC 3339 formatted date and time string at line 1 column 14"},
        {R"({"visibleUntil":"2026-03-10T08:00:00"})", "trailing input at line 1 column 37"},
        {R"({"createdAt":null,"visibleUntil":null})", "ok"},
        {R"({"important":null})", "invalid type: null, expected a boolean at line 1 column 17"},
        {R"({"driverIds":[5]})", "invalid type: integer `5`, expected a formatted UUID string at line 1 column 15"},
        {R"({"readBy":[null]})", "invalid type: null, expected a string at line 1 column 15"},
        {R"({"recipients":"3"})", "invalid type: string \"3\", expected i32 at line 1 column 17"},
    });
}

TEST(Records3Operations, UnproducedReportAndSubcontractingForms) {
    auto report = expect_forms<UnproducedReportDto>(
        R"({"from":"2026-03-01","to":"2026-03-31","totalCount":4,"billableCount":1,"paidCount":2,
            "items":[{"kind":"Segment","reason":"Grève"},["2026-03-02"]]})",
        R"(["2026-03-01","2026-03-31",4,1,2,[{"kind":"Segment","reason":"Grève"},["2026-03-02"]]])");
    EXPECT_EQ(report.to, date(2026, 3, 31));
    ASSERT_EQ(report.items.size(), 2u);
    EXPECT_EQ(report.items[0].reason, "Grève");
    EXPECT_EQ(report.items[1].date, date(2026, 3, 2));
    EXPECT_EQ(report.totalCount, 4);  // the server's count, not the items'
    expect_cases<UnproducedReportDto>({
        {R"({"from":null,"to":null})", "ok"},
        {R"({"items":null})", "invalid type: null, expected a sequence at line 1 column 13"},
        {R"({"items":[{},true]})", "invalid type: boolean `true`, expected struct UnproducedItemDto at line 1 column 17"},
    });

    auto statement = expect_forms<SubcontractingDto>(
        R"({"year":2026,"month":3,"totals":[{},{}]})", R"([2026,3,[{},{}]])");
    EXPECT_EQ(statement.totals.size(), 2u);
    EXPECT_TRUE(decoded<SubcontractingDto>("{}") == SubcontractingDto{});
    expect_cases<SubcontractingDto>({
        {R"({"month":3.0})", "invalid type: floating point `3.0`, expected i32 at line 1 column 12"},
        {R"({"totals":[5]})", "invalid type: integer `5`, expected struct SubcontractTotalDto at line 1 column 12"},
    });
}

TEST(Records3Operations, VehicleCheckForms) {
    auto check = expect_forms<VehicleCheckDto>(
        R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","vehicleId":"0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5",
            "vehicle":"Car 12","driver":"Durand","date":"2025-03-01","kind":"Return",
            "defects":[{"item":"Rétroviseur","comment":null},["Pneu","usé"]],"odometer":-5,"energy":60,
            "unit":"%","comment":"RAS"})",
        R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5","Car 12","Durand",
            "2025-03-01","Return",[{"item":"Rétroviseur"},["Pneu","usé"]],-5,60.0,"%","RAS"])");
    ASSERT_EQ(check.defects.size(), 2u);
    EXPECT_EQ(check.defects[1].comment, "usé");
    EXPECT_EQ(check.odometer, -5);
    EXPECT_EQ(check.energy, 60.0);
    EXPECT_TRUE(decoded<VehicleCheckDto>("{}") == VehicleCheckDto{});

    auto partial = decoded<VehicleCheckDto>(R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff",
        "0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5","Car 7"])");
    EXPECT_EQ(partial.vehicle, "Car 7");
    EXPECT_FALSE(partial.date);
    EXPECT_TRUE(partial.kind.empty());

    expect_cases<VehicleCheckDto>({
        {R"({"driver":null,"date":null,"odometer":null,"energy":null,"comment":null})", "ok"},
        {R"({"energy":42.75,"kind":"Départ"})", "ok"},
        {R"({"odometer":12.5})", "invalid type: floating point `12.5`, expected i32 at line 1 column 16"},
        {R"({"odometer":1e3})", "invalid type: floating point `1000.0`, expected i32 at line 1 column 15"},
        {R"({"energy":"42"})", "invalid type: string \"42\", expected f64 at line 1 column 14"},
        {R"({"defects":null})", "invalid type: null, expected a sequence at line 1 column 15"},
        {R"({"unit":null})", "invalid type: null, expected a string at line 1 column 12"},
        {R"({"date":"01-03-2025"})", "input contains invalid characters at line 1 column 20"},
        {R"({"Kind":1,"kind":"a","kind":"b"})", "duplicate field `kind` at line 1 column 27"},
    });
}

TEST(Records3Operations, AutoAssignAndBillingForms) {
    auto drivers = expect_forms<DriverAutoAssignDto>(R"({"message":"12 affectés","assigned":12,"remaining":3})",
                                                     R"(["12 affectés",12,3])");
    EXPECT_EQ(drivers.remaining, 3);
    auto vehicles = expect_forms<VehicleAutoAssignDto>(R"({"message":"ok","assigned":0,"remaining":-1})",
                                                       R"(["ok",0,-1])");
    EXPECT_EQ(vehicles.remaining, -1);
    auto billing = expect_forms<RegularBillingReportDto>(
        R"({"invoices":2,"services":40,"totalExclTax":1234,"warnings":["Contrat sans client"]})",
        R"([2,40,1234.0,["Contrat sans client"]])");
    EXPECT_EQ(billing.totalExclTax, 1234.0);

    expect_cases<DriverAutoAssignDto>({{R"({"assigned":1.5})", "invalid type: floating point `1.5`, expected i32 at line 1 column 15"}});
    expect_cases<VehicleAutoAssignDto>({{"", "invalid type: null, expected struct VehicleAutoAssignDto at line 1 column 4"}});
    expect_cases<RegularBillingReportDto>({
        {R"({"totalExclTax":null})", "invalid type: null, expected f64 at line 1 column 20"},
        {R"({"warnings":[1]})", "invalid type: integer `1`, expected a string at line 1 column 14"},
    });
}

// ---- Network editor ----

TEST(Records3Network, CountsReplies) {
    auto apply = expect_forms<DraftApplyDto>(R"({"added":3,"removed":1,"changed":2,"warnings":["w"],"applied":true,"lines":null})",
                                             R"([3,1,2,["w"],true])");
    EXPECT_EQ(apply.changed, 2);
    EXPECT_TRUE(apply.applied);
    auto recompute = expect_forms<RecomputeReportDto>(R"({"updated":7,"keptManual":2,"keptSchedule":1})", "[7,2,1]");
    EXPECT_EQ(recompute.keptSchedule, 1);
    auto merge = expect_forms<StopMergeResultDto>(R"({"merged":2,"routes":5,"links":1})", "[2,5,1]");
    EXPECT_EQ(merge.routes, 5);
    auto platforms = expect_forms<PlatformAssignDto>(R"({"assigned":14,"left":2})", "[14,2]");
    EXPECT_EQ(platforms.left, 2);
    auto import = expect_forms<TimetableImportReportDto>(
        R"({"line":"C1","blocks":4,"createdStops":2,"createdRoutes":1,"trips":120,"warnings":["arrêt inconnu"]})",
        R"(["C1",4,2,1,120,["arrêt inconnu"]])");
    EXPECT_EQ(import.trips, 120);

    expect_cases<DraftApplyDto>({
        {R"({"warnings":[null]})", "invalid type: null, expected a string at line 1 column 17"},
        {R"({"applied":1})", "invalid type: integer `1`, expected a boolean at line 1 column 12"},
        {R"({"added":1e2})", "invalid type: floating point `100.0`, expected i32 at line 1 column 12"},
    });
    expect_cases<RecomputeReportDto>({{R"({"updated":null})", "invalid type: null, expected i32 at line 1 column 15"}});
    expect_cases<StopMergeResultDto>({
        {R"({"links":1,"links":2})", "duplicate field `links` at line 1 column 18"},
        {"[1,2,3,4]", "trailing characters at line 1 column 8"},
    });
    expect_cases<PlatformAssignDto>({{R"("14")", "invalid type: string \"14\", expected struct PlatformAssignDto at line 1 column 4"}});
    expect_cases<TimetableImportReportDto>({{R"({"line":null})", "invalid type: null, expected a string at line 1 column 12"}});
}

TEST(Records3Network, MapConfigAndGeocodeForms) {
    auto config = expect_forms<MapConfigDto>(
        R"({"provider":"google","tileUrl":null,"attribution":"© contributeurs","allowDiskCache":true,
            "routingEngine":"osrm","geocodingEngine":"nominatim"})",
        R"(["google",null,"© contributeurs",true,"osrm","nominatim"])");
    EXPECT_EQ(config.provider, "google");
    EXPECT_FALSE(config.tileUrl);
    EXPECT_TRUE(config.allowDiskCache);
    expect_cases<MapConfigDto>({
        {R"({"allowDiskCache":"true"})", "invalid type: string \"true\", expected a boolean at line 1 column 24"},
        {R"({"provider":null})", "invalid type: null, expected a string at line 1 column 16"},
        {"null", "invalid type: null, expected struct MapConfigDto at line 1 column 4"},
    });

    auto hit = expect_forms<GeocodeResultDto>(R"({"label":"Gare","lat":45,"lon":-0.5,"score":1})", R"(["Gare",45.0,-0.5])");
    EXPECT_EQ(hit.lat, 45.0);
    EXPECT_EQ(hit.lon, -0.5);
    EXPECT_EQ(decoded<GeocodeResultDto>(R"({"label":"x"})").lat, 0.0);
    expect_cases<GeocodeResultDto>({{R"({"lat":null})", "invalid type: null, expected f64 at line 1 column 11"}});
    expect_cases<std::vector<GeocodeResultDto>>({
        {"[]", "ok"},
        {"", "invalid type: null, expected a sequence at line 1 column 4"},
        {R"([{},7])", "invalid type: integer `7`, expected struct GeocodeResultDto at line 1 column 5"},
    });
}

TEST(Records3Network, AnalysisReportsForms) {
    auto usage = expect_forms<StopUsageDto>(
        R"({"stopId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","stopCode":"GARE","stopName":"Gare","lineCount":2,
            "routeCount":3,"tripCount":40,"blockCount":5,"routes":[{},{}]})",
        R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","GARE","Gare",2,3,40,5,[{},{}]])");
    EXPECT_EQ(usage.routes.size(), 2u);
    EXPECT_EQ(usage.blockCount, 5);

    auto analysis = expect_forms<RouteAnalysisDto>(
        R"j({"gauge":"Coach","gaugeLabel":"Autocar (15 m)","linkCount":9,"risks":[{}],"summary":"1 risque"})j",
        R"j(["Coach","Autocar (15 m)",9,[{}],"1 risque"])j");
    EXPECT_EQ(analysis.risks.size(), 1u);

    auto health = expect_forms<NetworkHealthDto>(
        R"({"networkId":"6f9619ff-8b86-d011-b42d-00c04fc964ff","networkName":"Réseau","date":"2026-03-09",
            "score":140,"summary":"Bon","items":[{},{}]})",
        R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","Réseau","2026-03-09",140,"Bon",[{},{}]])");
    EXPECT_EQ(health.score, 140);  // not limited to 100
    EXPECT_EQ(health.date, date(2026, 3, 9));

    auto tracks = expect_forms<TrackReportDto>(
        R"({"sections":2,"stations":1,"total":3,"conflicts":[{},{},{}],"platformStations":4})", "[2,1,3,[{},{},{}],4]");
    EXPECT_EQ(tracks.conflicts.size(), 3u);
    EXPECT_EQ(tracks.platformStations, 4);

    expect_cases<StopUsageDto>({
        {R"({"routes":null})", "invalid type: null, expected a sequence at line 1 column 14"},
        {R"({"stopId":"GARE"})", "UUID parsing failed: invalid character: found `G` at 1 at line 1 column 16"},
    });
    expect_cases<RouteAnalysisDto>({
        {R"({"linkCount":12.0})", "invalid type: floating point `12.0`, expected i32 at line 1 column 17"},
        {R"({"risks":{}})", "invalid type: map, expected a sequence at line 1 column 9"},
        {R"({"summary":null})", "invalid type: null, expected a string at line 1 column 15"},
    });
    expect_cases<NetworkHealthDto>({
        {R"({"date":null})", "ok"},
        {R"({"date":"2026-03-09T08:00:00"})", "trailing input at line 1 column 29"},
        {R"({"items":[{},"x"]})", "invalid type: string \"x\", expected struct NetworkHealthItemDto at line 1 column 16"},
        {R"(["6f9619ff-8b86-d011-b42d-00c04fc964ff","R",null,0,"",[],0])", "trailing characters at line 1 column 58"},
    });
    expect_cases<TrackReportDto>({{R"({"conflicts":null})", "invalid type: null, expected a sequence at line 1 column 17"}});
}

TEST(Records3Network, OfferDiffCompareAndHistoryForms) {
    auto diff = expect_forms<OfferDiffDto>(R"({"reference":"Hiver","draft":"Été","lines":[{},{}],"warnings":["w"]})",
                                           R"(["Hiver","Été",[{},{}],["w"]])");
    EXPECT_EQ(diff.draft, "Été");
    EXPECT_EQ(diff.lines.size(), 2u);
    auto compare = expect_forms<OfferCompareDto>(R"({"reference":"Hiver","variant":"Été","sections":[{"title":"Km"}]})",
                                                 R"(["Hiver","Été",[{"title":"Km"}]])");
    ASSERT_EQ(compare.sections.size(), 1u);
    EXPECT_EQ(compare.sections[0].title, "Km");
    auto history = expect_forms<NetworkHistoryDto>(R"({"revisions":[{"canUndo":true}],"entries":[{},{}]})",
                                                   R"([[{"canUndo":true}],[{},{}]])");
    ASSERT_EQ(history.revisions.size(), 1u);
    EXPECT_TRUE(history.revisions[0].canUndo);
    EXPECT_EQ(history.entries.size(), 2u);

    expect_cases<OfferDiffDto>({
        {R"({"reference":null})", "invalid type: null, expected a string at line 1 column 17"},
        {R"({"lines":{}})", "invalid type: map, expected a sequence at line 1 column 9"},
    });
    expect_cases<OfferCompareDto>({{R"({"sections":[1]})", "invalid type: integer `1`, expected struct OfferCompareSection at line 1 column 14"}});
    expect_cases<NetworkHistoryDto>({
        {R"({"entries":null})", "invalid type: null, expected a sequence at line 1 column 15"},
        {"[[],[],[]]", "trailing characters at line 1 column 8"},
    });
}

TEST(Records3Network, StopMergeGroupForms) {
    auto group = expect_forms<StopMergeGroupDto>(
        R"({"keep":{"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","name":"Gare"},"absorb":[{"name":"Gare Nord"},["0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5"]]})",
        R"([{"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","name":"Gare"},[{"name":"Gare Nord"},["0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5"]]])");
    EXPECT_EQ(group.keep.id, uuid(kId1));
    ASSERT_EQ(group.absorb.size(), 2u);
    EXPECT_EQ(group.absorb[1].id, uuid(kId2));
    EXPECT_TRUE(decoded<StopMergeGroupDto>("{}") == StopMergeGroupDto{});
    expect_cases<StopMergeGroupDto>({
        {R"({"keep":null})", "invalid type: null, expected struct StopMergeMemberDto at line 1 column 12"},
        {R"({"absorb":[],"absorb":[]})", "duplicate field `absorb` at line 1 column 21"},
        {"[{},[],[]]", "trailing characters at line 1 column 8"},
    });
}

// ---- Scheduling ----

TEST(Records3Scheduling, CreatedIdNeedsItsId) {
    EXPECT_EQ(decoded<CreatedId>(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","code":"V1"})").id, uuid(kId1));
    EXPECT_EQ(decoded<CreatedId>(R"(["urn:uuid:6f9619ff-8b86-d011-b42d-00c04fc964ff"])").id, uuid(kId1));
    expect_cases<CreatedId>({
        {"{}", "missing field `id` at line 1 column 2"},
        {R"({"code":"V1"})", "missing field `id` at line 1 column 13"},
        {"[]", "invalid length 0, expected struct CreatedId with 1 element at line 1 column 2"},
        {R"({"id":null})", "invalid type: null, expected a formatted UUID string at line 1 column 10"},
        {R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","id":"6f9619ff-8b86-d011-b42d-00c04fc964ff"})",
         "duplicate field `id` at line 1 column 49"},
        {R"({"id":"V1"})", "UUID parsing failed: invalid character: found `V` at 1 at line 1 column 10"},
        {"", "invalid type: null, expected struct CreatedId at line 1 column 4"},
        {R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff"} x)", "trailing characters at line 1 column 47"},
    });
}

TEST(Records3Scheduling, StudyForms) {
    auto blocks = expect_forms<BlockCompareResultDto>(R"({"trips":80,"peakVehicles":6,"scenarios":[{},{}]})", "[80,6,[{},{}]]");
    EXPECT_EQ(blocks.scenarios.size(), 2u);
    auto duties = expect_forms<DutyCompareResultDto>(R"({"trips":80,"scenarios":[{}]})", "[80,[{}]]");
    EXPECT_EQ(duties.scenarios.size(), 1u);
    auto generated = expect_forms<DutyAutoResultDto>(
        R"({"duties":9,"trips":80,"splitDuties":2,"message":"9 services"})", R"([9,80,2,"9 services"])");
    EXPECT_EQ(generated.message, "9 services");
    auto energy = expect_forms<EnergyBoardDto>(R"({"vehicle":"E-Bus 3","rangeKm":250,"reservePercent":12.5,"blocks":[{}]})",
                                               R"(["E-Bus 3",250.0,12.5,[{}]])");
    EXPECT_EQ(energy.rangeKm, 250.0);
    auto matrix = expect_forms<RoadMatrixResultDto>(
        R"({"termini":4,"pairs":12,"requests":12,"failed":1,"engine":"osrm","message":"12 paires"})",
        R"([4,12,12,1,"osrm","12 paires"])");
    EXPECT_EQ(matrix.failed, 1);
    auto proposal = expect_forms<RosterProposalDto>(
        R"({"cells":[{"rest":true},{"dutyId":"6f9619ff-8b86-d011-b42d-00c04fc964ff"}],"issues":1,"summary":"ok"})",
        R"([[{"rest":true},{"dutyId":"6f9619ff-8b86-d011-b42d-00c04fc964ff"}],1,"ok"])");
    ASSERT_EQ(proposal.cells.size(), 2u);
    EXPECT_TRUE(proposal.cells[0].rest);

    expect_cases<BlockCompareResultDto>({{R"({"scenarios":null})", "invalid type: null, expected a sequence at line 1 column 17"}});
    expect_cases<DutyCompareResultDto>({{R"({"scenarios":[null]})", "invalid type: null, expected struct DutyScenarioDto at line 1 column 18"}});
    expect_cases<DutyAutoResultDto>({{R"({"splitDuties":-2147483649})", "invalid value: integer `-2147483649`, expected i32 at line 1 column 26"}});
    expect_cases<EnergyBoardDto>({{R"({"rangeKm":"250"})", "invalid type: string \"250\", expected f64 at line 1 column 16"}});
    expect_cases<RoadMatrixResultDto>({{R"({"engine":null})", "invalid type: null, expected a string at line 1 column 14"}});
    expect_cases<RosterProposalDto>({{R"({"cells":{}})", "invalid type: map, expected a sequence at line 1 column 9"}});
}

TEST(Records3Scheduling, TripReliefForms) {
    auto relief = expect_forms<TripReliefDto>(
        R"({"trip":"C1 07:12","current":3,"stops":[{"name":"Gare","stop":3,"time":26400,"isReliefPoint":true}]})",
        R"(["C1 07:12",3,[[3,"Gare",26400,true]]])");
    EXPECT_EQ(relief.current, 3);
    ASSERT_EQ(relief.stops.size(), 1u);
    EXPECT_TRUE(relief.stops[0].isReliefPoint);
    EXPECT_FALSE(decoded<TripReliefDto>(R"({"current":null})").current);
    expect_cases<TripReliefDto>({
        {R"({"stops":null})", "invalid type: null, expected a sequence at line 1 column 13"},
        {R"({"current":"3"})", "invalid type: string \"3\", expected i32 at line 1 column 14"},
    });
}

// ---- Session ----

TEST(Records3Session, LoginResponseNeedsTokenExpiryAndUser) {
    auto login = expect_forms<LoginResponse>(
        R"({"token":"t0k","expiresAt":"2026-03-09T10:00:00+01:00","user":{"username":"chef"},"update":null,
            "control":{},"operator":{"name":"Régie"}})",
        R"(["t0k","2026-03-09T09:00:00Z",{"username":"chef"},null,{},["Régie"]])");
    EXPECT_EQ(login.token, "t0k");
    EXPECT_EQ(login.expiresAt, utc(2026, 3, 9, 9, 0, 0));
    EXPECT_EQ(login.user.username, "chef");
    EXPECT_FALSE(login.update);
    EXPECT_TRUE(login.control);
    ASSERT_TRUE(login.operator_);
    EXPECT_EQ(login.operator_->name, "Régie");
    expect_cases<LoginResponse>({
        {R"({"token":"t","expiresAt":"2026-03-09T09:00:00Z","user":{}})", "ok"},
        {R"(["t"])", "invalid length 1, expected struct LoginResponse with 6 elements at line 1 column 5"},
        {R"(["t","2026-03-09T09:00:00Z",{},null,null])",
         "invalid length 5, expected struct LoginResponse with 6 elements at line 1 column 41"},
        {R"({"expiresAt":"2026-03-09T09:00:00Z","user":{}})", "missing field `token` at line 1 column 46"},
        {R"({"token":"t","user":{}})", "missing field `expiresAt` at line 1 column 23"},
        {R"({"token":"t","expiresAt":"2026-03-09T09:00:00Z"})", "missing field `user` at line 1 column 48"},
        {R"({"token":"t","expiresAt":"2026-03-09T09:00:00Z","user":null})",
         "invalid type: null, expected struct UserDto at line 1 column 59"},
        {R"({"token":null})", "invalid type: null, expected a string at line 1 column 13"},
        {"", "invalid type: null, expected struct LoginResponse at line 1 column 4"},
    });
}

TEST(Records3Session, LiveStateAndHealthForms) {
    auto live = expect_forms<LiveStateDto>(R"({"seq":9007199254740993,"peopleVersion":2,"changes":[],"people":[]})",
                                           "[9007199254740993,2,[],[]]");
    EXPECT_EQ(live.seq, 9007199254740993);
    EXPECT_TRUE(decoded<LiveStateDto>("{}") == LiveStateDto{});
    expect_cases<LiveStateDto>({
        {R"({"seq":1.0})", "invalid type: floating point `1.0`, expected i64 at line 1 column 10"},
        {R"({"seq":"1"})", "invalid type: string \"1\", expected i64 at line 1 column 10"},
        {R"({"seq":1,"seq":2})", "duplicate field `seq` at line 1 column 14"},
    });

    auto health = expect_forms<HealthResponse>(R"({"status":"ok","version":"2.2.1"})", R"(["ok","2.2.1"])");
    EXPECT_EQ(health.version, "2.2.1");
    EXPECT_FALSE(decoded<HealthResponse>(R"(["ok"])").version);
    expect_cases<HealthResponse>({{R"({"version":null})", "ok"}, {R"({"status":null})", "invalid type: null, expected a string at line 1 column 14"}});
}

}  // namespace
