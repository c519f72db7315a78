// Workshop: work orders and their parts, maintenance plans, parts stock, vehicle checks and the
// drivers' check list.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "app/chrome/form_fields.hpp"
#include "app/state/app.hpp"
#include "app/state/workshop_state.hpp"
#include "app/message/workshop.hpp"
#include "app/tasks/record_tasks.hpp"
#include "app/tasks/workshop_tasks.hpp"
#include "app/update/form_text.hpp"
#include "app/update/load_helpers.hpp"
#include "app/update/overloaded.hpp"
#include "app/update/record_writes.hpp"
#include "app/update/selection.hpp"
#include "text/format.hpp"
#include "util/dates.hpp"

namespace melvora::app {

namespace {

constexpr std::uint32_t kWorkshopTabs = 7;
constexpr const char* kUnreadableQuantity = "Quantité illisible : saisissez un nombre, par exemple 5 ou 2,5.";

WorkshopScreenState& ws(App& app) { return *app.workshop_screen; }

/// The reply key of each record form; a delete empties its form under the same key.
constexpr const char* kWorkOrderForm = "work-orders";
constexpr const char* kPlanForm = "maintenance-plans";
constexpr const char* kPartForm = "parts";

/// `f(form)` for the workshop form `form` (the check list is no form).
template <class F>
void visit_workshop_form(App& app, WorkshopForm form, F&& f) {
    switch (form) {
        case WorkshopForm::WorkOrder: f(app.work_order_form); break;
        case WorkshopForm::MaintenancePlan: f(app.maintenance_plan_form); break;
        case WorkshopForm::Part: f(app.part_form); break;
        case WorkshopForm::CheckList: break;
    }
}

/// Starts a form's save unless one is in flight; its button waits meanwhile.
Task save_form(App& app, WorkshopForm form, const OpKey& op, WriteJob job, const Within& within = {}) {
    SentEdits sent = form == WorkshopForm::CheckList ? app.check_list_edits.sent() : SentEdits{};
    visit_workshop_form(app, form, [&](const auto& f) { sent = f.edited.sent(); });
    return app.start_write(std::move(job), op, within.sending(std::move(sent)));
}

/// A record form's save: only the instance open now takes its reply, and a refusal that lands
/// after the user moved on names `what` ("Pièce « Filtre »", "Nouvelle pièce" for one unnamed yet).
Within record_form(const char* key, std::string_view kind, std::string_view name, bool existing, std::string_view fresh) {
    const bool unnamed = trimmed(name).empty();
    return Within{}.form(key).naming(!existing && unnamed ? std::string(fresh) : named(kind, name));
}

// Work orders.

void new_work_order_form(App& app, bool with_start_date, std::optional<Uuid> vehicle) {
    Form f;
    f.fields["kind"] = "Repair";
    f.fields["status"] = "Planned";
    if (with_start_date) f.fields["start_date"] = format_form_date(app.selected_date);
    app.work_order_form = std::move(f);
    ws(app).work_order_vehicle = vehicle;
    ws(app).work_order_immobilizes = true;
    app.open_form(kWorkOrderForm);
}

/// The work-order form from its order: wholly (a selection), or over the fields the user did not
/// edit (a reload).
void fill_work_order_form(App& app, const WorkOrder& o, FillMode mode) {
    Form& f = app.work_order_form;
    if (mode == FillMode::Whole) f = Form{};
    const Refill put(f.edited);
    put("title", f.fields["title"], o.title);
    put("kind", f.fields["kind"], o.kind);
    put("status", f.fields["status"], o.status);
    put("start_date", f.fields["start_date"], date_text(o.startDate));
    put("end_date", f.fields["end_date"], date_text(o.endDate));
    put("workshop", f.fields["workshop"], o.workshop.value_or(""));
    put("notes", f.fields["notes"], o.notes.value_or(""));
    put("cost", f.fields["cost"], decimal_text(o.cost, 2));
    put("vehicle", ws(app).work_order_vehicle, o.vehicleId);
    put("immobilizes", ws(app).work_order_immobilizes, o.immobilizes);
    f.editing_id = o.id;
}

Task select_work_order(App& app, const std::optional<Uuid>& id) {
    app.work_order_parts.reset();
    const WorkOrder* o = find_record(app.work_orders, id);
    if (!o) {
        std::optional<Uuid> first;
        if (!app.vehicles.empty()) first = app.vehicles.front().id;
        new_work_order_form(app, true, first);
        return Task::none();
    }
    fill_work_order_form(app, *o, FillMode::Whole);
    app.open_form(kWorkOrderForm);
    if (!app.api) return Task::none();
    return task_load_work_order_parts(app.api, o->id);
}

Task save_work_order(App& app, const SaveWorkOrder& m) {
    if (!app.api || app.writing(m.op())) return Task::none();
    const Form& f = app.work_order_form;
    if (!ws(app).work_order_vehicle) {
        app.push_toast(ToastKind::Warning, "Choisissez le véhicule concerné avant d'enregistrer l'ordre.");
        return Task::none();
    }
    WorkOrder o;
    const WorkOrder* base = find_record(app.work_orders, f.editing_id);
    if (base) o = *base;
    FormReader r(f.edited, base != nullptr);
    r.choice("vehicle", ws(app).work_order_vehicle, o.vehicleId);
    r.typed("title", f.get("title"), o.title);
    r.choice("kind", f.get("kind"), o.kind);
    r.choice("status", f.get("status"), o.status);
    if (r.reads("start_date")) {
        Date start = o.startDate.value_or(app.selected_date);
        r.date("start_date", "Début", f.get("start_date"), start, app.selected_date);
        o.startDate = start;
    }
    r.date("end_date", "Fin", f.get("end_date"), o.endDate);
    r.choice("immobilizes", ws(app).work_order_immobilizes, o.immobilizes);
    r.text("workshop", f.get("workshop"), o.workshop);
    r.text("notes", f.get("notes"), o.notes);
    r.number("cost", "Coût (€)", f.get("cost"), o.cost);
    if (r.refuse(app)) return Task::none();
    o.id = f.editing_id ? *f.editing_id : app.services.new_uuid();
    // Named before the record moves into the task.
    const Within within = record_form(kWorkOrderForm, "Ordre de travail", o.title, f.editing_id.has_value(), "Nouvel ordre de travail");
    return save_form(app, WorkshopForm::WorkOrder, m.op(), task_save_work_order(app.api, std::move(o), f.editing_id.has_value()), within);
}

Task issue_work_order_part(App& app, const IssueWorkOrderPart& m) {
    const auto& order = app.work_order_form.editing_id;
    if (!app.api || !order || !app.issue_part) {
        app.push_toast(ToastKind::Warning, "Sélectionnez une pièce du stock.");
        return Task::none();
    }
    double quantity = 1.0;
    FormReader r;
    r.number("quantity", "Qté", app.issue_quantity, quantity, 1.0);
    if (r.refuse(app, "Valeur illisible, pièce non sortie")) return Task::none();
    if (!(quantity > 0.1)) quantity = 0.1;
    return app.start_write(task_issue_work_order_part(app.api, *order, *app.issue_part, quantity), m.op());
}

// Maintenance plans.

void fill_plan_form(App& app, const std::optional<Uuid>& id, FillMode mode = FillMode::Whole) {
    fill_form(app.maintenance_plan_form, find_record(app.maintenance_plans, id), mode, MaintenancePlanForm{},
              [](Refill put, MaintenancePlanForm& f, const MaintenancePlan& pl) {
                  put("name", f.name, pl.name);
                  put("kind", f.kind, pl.kind);
                  put("km", f.km, pl.intervalKm ? std::to_string(*pl.intervalKm) : std::string());
                  put("months", f.months, pl.intervalMonths ? std::to_string(*pl.intervalMonths) : std::string());
                  put("notes", f.notes, pl.notes.value_or(""));
                  put("target", f.vehicle, pl.vehicleId);
                  put("target", f.category, pl.categoryId);
                  put("immobilizes", f.immobilizes, pl.immobilizes);
                  f.editing_id = pl.id;
              });
    if (mode == FillMode::Whole) app.open_form(kPlanForm);
}

std::string* plan_field(MaintenancePlanForm& f, std::string_view key) {
    if (key == "name") return &f.name;
    if (key == "km") return &f.km;
    if (key == "months") return &f.months;
    if (key == "notes") return &f.notes;
    return nullptr;
}

Task save_plan(App& app, const SaveMaintenancePlan& m) {
    if (!app.api || app.writing(m.op())) return Task::none();
    const MaintenancePlanForm& f = app.maintenance_plan_form;
    MaintenancePlan pl;
    const MaintenancePlan* base = find_record(app.maintenance_plans, f.editing_id);
    if (base) pl = *base;
    FormReader r(f.edited, base != nullptr);
    r.choice("name", trimmed(f.name), pl.name);
    r.choice("kind", f.kind.empty() ? std::string("Preventive") : f.kind, pl.kind);
    r.choice("target", f.vehicle, pl.vehicleId);
    r.choice("target", f.vehicle ? std::nullopt : f.category, pl.categoryId);
    r.whole("km", "Intervalle (km)", f.km, pl.intervalKm);
    r.whole("months", "Intervalle (mois)", f.months, pl.intervalMonths);
    r.choice("immobilizes", f.immobilizes, pl.immobilizes);
    r.text("notes", f.notes, pl.notes);
    if (r.refuse(app)) return Task::none();
    pl.id = f.editing_id ? *f.editing_id : app.services.new_uuid();
    const Within within = record_form(kPlanForm, "Plan d'entretien", pl.name, f.editing_id.has_value(), "Nouveau plan d'entretien");
    return save_form(app, WorkshopForm::MaintenancePlan, m.op(), task_save_maintenance_plan(app.api, std::move(pl), f.editing_id.has_value()), within);
}

// Parts.

void fill_part_form(App& app, const std::optional<Uuid>& id, FillMode mode = FillMode::Whole) {
    fill_form(app.part_form, find_record(app.workshop_lists.parts, id), mode, PartForm{},
              [](Refill put, PartForm& f, const Part& part) {
                  put("reference", f.reference, part.reference);
                  put("name", f.name, part.name);
                  put("unit", f.unit, part.unit);
                  put("stock", f.stock, decimal_text(part.stock, 1));
                  put("min_stock", f.min_stock, decimal_text(part.minStock, 1));
                  put("unit_cost", f.unit_cost, decimal_text(part.unitCost, 2));
                  put("location", f.location, part.location.value_or(""));
                  put("supplier", f.supplier, part.supplier.value_or(""));
                  put("receipt_qty", f.receipt_qty, std::string("1"));
                  f.editing_id = part.id;
              });
    if (mode == FillMode::Whole) app.open_form(kPartForm);
}

std::string* part_field(PartForm& f, std::string_view key) {
    if (key == "reference") return &f.reference;
    if (key == "name") return &f.name;
    if (key == "unit") return &f.unit;
    if (key == "stock") return &f.stock;
    if (key == "min_stock") return &f.min_stock;
    if (key == "unit_cost") return &f.unit_cost;
    if (key == "location") return &f.location;
    if (key == "supplier") return &f.supplier;
    if (key == "receipt_qty") return &f.receipt_qty;
    return nullptr;
}

Task save_part(App& app, const SavePart& m) {
    const PartForm& f = app.part_form;
    if (!app.api || trimmed(f.name).empty() || app.writing(m.op())) return Task::none();
    Part part;
    const Part* base = find_record(app.workshop_lists.parts, f.editing_id);
    if (base) part = *base;
    FormReader r(f.edited, base != nullptr);
    r.choice("reference", trimmed(f.reference).empty() ? std::string("REF") : f.reference, part.reference);
    r.typed("name", f.name, part.name);
    r.choice("unit", trimmed(f.unit).empty() ? std::string("u") : f.unit, part.unit);
    r.untrimmed_number("stock", "Stock", f.stock, part.stock, 0.0);
    r.untrimmed_number("min_stock", "Stock minimum", f.min_stock, part.minStock);
    r.untrimmed_number("unit_cost", "Coût unitaire (€)", f.unit_cost, part.unitCost);
    r.text("location", f.location, part.location);
    r.text("supplier", f.supplier, part.supplier);
    if (r.refuse(app)) return Task::none();
    part.id = f.editing_id ? *f.editing_id : app.services.new_uuid();
    const Within within = record_form(kPartForm, "Pièce", part.name, f.editing_id.has_value(), "Nouvelle pièce");
    return save_form(app, WorkshopForm::Part, m.op(), task_save_part(app.api, std::move(part), f.editing_id.has_value()), within);
}

/// The quantity of a receipt or count; a warning and nothing when it does not read.
/// The movement's quantity; `blank` when nothing is typed (a receipt of one), a warning when unreadable.
std::optional<double> movement_quantity(App& app, std::optional<double> blank) {
    if (blank && trimmed(app.part_form.receipt_qty).empty()) return blank;
    auto q = read_decimal(app.part_form.receipt_qty);
    if (!q) app.push_toast(ToastKind::Warning, kUnreadableQuantity);
    return q;
}

// A save accepted by the form it was sent from: what it sent is settled; a new record's id goes
// into the form, so that its next save updates.
void workshop_adopt_saved_id(App& app, WorkshopForm form, const std::optional<Uuid>& id, const Message& m) {
    visit_workshop_form(app, form, [&](auto& f) {
        if (id && !f.editing_id) f.editing_id = *id;
        settle_sent(f.edited, m);
    });
}

}  // namespace

Task update_workshop(App& app, Message m) {
    return m.visit<WorkshopMessage>(
        Arms{
            [&](SelectWorkshopTab& x) {
                if (x.tab < kWorkshopTabs) app.workshop_tab = x.tab;
                return Task::none();
            },
            [&](WorkshopLoaded& x) {
                app.loading = false;
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                app.work_orders = std::move(x.result->work_orders);
                app.workshop_lists = std::move(*x.result);
                app.workshop_lists.work_orders.clear();
                // An order gone from the list leaves its form alone.
                if (const WorkOrder* o = find_record(app.work_orders, app.work_order_form.editing_id))
                    fill_work_order_form(app, *o, FillMode::KeepEdits);
                // After a receipt or count too, a stock typed in the form stays as typed.
                fill_part_form(app, app.part_form.editing_id, FillMode::KeepEdits);
                return Task::none();
            },
            [&](VehicleChecksLoaded& x) { store(app, x.result, app.vehicle_checks, OnError::Drop); return Task::none(); },

            // Work orders.
            [&](SelectWorkOrder& x) {
                if (!select_record(app, kWorkOrderForm, app.work_order_form.editing_id, x.id)) return Task::none();
                return select_work_order(app, x.id);
            },
            [&](WorkOrderFieldChanged& x) {
                if (is_field_key<WorkOrderFieldChanged>(x.key)) {
                    app.work_order_form.fields[x.key] = std::move(x.text);
                    app.work_order_form.edited.mark(x.key);
                }
                return Task::none();
            },
            [&](SelectWorkOrderVehicle& x) {
                ws(app).work_order_vehicle.reset();
                app.work_order_form.edited.mark("vehicle");
                if (x.index < app.vehicles.size()) ws(app).work_order_vehicle = app.vehicles[x.index].id;
                return Task::none();
            },
            [&](SelectWorkOrderKind& x) {
                app.work_order_form.fields["kind"] = std::move(x.text);
                app.work_order_form.edited.mark("kind");
                return Task::none();
            },
            [&](SelectWorkOrderStatus& x) {
                app.work_order_form.fields["status"] = std::move(x.text);
                app.work_order_form.edited.mark("status");
                return Task::none();
            },
            [&](SetWorkOrderImmobilizes& x) {
                ws(app).work_order_immobilizes = x.value;
                app.work_order_form.edited.mark("immobilizes");
                return Task::none();
            },
            [&](SaveWorkOrder& x) { return save_work_order(app, x); },
            [&](DeleteWorkOrder& x) {
                if (!app.api) return Task::none();
                new_work_order_form(app, false, std::nullopt);
                app.work_order_parts.reset();
                return delete_record(app, kWorkOrderForm, x.id, "Ordre supprimé");
            },
            [&](CreateMaintenanceOrder& x) {
                if (!app.api) return Task::none();
                WorkOrder o;
                o.id = app.services.new_uuid();
                o.vehicleId = x.vehicle_id;
                o.planId = x.plan_id;
                o.kind = "Preventive";
                o.status = "Planned";
                o.title = std::move(x.title);
                o.startDate = app.selected_date;
                o.endDate = app.selected_date;
                o.immobilizes = true;
                return app.start_write(task_create_maintenance_order(app.api, std::move(o)), x.op());
            },

            // Parts booked on the open work order.
            [&](WorkOrderPartsLoaded& x) {
                // A refusal came with its outcome; what is shown stays. Only the order still in the form.
                if (!x.result || app.work_order_form.editing_id != x.work_order_id) return Task::none();
                app.work_order_parts = std::move(*x.result);
                return Task::none();
            },
            [&](SelectIssuePart& x) { app.issue_part = x.id; return Task::none(); },
            [&](IssueQuantityChanged& x) { app.issue_quantity = std::move(x.text); return Task::none(); },
            [&](IssueWorkOrderPart& x) { return issue_work_order_part(app, x); },
            [&](RemoveWorkOrderPart& x) {
                if (!app.api || !app.work_order_form.editing_id) return Task::none();
                return app.start_write(task_remove_work_order_part(app.api, *app.work_order_form.editing_id, x.id), x.op());
            },

            // Maintenance plans.
            [&](MaintenancePlansLoaded& x) {
                store(app, x.result, app.maintenance_plans, OnError::Drop);
                fill_plan_form(app, app.maintenance_plan_form.editing_id, FillMode::KeepEdits);
                return Task::none();
            },
            [&](SelectMaintenancePlan& x) {
                if (select_record(app, kPlanForm, app.maintenance_plan_form.editing_id, x.id)) fill_plan_form(app, x.id);
                return Task::none();
            },
            [&](MaintenancePlanFieldChanged& x) {
                if (std::string* f = plan_field(app.maintenance_plan_form, x.key)) {
                    *f = std::move(x.text);
                    app.maintenance_plan_form.edited.mark(x.key);
                }
                return Task::none();
            },
            [&](SelectPlanKind& x) {
                app.maintenance_plan_form.kind = std::move(x.value);
                app.maintenance_plan_form.edited.mark("kind");
                return Task::none();
            },
            [&](SelectPlanVehicle& x) {
                app.maintenance_plan_form.vehicle = x.id;
                app.maintenance_plan_form.edited.mark("target");
                if (x.id) app.maintenance_plan_form.category.reset();
                return Task::none();
            },
            [&](SelectPlanCategory& x) {
                app.maintenance_plan_form.category = x.id;
                app.maintenance_plan_form.edited.mark("target");
                if (x.id) app.maintenance_plan_form.vehicle.reset();
                return Task::none();
            },
            [&](SetPlanImmobilizes& x) {
                app.maintenance_plan_form.immobilizes = x.value;
                app.maintenance_plan_form.edited.mark("immobilizes");
                return Task::none();
            },
            [&](SaveMaintenancePlan& x) { return save_plan(app, x); },
            [&](DeleteMaintenancePlan& x) {
                if (!app.api) return Task::none();
                fill_plan_form(app, std::nullopt);
                return delete_record(app, kPlanForm, x.id, "Plan d'entretien supprimé");
            },

            // Parts stock.
            [&](SelectPart& x) {
                if (select_record(app, kPartForm, app.part_form.editing_id, x.id)) fill_part_form(app, x.id);
                return Task::none();
            },
            [&](PartFieldChanged& x) {
                if (std::string* f = part_field(app.part_form, x.key)) {
                    *f = std::move(x.text);
                    app.part_form.edited.mark(x.key);
                }
                return Task::none();
            },
            [&](SavePart& x) { return save_part(app, x); },
            [&](DeletePart& x) {
                if (!app.api) return Task::none();
                // Every text emptied, not the defaults of a new part.
                fill_part_form(app, std::nullopt);
                app.part_form.unit.clear();
                app.part_form.stock.clear();
                app.part_form.receipt_qty.clear();
                return delete_record(app, kPartForm, x.id, "Pièce supprimée");
            },
            [&](ReceivePartStock& x) {
                if (!app.api) return Task::none();
                auto quantity = movement_quantity(app, 1.0);
                if (!quantity) return Task::none();
                std::optional<double> cost;
                FormReader r;
                r.untrimmed_number("unit_cost", "Coût unitaire (€ HT)", app.part_form.unit_cost, cost);
                if (r.refuse(app, "Valeur illisible, entrée en stock non enregistrée")) return Task::none();
                return app.start_write(task_receive_part_stock(app.api, x.id, *quantity, cost), x.op());
            },
            [&](CountPartStock& x) {
                if (!app.api) return Task::none();
                auto quantity = movement_quantity(app, std::nullopt);
                if (!quantity) return Task::none();
                return app.start_write(task_count_part_stock(app.api, x.id, *quantity), x.op());
            },
            // The toast and the reload came with its outcome; that reload refreshes the stock unless typed.
            [&](StockMoved&) { return Task::none(); },

            // Drivers' check list.
            [&](CheckListLoaded& x) {
                store(app, x.result, app.check_list, OnError::Drop);
                if (x.result) app.check_list_edits.loaded(app.replies.applying);
                return Task::none();
            },
            [&](CheckItemTextChanged& x) { app.new_check_item = std::move(x.text); return Task::none(); },
            [&](AddCheckItem&) {
                // Points are edited on the list as loaded, never on a list that did not load.
                if (!app.check_list) return Task::none();
                std::string point = trimmed(app.new_check_item);
                const std::vector<std::string> items = shown_check_points(app);
                if (point.empty() || std::find(items.begin(), items.end(), point) != items.end()) return Task::none();
                app.check_list_edits.mark(std::move(point), true);
                app.new_check_item.clear();
                return Task::none();
            },
            [&](RemoveCheckItem& x) {
                // By identity: a point of the same text elsewhere in the list stays.
                CheckPoint point{std::move(x.text), static_cast<std::size_t>(x.nth)};
                const std::vector<CheckPoint> items = shown_check_point_ids(app);
                if (std::find(items.begin(), items.end(), point) != items.end())
                    app.check_list_edits.mark(std::move(point), false);
                return Task::none();
            },
            [&](SaveCheckList& x) {
                if (!app.api || !app.check_list || app.writing(x.op())) return Task::none();
                return save_form(app, WorkshopForm::CheckList, x.op(), task_save_check_list(app.api, shown_check_points(app)));
            },

            [&](WorkshopSaved& x) {
                // The toast and the reload came with its outcome; a record form that was filled
                // again since never gets here.
                if (!x.result) return Task::none();
                const bool new_order = x.form == WorkshopForm::WorkOrder && !app.work_order_form.editing_id;
                workshop_adopt_saved_id(app, x.form, *x.result, m);
                if (x.form == WorkshopForm::CheckList)
                    if (const SentEdits* sent = sent_edits(m)) app.check_list_edits.accepted(*sent, app.replies.arrived);
                // The order just created opens its parts block.
                if (*x.result && new_order && app.api) return task_load_work_order_parts(app.api, **x.result);
                return Task::none();
            },
            no_arm,
        });
}

}  // namespace melvora::app
