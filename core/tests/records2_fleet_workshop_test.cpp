// Vehicle categories, vehicles and the workshop's records.

#include <gtest/gtest.h>

#include "records/fleet.hpp"
#include "records/workshop.hpp"
#include "records2_support.hpp"

using namespace melvora;
using rec2::decoded;
using rec2::expect_forms;
using rec2::failure_of;
using rec2::uuid;

namespace {

// Checks the JSON decoding of vehicle and workshop records in their keyed and positional
// spellings. Each full record goes through expect_forms, and its returned fields are compared with
// the values in the text. Partial bodies then show what missing keys, short arrays and nulls leave
// behind, and failure_of pins the exact message for refused input. Defaults belong to each record
// type, so the same field name can start from different values in two records. Every test stands
// alone.
TEST(Records2Fleet, VehicleCategoryForms) {
    auto c = expect_forms<VehicleCategory>(
        R"({"id":"00000000-0000-0000-0000-000000000001","code":"STD","name":"Autocar 55","seats":55,
            "lengthMeters":12.2,"pricePerKm":2,"pricePerHour":35.5,"minimumPrice":250,"nightStayPrice":90.25})",
        R"(["00000000-0000-0000-0000-000000000001","STD","Autocar 55",55,12.2,2,35.5,250,90.25])");
    EXPECT_EQ(c.seats, 55);
    // The text holds the integer 2, which a floating-point field takes as 2.0.
    EXPECT_EQ(c.pricePerKm, 2.0);
    // Exact comparison is sound here because 35.5 and 90.25 have finite binary forms.
    EXPECT_EQ(c.pricePerHour, 35.5);
    EXPECT_EQ(c.minimumPrice, 250.0);
    EXPECT_EQ(c.nightStayPrice, 90.25);
    EXPECT_TRUE(decoded<VehicleCategory>("[]") == VehicleCategory{});
    // Seats must be written as an integer, so 55.0 fails, yet -3 passes because decoding applies
    // no lower bound. A price in quotes is not converted to a number.
    const rec2::Case cases[] = {
        {R"({"seats":55.0})", "invalid type: floating point `55.0`, expected i32 at line 1 column 13"},
        {R"({"seats":-3,"pricePerKm":2.15})", "ok"},
        {R"({"pricePerKm":"2.15"})", "invalid type: string \"2.15\", expected f64 at line 1 column 20"},
    };
    for (const auto& k : cases) EXPECT_EQ(failure_of<VehicleCategory>(k.body), k.expected) << k.body;
}

TEST(Records2Fleet, VehicleForms) {
    auto v = expect_forms<Vehicle>(
        R"({"id":"00000000-0000-0000-0000-000000000001","establishmentId":"00000000-0000-0000-0000-000000000002",
            "fleetNumber":"412","registration":"AB-123-CD","categoryId":"00000000-0000-0000-0000-000000000003",
            "make":"Irisbus","model":"Crossway","seats":55,"standing":20,"wheelchairPlaces":1,"energy":"Electric",
            "batteryKwh":350,"consumptionKwhPerKm":1.2,"status":"Reserve","firstRegistration":"2019-04-01",
            "odometer":412000,"technicalInspectionDue":"2025-10-01","tachographDue":"2026-01-15",
            "insuranceDue":"2025-12-31","notes":"Rampe"})",
        R"(["00000000-0000-0000-0000-000000000001","00000000-0000-0000-0000-000000000002","412","AB-123-CD",
            "00000000-0000-0000-0000-000000000003","Irisbus","Crossway",55,20,1,"Electric",350,1.2,"Reserve",
            "2019-04-01",412000,"2025-10-01","2026-01-15","2025-12-31","Rampe"])");
    EXPECT_EQ(v.standing, 20);
    EXPECT_EQ(v.wheelchairPlaces, 1);
    EXPECT_EQ(v.batteryKwh, 350.0);
    EXPECT_EQ(v.status, "Reserve");
    // The three due dates sit side by side in array slots 17 to 19 and carry different values, so
    // a shifted or swapped slot shows up in these checks.
    EXPECT_EQ(v.tachographDue, rec2::date(2026, 1, 15));
    EXPECT_EQ(v.insuranceDue, rec2::date(2025, 12, 31));
    // Only the first two slots are given. The remaining ones behave like absent keys: plain text
    // becomes empty and optional numbers become none.
    auto two = decoded<Vehicle>(R"(["00000000-0000-0000-0000-000000000001","00000000-0000-0000-0000-000000000002"])");
    EXPECT_EQ(two.establishmentId, uuid("00000000-0000-0000-0000-000000000002"));
    EXPECT_EQ(two.fleetNumber, "");
    EXPECT_FALSE(two.seats);
    // Energy and status are stored as written, without a check against known words. Dates must use
    // the year-month-day form with hyphens, so slashes are invalid characters. An odometer may
    // reach 2147483647 at most, and the value here is one above that.
    const rec2::Case cases[] = {
        {R"({"energy":"electric","status":""})", "ok"},
        {R"({"energy":null})", "invalid type: null, expected a string at line 1 column 14"},
        {R"({"make":"","model":null})", "ok"},
        {R"({"insuranceDue":"31/12/2025"})", "input contains invalid characters at line 1 column 28"},
        {R"({"odometer":2147483648})", "invalid value: integer `2147483648`, expected i32 at line 1 column 22"},
        {R"({"status":"InService","status":"InService"})", "duplicate field `status` at line 1 column 30"},
    };
    for (const auto& k : cases) EXPECT_EQ(failure_of<Vehicle>(k.body), k.expected) << k.body;
    // The capital letter makes this an unknown key, so its value is dropped without an error and
    // seats stays none. A misspelt key therefore goes unnoticed by the caller.
    EXPECT_FALSE(decoded<Vehicle>(R"({"Seats":5})").seats);
}

TEST(Records2Workshop, WorkOrderForms) {
    auto w = expect_forms<WorkOrder>(
        R"({"id":"00000000-0000-0000-0000-000000000001","vehicleId":"00000000-0000-0000-0000-000000000002",
            "planId":"00000000-0000-0000-0000-000000000003","kind":"Repair","status":"InProgress","title":"Freins",
            "startDate":"2025-03-03","endDate":"2025-03-04","immobilizes":true,"odometer":-1,"workshop":"Garage",
            "cost":812.4,"notes":"n"})",
        R"(["00000000-0000-0000-0000-000000000001","00000000-0000-0000-0000-000000000002",
            "00000000-0000-0000-0000-000000000003","Repair","InProgress","Freins","2025-03-03","2025-03-04",true,-1,
            "Garage",812.4,"n"])");
    EXPECT_EQ(w.kind, "Repair");
    EXPECT_EQ(w.status, "InProgress");
    // A negative odometer is accepted; any lower limit has to be enforced after decoding.
    EXPECT_EQ(w.odometer, -1);
    // 812.4 has no exact binary form, so this equality holds only if the reader rounds to the same
    // nearest double as the compiler does for the literal.
    EXPECT_EQ(w.cost, 812.4);
    auto empty = decoded<WorkOrder>("{}");
    // A work order without a kind gets empty text and does not immobilize, unlike a maintenance
    // plan, which starts as "Preventive" with immobilizes set to true.
    EXPECT_EQ(empty.kind, "");
    EXPECT_FALSE(empty.immobilizes);
    // Null fills its slot in an array: the vehicle becomes none while the third value still lands
    // in planId. Leaving the slot out would move that identifier into vehicleId.
    auto three = decoded<WorkOrder>(R"(["00000000-0000-0000-0000-000000000001",null,"00000000-0000-0000-0000-000000000003"])");
    EXPECT_FALSE(three.vehicleId);
    EXPECT_EQ(three.planId, uuid("00000000-0000-0000-0000-000000000003"));
    EXPECT_EQ(failure_of<WorkOrder>(R"({"odometer":2147483648})"),
              "invalid value: integer `2147483648`, expected i32 at line 1 column 22");
}

TEST(Records2Workshop, PartForms) {
    auto p = expect_forms<Part>(
        R"({"id":"00000000-0000-0000-0000-000000000001","reference":"FLT-01","name":"Filtre","unit":"pièce","stock":3,
            "minStock":2,"unitCost":14.9,"location":"A3","supplier":"Fournil","notes":"n"})",
        R"(["00000000-0000-0000-0000-000000000001","FLT-01","Filtre","pièce",3,2,14.9,"A3","Fournil","n"])");
    EXPECT_EQ(p.stock, 3.0);
    EXPECT_EQ(p.minStock, 2.0);
    EXPECT_EQ(p.supplier, std::string("Fournil"));
    // The minimum may be null, meaning none, but the stock itself must be a number when its key is
    // present.
    EXPECT_FALSE(decoded<Part>(R"({"minStock":null})").minStock);
    EXPECT_EQ(failure_of<Part>(R"({"stock":null})"), "invalid type: null, expected f64 at line 1 column 13");
}

TEST(Records2Workshop, MaintenancePlanForms) {
    auto m = expect_forms<MaintenancePlan>(
        R"({"id":"00000000-0000-0000-0000-000000000001","name":"Vidange","kind":"Tyres",
            "vehicleId":"00000000-0000-0000-0000-000000000002","categoryId":"00000000-0000-0000-0000-000000000003",
            "intervalKm":30000,"intervalMonths":12,"immobilizes":false,"notes":"n"})",
        R"(["00000000-0000-0000-0000-000000000001","Vidange","Tyres","00000000-0000-0000-0000-000000000002",
            "00000000-0000-0000-0000-000000000003",30000,12,false,"n"])");
    EXPECT_EQ(m.kind, "Tyres");
    EXPECT_EQ(m.intervalKm, 30000);
    EXPECT_EQ(m.intervalMonths, 12);
    // The full record says false because the default is true; a reader that lost this key would
    // otherwise go unnoticed.
    EXPECT_FALSE(m.immobilizes);
    // The third body fills id and name only, so kind, the third slot, and immobilizes, the eighth,
    // must come from the defaults just as they do for the two empty bodies.
    for (const char* body : {"{}", "[]", R"(["00000000-0000-0000-0000-000000000001","Vidange"])"}) {
        auto d = decoded<MaintenancePlan>(body);
        EXPECT_EQ(d.kind, "Preventive") << body;
        EXPECT_TRUE(d.immobilizes) << body;
    }
    EXPECT_EQ(decoded<MaintenancePlan>(R"({"kind":""})").kind, "");
    // The defaults apply to missing keys only; an explicit null is refused for both fields.
    const rec2::Case cases[] = {
        {R"({"kind":null})", "invalid type: null, expected a string at line 1 column 12"},
        {R"({"immobilizes":null})", "invalid type: null, expected a boolean at line 1 column 19"},
    };
    for (const auto& k : cases) EXPECT_EQ(failure_of<MaintenancePlan>(k.body), k.expected) << k.body;
}

TEST(Records2Workshop, StockMovementForms) {
    auto s = expect_forms<StockMovementDto>(
        R"({"id":"00000000-0000-0000-0000-000000000001","partId":"00000000-0000-0000-0000-000000000002","part":"Filtre",
            "unit":"pièce","at":"2025-03-03T10:00:00+01:00","kind":"Issue","quantity":-2,"unitCost":14.9,
            "cost":29.8,"workOrderId":"00000000-0000-0000-0000-000000000003","workOrder":"OT-12","note":"n",
            "author":"atelier"})",
        R"(["00000000-0000-0000-0000-000000000001","00000000-0000-0000-0000-000000000002","Filtre","pièce",
            "2025-03-03T10:00:00+01:00","Issue",-2,14.9,29.8,"00000000-0000-0000-0000-000000000003","OT-12","n",
            "atelier"])");
    // The offset is applied while decoding: 10:00 at +01:00 is stored as 09:00 UTC.
    EXPECT_EQ(s.at, rec2::utc(2025, 3, 3, 9, 0, 0));
    EXPECT_EQ(s.quantity, -2.0);
    // The cost is read from its own key, not worked out from the others: it stays positive at 29.8
    // while the quantity is -2 and the unit cost 14.9.
    EXPECT_EQ(s.cost, 29.8);
    EXPECT_EQ(s.workOrder, std::string("OT-12"));
    EXPECT_EQ(s.author, "atelier");
    auto three = decoded<StockMovementDto>(
        R"(["00000000-0000-0000-0000-000000000001","00000000-0000-0000-0000-000000000002","Filtre"])");
    EXPECT_EQ(three.part, "Filtre");
    EXPECT_FALSE(three.at);
    // A timestamp needs an offset. Without one the text ends too early, and column 27 is its
    // closing quote. Null is fine for the time but not for the quantity.
    const rec2::Case cases[] = {
        {R"({"at":null})", "ok"},
        {R"({"at":"2025-03-03T10:00:00"})", "premature end of input at line 1 column 27"},
        {R"({"quantity":null})", "invalid type: null, expected f64 at line 1 column 16"},
    };
    for (const auto& k : cases) EXPECT_EQ(failure_of<StockMovementDto>(k.body), k.expected) << k.body;
    EXPECT_TRUE(decoded<std::vector<StockMovementDto>>("[]").empty());
}

TEST(Records2Workshop, CheckDefectForms) {
    auto d = expect_forms<CheckDefectDto>(R"({"item":"Rétroviseur","comment":"fêlé"})", R"(["Rétroviseur","fêlé"])");
    EXPECT_EQ(d.item, "Rétroviseur");
    EXPECT_EQ(d.comment, std::string("fêlé"));
    EXPECT_FALSE(decoded<CheckDefectDto>(R"(["Pneu"])").comment);
    EXPECT_EQ(decoded<CheckDefectDto>(R"({"comment":"x"})").item, "");
    // Columns count from the start of the whole body, not of the element: the bracket and brace
    // take 1 and 2, the key 3 to 8, the colon 9 and null 10 to 13.
    EXPECT_EQ(failure_of<std::vector<CheckDefectDto>>(R"([{"item":null}])"),
              "invalid type: null, expected a string at line 1 column 13");
}

}  // namespace
