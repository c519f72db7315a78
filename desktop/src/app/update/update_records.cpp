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
#include "api/endpoints/paths.hpp"
#include "text/date_list.hpp"
#include "text/format.hpp"
#include "util/dates.hpp"

namespace melvora::app {

namespace {

template <class N>
std::string number_text(const std::optional<N>& n) {
    if (!n) return {};
    if constexpr (std::is_floating_point_v<N>) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", *n);
        return buf;
    } else {
        return std::to_string(*n);
    }
}

/// Reads the form texts into record values; an unreadable text is named in `bad` and the
/// value is left untouched, so a typing mistake never erases what the server holds.
struct Reader {
    std::vector<std::string> bad;

    void date(std::string_view caption, const std::string& text, std::optional<Date>& out) {
        if (trimmed(text).empty()) {
            out.reset();
            return;
        }
        if (auto d = text::parse_date(text)) out = *d;
        else bad.push_back(std::string(caption));
    }
    template <class N>
    void number(std::string_view caption, const std::string& text, std::optional<N>& out) {
        std::string t = trimmed(text);
        if (t.empty()) {
            out.reset();
            return;
        }
        std::replace(t.begin(), t.end(), ',', '.');
        N v{};
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec != std::errc{} || p != t.data() + t.size() || !std::isfinite(static_cast<double>(v))) {
            bad.push_back(std::string(caption));
            return;
        }
        out = v;
    }
    template <class N>
    void required_number(std::string_view caption, const std::string& text, N& out) {
        std::optional<N> v = out;
        number(caption, text, v);
        if (v) out = *v;
    }
    /// A warning toast naming the unreadable fields; true when there were some.
    bool refuse(App& app) const {
        if (bad.empty()) return false;
        std::string list;
        for (const auto& b : bad) list += (list.empty() ? "" : ", ") + ("« " + b + " »");
        app.push_toast(ToastKind::Warning, "Valeur illisible, fiche non enregistrée : " + list);
        return true;
    }
};


// Drivers.

void fill_driver_form(App& app, const std::optional<Uuid>& id) {
    const Driver* d = find_record(app.drivers, id);
    DriverForm f;
    if (d) {
        f.employee_number = d->employeeNumber;
        f.last_name = d->lastName;
        f.first_name = d->firstName;
        f.phone = d->phone.value_or("");
        f.email = d->email.value_or("");
        f.hire_date = date_text(d->hireDate);
        f.licence_number = d->licenceNumber.value_or("");
        f.driver_card_number = d->driverCardNumber.value_or("");
        f.licence_expiry = date_text(d->licenceExpiry);
        f.fco_expiry = date_text(d->fcoExpiry);
        f.card_expiry = date_text(d->driverCardExpiry);
        f.notes = d->notes.value_or("");
        f.establishment = d->establishmentId;
        f.default_vehicle = d->defaultVehicleId;
        f.active = d->active;
        f.editing_id = d->id;
    }
    app.driver_form = std::move(f);
    app.open_form("drivers");
}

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

Task save_driver(App& app) {
    if (save_blocked(app, "drivers")) return Task::none();
    const DriverForm& f = app.driver_form;
    Driver d;
    if (const Driver* base = find_record(app.drivers, f.editing_id)) d = *base;
    d.id = f.editing_id ? *f.editing_id : app.services.new_uuid();
    d.employeeNumber = f.employee_number;
    d.lastName = f.last_name;
    d.firstName = f.first_name;
    d.phone = opt_text(f.phone);
    d.email = opt_text(f.email);
    d.licenceNumber = opt_text(f.licence_number);
    d.driverCardNumber = opt_text(f.driver_card_number);
    d.notes = opt_text(f.notes);
    Reader r;
    r.date("Date d'embauche", f.hire_date, d.hireDate);
    r.date("Fin permis D", f.licence_expiry, d.licenceExpiry);
    r.date("Fin FIMO / FCO", f.fco_expiry, d.fcoExpiry);
    r.date("Fin carte conducteur", f.card_expiry, d.driverCardExpiry);
    if (r.refuse(app)) return Task::none();
    d.establishmentId = f.establishment;
    d.defaultVehicleId = f.default_vehicle;
    d.active = f.active;
    return start_save(app, "drivers", task_save_driver(app.api, std::move(d), f.editing_id.has_value()));
}

// Vehicles.

void fill_vehicle_form(App& app, const std::optional<Uuid>& id) {
    const Vehicle* v = find_record(app.vehicles, id);
    VehicleForm f;
    if (v) {
        f.fleet_number = v->fleetNumber;
        f.registration = v->registration.value_or("");
        f.make = v->make.value_or("");
        f.model = v->model.value_or("");
        f.seats = number_text(v->seats);
        f.standing = number_text(v->standing);
        f.wheelchair = number_text(v->wheelchairPlaces);
        f.battery_kwh = number_text(v->batteryKwh);
        f.conso_kwh = number_text(v->consumptionKwhPerKm);
        f.first_reg = date_text(v->firstRegistration);
        f.odometer = number_text(v->odometer);
        f.ct_due = date_text(v->technicalInspectionDue);
        f.tacho_due = date_text(v->tachographDue);
        f.insurance_due = date_text(v->insuranceDue);
        f.notes = v->notes.value_or("");
        if (!v->energy.empty()) f.energy = v->energy;
        if (!v->status.empty()) f.status = v->status;
        f.category = v->categoryId;
        f.editing_id = v->id;
    }
    app.vehicle_form = std::move(f);
    app.open_form("vehicles");
}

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

Task save_vehicle(App& app) {
    if (save_blocked(app, "vehicles")) return Task::none();
    const VehicleForm& f = app.vehicle_form;
    Vehicle v;
    if (const Vehicle* base = find_record(app.vehicles, f.editing_id)) v = *base;
    v.id = f.editing_id ? *f.editing_id : app.services.new_uuid();
    v.fleetNumber = f.fleet_number;
    v.registration = opt_text(f.registration);
    v.make = opt_text(f.make);
    v.model = opt_text(f.model);
    v.notes = opt_text(f.notes);
    Reader r;
    r.number("Places assises", f.seats, v.seats);
    r.number("Places debout", f.standing, v.standing);
    r.number("Places UFR", f.wheelchair, v.wheelchairPlaces);
    r.number("Batterie (kWh)", f.battery_kwh, v.batteryKwh);
    r.number("Conso (kWh/km)", f.conso_kwh, v.consumptionKwhPerKm);
    r.number("Kilométrage", f.odometer, v.odometer);
    r.date("1re immatriculation", f.first_reg, v.firstRegistration);
    r.date("Contrôle technique", f.ct_due, v.technicalInspectionDue);
    r.date("Chronotachygraphe", f.tacho_due, v.tachographDue);
    r.date("Assurance", f.insurance_due, v.insuranceDue);
    if (r.refuse(app)) return Task::none();
    v.energy = f.energy;
    v.status = f.status;
    v.categoryId = f.category;
    return start_save(app, "vehicles", task_save_vehicle(app.api, std::move(v), f.editing_id.has_value()));
}

// Customers.

void fill_customer_form(App& app, const std::optional<Uuid>& id) {
    const Customer* c = find_record(app.customers, id);
    CustomerForm f;
    if (c) {
        f.code = c->code;
        f.name = c->name;
        f.contact_name = c->contactName.value_or("");
        f.phone = c->phone.value_or("");
        f.email = c->email.value_or("");
        f.city = c->city.value_or("");
        f.siret = c->siret.value_or("");
        f.notes = c->notes.value_or("");
        f.editing_id = c->id;
    }
    app.customer_form = std::move(f);
    app.open_form("customers");
}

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

Task save_customer(App& app) {
    if (save_blocked(app, "customers")) return Task::none();
    const CustomerForm& f = app.customer_form;
    Customer c;
    if (const Customer* base = find_record(app.customers, f.editing_id)) c = *base;
    c.id = f.editing_id ? *f.editing_id : app.services.new_uuid();
    c.code = f.code;
    c.name = f.name;
    c.contactName = opt_text(f.contact_name);
    c.phone = opt_text(f.phone);
    c.email = opt_text(f.email);
    c.city = opt_text(f.city);
    c.siret = opt_text(f.siret);
    c.notes = opt_text(f.notes);
    return start_save(app, "customers", task_save_customer(app.api, std::move(c), f.editing_id.has_value()));
}

// Subcontractors.

void fill_subcontractor_form(App& app, const std::optional<Uuid>& id) {
    const Subcontractor* c = find_record(app.subcontractors, id);
    SubcontractorForm f;
    if (c) {
        f.name = c->name;
        f.contact_name = c->contactName.value_or("");
        f.phone = c->phone.value_or("");
        f.email = c->email.value_or("");
        f.licence = c->transportLicence.value_or("");
        f.licence_expiry = date_text(c->licenceExpiry);
        f.insurance_expiry = date_text(c->insuranceExpiry);
        f.notes = c->notes.value_or("");
        f.active = c->active;
        f.editing_id = c->id;
    }
    app.subcontractor_form = std::move(f);
    app.open_form("subcontractors");
}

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

Task save_subcontractor(App& app) {
    if (save_blocked(app, "subcontractors")) return Task::none();
    const SubcontractorForm& f = app.subcontractor_form;
    Subcontractor c;
    if (const Subcontractor* base = find_record(app.subcontractors, f.editing_id)) c = *base;
    c.id = f.editing_id ? *f.editing_id : app.services.new_uuid();
    c.name = f.name;
    c.contactName = opt_text(f.contact_name);
    c.phone = opt_text(f.phone);
    c.email = opt_text(f.email);
    c.transportLicence = opt_text(f.licence);
    c.notes = opt_text(f.notes);
    Reader r;
    r.date("Fin licence", f.licence_expiry, c.licenceExpiry);
    r.date("Fin assurance", f.insurance_expiry, c.insuranceExpiry);
    if (r.refuse(app)) return Task::none();
    c.active = f.active;
    return start_save(app, "subcontractors",
                      task_save_subcontractor(app.api, std::move(c), f.editing_id.has_value()));
}

// Quotes.

std::string time_text(std::int32_t seconds) { return text::format_hhmm(seconds); }

void reset_quote_form(App& app) {
    Form f;
    const std::string day = text::format_date_dmy(app.selected_date);
    f.fields = {{"status", "Draft"},   {"trip_date", day},   {"return_date", day}, {"dep_time", "08:00"},
                {"arr_time", "09:30"}, {"return_dep", "17:00"}, {"return_arr", "18:30"}, {"vat", "10"},
                {"passengers", "50"},  {"vehicles", "1"}};
    if (!app.customers.empty()) f.fields["customer_id"] = app.customers.front().id.to_string();
    app.quote_form = std::move(f);
    app.open_form("quotes");
}

void fill_quote_form(App& app, const std::optional<Uuid>& id) {
    const Quote* q = find_record(app.quotes, id);
    if (!q) {
        reset_quote_form(app);
        return;
    }
    Form f;
    auto& x = f.fields;
    x["title"] = q->title;
    x["notes"] = q->notes.value_or("");
    x["trip_date"] = date_text(q->tripDate);
    x["dep_time"] = time_text(q->departureTime);
    x["arr_time"] = time_text(q->arrivalTime);
    x["return_date"] = date_text(q->returnDate);
    x["return_dep"] = time_text(q->returnDepartureTime);
    x["return_arr"] = time_text(q->returnArrivalTime);
    x["from"] = q->from;
    x["to"] = q->to;
    x["km"] = number_text(q->kilometers);
    x["vat"] = number_text(std::optional<double>(q->vatRate));
    x["passengers"] = std::to_string(q->passengers);
    x["vehicles"] = std::to_string(q->vehicles);
    char price[64];
    std::snprintf(price, sizeof price, "%.2f", q->priceExclTax);
    x["price_ht"] = price;
    x["status"] = q->status;
    if (q->customerId) x["customer_id"] = q->customerId->to_string();
    if (q->vehicleCategoryId) x["category_id"] = q->vehicleCategoryId->to_string();
    if (q->hasReturn) x["round_trip"] = "1";
    f.editing_id = q->id;
    app.quote_form = std::move(f);
    app.open_form("quotes");
}

std::optional<Uuid> form_id(const Form& f, const std::string& key) {
    auto it = f.fields.find(key);
    if (it == f.fields.end() || it->second.empty()) return std::nullopt;
    auto id = Uuid::parse(it->second);
    if (!id) return std::nullopt;
    return *id;
}

void time_field(Reader& r, std::string_view caption, const std::string& text, std::int32_t& out) {
    if (trimmed(text).empty()) return;
    if (auto t = text::parse_time_of_day(text)) out = *t;
    else r.bad.push_back(std::string(caption));
}

Task save_quote(App& app) {
    if (save_blocked(app, "quotes")) return Task::none();
    const Form& f = app.quote_form;
    Quote q;
    if (const Quote* base = find_record(app.quotes, f.editing_id)) q = *base;
    q.id = f.editing_id ? *f.editing_id : app.services.new_uuid();
    q.title = f.get("title");
    q.notes = opt_text(f.get("notes"));
    q.from = f.get("from");
    q.to = f.get("to");
    q.status = f.get("status").empty() ? std::string("Draft") : f.get("status");
    q.customerId = form_id(f, "customer_id");
    q.vehicleCategoryId = form_id(f, "category_id");
    q.hasReturn = f.get("round_trip") == "1";
    Reader r;
    r.date("Date", f.get("trip_date"), q.tripDate);
    r.date("Date retour", f.get("return_date"), q.returnDate);
    time_field(r, "Départ", f.get("dep_time"), q.departureTime);
    time_field(r, "Arrivée", f.get("arr_time"), q.arrivalTime);
    time_field(r, "Départ retour", f.get("return_dep"), q.returnDepartureTime);
    time_field(r, "Arrivée retour", f.get("return_arr"), q.returnArrivalTime);
    r.number("Km", f.get("km"), q.kilometers);
    r.required_number("TVA (%)", f.get("vat"), q.vatRate);
    r.required_number("Voyageurs", f.get("passengers"), q.passengers);
    r.required_number("Véhicules", f.get("vehicles"), q.vehicles);
    r.required_number("Prix HT (€)", f.get("price_ht"), q.priceExclTax);
    if (r.refuse(app)) return Task::none();
    return start_save(app, "quotes", task_save_quote(app.api, std::move(q), f.editing_id.has_value()));
}

/// Vehicles × max(km × price per km + hours × price per hour, minimum price), from the chosen
/// category's tariff (the first category when none is chosen).
void estimate_quote(App& app) {
    Form& f = app.quote_form;
    const VehicleCategory* cat = find_record(app.vehicle_categories, form_id(f, "category_id"));
    if (!cat && !app.vehicle_categories.empty()) cat = &app.vehicle_categories.front();
    if (!cat) {
        app.push_toast(ToastKind::Warning, "Créez ou sélectionnez une catégorie de véhicule avec tarifs (€/km, €/h).");
        return;
    }
    Reader r;
    std::optional<double> km;
    r.number("Km", f.get("km"), km);
    std::int32_t vehicles = 1;
    r.required_number("Véhicules", f.get("vehicles"), vehicles);
    // Empty times count as the form's usual ones.
    std::int32_t dep = 8 * 3600, arr = 9 * 3600, rdep = 17 * 3600, rarr = 18 * 3600;
    time_field(r, "Départ", f.get("dep_time"), dep);
    time_field(r, "Arrivée", f.get("arr_time"), arr);
    const bool round_trip = f.get("round_trip") == "1";
    if (round_trip) {
        time_field(r, "Départ retour", f.get("return_dep"), rdep);
        time_field(r, "Arrivée retour", f.get("return_arr"), rarr);
    }
    if (!r.bad.empty()) {
        std::string list;
        for (const auto& b : r.bad) list += (list.empty() ? "" : ", ") + ("« " + b + " »");
        app.push_toast(ToastKind::Warning, "Valeur illisible, estimation impossible : " + list);
        return;
    }
    // Each leg counts at least one hour.
    auto leg = [](std::int32_t from, std::int32_t to) {
        const std::int64_t d = static_cast<std::int64_t>(to) - from;
        return d < 3601 ? 3600.0 : static_cast<double>(d);
    };
    const double hours = (leg(dep, arr) + (round_trip ? leg(rdep, rarr) : 0.0)) / 3600.0;
    const double by_distance = km.value_or(0.0) * cat->pricePerKm.value_or(0.0) + hours * cat->pricePerHour.value_or(0.0);
    const double minimum = cat->minimumPrice.value_or(0.0);
    const double per_vehicle = std::isnan(minimum) ? by_distance : std::max(by_distance, minimum);
    const double total = std::max<std::int32_t>(vehicles, 1) * per_vehicle;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", total);
    f.fields["price_ht"] = buf;
    app.push_toast(ToastKind::Info, "Estimation HT (" + cat->name + ") : " + buf + " €");
}

// Contracts.

void fill_contract_form(App& app, const std::optional<Uuid>& id) {
    const ServiceContract* c = find_record(app.contracts, id);
    Form f;
    if (c) {
        auto& x = f.fields;
        x["number"] = c->number;
        x["title"] = c->title;
        x["notes"] = c->notes.value_or("");
        x["commitment_number"] = c->commitmentNumber.value_or("");
        x["starts_on"] = date_text(c->startsOn);
        x["ends_on"] = date_text(c->endsOn);
        x["monthly_amount"] = number_text(c->monthlyAmount);
        x["revision_percent"] = number_text(std::optional<double>(c->revisionPercent));
        x["vat_rate"] = number_text(std::optional<double>(c->vatRate));
        x["billing"] = c->billing;
        x["payment_days"] = std::to_string(c->paymentDays);
        if (c->customerId) x["customer_id"] = c->customerId->to_string();
        f.editing_id = c->id;
    } else {
        f.fields = {{"billing", "PerService"}, {"vat_rate", "10.0"}, {"revision_percent", "0.0"}, {"payment_days", "30"}};
    }
    app.contract_form = std::move(f);
    app.open_form("contracts");
}

Task save_contract(App& app) {
    if (save_blocked(app, "contracts")) return Task::none();
    const Form& f = app.contract_form;
    ServiceContract c;
    if (const ServiceContract* base = find_record(app.contracts, f.editing_id)) c = *base;
    c.id = f.editing_id ? *f.editing_id : app.services.new_uuid();
    c.number = f.get("number");
    c.title = f.get("title");
    c.notes = opt_text(f.get("notes"));
    c.commitmentNumber = opt_text(f.get("commitment_number"));
    c.billing = f.get("billing");
    c.customerId = form_id(f, "customer_id");
    Reader r;
    r.date("Début", f.get("starts_on"), c.startsOn);
    r.date("Fin", f.get("ends_on"), c.endsOn);
    r.number("Forfait mensuel HT", f.get("monthly_amount"), c.monthlyAmount);
    r.required_number("Révision (%)", f.get("revision_percent"), c.revisionPercent);
    r.required_number("TVA (%)", f.get("vat_rate"), c.vatRate);
    r.required_number("Délai paiement (j)", f.get("payment_days"), c.paymentDays);
    if (r.refuse(app)) return Task::none();
    return start_save(app, "contracts", task_save_contract(app.api, std::move(c), f.editing_id.has_value()));
}

// Regular segments.

/// The new-segment form; a reset after a delete leaves the minutes empty.
SegmentForm new_segment_form(bool with_minutes) {
    SegmentForm f;
    if (!with_minutes) f.min_before = f.min_after = "";
    return f;
}

void fill_segment_form(App& app, const std::optional<Uuid>& id) {
    const Segment* s = find_record(app.segments, id);
    if (!s) {
        app.segment_form = new_segment_form(true);
        return;
    }
    SegmentForm f;
    f.code = s->code;
    f.label = s->label;
    f.activity = s->activity;
    f.weekdays = s->weekdays;
    f.dep_loc = s->departureLocation;
    f.arr_loc = s->arrivalLocation;
    f.dep_time = time_text(s->departureTime);
    f.arr_time = time_text(s->arrivalTime);
    f.min_before = std::to_string(s->minutesBefore);
    f.min_after = std::to_string(s->minutesAfter);
    f.added_dates = text::format_date_list(s->addedDates);
    f.excluded_dates = text::format_date_list(s->excludedDates);
    f.passengers = number_text(s->passengers);
    if (s->pricePerService) {
        char price[64];
        std::snprintf(price, sizeof price, "%.2f", *s->pricePerService);
        f.price = price;
    }
    f.notes = s->notes.value_or("");
    f.customer = s->customerId;
    f.contract = s->contractId;
    f.subcontractor = s->subcontractorId;
    f.category = s->vehicleCategoryId;
    f.driver = s->defaultDriverId;
    f.vehicle = s->defaultVehicleId;
    f.collective_ticket = s->requiresCollectiveTicket;
    f.editing_id = s->id;
    app.segment_form = std::move(f);
    app.open_form("segments");
}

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

std::optional<Uuid>* segment_pick(SegmentForm& f, std::string_view key) {
    if (key == "customer") return &f.customer;
    if (key == "contract") return &f.contract;
    if (key == "subcontractor") return &f.subcontractor;
    if (key == "category") return &f.category;
    if (key == "driver") return &f.driver;
    if (key == "vehicle") return &f.vehicle;
    return nullptr;
}

/// A whole number of minutes: empty gives 10.
void minutes_field(Reader& r, std::string_view caption, const std::string& text, std::int32_t& out) {
    std::optional<std::int32_t> v;
    r.number(caption, text, v);
    if (v && *v < 0) r.bad.push_back(std::string(caption));
    out = v && *v >= 0 ? *v : 10;
}

void date_list_field(Reader& r, std::string_view caption, const std::string& text, std::vector<Date>& out) {
    std::vector<std::string> skipped;
    std::vector<Date> days = text::parse_date_list(text, &skipped);
    if (!skipped.empty()) r.bad.push_back(std::string(caption));
    else out = std::move(days);
}

Task save_segment(App& app) {
    if (save_blocked(app, "segments")) return Task::none();
    const SegmentForm& f = app.segment_form;
    Segment s;
    if (const Segment* base = find_record(app.segments, f.editing_id)) s = *base;
    s.id = f.editing_id ? *f.editing_id : app.services.new_uuid();
    s.code = f.code;
    s.label = f.label;
    s.activity = f.activity;
    s.weekdays = f.weekdays;
    s.departureLocation = f.dep_loc;
    s.arrivalLocation = f.arr_loc;
    s.departureTime = 25200;
    s.arrivalTime = 28800;
    Reader r;
    time_field(r, "Départ (HH:MM)", f.dep_time, s.departureTime);
    time_field(r, "Arrivée (HH:MM)", f.arr_time, s.arrivalTime);
    minutes_field(r, "Avant (min)", f.min_before, s.minutesBefore);
    minutes_field(r, "Après (min)", f.min_after, s.minutesAfter);
    r.number("Voyageurs", f.passengers, s.passengers);
    r.number("Prix / service (€ HT)", f.price, s.pricePerService);
    date_list_field(r, "Dates ajoutées", f.added_dates, s.addedDates);
    date_list_field(r, "Dates exclues", f.excluded_dates, s.excludedDates);
    if (r.refuse(app)) return Task::none();
    s.notes = opt_text(f.notes);
    s.customerId = f.customer;
    s.contractId = f.contract;
    s.subcontractorId = f.subcontractor;
    s.vehicleCategoryId = f.category;
    s.defaultDriverId = f.driver;
    s.defaultVehicleId = f.vehicle;
    s.requiresCollectiveTicket = f.collective_ticket;
    return start_save(app, "segments", task_save_segment(app.api, std::move(s), f.editing_id.has_value()));
}

// After a create the form takes the id the server kept, so that a second save updates.
void adopt_saved_id(App& app, const std::string& resource, const Uuid& id) {
    auto adopt = [&](std::optional<Uuid>& editing) {
        if (!editing && !id.is_nil()) editing = id;
    };
    if (resource == "drivers") adopt(app.driver_form.editing_id);
    else if (resource == "vehicles") adopt(app.vehicle_form.editing_id);
    else if (resource == "customers") adopt(app.customer_form.editing_id);
    else if (resource == "quotes") adopt(app.quote_form.editing_id);
    else if (resource == "contracts") adopt(app.contract_form.editing_id);
    else if (resource == "subcontractors") adopt(app.subcontractor_form.editing_id);
    else if (resource == "segments") adopt(app.segment_form.editing_id);
    else if (resource == "establishments") adopt(app.establishment_form.editing_id);
    else if (resource == "vehicle-categories") adopt(app.vehicle_category_form.editing_id);
    else if (resource == "users") {
        adopt(app.user_account_form.editing_id);
        // The password went with the save: it is not kept on screen.
        wipe_secret(app.user_account_form.fields["password"]);
    }
}

}  // namespace

Task start_save(App& app, const std::string& resource, Task task) {
    return app.within(std::move(task), Within{}.form(resource).write(resource));
}

bool save_blocked(const App& app, const std::string& resource) { return !app.api || app.writing(resource); }

Task delete_record(App& app, std::string resource, const Uuid& id, std::string text) {
    if (!app.api) return Task::none();
    app.open_form(resource);
    const std::string key = resource + ".delete";
    return app.within(task_delete_record(app.api, std::move(resource), id, std::move(text)), Within{}.write(key));
}

Task update_records(App& app, Message m) {
    return m.visit<RecordsMessage>(
        Arms{
            [&](DriversLoaded& x) { store(app, x.result, app.drivers, OnError::Drop); return Task::none(); },
            [&](VehiclesLoaded& x) { store(app, x.result, app.vehicles, OnError::Drop); return Task::none(); },
            [&](CustomersLoaded& x) { store(app, x.result, app.customers, OnError::Drop); return Task::none(); },
            [&](SegmentsLoaded& x) { store(app, x.result, app.segments, OnError::Drop); return Task::none(); },
            [&](ContractsLoaded& x) { store(app, x.result, app.contracts, OnError::Drop); return Task::none(); },
            [&](QuotesLoaded& x) { store(app, x.result, app.quotes, OnError::Drop); return Task::none(); },
            [&](InvoicesLoaded& x) { store(app, x.result, app.invoices, OnError::Drop); return Task::none(); },
            [&](SubcontractorsLoaded& x) {
                app.loading = false;
                if (!x.result) return Task::none();
                app.subcontractors = std::move(x.result->subcontractors);
                app.subcontracting_statement = std::move(x.result->statement);
                return Task::none();
            },
            [&](RecordSaved& x) {
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                adopt_saved_id(app, x.resource, *x.result);
                app.push_toast(ToastKind::Success, std::move(x.text));
                return app.reload_screen();
            },

            // Drivers.
            [&](SelectDriver& x) {
                app.palette_open = false;
                app.screen = Screen::Staff;
                fill_driver_form(app, x.id);
                return focus_new_record_form(x.id);
            },
            [&](DriverFieldChanged& x) {
                if (std::string* f = driver_field(app.driver_form, x.key)) *f = std::move(x.text);
                return Task::none();
            },
            [&](SetDriverActive& x) { app.driver_form.active = x.value; return Task::none(); },
            [&](SelectDriverEstablishment& x) { app.driver_form.establishment = x.id; return Task::none(); },
            [&](SelectDriverDefaultVehicle& x) { app.driver_form.default_vehicle = x.id; return Task::none(); },
            [&](SaveDriver&) { return save_driver(app); },
            [&](DeleteDriver& x) {
                if (!app.api) return Task::none();
                app.driver_form = DriverForm{};
                return delete_record(app, "drivers", x.id, "Conducteur supprimé");
            },

            // Vehicles.
            [&](SelectVehicle& x) {
                fill_vehicle_form(app, x.id);
                return focus_new_record_form(x.id);
            },
            [&](VehicleFieldChanged& x) {
                if (std::string* f = vehicle_field(app.vehicle_form, x.key)) *f = std::move(x.text);
                return Task::none();
            },
            [&](SelectVehicleEnergy& x) { app.vehicle_form.energy = std::move(x.text); return Task::none(); },
            [&](SelectVehicleStatus& x) { app.vehicle_form.status = std::move(x.text); return Task::none(); },
            [&](SelectVehicleFormCategory& x) { app.vehicle_form.category = x.id; return Task::none(); },
            [&](SaveVehicle&) { return save_vehicle(app); },
            [&](DeleteVehicle& x) {
                if (!app.api) return Task::none();
                app.vehicle_form = VehicleForm{};
                return delete_record(app, "vehicles", x.id, "Véhicule supprimé");
            },

            // Customers.
            [&](SelectCustomer& x) {
                fill_customer_form(app, x.id);
                return focus_new_record_form(x.id);
            },
            [&](CustomerFieldChanged& x) {
                if (std::string* f = customer_field(app.customer_form, x.key)) *f = std::move(x.text);
                return Task::none();
            },
            [&](SaveCustomer&) { return save_customer(app); },
            [&](DeleteCustomer& x) {
                if (!app.api) return Task::none();
                app.customer_form = CustomerForm{};
                return delete_record(app, "customers", x.id, "Client supprimé");
            },

            // Quotes.
            [&](SelectQuote& x) {
                fill_quote_form(app, x.id);
                return focus_new_record_form(x.id);
            },
            [&](QuoteFieldChanged& x) {
                if (is_field_key<QuoteFieldChanged>(x.key)) app.quote_form.fields[x.key] = std::move(x.text);
                return Task::none();
            },
            [&](SelectQuoteCustomer& x) {
                if (x.index < app.customers.size())
                    app.quote_form.fields["customer_id"] = app.customers[x.index].id.to_string();
                return Task::none();
            },
            [&](SelectQuoteStatus& x) { app.quote_form.fields["status"] = std::move(x.text); return Task::none(); },
            [&](SelectQuoteCategory& x) {
                app.quote_form.fields["category_id"] = x.id ? x.id->to_string() : std::string();
                return Task::none();
            },
            [&](SetQuoteRoundTrip& x) {
                app.quote_form.fields["round_trip"] = x.value ? "1" : "";
                return Task::none();
            },
            [&](EstimateQuote&) { estimate_quote(app); return Task::none(); },
            [&](SaveQuote&) { return save_quote(app); },
            [&](DeleteQuote& x) {
                if (!app.api) return Task::none();
                reset_quote_form(app);
                return delete_record(app, "quotes", x.id, "Devis supprimé");
            },
            [&](CreateMissionFromQuote& x) {
                if (!app.api) return Task::none();
                return task_create_mission_from_quote(app.api, x.id);
            },
            [&](InvoiceQuote& x) {
                if (!app.api) return Task::none();
                return task_invoice_quote(app.api, x.id);
            },
            [&](DownloadQuotePdf& x) {
                if (!app.api) return Task::none();
                return task_download(app.api, api::quote_pdf_path(x.id), "devis.pdf");
            },

            // Contracts.
            [&](SelectContract& x) {
                fill_contract_form(app, x.id);
                return focus_new_record_form(x.id);
            },
            [&](ContractFieldChanged& x) {
                if (is_field_key<ContractFieldChanged>(x.key)) app.contract_form.fields[x.key] = std::move(x.text);
                return Task::none();
            },
            [&](SelectContractCustomer& x) {
                if (x.index < app.customers.size())
                    app.contract_form.fields["customer_id"] = app.customers[x.index].id.to_string();
                return Task::none();
            },
            [&](SelectContractBilling& x) { app.contract_form.fields["billing"] = std::move(x.text); return Task::none(); },
            [&](SaveContract&) { return save_contract(app); },
            [&](DeleteContract& x) {
                if (!app.api) return Task::none();
                app.contract_form = Form{};
                return delete_record(app, "contracts", x.id, "Contrat supprimé");
            },

            // Subcontractors.
            [&](SelectSubcontractor& x) {
                fill_subcontractor_form(app, x.id);
                return focus_new_record_form(x.id);
            },
            [&](SubcontractorFieldChanged& x) {
                if (std::string* f = subcontractor_field(app.subcontractor_form, x.key)) *f = std::move(x.text);
                return Task::none();
            },
            [&](SetSubcontractorActive& x) { app.subcontractor_form.active = x.value; return Task::none(); },
            [&](SaveSubcontractor&) { return save_subcontractor(app); },
            [&](DeleteSubcontractor& x) {
                if (!app.api) return Task::none();
                app.subcontractor_form = SubcontractorForm{};
                return delete_record(app, "subcontractors", x.id, "Sous-traitant supprimé");
            },

            // Regular segments.
            [&](SelectSegment& x) {
                fill_segment_form(app, x.id);
                return focus_new_record_form(x.id);
            },
            [&](SegmentFieldChanged& x) {
                if (std::string* f = segment_field(app.segment_form, x.key)) *f = std::move(x.text);
                return Task::none();
            },
            [&](SelectSegmentActivity& x) { app.segment_form.activity = std::move(x.text); return Task::none(); },
            [&](SelectSegmentWeekdays& x) { app.segment_form.weekdays = std::move(x.text); return Task::none(); },
            [&](SegmentPickChanged& x) {
                if (auto* f = segment_pick(app.segment_form, x.key)) *f = x.id;
                return Task::none();
            },
            [&](SetCollectiveTicketRequired& x) { app.segment_form.collective_ticket = x.value; return Task::none(); },
            [&](SaveSegment&) { return save_segment(app); },
            [&](DeleteSegment& x) {
                if (!app.api) return Task::none();
                app.segment_form = new_segment_form(false);
                return delete_record(app, "segments", x.id, "Segment supprimé");
            },
            [&](DownloadCollectiveTickets&) {
                if (!app.api) return Task::none();
                return task_download_all_collective_tickets(app.api, app.selected_date);
            },

            // Invoices.
            [&](SetInvoiceStatus& x) {
                if (!app.api) return Task::none();
                const Invoice* found = find_record(app.invoices, std::optional<Uuid>(x.invoice_id));
                if (!found) return Task::none();
                Invoice copy = *found;
                copy.status = x.status;
                if (x.status == "Paid") copy.paidOn = app.selected_date;
                return task_save_invoice(app.api, std::move(copy));
            },
            [&](RunRegularBilling&) {
                if (!app.api) return Task::none();
                return task_run_regular_billing(app.api, app.period_year, app.period_month);
            },
            [&](RegularBillingDone& x) {
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                app.push_toast(ToastKind::Success, std::to_string(x.result->invoices) + " brouillon(s) créé(s) (" +
                                                       std::to_string(x.result->services) + " services)");
                return app.reload_screen();
            },
            [&](DownloadInvoicePdf& x) {
                if (!app.api) return Task::none();
                return task_download(app.api, api::invoice_pdf_path(x.id), "facture.pdf");
            },
            [&](SendInvoiceReminder& x) {
                if (!app.api) return Task::none();
                return task_send_invoice_reminder(app.api, x.id);
            },
            [&](ExportSalesJournal&) {
                if (!app.api) return Task::none();
                const auto [from, to] = sales_journal_period(app.period_year, app.period_month, app.selected_date);
                return task_download(app.api, api::invoice_export_path(from, to), "journal-ventes.csv");
            },
            [&](DeleteInvoiceDraft& x) {
                return delete_record(app, "invoices", x.id, "Brouillon de facture supprimé");
            },
            no_arm,
        });
}

}  // namespace melvora::app
