// The declared forms of the settings: establishments and vehicle categories.
#include <array>

#include "app/chrome/form_fields.hpp"
#include "app/tasks/record_tasks.hpp"
#include "app/update/declared_fields.hpp"
#include "app/update/declared_forms.hpp"

namespace melvora::app {

namespace ff = form_fields;

// Establishments.

std::span<const FormField<Establishment, EstablishmentForm>> EstablishmentDecl::fields() {
    // Static, because the caller receives only a span over the rows: an automatic array would be
    // gone on return. Each row ties a form member to a record member at compile time and gives the
    // key they share, which need not match the member's spelling: "licence" goes with
    // transportLicence.
    static constexpr auto table = std::to_array<FormField<Establishment, EstablishmentForm>>({
        ff::typed<&EstablishmentForm::name, &Establishment::name>("name"),
        ff::text<&EstablishmentForm::address, &Establishment::address>("address"),
        ff::text<&EstablishmentForm::postal_code, &Establishment::postalCode>("postal_code"),
        ff::text<&EstablishmentForm::city, &Establishment::city>("city"),
        ff::text<&EstablishmentForm::phone, &Establishment::phone>("phone"),
        ff::no_input(ff::text<&EstablishmentForm::email, &Establishment::email>("email")),
        ff::text<&EstablishmentForm::siret, &Establishment::siret>("siret"),
        ff::text<&EstablishmentForm::licence, &Establishment::transportLicence>("licence"),
        ff::text<&EstablishmentForm::dispatch_phone, &Establishment::dispatchPhone>("dispatch_phone"),
        ff::text<&EstablishmentForm::footer, &Establishment::roadSheetFooter>("footer"),
    });
    return table;
}
// A reference into App, so a change made through it is a change to the open form; list below gives
// the collection the same way.
EstablishmentForm& EstablishmentDecl::form(App& app) { return app.establishment_form; }
RecordList<Establishment>& EstablishmentDecl::list(App& app) { return app.establishments; }
std::string EstablishmentDecl::name(const Establishment& e) { return e.name; }
// A new establishment depends on neither the app nor the day, so both parameters stay unnamed and
// the record starts from its member defaults.
Establishment EstablishmentDecl::fresh(const App&, Date) { return {}; }
EstablishmentForm EstablishmentDecl::blank(const App&) { return {}; }
// A nameless establishment is not sent (the button says so by waiting).
bool EstablishmentDecl::check(const App&, const EstablishmentDecl::FormType& f, Date, Establishment&, FormReader&) { return !is_blank(f.name); }
// The record is taken by value so that it can be moved into the task. The caller decides whether
// it already exists; nothing here looks it up in the list.
WriteJob EstablishmentDecl::save(const App& app, Establishment e, bool existing) {
    return task_save_establishment(app.api, std::move(e), existing);
}

// Vehicle categories.

namespace {

/// The code, "CAT" when left blank.
constexpr FormField<VehicleCategory, VehicleCategoryForm> category_code() {
    using Field = FormField<VehicleCategory, VehicleCategoryForm>;
    // The functions receive the row as an argument instead of capturing it. Capturing nothing,
    // they can be stored in a constexpr table. In order, they give the text to edit, fill the form
    // from the record and read the form into the record.
    return Field{"code", {}, Field::Kind::Text, 0, 0, [](const Field&, VehicleCategoryForm& f) { return &f.code; },
                 [](const Field& d, const Refill& put, VehicleCategoryForm& f, const VehicleCategory& c) { put(d.key, f.code, c.code); },
                 [](const Field& d, FormReader& in, const VehicleCategoryForm& f, VehicleCategory& c) {
                     // Only the record gets the fallback, because the form is const here: the code
                     // box stays blank until a refill puts the record's code into it. A code that
                     // is not blank is handed over as typed.
                     in.choice(d.key, is_blank(f.code) ? std::string("CAT") : f.code, c.code);
                 }};
}

}  // namespace

std::span<const FormField<VehicleCategory, VehicleCategoryForm>> VehicleCategoryDecl::fields() {
    static constexpr auto table = std::to_array<FormField<VehicleCategory, VehicleCategoryForm>>({
        category_code(),
        ff::typed<&VehicleCategoryForm::name, &VehicleCategory::name>("name"),
        ff::whole<&VehicleCategoryForm::seats, &VehicleCategory::seats>("seats", "Places"),
        ff::untrimmed<&VehicleCategoryForm::length, &VehicleCategory::lengthMeters>("length", "Longueur (m)", 1),
        ff::untrimmed<&VehicleCategoryForm::price_km, &VehicleCategory::pricePerKm>("price_km", "Prix / km", 2),
        ff::untrimmed<&VehicleCategoryForm::price_hour, &VehicleCategory::pricePerHour>("price_hour", "Prix / heure", 2),
        ff::untrimmed<&VehicleCategoryForm::min_price, &VehicleCategory::minimumPrice>("min_price", "Prix minimum", 2),
    });
    return table;
}
VehicleCategoryForm& VehicleCategoryDecl::form(App& app) { return app.vehicle_category_form; }
RecordList<VehicleCategory>& VehicleCategoryDecl::list(App& app) { return app.vehicle_categories; }
std::string VehicleCategoryDecl::name(const VehicleCategory& c) { return c.name; }
VehicleCategory VehicleCategoryDecl::fresh(const App&, Date) { return {}; }
VehicleCategoryForm VehicleCategoryDecl::blank(const App&) { return {}; }
bool VehicleCategoryDecl::check(const App&, const VehicleCategoryDecl::FormType& f, Date, VehicleCategory&, FormReader&) {
    // Only the name is required. A form with the name "Minibus" and no code passes and carries
    // "CAT", while one with a code and a blank name is held back.
    return !is_blank(f.name);
}
WriteJob VehicleCategoryDecl::save(const App& app, VehicleCategory c, bool existing) {
    return task_save_vehicle_category(app.api, std::move(c), existing);
}

}  // namespace melvora::app
