/*
 * Builds the workshop's jobs: parts and their stock, work orders, maintenance plans and the
 * drivers' check list. Saves of work orders, plans and parts go through one template that creates
 * or replaces a record and names the form it came from. The jobs on a work order's parts all
 * answer with the same message as the plain load, so a change needs no separate read afterwards.
 * Failures travel inside the same message type as successes, with the form or id they belong to.
 */
#include "app/tasks/workshop_tasks.hpp"

#include <utility>

#include "api/calls.hpp"
#include "api/endpoints/lists.hpp"
#include "api/endpoints/workshop.hpp"
#include "app/message/results.hpp"
#include "app/message/workshop.hpp"
#include "app/tasks/saved_reply.hpp"
#include "app/tasks/task_log.hpp"

namespace melvora::app {

namespace {

/// A create or replace of one record, the reply read over the record sent.
template <class T>
WriteJob workshop_save_record(std::string name, Client c, std::string resource, T record, bool existing, WorkshopForm form,
                 std::string text) {
    // The success text is fixed when the job is built and is carried by a failed result too; the
    // receiver has to look at the outcome, not at the text.
    return write_job(std::move(name), [c = std::move(c), resource = std::move(resource), record = std::move(record),
                                 existing, form, text = std::move(text)]() -> Message {
        // With the resource "parts", an existing record is sent by PUT to "api/parts/" followed by
        // its id, and a new one by POST to "api/parts". The flag decides, not the id, so a new
        // record may already carry one.
        auto reply = existing ? api::send_record(*c, "PUT", "api/" + resource + "/" + record.id.to_string(), record)
                              : api::send_record(*c, "POST", "api/" + resource, record);
        if (!reply) return WorkshopSaved{form, text, failure(std::move(reply).error())};
        // A server that leaves the id out of its reply keeps the one sent.
        const Uuid id = reply->id.is_nil() ? record.id : reply->id;
        // The id was copied out above because the reply is moved away here.
        return WorkshopSaved{form, text, std::optional<Uuid>(id), saved_reply(std::move(*reply))};
    });
}

}  // namespace

Task task_load_parts(Client c) {
    return job("task_load_parts", [c = std::move(c)]() -> Message {
        auto read = api::get_sifted_list<Part>(*c, "parts");
        if (!read) return PartsLoaded{failure(std::move(read).error())};
        // Entries that could not be kept do not fail the load; what was left out is passed on
        // beside the items.
        return PartsLoaded{std::move(read->items), read->left_out};
    });
}

Task task_load_work_order_parts(Client c, Uuid work_order_id) {
    return job("task_load_work_order_parts", [c = std::move(c), work_order_id]() -> Message {
        // The order's id goes with the list or the error, so a late answer can be matched to the
        // order it was asked for.
        return WorkOrderPartsLoaded{work_order_id, api::api_work_order_parts(*c, work_order_id)};
    });
}

WriteJob task_issue_work_order_part(Client c, Uuid work_order_id, Uuid part_id, double quantity) {
    return write_job("task_issue_work_order_part", [c = std::move(c), work_order_id, part_id, quantity]() -> Message {
        return WorkOrderPartsLoaded{work_order_id,
                                    api::api_issue_work_order_part(*c, work_order_id, PartIssueInput{part_id, quantity})};
    });
}

WriteJob task_remove_work_order_part(Client c, Uuid work_order_id, Uuid movement_id) {
    return write_job("task_remove_work_order_part", [c = std::move(c), work_order_id, movement_id]() -> Message {
        // The removal names a stock movement, not a part, so it is aimed at one issue even when
        // the same part was issued more than once.
        return WorkOrderPartsLoaded{work_order_id, api::api_remove_work_order_part(*c, work_order_id, movement_id)};
    });
}

// The flag must be true only for a record the server already has, since it selects the replace
// request at the record's own id.
WriteJob task_save_work_order(Client c, WorkOrder record, bool existing) {
    return workshop_save_record("task_save_work_order", std::move(c), "work-orders", std::move(record), existing,
                       WorkshopForm::WorkOrder, "Ordre de travail enregistré");
}

WriteJob task_create_maintenance_order(Client c, WorkOrder record) {
    return write_job("task_create_maintenance_order", [c = std::move(c), record = std::move(record)]() -> Message {
        // This is always a creation. It answers with a general TaskDone, so unlike the save above
        // it is tied to no form and returns no id.
        auto reply = api::api_create_work_order(*c, "work-orders", record);
        if (!reply) return TaskDone{failure(std::move(reply).error())};
        return TaskDone{std::string("Ordre d'entretien créé")};
    });
}

WriteJob task_save_maintenance_plan(Client c, MaintenancePlan record, bool existing) {
    return workshop_save_record("task_save_maintenance_plan", std::move(c), "maintenance-plans", std::move(record), existing,
                       WorkshopForm::MaintenancePlan, "Plan d'entretien enregistré");
}

WriteJob task_save_part(Client c, Part record, bool existing) {
    return workshop_save_record("task_save_part", std::move(c), "parts", std::move(record), existing, WorkshopForm::Part,
                       "Pièce enregistrée");
}

WriteJob task_save_check_list(Client c, std::vector<std::string> items) {
    return write_job("task_save_check_list", [c = std::move(c), items = std::move(items)]() mutable -> Message {
        const std::string text = "Check-list conducteur enregistrée";
        // The items are moved into the request body, which is why the closure is mutable; they are
        // empty for any later use.
        auto reply = api::api_save_check_list(*c, CheckListDto{std::move(items)});
        if (!reply) return WorkshopSaved{WorkshopForm::CheckList, text, failure(std::move(reply).error())};
        // The check list is saved as a whole, so the success carries an empty id.
        return WorkshopSaved{WorkshopForm::CheckList, text, std::optional<Uuid>{}};
    });
}

// The quantity is what came in, not the new level. The unit cost may be left unset, and it is
// passed on that way rather than replaced by zero.
WriteJob task_receive_part_stock(Client c, Uuid part_id, double quantity, std::optional<double> unit_cost) {
    return write_job("task_receive_part_stock", [c = std::move(c), part_id, quantity, unit_cost]() -> Message {
        auto done = api::api_receive_part_stock(*c, part_id,
                                                StockReceiptInput{quantity, unit_cost, std::string("Réception magasin")});
        // The part's id is returned on failure as well, so the error can be shown against the
        // right part.
        if (!done) return StockMoved{part_id, failure(std::move(done).error())};
        return StockMoved{part_id, std::string("Entrée en stock enregistrée")};
    });
}

WriteJob task_count_part_stock(Client c, Uuid part_id, double stock) {
    return write_job("task_count_part_stock", [c = std::move(c), part_id, stock]() -> Message {
        // The counted level is sent as it is: a count of 12 sends 12, and no difference from the
        // former stock is worked out here.
        auto done = api::api_count_part_stock(*c, part_id, StockCountInput{stock, std::string("Comptage inventaire")});
        if (!done) return StockMoved{part_id, failure(std::move(done).error())};
        return StockMoved{part_id, std::string("Stock mis à jour par inventaire")};
    });
}

}  // namespace melvora::app
