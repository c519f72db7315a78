// Unavailabilities, incidents, adapted transport plans and the day board's records.

#include <gtest/gtest.h>

#include "records/day_ops.hpp"
#include "records2_support.hpp"

using namespace melvora;
using rec2::decoded;
using rec2::expect_forms;
using rec2::failure_of;
using rec2::uuid;

namespace {

// Checks how the records of a working day decode from JSON, written as an object with named keys
// or as an array whose slots follow a fixed field order. Most tests pass one record in both
// spellings to expect_forms and compare fields of the record it returns. Shorter bodies go through
// decoded for a value, or through failure_of for a string that is either "ok" or the exact error
// text with line and column. The tests share no mutable state, so their order does not matter.
constexpr const char* U1 = "00000000-0000-0000-0000-000000000001";
constexpr const char* U2 = "00000000-0000-0000-0000-000000000002";

TEST(Records2DayOps, UnavailabilityForms) {
    auto u = expect_forms<Unavailability>(
        R"({"id":"00000000-0000-0000-0000-000000000001","driverId":"00000000-0000-0000-0000-000000000002",
            "vehicleId":"00000000-0000-0000-0000-000000000003","kind":"Sickness","startDate":"2025-03-01",
            "endDate":"2025-03-09","notes":"arrêt"})",
        R"(["00000000-0000-0000-0000-000000000001","00000000-0000-0000-0000-000000000002",
            "00000000-0000-0000-0000-000000000003","Sickness","2025-03-01","2025-03-09","arrêt"])");
    EXPECT_EQ(u.id, uuid(U1));
    EXPECT_EQ(u.driverId, uuid(U2));
    EXPECT_EQ(u.kind, "Sickness");
    EXPECT_EQ(u.endDate, rec2::date(2025, 3, 9));
    // An empty object decodes to the same record as a default-constructed one, so no key of this
    // type is mandatory.
    EXPECT_TRUE(decoded<Unavailability>("{}") == Unavailability{});
    // The kind is kept as free text: a word outside the usual set decodes unchanged instead of
    // raising an error.
    EXPECT_TRUE(decoded<Unavailability>(R"({"kind":"Whatever"})").kind == "Whatever");
    // The column is that of the last character read. In this body the brace is column 1, the key
    // fills 2 to 7, the colon is 8 and null fills 9 to 12, hence column 12.
    EXPECT_EQ(failure_of<Unavailability>(R"({"kind":null})"),
              "invalid type: null, expected a string at line 1 column 12");
}

TEST(Records2DayOps, IncidentForms) {
    auto i = expect_forms<Incident>(
        R"({"id":"00000000-0000-0000-0000-000000000001","date":"2025-05-02","time":-60,"kind":"Breakdown",
            "delayMinutes":5,"description":"Panne","driverId":"00000000-0000-0000-0000-000000000002",
            "vehicleId":"00000000-0000-0000-0000-000000000003","answer":"Relève","closed":true,"reportedBy":"PC"})",
        R"(["00000000-0000-0000-0000-000000000001","2025-05-02",-60,"Breakdown",5,"Panne",
            "00000000-0000-0000-0000-000000000002","00000000-0000-0000-0000-000000000003","Relève",true,"PC"])");
    // A negative time keeps its sign; decoding neither clamps it to 0 nor rejects it.
    EXPECT_EQ(i.time, -60);
    EXPECT_EQ(i.delayMinutes, 5);
    EXPECT_EQ(i.reportedBy, "PC");
    EXPECT_TRUE(i.closed);
}

TEST(Records2DayOps, IncidentDefaultsOfItsOwn) {
    // Both empty spellings must give the same defaults, so a default that only one of the two
    // paths applies fails here, and the streamed body tells which one.
    for (const char* body : {"{}", "[]"}) {
        auto i = decoded<Incident>(body);
        // The default date is a constant, not the current day, so this check gives the same result
        // whenever it runs.
        EXPECT_EQ(i.date, rec2::date(2026, 1, 1)) << body;
        EXPECT_EQ(i.time, 28800) << body;
        EXPECT_EQ(i.kind, "Delay") << body;
        EXPECT_FALSE(i.delayMinutes);
        EXPECT_EQ(i.description, "");
        EXPECT_FALSE(i.closed);
    }
    // A short array takes the same values as absent keys.
    auto shortened = decoded<Incident>(R"(["00000000-0000-0000-0000-000000000001","2025-05-02",600])");
    // The array stops after its third slot. Kind is the fourth, so it falls back to "Delay", while
    // the time given in slot three replaces the default 28800 with 600.
    EXPECT_EQ(shortened.kind, "Delay");
    EXPECT_EQ(shortened.time, 600);
    // Null is none, only a missing key gives the fixed date.
    EXPECT_FALSE(decoded<Incident>(R"({"date":null})").date);
    // Optional and plain fields part ways on null: the date above accepts it, whereas kind, time
    // and closed have defaults for a missing key yet still refuse an explicit null.
    const rec2::Case cases[] = {
        {R"({"delayMinutes":5.5})", "invalid type: floating point `5.5`, expected i32 at line 1 column 19"},
        {R"({"kind":null})", "invalid type: null, expected a string at line 1 column 12"},
        {R"({"time":null})", "invalid type: null, expected i32 at line 1 column 12"},
        {R"({"closed":null})", "invalid type: null, expected a boolean at line 1 column 14"},
        {R"({"kind":"Météo"})", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of<Incident>(c.body), c.expected) << c.body;
}

TEST(Records2DayOps, AdaptedTransportPlanForms) {
    auto p = expect_forms<AdaptedTransportPlanDto>(
        R"({"id":"00000000-0000-0000-0000-000000000001","networkId":"00000000-0000-0000-0000-000000000002",
            "name":"Grève","kind":"Strike","coveragePercent":70,"defaultReason":"Strike2",
            "billableIfCancelled":true,"paidIfCancelled":false,"notes":"n"})",
        R"(["00000000-0000-0000-0000-000000000001","00000000-0000-0000-0000-000000000002","Grève","Strike",70,
            "Strike2",true,false,"n"])");
    EXPECT_EQ(p.coveragePercent, 70);
    // The reason differs from the kind by one character, so a reader that swapped array slots four
    // and six would return "Strike" and fail.
    EXPECT_EQ(p.defaultReason, "Strike2");
    EXPECT_TRUE(p.billableIfCancelled);
    // Integer fields go by how the number is written: 70.0 is refused although it is whole. Range
    // is not checked at this stage, so -5 passes as a percentage.
    const rec2::Case cases[] = {
        {R"({"coveragePercent":70.0})", "invalid type: floating point `70.0`, expected i32 at line 1 column 23"},
        {R"({"coveragePercent":null})", "invalid type: null, expected i32 at line 1 column 23"},
        {R"({"coveragePercent":-5})", "ok"},
        {R"({"name":null})", "invalid type: null, expected a string at line 1 column 12"},
        {R"({"notes":null})", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of<AdaptedTransportPlanDto>(c.body), c.expected) << c.body;
}

TEST(Records2DayOps, ConflictForms) {
    auto c = expect_forms<ConflictDto>(
        R"({"severity":"Error","message":"Chevauchement","segmentId":"00000000-0000-0000-0000-000000000001",
            "driverId":"00000000-0000-0000-0000-000000000002","vehicleId":"00000000-0000-0000-0000-000000000003"})",
        R"(["Error","Chevauchement","00000000-0000-0000-0000-000000000001","00000000-0000-0000-0000-000000000002",
            "00000000-0000-0000-0000-000000000003"])");
    EXPECT_EQ(c.severity, "Error");
    EXPECT_EQ(c.vehicleId, uuid("00000000-0000-0000-0000-000000000003"));
    // Case is preserved, so code that compares severities must expect "error" and "Error" as two
    // different values.
    EXPECT_EQ(decoded<ConflictDto>(R"({"severity":"error"})").severity, "error");
    // A null list is an error, not an empty list.
    EXPECT_EQ(failure_of<std::vector<ConflictDto>>("null"),
              "invalid type: null, expected a sequence at line 1 column 4");
}

TEST(Records2DayOps, DriverCountersForms) {
    auto c = expect_forms<DriverCountersDto>(
        R"({"consecutiveDays":3,"restBefore":39600,"weekWork":126000,"fortnightWork":250000,"fortnightDays":9,
            "overtime":-60,"alert":true})",
        R"([3,39600,126000,250000,9,-60,true])");
    EXPECT_EQ(c.restBefore, 39600);
    EXPECT_EQ(c.fortnightDays, 9);
    EXPECT_EQ(c.overtime, -60);
    EXPECT_EQ(decoded<DriverCountersDto>("[3]").consecutiveDays, 3);
    EXPECT_EQ(decoded<DriverCountersDto>(R"({"restBefore":0})").restBefore, 0);
}

// from_json reports two things at once: the outer result says whether reading succeeded, and the
// optional inside says whether there was a record. Null is therefore a success that holds nothing.
TEST(Records2DayOps, DriverCountersReaderTakesNullAsNone) {
    json::Reader null_reader("null");
    auto none = DriverCountersDto::from_json(null_reader);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    json::Reader empty_reader("{}");
    auto zero = DriverCountersDto::from_json(empty_reader);
    ASSERT_TRUE(zero);
    // ASSERT is needed at both levels because it leaves the test on failure; the double
    // dereference below would otherwise touch an absent value.
    ASSERT_TRUE(*zero);
    EXPECT_TRUE(**zero == DriverCountersDto{});
    json::Reader text_reader(R"("x")");
    auto bad = DriverCountersDto::from_json(text_reader);
    ASSERT_FALSE(bad);
    // The message names the record type, so renaming the type in the reader changes this text as
    // well.
    EXPECT_EQ(bad.error().to_string(), "invalid type: string \"x\", expected struct DriverCountersDto at line 1 column 3");
}

TEST(Records2DayOps, PlanResourceForms) {
    // The nested counters follow the same two spellings: an object with one key in the first text,
    // and a one-slot array, [2], as the ninth slot of the second.
    auto p = expect_forms<PlanResourceDto>(
        R"({"id":"00000000-0000-0000-0000-000000000001","label":"DUPONT Jean","detail":"Dépôt Nord",
            "unavailable":"","count":4,"firstStart":-1800,"lastEnd":93600,"workSeconds":25200,
            "counters":{"consecutiveDays":2}})",
        R"(["00000000-0000-0000-0000-000000000001","DUPONT Jean","Dépôt Nord","",4,-1800,93600,25200,[2]])");
    // An optional that holds an empty string is not equal to an empty optional, so this fails if
    // the reader turns empty text into none.
    EXPECT_EQ(p.unavailable, std::string());
    EXPECT_EQ(p.firstStart, -1800);
    EXPECT_EQ(p.lastEnd, 93600);
    ASSERT_TRUE(p.counters);
    EXPECT_EQ(p.counters->consecutiveDays, 2);
    // A repeated key is caught as soon as its name is read: column 33 is the closing quote of the
    // second "unavailable", before its value, and the first being null does not excuse it. Keys
    // are case-sensitive, so "Label" is an unknown key whose number is skipped, and only the
    // second "label" counts as a duplicate.
    const rec2::Case cases[] = {
        {R"({"unavailable":null,"unavailable":"x"})", "duplicate field `unavailable` at line 1 column 33"},
        {R"({"counters":null})", "ok"},
        {R"({"counters":"x"})", "invalid type: string \"x\", expected struct DriverCountersDto at line 1 column 15"},
        {R"({"firstStart":21600.0})", "invalid type: floating point `21600.0`, expected i32 at line 1 column 21"},
        {R"({"workSeconds":null})", "invalid type: null, expected i32 at line 1 column 19"},
        {R"({"label":"a","Label":5,"label":"b"})", "duplicate field `label` at line 1 column 30"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of<PlanResourceDto>(c.body), c.expected) << c.body;
    EXPECT_FALSE(decoded<PlanResourceDto>(R"({"unavailable":null})").unavailable);
}

TEST(Records2DayOps, UnproducedItemForms) {
    auto u = expect_forms<UnproducedItemDto>(
        R"({"date":"2025-06-03","kind":"Circulation","itemId":"00000000-0000-0000-0000-000000000001","code":"S12",
            "label":"Collège","reason":"Strike","reasonLabel":"Grève · PTA","billable":true,"paid":false,
            "driver":"DUPONT","notes":"n"})",
        R"(["2025-06-03","Circulation","00000000-0000-0000-0000-000000000001","S12","Collège","Strike",
            "Grève · PTA",true,false,"DUPONT","n"])");
    EXPECT_EQ(u.kind, "Circulation");
    EXPECT_EQ(u.reasonLabel, "Grève · PTA");
    EXPECT_TRUE(u.billable);
    EXPECT_FALSE(u.paid);
    // February 30 has the right shape but no such day exists, which gives a range error and not a
    // syntax error. Booleans are never coerced here: both 1 and "true" are refused. Repeating a
    // key fails even when both values agree.
    const rec2::Case cases[] = {
        {R"({"date":"2025-02-30"})", "input is out of range at line 1 column 20"},
        {R"({"date":""})", "premature end of input at line 1 column 10"},
        {R"({"billable":1})", "invalid type: integer `1`, expected a boolean at line 1 column 13"},
        {R"({"billable":"true"})", "invalid type: string \"true\", expected a boolean at line 1 column 18"},
        {R"({"paid":true,"paid":true})", "duplicate field `paid` at line 1 column 19"},
        {R"({"ReasonLabel":"x","driver":null})", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of<UnproducedItemDto>(c.body), c.expected) << c.body;
}

TEST(Records2DayOps, CirculationForms) {
    auto c = expect_forms<CirculationDto>(
        R"({"segmentId":"00000000-0000-0000-0000-000000000001","code":"S12","label":"Collège","activity":"School",
            "start":27000,"end":-600,"from":"Gare","to":"Collège","customerId":"00000000-0000-0000-0000-000000000002",
            "customer":"Région","driverId":"00000000-0000-0000-0000-000000000003",
            "vehicleId":"00000000-0000-0000-0000-000000000004","cancelled":true,"isOverride":true,"notes":"n",
            "passengers":48,"requiresCollectiveTicket":true,"hasConflict":true,"links":"l",
            "subcontractorId":"00000000-0000-0000-0000-000000000005","subcontractor":"Cars Bleus",
            "subcontractPrice":120,"cancellationReason":"Strike","billableIfCancelled":true,"paidIfCancelled":true})",
        R"(["00000000-0000-0000-0000-000000000001","S12","Collège","School",27000,-600,"Gare","Collège",
            "00000000-0000-0000-0000-000000000002","Région","00000000-0000-0000-0000-000000000003",
            "00000000-0000-0000-0000-000000000004",true,true,"n",48,true,true,"l",
            "00000000-0000-0000-0000-000000000005","Cars Bleus",120,"Strike",true,true])");
    EXPECT_EQ(c.start, 27000);
    // The end lies before the start, and the record still decodes: the two fields are not checked
    // against each other.
    EXPECT_EQ(c.end, -600);
    // The body writes 120 without a decimal point; floating-point fields accept integers, although
    // integer fields refuse 27000.0.
    EXPECT_EQ(c.subcontractPrice, 120.0);
    EXPECT_EQ(c.subcontractor, std::string("Cars Bleus"));
    EXPECT_EQ(c.cancellationReason, "Strike");
    EXPECT_TRUE(decoded<CirculationDto>("{}") == CirculationDto{});
    // 2147483648 is one more than the largest i32, so it is reported as an invalid value, not
    // wrapped to a negative. Identifiers may be wrapped in braces and use upper-case hex digits.
    // The unknown key "x" shows that a nested value is skipped whole, with the reader still
    // finding "code" after it.
    const rec2::Case cases[] = {
        {R"({"start":27000.0})", "invalid type: floating point `27000.0`, expected i32 at line 1 column 16"},
        {R"({"driverId":""})", "UUID parsing failed: invalid length: found 0 at line 1 column 14"},
        {R"({"driverId":null,"passengers":null,"subcontractPrice":null})", "ok"},
        {R"({"passengers":2147483648})", "invalid value: integer `2147483648`, expected i32 at line 1 column 24"},
        {R"({"cancelled":null})", "invalid type: null, expected a boolean at line 1 column 17"},
        {R"({"cancelled":"true"})", "invalid type: string \"true\", expected a boolean at line 1 column 19"},
        {R"({"cancellationReason":null})", "invalid type: null, expected a string at line 1 column 26"},
        {R"({"segmentId":"{00000000-0000-0000-0000-00000000000A}","SegmentId":1})", "ok"},
        {R"({"segmentId":"00000000-0000-0000-0000-000000000001","segmentId":"00000000-0000-0000-0000-000000000001"})",
         "duplicate field `segmentId` at line 1 column 63"},
        {R"({"x":{"a":[[[{"b":{}}]]],"c":"d"},"code":"S1"})", "ok"},
    };
    // The loop variable is named c2 because c already holds the decoded record in this scope.
    for (const auto& c2 : cases) EXPECT_EQ(failure_of<CirculationDto>(c2.body), c2.expected) << c2.body;
}

}  // namespace
