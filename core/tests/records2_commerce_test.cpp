// Establishments, customers, subcontractors, contracts, invoices, quotes and subcontracting totals.

#include <gtest/gtest.h>

#include "records/commerce.hpp"
#include "records2_support.hpp"

using namespace melvora;
using rec2::decoded;
using rec2::expect_forms;
using rec2::failure_of;
using rec2::uuid;

namespace {

// Checks how commerce records are read from JSON objects and from positional arrays, and which
// text a refused input gives. Each form test hands both spellings of one record to expect_forms
// and inspects the record that comes back. Failure tables pair a body with the expected text,
// where "ok" stands for a body that was read. Across the records, missing fields take defaults,
// unknown keys are skipped, and null is accepted by optional fields but refused by the others. The
// tests are independent of each other, so a new field mostly means extending both spellings and
// the checks of its own record.
TEST(Records2Commerce, EstablishmentForms) {
    auto e = expect_forms<Establishment>(
        R"({"id":"00000000-0000-0000-0000-000000000001","name":"Cars du Nord","address":"1 rue A","postalCode":"59000",
            "city":"Lille","phone":"0300","email":"a@b.fr","siret":"123","transportLicence":"L1",
            "dispatchPhone":"0600","roadSheetFooter":"Urgences : 112"})",
        R"(["00000000-0000-0000-0000-000000000001","Cars du Nord","1 rue A","59000","Lille","0300","a@b.fr","123",
            "L1","0600","Urgences : 112"])");
    EXPECT_EQ(e.name, "Cars du Nord");
    EXPECT_EQ(e.dispatchPhone, std::string("0600"));
    EXPECT_EQ(e.roadSheetFooter, std::string("Urgences : 112"));
    // Keys must match exactly, in case and in spelling: neither PostalCode nor postal_code fills
    // postalCode. An unknown key is skipped together with its whole value, here an object holding
    // an array, so the result equals a default record.
    EXPECT_TRUE(decoded<Establishment>(R"({"PostalCode":"x","postal_code":{"a":[1]}})") == Establishment{});
    EXPECT_EQ(decoded<Establishment>(R"({"siret":""})").siret, std::string());
    // Null leaves this optional text unset, while name, in the next check, refuses null although
    // it may be left out altogether.
    EXPECT_FALSE(decoded<Establishment>(R"({"siret":null})").siret);
    EXPECT_EQ(failure_of<Establishment>(R"({"name":null})"), "invalid type: null, expected a string at line 1 column 12");
    EXPECT_EQ(failure_of<Establishment>("null"), "invalid type: null, expected struct Establishment at line 1 column 4");
}

TEST(Records2Commerce, CustomerForms) {
    // The array has no keys, so a value's place decides its field. The short texts differ from one
    // another, which means that swapping two neighbouring text fields in the reader would make the
    // two forms disagree.
    auto c = expect_forms<Customer>(
        R"({"id":"00000000-0000-0000-0000-000000000001","code":"C1","name":"Région","address":"a","postalCode":"p",
            "city":"c","contactName":"M. X","phone":"t","email":"e","siret":"s","notes":"n"})",
        R"(["00000000-0000-0000-0000-000000000001","C1","Région","a","p","c","M. X","t","e","s","n"])");
    EXPECT_EQ(c.code, "C1");
    EXPECT_EQ(c.contactName, std::string("M. X"));
    // Three of eleven values are enough: address and the fields after it stay unset.
    auto three = decoded<Customer>(R"(["00000000-0000-0000-0000-000000000001","C1","Région"])");
    EXPECT_EQ(three.name, "Région");
    EXPECT_FALSE(three.address);
}

TEST(Records2Commerce, SubcontractorForms) {
    auto s = expect_forms<Subcontractor>(
        R"({"id":"00000000-0000-0000-0000-000000000001","name":"Cars Bleus","address":"a","postalCode":"p",
            "city":"c","contactName":"k","phone":"t","email":"e","siret":"s","transportLicence":"L",
            "licenceExpiry":"2027-01-31","insuranceExpiry":"2026-12-31","notes":"n","active":true})",
        R"(["00000000-0000-0000-0000-000000000001","Cars Bleus","a","p","c","k","t","e","s","L","2027-01-31",
            "2026-12-31","n",true])");
    // True differs from the default checked below, so this proves the flag was read from the text.
    EXPECT_TRUE(s.active);
    EXPECT_EQ(s.licenceExpiry, rec2::date(2027, 1, 31));
    EXPECT_EQ(s.insuranceExpiry, rec2::date(2026, 12, 31));
    // A body that omits the flag gives an inactive subcontractor, with no failure to point out the
    // omission.
    EXPECT_FALSE(decoded<Subcontractor>("{}").active);
    // The flag may be missing but not null, whereas an expiry date may be either. Text given for a
    // date has to be a complete date, so a string that ends too soon fails at its closing quote.
    const rec2::Case cases[] = {
        {R"({"active":null})", "invalid type: null, expected a boolean at line 1 column 14"},
        {R"({"licenceExpiry":null})", "ok"},
        {R"({"insuranceExpiry":""})", "premature end of input at line 1 column 21"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of<Subcontractor>(c.body), c.expected) << c.body;
}

TEST(Records2Commerce, ServiceContractForms) {
    auto c = expect_forms<ServiceContract>(
        R"({"id":"00000000-0000-0000-0000-000000000001","number":"CT-1","title":"Scolaire","customerId":
            "00000000-0000-0000-0000-000000000002","commitmentNumber":"EJ-9","startsOn":"2025-09-01",
            "endsOn":"2026-07-04","billing":"MonthlyFlat","monthlyAmount":4200.5,"revisionPercent":2.5,
            "vatRate":10,"paymentDays":30,"notes":"n"})",
        R"(["00000000-0000-0000-0000-000000000001","CT-1","Scolaire","00000000-0000-0000-0000-000000000002","EJ-9",
            "2025-09-01","2026-07-04","MonthlyFlat",4200.5,2.5,10,30,"n"])");
    EXPECT_EQ(c.monthlyAmount, 4200.5);
    EXPECT_EQ(c.revisionPercent, 2.5);
    // The text holds the integer 10, which a floating-point field accepts. The reverse does not
    // hold: paymentDays refuses 30.5 below.
    EXPECT_EQ(c.vatRate, 10.0);
    EXPECT_EQ(c.paymentDays, 30);
    // vatRate refuses null, but monthlyAmount accepts it, so the two amounts cannot be treated
    // alike by code that builds such a body. billing is held as text: "Autre" is read without
    // being matched against a list of known values.
    const rec2::Case cases[] = {
        {R"({"paymentDays":30.5})", "invalid type: floating point `30.5`, expected i32 at line 1 column 19"},
        {R"({"vatRate":null})", "invalid type: null, expected f64 at line 1 column 15"},
        {R"({"endsOn":null,"monthlyAmount":null,"billing":"Autre"})", "ok"},
    };
    for (const auto& c2 : cases) EXPECT_EQ(failure_of<ServiceContract>(c2.body), c2.expected) << c2.body;
    EXPECT_EQ(decoded<ServiceContract>(R"({"commitmentNumber":""})").commitmentNumber, std::string());
}

TEST(Records2Commerce, InvoiceLineAndReminderForms) {
    auto l = expect_forms<InvoiceLine>(R"({"label":"Sortie","quantity":2,"unitPriceExclTax":150.5,"vatRate":10})",
                                       R"(["Sortie",2,150.5,10])");
    EXPECT_EQ(l.quantity, 2.0);
    EXPECT_EQ(l.unitPriceExclTax, 150.5);
    EXPECT_EQ(l.vatRate, 10.0);
    // A line cut off after its price gets a rate of 0.0, which cannot be told apart from a rate
    // that was sent as zero.
    EXPECT_EQ(decoded<InvoiceLine>(R"(["Sortie",2,150.5])").vatRate, 0.0);
    auto r = expect_forms<InvoiceReminder>(R"({"on":"2025-04-30","level":2})", R"(["2025-04-30",2])");
    EXPECT_EQ(r.on, rec2::date(2025, 4, 30));
    EXPECT_EQ(r.level, 2);
    // A reminder may have a null date or stop after its date. Its level must fit an i32: 1.5 has
    // the wrong type, and 2147483648 is one above the limit of 2147483647.
    const rec2::Case cases[] = {
        {R"({"on":null,"level":2})", "ok"},
        {R"({"level":1.5})", "invalid type: floating point `1.5`, expected i32 at line 1 column 12"},
        {R"({"level":2147483648})", "invalid value: integer `2147483648`, expected i32 at line 1 column 19"},
        {R"(["2025-04-30"])", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of<InvoiceReminder>(c.body), c.expected) << c.body;
    // A repeated key fails even when both values are equal. It is noticed as the second key ends,
    // at column 24, before its value is read.
    EXPECT_EQ(failure_of<InvoiceLine>(R"({"quantity":1,"quantity":1})"), "duplicate field `quantity` at line 1 column 24");
}

TEST(Records2Commerce, InvoiceForms) {
    // Nested records choose their form separately from the invoice around them. The object
    // spelling has an object line followed by an array line, and the array spelling reverses that
    // order, yet both must give the same invoice. The first line also stops after its quantity, so
    // ["a",1] has to equal {"label":"a","quantity":1} through defaults.
    auto i = expect_forms<Invoice>(
        R"({"id":"00000000-0000-0000-0000-000000000001","number":"F-2025-001","customerId":
            "00000000-0000-0000-0000-000000000002","establishmentId":"00000000-0000-0000-0000-000000000003",
            "status":"Issued","issuedOn":"2025-03-01","dueOn":"2025-03-31","paidOn":"2025-04-02",
            "quoteId":"00000000-0000-0000-0000-000000000004","contractId":"00000000-0000-0000-0000-000000000005",
            "reference":"R","notes":"N","lines":[{"label":"a","quantity":1},["b",2,3,20]],
            "reminders":[{"on":"2025-04-01","level":1},["2025-04-15",2]]})",
        R"(["00000000-0000-0000-0000-000000000001","F-2025-001","00000000-0000-0000-0000-000000000002",
            "00000000-0000-0000-0000-000000000003","Issued","2025-03-01","2025-03-31","2025-04-02",
            "00000000-0000-0000-0000-000000000004","00000000-0000-0000-0000-000000000005","R","N",
            [["a",1],{"label":"b","quantity":2,"unitPriceExclTax":3,"vatRate":20}],[["2025-04-01",1],{"on":"2025-04-15","level":2}]])");
    // The size is asserted first because lines[1] is indexed next; the reminders are guarded in
    // the same way.
    ASSERT_EQ(i.lines.size(), 2u);
    EXPECT_EQ(i.lines[1].label, "b");
    EXPECT_EQ(i.lines[1].vatRate, 20.0);
    ASSERT_EQ(i.reminders.size(), 2u);
    EXPECT_EQ(i.reminders[1].on, rec2::date(2025, 4, 15));
    EXPECT_EQ(i.reminders[1].level, 2);
    // Read absent, a date is written as today's: the server always gets one.
    auto undated = decoded<Invoice>(R"({"reminders":[[null,2]]})");
    // Null and absence end up the same in memory: the reminder's date was given as null, while
    // issuedOn was not mentioned at all.
    EXPECT_FALSE(undated.reminders[0].on);
    EXPECT_FALSE(undated.issuedOn);
    EXPECT_EQ(i.paidOn, rec2::date(2025, 4, 2));
    // Null keeps a place in an array: it leaves customerId unset while the values after it still
    // reach the right fields. The array then ends at status, so lines is empty.
    auto five = decoded<Invoice>(
        R"(["00000000-0000-0000-0000-000000000001","N1",null,"00000000-0000-0000-0000-000000000003","Paid"])");
    EXPECT_EQ(five.status, "Paid");
    EXPECT_FALSE(five.customerId);
    EXPECT_TRUE(five.lines.empty());
    // Failures inside a nested record are placed by their column in the whole text, so "10" within
    // the first line is reported at column 25. 30 February is well formed but no real day, hence
    // out of range and not a syntax failure. Status with a capital is an unknown key: its integer
    // is skipped, and it does not count as a duplicate of status.
    const rec2::Case cases[] = {
        {R"({"lines":null})", "invalid type: null, expected a sequence at line 1 column 13"},
        {R"({"lines":[{"vatRate":"10"}]})", "invalid type: string \"10\", expected f64 at line 1 column 25"},
        {R"({"reminders":[5]})", "invalid type: integer `5`, expected struct InvoiceReminder at line 1 column 15"},
        {R"({"issuedOn":"2025-02-30"})", "input is out of range at line 1 column 24"},
        {R"({"number":"1","number":"1"})", "duplicate field `number` at line 1 column 22"},
        {R"({"Status":1,"reference":null,"status":""})", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of<Invoice>(c.body), c.expected) << c.body;
}

TEST(Records2Commerce, QuoteForms) {
    // With twenty-five positions, the order is the easiest thing to break here. The four times are
    // all different, so exchanging departure with arrival, or the outward trip with the return,
    // changes the record. Checking the tenth value, 28800, and the seventeenth, 72000, fixes both
    // ends of that group.
    auto q = expect_forms<Quote>(
        R"({"id":"00000000-0000-0000-0000-000000000001","number":"D-7","customerId":"00000000-0000-0000-0000-000000000002",
            "establishmentId":"00000000-0000-0000-0000-000000000003","status":"Sent","issuedOn":"2025-02-01",
            "validUntil":"2025-03-01","title":"Sortie ski","tripDate":"2025-02-15","departureTime":28800,
            "arrivalTime":39600,"from":"Lille","to":"Lens","hasReturn":true,"returnDate":"2025-02-16",
            "returnDepartureTime":61200,"returnArrivalTime":72000,"passengers":52,"vehicles":2,
            "vehicleCategoryId":"00000000-0000-0000-0000-000000000004","kilometers":240,"priceExclTax":1850.5,
            "vatRate":10,"notes":"n","segmentIds":["00000000-0000-0000-0000-000000000005","00000000-0000-0000-0000-000000000006"]})",
        R"(["00000000-0000-0000-0000-000000000001","D-7","00000000-0000-0000-0000-000000000002",
            "00000000-0000-0000-0000-000000000003","Sent","2025-02-01","2025-03-01","Sortie ski","2025-02-15",28800,
            39600,"Lille","Lens",true,"2025-02-16",61200,72000,52,2,"00000000-0000-0000-0000-000000000004",240,
            1850.5,10,"n",["00000000-0000-0000-0000-000000000005","00000000-0000-0000-0000-000000000006"]])");
    EXPECT_EQ(q.departureTime, 28800);
    EXPECT_EQ(q.returnArrivalTime, 72000);
    EXPECT_EQ(q.vehicles, 2);
    EXPECT_EQ(q.kilometers, 240.0);
    EXPECT_EQ(q.vatRate, 10.0);
    ASSERT_EQ(q.segmentIds.size(), 2u);
    // The second id is compared to show that the list keeps its order.
    EXPECT_EQ(q.segmentIds[1], uuid("00000000-0000-0000-0000-000000000006"));
    EXPECT_TRUE(decoded<Quote>("{}") == Quote{});
    // kilometers accepts null, but priceExclTax and vatRate do not. A date must be a string: the
    // number 20250215 is refused by type, whatever its digits. The times are i32, so even 28800.0
    // fails. status is free text, which is why "draft" and "Draft" are both read; only the
    // repeated key in the last row is an error.
    const rec2::Case cases[] = {
        {R"({"vatRate":null})", "invalid type: null, expected f64 at line 1 column 15"},
        {R"({"priceExclTax":null})", "invalid type: null, expected f64 at line 1 column 20"},
        {R"({"kilometers":null,"issuedOn":null})", "ok"},
        {R"({"tripDate":"2025-02-30"})", "input is out of range at line 1 column 24"},
        {R"({"tripDate":20250215})", "invalid type: integer `20250215`, expected a formatted date string at line 1 column 20"},
        {R"({"departureTime":28800.0})", "invalid type: floating point `28800.0`, expected i32 at line 1 column 24"},
        {R"({"segmentIds":null})", "invalid type: null, expected a sequence at line 1 column 18"},
        {R"({"segmentIds":["x"]})", "UUID parsing failed: invalid character: found `x` at 1 at line 1 column 18"},
        {R"({"status":"draft","Status":1})", "ok"},
        {R"({"status":"Draft","status":"Draft"})", "duplicate field `status` at line 1 column 26"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of<Quote>(c.body), c.expected) << c.body;
}

TEST(Records2Commerce, SubcontractTotalForms) {
    // The margin is negative here, so a reader that refused or clamped values below zero would
    // fail.
    auto t = expect_forms<SubcontractTotalDto>(
        R"({"subcontractorId":"00000000-0000-0000-0000-000000000001","subcontractor":"Cars Bleus","services":3,
            "amount":420.5,"unpriced":1,"margin":-35.5})",
        R"(["00000000-0000-0000-0000-000000000001","Cars Bleus",3,420.5,1,-35.5])");
    EXPECT_EQ(t.subcontractor, "Cars Bleus");
    EXPECT_EQ(t.unpriced, 1);
    EXPECT_EQ(t.margin, -35.5);
    // amount takes a bare integer such as 1250, but not the same digits in quotes. services goes
    // the other way: it is an i32, so 12.0 is refused although it is whole. The repeated
    // subcontractor key fails at column 36, where the second key closes.
    const rec2::Case cases[] = {
        {R"({"amount":1250})", "ok"},
        {R"({"amount":null})", "invalid type: null, expected f64 at line 1 column 14"},
        {R"({"amount":"1250"})", "invalid type: string \"1250\", expected f64 at line 1 column 16"},
        {R"({"services":12.0})", "invalid type: floating point `12.0`, expected i32 at line 1 column 16"},
        {R"({"subcontractor":"a","subcontractor":"a"})", "duplicate field `subcontractor` at line 1 column 36"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of<SubcontractTotalDto>(c.body), c.expected) << c.body;
}

}  // namespace
