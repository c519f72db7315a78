// Business records: drivers, vehicles, customers, subcontractors, segments, contracts, quotes,
// invoices.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "app/chrome/form_fields.hpp"
#include "app/runtime/focus.hpp"
#include "app/state/app.hpp"
#include "app/state/records_state.hpp"
#include "app/message/records.hpp"
#include "app/tasks/record_tasks.hpp"
#include "app/tasks/settings_tasks.hpp"
#include "app/update/form_text.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/overloaded.hpp"
#include "app/update/record_writes.hpp"
#include "app/update/selection.hpp"
#include "app/update/record_forms.hpp"
#include "api/endpoints/paths.hpp"
#include "text/date_list.hpp"
#include "text/format.hpp"
#include "util/dates.hpp"

namespace melvora::app {

namespace {

// Gives the id of the first listed customer as text, or an empty string when no customer is
// loaded, so front() is not reached on an empty list. The quote and contract forms keep ids as
// text in their field map, and form_id parses them back on save.
std::string customer_choice(const App& app) {
    return app.customers.empty() ? std::string() : app.customers.front().id.to_string();
}

}  // namespace

// Builds a blank quote around the working day: one formatted date fills both trip_date and
// return_date, so the return starts on the day of departure. The values are text, as if typed,
// because save_quote and estimate_quote parse them. fill_quote_form and reset_quote_form use the
// same defaults, so a change here shows there too.
Form new_quote_form(const App& app) {
    Form f;
    const std::string day = text::format_date_dmy(app.selected_date);
    f.fields = {{"status", "Draft"},   {"trip_date", day},   {"return_date", day}, {"dep_time", "08:00"},
                {"arr_time", "09:30"}, {"return_dep", "17:00"}, {"return_arr", "18:30"}, {"vat", "10"},
                {"passengers", "50"},  {"vehicles", "1"}};
    // With no customer loaded the key is left out of the map. form_id treats a missing key and an
    // empty value alike, so later readers need no special case.
    if (!app.customers.empty()) f.fields["customer_id"] = customer_choice(app);
    return f;
}

// Builds a blank contract that starts on the working day. "PerService", 10.0 and 30 are also the
// values save_contract falls back to when these fields are blank; keep the two places in step, or
// clearing a field would save something other than what a new form shows.
Form new_contract_form(const App& app) {
    Form f;
    f.fields = {{"starts_on", text::format_date_dmy(app.selected_date)},
                {"billing", "PerService"},
                {"vat_rate", "10.0"},
                {"payment_days", "30"}};
    if (!app.customers.empty()) f.fields["customer_id"] = customer_choice(app);
    return f;
}

namespace {


// Keeps "no value" apart from zero on screen: nullopt gives an empty field, while 0 gives "0".
std::string whole_text(const std::optional<std::int32_t>& n) { return n ? std::to_string(*n) : std::string(); }

// Drivers.

void fill_driver_form(App& app, const std::optional<Uuid>& id, FillMode mode = FillMode::Whole) {
    // find_record looks the id up in the loaded list, and fill_form applies the result in the
    // given mode, with DriverForm{} as the blank form. The lambda copies one record through put,
    // which gets the field's key so that a KeepEdits refill can leave edited fields alone. The
    // keys must match those in driver_field and save_driver, since the edit marks are kept under
    // them.
    fill_form(app.driver_form, find_record(app.drivers, id), mode, DriverForm{},
              [](Refill put, DriverForm& f, const Driver& d) {
                  put("employee_number", f.employee_number, d.employeeNumber);
                  put("last_name", f.last_name, d.lastName);
                  put("first_name", f.first_name, d.firstName);
                  put("phone", f.phone, d.phone.value_or(""));
                  put("email", f.email, d.email.value_or(""));
                  put("hire_date", f.hire_date, date_text(d.hireDate));
                  put("licence_number", f.licence_number, d.licenceNumber.value_or(""));
                  put("driver_card_number", f.driver_card_number, d.driverCardNumber.value_or(""));
                  put("licence_expiry", f.licence_expiry, date_text(d.licenceExpiry));
                  put("fco_expiry", f.fco_expiry, date_text(d.fcoExpiry));
                  put("card_expiry", f.card_expiry, date_text(d.driverCardExpiry));
                  put("notes", f.notes, d.notes.value_or(""));
                  put("establishment", f.establishment, d.establishmentId);
                  put("default_vehicle", f.default_vehicle, d.defaultVehicleId);
                  put("active", f.active, d.active);
                  // Set directly and not through put, because it is no field the user edits.
                  // save_driver uses it to find the record to start from and to tell an update
                  // from a create.
                  f.editing_id = d.id;
              });
    // A KeepEdits fill comes from store_list when a list has loaded. It skips this call, so a
    // reload refreshes the text without opening the form.
    if (mode == FillMode::Whole) app.open_form("drivers");
}

// Maps the key of a DriverFieldChanged message to the text member it edits. An unknown key gives
// nullptr, and the caller then neither writes nor marks anything. The establishment, default
// vehicle and active flag are not here because they are not text: their own messages go through
// choose.
std::string* driver_field(DriverForm& f, std::string_view key) {
    if (key == "employee_number") return &f.employee_number;
    if (key == "last_name") return &f.last_name;
    if (key == "first_name") return &f.first_name;
    if (key == "phone") return &f.phone;
    if (key == "email") return &f.email;
    if (key == "hire_date") return &f.hire_date;
    if (key == "licence_number") return &f.licence_number;
    if (key == "driver_card_number") return &f.driver_card_number;
    if (key == "licence_expiry") return &f.licence_expiry;
    if (key == "fco_expiry") return &f.fco_expiry;
    if (key == "card_expiry") return &f.card_expiry;
    if (key == "notes") return &f.notes;
    return nullptr;
}

// Turns the driver form into a record and starts its write. The order matters: check that a save
// may start, copy the loaded record, lay the form's values over it, refuse unreadable input, then
// move the record into the task. The other save functions follow the same plan.
Task save_driver(App& app, const SaveDriver& x) {
    if (save_blocked(app, x.op())) return Task::none();
    const DriverForm& f = app.driver_form;
    Driver d;
    const Driver* base = find_record(app.drivers, f.editing_id);
    // Starting from the loaded record keeps whatever the form has no field for. With a blank
    // Driver instead, an update would send those members empty.
    if (base) d = *base;
    // An open record keeps its id, even if the reloaded list no longer holds it; a new one gets a
    // fresh id here, before the write.
    d.id = f.editing_id ? *f.editing_id : app.services.new_uuid();
    // The reader takes the edit marks and whether there is a loaded record underneath, and decides
    // field by field whether the form's text is to be read. The key given with each call must
    // therefore be the one under which the field is marked.
    FormReader r(f.edited, base != nullptr);
    // typed is used for members that are plain strings, text for those that are optional in the
    // record.
    r.typed("employee_number", f.employee_number, d.employeeNumber);
    r.typed("last_name", f.last_name, d.lastName);
    r.typed("first_name", f.first_name, d.firstName);
    r.text("phone", f.phone, d.phone);
    r.text("email", f.email, d.email);
    r.text("licence_number", f.licence_number, d.licenceNumber);
    r.text("driver_card_number", f.driver_card_number, d.driverCardNumber);
    r.text("notes", f.notes, d.notes);
    // The caption beside the key is the French field name shown to the user when the text can't be
    // read as a date.
    r.date("hire_date", "Date d'embauche", f.hire_date, d.hireDate);
    r.date("licence_expiry", "Fin permis D", f.licence_expiry, d.licenceExpiry);
    r.date("fco_expiry", "Fin FIMO / FCO", f.fco_expiry, d.fcoExpiry);
    r.date("card_expiry", "Fin carte conducteur", f.card_expiry, d.driverCardExpiry);
    // Stops the save once the fields that need parsing have been read, so a bad date ends here and
    // no write starts. The local record is dropped, and the form keeps what was typed.
    if (r.refuse(app)) return Task::none();
    // Picks and flags already hold typed values, so they can't be unreadable and may follow the
    // refusal check.
    r.choice("establishment", f.establishment, d.establishmentId);
    r.choice("default_vehicle", f.default_vehicle, d.defaultVehicleId);
    r.choice("active", f.active, d.active);
    // Named before the record moves into the task.
    std::string what = named("Conducteur", d.lastName + " " + d.firstName);
    // The last argument of the task says whether this is an update: it is true when the form
    // already had an id, whether or not the record was found in the list.
    return start_save(app, x.op(), "drivers", std::move(what), task_save_driver(app.api, std::move(d), f.editing_id.has_value()));
}

// Vehicles.

void fill_vehicle_form(App& app, const std::optional<Uuid>& id, FillMode mode = FillMode::Whole) {
    // Works as in fill_driver_form. Whole numbers go through whole_text, so seats that are not
    // recorded show as an empty field and not as 0.
    fill_form(app.vehicle_form, find_record(app.vehicles, id), mode, VehicleForm{},
              [](Refill put, VehicleForm& f, const Vehicle& v) {
                  put("fleet_number", f.fleet_number, v.fleetNumber);
                  put("registration", f.registration, v.registration.value_or(""));
                  put("make", f.make, v.make.value_or(""));
                  put("model", f.model, v.model.value_or(""));
                  put("seats", f.seats, whole_text(v.seats));
                  put("standing", f.standing, whole_text(v.standing));
                  put("wheelchair", f.wheelchair, whole_text(v.wheelchairPlaces));
                  put("battery_kwh", f.battery_kwh, decimal_text(v.batteryKwh, 1));
                  put("conso_kwh", f.conso_kwh, decimal_text(v.consumptionKwhPerKm, 2));
                  put("first_reg", f.first_reg, date_text(v.firstRegistration));
                  put("odometer", f.odometer, whole_text(v.odometer));
                  put("ct_due", f.ct_due, date_text(v.technicalInspectionDue));
                  put("tacho_due", f.tacho_due, date_text(v.tachographDue));
                  put("insurance_due", f.insurance_due, date_text(v.insuranceDue));
                  put("notes", f.notes, v.notes.value_or(""));
                  // An empty energy or status in the record is not put, so the form keeps the
                  // value it held before the refill and the pick list is not set to an empty
                  // choice.
                  if (!v.energy.empty()) put("energy", f.energy, v.energy);
                  if (!v.status.empty()) put("status", f.status, v.status);
                  put("category", f.category, v.categoryId);
                  f.editing_id = v.id;
              });
    if (mode == FillMode::Whole) app.open_form("vehicles");
}

// Covers the text fields of the vehicle form, numbers and dates included, since these stay text
// until save_vehicle parses them. Energy, status and category are set by their own messages. A new
// text field needs an entry here, in the fill and in the save, under one key.
std::string* vehicle_field(VehicleForm& f, std::string_view key) {
    if (key == "fleet_number") return &f.fleet_number;
    if (key == "registration") return &f.registration;
    if (key == "make") return &f.make;
    if (key == "model") return &f.model;
    if (key == "seats") return &f.seats;
    if (key == "standing") return &f.standing;
    if (key == "wheelchair") return &f.wheelchair;
    if (key == "battery_kwh") return &f.battery_kwh;
    if (key == "conso_kwh") return &f.conso_kwh;
    if (key == "first_reg") return &f.first_reg;
    if (key == "odometer") return &f.odometer;
    if (key == "ct_due") return &f.ct_due;
    if (key == "tacho_due") return &f.tacho_due;
    if (key == "insurance_due") return &f.insurance_due;
    if (key == "notes") return &f.notes;
    return nullptr;
}

// Same steps as save_driver, with numbers to parse as well. Text is copied first, then numbers and
// dates are read with a caption each, and the picks are applied once nothing has been refused.
Task save_vehicle(App& app, const SaveVehicle& x) {
    if (save_blocked(app, x.op())) return Task::none();
    const VehicleForm& f = app.vehicle_form;
    Vehicle v;
    const Vehicle* base = find_record(app.vehicles, f.editing_id);
    if (base) v = *base;
    v.id = f.editing_id ? *f.editing_id : app.services.new_uuid();
    FormReader r(f.edited, base != nullptr);
    r.typed("fleet_number", f.fleet_number, v.fleetNumber);
    r.text("registration", f.registration, v.registration);
    r.text("make", f.make, v.make);
    r.text("model", f.model, v.model);
    r.text("notes", f.notes, v.notes);
    // Seats, standing places, wheelchair places and odometer are optional whole numbers, so they
    // are read without a fallback value, unlike the passenger and vehicle counts of a quote.
    r.whole("seats", "Places assises", f.seats, v.seats);
    r.whole("standing", "Places debout", f.standing, v.standing);
    r.whole("wheelchair", "Places UFR", f.wheelchair, v.wheelchairPlaces);
    r.number("battery_kwh", "Batterie (kWh)", f.battery_kwh, v.batteryKwh);
    r.number("conso_kwh", "Conso (kWh/km)", f.conso_kwh, v.consumptionKwhPerKm);
    r.whole("odometer", "Kilométrage", f.odometer, v.odometer);
    r.date("first_reg", "1re immatriculation", f.first_reg, v.firstRegistration);
    r.date("ct_due", "Contrôle technique", f.ct_due, v.technicalInspectionDue);
    r.date("tacho_due", "Chronotachygraphe", f.tacho_due, v.tachographDue);
    r.date("insurance_due", "Assurance", f.insurance_due, v.insuranceDue);
    // A single unreadable number or date holds back the whole record, so a vehicle is not sent
    // with half of its changes.
    if (r.refuse(app)) return Task::none();
    r.choice("energy", f.energy, v.energy);
    r.choice("status", f.status, v.status);
    r.choice("category", f.category, v.categoryId);
    // Named before the record moves into the task.
    std::string what = named("Véhicule", v.fleetNumber);
    return start_save(app, x.op(), "vehicles", std::move(what), task_save_vehicle(app.api, std::move(v), f.editing_id.has_value()));
}

// Customers.

void fill_customer_form(App& app, const std::optional<Uuid>& id, FillMode mode = FillMode::Whole) {
    // Passes the loaded customer, or null when the id is empty or unknown, with CustomerForm{} as
    // the blank form. Deleting a customer uses this path with nullopt to clear the form.
    fill_form(app.customer_form, find_record(app.customers, id), mode, CustomerForm{},
              [](Refill put, CustomerForm& f, const Customer& c) {
                  put("code", f.code, c.code);
                  put("name", f.name, c.name);
                  put("contact_name", f.contact_name, c.contactName.value_or(""));
                  put("phone", f.phone, c.phone.value_or(""));
                  put("email", f.email, c.email.value_or(""));
                  put("city", f.city, c.city.value_or(""));
                  put("siret", f.siret, c.siret.value_or(""));
                  put("notes", f.notes, c.notes.value_or(""));
                  f.editing_id = c.id;
              });
    if (mode == FillMode::Whole) app.open_form("customers");
}

// Returns a pointer into the form itself, so the caller writes through it and must then mark the
// same key as edited. Without the mark, the next customer list to load could overwrite the typed
// text.
std::string* customer_field(CustomerForm& f, std::string_view key) {
    if (key == "code") return &f.code;
    if (key == "name") return &f.name;
    if (key == "contact_name") return &f.contact_name;
    if (key == "phone") return &f.phone;
    if (key == "email") return &f.email;
    if (key == "city") return &f.city;
    if (key == "siret") return &f.siret;
    if (key == "notes") return &f.notes;
    return nullptr;
}

// Like save_driver but with no refusal step: the customer fields are plain text, so there is
// nothing to parse that could fail. A number or date added here would need a refuse call before
// start_save.
Task save_customer(App& app, const SaveCustomer& x) {
    if (save_blocked(app, x.op())) return Task::none();
    const CustomerForm& f = app.customer_form;
    Customer c;
    const Customer* base = find_record(app.customers, f.editing_id);
    if (base) c = *base;
    c.id = f.editing_id ? *f.editing_id : app.services.new_uuid();
    FormReader r(f.edited, base != nullptr);
    r.typed("code", f.code, c.code);
    r.typed("name", f.name, c.name);
    r.text("contact_name", f.contact_name, c.contactName);
    r.text("phone", f.phone, c.phone);
    r.text("email", f.email, c.email);
    r.text("city", f.city, c.city);
    r.text("siret", f.siret, c.siret);
    r.text("notes", f.notes, c.notes);
    // Named before the record moves into the task.
    std::string what = named("Client", c.name);
    return start_save(app, x.op(), "customers", std::move(what), task_save_customer(app.api, std::move(c), f.editing_id.has_value()));
}

// Subcontractors.

void fill_subcontractor_form(App& app, const std::optional<Uuid>& id, FillMode mode = FillMode::Whole) {
    // Same scheme as the driver form. The list it searches is replaced by the SubcontractorsLoaded
    // arm, which calls this function itself instead of going through store_list.
    fill_form(app.subcontractor_form, find_record(app.subcontractors, id), mode, SubcontractorForm{},
              [](Refill put, SubcontractorForm& f, const Subcontractor& c) {
                  put("name", f.name, c.name);
                  put("contact_name", f.contact_name, c.contactName.value_or(""));
                  put("phone", f.phone, c.phone.value_or(""));
                  put("email", f.email, c.email.value_or(""));
                  put("licence", f.licence, c.transportLicence.value_or(""));
                  put("licence_expiry", f.licence_expiry, date_text(c.licenceExpiry));
                  put("insurance_expiry", f.insurance_expiry, date_text(c.insuranceExpiry));
                  put("notes", f.notes, c.notes.value_or(""));
                  put("active", f.active, c.active);
                  f.editing_id = c.id;
              });
    if (mode == FillMode::Whole) app.open_form("subcontractors");
}

// Text fields only; the active flag has its own message, SetSubcontractorActive, and an unknown
// key gives nullptr, which the caller ignores.
std::string* subcontractor_field(SubcontractorForm& f, std::string_view key) {
    if (key == "name") return &f.name;
    if (key == "contact_name") return &f.contact_name;
    if (key == "phone") return &f.phone;
    if (key == "email") return &f.email;
    if (key == "licence") return &f.licence;
    if (key == "licence_expiry") return &f.licence_expiry;
    if (key == "insurance_expiry") return &f.insurance_expiry;
    if (key == "notes") return &f.notes;
    return nullptr;
}

// Same steps as save_driver. Only the two expiry dates need parsing, so they are what can make
// refuse stop this save.
Task save_subcontractor(App& app, const SaveSubcontractor& x) {
    if (save_blocked(app, x.op())) return Task::none();
    const SubcontractorForm& f = app.subcontractor_form;
    Subcontractor c;
    const Subcontractor* base = find_record(app.subcontractors, f.editing_id);
    if (base) c = *base;
    c.id = f.editing_id ? *f.editing_id : app.services.new_uuid();
    FormReader r(f.edited, base != nullptr);
    r.typed("name", f.name, c.name);
    r.text("contact_name", f.contact_name, c.contactName);
    r.text("phone", f.phone, c.phone);
    r.text("email", f.email, c.email);
    r.text("licence", f.licence, c.transportLicence);
    r.text("notes", f.notes, c.notes);
    r.date("licence_expiry", "Fin licence", f.licence_expiry, c.licenceExpiry);
    r.date("insurance_expiry", "Fin assurance", f.insurance_expiry, c.insuranceExpiry);
    if (r.refuse(app)) return Task::none();
    r.choice("active", f.active, c.active);
    // Named before the record moves into the task.
    std::string what = named("Sous-traitant", c.name);
    return start_save(app, x.op(), "subcontractors", std::move(what),
                      task_save_subcontractor(app.api, std::move(c), f.editing_id.has_value()));
}

// Quotes.

std::string time_text(std::int32_t seconds) { return text::format_hhmm(seconds); }

// Times of day are held as seconds since midnight, so 8 * kHour is 28800, or 08:00, and 09:30 is
// 34200.
constexpr std::int32_t kHour = 3600;

// Reads an id that the form keeps as text. A missing key, an empty value and text that does not
// parse as a Uuid all give nullopt, so callers have one "nothing chosen" case to handle.
std::optional<Uuid> form_id(const Form& f, const std::string& key) {
    auto it = f.fields.find(key);
    if (it == f.fields.end() || it->second.empty()) return std::nullopt;
    auto id = Uuid::parse(it->second);
    if (!id) return std::nullopt;
    return *id;
}

/// The chosen customer, else the first listed one.
std::optional<Uuid> customer_or_first(const App& app, const Form& f) {
    // An id that can't be parsed counts as no choice and also leads to the first customer. nullopt
    // comes back when nothing is chosen and the list is empty too.
    if (auto id = form_id(f, "customer_id")) return id;
    if (!app.customers.empty()) return app.customers.front().id;
    return std::nullopt;
}

// Replaces the whole form, so the edit marks and editing_id go with the old text and the next save
// is a create. It then opens the form on the defaults of the working day.
void reset_quote_form(App& app) {
    app.quote_form = new_quote_form(app);
    app.open_form("quotes");
}

void fill_quote_form(App& app, const std::optional<Uuid>& id, FillMode mode = FillMode::Whole) {
    // The blank form is built on each call, because its dates and customer depend on the current
    // day and list. It is passed even for a KeepEdits refresh.
    fill_form(app.quote_form, find_record(app.quotes, id), mode, new_quote_form(app),
              [](Refill put, Form& f, const Quote& q) {
                  // Indexing the map adds a key that is not there yet, with an empty value. This
                  // is harmless to later readers, since form_id takes empty text as no choice.
                  auto& x = f.fields;
                  put("title", x["title"], q.title);
                  put("notes", x["notes"], q.notes.value_or(""));
                  put("trip_date", x["trip_date"], date_text(q.tripDate));
                  put("dep_time", x["dep_time"], time_text(q.departureTime));
                  put("arr_time", x["arr_time"], time_text(q.arrivalTime));
                  put("return_date", x["return_date"], date_text(q.returnDate));
                  put("return_dep", x["return_dep"], time_text(q.returnDepartureTime));
                  put("return_arr", x["return_arr"], time_text(q.returnArrivalTime));
                  put("from", x["from"], q.from);
                  put("to", x["to"], q.to);
                  put("km", x["km"], decimal_text(q.kilometers, 0));
                  put("vat", x["vat"], decimal_text(q.vatRate, 1));
                  put("passengers", x["passengers"], std::to_string(q.passengers));
                  put("vehicles", x["vehicles"], std::to_string(q.vehicles));
                  put("price_ht", x["price_ht"], decimal_text(q.priceExclTax, 2));
                  put("status", x["status"], q.status);
                  // Ids go into the map as text, with an empty string for none, which is the form
                  // form_id expects.
                  put("customer_id", x["customer_id"], q.customerId ? q.customerId->to_string() : std::string());
                  put("category_id", x["category_id"], q.vehicleCategoryId ? q.vehicleCategoryId->to_string() : std::string());
                  // The flag is stored as "1" or an empty string. save_quote and estimate_quote
                  // compare with "1", so another spelling of true would read as a one-way trip.
                  put("round_trip", x["round_trip"], std::string(q.hasReturn ? "1" : ""));
                  f.editing_id = q.id;
              });
    if (mode == FillMode::Whole) app.open_form("quotes");
}

/// The quote a save starts from when the form holds none: the default quote of the working day.
Quote default_quote(const App& app) {
    // The times, counts and VAT rate equal the fallbacks save_quote passes for blank fields:
    // 08:00, 09:00, 17:00, 18:00, 50 passengers, 1 vehicle and 10 %. Change both together.
    Quote q;
    q.id = app.services.new_uuid();
    q.status = "Draft";
    q.issuedOn = app.selected_date;
    q.tripDate = app.selected_date;
    q.departureTime = 8 * kHour;
    q.arrivalTime = 9 * kHour;
    q.returnDepartureTime = 17 * kHour;
    q.returnArrivalTime = 18 * kHour;
    q.passengers = 50;
    q.vehicles = 1;
    q.vatRate = 10;
    return q;
}

// Same plan as save_driver, but some fields depend on others, so their order counts: the round
// trip flag must be read before the return date is handled, and the trip date before it serves as
// the fallback for the return.
Task save_quote(App& app, const SaveQuote& x) {
    if (save_blocked(app, x.op())) return Task::none();
    const Form& f = app.quote_form;
    const Quote* base = find_record(app.quotes, f.editing_id);
    // A new quote starts from default_quote and not from an empty Quote, so members the reader
    // does not touch still have usable values.
    Quote q = base ? *base : default_quote(app);
    // default_quote has just made a fresh id. When the form is tied to a quote that is no longer
    // in the list, the form's id must replace it, or the update would go to an id the server does
    // not know.
    if (f.editing_id) q.id = *f.editing_id;
    FormReader r(f.edited, base != nullptr);
    r.typed("title", f.get("title"), q.title);
    r.text("notes", f.get("notes"), q.notes);
    r.typed("from", f.get("from"), q.from);
    r.typed("to", f.get("to"), q.to);
    // A blank status is saved as "Draft", the same state a new quote form shows.
    r.choice("status", f.get("status").empty() ? std::string("Draft") : f.get("status"), q.status);
    // An empty customer field is filled with the first listed customer here, so a quote is saved
    // without a customer only when the list is empty as well.
    r.choice("customer_id", customer_or_first(app, f), q.customerId);
    r.choice("category_id", form_id(f, "category_id"), q.vehicleCategoryId);
    r.choice("round_trip", f.get("round_trip") == "1", q.hasReturn);
    r.date("trip_date", "Date", f.get("trip_date"), q.tripDate);
    // A trip date that was read and came out empty becomes the working day. The reads check leaves
    // a loaded quote that has no date as it is when the user did not touch the field.
    if (r.reads("trip_date") && !q.tripDate) q.tripDate = app.selected_date;
    // Turning the return on or off reads the return date too (the arm marks it).
    if (!q.hasReturn) {
        // The return date is dropped when the flag itself was read, as when the user turned the
        // return off. If the flag was left alone, a date stored on a one-way quote stays.
        if (r.reads("round_trip")) q.returnDate.reset();
    } else if (r.reads("return_date")) {
        // The trip date was settled above, so it can stand in for a missing return date: a trip on
        // 12 May with a blank return field comes back on 12 May. The reader works on a plain Date,
        // since with this fallback there is always a value to store.
        const Date trip = q.tripDate.value_or(app.selected_date);
        Date ret = q.returnDate.value_or(trip);
        r.date("return_date", "Date retour", f.get("return_date"), ret, trip);
        q.returnDate = ret;
    }
    // The last argument is the value a blank field gives: clearing the departure saves 08:00, not
    // midnight.
    r.time("dep_time", "Départ", f.get("dep_time"), q.departureTime, 8 * kHour);
    r.time("arr_time", "Arrivée", f.get("arr_time"), q.arrivalTime, 9 * kHour);
    r.time("return_dep", "Départ retour", f.get("return_dep"), q.returnDepartureTime, 17 * kHour);
    r.time("return_arr", "Arrivée retour", f.get("return_arr"), q.returnArrivalTime, 18 * kHour);
    // Kilometres take no fallback because the distance may stay unknown. VAT, the counts and the
    // price do have one, so clearing the price saves 0.
    r.number("km", "Km", f.get("km"), q.kilometers);
    r.number("vat", "TVA (%)", f.get("vat"), q.vatRate, 10.0);
    r.whole("passengers", "Voyageurs", f.get("passengers"), q.passengers, 50);
    r.whole("vehicles", "Véhicules", f.get("vehicles"), q.vehicles, 1);
    r.number("price_ht", "Prix HT (€)", f.get("price_ht"), q.priceExclTax, 0.0);
    if (r.refuse(app)) return Task::none();
    // Named before the record moves into the task.
    std::string what = named("Devis", q.number);
    // The name uses the number held in the record, which the form has no field for. On a new quote
    // it is still empty, as default_quote does not set it.
    return start_save(app, x.op(), "quotes", std::move(what), task_save_quote(app.api, std::move(q), f.editing_id.has_value()));
}

/// Vehicles × max(km × price per km + hours × price per hour, minimum price), from the chosen
/// category's tariff (the first category when none is chosen).
void estimate_quote(App& app) {
    // Works from the text in the form, saved or not, and changes nothing but the form's price. For
    // 100 km at 2 €/km and 08:00 to 09:30 at 40 €/h, one way, a vehicle costs 200 + 1.5 × 40 =
    // 260. A minimum of 300 raises that to 300, and two vehicles give 600.00.
    Form& f = app.quote_form;
    const VehicleCategory* cat = find_record(app.vehicle_categories, form_id(f, "category_id"));
    // A category id that is no longer in the list also falls back to the first one, so the toast
    // at the end names the category whose tariff was used.
    if (!cat && !app.vehicle_categories.empty()) cat = &app.vehicle_categories.front();
    if (!cat) {
        app.push_toast(ToastKind::Warning, "Créez ou sélectionnez une catégorie de véhicule avec tarifs (€/km, €/h).");
        return;
    }
    // Made without edit marks, unlike the one in save_quote: the estimate needs the current text
    // of each field, whether the user changed it or not.
    FormReader r;
    std::optional<double> km;
    r.number("km", "Km", f.get("km"), km);
    // Set to 1 beforehand and given 1 as the blank value, so an empty vehicle count prices one
    // vehicle.
    std::int32_t vehicles = 1;
    r.whole("vehicles", "Véhicules", f.get("vehicles"), vehicles, 1);
    // Empty times count as the form's usual ones.
    std::int32_t dep = 8 * kHour, arr = 9 * kHour, rdep = 17 * kHour, rarr = 18 * kHour;
    // The variable is passed twice, as the place for the result and as the value for a blank
    // field, so empty text leaves the preset time.
    r.time("dep_time", "Départ", f.get("dep_time"), dep, dep);
    r.time("arr_time", "Arrivée", f.get("arr_time"), arr, arr);
    const bool round_trip = f.get("round_trip") == "1";
    // Return times are read for a round trip only, so unreadable text left in them does not block
    // the estimate of a one-way trip.
    if (round_trip) {
        r.time("return_dep", "Départ retour", f.get("return_dep"), rdep, rdep);
        r.time("return_arr", "Arrivée retour", f.get("return_arr"), rarr, rarr);
    }
    // Leaves before the price is touched, so the former price stays in the form when a value can't
    // be read.
    if (r.refuse(app, "Valeur illisible, estimation impossible")) return;
    // Each leg counts at least one hour.
    auto leg = [](std::int32_t from, std::int32_t to) {
        // Subtracting in 64 bits keeps extreme values from overflowing the 32-bit type.
        const std::int64_t d = static_cast<std::int64_t>(to) - from;
        // The result is in seconds: 08:00 to 08:20 is 1200 and counts as 3600, while 08:00 to
        // 09:30 counts as 5400. An arrival that is not after the departure gives zero or less and
        // counts as one hour too.
        return d < 3601 ? 3600.0 : static_cast<double>(d);
    };
    // The one-hour floor applies to each leg before they are added, so a round trip comes to at
    // least two hours. The wait between the legs is not counted.
    const double hours = (leg(dep, arr) + (round_trip ? leg(rdep, rarr) : 0.0)) / 3600.0;
    // An unknown distance or a missing rate counts as 0, so a category with only an hourly price
    // still gives an estimate.
    const double by_distance = km.value_or(0.0) * cat->pricePerKm.value_or(0.0) + hours * cat->pricePerHour.value_or(0.0);
    const double minimum = cat->minimumPrice.value_or(0.0);
    // The minimum applies per vehicle, before multiplying. A minimum that is not a number is
    // ignored, and the price by distance and time stands.
    const double per_vehicle = std::isnan(minimum) ? by_distance : std::max(by_distance, minimum);
    // A typed count of 0 or less is priced as one vehicle; the field itself is not corrected.
    const double total = std::max<std::int32_t>(vehicles, 1) * per_vehicle;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", total);
    f.fields["price_ht"] = buf;
    // Marked as if the user had typed it. Without the mark, a list refresh could replace the
    // estimate, and saving a loaded quote could leave the old price in place.
    f.edited.mark("price_ht");
    app.push_toast(ToastKind::Info, "Estimation HT (" + cat->name + ") : " + buf + " €");
}

// Contracts.

void fill_contract_form(App& app, const std::optional<Uuid>& id, FillMode mode = FillMode::Whole) {
    // Same scheme as the quote form: values live in a map of text, and the blank form is built
    // from the current working day and customer list.
    fill_form(app.contract_form, find_record(app.contracts, id), mode, new_contract_form(app),
              [](Refill put, Form& f, const ServiceContract& c) {
                  auto& x = f.fields;
                  put("number", x["number"], c.number);
                  put("title", x["title"], c.title);
                  put("notes", x["notes"], c.notes.value_or(""));
                  put("commitment_number", x["commitment_number"], c.commitmentNumber.value_or(""));
                  put("starts_on", x["starts_on"], date_text(c.startsOn));
                  put("ends_on", x["ends_on"], date_text(c.endsOn));
                  put("monthly_amount", x["monthly_amount"], decimal_text(c.monthlyAmount, 2));
                  put("revision_percent", x["revision_percent"], decimal_text(c.revisionPercent, 1));
                  put("vat_rate", x["vat_rate"], decimal_text(c.vatRate, 1));
                  put("billing", x["billing"], c.billing);
                  put("payment_days", x["payment_days"], std::to_string(c.paymentDays));
                  put("customer_id", x["customer_id"], c.customerId ? c.customerId->to_string() : std::string());
                  f.editing_id = c.id;
              });
    if (mode == FillMode::Whole) app.open_form("contracts");
}

// Same plan as save_driver, on a form kept as a text map. A new contract begins as an empty
// ServiceContract, so its defaults come from the fallbacks given to the reader below.
Task save_contract(App& app, const SaveContract& x) {
    if (save_blocked(app, x.op())) return Task::none();
    const Form& f = app.contract_form;
    ServiceContract c;
    const ServiceContract* base = find_record(app.contracts, f.editing_id);
    if (base) c = *base;
    c.id = f.editing_id ? *f.editing_id : app.services.new_uuid();
    FormReader r(f.edited, base != nullptr);
    r.typed("number", f.get("number"), c.number);
    r.typed("title", f.get("title"), c.title);
    r.text("notes", f.get("notes"), c.notes);
    r.text("commitment_number", f.get("commitment_number"), c.commitmentNumber);
    // An empty billing choice is saved as "PerService", matching the value in new_contract_form.
    r.choice("billing", f.get("billing").empty() ? std::string("PerService") : f.get("billing"), c.billing);
    r.choice("customer_id", customer_or_first(app, f), c.customerId);
    // The start date is written back only if the field is read. Without this check, a loaded
    // contract with no start date would be given the working day by a save that changed something
    // else.
    if (r.reads("starts_on")) {
        Date starts = c.startsOn.value_or(app.selected_date);
        r.date("starts_on", "Début", f.get("starts_on"), starts, app.selected_date);
        c.startsOn = starts;
    }
    // The end date has no fallback, so a contract may stay open-ended; the start date, once read,
    // always ends up with a value.
    r.date("ends_on", "Fin", f.get("ends_on"), c.endsOn);
    r.number("monthly_amount", "Forfait mensuel HT", f.get("monthly_amount"), c.monthlyAmount);
    r.number("revision_percent", "Révision (%)", f.get("revision_percent"), c.revisionPercent, 0.0);
    r.number("vat_rate", "TVA (%)", f.get("vat_rate"), c.vatRate, 10.0);
    r.whole("payment_days", "Délai paiement (j)", f.get("payment_days"), c.paymentDays, 30);
    if (r.refuse(app)) return Task::none();
    // Named before the record moves into the task.
    std::string what = named("Contrat", c.number);
    return start_save(app, x.op(), "contracts", std::move(what), task_save_contract(app.api, std::move(c), f.editing_id.has_value()));
}

// Regular segments.

void fill_segment_form(App& app, const std::optional<Uuid>& id, FillMode mode = FillMode::Whole) {
    // Copies a regular service into the form. The two date lists become one line of text each, to
    // be parsed again by date_list in save_segment; the linked records are plain optional ids and
    // need no conversion.
    fill_form(app.segment_form, find_record(app.segments, id), mode, SegmentForm{},
              [](Refill put, SegmentForm& f, const Segment& s) {
                  put("code", f.code, s.code);
                  put("label", f.label, s.label);
                  put("activity", f.activity, s.activity);
                  put("weekdays", f.weekdays, s.weekdays);
                  put("dep_loc", f.dep_loc, s.departureLocation);
                  put("arr_loc", f.arr_loc, s.arrivalLocation);
                  put("dep_time", f.dep_time, time_text(s.departureTime));
                  put("arr_time", f.arr_time, time_text(s.arrivalTime));
                  put("min_before", f.min_before, std::to_string(s.minutesBefore));
                  put("min_after", f.min_after, std::to_string(s.minutesAfter));
                  put("added_dates", f.added_dates, text::format_date_list(s.addedDates));
                  put("excluded_dates", f.excluded_dates, text::format_date_list(s.excludedDates));
                  put("passengers", f.passengers, whole_text(s.passengers));
                  put("price", f.price, decimal_text(s.pricePerService, 2));
                  put("notes", f.notes, s.notes.value_or(""));
                  put("customer", f.customer, s.customerId);
                  put("contract", f.contract, s.contractId);
                  put("subcontractor", f.subcontractor, s.subcontractorId);
                  put("category", f.category, s.vehicleCategoryId);
                  put("driver", f.driver, s.defaultDriverId);
                  put("vehicle", f.vehicle, s.defaultVehicleId);
                  put("collective_ticket", f.collective_ticket, s.requiresCollectiveTicket);
                  f.editing_id = s.id;
              });
    if (mode == FillMode::Whole) app.open_form("segments");
}

// Text fields of the segment form. Activity and weekdays have messages of their own, and the links
// to other records are found by segment_pick, so their keys give nullptr here.
std::string* segment_field(SegmentForm& f, std::string_view key) {
    if (key == "code") return &f.code;
    if (key == "label") return &f.label;
    if (key == "dep_time") return &f.dep_time;
    if (key == "arr_time") return &f.arr_time;
    if (key == "dep_loc") return &f.dep_loc;
    if (key == "arr_loc") return &f.arr_loc;
    if (key == "passengers") return &f.passengers;
    if (key == "price") return &f.price;
    if (key == "min_before") return &f.min_before;
    if (key == "min_after") return &f.min_after;
    if (key == "added_dates") return &f.added_dates;
    if (key == "excluded_dates") return &f.excluded_dates;
    if (key == "notes") return &f.notes;
    return nullptr;
}

// Counterpart of segment_field for the links to other records. These share one type, an optional
// id, so one SegmentPickChanged message serves them all and the key says which is meant.
std::optional<Uuid>* segment_pick(SegmentForm& f, std::string_view key) {
    if (key == "customer") return &f.customer;
    if (key == "contract") return &f.contract;
    if (key == "subcontractor") return &f.subcontractor;
    if (key == "category") return &f.category;
    if (key == "driver") return &f.driver;
    if (key == "vehicle") return &f.vehicle;
    return nullptr;
}

/// A whole number of minutes, not negative: blank gives 10.
void minutes_field(FormReader& r, std::string_view key, std::string_view caption, const std::string& text,
                   std::int32_t& out) {
    // Reads into a copy, so a rejected number does not reach the record. "15" stores 15, blank
    // text stores 10, and "-5" parses but is reported, leaving out as it was.
    std::int32_t v = out;
    r.whole(key, caption, text, v, 10);
    // Reported through the reader and not by a return value, so the refuse call in save_segment
    // catches it along with the fields that failed to parse.
    if (v < 0) r.unreadable(caption, "nombre entier positif attendu");
    else out = v;
}

// Same plan as save_driver, with times, date lists and minutes to read as well. The links to other
// records are applied last, after the refusal check, since they can't fail to parse.
Task save_segment(App& app, const SaveSegment& x) {
    if (save_blocked(app, x.op())) return Task::none();
    const SegmentForm& f = app.segment_form;
    Segment s;
    const Segment* base = find_record(app.segments, f.editing_id);
    if (base) s = *base;
    else {
        // A new service starts at 07:00 and ends at 08:00, the same values the time fields below
        // give when blank.
        s.departureTime = 7 * kHour;
        s.arrivalTime = 8 * kHour;
    }
    s.id = f.editing_id ? *f.editing_id : app.services.new_uuid();
    FormReader r(f.edited, base != nullptr);
    r.typed("code", f.code, s.code);
    r.typed("label", f.label, s.label);
    r.choice("activity", f.activity, s.activity);
    r.choice("weekdays", f.weekdays, s.weekdays);
    r.typed("dep_loc", f.dep_loc, s.departureLocation);
    r.typed("arr_loc", f.arr_loc, s.arrivalLocation);
    r.time("dep_time", "Départ (HH:MM)", f.dep_time, s.departureTime, 7 * kHour);
    r.time("arr_time", "Arrivée (HH:MM)", f.arr_time, s.arrivalTime, 8 * kHour);
    minutes_field(r, "min_before", "Avant (min)", f.min_before, s.minutesBefore);
    minutes_field(r, "min_after", "Après (min)", f.min_after, s.minutesAfter);
    r.whole("passengers", "Voyageurs", f.passengers, s.passengers);
    r.number("price", "Prix / service (€ HT)", f.price, s.pricePerService);
    r.date_list("added_dates", "Dates ajoutées", f.added_dates, s.addedDates);
    r.date_list("excluded_dates", "Dates exclues", f.excluded_dates, s.excludedDates);
    if (r.refuse(app)) return Task::none();
    r.text("notes", f.notes, s.notes);
    r.choice("customer", f.customer, s.customerId);
    r.choice("contract", f.contract, s.contractId);
    r.choice("subcontractor", f.subcontractor, s.subcontractorId);
    r.choice("category", f.category, s.vehicleCategoryId);
    r.choice("driver", f.driver, s.defaultDriverId);
    r.choice("vehicle", f.vehicle, s.defaultVehicleId);
    r.choice("collective_ticket", f.collective_ticket, s.requiresCollectiveTicket);
    // Named before the record moves into the task.
    std::string what = named("Service", s.code);
    return start_save(app, x.op(), "segments", std::move(what), task_save_segment(app.api, std::move(s), f.editing_id.has_value()));
}

/// Stores a loaded list, then refreshes its open form over the fields the user did not edit.
template <class R, class L, class F>
Task store_list(App& app, R& result, L& list, const F& form,
                void (*fill)(App&, const std::optional<Uuid>&, FillMode)) {
    // Must come before the refill, which looks the open record up in the new list.
    store(app, result, list, OnError::Drop);
    // The mode is given explicitly because default arguments are lost when a function is called
    // through a pointer. KeepEdits protects what the user is typing while a reload arrives.
    fill(app, form.editing_id, FillMode::KeepEdits);
    return Task::none();
}

/// A choice of a form (pick list, flag) made by the user.
template <class F, class T, class V>
Task choose(F& form, std::string_view key, T& field, V&& value) {
    // The field is a reference into the form, and the key must be the one the fill and save
    // functions use for it. The mark keeps a refresh from undoing the choice and lets the save
    // take it up.
    field = std::forward<V>(value);
    form.edited.mark(key);
    return Task::none();
}

/// `f(form)` for the form that saves `resource`.
template <class F>
void visit_record_form(App& app, const std::string& resource, F&& f) {
    // Forms have different types, so the callable must accept any of them, which is why callers
    // pass generic lambdas. A resource without an entry, such as "invoices", calls nothing and is
    // no error. A new form has to be added here, or its saves carry no list of sent edits and its
    // id is not adopted.
    if (resource == "drivers") f(app.driver_form);
    else if (resource == "vehicles") f(app.vehicle_form);
    else if (resource == "customers") f(app.customer_form);
    else if (resource == "quotes") f(app.quote_form);
    else if (resource == "contracts") f(app.contract_form);
    else if (resource == "subcontractors") f(app.subcontractor_form);
    else if (resource == "segments") f(app.segment_form);
    else if (resource == "establishments") f(app.establishment_form);
    else if (resource == "vehicle-categories") f(app.vehicle_category_form);
    else if (resource == "users") f(app.user_account_form);
}

// After a create the form takes the id the server kept, so that a second save updates; what the
// save sent is settled, what was typed since stays marked.
void adopt_saved_id(App& app, const std::string& resource, const Uuid& id, const Message& m) {
    // The password that went with the save is not kept on screen; one typed since stays.
    const EditedFields& account = app.user_account_form.edited;
    // May be null, which is why it is tested before being used below.
    const SentEdits* sent = sent_edits(m);
    // The password goes if it carries no edit mark or is still exactly what was sent. If the user
    // typed another one while the save was running, it is neither, and it stays.
    const bool password_sent =
        resource == "users" && (!account.edited("password") || (sent && account.sent_as_is(*sent, "password")));
    visit_record_form(app, resource, [&](auto& form) {
        // Fills in an id only where the form has none, so a form tied to another record in the
        // meantime keeps its own. A nil id is not adopted, as it names no record.
        if (!form.editing_id && !id.is_nil()) form.editing_id = id;
        settle_sent(form.edited, m);
    });
    if (password_sent) wipe_secret(app.user_account_form.fields["password"]);
}

}  // namespace

// Common end of the record saves: ties the write to its form, to the edits it carries and to the
// name for its messages. It does not check whether a save may start; callers ask save_blocked
// first, before reading the form.
Task start_save(App& app, const OpKey& op, const std::string& resource, std::string what, WriteJob job) {
    SentEdits sent;
    // The edits are noted before the write starts. When RecordSaved arrives, they let
    // adopt_saved_id tell what was sent from what was typed while the save was running. They stay
    // empty for a resource without a form.
    visit_record_form(app, resource, [&](const auto& form) { sent = form.edited.sent(); });
    return app.start_write(std::move(job), op, Within{}.form(resource).sending(std::move(sent)).naming(std::move(what)));
}

// True when there is no API to write to or when a write with the same key is still running. The
// second test keeps a double click on Save from creating a record twice, since the form of a new
// record has no id until the first save returns.
bool save_blocked(const App& app, const OpKey& op) { return !app.api || app.writing(op); }

// Starts the delete under the caller's key; text is the message for success. Without an API it
// does nothing, but by then the arms that clear a form would have done so, which is why they test
// the API themselves first.
Task delete_record(App& app, const OpKey& op, std::string resource, const Uuid& id, std::string text) {
    if (!app.api) return Task::none();
    // Has to come before the resource name is moved into the task on the next line.
    app.open_form(resource);
    return app.start_write(task_delete_record(app.api, std::move(resource), id, std::move(text)), op);
}

Task delete_record(App& app, std::string resource, const Uuid& id, std::string text) {
    // Derives the key from the resource, so "customers" gives "customers.delete". It is built
    // first because the name is moved away in the call below.
    const OpKey op = OpKey::of(resource + ".delete");
    return delete_record(app, op, std::move(resource), id, std::move(text));
}

// Routes each record message to its arm. The message is taken by value, so arms may move text and
// lists out of it. Most arms fall into three kinds: a loaded list is stored and its form
// refreshed, an edit changes a form and marks the key, and a save or delete starts a write whose
// outcome comes back as a later message.
Task update_records(App& app, Message m) {
    return m.visit<RecordsMessage>(
        Arms{
            [&](DriversLoaded& x) { return store_list(app, x.result, app.drivers, app.driver_form, fill_driver_form); },
            [&](VehiclesLoaded& x) { return store_list(app, x.result, app.vehicles, app.vehicle_form, fill_vehicle_form); },
            [&](CustomersLoaded& x) { return store_list(app, x.result, app.customers, app.customer_form, fill_customer_form); },
            [&](SegmentsLoaded& x) { return store_list(app, x.result, app.segments, app.segment_form, fill_segment_form); },
            [&](ContractsLoaded& x) { return store_list(app, x.result, app.contracts, app.contract_form, fill_contract_form); },
            [&](QuotesLoaded& x) { return store_list(app, x.result, app.quotes, app.quote_form, fill_quote_form); },
            [&](InvoicesLoaded& x) { store(app, x.result, app.invoices, OnError::Drop); return Task::none(); },
            [&](SubcontractorsLoaded& x) {
                // Cleared before the result is looked at, so a failed load ends the loading state
                // too. The list and the form then stay as they were.
                app.loading = false;
                if (!x.result) return Task::none();
                // This result carries the list and a statement together, so it can't go through
                // store_list. The list is replaced before the refill below, which searches it.
                app.subcontractors = std::move(x.result->subcontractors);
                app.put(app.subcontracting_statement, std::move(x.result->statement));
                fill_subcontractor_form(app, app.subcontractor_form.editing_id, FillMode::KeepEdits);
                return Task::none();
            },
            [&](RecordSaved& x) {
                // The toast and the reload came with its outcome; the form adopts the id.
                if (x.result) adopt_saved_id(app, x.resource, *x.result, m);
                return Task::none();
            },

            // Drivers.
            [&](SelectDriver& x) {
                // The palette is closed and the screen changed before the selection is tested, so
                // the user reaches the staff screen even when select_record returns false and the
                // form is left alone.
                app.palette_open = false;
                app.enter_screen(Screen::Staff);
                if (!select_record(app, "drivers", app.driver_form.editing_id, x.id)) return Task::none();
                fill_driver_form(app, x.id);
                return focus_new_record_form(x.id);
            },
            [&](DriverFieldChanged& x) {
                // An unknown key is dropped without a mark. Marking it would record an edit of a
                // field that the form does not have.
                if (std::string* f = driver_field(app.driver_form, x.key)) {
                    *f = std::move(x.text);
                    app.driver_form.edited.mark(x.key);
                }
                return Task::none();
            },
            [&](SetDriverActive& x) { return choose(app.driver_form, "active", app.driver_form.active, x.value); },
            [&](SelectDriverEstablishment& x) {
                return choose(app.driver_form, "establishment", app.driver_form.establishment, x.id);
            },
            [&](SelectDriverDefaultVehicle& x) {
                return choose(app.driver_form, "default_vehicle", app.driver_form.default_vehicle, x.id);
            },
            [&](SaveDriver& x) { return save_driver(app, x); },
            [&](DeleteDriver& x) {
                // Tested before the form is cleared: otherwise a delete that can't start, or a
                // second click while one is running, would still empty the form.
                if (!app.api || app.writing(x.op())) return Task::none();
                // Filling with no id returns the form to its blank state at once, without waiting
                // for the server's answer.
                fill_driver_form(app, std::nullopt);
                return delete_record(app, x.op(), "drivers", x.id, "Conducteur supprimé");
            },

            // Vehicles.
            [&](SelectVehicle& x) {
                // As for drivers, closing the palette and showing the fleet screen do not depend
                // on whether the selection goes through.
                app.palette_open = false;
                app.enter_screen(Screen::Fleet);
                if (!select_record(app, "vehicles", app.vehicle_form.editing_id, x.id)) return Task::none();
                fill_vehicle_form(app, x.id);
                return focus_new_record_form(x.id);
            },
            [&](VehicleFieldChanged& x) {
                if (std::string* f = vehicle_field(app.vehicle_form, x.key)) {
                    *f = std::move(x.text);
                    app.vehicle_form.edited.mark(x.key);
                }
                return Task::none();
            },
            [&](SelectVehicleEnergy& x) { return choose(app.vehicle_form, "energy", app.vehicle_form.energy, x.text); },
            [&](SelectVehicleStatus& x) { return choose(app.vehicle_form, "status", app.vehicle_form.status, x.text); },
            [&](SelectVehicleFormCategory& x) {
                return choose(app.vehicle_form, "category", app.vehicle_form.category, x.id);
            },
            [&](SaveVehicle& x) { return save_vehicle(app, x); },
            [&](DeleteVehicle& x) {
                if (!app.api || app.writing(x.op())) return Task::none();
                fill_vehicle_form(app, std::nullopt);
                return delete_record(app, x.op(), "vehicles", x.id, "Véhicule supprimé");
            },

            // Customers.
            [&](SelectCustomer& x) {
                if (!select_record(app, "customers", app.customer_form.editing_id, x.id)) return Task::none();
                fill_customer_form(app, x.id);
                return focus_new_record_form(x.id);
            },
            [&](CustomerFieldChanged& x) {
                if (std::string* f = customer_field(app.customer_form, x.key)) {
                    *f = std::move(x.text);
                    app.customer_form.edited.mark(x.key);
                }
                return Task::none();
            },
            [&](SaveCustomer& x) { return save_customer(app, x); },
            [&](DeleteCustomer& x) {
                if (!app.api || app.writing(x.op())) return Task::none();
                fill_customer_form(app, std::nullopt);
                return delete_record(app, x.op(), "customers", x.id, "Client supprimé");
            },

            // Quotes.
            [&](SelectQuote& x) {
                if (!select_record(app, "quotes", app.quote_form.editing_id, x.id)) return Task::none();
                fill_quote_form(app, x.id);
                return focus_new_record_form(x.id);
            },
            [&](QuoteFieldChanged& x) {
                // Quote fields live in a map that would accept any key, so the key is checked
                // first. The struct forms get the same protection from the nullptr of their lookup
                // functions.
                if (is_field_key<QuoteFieldChanged>(x.key)) {
                    app.quote_form.fields[x.key] = std::move(x.text);
                    app.quote_form.edited.mark(x.key);
                }
                return Task::none();
            },
            [&](SelectQuoteCustomer& x) {
                // The message carries a position in the customer list, which may have changed
                // since it was shown. A position past the end stores an empty id, and save_quote
                // then takes the first listed customer.
                const std::string id = x.index < app.customers.size() ? app.customers[x.index].id.to_string() : "";
                return choose(app.quote_form, "customer_id", app.quote_form.fields["customer_id"], id);
            },
            [&](SelectQuoteStatus& x) {
                return choose(app.quote_form, "status", app.quote_form.fields["status"], x.text);
            },
            [&](SelectQuoteCategory& x) {
                const std::string id = x.id ? x.id->to_string() : std::string();
                return choose(app.quote_form, "category_id", app.quote_form.fields["category_id"], id);
            },
            [&](SetQuoteRoundTrip& x) {
                // The return date is read again with the flag.
                app.quote_form.edited.mark("return_date");
                // Without the extra mark on the return date, turning the return on for a loaded
                // quote would set the flag but leave the date shown in the form out of the save.
                return choose(app.quote_form, "round_trip", app.quote_form.fields["round_trip"],
                              std::string(x.value ? "1" : ""));
            },
            [&](EstimateQuote&) { estimate_quote(app); return Task::none(); },
            [&](SaveQuote& x) { return save_quote(app, x); },
            [&](DeleteQuote& x) {
                if (!app.api || app.writing(x.op())) return Task::none();
                // Resets through reset_quote_form, which replaces the form outright, where the
                // other delete arms call their fill function with no id.
                reset_quote_form(app);
                return delete_record(app, x.op(), "quotes", x.id, "Devis supprimé");
            },
            [&](CreateMissionFromQuote& x) {
                if (!app.api) return Task::none();
                return app.start_write(task_create_mission_from_quote(app.api, x.id), x.op());
            },
            [&](InvoiceQuote& x) {
                if (!app.api) return Task::none();
                return app.start_write(task_invoice_quote(app.api, x.id), x.op());
            },
            [&](DownloadQuotePdf& x) {
                if (!app.api) return Task::none();
                // A download changes no record, so it is returned as a plain task and does not go
                // through start_write or take an operation key.
                return task_download(app.api, api::quote_pdf_path(x.id), "devis.pdf");
            },

            // Contracts.
            [&](SelectContract& x) {
                if (!select_record(app, "contracts", app.contract_form.editing_id, x.id)) return Task::none();
                fill_contract_form(app, x.id);
                return focus_new_record_form(x.id);
            },
            [&](ContractFieldChanged& x) {
                // Same check as for quotes: the map would take any key, so unknown ones are
                // stopped here.
                if (is_field_key<ContractFieldChanged>(x.key)) {
                    app.contract_form.fields[x.key] = std::move(x.text);
                    app.contract_form.edited.mark(x.key);
                }
                return Task::none();
            },
            [&](SelectContractCustomer& x) {
                // Position in the customer list, handled as for quotes: past the end gives an
                // empty id, which save_contract replaces with the first customer.
                const std::string id = x.index < app.customers.size() ? app.customers[x.index].id.to_string() : "";
                return choose(app.contract_form, "customer_id", app.contract_form.fields["customer_id"], id);
            },
            [&](SelectContractBilling& x) {
                return choose(app.contract_form, "billing", app.contract_form.fields["billing"], x.text);
            },
            [&](SaveContract& x) { return save_contract(app, x); },
            [&](DeleteContract& x) {
                if (!app.api || app.writing(x.op())) return Task::none();
                fill_contract_form(app, std::nullopt);
                return delete_record(app, x.op(), "contracts", x.id, "Contrat supprimé");
            },

            // Subcontractors.
            [&](SelectSubcontractor& x) {
                if (!select_record(app, "subcontractors", app.subcontractor_form.editing_id, x.id)) return Task::none();
                fill_subcontractor_form(app, x.id);
                return focus_new_record_form(x.id);
            },
            [&](SubcontractorFieldChanged& x) {
                if (std::string* f = subcontractor_field(app.subcontractor_form, x.key)) {
                    *f = std::move(x.text);
                    app.subcontractor_form.edited.mark(x.key);
                }
                return Task::none();
            },
            [&](SetSubcontractorActive& x) {
                return choose(app.subcontractor_form, "active", app.subcontractor_form.active, x.value);
            },
            [&](SaveSubcontractor& x) { return save_subcontractor(app, x); },
            [&](DeleteSubcontractor& x) {
                if (!app.api || app.writing(x.op())) return Task::none();
                fill_subcontractor_form(app, std::nullopt);
                return delete_record(app, x.op(), "subcontractors", x.id, "Sous-traitant supprimé");
            },

            // Regular segments.
            [&](SelectSegment& x) {
                if (!select_record(app, "segments", app.segment_form.editing_id, x.id)) return Task::none();
                fill_segment_form(app, x.id);
                return focus_new_record_form(x.id);
            },
            [&](SegmentFieldChanged& x) {
                if (std::string* f = segment_field(app.segment_form, x.key)) {
                    *f = std::move(x.text);
                    app.segment_form.edited.mark(x.key);
                }
                return Task::none();
            },
            [&](SelectSegmentActivity& x) {
                return choose(app.segment_form, "activity", app.segment_form.activity, x.text);
            },
            [&](SelectSegmentWeekdays& x) {
                return choose(app.segment_form, "weekdays", app.segment_form.weekdays, x.text);
            },
            [&](SegmentPickChanged& x) {
                // The pointer gives the member and the key gives its mark, so both name the same
                // field. A key that segment_pick does not know changes nothing.
                if (auto* f = segment_pick(app.segment_form, x.key)) return choose(app.segment_form, x.key, *f, x.id);
                return Task::none();
            },
            [&](SetCollectiveTicketRequired& x) {
                return choose(app.segment_form, "collective_ticket", app.segment_form.collective_ticket, x.value);
            },
            [&](SaveSegment& x) { return save_segment(app, x); },
            [&](DeleteSegment& x) {
                if (!app.api || app.writing(x.op())) return Task::none();
                fill_segment_form(app, std::nullopt);
                return delete_record(app, x.op(), "segments", x.id, "Segment supprimé");
            },
            [&](DownloadCollectiveTickets&) {
                if (!app.api) return Task::none();
                return task_download_all_collective_tickets(app.api, app.selected_date);
            },

            // Invoices.
            [&](SetInvoiceStatus& x) {
                if (!app.api) return Task::none();
                const Invoice* found = find_record(app.invoices, std::optional<Uuid>(x.invoice_id));
                // The invoice may have left the list since the message was sent. The write needs
                // the full record, so without it there is nothing to send.
                if (!found) return Task::none();
                // The change is made on a copy, and the listed invoice keeps its old status here,
                // so a failed write leaves nothing to undo.
                Invoice copy = *found;
                copy.status = x.status;
                // Payment is dated on the working day selected in the app, which need not be
                // today. Other statuses leave an existing payment date in place.
                if (x.status == "Paid") copy.paidOn = app.selected_date;
                return app.start_write(task_save_invoice(app.api, std::move(copy)), x.op());
            },
            [&](RunRegularBilling& x) {
                if (!app.api) return Task::none();
                // Bills the year and month selected in the app, not the month of the selected day.
                return app.start_write(task_run_regular_billing(app.api, app.period_year, app.period_month), x.op());
            },
            // Its outcome tells and reloads: nothing else to do.
            [&](RegularBillingDone&) { return Task::none(); },
            [&](DownloadInvoicePdf& x) {
                if (!app.api) return Task::none();
                return task_download(app.api, api::invoice_pdf_path(x.id), "facture.pdf");
            },
            [&](SendInvoiceReminder& x) {
                if (!app.api) return Task::none();
                return app.start_write(task_send_invoice_reminder(app.api, x.id), x.op());
            },
            [&](ExportSalesJournal&) {
                if (!app.api) return Task::none();
                // The period is worked out from the selected year, month and day, and its two ends
                // go into the export path.
                const auto [from, to] = sales_journal_period(app.period_year, app.period_month, app.selected_date);
                return task_download(app.api, api::invoice_export_path(from, to), "journal-ventes.csv");
            },
            [&](DeleteInvoiceDraft& x) {
                // Invoices have no edit form in visit_record_form, so there is nothing to clear
                // first, and delete_record makes the API check itself.
                return delete_record(app, x.op(), "invoices", x.id, "Brouillon de facture supprimé");
            },
            no_arm,
        });
}

}  // namespace melvora::app
