#pragma once
/// Tasks of the workshop screen: work orders and the parts booked on them, maintenance plans,
/// spare parts and their stock movements, the drivers' check list. Each sends one request and
/// ends with exactly one message.

#include <cstdint>
#include <string>
#include <vector>

#include "app/runtime/write_job.hpp"
#include "app/tasks/session_tasks.hpp"
#include "records/workshop.hpp"

namespace melvora::app {

/// GET "api/parts"; answers `PartsLoaded`.
[[nodiscard]] Task task_load_parts(Client c);
/// GET "api/work-orders/{id}/parts"; answers `WorkOrderPartsLoaded` for that order.
[[nodiscard]] Task task_load_work_order_parts(Client c, Uuid work_order_id);
/// POST "api/work-orders/{id}/parts" with {partId, quantity}; answers `WorkOrderPartsLoaded`.
[[nodiscard]] WriteJob task_issue_work_order_part(Client c, Uuid work_order_id, Uuid part_id, double quantity);
/// DELETE "api/work-orders/{id}/parts/{movement}"; answers `WorkOrderPartsLoaded`.
[[nodiscard]] WriteJob task_remove_work_order_part(Client c, Uuid work_order_id, Uuid movement_id);

/// PUT "api/work-orders/{id}" when `existing`, else POST "api/work-orders"; the reply read as a
/// work order; answers `WorkshopSaved` with "Ordre de travail enregistré".
[[nodiscard]] WriteJob task_save_work_order(Client c, WorkOrder record, bool existing);
/// POST "api/work-orders"; answers `TaskDone` with "Ordre d'entretien créé".
[[nodiscard]] WriteJob task_create_maintenance_order(Client c, WorkOrder record);
/// PUT "api/maintenance-plans/{id}" or POST "api/maintenance-plans"; answers `WorkshopSaved`
/// with "Plan d'entretien enregistré".
[[nodiscard]] WriteJob task_save_maintenance_plan(Client c, MaintenancePlan record, bool existing);
/// PUT "api/parts/{id}" or POST "api/parts"; answers `WorkshopSaved` with "Pièce enregistrée".
[[nodiscard]] WriteJob task_save_part(Client c, Part record, bool existing);
/// PUT "api/vehicle-checks/list" with {"items": [...]}; answers `WorkshopSaved` with
/// "Check-list conducteur enregistrée".
[[nodiscard]] WriteJob task_save_check_list(Client c, std::vector<std::string> items);

/// POST "api/parts/{id}/receipts" with {quantity, unitCost, "note": "Réception magasin"};
/// answers `StockMoved` with "Entrée en stock enregistrée".
[[nodiscard]] WriteJob task_receive_part_stock(Client c, Uuid part_id, double quantity, std::optional<double> unit_cost);
/// POST "api/parts/{id}/count" with {stock, "note": "Comptage inventaire"}; answers `StockMoved`
/// with "Stock mis à jour par inventaire".
[[nodiscard]] WriteJob task_count_part_stock(Client c, Uuid part_id, double stock);

}  // namespace melvora::app
