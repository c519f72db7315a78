// Workshop: work orders and their parts, maintenance plans, parts stock, vehicle checks and the
// drivers' check list.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/chrome/form_fields.hpp"
#include "app/state/app.hpp"
#include "app/message/workshop.hpp"
#include "app/tasks/record_tasks.hpp"
#include "app/tasks/workshop_tasks.hpp"
#include "app/update/declared_forms.hpp"
#include "app/update/form_text.hpp"
#include "app/update/load_helpers.hpp"
#include "app/message/overloaded.hpp"
#include "app/update/record_writes.hpp"
#include "app/update/selection.hpp"
#include "app/update/unanswered_create.hpp"
#include "text/format.hpp"
#include "util/dates.hpp"

namespace melvora::app {

namespace {

constexpr std::uint32_t kWorkshopTabs = 7;
constexpr const char* kUnreadableQuantity = "Quantité illisible : saisissez un nombre, par exemple 5 ou 2,5.";

// Work orders.

/// The form of a new work order; after a delete, with no date and no vehicle.
void new_work_order_form(App& app) {
    fill_declared<WorkOrderDecl>(app, std::nullopt);
    app.work_order_form.fields.erase("start_date");
    app.work_order_form.fields.erase("vehicle");
}

/// The work order's vehicle or immobilising flag, chosen.
void choose_work_order(App& app, std::string_view key, std::string value) {
    choose_declared<WorkOrderDecl>(app, key, app.work_order_form.fields[std::string(key)], std::move(value));
}

Task select_work_order(App& app, const std::optional<Uuid>& id) {
    app.work_order_parts.reset();
    fill_declared<WorkOrderDecl>(app, id);
    const WorkOrder* o = app.work_orders.find(id);
    if (!o || !app.api) return Task::none();
    return task_load_work_order_parts(app.api, o->id);
}

/// An order opened from the due list as a kind of create (unanswered_create.hpp): the work
/// orders; no form takes it, its due entry lists it as open.
struct MaintenanceOrderCreate {
    using Listed = WorkOrder;
    static constexpr std::string_view key = "maintenance-due";
    [[nodiscard]] static const RecordList<WorkOrder>* list(App& app, const SentCreate&) { return &app.work_orders; }
    [[nodiscard]] static bool moved_on(App&, const SentCreate&) { return false; }
    static void adopt(App&, const WorkOrder&, const SentCreate&) {}
    [[nodiscard]] static std::vector<std::string> channels() { return loaded_channels<WorkOrderDecl>(); }
    [[nodiscard]] static Task load(App& app, const SentCreate&) { return WorkOrderDecl::load(app); }
};

/// The due entry of the plan `plan` on the vehicle `vehicle` lists an open order.
bool due_order_open(const App& app, const Uuid& plan, const Uuid& vehicle) {
    const auto& dues = app.workshop_lists.maintenance_due;
    return std::any_of(dues.begin(), dues.end(), [&](const MaintenanceDueDto& d) {
        return d.planId == plan && d.vehicleId == vehicle && d.openOrderId;
    });
}

Task create_maintenance_order(App& app, const CreateMaintenanceOrder& x) {
    if (!app.api || app.writing(x.op())) return Task::none();
    if (due_order_open(app, x.plan_id, x.vehicle_id) && !unanswered_create<MaintenanceOrderCreate>(app)) return Task::none();
    WorkOrder o;
    o.id = app.services.new_uuid();
    o.vehicleId = x.vehicle_id;
    o.planId = x.plan_id;
    o.kind = "Preventive";
    o.status = "Planned";
    o.title = x.title;
    o.startDate = app.selected_date;
    o.endDate = app.selected_date;
    o.immobilizes = true;
    SentCreate create{.body = json_value_of(o), .id = o.id, .what = named("Ordre d'entretien", o.title)};
    // The order as pressed; one an earlier session's create made answers it, as does an order
    // its due entry lists as open by the time it goes.
    CreateBuild build = [o, create, plan = x.plan_id, vehicle = x.vehicle_id, op = OpKey(x.op()),
                         instance = create_form_instance<MaintenanceOrderCreate>(app)](App& a, const std::optional<Uuid>& made) mutable
        -> std::optional<BuiltWrite> {
        if (made || due_order_open(a, plan, vehicle)) return std::nullopt;
        create.listed = listed_ids(a.work_orders);
        return kept_as_create<MaintenanceOrderCreate>(BuiltWrite{task_create_maintenance_order(a.api, o), std::nullopt}, op,
                                                      std::move(create), instance);
    };
    return start_create<MaintenanceOrderCreate>(app, x.op(), std::move(build), Within{}.form(std::string(MaintenanceOrderCreate::key)));
}

/// The part records a read left out, said.
void tell_parts_left_out(App& app, std::size_t left_out) {
    if (left_out == 0) return;
    app.push_toast(ToastKind::Warning, left_out == 1 ? "Pièces : 1 fiche illisible laissée hors de la liste."
                                                     : "Pièces : " + std::to_string(left_out) +
                                                           " fiches illisibles laissées hors de la liste.");
}

// Stock movements.

/// A movement of the part `part` (a receipt, a count, an issue on a work order or its removal):
/// accepted, the part's stock is what `move` makes of it at once, wherever the part is held (its
/// list, its form's base when its list does not hold it), shown in its form unless typed there;
/// the part's other writes (its form's save) wait for it and build on it.
Task start_movement(App& app, WriteJob job, const Confirms& op, const Uuid& part, std::function<void(Part&)> move) {
    const auto moved = [part, move](App& a) -> std::optional<Part> {
        const Part* base = declared_base<PartDecl>(a, part);
        if (!base) return std::nullopt;
        Part p = *base;
        move(p);
        return p;
    };
    std::string record = record_key<PartDecl>(part);
    Confirm confirm = Confirm::patch(loaded_channels<PartDecl>(), [moved, record](App& a, const Message& m) {
        std::optional<Part> p = moved(a);
        if (!p) return false;
        // The stock as the movement sent it: a read landed since it went may hold the movement
        // already, which is not made twice.
        if (const ReplyContext* c = m.context(); c && c->sent_records)
            for (const auto& [key, copy] : *c->sent_records)
                if (const Part* sent = std::any_cast<Part>(&copy); sent && key == record) p->stock = sent->stock;
        change_declared<PartDecl>(a, std::move(*p));
        return true;
    }).laid_by(declared_lay<PartDecl>());
    confirm = std::move(confirm).sending<Part>([record, moved](const App& a) {
        std::vector<std::pair<std::string, Part>> out;
        // The base is only looked up (a declared list is reached through a mutable App).
        if (std::optional<Part> p = moved(const_cast<App&>(a))) out.emplace_back(record, std::move(*p));
        return out;
    });
    return app.start_write(std::move(job), op, std::move(confirm), Within{}.on_record(std::move(record)));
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
    return start_movement(app, task_issue_work_order_part(app.api, *order, *app.issue_part, quantity), m.op(), *app.issue_part,
                          [quantity](Part& p) { p.stock -= quantity; });
}

Task remove_work_order_part(App& app, const RemoveWorkOrderPart& m) {
    const auto& order = app.work_order_form.editing_id;
    if (!app.api || !order) return Task::none();
    WriteJob job = task_remove_work_order_part(app.api, *order, m.id);
    // The line removed goes back on the shelf; a line not shown, or of no known part, only the
    // server can tell.
    if (app.work_order_parts)
        for (const StockMovementDto& line : app.work_order_parts->parts)
            if (line.id == m.id && line.partId)
                return start_movement(app, std::move(job), m.op(), *line.partId,
                                      [quantity = line.quantity](Part& p) { p.stock += quantity; });
    return app.start_write(std::move(job), m.op(), Confirm::after_read(loaded_channels<PartDecl>()));
}

/// The quantity of a receipt or count; `blank` when nothing is typed (a receipt of one), a warning
/// and nothing when it does not read.
std::optional<double> movement_quantity(App& app, std::optional<double> blank,
                                        const std::optional<std::string>& asked = std::nullopt) {
    const std::string& text = asked ? *asked : app.part_form.receipt_qty;
    if (blank && trimmed(text).empty()) return blank;
    auto q = read_decimal(text);
    if (!q) app.push_toast(ToastKind::Warning, kUnreadableQuantity);
    return q;
}

// Drivers' check list.

/// The points shown, sent: accepted, they are the loaded list at once, and the changes they hold
/// are in it (a point taken off is not taken off again from the accepted list).
Task save_check_list(App& app, const SaveCheckList& x) {
    if (!app.api || !app.check_list || app.writing(x.op())) return Task::none();
    std::vector<std::string> points = shown_check_points(app);
    SentEdits sent = app.check_list_edits.sent();
    Confirm confirm = Confirm::patch({Message::channel_of<CheckListLoaded>()}, [points, sent](App& a, const Message&) {
        if (!a.check_list) return false;
        a.check_list = Loaded(CheckListDto{points});
        a.check_list_edits.settle(sent);
        return true;
    });
    return app.start_write(task_save_check_list(app.api, std::move(points)), x.op(), std::move(confirm),
                           Within{}.sending(std::move(sent)).on_record("check-list"));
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
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                WorkshopData& read = *x.result;
                std::optional<std::vector<WorkOrder>> orders(std::move(read.work_orders));
                std::optional<std::vector<Part>> parts;
                if (!read.unread.parts) parts = std::move(read.parts);
                // A list that did not read keeps what it shows.
                WorkshopData& shown = app.workshop_lists;
                if (!read.unread.maintenance_due) shown.maintenance_due = std::move(read.maintenance_due);
                if (!read.unread.vehicles_to_prepare) shown.vehicles_to_prepare = std::move(read.vehicles_to_prepare);
                if (!read.unread.consumption) shown.consumption = std::move(read.consumption);
                // An order gone from the list leaves its form alone; after a movement too, a stock
                // typed in the part's form stays as typed.
                store_declared<WorkOrderDecl>(app, orders);
                store_declared<PartDecl>(app, parts);
                tell_unanswered_create<MaintenanceOrderCreate>(app);
                if (read.failure) app.handle_api_error(std::move(*read.failure));
                tell_parts_left_out(app, read.parts_left_out);
                return Task::none();
            },
            [&](VehicleChecksLoaded& x) { store(app, x.result, app.vehicle_checks, OnError::Drop); return Task::none(); },

            // Work orders.
            [&](SelectWorkOrder& x) {
                if (!select_record(app, WorkOrderDecl::key, app.work_order_form.editing_id, x.id)) return Task::none();
                return select_work_order(app, x.id);
            },
            [&](WorkOrderFieldChanged& x) {
                edit_declared<WorkOrderDecl>(app, x.key, std::move(x.text));
                return Task::none();
            },
            [&](SelectWorkOrderVehicle& x) {
                // A position outside the list clears the choice.
                const bool listed = x.index < app.vehicles.size();
                choose_work_order(app, "vehicle", listed ? app.vehicles[x.index].id.to_string() : std::string());
                return Task::none();
            },
            [&](SelectWorkOrderKind& x) { choose_work_order(app, "kind", std::move(x.text)); return Task::none(); },
            [&](SelectWorkOrderStatus& x) { choose_work_order(app, "status", std::move(x.text)); return Task::none(); },
            [&](SetWorkOrderImmobilizes& x) { choose_work_order(app, "immobilizes", x.value ? "1" : ""); return Task::none(); },
            [&](SaveWorkOrder&) { return save_declared<WorkOrderDecl>(app); },
            [&](DeleteWorkOrder& x) {
                if (!app.api || delete_already_out(app, x.op())) return Task::none();
                // Emptied once: a delete that waited for a save of its record is asked again, and
                // what was typed in the emptied form meanwhile stays.
                if (app.work_order_form.editing_id == x.id) {
                    new_work_order_form(app);
                    app.work_order_parts.reset();
                }
                return delete_record(app, x.op(), std::string(WorkOrderDecl::key), x.id, "Ordre supprimé");
            },
            [&](CreateMaintenanceOrder& x) { return create_maintenance_order(app, x); },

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
            [&](RemoveWorkOrderPart& x) { return remove_work_order_part(app, x); },

            // Maintenance plans.
            [&](MaintenancePlansLoaded& x) { return store_declared<MaintenancePlanDecl>(app, x.result), Task::none(); },
            [&](SelectMaintenancePlan& x) {
                if (select_record(app, MaintenancePlanDecl::key, app.maintenance_plan_form.editing_id, x.id))
                    fill_declared<MaintenancePlanDecl>(app, x.id);
                return Task::none();
            },
            [&](MaintenancePlanFieldChanged& x) {
                edit_declared<MaintenancePlanDecl>(app, x.key, std::move(x.text));
                return Task::none();
            },
            [&](SelectPlanKind& x) {
                choose_declared<MaintenancePlanDecl>(app, "kind", app.maintenance_plan_form.kind, std::move(x.value));
                return Task::none();
            },
            [&](SelectPlanVehicle& x) {
                choose_declared<MaintenancePlanDecl>(app, "target", app.maintenance_plan_form.vehicle, x.id);
                if (x.id) app.maintenance_plan_form.category.reset();
                return Task::none();
            },
            [&](SelectPlanCategory& x) {
                choose_declared<MaintenancePlanDecl>(app, "target", app.maintenance_plan_form.category, x.id);
                if (x.id) app.maintenance_plan_form.vehicle.reset();
                return Task::none();
            },
            [&](SetPlanImmobilizes& x) {
                choose_declared<MaintenancePlanDecl>(app, "immobilizes", app.maintenance_plan_form.immobilizes, x.value);
                return Task::none();
            },
            [&](SaveMaintenancePlan&) { return save_declared<MaintenancePlanDecl>(app); },
            [&](DeleteMaintenancePlan& x) {
                if (!app.api || delete_already_out(app, x.op())) return Task::none();
                if (app.maintenance_plan_form.editing_id == x.id) fill_declared<MaintenancePlanDecl>(app, std::nullopt);
                return delete_record(app, x.op(), std::string(MaintenancePlanDecl::key), x.id, "Plan d'entretien supprimé");
            },

            // Parts stock.
            [&](PartsLoaded& x) {
                store_declared<PartDecl>(app, x.result);
                if (!x.result) app.handle_api_error(std::move(x.result).error());
                else tell_parts_left_out(app, x.left_out);
                return Task::none();
            },
            [&](SelectPart& x) {
                if (select_record(app, PartDecl::key, app.part_form.editing_id, x.id)) fill_declared<PartDecl>(app, x.id);
                return Task::none();
            },
            [&](PartFieldChanged& x) {
                edit_declared<PartDecl>(app, x.key, std::move(x.text));
                return Task::none();
            },
            [&](SavePart&) { return save_declared<PartDecl>(app); },
            [&](DeletePart& x) {
                if (!app.api || delete_already_out(app, x.op())) return Task::none();
                // Every text emptied, not the defaults of a new part.
                if (app.part_form.editing_id == x.id) {
                    fill_declared<PartDecl>(app, std::nullopt);
                    app.part_form.unit.clear();
                    app.part_form.stock.clear();
                    app.part_form.receipt_qty.clear();
                }
                return delete_record(app, x.op(), std::string(PartDecl::key), x.id, "Pièce supprimée");
            },
            [&](ReceivePartStock& x) {
                if (!app.api) return Task::none();
                auto quantity = movement_quantity(app, 1.0);
                if (!quantity) return Task::none();
                std::optional<double> cost;
                FormReader r;
                r.untrimmed_number("unit_cost", "Coût unitaire (€ HT)", app.part_form.unit_cost, cost);
                if (r.refuse(app, "Valeur illisible, entrée en stock non enregistrée")) return Task::none();
                return start_movement(app, task_receive_part_stock(app.api, x.id, *quantity, cost), x.op(), x.id,
                                      [q = *quantity, cost](Part& p) {
                                          p.stock += q;
                                          if (cost) p.unitCost = cost;
                                      });
            },
            [&](CountPartStock& x) {
                if (!app.api) return Task::none();
                auto quantity = movement_quantity(app, std::nullopt, x.quantity);
                if (!quantity) return Task::none();
                return start_movement(app, task_count_part_stock(app.api, x.id, *quantity), x.op(), x.id,
                                      [q = *quantity](Part& p) { p.stock = q; });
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
            [&](SaveCheckList& x) { return save_check_list(app, x); },

            [&](WorkshopSaved& x) {
                // The toast and the reload came with its outcome, the accepted record with its
                // confirmation; a record form that was filled again since never gets here.
                if (!x.result) return Task::none();
                const std::optional<Uuid>& id = *x.result;
                switch (x.form) {
                    case WorkshopForm::WorkOrder:
                        // The order just created opens its parts block.
                        if (id && adopt_declared<WorkOrderDecl>(app, *id, m) && app.api)
                            return task_load_work_order_parts(app.api, *id);
                        break;
                    case WorkshopForm::MaintenancePlan:
                        if (id) (void)adopt_declared<MaintenancePlanDecl>(app, *id, m);
                        break;
                    case WorkshopForm::Part:
                        if (id) (void)adopt_declared<PartDecl>(app, *id, m);
                        break;
                    case WorkshopForm::CheckList: break;
                }
                return Task::none();
            },
            no_arm,
        });
}

}  // namespace melvora::app
