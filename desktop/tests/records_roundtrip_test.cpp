// Record forms against the fake server: an unchanged save sends back what was loaded, a reload
// keeps what the user typed, and new forms hold their defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/message/records.hpp"
#include "app/state/records_state.hpp"
#include "app_test_support.hpp"
#include "json/codec.hpp"

namespace melvora::app {
namespace {

using test::Harness;
using testing::Reply;

// The tables below write this id into the JSON of each record, so selecting it, finding it in a
// list and building the request target `<path>/<id>` all have to agree on this one text.
constexpr const char* kId = "0190a1b2-0000-7000-8000-00000000000a";
constexpr const char* kCustomer = "0190a1b2-0000-7000-8000-0000000000c1";

// Dereferences the parse result unchecked, so the argument has to be a well-formed UUID literal
// such as the constants above.
Uuid roundtrip_uuid(const char* s) { return *Uuid::parse(s); }

// Starts each test logged in and with no toasts, so that whatever a test then finds was caused by
// its own messages.
struct RecordsHarness : Harness {
    RecordsHarness() {
        login();
        app.toasts.clear();
    }
    /// Serves `list` at `path` and loads the screen.
    void load(Screen s, const std::string& path, const std::string& list) {
        // The reply is registered before the reload is driven, because the reload is what asks for
        // it. Calling `load` again with the same path serves the new list from then on, which is
        // how the reload test plays a change made elsewhere.
        server.on("GET", path, Reply::json(200, list));
        app.enter_screen(s);
        drive(app.reload_screen());
    }
};

/// The body a record is sent with: the writer's text of the record as loaded.
template <class T>
std::string canonical(const std::string& one) {
    // Decoding and encoding again removes differences that are not data, such as key order or the
    // way a number is written, so the result can be compared with a request body as plain text.
    // Text that does not decode fails the test here and gives an empty string, which avoids
    // reading a missing record.
    auto r = json::decode<T>(one);
    EXPECT_TRUE(r) << one;
    return r ? json::encode(*r) : std::string();
}

// One row per record form. `select` opens the record, `save` sends the form, and `canonical` is
// the instantiation for that row's record type, held as a function so that rows of different types
// fit in one vector.
struct RoundTrip {
    const char* name;
    Screen screen;
    const char* path;
    std::string record;  ///< the loaded record, awkward values included
    std::function<std::string(const std::string&)> canonical;
    Message select;
    Message save;
};

// The order of the rows matters: `form_edits()` describes the same forms by position.
std::vector<RoundTrip> round_trips() {
    const Uuid id = roundtrip_uuid(kId);
    // Many values cannot survive a trip through their field's text. A departure of 30615 s is
    // 08:30:15, so hours and minutes alone would give back 30600; the excluded dates are out of
    // order, while the date list text is sorted; some texts carry outer spaces or a line break.
    // They come back intact only if a field nobody touched is sent from the loaded record. The
    // quote also holds return times although `hasReturn` is false, and those must be kept too.
    return {
        {"driver", Screen::Staff, "/api/drivers",
         R"({"id":")" + std::string(kId) +
             R"(","employeeNumber":" M-7 ","lastName":"ROUX","firstName":"Léa","phone":" 04 71 ","hireDate":"2023-09-01","active":true,"licenceExpiry":"2028-12-31","notes":"  voir RH\n"})",
         canonical<Driver>, SelectDriver{id}, SaveDriver{}},
        {"vehicle", Screen::Fleet, "/api/vehicles",
         R"({"id":")" + std::string(kId) +
             R"(","fleetNumber":"102","seats":59,"energy":"Electric","batteryKwh":352.75,"consumptionKwhPerKm":1.2345,"status":"InService","odometer":2147483000,"insuranceDue":"2026-12-31"})",
         canonical<Vehicle>, SelectVehicle{id}, SaveVehicle{}},
        {"customer", Screen::Customers, "/api/customers",
         R"({"id":")" + std::string(kId) +
             R"(","code":"C1 ","name":"Mairie","address":"1 place","city":" Sorvignac ","siret":"123"})",
         canonical<Customer>, SelectCustomer{id}, SaveCustomer{}},
        {"contract", Screen::Contracts, "/api/contracts",
         R"({"id":")" + std::string(kId) +
             R"(","number":"CT-1","title":"Ramassage","customerId":")" + kCustomer +
             R"(","startsOn":"2026-01-01","billing":"Monthly","monthlyAmount":12345.67,"revisionPercent":2.125,"vatRate":5.5,"paymentDays":45})",
         canonical<ServiceContract>, SelectContract{id}, SaveContract{}},
        {"quote", Screen::Quotes, "/api/quotes",
         R"({"id":")" + std::string(kId) +
             R"(","number":"D-9","status":"Sent","issuedOn":"2026-02-01","title":"Sortie","tripDate":"2026-04-02","departureTime":30615,"arrivalTime":35999,"from":"A","to":"B","hasReturn":false,"returnDate":"2026-04-03","returnDepartureTime":61201,"returnArrivalTime":64859,"passengers":48,"vehicles":2,"kilometers":1234.567,"priceExclTax":98765.4321,"vatRate":10.0,"segmentIds":[]})",
         canonical<Quote>, SelectQuote{id}, SaveQuote{}},
        {"segment", Screen::RegularServices, "/api/segments",
         R"({"id":")" + std::string(kId) +
             R"(","code":"SCO-1","label":"Collège","activity":"School","departureTime":27015,"arrivalTime":29999,"departureLocation":"Gare","arrivalLocation":"Collège","weekdays":"MondayToFriday","excludedDates":["2026-10-19","2026-10-17"],"addedDates":["2026-09-03","2026-09-02"],"passengers":45,"kilometers":18.25,"pricePerService":12.345,"minutesBefore":5,"minutesAfter":15})",
         canonical<Segment>, SelectSegment{id}, SaveSegment{}},
        {"subcontractor", Screen::Subcontracting, "/api/subcontractors",
         R"({"id":")" + std::string(kId) +
             R"(","name":"Cars du Lac","city":"Brenne","transportLicence":" L-1 ","licenceExpiry":"2027-01-31","active":true})",
         canonical<Subcontractor>, SelectSubcontractor{id}, SaveSubcontractor{}},
    };
}

// Opens each record and saves it with no edit between. The request must go to that record's own
// address with a body equal to the loaded record, so a field that is dropped, rounded or trimmed
// on the way fails the row.
TEST(RecordRoundTrip, AnUnchangedSaveSendsTheLoadedRecord) {
    // The vector is a temporary that the loop keeps alive, and its rows are taken by non-const
    // reference so that the messages can be moved out. Each row is used once.
    for (auto& c : round_trips()) {
        SCOPED_TRACE(c.name);
        RecordsHarness h;
        h.load(c.screen, c.path, "[" + c.record + "]");
        const std::string collection = c.path;
        h.server.on("PUT", collection + "/" + kId, Reply::json(200, c.record));
        h.send(std::move(c.select));
        // Marked after the selection, so that `writes` returns just what the save sent.
        const std::size_t from = h.mark();
        h.send(std::move(c.save));
        auto sent = h.writes(from);
        // Fatal on purpose: the next lines read `sent[0]`.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method + " " + sent[0].target, "PUT " + collection + "/" + kId);
        EXPECT_EQ(sent[0].body, c.canonical(c.record));
    }
}

/// Per record form of `round_trips()`, in its order: an edit of field `key`, the selection of a
/// record, and the form's edits.
struct FormEdits {
    // Builds the form's own message type for a typed text, which lets one test body drive forms
    // whose messages are unrelated types.
    std::function<Message(const char* key, const char* text)> edit;
    // Keys of two different fields of the form. `a` is typed before the save and `b` while its
    // answer is pending, so they must differ for the test to tell the two edits apart.
    const char* a;
    const char* b;
    std::function<Message(const Uuid&)> select;
    // Returns a reference into the `App` passed in. The lambdas below therefore spell out their
    // return type: with a deduced one they would return a copy, and the reference handed on would
    // dangle.
    std::function<const EditedFields&(const App&)> edited;
};

// A new record form needs a row here and in `round_trips()`, at the same position. The test
// compares the two sizes, which catches a missing row but not two rows swapped.
std::vector<FormEdits> form_edits() {
    return {
        {[](const char* k, const char* t) { return Message{DriverFieldChanged{k, t}}; }, "notes", "phone",
         [](const Uuid& id) { return Message{SelectDriver{id}}; }, [](const App& a) -> const EditedFields& { return a.driver_form.edited; }},
        {[](const char* k, const char* t) { return Message{VehicleFieldChanged{k, t}}; }, "notes", "registration",
         [](const Uuid& id) { return Message{SelectVehicle{id}}; }, [](const App& a) -> const EditedFields& { return a.vehicle_form.edited; }},
        {[](const char* k, const char* t) { return Message{CustomerFieldChanged{k, t}}; }, "notes", "phone",
         [](const Uuid& id) { return Message{SelectCustomer{id}}; }, [](const App& a) -> const EditedFields& { return a.customer_form.edited; }},
        {[](const char* k, const char* t) { return Message{ContractFieldChanged{k, t}}; }, "notes", "title",
         [](const Uuid& id) { return Message{SelectContract{id}}; }, [](const App& a) -> const EditedFields& { return a.contract_form.edited; }},
        {[](const char* k, const char* t) { return Message{QuoteFieldChanged{k, t}}; }, "notes", "title",
         [](const Uuid& id) { return Message{SelectQuote{id}}; }, [](const App& a) -> const EditedFields& { return a.quote_form.edited; }},
        {[](const char* k, const char* t) { return Message{SegmentFieldChanged{k, t}}; }, "notes", "label",
         [](const Uuid& id) { return Message{SelectSegment{id}}; }, [](const App& a) -> const EditedFields& { return a.segment_form.edited; }},
        {[](const char* k, const char* t) { return Message{SubcontractorFieldChanged{k, t}}; }, "name", "phone",
         [](const Uuid& id) { return Message{SelectSubcontractor{id}}; },
         [](const App& a) -> const EditedFields& { return a.subcontractor_form.edited; }},
    };
}

// Edit A, save with the reply held, edit B, then the answer: an acceptance settles A only, a
// refusal neither. A record selected before the answer and edited there keeps its edit.
TEST(RecordForms, ASaveSettlesWhatItSentOnTheRecordItWasSentFor) {
    const auto trips = round_trips();
    const auto forms = form_edits();
    ASSERT_EQ(trips.size(), forms.size());
    constexpr const char* kOther = "0190a1b2-0000-7000-8000-00000000000b";
    // Seven forms, two answers and two positions of the user give 28 runs, each with its own
    // harness so that no edit or pending save leaks into the next.
    for (std::size_t i = 0; i < trips.size(); ++i)
        for (const bool accepted : {true, false})
            for (const bool moved_on : {false, true}) {
                const RoundTrip& c = trips[i];
                const FormEdits& f = forms[i];
                SCOPED_TRACE(std::string(c.name) + (accepted ? ", accepted" : ", refused") + (moved_on ? ", moved on" : ""));
                RecordsHarness h;
                std::string other = c.record;
                // Replaces the first occurrence of the id, which is the record's own `id` at the
                // start of the text. The second record thus differs from the first in nothing but
                // its id, and any difference between the forms comes from the edits.
                other.replace(other.find(kId), std::string(kId).size(), kOther);
                h.load(c.screen, c.path, "[" + c.record + "," + other + "]");
                h.server.on("PUT", std::string(c.path) + "/" + kId,
                            accepted ? Reply::json(200, c.record) : Reply::json(409, R"({"detail":"Refusé"})"));
                h.send(f.select(roundtrip_uuid(kId)));
                h.send(f.edit(f.a, "A"));
                // `update` returns the save's task without running it to its end. Until `held` is
                // driven below, the answer has not reached the app, and that gap is where the next
                // edits are made. The message is copied because the row serves four runs.
                Task held = h.app.update(Message(c.save));
                h.send(f.edit(f.b, "B"));
                if (moved_on) {
                    h.send(f.select(roundtrip_uuid(kOther)));
                    // Field `a` is edited again, on the other record. This is the case where an
                    // answer matched by field name alone would wrongly settle an edit of a record
                    // that was not saved.
                    h.send(f.edit(f.a, "C"));
                }
                // The answer arrives here, after all the edits.
                h.drive(std::move(held));
                // The form now shows the other record, so the answer must not touch it whether it
                // accepts or refuses: `a` stays edited by "C", and `b` is not edited because "B"
                // was typed on the first record.
                if (moved_on) {
                    EXPECT_TRUE(f.edited(h.app).edited(f.a));
                    EXPECT_FALSE(f.edited(h.app).edited(f.b));
                } else {
                    // Still on the saved record, `a` was part of the save: accepted, it is no
                    // longer an edit; refused, it still is. `b` was typed after the save started,
                    // so it remains an edit in both cases.
                    EXPECT_EQ(f.edited(h.app).edited(f.a), !accepted);
                    EXPECT_TRUE(f.edited(h.app).edited(f.b));
                }
            }
}

// Fills the lists directly and selects from them, so the texts checked come from the records
// alone, with no server reply involved.
TEST(RecordForms, NumbersShowInTheirFieldsFormatAndAsLoaded) {
    RecordsHarness h;
    Vehicle v;
    v.id = roundtrip_uuid(kId);
    v.batteryKwh = 350;
    v.consumptionKwhPerKm = 1.2;
    ServiceContract c;
    // One id can serve all three records because each is looked up in the list of its own type.
    c.id = v.id;
    c.monthlyAmount = 12345.67;
    c.vatRate = 10;
    c.revisionPercent = 2.125;
    Quote q;
    q.id = v.id;
    q.kilometers = 1234.567;
    q.vatRate = 10;
    q.priceExclTax = 98765.4321;
    h.app.vehicles = {v};
    h.app.contracts = {c};
    h.app.quotes = {q};
    h.send(SelectVehicle{v.id});
    h.send(SelectContract{c.id});
    h.send(SelectQuote{q.id});
    // The field's format sets a minimum of decimals, not a limit: 350 becomes "350.0" and 1.2
    // becomes "1.20", while 2.125 and 98765.4321 keep all their digits. Cutting them would show
    // the user a value that differs from the stored one.
    EXPECT_EQ(h.app.vehicle_form.battery_kwh, "350.0");
    EXPECT_EQ(h.app.vehicle_form.conso_kwh, "1.20");
    EXPECT_EQ(h.app.contract_form.get("monthly_amount"), "12345.67");
    EXPECT_EQ(h.app.contract_form.get("vat_rate"), "10.0");
    EXPECT_EQ(h.app.contract_form.get("revision_percent"), "2.125");
    EXPECT_EQ(h.app.quote_form.get("km"), "1234.567");
    EXPECT_EQ(h.app.quote_form.get("vat"), "10.0");
    EXPECT_EQ(h.app.quote_form.get("price_ht"), "98765.4321");
}

// City is typed and name is left alone, then a list arrives in which both have changed. The typed
// city has to win and the untouched name has to follow the server, which requires edits to be
// tracked per field and not for the form as a whole.
TEST(RecordForms, AReloadKeepsAnEditedFieldAndRefreshesTheOthers) {
    RecordsHarness h;
    const std::string first = R"([{"id":")" + std::string(kId) + R"(","code":"C1","name":"Mairie","city":"Brenne"}])";
    const std::string second =
        R"([{"id":")" + std::string(kId) + R"(","code":"C1","name":"Mairie de Brenne","city":"Sorvignac"}])";
    h.load(Screen::Customers, "/api/customers", first);
    h.send(SelectCustomer{roundtrip_uuid(kId)});
    h.send(CustomerFieldChanged{"city", "Lurs"});
    h.load(Screen::Customers, "/api/customers", second);  // another client saved
    EXPECT_EQ(h.app.customer_form.city, "Lurs");
    EXPECT_EQ(h.app.customer_form.name, "Mairie de Brenne");

    // The save sends the typed city and the reloaded name; after it the form is whole again.
    h.server.on("PUT", std::string("/api/customers/") + kId, Reply::json(200, "{}"));
    const std::size_t from = h.mark();
    h.send(SaveCustomer{});
    auto sent = h.writes(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].body.find(R"("name":"Mairie de Brenne")"), std::string::npos) << sent[0].body;
    EXPECT_NE(sent[0].body.find(R"("city":"Lurs")"), std::string::npos) << sent[0].body;
    // Once the save is accepted the city is no longer an edit, so the following reload may
    // overwrite it. The fake server does not store the PUT and serves the second list again, hence
    // "Sorvignac" and not "Lurs".
    EXPECT_FALSE(h.app.customer_form.edited.any());
    EXPECT_EQ(h.app.customer_form.city, "Sorvignac");  // the screen's reload served the second list

    // Pressing the open record again keeps what was typed.
    h.send(CustomerFieldChanged{"name", "brouillon"});
    h.send(SelectCustomer{roundtrip_uuid(kId)});
    EXPECT_EQ(h.app.customer_form.name, "brouillon");
}

TEST(RecordForms, StartUpNewAndAfterDeleteFormsAreTheDefaultForm) {
    RecordsHarness h;
    // One customer is listed so that a new form has one to preselect; the `customer_id` check
    // below depends on it.
    h.app.customers = {Customer{roundtrip_uuid(kCustomer), "C1", "Mairie", {}, {}, {}, {}, {}, {}, {}, {}}};
    // Copies, taken before any message is sent, since the forms in `app` are replaced by the
    // selections that follow.
    const Form startup_contract = h.app.contract_form;
    const Form startup_quote = h.app.quote_form;
    // A selection without an id opens the form for a new record.
    h.send(SelectContract{});
    const Form fresh_contract = h.app.contract_form;
    h.send(SelectQuote{});
    const Form fresh_quote = h.app.quote_form;
    EXPECT_EQ(fresh_contract.get("vat_rate"), "10.0");
    EXPECT_EQ(fresh_contract.get("billing"), "PerService");
    EXPECT_EQ(fresh_contract.get("payment_days"), "30");
    // Form dates are day/month/year: this is 5 March 2026, which the next test expects in the
    // request as 2026-03-05.
    EXPECT_EQ(fresh_contract.get("starts_on"), "05/03/2026");
    EXPECT_EQ(fresh_contract.get("customer_id"), kCustomer);
    EXPECT_EQ(fresh_quote.get("vat"), "10");
    EXPECT_EQ(fresh_quote.get("return_dep"), "17:00");
    // The start-up forms differ only by the customer, unknown before the lists load.
    auto without_customer = [](Form f) {
        f.fields.erase("customer_id");
        return f.fields;
    };
    EXPECT_EQ(without_customer(startup_contract), without_customer(fresh_contract));
    EXPECT_EQ(without_customer(startup_quote), without_customer(fresh_quote));

    // Each form open on its record, which shows otherwise; deleted, it is the default form again.
    ServiceContract contract;
    contract.id = roundtrip_uuid(kId);
    contract.title = "Ramassage scolaire";
    contract.billing = "Monthly";
    contract.vatRate = 5.5;
    contract.paymentDays = 45;
    contract.startsOn = Date{2025, 9, 1};
    Quote quote;
    quote.id = roundtrip_uuid(kId);
    quote.title = "Sortie au musée";
    quote.status = "Sent";
    quote.departureTime = 7 * 3600;
    h.app.contracts = {contract};
    h.app.quotes = {quote};
    h.send(SelectContract{roundtrip_uuid(kId)});
    h.send(SelectQuote{roundtrip_uuid(kId)});
    // Fatal checks that both records are really open and differ from the default form. Without
    // them, the final comparisons could pass even if the selections had done nothing.
    ASSERT_EQ(h.app.contract_form.editing_id, std::optional<Uuid>(roundtrip_uuid(kId)));
    ASSERT_EQ(h.app.quote_form.editing_id, std::optional<Uuid>(roundtrip_uuid(kId)));
    ASSERT_NE(h.app.contract_form.fields, fresh_contract.fields);
    ASSERT_NE(h.app.quote_form.fields, fresh_quote.fields);
    h.server.on("DELETE", std::string("/api/contracts/") + kId, Reply::json(200, "{}"));
    h.server.on("DELETE", std::string("/api/quotes/") + kId, Reply::json(200, "{}"));
    h.send(DeleteContract{roundtrip_uuid(kId)});
    h.send(DeleteQuote{roundtrip_uuid(kId)});
    EXPECT_FALSE(h.app.contract_form.editing_id);
    EXPECT_FALSE(h.app.quote_form.editing_id);
    // Compares every field with the fresh form, this time with the customer included, because the
    // customer list was already filled when the fresh form was made.
    EXPECT_EQ(h.app.contract_form.fields, fresh_contract.fields);
    EXPECT_EQ(h.app.quote_form.fields, fresh_quote.fields);
}

// Saves forms that hold no record, each reached in another way, and looks in the POST body for the
// defaults.
TEST(RecordForms, SavesOfNewRecordsTakeTheDefaultsForBlankFields) {
    struct Case {
        const char* name;
        // Brings a fresh harness to the state to be saved. Writes made here come before the mark,
        // so a delete sent by `fill` is not counted as part of the save.
        std::function<void(RecordsHarness&)> fill;
        Message save;
        const char* path;
        // Fragments that must each occur in the body; the other fields are left unchecked.
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"start-up quote, blank vehicles and times, one way",
         [](RecordsHarness& h) {
             // Set in the map directly, so the form is still the one from start-up. Blank vehicles
             // must be sent as 1, and blank times as 28800 and 32400 s, which are 08:00 and 09:00.
             h.app.quote_form.fields["vehicles"] = " ";
             h.app.quote_form.fields["dep_time"] = "";
             h.app.quote_form.fields["arr_time"] = "";
         },
         SaveQuote{}, "/api/quotes",
         {R"("vatRate":10.0)", R"("issuedOn":"2026-03-05")", std::string(R"("customerId":")") + kCustomer + "\"",
          R"("vehicles":1)", R"("departureTime":28800)", R"("arrivalTime":32400)", R"("returnDate":null)",
          R"("tripDate":"2026-03-05")", R"("passengers":50)"}},
        {"new contract",
         [](RecordsHarness& h) { h.send(SelectContract{}); },
         SaveContract{}, "/api/contracts",
         {R"("startsOn":"2026-03-05")", std::string(R"("customerId":")") + kCustomer + "\"", R"("billing":"PerService")",
          R"("vatRate":10.0)", R"("paymentDays":30)"}},
        {"contract after a delete",
         [](RecordsHarness& h) {
             // The deleted contract is in no list and was not open; the form must still hold its
             // defaults afterwards.
             h.server.on("DELETE", std::string("/api/contracts/") + kId, Reply::json(200, "{}"));
             h.send(DeleteContract{roundtrip_uuid(kId)});
         },
         SaveContract{}, "/api/contracts",
         {R"("billing":"PerService")", R"("vatRate":10.0)", R"("paymentDays":30)", R"("startsOn":"2026-03-05")"}},
        {"contract with blank numbers",
         [](RecordsHarness& h) {
             h.send(SelectContract{});
             // A no-break space counts as blank like an ordinary one: the rate falls back to 10.0,
             // and notes made of nothing but such spaces are sent as null.
             h.send(ContractFieldChanged{"vat_rate", "\u00a0"});
             h.send(ContractFieldChanged{"payment_days", ""});
             h.send(ContractFieldChanged{"notes", "\u00a0 "});
         },
         SaveContract{}, "/api/contracts", {R"("vatRate":10.0)", R"("paymentDays":30)", R"("notes":null)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordsHarness h;
        // Filled before `fill` runs, because a newly opened form takes its customer from this
        // list. The start-up quote was made earlier, without a customer, and its save must send
        // this one all the same.
        h.app.customers = {Customer{roundtrip_uuid(kCustomer), "C1", "Mairie", {}, {}, {}, {}, {}, {}, {}, {}}};
        h.server.on("POST", c.path, Reply::json(200, "{}"));
        c.fill(h);
        const std::size_t from = h.mark();
        h.send(Message(c.save));
        auto sent = h.writes(from);
        ASSERT_EQ(sent.size(), 1u);
        for (const auto& e : c.expected) EXPECT_NE(sent[0].body.find(e), std::string::npos) << e << "\n" << sent[0].body;
    }
}

// Text that cannot be read must stop the save, name the field and the format expected, and stay in
// the form for the user to correct.
TEST(RecordForms, UnreadableTextWarnsNamingTheFieldAndKeepsIt) {
    struct Case {
        const char* kind;
        Message edit;
        Message save;
        // The part of the message that varies; the common beginning is added where it is checked.
        const char* toast;
        std::function<std::string(const App&)> kept;
        const char* typed;
    };
    // Each text is close to a readable one. A single comma is a decimal separator, but "12,5,0"
    // has two; one bad entry refuses a whole date list; and "trente" is not blank, so the default
    // of 30 days must not replace it.
    const std::vector<Case> cases = {
        {"number", VehicleFieldChanged{"seats", "cinquante"}, SaveVehicle{},
         "« Places assises » (nombre entier attendu)", [](const App& a) { return a.vehicle_form.seats; }, "cinquante"},
        {"decimal with comma", ContractFieldChanged{"monthly_amount", "12,5,0"}, SaveContract{},
         "« Forfait mensuel HT » (nombre attendu)", [](const App& a) { return a.contract_form.get("monthly_amount"); },
         "12,5,0"},
        {"duration", SegmentFieldChanged{"min_before", "10 min"}, SaveSegment{}, "« Avant (min) » (nombre entier attendu)",
         [](const App& a) { return a.segment_form.min_before; }, "10 min"},
        {"date", DriverFieldChanged{"licence_expiry", "31.12.2028"}, SaveDriver{},
         "« Fin permis D » (date JJ/MM/AAAA attendue)", [](const App& a) { return a.driver_form.licence_expiry; },
         "31.12.2028"},
        {"time", QuoteFieldChanged{"dep_time", "huit heures"}, SaveQuote{}, "« Départ » (heure HH:MM attendue)",
         [](const App& a) { return a.quote_form.get("dep_time"); }, "huit heures"},
        {"list of dates", SegmentFieldChanged{"added_dates", "02/09/2026, lundi"}, SaveSegment{},
         "« Dates ajoutées » (liste de dates JJ/MM/AAAA attendue)", [](const App& a) { return a.segment_form.added_dates; },
         "02/09/2026, lundi"},
        {"letters where a default would apply", ContractFieldChanged{"payment_days", "trente"}, SaveContract{},
         "« Délai paiement (j) » (nombre entier attendu)", [](const App& a) { return a.contract_form.get("payment_days"); },
         "trente"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        RecordsHarness h;
        h.send(Message(c.edit));
        const std::size_t from = h.mark();
        h.send(Message(c.save));
        EXPECT_TRUE(test::refused_with_warning(h, from, std::string("Valeur illisible, fiche non enregistrée : ") + c.toast));
        EXPECT_EQ(c.kept(h.app), c.typed);
        // A refused save must leave no resource marked as being written. All five are checked in
        // each case, not just the one edited.
        for (const char* resource : {"vehicles", "contracts", "segments", "drivers", "quotes"})
            EXPECT_FALSE(h.app.writing(resource)) << resource;
    }
}

}  // namespace
}  // namespace melvora::app
