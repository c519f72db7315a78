// The declared forms of the workshop: work orders, maintenance plans and parts.
#include <array>

#include "app/chrome/form_fields.hpp"
#include "app/tasks/workshop_tasks.hpp"
#include "app/update/declared_fields.hpp"
#include "app/update/declared_forms.hpp"
#include "text/format.hpp"

namespace melvora::app {

namespace ff = form_fields;

// Work orders.

namespace {

std::string order_vehicle(const WorkOrder& o) { return id_text(o.vehicleId); }
std::string order_kind(const WorkOrder& o) { return o.kind; }
std::string order_status(const WorkOrder& o) { return o.status; }
// The text must agree with blank and check, which use "1" for yes. True becomes "1" and reads back
// as true, false becomes an empty text and reads back as false; any other text, even "true", reads
// as false.
std::string order_immobilizes(const WorkOrder& o) { return o.immobilizes ? "1" : ""; }

/// The start date, read by the declaration's `check` (a blank one is the working day).
constexpr FormField<WorkOrder, Form> order_start() {
    using Field = FormField<WorkOrder, Form>;
    // The general Form keeps its texts by key, so the row looks its text up instead of naming a
    // member. Indexing adds an empty entry when the key is not there yet.
    return Field{"start_date", "Début", Field::Kind::Text, 0, 0, [](const Field& d, Form& f) { return &f.fields[std::string(d.key)]; },
                 [](const Field& d, const Refill& put, Form& f, const WorkOrder& o) {
                     put(d.key, f.fields[std::string(d.key)], date_text(o.startDate));
                 },
                 [](const Field&, FormReader&, const Form&, WorkOrder&) {}};
}

}  // namespace

std::span<const FormField<WorkOrder, Form>> WorkOrderDecl::fields() {
    // These rows use ff::keyed where a typed form would name a member. The key strings are
    // repeated in blank and check, so a key renamed here must be renamed there too. The four
    // choices at the end are turned into text by the functions above and read back by check.
    static constexpr auto table = std::to_array<FormField<WorkOrder, Form>>({
        ff::typed<ff::keyed, &WorkOrder::title>("title"),
        order_start(),
        ff::date<ff::keyed, &WorkOrder::endDate>("end_date", "Fin"),
        ff::text<ff::keyed, &WorkOrder::workshop>("workshop"),
        ff::text<ff::keyed, &WorkOrder::notes>("notes"),
        ff::number<ff::keyed, &WorkOrder::cost>("cost", "Coût (€)", 2),
        keyed_choice<WorkOrder, order_vehicle>("vehicle"),
        keyed_choice<WorkOrder, order_kind>("kind"),
        keyed_choice<WorkOrder, order_status>("status"),
        keyed_choice<WorkOrder, order_immobilizes>("immobilizes"),
    });
    return table;
}
Form& WorkOrderDecl::form(App& app) { return app.work_order_form; }
RecordList<WorkOrder>& WorkOrderDecl::list(App& app) { return app.work_orders; }
std::string WorkOrderDecl::name(const WorkOrder& o) { return o.title; }
WorkOrder WorkOrderDecl::fresh(const App&, Date) { return {}; }
Form WorkOrderDecl::blank(const App& app) {
    Form f;
    // Assigns the whole map, so any field not listed has no entry at all. "Repair" and "Planned"
    // are the values that check passes to the record as they stand, not captions. The date is the
    // day selected in the app, which need not be today.
    f.fields = {{"kind", "Repair"},
                {"status", "Planned"},
                {"start_date", format_form_date(app.selected_date)},
                {"immobilizes", "1"}};
    // front() on an empty list is undefined, hence the test. With no vehicle loaded the key stays
    // absent, and check leaves the choice to work_order_vehicle.
    if (!app.vehicles.empty()) f.fields["vehicle"] = app.vehicles.front().id.to_string();
    return f;
}
// Reads the parts of the form that need more than one row can give: the app for the vehicle, the
// working day for the start date. It always returns true, so an unreadable date can be reported
// only through the reader.
bool WorkOrderDecl::check(const App& app, const Form& f, Date day, WorkOrder& o, FormReader& r) {
    r.choice("vehicle", work_order_vehicle(app, f), o.vehicleId);
    r.choice("kind", f.get("kind"), o.kind);
    r.choice("status", f.get("status"), o.status);
    r.choice("immobilizes", f.get("immobilizes") == "1", o.immobilizes);
    // When the reader is not reading this field, the record's date is left alone. Without the
    // test, an order that has no start date would be given the working day merely by being saved.
    if (r.reads("start_date")) {
        // The reader fills a plain Date while the record holds an optional one, so a local stands
        // between them. It starts from the recorded date, or from the working day when there is
        // none. For an order dated 3 March on a working day of 10 March, start begins at 3 March,
        // and a blank text gives 10 March.
        Date start = o.startDate.value_or(day);
        r.date("start_date", "Début", f.get("start_date"), start, day);
        o.startDate = start;
    }
    return true;
}
WriteJob WorkOrderDecl::save(const App& app, WorkOrder o, bool existing) {
    return task_save_work_order(app.api, std::move(o), existing);
}

// Maintenance plans.

namespace {

using PlanField = FormField<MaintenancePlan, MaintenancePlanForm>;

/// The name, trimmed.
constexpr PlanField plan_name() {
    return PlanField{"name", {}, PlanField::Kind::Text, 0, 0, [](const PlanField&, MaintenancePlanForm& f) { return &f.name; },
                     [](const PlanField& d, const Refill& put, MaintenancePlanForm& f, const MaintenancePlan& pl) {
                         put(d.key, f.name, pl.name);
                     },
                     [](const PlanField& d, FormReader& in, const MaintenancePlanForm& f, MaintenancePlan& pl) {
                         // " Vidange " is sent as "Vidange", while the form keeps its spaces. A
                         // blank name becomes an empty string and check does not refuse it, which
                         // is where the declaration's unnamed text matters.
                         in.choice(d.key, trimmed(f.name), pl.name);
                     }};
}

/// The nature, "Preventive" when none is chosen.
constexpr PlanField plan_kind() {
    // A choice has no text box, so the accessor for the edited text is null here and in
    // plan_target. Code that walks the rows must test it before calling.
    return PlanField{"kind", {}, PlanField::Kind::Choice, 0, 0, nullptr,
                     [](const PlanField& d, const Refill& put, MaintenancePlanForm& f, const MaintenancePlan& pl) {
                         put(d.key, f.kind, pl.kind);
                     },
                     [](const PlanField& d, FormReader& in, const MaintenancePlanForm& f, MaintenancePlan& pl) {
                         // Only an empty kind falls back. The form is left as it is, so it can
                         // still show no choice while the record says "Preventive".
                         in.choice(d.key, f.kind.empty() ? std::string("Preventive") : f.kind, pl.kind);
                     }};
}

/// One vehicle or one category: a vehicle chosen leaves no category.
constexpr PlanField plan_target() {
    return PlanField{"target", {}, PlanField::Kind::Choice, 0, 0, nullptr,
                     [](const PlanField& d, const Refill& put, MaintenancePlanForm& f, const MaintenancePlan& pl) {
                         // Both halves are refilled under the one key "target". They are therefore
                         // kept or replaced together, and a reload cannot pair a vehicle just
                         // chosen with the category of the stored plan.
                         put(d.key, f.vehicle, pl.vehicleId);
                         put(d.key, f.category, pl.categoryId);
                     },
                     [](const PlanField& d, FormReader& in, const MaintenancePlanForm& f, MaintenancePlan& pl) {
                         in.choice(d.key, f.vehicle, pl.vehicleId);
                         // Both record members are written on each read, so moving a plan from a
                         // category to a vehicle clears the old category in the same save. If the
                         // form holds both, the vehicle wins; if it holds neither, both are sent
                         // empty, and check lets that through.
                         in.choice(d.key, f.vehicle ? std::nullopt : f.category, pl.categoryId);
                     }};
}

}  // namespace

std::span<const PlanField> MaintenancePlanDecl::fields() {
    static constexpr auto table = std::to_array<PlanField>({
        plan_name(),
        plan_kind(),
        plan_target(),
        ff::whole<&MaintenancePlanForm::km, &MaintenancePlan::intervalKm>("km", "Intervalle (km)"),
        ff::whole<&MaintenancePlanForm::months, &MaintenancePlan::intervalMonths>("months", "Intervalle (mois)"),
        ff::choice<&MaintenancePlanForm::immobilizes, &MaintenancePlan::immobilizes>("immobilizes"),
        ff::text<&MaintenancePlanForm::notes, &MaintenancePlan::notes>("notes"),
    });
    return table;
}
MaintenancePlanForm& MaintenancePlanDecl::form(App& app) { return app.maintenance_plan_form; }
RecordList<MaintenancePlan>& MaintenancePlanDecl::list(App& app) { return app.maintenance_plans; }
std::string MaintenancePlanDecl::name(const MaintenancePlan& pl) { return pl.name; }
MaintenancePlan MaintenancePlanDecl::fresh(const App&, Date) { return {}; }
MaintenancePlanForm MaintenancePlanDecl::blank(const App&) { return {}; }
// The rows do all the reading and supply the fallbacks, so nothing is left to verify here, not
// even that an interval or a target was given.
bool MaintenancePlanDecl::check(const App&, const MaintenancePlanDecl::FormType&, Date, MaintenancePlan&, FormReader&) { return true; }
WriteJob MaintenancePlanDecl::save(const App& app, MaintenancePlan pl, bool existing) {
    return task_save_maintenance_plan(app.api, std::move(pl), existing);
}

// Parts.

namespace {

using PartField = FormField<Part, PartForm>;

/// A text that cannot be blank: blank sends `fallback()`.
template <std::string PartForm::*FM, std::string Part::*RM, auto fallback>
constexpr PartField defaulted(std::string_view key) {
    // The members and the fallback are template parameters, not function arguments, so the
    // functions below can use them without capturing anything.
    return PartField{key, {}, PartField::Kind::Text, 0, 0, [](const PartField&, PartForm& f) { return &(f.*FM); },
                     [](const PartField& d, const Refill& put, PartForm& f, const Part& p) { put(d.key, f.*FM, p.*RM); },
                     [](const PartField& d, FormReader& in, const PartForm& f, Part& p) {
                         // A unit of two spaces is sent as "u"; "kg" is sent as typed. The
                         // fallback is called only when the text is blank.
                         in.choice(d.key, is_blank(f.*FM) ? std::string(fallback()) : f.*FM, p.*RM);
                     }};
}
// A string literal cannot be a template argument, but a lambda without captures can, so each
// fallback text is wrapped in one.
constexpr auto kReference = [] { return "REF"; };
constexpr auto kUnit = [] { return "u"; };

/// The stock, not trimmed; blank reads as none in stock.
constexpr PartField part_stock() {
    return PartField{"stock", "Stock", PartField::Kind::Text, 1, 0, [](const PartField&, PartForm& f) { return &f.stock; },
                     [](const PartField& d, const Refill& put, PartForm& f, const Part& p) {
                         put(d.key, f.stock, decimal_text(p.stock, d.decimals));
                     },
                     [](const PartField& d, FormReader& in, const PartForm& f, Part& p) {
                         // The last argument is the value a blank text stands for. Emptying the
                         // box of a part with 12.5 in stock therefore sends 0 and does not keep
                         // the 12.5.
                         in.untrimmed_number(d.key, d.caption, f.stock, p.stock, 0.0);
                     }};
}

/// The quantity of the next stock movement: the form's own, never the part's. A part opened shows
/// the blank form's "1"; the part's save and a reload leave what was typed.
constexpr PartField receipt_quantity() {
    // The fill and read functions are empty, not null, so a walk can call them on every row
    // without a test. The row still gives the quantity a key and an editable text like any other
    // field.
    return PartField{"receipt_qty", "Quantité", PartField::Kind::Text, 0, 0,
                     [](const PartField&, PartForm& f) { return &f.receipt_qty; },
                     [](const PartField&, const Refill&, PartForm&, const Part&) {},
                     [](const PartField&, FormReader&, const PartForm&, Part&) {}};
}

}  // namespace

std::span<const PartField> PartDecl::fields() {
    // The stock has its own row because its blank means zero, while the two amounts after it use
    // the shared untrimmed row. The reference and the unit have fallbacks, which leaves the name
    // as the one text that check must require.
    static constexpr auto table = std::to_array<PartField>({
        defaulted<&PartForm::reference, &Part::reference, kReference>("reference"),
        ff::typed<&PartForm::name, &Part::name>("name"),
        defaulted<&PartForm::unit, &Part::unit, kUnit>("unit"),
        part_stock(),
        ff::untrimmed<&PartForm::min_stock, &Part::minStock>("min_stock", "Stock minimum", 1),
        ff::untrimmed<&PartForm::unit_cost, &Part::unitCost>("unit_cost", "Coût unitaire (€)", 2),
        ff::text<&PartForm::location, &Part::location>("location"),
        ff::text<&PartForm::supplier, &Part::supplier>("supplier"),
        receipt_quantity(),
    });
    return table;
}
PartForm& PartDecl::form(App& app) { return app.part_form; }
RecordList<Part>& PartDecl::list(App& app) { return app.parts; }
std::string PartDecl::name(const Part& p) { return p.name; }
Part PartDecl::fresh(const App&, Date) { return {}; }
// Nothing is set here, so the "1" shown as the quantity of a movement comes from PartForm's own
// member default.
PartForm PartDecl::blank(const App&) { return {}; }
// A nameless part is not sent (the button says so by waiting).
bool PartDecl::check(const App&, const PartForm& f, Date, Part&, FormReader&) { return !is_blank(f.name); }
WriteJob PartDecl::save(const App& app, Part p, bool existing) { return task_save_part(app.api, std::move(p), existing); }

}  // namespace melvora::app
