// The shared reading rules as the records of operations, staff and commerce meet them.

#include <gtest/gtest.h>

#include "records/audit.hpp"
#include "records/commerce.hpp"
#include "records/day_ops.hpp"
#include "records/fleet.hpp"
#include "records/registry.hpp"
#include "records/staff.hpp"
#include "records/timetable_master.hpp"
#include "records/workshop.hpp"
#include "records2_support.hpp"

using namespace melvora;
using rec2::decoded;
using rec2::failure_of;

namespace {

struct RuleCase {
    std::string (*decode)(std::string_view);
    const char* body;
    const char* expected;
};

TEST(Records2Rules, EdgeCasesTable) {
    const RuleCase cases[] = {
        // A key given twice fails, whatever the two values; a key in another case is not the record's.
        {&failure_of<Establishment>, R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","id":"6f9619ff-8b86-d011-b42d-00c04fc964ff"})",
         "duplicate field `id` at line 1 column 49"},
        {&failure_of<PlanResourceDto>, R"({"unavailable":null,"unavailable":"x"})",
         "duplicate field `unavailable` at line 1 column 33"},
        {&failure_of<Vehicle>, R"({"Seats":"x","seats":5,"postal_code":{"a":[1,{"b":null}]}})", "ok"},
        // Plain values refuse null; optional ones take it as none.
        {&failure_of<Customer>, R"({"code":null})", "invalid type: null, expected a string at line 1 column 12"},
        {&failure_of<Customer>, R"({"contactName":null,"notes":""})", "ok"},
        {&failure_of<Subcontractor>, R"({"active":null})", "invalid type: null, expected a boolean at line 1 column 14"},
        {&failure_of<Part>, R"({"stock":null})", "invalid type: null, expected f64 at line 1 column 13"},
        // Integers take only JSON integers within their width; decimals take any number.
        {&failure_of<WorkRulesDto>, R"({"maxAmplitude":46800.0})",
         "invalid type: floating point `46800.0`, expected i32 at line 1 column 23"},
        {&failure_of<WorkRulesDto>, R"({"maxWork":3e0})", "invalid type: floating point `3.0`, expected i32 at line 1 column 14"},
        {&failure_of<WorkRulesDto>, R"({"maxWork":2147483648})",
         "invalid value: integer `2147483648`, expected i32 at line 1 column 21"},
        {&failure_of<LeaveRulesDto>, R"({"entitlement":"25"})",
         "invalid type: string \"25\", expected f64 at line 1 column 19"},
        {&failure_of<GraphTripDto>, R"({"routeIndex":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 16"},
        {&failure_of<GraphTripDto>, R"({"routeIndex":18446744073709551615})", "ok"},
        // Identifiers in their four forms; anything else fails.
        {&failure_of<Driver>, R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF"})", "ok"},
        {&failure_of<Driver>, R"({"id":"{6f9619ff-8b86-d011-b42d-00c04fc964ff}"})", "ok"},
        {&failure_of<Driver>, R"({"id":"URN:UUID:6f9619ff-8b86-d011-b42d-00c04fc964ff"})", "ok"},
        {&failure_of<Driver>, R"({"id":"6f9619ff8b86d011b42d00c04fc964ff"})", "ok"},
        {&failure_of<Driver>, R"({"id":null})", "invalid type: null, expected a formatted UUID string at line 1 column 10"},
        // Dates must exist and have the "%Y-%m-%d" form.
        {&failure_of<Driver>, R"({"licenceExpiry":"2024-02-30"})", "input is out of range at line 1 column 29"},
        {&failure_of<Driver>, R"({"licenceExpiry":"30/06/2026"})", "input contains invalid characters at line 1 column 29"},
        {&failure_of<Driver>, R"({"licenceExpiry":20240101})",
         "invalid type: integer `20240101`, expected a formatted date string at line 1 column 25"},
        // Strict date-times need an offset; lenient ones give none on text they cannot read.
        {&failure_of<AuditEntryDto>, R"({"at":"2025-03-14T08:30:00"})",
         "premature end of input at line 1 column 27"},
        {&failure_of<AuditEntryDto>, R"({"at":"2025-03-14"})", "premature end of input at line 1 column 18"},
        {&failure_of<AuditEntryDto>, R"({"at":""})", "premature end of input at line 1 column 8"},
        {&failure_of<UserDto>, R"({"lastLoginAt":"yesterday","createdAt":"  "})", "ok"},
        {&failure_of<UserDto>, R"({"lastLoginAt":5})", "invalid type: integer `5`, expected a string at line 1 column 16"},
        // Lists refuse null and fail as a whole on one bad element.
        {&failure_of<RosterDto>, R"({"coverage":null})", "invalid type: null, expected a sequence at line 1 column 16"},
        {&failure_of<std::vector<Customer>>, R"([{},{},5])", "invalid type: integer `5`, expected struct Customer at line 1 column 8"},
        {&failure_of<std::vector<CheckDefectDto>>, R"([{},null])",
         "invalid type: null, expected struct CheckDefectDto at line 1 column 8"},
        // Maps: a repeated key keeps its later value, a bad value fails.
        {&failure_of<PayrollLineDto>, R"({"absences":{"Leave":1,"Leave":2}})", "ok"},
        {&failure_of<PayrollLineDto>, R"({"absences":{"Leave":1.5}})",
         "invalid type: floating point `1.5`, expected i32 at line 1 column 24"},
        {&failure_of<PayrollLineDto>, R"({"absences":null})", "invalid type: null, expected a map at line 1 column 16"},
        // Any value but an object or an array fails with the record's name.
        {&failure_of<UserDto>, "5", "invalid type: integer `5`, expected struct UserDto at line 1 column 1"},
        {&failure_of<Incident>, "", "invalid type: null, expected struct Incident at line 1 column 4"},
        {&failure_of<Quote>, R"("quote")", "invalid type: string \"quote\", expected struct Quote at line 1 column 7"},
        // One value more than the record has fails; a comma alone is a trailing comma.
        {&failure_of<CheckDefectDto>, R"(["a",null,1])", "trailing characters at line 1 column 11"},
        {&failure_of<CheckDefectDto>, R"(["a",null,])", "trailing comma at line 1 column 11"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.decode(c.body), c.expected) << c.body;
}

TEST(Records2Rules, UuidFormsReadAsOneIdentifier) {
    const char* forms[] = {"6F9619FF-8B86-D011-B42D-00C04FC964FF", "{6f9619ff-8b86-d011-b42d-00c04fc964ff}",
                           "URN:UUID:6f9619ff-8b86-d011-b42d-00c04fc964ff", "6f9619ff8b86d011b42d00c04fc964ff"};
    for (const char* f : forms) {
        auto d = decoded<Driver>(std::string(R"({"id":")") + f + "\"}");
        EXPECT_EQ(d.id.to_string(), "6f9619ff-8b86-d011-b42d-00c04fc964ff") << f;
    }
}

TEST(Records2Rules, MapKeepsTheLaterValueOfARepeatedKey) {
    auto line = decoded<PayrollLineDto>(R"({"absences":{"Leave":1,"Sickness":3,"Leave":2}})");
    EXPECT_EQ(line.absences, (std::map<std::string, std::int32_t>{{"Leave", 2}, {"Sickness", 3}}));
}

TEST(Records2Rules, OptionalTextKeepsEmptyApartFromNone) {
    auto c = decoded<Customer>(R"({"contactName":null,"notes":""})");
    EXPECT_FALSE(c.contactName);
    ASSERT_TRUE(c.notes);
    EXPECT_EQ(*c.notes, "");
}

TEST(Records2Rules, EveryRecordIsRegisteredForTheProbe) {
    const char* objects[] = {
        "AdaptedTransportPlanDto", "AuditEntryDto", "CheckDefectDto", "CirculationDto", "ConflictDto",
        "Customer", "Driver", "DriverCountersDto", "DutyExchangeDto", "Establishment", "GraphTripDto",
        "Incident", "Invoice", "InvoiceLine", "InvoiceReminder", "LeaveLineDto", "LeaveRequestDto",
        "LeaveRulesDto", "LiveChangeDto", "LivePersonDto", "MaintenancePlan", "OfferCompareRow",
        "OfferCompareSection", "OfferRevisionDto", "Part", "PayrollLineDto", "PlanResourceDto", "Quote",
        "RosterCellDto", "RosterDayEntryDto", "RosterDto", "RosterIssueDto", "RosterMemberDto", "Segment",
        "SegmentChain", "ServiceContract", "ServicePatternDto", "StockMovementDto", "SubcontractTotalDto",
        "Subcontractor", "Unavailability", "UnproducedItemDto", "UserDto", "Vehicle", "VehicleCategory",
        "WorkOrder", "WorkRulesDto"};
    const auto& registry = records::all_records();
    for (const char* name : objects) {
        auto check = registry.find(name);
        ASSERT_NE(check, nullptr) << name;
        EXPECT_FALSE(check("{}")) << name;
        EXPECT_FALSE(check("[]")) << name;
        auto list = registry.find(std::string(name) + "[]");
        ASSERT_NE(list, nullptr) << name;
        EXPECT_FALSE(list("[{},[]]")) << name;
        auto err = list("null");
        ASSERT_TRUE(err) << name;
        EXPECT_EQ(err->to_string(), "invalid type: null, expected a sequence at line 1 column 4") << name;
    }
    // Records whose own reader reads a list: the bare name reads one, "[]" the list.
    for (const char* name : {"ChainStep", "SegmentStop"}) {
        auto check = registry.find(name);
        ASSERT_NE(check, nullptr) << name;
        EXPECT_FALSE(check("{}")) << name;
        EXPECT_FALSE(registry.find(std::string(name) + "[]")("[{},[]]")) << name;
        ASSERT_TRUE(registry.find(std::string(name) + "[]")("{}")) << name;
    }
    // The counters reader takes null as no counters.
    EXPECT_FALSE(registry.find("DriverCountersDto")("null"));
}

}  // namespace
