// Day endpoints against the fake server: adapted transport plans, the day plan, segment day
// overrides and replacement candidates; the realised-hours rows.

#include <gtest/gtest.h>

#include <limits>

#include "api/endpoints/operations.hpp"
#include "api/endpoints/paths.hpp"
#include "endpoints_support.hpp"

using namespace melvora;
using namespace melvora::api;
using namespace ep;

namespace {
const std::string kEndpointsOperationsA(kIdA), kEndpointsOperationsB(kIdB), kEndpointsOperationsC(kIdC);
}

// Apply and revert go through the same function and return the same kind of report; they differ in
// the path alone. Neither sends a body, as the date is part of the path or the query. The negative
// count must be read as it stands.
TEST(EndpointsOperations, AdaptedTransportPlanApplyAndRevert) {
    const std::string report = R"({"date":"2025-03-05","planName":"Grève","cancelledDuties":3,"cancelledBlocks":2,"cancelledSegments":-1,"message":"Plan appliqué"})";
    auto post = [](std::string path) {
        return [=](const ApiClient& c) {
            auto r = api_post_pta(c, path);
            ASSERT_TRUE(r) << outcome(r);
            EXPECT_EQ(r->date, date(2025, 3, 5));
            EXPECT_EQ(r->planName, "Grève");
            EXPECT_EQ(r->cancelledDuties, 3);
            EXPECT_EQ(r->cancelledSegments, -1);
            EXPECT_EQ(r->message, "Plan appliqué");
        };
    };
    // The plan id is passed in upper case, and the path expected uses the lower-case form of the
    // same id, so the path builder must write the parsed value and not the caller's text.
    run_calls({
        {"apply", post(pta_apply_path(uuid("0F8E2C1A-7D3B-4C5E-9A6F-1B2C3D4E5F60"), date(2025, 3, 5))), "POST",
         "api/pta/" + kEndpointsOperationsA + "/apply?date=2025-03-05", std::nullopt, Reply::json(200, report)},
        {"revert", post(pta_revert_path(date(2025, 3, 5))), "POST", "api/planning/2025-03-05/pta/revert", std::nullopt,
         Reply::json(200, report)},
    });
    auto call = [](const ApiClient& c) { return outcome(api_post_pta(c, "api/planning/2025-03-05/pta/revert")); };
    // A body of spaces, newlines and tabs is treated like an empty one: it is read as null and
    // refused at column 4, whatever its real length. A second value after the object fails where
    // it starts, at column 4 of {} [].
    run_outcomes({
        {"empty body", call, Reply::empty(200), bad_json("invalid type: null, expected struct PtaApplyResultDto at line 1 column 4")},
        {"blank body", call, Reply::json(200, " \n\t"), bad_json("invalid type: null, expected struct PtaApplyResultDto at line 1 column 4")},
        {"second value", call, Reply::json(200, "{} []"), bad_json("trailing characters at line 1 column 4")},
    });
    auto pr = &failure_of<PtaApplyResultDto>;
    // Bad dates fail in three ways: an empty text ends too early, slashes are invalid characters,
    // and 30 February is well formed but out of range. A number is refused by type before its
    // digits are looked at. 2147483648 is one more than a 32-bit integer holds. The array form
    // takes six entries, so the seventh is reported as trailing, at column 29.
    run_reads({
        {pr, "{}", "ok"},
        {pr, R"({"date":null})", "ok"},
        {pr, R"({"date":""})", "premature end of input at line 1 column 10"},
        {pr, R"({"date":"05/03/2025"})", "input contains invalid characters at line 1 column 20"},
        {pr, R"({"date":"2025-02-30"})", "input is out of range at line 1 column 20"},
        {pr, R"({"date":20250305})", "invalid type: integer `20250305`, expected a formatted date string at line 1 column 16"},
        {pr, R"({"cancelledDuties":2.0})", "invalid type: floating point `2.0`, expected i32 at line 1 column 22"},
        {pr, R"({"cancelledDuties":2e0})", "invalid type: floating point `2.0`, expected i32 at line 1 column 22"},
        {pr, R"({"cancelledDuties":2147483648})", "invalid value: integer `2147483648`, expected i32 at line 1 column 29"},
        {pr, R"({"x":{"y":[1,{"z":null}]},"planName":"a"})", "ok"},
        {pr, R"({"planName":"a","planName":"b"})", "duplicate field `planName` at line 1 column 26"},
        {pr, R"(["2025-03-05","P",1,2,3,"m"])", "ok"},
        {pr, R"(["2025-03-05","P",1,2,3,"m",0])", "trailing characters at line 1 column 29"},
    });
    // Distinct counts 1, 2 and 3 tie the array positions to cancelledDuties, cancelledBlocks and
    // cancelledSegments; a changed order would make the two values unequal. A shorter array,
    // below, leaves the remaining fields at their defaults.
    EXPECT_EQ(decoded<PtaApplyResultDto>(R"(["2025-03-05","P",1,2,3,"m"])"),
              decoded<PtaApplyResultDto>(
                  R"({"date":"2025-03-05","planName":"P","cancelledDuties":1,"cancelledBlocks":2,"cancelledSegments":3,"message":"m"})"));
    auto two = decoded<PtaApplyResultDto>(R"(["2025-03-05","P"])");
    EXPECT_EQ(two.planName, "P");
    EXPECT_EQ(two.cancelledBlocks, 0);
    EXPECT_EQ(two.message, "");
}

TEST(EndpointsOperations, RealisedHoursRows) {
    using Rows = std::vector<ActualRowDto>;
    auto rows = &failure_of<Rows>;
    // itemId may be missing, which leaves the nil id, but null and an empty text are both errors.
    // Duplicate keys are tracked per row: the second code inside one object fails, at column 22,
    // while different rows may of course repeat the same keys.
    run_reads({
        {rows, "[]", "ok"},
        {rows, "", "invalid type: null, expected a sequence at line 1 column 4"},
        {rows, "null", "invalid type: null, expected a sequence at line 1 column 4"},
        {rows, "[5]", "invalid type: integer `5`, expected struct ActualRowDto at line 1 column 2"},
        {rows, R"([{"plannedStart":null}])", "invalid type: null, expected i32 at line 1 column 21"},
        {rows, R"([{"itemId":null}])", "invalid type: null, expected a formatted UUID string at line 1 column 15"},
        {rows, R"([{"itemId":""}])", "UUID parsing failed: invalid length: found 0 at line 1 column 13"},
        {rows, R"([{"plannedWork":3600.5}])", "invalid type: floating point `3600.5`, expected i32 at line 1 column 22"},
        {rows, R"([{},{"code":"a","code":"b"}])", "duplicate field `code` at line 1 column 22"},
    });
    // The second and third rows carry the same id in different case. Both must be kept and compare
    // equal, since ids are compared as values and rows are not merged.
    auto r = decoded<Rows>(R"([{}, {"itemId":"0F8E2C1A-7D3B-4C5E-9A6F-1B2C3D4E5F60","actualStart":0,"actualEnd":null,"reason":"Retard","x":[{}]},)"
                           R"({"itemId":")" + kEndpointsOperationsA + R"("}])");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_TRUE(r[0].itemId.is_nil());
    EXPECT_EQ(r[0].actualStart, std::nullopt);
    EXPECT_EQ(r[0].signaled, std::nullopt);
    EXPECT_EQ(r[1].itemId, uuid(kIdA));
    // A start of 0 is a recorded value and must stay distinct from the missing start of the first
    // row, so test for presence and not for a non-zero number.
    EXPECT_EQ(r[1].actualStart, std::optional<std::int32_t>(0));
    EXPECT_EQ(r[1].actualEnd, std::nullopt);
    EXPECT_EQ(r[1].reason, std::optional<std::string>("Retard"));
    EXPECT_EQ(r[2].itemId, r[1].itemId);
}

// The optional parts of the plan keep empty and null apart: volunteers arrives as a present, empty
// list, while subcontractors and dayNote become nullopt. Missing lists and the explicit null
// behave differently for drivers, which may be absent but not null.
TEST(EndpointsOperations, DayPlan) {
    run_calls({
        {"5 March 2025", [](const ApiClient& c) {
             auto r = api_get_day_plan(c, date(2025, 3, 5));
             ASSERT_TRUE(r) << outcome(r);
             EXPECT_EQ(r->date, date(2025, 3, 5));
             EXPECT_EQ(r->circulations.size(), 1u);
             EXPECT_EQ(r->drivers.size(), 2u);
             ASSERT_TRUE(r->volunteers);
             EXPECT_TRUE(r->volunteers->empty());
             EXPECT_EQ(r->subcontractors, std::nullopt);
             EXPECT_EQ(r->dayNote, std::nullopt);
         },
         "GET", "api/planning/2025-03-05", std::nullopt,
         Reply::json(200, R"({"date":"2025-03-05","circulations":[{}],"drivers":[{},{}],"volunteers":[],"subcontractors":null,"dayNote":null})")},
    });
    auto dp = &failure_of<DayPlanDto>;
    // Field names are case-sensitive: Date is an unknown key, so its value x is skipped and not
    // parsed as a date.
    run_reads({
        {dp, R"({"Date":"x"})", "ok"},
        {dp, R"({"drivers":null})", "invalid type: null, expected a sequence at line 1 column 15"},
        {dp, R"({"date":"2025-02-30"})", "input is out of range at line 1 column 20"},
        {dp, R"({"conflicts":[],"conflicts":[]})", "duplicate field `conflicts` at line 1 column 27"},
        {dp, R"({"volunteers":[1]})", "invalid type: integer `1`, expected a string at line 1 column 16"},
        {dp, "", "invalid type: null, expected struct DayPlanDto at line 1 column 4"},
    });
    auto empty = decoded<DayPlanDto>("{}");
    EXPECT_EQ(empty, DayPlanDto{});
    EXPECT_EQ(empty.volunteers, std::nullopt);
}

// The nine fields are sent in each request, with null for what is unset, so a save states the
// whole override and not just the changes. The reply body is ignored, which is why text that is
// not JSON passes.
TEST(EndpointsOperations, SegmentDayOverride) {
    SegmentOverrideInput bare;
    // An empty reason replaces the default and is sent as "". Left untouched, the field goes out
    // as "None", as the row with the non-finite price shows.
    bare.cancellationReason = "";
    SegmentOverrideInput full;
    full.driverId = uuid(kIdB);
    full.vehicleId = uuid(kIdC);
    full.cancelled = true;
    full.notes = "quai \"B\"\\\n";
    full.subcontractorId = uuid(kIdA);
    full.subcontractPrice = 150;
    full.cancellationReason = "Weather";
    full.billableIfCancelled = true;
    full.paidIfCancelled = false;
    // NaN cannot be written in JSON, so a price that is set but not finite ends up as null, the
    // same as no price.
    SegmentOverrideInput nan_price;
    nan_price.subcontractPrice = std::numeric_limits<double>::quiet_NaN();
    auto save = [](SegmentOverrideInput in, Reply) {
        return [=](const ApiClient& c) {
            EXPECT_EQ(outcome(api_save_segment_override(c, date(2025, 3, 5), uuid(kIdA), in)), "ok");
        };
    };
    const std::string path = "api/planning/2025-03-05/segments/" + kEndpointsOperationsA;
    run_calls({
        {"nothing set, empty reason", save(bare, Reply::empty(200)), "PUT", path,
         R"({"driverId":null,"vehicleId":null,"cancelled":false,"notes":null,"subcontractorId":null,"subcontractPrice":null,"cancellationReason":"","billableIfCancelled":false,"paidIfCancelled":false})",
         Reply::empty(200)},
        {"everything set", save(full, Reply::empty(200)), "PUT", path,
         R"({"driverId":")" + kEndpointsOperationsB + R"(","vehicleId":")" + kEndpointsOperationsC + R"(","cancelled":true,"notes":"quai \"B\"\\\n","subcontractorId":")" + kEndpointsOperationsA +
             R"(","subcontractPrice":150.0,"cancellationReason":"Weather","billableIfCancelled":true,"paidIfCancelled":false})",
         Reply::text(200, "not json at all")},
        {"price not finite", save(nan_price, Reply::empty(204)), "PUT", path,
         R"({"driverId":null,"vehicleId":null,"cancelled":false,"notes":null,"subcontractorId":null,"subcontractPrice":null,"cancellationReason":"None","billableIfCancelled":false,"paidIfCancelled":false})",
         Reply::empty(204)},
    });
}

// An empty object is accepted as a candidate with the nil id and volunteer false, so callers must
// be ready for a candidate without a driver. Problems keep the order of the reply.
TEST(EndpointsOperations, ReplacementCandidates) {
    run_calls({
        {"two candidates", [](const ApiClient& c) {
             auto r = api_get_replacements(c, date(2025, 3, 5), uuid(kIdA));
             ASSERT_TRUE(r) << outcome(r);
             ASSERT_EQ(r->size(), 2u);
             EXPECT_TRUE((*r)[0].driverId.is_nil());
             EXPECT_FALSE((*r)[0].volunteer);
             EXPECT_EQ((*r)[1].driver, "MARTIN Léa");
             EXPECT_TRUE((*r)[1].volunteer);
             EXPECT_EQ((*r)[1].problems, (std::vector<std::string>{"Amplitude", "Repos"}));
         },
         "GET", "api/planning/2025-03-05/replacements/" + kEndpointsOperationsA, std::nullopt,
         Reply::json(200, R"([{},{"driverId":")" + kEndpointsOperationsB + R"(","driver":"MARTIN Léa","volunteer":true,"problems":["Amplitude","Repos"]}])")},
    });
    auto call = [](const ApiClient& c) { return outcome(api_get_replacements(c, date(2025, 3, 5), uuid(kIdA))); };
    // No candidates is a normal answer and gives an empty list. An empty body is not the same
    // thing: it is read as null and fails.
    run_outcomes({
        {"empty array", call, Reply::json(200, "[]"), "ok"},
        {"problems null", call, Reply::json(200, R"([{"problems":null}])"),
         bad_json("invalid type: null, expected a sequence at line 1 column 17")},
        {"empty body", call, Reply::empty(200), bad_json("invalid type: null, expected a sequence at line 1 column 4")},
        {"one object", call, Reply::json(200, "{}"), bad_json("invalid type: map, expected a sequence at line 1 column 0")},
    });
}
