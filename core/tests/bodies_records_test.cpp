// Bodies of the day-operation, staff, fleet, workshop, commerce and regular-service saves, byte for byte.

#include <gtest/gtest.h>

#include <cmath>

#include "bodies/day_ops_bodies.hpp"
#include "bodies/staff_bodies.hpp"
#include "bodies_support.hpp"
#include "records/commerce.hpp"
#include "records/day_ops.hpp"
#include "records/fleet.hpp"
#include "records/regular_services.hpp"
#include "records/staff.hpp"
#include "records/workshop.hpp"

using namespace melvora;
using bodies::body_of;
using bodies::date;

namespace {

// Compares the JSON text that records produce with literal strings, so a change of key order,
// number format or null handling fails a test. A test fills a record, passes it to body_of, which
// runs the type's own to_json on a new request, and compares the body it returns. Where a record
// is checked twice, the second check builds on the values of the first, so members that are not
// reassigned carry over into the longer expected text. Tests whose records fall back to the
// current day hold a FixedToday while encoding, and today() gives the matching text. The last test
// goes the other way and decodes text into records.
const Uuid kA = bodies::uuid("6f9619ff-8b86-d011-b42d-00c04fc964ff");
// A second, different id, so that two id members written under each other's key change the text
// and fail the comparison.
const Uuid kB = bodies::uuid("0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5");
// The id text with its JSON quotes included, as a plain literal that the compiler can join to the
// raw strings around it. It must stay the same text as kA, since nothing derives one from the
// other.
#define ID_A "\"6f9619ff-8b86-d011-b42d-00c04fc964ff\""
// Must stay the same text as kB, for the same reason as ID_A and kA.
#define ID_B "\"0e0f3a5c-1d2b-4c3d-8e9f-a0b1c2d3e4f5\""

// A fixed instant; the expected "today" is its local date, whatever the machine's zone.
constexpr std::time_t kNow = 1772712000;  // 2026-03-05T12:00:00Z
// Gives the date already wrapped in JSON quotes. It returns a std::string, so expected texts join
// it with + where the ID macros need no operator. It matches the encoded date only while a
// FixedToday built from kNow is alive.
std::string today() { return "\"" + local_date(kNow).to_string() + "\""; }

// Checks the plan first with only a name and a percentage, which pins the values that unset
// members produce: Strike for both kind and defaultReason, false for both flags and null for the
// notes. The second check replaces those five and keeps the name and the percentage.
TEST(BodiesDayOps, PlanAndDecision) {
    AdaptedTransportPlanInput plan;
    plan.name = "Service garanti 70 % — Grève";
    plan.coveragePercent = 70;
    EXPECT_EQ(body_of(plan), R"({"name":"Service garanti 70 % — Grève","kind":"Strike","coveragePercent":70,)"
                             R"("defaultReason":"Strike","billableIfCancelled":false,"paidIfCancelled":false,"notes":null})");
    plan.kind = "Weather";
    plan.defaultReason = "ForceMajeureWeather";
    plan.billableIfCancelled = true;
    plan.paidIfCancelled = true;
    plan.notes = "« Neige »";
    EXPECT_EQ(body_of(plan), R"({"name":"Service garanti 70 % — Grève","kind":"Weather","coveragePercent":70,)"
                             R"("defaultReason":"ForceMajeureWeather","billableIfCancelled":true,"paidIfCancelled":true,"notes":"« Neige »"})");

    // An absent answer keeps its key and is written as null. The braces fill the members in
    // declaration order, accept and then answer, so reordering the struct would break these two
    // calls.
    EXPECT_EQ(body_of(DecisionInput{false, std::nullopt}), R"({"accept":false,"answer":null})");
    EXPECT_EQ(body_of(DecisionInput{true, "Accordé"}), R"({"accept":true,"answer":"Accordé"})");
}

// Dates left empty in the form are sent as today, never as null.
TEST(BodiesDayOps, UnavailabilityDates) {
    // Has to exist before the encode below, because the fallback to the current day is taken while
    // the record is written. Its destructor clears the test clock again, so the fixed time does
    // not leak into later tests.
    bodies::FixedToday fixed(kNow);
    Unavailability u;
    u.id = kA;
    u.driverId = kB;
    u.kind = "Leave";
    // Encodes the record directly instead of through body_of, so no request or content type is
    // involved here. Adjacent literals are joined before + is applied, which is why the text can
    // mix macros, raw strings and calls to today().
    EXPECT_EQ(json::encode(u), R"({"id":)" ID_A R"(,"driverId":)" ID_B R"(,"vehicleId":null,"kind":"Leave","startDate":)" +
                                   today() + R"(,"endDate":)" + today() + R"(,"notes":null})");
    u.startDate = date(2026, 7, 1);
    u.endDate = date(2026, 7, 14);
    // Looks only for the two date members side by side; npos would mean that the pair is missing.
    // Dates that are set must win over the fixed current day.
    EXPECT_NE(json::encode(u).find(R"("startDate":"2026-07-01","endDate":"2026-07-14")"), std::string::npos);
}

// Covers an incident with as little set as possible and then a full one. The empty date is the
// only absent member that turns into a value; the delay, driver, vehicle and answer become null.
TEST(BodiesDayOps, Incident) {
    bodies::FixedToday fixed(kNow);
    Incident minimal;
    minimal.id = kA;
    // Empties the date explicitly, so the check does not depend on what a new Incident holds. The
    // current day in the expected text therefore comes from the writing step.
    minimal.date.reset();
    // Zero is a real time of day, midnight, and must be written as 0 and not as null.
    minimal.time = 0;
    minimal.kind = "Delay";
    minimal.description = "Retard au départ";
    minimal.reportedBy = "PC";
    EXPECT_EQ(body_of(minimal), R"({"id":)" ID_A R"(,"date":)" + today() +
                                    R"(,"time":0,"kind":"Delay","delayMinutes":null,"description":"Retard au départ",)"
                                    R"("driverId":null,"vehicleId":null,"answer":null,"closed":false,"reportedBy":"PC"})");

    // A copy, so the id, description and reporter are expected unchanged in the second text.
    Incident full = minimal;
    full.date = date(2025, 3, 14);
    // Times are held as seconds since midnight: 8 * 3600 = 28800, plus 15 * 60 = 900, gives the
    // 29700 expected below.
    full.time = 8 * 3600 + 15 * 60;
    full.kind = "Breakdown";
    full.delayMinutes = 12;
    full.driverId = kB;
    full.vehicleId = kA;
    full.answer = "Véhicule de réserve envoyé";
    full.closed = true;
    EXPECT_EQ(body_of(full), R"({"id":)" ID_A R"(,"date":"2025-03-14","time":29700,"kind":"Breakdown","delayMinutes":12,)"
                             R"("description":"Retard au départ","driverId":)" ID_B R"(,"vehicleId":)" ID_A
                             R"(,"answer":"Véhicule de réserve envoyé","closed":true,"reportedBy":"PC"})");
}

// Both records are checked with only their identifying members and then filled in. The first texts
// show that an unset optional member keeps its place in the object as null instead of being left
// out.
TEST(BodiesStaff, EstablishmentAndCategory) {
    Establishment site;
    site.id = kA;
    site.name = "Transports Durand";
    EXPECT_EQ(body_of(site), R"({"id":)" ID_A R"(,"name":"Transports Durand","address":null,"postalCode":null,"city":null,)"
                             R"("phone":null,"email":null,"siret":null,"transportLicence":null,"dispatchPhone":null,"roadSheetFooter":null})");
    site.address = "1 rue du Port";
    site.postalCode = "44000";
    site.city = "Nantes";
    site.phone = "02 40 00 00 00";
    site.email = "contact@durand.example";
    site.siret = "12345678900011";
    site.transportLicence = "2024/52/0001";
    site.dispatchPhone = "06 00 00 00 00";
    // The member holds one real newline character, while the expected raw string holds a backslash
    // followed by n. The check thus covers the JSON escape, as a bare line break inside a JSON
    // string would be invalid.
    site.roadSheetFooter = "Urgences : 112\nGilet obligatoire";
    EXPECT_EQ(body_of(site), R"({"id":)" ID_A R"(,"name":"Transports Durand","address":"1 rue du Port","postalCode":"44000",)"
                             R"("city":"Nantes","phone":"02 40 00 00 00","email":"contact@durand.example","siret":"12345678900011",)"
                             R"("transportLicence":"2024/52/0001","dispatchPhone":"06 00 00 00 00","roadSheetFooter":"Urgences : 112\nGilet obligatoire"})");

    VehicleCategory category;
    category.id = kB;
    category.code = "STD";
    category.name = "Standard 12 m";
    EXPECT_EQ(body_of(category), R"({"id":)" ID_B R"(,"code":"STD","name":"Standard 12 m","seats":null,"lengthMeters":null,)"
                                 R"("pricePerKm":null,"pricePerHour":null,"minimumPrice":null,"nightStayPrice":null})");
    category.seats = 49;
    // Expected as 12.8, with no trailing digits from the binary form of the double.
    category.lengthMeters = 12.8;
    category.pricePerKm = 2.35;
    // A whole number stored in a floating-point member keeps a decimal part, so 48 is written as
    // 48.0. The seats above are an integer and come out as plain 49.
    category.pricePerHour = 48;
    category.minimumPrice = 250;
    // JSON has no notation for NaN, so a price that is present but not a number is expected as
    // null, the same text as an absent one.
    category.nightStayPrice = std::nan("");
    EXPECT_EQ(body_of(category), R"({"id":)" ID_B R"(,"code":"STD","name":"Standard 12 m","seats":49,"lengthMeters":12.8,)"
                                 R"("pricePerKm":2.35,"pricePerHour":48.0,"minimumPrice":250.0,"nightStayPrice":null})");
}

// The user body has no id member, unlike the driver body further down. Both start with active
// unset, which is written as false, so a caller must set it to send an active account or driver.
TEST(BodiesStaff, UserAndDriver) {
    UserInput user;
    user.username = "mdupont";
    user.displayName = "Marie Dupont";
    user.role = "Operator";
    EXPECT_EQ(body_of(user), R"({"username":"mdupont","displayName":"Marie Dupont","role":"Operator","active":false,)"
                             R"("expiresOn":null,"password":null,"modules":null,"readOnlyModules":null,"driverId":null})");
    user.active = true;
    user.expiresOn = date(2026, 12, 31);
    // The quote inside the value has to be escaped, otherwise it would end the JSON string early.
    // The raw string below shows the backslash that the writer adds.
    user.password = "s3cr\"et";
    // Creates a list that is present but empty. It must give [], which is distinct from the null
    // expected above when no list was set.
    user.modules.emplace();
    // List elements are expected in the order given here.
    user.readOnlyModules = std::vector<std::string>{"rosters", "payroll"};
    user.driverId = kA;
    EXPECT_EQ(body_of(user), R"({"username":"mdupont","displayName":"Marie Dupont","role":"Operator","active":true,)"
                             R"("expiresOn":"2026-12-31","password":"s3cr\"et","modules":[],"readOnlyModules":["rosters","payroll"],)"
                             R"("driverId":)" ID_A "}");

    Driver driver;
    driver.id = kA;
    driver.employeeNumber = "M042";
    driver.lastName = "Lefèvre";
    driver.firstName = "Hélène";
    EXPECT_EQ(body_of(driver), R"({"id":)" ID_A R"(,"establishmentId":null,"employeeNumber":"M042","lastName":"Lefèvre",)"
                               R"("firstName":"Hélène","phone":null,"email":null,"hireDate":null,"active":false,"defaultVehicleId":null,)"
                               R"("licenceNumber":null,"licenceExpiry":null,"fcoExpiry":null,"driverCardNumber":null,)"
                               R"("driverCardExpiry":null,"notes":null})");
    // From here the optional members are filled; the employee number and both names stay from the
    // first check.
    driver.establishmentId = kB;
    // Written exactly as held: the writer neither checks the length of a phone number nor
    // reformats it.
    driver.phone = "06";
    driver.email = "h@x.example";
    driver.hireDate = date(2019, 4, 1);
    driver.active = true;
    driver.defaultVehicleId = kB;
    driver.licenceNumber = "D-1";
    // Month and day are padded to two digits, giving 2030-01-02.
    driver.licenceExpiry = date(2030, 1, 2);
    driver.fcoExpiry = date(2027, 6, 30);
    driver.driverCardNumber = "C-9";
    // 2028 is a leap year, so this day exists. The date helper unwraps the result of from_ymd
    // directly and therefore needs a real calendar day.
    driver.driverCardExpiry = date(2028, 2, 29);
    driver.notes = "Lignes 1, 4";
    EXPECT_EQ(body_of(driver), R"({"id":)" ID_A R"(,"establishmentId":)" ID_B R"(,"employeeNumber":"M042","lastName":"Lefèvre",)"
                               R"("firstName":"Hélène","phone":"06","email":"h@x.example","hireDate":"2019-04-01","active":true,)"
                               R"("defaultVehicleId":)" ID_B R"(,"licenceNumber":"D-1","licenceExpiry":"2030-01-02","fcoExpiry":"2027-06-30",)"
                               R"("driverCardNumber":"C-9","driverCardExpiry":"2028-02-29","notes":"Lignes 1, 4"})");
}

// Checks a vehicle and a maintenance plan, each sparse and then filled. No clock is fixed because
// none of their dates falls back to the current day; an unset one is written as null.
TEST(BodiesFleet, VehicleAndPlan) {
    Vehicle vehicle;
    vehicle.id = kA;
    vehicle.fleetNumber = "101";
    vehicle.energy = "electric";  // written as held
    vehicle.status = "InService";
    EXPECT_EQ(body_of(vehicle), R"({"id":)" ID_A R"(,"establishmentId":null,"fleetNumber":"101","registration":null,)"
                                R"("categoryId":null,"make":null,"model":null,"seats":null,"standing":null,"wheelchairPlaces":null,)"
                                R"("energy":"electric","batteryKwh":null,"consumptionKwhPerKm":null,"status":"InService",)"
                                R"("firstRegistration":null,"odometer":null,"technicalInspectionDue":null,"tachographDue":null,)"
                                R"("insuranceDue":null,"notes":null})");
    // Energy and status are not assigned again, so the second text also shows that they keep their
    // places between the newly filled members.
    vehicle.establishmentId = kB;
    vehicle.registration = "AB-123-CD";
    vehicle.categoryId = kB;
    vehicle.make = "Heuliez";
    vehicle.model = "GX 337";
    vehicle.seats = 30;
    vehicle.standing = 70;
    vehicle.wheelchairPlaces = 1;
    // Battery capacity is a floating-point member and is expected as 350.0, while the odometer, an
    // integer, is expected as 120000 with no decimal part.
    vehicle.batteryKwh = 350;
    vehicle.consumptionKwhPerKm = 1.1;
    vehicle.firstRegistration = date(2022, 5, 3);
    vehicle.odometer = 120000;
    vehicle.technicalInspectionDue = date(2026, 5, 3);
    // Due dates are written as they are, whether or not they have passed; the writer does not
    // compare them with the current day.
    vehicle.tachographDue = date(2026, 1, 1);
    vehicle.insuranceDue = date(2026, 12, 31);
    vehicle.notes = "Girouette LED";
    EXPECT_EQ(body_of(vehicle), R"({"id":)" ID_A R"(,"establishmentId":)" ID_B R"(,"fleetNumber":"101","registration":"AB-123-CD",)"
                                R"("categoryId":)" ID_B R"(,"make":"Heuliez","model":"GX 337","seats":30,"standing":70,"wheelchairPlaces":1,)"
                                R"("energy":"electric","batteryKwh":350.0,"consumptionKwhPerKm":1.1,"status":"InService",)"
                                R"("firstRegistration":"2022-05-03","odometer":120000,"technicalInspectionDue":"2026-05-03",)"
                                R"("tachographDue":"2026-01-01","insuranceDue":"2026-12-31","notes":"Girouette LED"})");

    MaintenancePlan plan;
    plan.id = kB;
    plan.name = "Vidange";
    plan.kind = "Preventive";
    // Set explicitly, so the false expected below does not rest on the default of the member.
    plan.immobilizes = false;
    EXPECT_EQ(body_of(plan), R"({"id":)" ID_B R"(,"name":"Vidange","kind":"Preventive","vehicleId":null,"categoryId":null,)"
                             R"("intervalKm":null,"intervalMonths":null,"immobilizes":false,"notes":null})");
    // Both a vehicle and a category are given, and both are written. The writer does not treat
    // them as alternatives.
    plan.vehicleId = kA;
    plan.categoryId = kB;
    plan.intervalKm = 30000;
    plan.intervalMonths = 12;
    plan.immobilizes = true;
    plan.notes = "Huile 5W30";
    EXPECT_EQ(body_of(plan), R"({"id":)" ID_B R"(,"name":"Vidange","kind":"Preventive","vehicleId":)" ID_A R"(,"categoryId":)" ID_B
                             R"(,"intervalKm":30000,"intervalMonths":12,"immobilizes":true,"notes":"Huile 5W30"})");
}

// The stock of a part is a plain number and is written as 0.0 when unset, while the optional
// minimum stock and unit cost become null. The work order needs a fixed clock because its start
// date falls back to the current day.
TEST(BodiesWorkshop, PartAndWorkOrder) {
    Part part;
    part.id = kA;
    part.reference = "FLT-01";
    part.name = "Filtre";
    part.unit = "pièce";
    EXPECT_EQ(body_of(part), R"({"id":)" ID_A R"(,"reference":"FLT-01","name":"Filtre","unit":"pièce","stock":0.0,"minStock":null,)"
                             R"("unitCost":null,"location":null,"supplier":null,"notes":null})");
    // Infinity has no JSON notation either, so a stock that is normally always a number is
    // expected as null here.
    part.stock = std::numeric_limits<double>::infinity();
    part.minStock = 4;
    part.unitCost = 24.5;
    part.location = "A3";
    // The ampersand is written as it is; JSON does not require it to be escaped.
    part.supplier = "Pièces & Cie";
    part.notes = "";
    EXPECT_EQ(body_of(part), R"({"id":)" ID_A R"(,"reference":"FLT-01","name":"Filtre","unit":"pièce","stock":null,"minStock":4.0,)"
                             R"("unitCost":24.5,"location":"A3","supplier":"Pièces & Cie","notes":""})");

    // Needed from here to the end of the test. The part above has no dates, so it could be encoded
    // without it.
    bodies::FixedToday fixed(kNow);
    WorkOrder order;
    order.id = kB;
    order.kind = "Repair";
    order.status = "Planned";
    order.title = "Frein AV";
    // Only the start date falls back to the current day. A missing end date stays null, so an
    // order without one is not sent as ending today.
    EXPECT_EQ(body_of(order), R"({"id":)" ID_B R"(,"vehicleId":null,"planId":null,"kind":"Repair","status":"Planned","title":"Frein AV",)"
                              R"("startDate":)" + today() +
                                  R"(,"endDate":null,"immobilizes":false,"odometer":null,"workshop":null,"cost":null,"notes":null})");
    order.vehicleId = kA;
    order.planId = kB;
    order.startDate = date(2026, 3, 2);
    order.endDate = date(2026, 3, 4);
    order.immobilizes = true;
    order.odometer = 98000;
    order.workshop = "Garage central";
    // Zero in an optional member counts as present: the cost is written as 0.0, where the unset
    // cost above gave null.
    order.cost = 0;
    order.notes = "Plaquettes";
    EXPECT_EQ(body_of(order), R"({"id":)" ID_B R"(,"vehicleId":)" ID_A R"(,"planId":)" ID_B
                              R"(,"kind":"Repair","status":"Planned","title":"Frein AV","startDate":"2026-03-02","endDate":"2026-03-04",)"
                              R"("immobilizes":true,"odometer":98000,"workshop":"Garage central","cost":0.0,"notes":"Plaquettes"})");
}

// Neither record falls back to the current day, so the expected texts are constant. The two share
// their address and contact members, but a subcontractor also has licence and insurance dates and
// an active flag, which is false until set.
TEST(BodiesCommerce, CustomerAndSubcontractor) {
    Customer customer;
    customer.id = kA;
    customer.code = "C001";
    customer.name = "Mairie";
    EXPECT_EQ(body_of(customer), R"({"id":)" ID_A R"(,"code":"C001","name":"Mairie","address":null,"postalCode":null,"city":null,)"
                                 R"("contactName":null,"phone":null,"email":null,"siret":null,"notes":null})");
    customer.address = "Place de la Mairie";
    customer.postalCode = "44100";
    customer.city = "Nantes";
    customer.contactName = "M. Bernard";
    customer.phone = "02";
    customer.email = "m@x.example";
    // A one-character value is enough, as the writer passes the text on without checking its
    // length.
    customer.siret = "1";
    customer.notes = "Facturation mensuelle";
    EXPECT_EQ(body_of(customer), R"({"id":)" ID_A R"(,"code":"C001","name":"Mairie","address":"Place de la Mairie","postalCode":"44100",)"
                                 R"("city":"Nantes","contactName":"M. Bernard","phone":"02","email":"m@x.example","siret":"1",)"
                                 R"("notes":"Facturation mensuelle"})");

    Subcontractor partner;
    partner.id = kB;
    // The apostrophe needs no escape in a JSON string and is expected unchanged.
    partner.name = "Cars de l'Ouest";
    EXPECT_EQ(body_of(partner), R"({"id":)" ID_B R"(,"name":"Cars de l'Ouest","address":null,"postalCode":null,"city":null,)"
                                R"("contactName":null,"phone":null,"email":null,"siret":null,"transportLicence":null,)"
                                R"("licenceExpiry":null,"insuranceExpiry":null,"notes":null,"active":false})");
    partner.address = "ZA";
    partner.postalCode = "85000";
    partner.city = "La Roche";
    partner.contactName = "Mme Roux";
    partner.phone = "02";
    partner.email = "r@x.example";
    partner.siret = "2";
    partner.transportLicence = "L-2";
    // Both expiry dates are null when unset, as in the text above, and are never replaced by the
    // current day.
    partner.licenceExpiry = date(2027, 1, 31);
    partner.insuranceExpiry = date(2026, 6, 30);
    partner.notes = "Autocars 59 places";
    partner.active = true;
    EXPECT_EQ(body_of(partner), R"({"id":)" ID_B R"(,"name":"Cars de l'Ouest","address":"ZA","postalCode":"85000","city":"La Roche",)"
                                R"("contactName":"Mme Roux","phone":"02","email":"r@x.example","siret":"2","transportLicence":"L-2",)"
                                R"("licenceExpiry":"2027-01-31","insuranceExpiry":"2026-06-30","notes":"Autocars 59 places","active":true})");
}

// Both records have dates that fall back to the current day, so the clock is fixed before either
// is encoded.
TEST(BodiesCommerce, ContractAndQuote) {
    bodies::FixedToday fixed(kNow);
    ServiceContract contract;
    contract.id = kA;
    contract.number = "CT-2026-01";
    contract.title = "Circuits scolaires";
    contract.billing = "PerService";
    // The rate is a floating-point member and gives 10.0, while the payment days are an integer
    // and give 30.
    contract.vatRate = 10;
    contract.paymentDays = 30;
    // The start date falls back to the current day but the end date stays null. The revision
    // percentage is not optional, so it is written as 0.0 although it was never set, while the
    // monthly amount becomes null.
    EXPECT_EQ(body_of(contract), R"({"id":)" ID_A R"(,"number":"CT-2026-01","title":"Circuits scolaires","customerId":null,)"
                                 R"("commitmentNumber":null,"startsOn":)" + today() +
                                     R"(,"endsOn":null,"billing":"PerService","monthlyAmount":null,)"
                                     R"("revisionPercent":0.0,"vatRate":10.0,"paymentDays":30,"notes":null})");
    // The number, title, VAT rate and payment days are left alone and are expected unchanged in
    // the second text.
    contract.customerId = kB;
    contract.commitmentNumber = "EJ-77";
    contract.startsOn = date(2025, 9, 1);
    contract.endsOn = date(2026, 7, 4);
    contract.billing = "MonthlyFlat";
    contract.monthlyAmount = 12500.5;
    contract.revisionPercent = 2.5;
    contract.notes = "Révision annuelle";
    EXPECT_EQ(body_of(contract), R"({"id":)" ID_A R"(,"number":"CT-2026-01","title":"Circuits scolaires","customerId":)" ID_B
                                 R"(,"commitmentNumber":"EJ-77","startsOn":"2025-09-01","endsOn":"2026-07-04","billing":"MonthlyFlat",)"
                                 R"("monthlyAmount":12500.5,"revisionPercent":2.5,"vatRate":10.0,"paymentDays":30,"notes":"Révision annuelle"})");

    Quote quote;
    quote.id = kB;
    quote.number = "DV-1";
    quote.status = "Draft";
    quote.title = "Sortie scolaire";
    // 7 * 3600 + 30 * 60 = 27000 seconds, that is 07:30.
    quote.departureTime = 7 * 3600 + 30 * 60;
    // A negative time is written as -600, neither clamped to 0 nor wrapped into the day.
    quote.arrivalTime = -600;
    quote.from = "École";
    quote.to = "Zoo";
    // 61200 seconds is 17:00. It is set although hasReturn is still false, and the expected text
    // contains it: the writer does not drop return times according to the flag.
    quote.returnDepartureTime = 61200;
    quote.passengers = 52;
    quote.vehicles = 1;
    quote.priceExclTax = 680;
    quote.vatRate = 10;
    // The issue date and the trip date fall back to the current day, but validUntil and returnDate
    // stay null. The unset return arrival is a plain number and gives 0, and the segment list
    // gives [] and not null.
    EXPECT_EQ(body_of(quote), R"({"id":)" ID_B R"(,"number":"DV-1","customerId":null,"establishmentId":null,"status":"Draft",)"
                              R"("issuedOn":)" + today() + R"(,"validUntil":null,"title":"Sortie scolaire","tripDate":)" + today() +
                                  R"(,"departureTime":27000,"arrivalTime":-600,"from":"École","to":"Zoo","hasReturn":false,)"
                                  R"("returnDate":null,"returnDepartureTime":61200,"returnArrivalTime":0,"passengers":52,"vehicles":1,)"
                                  R"("vehicleCategoryId":null,"kilometers":null,"priceExclTax":680.0,"vatRate":10.0,"notes":null,"segmentIds":[]})");
    quote.customerId = kA;
    quote.establishmentId = kB;
    quote.issuedOn = date(2026, 3, 1);
    quote.validUntil = date(2026, 3, 31);
    quote.tripDate = date(2026, 5, 12);
    quote.hasReturn = true;
    quote.returnDate = date(2026, 5, 12);
    // 64800 seconds is 18:00, one hour after the return departure kept from the first check.
    quote.returnArrivalTime = 64800;
    quote.vehicleCategoryId = kA;
    quote.kilometers = 142.5;
    quote.notes = "Prise en charge côté parking";
    // The ids are expected in the order given here, B and then A.
    quote.segmentIds = {kB, kA};
    EXPECT_EQ(body_of(quote), R"({"id":)" ID_B R"(,"number":"DV-1","customerId":)" ID_A R"(,"establishmentId":)" ID_B
                              R"(,"status":"Draft","issuedOn":"2026-03-01","validUntil":"2026-03-31","title":"Sortie scolaire",)"
                              R"("tripDate":"2026-05-12","departureTime":27000,"arrivalTime":-600,"from":"École","to":"Zoo","hasReturn":true,)"
                              R"("returnDate":"2026-05-12","returnDepartureTime":61200,"returnArrivalTime":64800,"passengers":52,"vehicles":1,)"
                              R"("vehicleCategoryId":)" ID_A R"(,"kilometers":142.5,"priceExclTax":680.0,"vatRate":10.0,)"
                              R"("notes":"Prise en charge côté parking","segmentIds":[)" ID_B "," ID_A "]}");
}

// Checks a segment and a chain of segments. An unset list is written as [] in both, while the
// other optional members become null, so a reader gets an array in either state.
TEST(BodiesRegularServices, SegmentAndChain) {
    Segment segment;
    segment.id = kA;
    segment.code = "SC-01";
    segment.label = "Circuit école";
    segment.activity = "School";
    // 25200 + 900 = 26100 seconds for 07:15, and the arrival at 08:05 is 28800 + 300 = 29100.
    segment.departureTime = 7 * 3600 + 15 * 60;
    segment.arrivalTime = 8 * 3600 + 5 * 60;
    segment.departureLocation = "Mairie";
    segment.arrivalLocation = "École";
    // The weekdays are one string with commas, not a JSON array, and are written exactly as held.
    segment.weekdays = "Monday, Tuesday, Thursday, Friday";
    segment.minutesBefore = 10;
    EXPECT_EQ(body_of(segment),
              R"({"id":)" ID_A R"(,"code":"SC-01","label":"Circuit école","customerId":null,"establishmentId":null,"activity":"School",)"
              R"("lineCode":null,"departureTime":26100,"arrivalTime":29100,"departureLocation":"Mairie","arrivalLocation":"École",)"
              R"("stops":[],"variations":[],"validFrom":null,"validTo":null,"weekdays":"Monday, Tuesday, Thursday, Friday",)"
              R"("excludedDates":[],"addedDates":[],"passengers":null,"kilometers":null,"pricePerService":null,"contractId":null,)"
              R"("subcontractorId":null,"subcontractPrice":null,"vehicleCategoryId":null,"requiresCollectiveTicket":false,)"
              R"("defaultDriverId":null,"defaultVehicleId":null,"notes":null,"minutesBefore":10,"minutesAfter":0})");

    segment.customerId = kB;
    segment.establishmentId = kA;
    segment.lineCode = "S1";
    // Each stop is filled in declaration order: name, time, passing flag, notes. The first has no
    // time and must give null; the second has 27000, which is 07:30 and lies between the segment's
    // departure and arrival.
    segment.stops = {SegmentStop{"Église", std::nullopt, false, std::nullopt}, SegmentStop{"Stade", 27000, true, "Arrêt bref"}};
    // Variations hold free JSON values, so an object and a bare number can share the list. The
    // object is built with b before a but expected with a first, so the order of insertion is not
    // kept. The integer 1 stays without a decimal part.
    segment.variations = {json::Value(json::Value::Object{{"b", 1}, {"a", "x"}}), json::Value(2.5)};
    segment.validFrom = date(2025, 9, 1);
    segment.validTo = date(2026, 7, 4);
    segment.excludedDates = {date(2025, 12, 25), date(2025, 11, 1), date(2025, 11, 1)};  // neither sorted nor deduplicated
    segment.addedDates = {date(2026, 5, 9)};
    segment.passengers = 40;
    // Distance and price are floating-point members, so 18 and 120 are expected as 18.0 and 120.0,
    // whereas the passenger count stays 40.
    segment.kilometers = 18;
    segment.pricePerService = 120;
    segment.contractId = kB;
    segment.subcontractorId = kA;
    segment.subcontractPrice = 95.5;
    segment.vehicleCategoryId = kB;
    segment.requiresCollectiveTicket = true;
    segment.defaultDriverId = kA;
    segment.defaultVehicleId = kB;
    segment.notes = "Clé boîte 4";
    segment.minutesAfter = 5;
    EXPECT_EQ(body_of(segment),
              R"({"id":)" ID_A R"(,"code":"SC-01","label":"Circuit école","customerId":)" ID_B R"(,"establishmentId":)" ID_A
              R"(,"activity":"School","lineCode":"S1","departureTime":26100,"arrivalTime":29100,"departureLocation":"Mairie",)"
              R"("arrivalLocation":"École","stops":[{"name":"Église","time":null,"passingOnly":false,"notes":null},)"
              R"({"name":"Stade","time":27000,"passingOnly":true,"notes":"Arrêt bref"}],"variations":[{"a":"x","b":1},2.5],)"
              R"("validFrom":"2025-09-01","validTo":"2026-07-04","weekdays":"Monday, Tuesday, Thursday, Friday",)"
              R"("excludedDates":["2025-12-25","2025-11-01","2025-11-01"],"addedDates":["2026-05-09"],"passengers":40,)"
              R"("kilometers":18.0,"pricePerService":120.0,"contractId":)" ID_B R"(,"subcontractorId":)" ID_A
              R"(,"subcontractPrice":95.5,"vehicleCategoryId":)" ID_B R"(,"requiresCollectiveTicket":true,"defaultDriverId":)" ID_A
              R"(,"defaultVehicleId":)" ID_B R"(,"notes":"Clé boîte 4","minutesBefore":10,"minutesAfter":5})");

    SegmentChain chain;
    chain.id = kB;
    chain.code = "T1";
    // Set explicitly, so the expected 0 does not depend on the default of the member.
    chain.paidWaitMinutes = 0;
    EXPECT_EQ(body_of(chain), R"({"id":)" ID_B R"(,"code":"T1","label":null,"steps":[],"paidWaitMinutes":0,"notes":null})");
    chain.label = "Tournée matin";
    // Each step pairs a segment id with its deadhead minutes. The order of the list is kept, and a
    // zero is written as 0 and not left out.
    chain.steps = {ChainStep{kA, 12}, ChainStep{kB, 0}};
    chain.paidWaitMinutes = 45;
    chain.notes = "Pause à l'école";
    EXPECT_EQ(body_of(chain), R"({"id":)" ID_B R"(,"code":"T1","label":"Tournée matin","steps":[{"segmentId":)" ID_A
                              R"(,"deadheadMinutes":12},{"segmentId":)" ID_B R"(,"deadheadMinutes":0}],"paidWaitMinutes":45,)"
                              R"("notes":"Pause à l'école"})");
}

// Guards the reading side: filling in the current day is a rule of writing only. If decoding
// applied it too, a stored record without a date would appear to have one.
TEST(BodiesRecords, TodayMarksKeepReading) {
    // The date members written as today when absent still read null as none.
    auto order = json::decode<WorkOrder>(R"({"startDate":null})");
    // Stops the test if decoding failed, because the next line dereferences the result.
    ASSERT_TRUE(order);
    EXPECT_FALSE(order->startDate);
    auto quote = json::decode<Quote>(R"({"issuedOn":"2026-03-01","tripDate":"2026-13-01"})");
    // The issue date is valid, so the failure comes from month 13 in the trip date. The assertion
    // must come first because the next line reads the error.
    ASSERT_FALSE(quote);
    // Counted from 1, column 48 is the closing quote of the second date: its value starts at
    // column 37 and takes 12 characters with the quotes. The position therefore points to the end
    // of the rejected value.
    EXPECT_EQ(quote.error().to_string(), "input is out of range at line 1 column 48");
}

}  // namespace
