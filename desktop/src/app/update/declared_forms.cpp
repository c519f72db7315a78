// The declared forms of the record screens: fields, collections and writes; and the loads of
// every declared collection.
#include "app/update/declared_forms.hpp"

#include <array>

#include "app/chrome/form_fields.hpp"
#include "app/state/records_state.hpp"
#include "app/tasks/record_tasks.hpp"
#include "app/tasks/screen_tasks.hpp"
#include "app/tasks/workshop_tasks.hpp"
#include "app/update/declared_fields.hpp"
#include "app/update/record_forms.hpp"
#include "text/date_list.hpp"
#include "text/format.hpp"

namespace melvora::app {

namespace ff = form_fields;

namespace {

// Times of day are held as seconds counted from midnight, so 7 * kHour is 25200, which stands for
// 07:00.
constexpr std::int32_t kHour = 3600;

/// The id held by the keyed field `key`, none when blank or unreadable.
std::optional<Uuid> keyed_id(const Form& f, const std::string& key) {
    const std::string& text = f.get(key);
    // Blank and malformed text both end as nullopt, and nothing is reported from here. A caller
    // cannot tell the two apart, so it has to treat either one as no choice made.
    if (text.empty()) return std::nullopt;
    auto id = Uuid::parse(text);
    return id ? std::optional<Uuid>(*id) : std::nullopt;
}

/// The chosen customer, else the first listed one.
std::optional<Uuid> customer_or_first(const App& app, const Form& f) {
    // An id that parses is returned as it stands, without looking it up in app.customers. The
    // fallback is reached when the field is blank or does not parse.
    if (auto id = keyed_id(f, "customer_id")) return id;
    // front() on an empty list would be undefined, hence this test. With no customers loaded the
    // result is nullopt, and the record's customerId is then offered no id at all.
    if (!app.customers.empty()) return app.customers.front().id;
    return std::nullopt;
}

/// A whole number of minutes, not negative: blank gives 10.
template <std::string SegmentForm::*FM, std::int32_t Segment::*RM>
constexpr FormField<Segment, SegmentForm> minutes(std::string_view key, std::string_view caption) {
    using Field = FormField<Segment, SegmentForm>;
    // The two members come in as template parameters, so the lambdas capture nothing and the field
    // can sit in a constexpr table. The first lambda gives the form's text, the second fills it
    // from the record, and the third reads it back. The 10 is what the third hands to the reader
    // as d.fallback.
    return Field{key, caption, Field::Kind::Text, 0, 10, [](const Field&, SegmentForm& f) { return &(f.*FM); },
                 [](const Field& d, const Refill& put, SegmentForm& f, const Segment& s) { put(d.key, f.*FM, std::to_string(s.*RM)); },
                 [](const Field& d, FormReader& in, const SegmentForm& f, Segment& s) {
                     // The number is read into a copy that starts from the stored value. The
                     // record is written after the sign test, so typing -5 over a stored 15
                     // reports the field and leaves 15 in place.
                     std::int32_t v = s.*RM;
                     in.whole(d.key, d.caption, f.*FM, v, d.fallback);
                     // Zero passes this test: 0 minutes is a valid entry and is not the same as a
                     // blank one, which gives 10.
                     if (v < 0) in.unreadable(d.caption, "nombre entier positif attendu");
                     else s.*RM = v;
                 }};
}

// Holds a whole list of dates in one text field. The reader gets no fallback here, unlike in
// minutes, so the meaning of a blank text rests with in.date_list.
template <std::string SegmentForm::*FM, std::vector<Date> Segment::*RM>
constexpr FormField<Segment, SegmentForm> dates(std::string_view key, std::string_view caption) {
    using Field = FormField<Segment, SegmentForm>;
    return Field{key, caption, Field::Kind::Text, 0, 0, [](const Field&, SegmentForm& f) { return &(f.*FM); },
                 [](const Field& d, const Refill& put, SegmentForm& f, const Segment& s) {
                     // This text is what in.date_list later parses, so the two must agree on the
                     // written form. A change to one alone would stop an unedited record from
                     // reading back as it was.
                     put(d.key, f.*FM, text::format_date_list(s.*RM));
                 },
                 [](const Field& d, FormReader& in, const SegmentForm& f, Segment& s) { in.date_list(d.key, d.caption, f.*FM, s.*RM); }};
}

}  // namespace

// Drivers.

std::span<const FormField<Driver, DriverForm>> DriverDecl::fields() {
    // The table must stay static: the span returned below points into it and would dangle if the
    // array were an ordinary local. std::to_array counts the rows, so a new field needs one new
    // row and no size to update. Each row ties a key to one form member and one record member.
    static constexpr auto table = std::to_array<FormField<Driver, DriverForm>>({
        ff::typed<&DriverForm::employee_number, &Driver::employeeNumber>("employee_number"),
        ff::typed<&DriverForm::last_name, &Driver::lastName>("last_name"),
        ff::typed<&DriverForm::first_name, &Driver::firstName>("first_name"),
        ff::text<&DriverForm::phone, &Driver::phone>("phone"),
        ff::text<&DriverForm::email, &Driver::email>("email"),
        ff::text<&DriverForm::licence_number, &Driver::licenceNumber>("licence_number"),
        ff::text<&DriverForm::driver_card_number, &Driver::driverCardNumber>("driver_card_number"),
        ff::text<&DriverForm::notes, &Driver::notes>("notes"),
        ff::date<&DriverForm::hire_date, &Driver::hireDate>("hire_date", "Date d'embauche"),
        ff::date<&DriverForm::licence_expiry, &Driver::licenceExpiry>("licence_expiry", "Fin permis D"),
        ff::date<&DriverForm::fco_expiry, &Driver::fcoExpiry>("fco_expiry", "Fin FIMO / FCO"),
        ff::date<&DriverForm::card_expiry, &Driver::driverCardExpiry>("card_expiry", "Fin carte conducteur"),
        ff::choice<&DriverForm::establishment, &Driver::establishmentId>("establishment"),
        ff::choice<&DriverForm::default_vehicle, &Driver::defaultVehicleId>("default_vehicle"),
        ff::choice<&DriverForm::active, &Driver::active>("active"),
    });
    return table;
}
// form and list hand out references into App, so whatever a caller does through them changes the
// application state directly. There is a single driver form per App, not one per record.
DriverForm& DriverDecl::form(App& app) { return app.driver_form; }
RecordList<Driver>& DriverDecl::list(App& app) { return app.drivers; }
// The last name comes first and one space is always put between the two, even when one of them is
// empty.
std::string DriverDecl::name(const Driver& d) { return d.lastName + " " + d.firstName; }
Driver DriverDecl::fresh(const App&, Date) { return {}; }
DriverForm DriverDecl::blank(const App&) { return {}; }
// Nothing to add: no driver field takes its value from another field or from the working day, so
// the table covers the whole form. The quote and contract versions show what belongs here when
// that is not so.
bool DriverDecl::check(const App&, const DriverForm&, Date, Driver&, FormReader&) { return true; }
// The record is taken by value and moved on into the job, so the job does not depend on the
// caller's copy. App is const here: building the write does not touch the list or the form.
WriteJob DriverDecl::save(const App& app, Driver d, bool existing) { return task_save_driver(app.api, std::move(d), existing); }

// Vehicles.

std::span<const FormField<Vehicle, VehicleForm>> VehicleDecl::fields() {
    // Rows whose text must be parsed as a number or a date carry a caption beside the key; text,
    // option and choice rows need the key alone. In minutes above, the caption is what the reader
    // receives to name the field in a message.
    static constexpr auto table = std::to_array<FormField<Vehicle, VehicleForm>>({
        ff::typed<&VehicleForm::fleet_number, &Vehicle::fleetNumber>("fleet_number"),
        ff::text<&VehicleForm::registration, &Vehicle::registration>("registration"),
        ff::text<&VehicleForm::make, &Vehicle::make>("make"),
        ff::text<&VehicleForm::model, &Vehicle::model>("model"),
        ff::text<&VehicleForm::notes, &Vehicle::notes>("notes"),
        ff::whole<&VehicleForm::seats, &Vehicle::seats>("seats", "Places assises"),
        ff::whole<&VehicleForm::standing, &Vehicle::standing>("standing", "Places debout"),
        ff::whole<&VehicleForm::wheelchair, &Vehicle::wheelchairPlaces>("wheelchair", "Places UFR"),
        ff::number<&VehicleForm::battery_kwh, &Vehicle::batteryKwh>("battery_kwh", "Batterie (kWh)", 1),
        ff::number<&VehicleForm::conso_kwh, &Vehicle::consumptionKwhPerKm>("conso_kwh", "Conso (kWh/km)", 2),
        ff::whole<&VehicleForm::odometer, &Vehicle::odometer>("odometer", "Kilométrage"),
        ff::date<&VehicleForm::first_reg, &Vehicle::firstRegistration>("first_reg", "1re immatriculation"),
        ff::date<&VehicleForm::ct_due, &Vehicle::technicalInspectionDue>("ct_due", "Contrôle technique"),
        ff::date<&VehicleForm::tacho_due, &Vehicle::tachographDue>("tacho_due", "Chronotachygraphe"),
        ff::date<&VehicleForm::insurance_due, &Vehicle::insuranceDue>("insurance_due", "Assurance"),
        ff::option<&VehicleForm::energy, &Vehicle::energy>("energy"),
        ff::option<&VehicleForm::status, &Vehicle::status>("status"),
        ff::choice<&VehicleForm::category, &Vehicle::categoryId>("category"),
    });
    return table;
}
VehicleForm& VehicleDecl::form(App& app) { return app.vehicle_form; }
RecordList<Vehicle>& VehicleDecl::list(App& app) { return app.vehicles; }
// A vehicle is named by its fleet number, not its registration, and declared_record_name shows
// that same text.
std::string VehicleDecl::name(const Vehicle& v) { return v.fleetNumber; }
Vehicle VehicleDecl::fresh(const App&, Date) { return {}; }
VehicleForm VehicleDecl::blank(const App&) { return {}; }
bool VehicleDecl::check(const App&, const VehicleForm&, Date, Vehicle&, FormReader&) { return true; }
WriteJob VehicleDecl::save(const App& app, Vehicle v, bool existing) { return task_save_vehicle(app.api, std::move(v), existing); }

// Customers.

std::span<const FormField<Customer, CustomerForm>> CustomerDecl::fields() {
    static constexpr auto table = std::to_array<FormField<Customer, CustomerForm>>({
        ff::typed<&CustomerForm::code, &Customer::code>("code"),
        ff::typed<&CustomerForm::name, &Customer::name>("name"),
        ff::text<&CustomerForm::contact_name, &Customer::contactName>("contact_name"),
        ff::text<&CustomerForm::phone, &Customer::phone>("phone"),
        ff::text<&CustomerForm::email, &Customer::email>("email"),
        ff::text<&CustomerForm::city, &Customer::city>("city"),
        ff::text<&CustomerForm::siret, &Customer::siret>("siret"),
        ff::text<&CustomerForm::notes, &Customer::notes>("notes"),
    });
    return table;
}
CustomerForm& CustomerDecl::form(App& app) { return app.customer_form; }
RecordList<Customer>& CustomerDecl::list(App& app) { return app.customers; }
// The customer is named by its name and not by its code, unlike a regular service, which goes by
// its code.
std::string CustomerDecl::name(const Customer& c) { return c.name; }
Customer CustomerDecl::fresh(const App&, Date) { return {}; }
CustomerForm CustomerDecl::blank(const App&) { return {}; }
bool CustomerDecl::check(const App&, const CustomerForm&, Date, Customer&, FormReader&) { return true; }
WriteJob CustomerDecl::save(const App& app, Customer c, bool existing) { return task_save_customer(app.api, std::move(c), existing); }

// Subcontractors.

std::span<const FormField<Subcontractor, SubcontractorForm>> SubcontractorDecl::fields() {
    static constexpr auto table = std::to_array<FormField<Subcontractor, SubcontractorForm>>({
        ff::typed<&SubcontractorForm::name, &Subcontractor::name>("name"),
        ff::text<&SubcontractorForm::contact_name, &Subcontractor::contactName>("contact_name"),
        ff::text<&SubcontractorForm::phone, &Subcontractor::phone>("phone"),
        ff::text<&SubcontractorForm::email, &Subcontractor::email>("email"),
        ff::text<&SubcontractorForm::licence, &Subcontractor::transportLicence>("licence"),
        ff::text<&SubcontractorForm::notes, &Subcontractor::notes>("notes"),
        ff::date<&SubcontractorForm::licence_expiry, &Subcontractor::licenceExpiry>("licence_expiry", "Fin licence"),
        ff::date<&SubcontractorForm::insurance_expiry, &Subcontractor::insuranceExpiry>("insurance_expiry", "Fin assurance"),
        ff::choice<&SubcontractorForm::active, &Subcontractor::active>("active"),
    });
    return table;
}
SubcontractorForm& SubcontractorDecl::form(App& app) { return app.subcontractor_form; }
RecordList<Subcontractor>& SubcontractorDecl::list(App& app) { return app.subcontractors; }
std::string SubcontractorDecl::name(const Subcontractor& c) { return c.name; }
Subcontractor SubcontractorDecl::fresh(const App&, Date) { return {}; }
SubcontractorForm SubcontractorDecl::blank(const App&) { return {}; }
bool SubcontractorDecl::check(const App&, const SubcontractorForm&, Date, Subcontractor&, FormReader&) { return true; }
// Brings the loaded statement in line with a subcontractor s. Lines are matched by id and not by
// name, so renaming a subcontractor updates its line in place instead of adding a second one.
void SubcontractorDecl::confirmed(App& app, const Subcontractor& s) {
    // The month's statement has a line for every subcontractor: a new one's, with nothing yet.
    SubcontractingDto* statement = app.get(app.subcontracting_statement);
    // With no statement held there is nothing to bring in line, and none is created here.
    if (!statement) return;
    for (SubcontractTotalDto& line : statement->totals)
        if (line.subcontractorId == s.id) {
            // Only the name is replaced. The figures already on the line belong to the same
            // subcontractor and must survive the rename.
            line.subcontractor = s.name;
            return;
        }
    // Reached when no line carries this id. Apart from the id and the name, the new line keeps the
    // defaults of its type.
    SubcontractTotalDto line;
    line.subcontractorId = s.id;
    line.subcontractor = s.name;
    // The line goes at the end, and the list is not sorted again here.
    statement->totals.push_back(std::move(line));
}
WriteJob SubcontractorDecl::save(const App& app, Subcontractor c, bool existing) {
    return task_save_subcontractor(app.api, std::move(c), existing);
}

// Regular services.

std::span<const FormField<Segment, SegmentForm>> SegmentDecl::fields() {
    // The last argument of the two time rows is the blank value, 07:00 and 08:00.
    // SegmentDecl::fresh sets the same two times, so a change here needs the same change there.
    static constexpr auto table = std::to_array<FormField<Segment, SegmentForm>>({
        ff::typed<&SegmentForm::code, &Segment::code>("code"),
        ff::typed<&SegmentForm::label, &Segment::label>("label"),
        ff::typed<&SegmentForm::dep_loc, &Segment::departureLocation>("dep_loc"),
        ff::typed<&SegmentForm::arr_loc, &Segment::arrivalLocation>("arr_loc"),
        ff::time<&SegmentForm::dep_time, &Segment::departureTime>("dep_time", "Départ (HH:MM)", 7 * kHour),
        ff::time<&SegmentForm::arr_time, &Segment::arrivalTime>("arr_time", "Arrivée (HH:MM)", 8 * kHour),
        minutes<&SegmentForm::min_before, &Segment::minutesBefore>("min_before", "Avant (min)"),
        minutes<&SegmentForm::min_after, &Segment::minutesAfter>("min_after", "Après (min)"),
        ff::whole<&SegmentForm::passengers, &Segment::passengers>("passengers", "Voyageurs"),
        ff::number<&SegmentForm::price, &Segment::pricePerService>("price", "Prix / service (€ HT)", 2),
        dates<&SegmentForm::added_dates, &Segment::addedDates>("added_dates", "Dates ajoutées"),
        dates<&SegmentForm::excluded_dates, &Segment::excludedDates>("excluded_dates", "Dates exclues"),
        ff::text<&SegmentForm::notes, &Segment::notes>("notes"),
        ff::choice<&SegmentForm::activity, &Segment::activity>("activity"),
        ff::choice<&SegmentForm::weekdays, &Segment::weekdays>("weekdays"),
        ff::choice<&SegmentForm::customer, &Segment::customerId>("customer"),
        ff::choice<&SegmentForm::contract, &Segment::contractId>("contract"),
        ff::choice<&SegmentForm::subcontractor, &Segment::subcontractorId>("subcontractor"),
        ff::choice<&SegmentForm::category, &Segment::vehicleCategoryId>("category"),
        ff::choice<&SegmentForm::driver, &Segment::defaultDriverId>("driver"),
        ff::choice<&SegmentForm::vehicle, &Segment::defaultVehicleId>("vehicle"),
        ff::choice<&SegmentForm::collective_ticket, &Segment::requiresCollectiveTicket>("collective_ticket"),
    });
    return table;
}
SegmentForm& SegmentDecl::form(App& app) { return app.segment_form; }
RecordList<Segment>& SegmentDecl::list(App& app) { return app.segments; }
std::string SegmentDecl::name(const Segment& s) { return s.code; }
Segment SegmentDecl::fresh(const App&, Date) {
    Segment s;
    // Same times as the blank values in the table: 25200 for 07:00 and 28800 for 08:00. The other
    // members, minutesBefore and minutesAfter among them, keep the defaults of Segment.
    s.departureTime = 7 * kHour;
    s.arrivalTime = 8 * kHour;
    return s;
}
SegmentForm SegmentDecl::blank(const App&) { return {}; }
bool SegmentDecl::check(const App&, const SegmentDecl::FormType&, Date, Segment&, FormReader&) { return true; }
WriteJob SegmentDecl::save(const App& app, Segment s, bool existing) { return task_save_segment(app.api, std::move(s), existing); }

// Quotes.

namespace {

// These helpers turn a quote's values into the text a keyed form holds. The way back is in
// QuoteDecl::check, under the same keys, so a helper and its line there must change together.
std::string quote_status(const Quote& q) { return q.status; }
std::string quote_customer(const Quote& q) { return id_text(q.customerId); }
std::string quote_category(const Quote& q) { return id_text(q.vehicleCategoryId); }
// The exact text "1" means a return trip. QuoteDecl::check compares with "1", so any other text,
// "0" or "true" included, reads as a one-way trip.
std::string quote_round_trip(const Quote& q) { return q.hasReturn ? "1" : ""; }

/// A date the declaration's `check` reads (its blank depends on the working day or the trip).
template <std::optional<Date> Quote::*RM>
constexpr FormField<Quote, Form> checked_date(std::string_view key, std::string_view caption) {
    using Field = FormField<Quote, Form>;
    // Subscripting the form's map creates a missing entry, so the pointer is valid even for a key
    // not filled yet. The last lambda is empty on purpose: the date reaches the quote through
    // QuoteDecl::check, and a field declared this way without a matching read there would be shown
    // but never stored.
    return Field{key, caption, Field::Kind::Text, 0, 0, [](const Field& d, Form& f) { return &f.fields[std::string(d.key)]; },
                 [](const Field& d, const Refill& put, Form& f, const Quote& q) { put(d.key, f.fields[std::string(d.key)], date_text(q.*RM)); },
                 [](const Field&, FormReader&, const Form&, Quote&) {}};
}

}  // namespace

std::span<const FormField<Quote, Form>> QuoteDecl::fields() {
    // A quote uses the general Form, whose values are found by key, so ff::keyed stands where the
    // other tables name a form member. The two dates and the four choices are read in
    // QuoteDecl::check; the remaining rows need nothing there. The blank values, such as 50
    // passengers, 1 vehicle and 10 for the VAT rate, match those set in QuoteDecl::fresh.
    static constexpr auto table = std::to_array<FormField<Quote, Form>>({
        ff::typed<ff::keyed, &Quote::title>("title"),
        ff::text<ff::keyed, &Quote::notes>("notes"),
        ff::typed<ff::keyed, &Quote::from>("from"),
        ff::typed<ff::keyed, &Quote::to>("to"),
        checked_date<&Quote::tripDate>("trip_date", "Date"),
        checked_date<&Quote::returnDate>("return_date", "Date retour"),
        ff::time<ff::keyed, &Quote::departureTime>("dep_time", "Départ", 8 * kHour),
        ff::time<ff::keyed, &Quote::arrivalTime>("arr_time", "Arrivée", 9 * kHour),
        ff::time<ff::keyed, &Quote::returnDepartureTime>("return_dep", "Départ retour", 17 * kHour),
        ff::time<ff::keyed, &Quote::returnArrivalTime>("return_arr", "Arrivée retour", 18 * kHour),
        ff::number<ff::keyed, &Quote::kilometers>("km", "Km", 0),
        ff::amount<ff::keyed, &Quote::vatRate>("vat", "TVA (%)", 1, 10),
        ff::count<ff::keyed, &Quote::passengers>("passengers", "Voyageurs", 50),
        ff::count<ff::keyed, &Quote::vehicles>("vehicles", "Véhicules", 1),
        ff::amount<ff::keyed, &Quote::priceExclTax>("price_ht", "Prix HT (€)", 2, 0),
        keyed_choice<Quote, quote_status>("status"),
        keyed_choice<Quote, quote_customer>("customer_id"),
        keyed_choice<Quote, quote_category>("category_id"),
        keyed_choice<Quote, quote_round_trip>("round_trip"),
    });
    return table;
}
Form& QuoteDecl::form(App& app) { return app.quote_form; }
RecordList<Quote>& QuoteDecl::list(App& app) { return app.quotes; }
std::string QuoteDecl::name(const Quote& q) { return q.number; }
// The working day serves as both issue date and trip date. The times, counts and VAT rate repeat
// the table's blank values, and "Draft" repeats the one in check, so an untouched new quote and a
// form left blank agree. Change them in both places.
Quote QuoteDecl::fresh(const App&, Date day) {
    Quote q;
    q.status = "Draft";
    q.issuedOn = day;
    q.tripDate = day;
    q.departureTime = 8 * kHour;
    q.arrivalTime = 9 * kHour;
    q.returnDepartureTime = 17 * kHour;
    q.returnArrivalTime = 18 * kHour;
    q.passengers = 50;
    q.vehicles = 1;
    q.vatRate = 10;
    return q;
}
Form QuoteDecl::blank(const App& app) { return new_quote_form(app); }
// Reads what the table cannot, because the values depend on the loaded customers, the working day
// or each other. The order matters: hasReturn and tripDate must be settled before the return date,
// which is decided from both.
bool QuoteDecl::check(const App& app, const Form& f, Date day, Quote& q, FormReader& r) {
    r.choice("status", f.get("status").empty() ? std::string("Draft") : f.get("status"), q.status);
    // A blank customer becomes the first one listed, whereas the category on the next line has no
    // such default and stays without an id.
    r.choice("customer_id", customer_or_first(app, f), q.customerId);
    r.choice("category_id", keyed_id(f, "category_id"), q.vehicleCategoryId);
    r.choice("round_trip", f.get("round_trip") == "1", q.hasReturn);
    r.date("trip_date", "Date", f.get("trip_date"), q.tripDate);
    // The working day fills in only when the field was really read and left no date. Without the
    // reads test, a quote stored with no trip date would gain one while another field was being
    // edited.
    if (r.reads("trip_date") && !q.tripDate) q.tripDate = day;
    // Turning the return on or off reads the return date too (the arm marks it).
    if (!q.hasReturn) {
        // Going one-way drops the return date, but only when the round trip field itself is being
        // read. Otherwise a date already stored stays untouched.
        if (r.reads("round_trip")) q.returnDate.reset();
    } else if (r.reads("return_date")) {
        // A blank return date means the day of the trip, or the working day if the trip has no
        // date. With a trip on the 12th and the field left blank, the quote returns on the 12th.
        const Date trip = q.tripDate.value_or(day);
        // Starts from the stored return date, so that value is kept if the reader leaves ret
        // alone. The plain Date is needed for the read with a fallback, and the result goes back
        // into the optional afterwards.
        Date ret = q.returnDate.value_or(trip);
        r.date("return_date", "Date retour", f.get("return_date"), ret, trip);
        q.returnDate = ret;
    }
    return true;
}
WriteJob QuoteDecl::save(const App& app, Quote q, bool existing) { return task_save_quote(app.api, std::move(q), existing); }

// Contracts.

namespace {

std::string contract_billing(const ServiceContract& c) { return c.billing; }
std::string contract_customer(const ServiceContract& c) { return id_text(c.customerId); }

// The contract's counterpart of checked_date: a blank start means the working day, which a
// constexpr table cannot know. The field therefore fills the form, and its empty last lambda
// leaves the reading to ContractDecl::check.
constexpr FormField<ServiceContract, Form> contract_start() {
    using Field = FormField<ServiceContract, Form>;
    return Field{"starts_on", "Début", Field::Kind::Text, 0, 0, [](const Field& d, Form& f) { return &f.fields[std::string(d.key)]; },
                 [](const Field& d, const Refill& put, Form& f, const ServiceContract& c) {
                     put(d.key, f.fields[std::string(d.key)], date_text(c.startsOn));
                 },
                 [](const Field&, FormReader&, const Form&, ServiceContract&) {}};
}

}  // namespace

std::span<const FormField<ServiceContract, Form>> ContractDecl::fields() {
    // The last argument of the amount and count rows is the value a blank field takes: 0 for the
    // revision, 10 for the VAT rate and 30 for the payment days. The start date, billing and
    // customer are settled in ContractDecl::check.
    static constexpr auto table = std::to_array<FormField<ServiceContract, Form>>({
        ff::typed<ff::keyed, &ServiceContract::number>("number"),
        ff::typed<ff::keyed, &ServiceContract::title>("title"),
        ff::text<ff::keyed, &ServiceContract::notes>("notes"),
        ff::text<ff::keyed, &ServiceContract::commitmentNumber>("commitment_number"),
        contract_start(),
        ff::date<ff::keyed, &ServiceContract::endsOn>("ends_on", "Fin"),
        ff::number<ff::keyed, &ServiceContract::monthlyAmount>("monthly_amount", "Forfait mensuel HT", 2),
        ff::amount<ff::keyed, &ServiceContract::revisionPercent>("revision_percent", "Révision (%)", 1, 0),
        ff::amount<ff::keyed, &ServiceContract::vatRate>("vat_rate", "TVA (%)", 1, 10),
        ff::count<ff::keyed, &ServiceContract::paymentDays>("payment_days", "Délai paiement (j)", 30),
        keyed_choice<ServiceContract, contract_billing>("billing"),
        keyed_choice<ServiceContract, contract_customer>("customer_id"),
    });
    return table;
}
Form& ContractDecl::form(App& app) { return app.contract_form; }
RecordList<ServiceContract>& ContractDecl::list(App& app) { return app.contracts; }
std::string ContractDecl::name(const ServiceContract& c) { return c.number; }
// Unlike a fresh quote, nothing is preset and the working day is ignored. The default billing,
// customer and start date are supplied by check when the form is read.
ServiceContract ContractDecl::fresh(const App&, Date) { return {}; }
Form ContractDecl::blank(const App& app) { return new_contract_form(app); }
bool ContractDecl::check(const App& app, const Form& f, Date day, ServiceContract& c, FormReader& r) {
    // Blank billing falls back to "PerService", the same way a quote's blank status falls back to
    // "Draft".
    r.choice("billing", f.get("billing").empty() ? std::string("PerService") : f.get("billing"), c.billing);
    r.choice("customer_id", customer_or_first(app, f), c.customerId);
    // The test guards the store as well as the read. Without it, value_or(day) would give a start
    // date to a contract that has none, even when this field is not being read.
    if (r.reads("starts_on")) {
        // Two defaults are at work: the stored date is the starting value, while day is what the
        // reader gets for a blank field. Clearing the field of a contract that began on the 3rd
        // thus gives the working day, not the 3rd.
        Date starts = c.startsOn.value_or(day);
        r.date("starts_on", "Début", f.get("starts_on"), starts, day);
        c.startsOn = starts;
    }
    return true;
}
WriteJob ContractDecl::save(const App& app, ServiceContract c, bool existing) {
    return task_save_contract(app.api, std::move(c), existing);
}

// The loads of the collections.

Task DriverDecl::load(const App& app) { return task_load_drivers(app.api); }
Task VehicleDecl::load(const App& app) { return task_load_vehicles(app.api); }
Task CustomerDecl::load(const App& app) { return task_load_customers(app.api); }
Task SubcontractorDecl::load(const App& app) { return task_load_subcontractors(app.api); }
Task SegmentDecl::load(const App& app) { return task_load_segments(app.api); }
Task QuoteDecl::load(const App& app) { return task_load_quotes(app.api); }
Task ContractDecl::load(const App& app) { return task_load_contracts(app.api); }
// From here on, the collections have only their load defined alongside the forms above; they have
// no field table in these declarations.
Task EstablishmentDecl::load(const App& app) { return task_load_establishments(app.api); }
Task VehicleCategoryDecl::load(const App& app) { return task_load_vehicle_categories(app.api); }
// The one load that depends on more than the API: it takes the selected date as it stands at the
// time of the call. Work orders loaded for one date do not follow a later change of selected_date
// by themselves.
Task WorkOrderDecl::load(const App& app) { return app::task_load_workshop(app.api, app.selected_date); }
Task MaintenancePlanDecl::load(const App& app) { return task_load_maintenance_plans(app.api); }
Task PartDecl::load(const App& app) { return task_load_parts(app.api); }

// Finds the display name for a reference written as kind, colon, id. The result is empty when the
// colon is missing, the id does not parse, the kind matches no declared form or the loaded list
// lacks the record. App is only looked at, but D::list takes it by non-const reference, so this
// function must too.
std::string declared_record_name(App& app, std::string_view record) {
    // The first colon splits the text. When it is the last character, substr(colon + 1) is still
    // valid and gives an empty id text.
    const auto colon = record.find(':');
    if (colon == std::string_view::npos) return {};
    const auto id = Uuid::parse(record.substr(colon + 1));
    std::string name;
    if (id)
        (void)with_declared_form(record.substr(0, colon), [&]<class D>() {
            // The search covers the records already in App and starts no load, so a record that
            // exists but has not been loaded gives an empty name.
            if (const auto* r = D::list(app).find(*id)) name = named(D::kind, D::name(*r));
        });
    return name;
}

}  // namespace melvora::app
