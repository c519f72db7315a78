#pragma once
/// Messages of one group; message.hpp says how they become a `Message`.

#include <any>
#include <cstddef>

#include "app/message/message.hpp"
#include "app/message/op_key.hpp"
#include "app/message/payloads.hpp"

namespace melvora::app {

struct SelectWorkshopTab {
    std::uint32_t tab = 0;
};
struct WorkshopLoaded {
    api::ApiResult<WorkshopData> result;
};
struct SelectWorkOrder {
    std::optional<Uuid> id;
};
struct WorkOrderFieldChanged {
    std::string key;
    std::string text;
};
struct SelectWorkOrderVehicle {
    std::uint64_t index = 0;
};
struct SelectWorkOrderKind {
    std::string text;
};
struct SelectWorkOrderStatus {
    std::string text;
};
struct SetWorkOrderImmobilizes {
    bool value = false;
};
struct SaveWorkOrder {
    /// The record of the form it was pressed on; none: a new record.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("work-orders.save", *id) : Confirms::of("work-orders.save"); }
};
struct DeleteWorkOrder {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("work-orders.delete", id); }
};
struct CreateMaintenanceOrder {
    std::string title;
    Uuid vehicle_id;
    Uuid plan_id;
    [[nodiscard]] Creates op() const { return Creates::of("maintenance.order"); }
};
struct VehicleChecksLoaded {
    api::ApiResult<std::vector<VehicleCheckDto>> result;
};
struct SelectPart {
    std::optional<Uuid> id;
};
struct PartFieldChanged {
    std::string key;
    std::string text;
};
struct SavePart {
    /// The record of the form it was pressed on; none: a new record.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("parts.save", *id) : Confirms::of("parts.save"); }
};
struct DeletePart {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("parts.delete", id); }
};
/// The parts stock alone (the workshop load holds it too).
struct PartsLoaded {
    api::ApiResult<std::vector<Part>> result;
    /// The part records that did not read, left out of the list.
    std::size_t left_out = 0;
};
/// A receipt and a count share one key: one stock movement of a part at a time.
struct ReceivePartStock {
    Uuid id;
    [[nodiscard]] Confirms op() const { return Confirms::of("stock.movement", id); }
};
struct CountPartStock {
    Uuid id;
    /// The quantity its confirmation asked for ("Fixer le stock inventaire à 7 ?"); none: as typed.
    std::optional<std::string> quantity = std::nullopt;
    [[nodiscard]] Confirms op() const { return Confirms::of("stock.movement", id); }
};
struct MaintenancePlansLoaded {
    api::ApiResult<std::vector<MaintenancePlan>> result;
};
struct SelectMaintenancePlan {
    std::optional<Uuid> id;
};
struct MaintenancePlanFieldChanged {
    std::string key;
    std::string text;
};
struct SelectPlanKind {
    std::string value;
    std::string label;
};
struct SelectPlanVehicle {
    std::optional<Uuid> id;
};
struct SelectPlanCategory {
    std::optional<Uuid> id;
};
struct SetPlanImmobilizes {
    bool value = false;
};
struct SaveMaintenancePlan {
    /// The record of the form it was pressed on; none: a new record.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("maintenance-plans.save", *id) : Confirms::of("maintenance-plans.save"); }
};
struct DeleteMaintenancePlan {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("maintenance-plans.delete", id); }
};
/// The parts of the work order `work_order_id`, after a load, an issue or a removal. A refusal
/// (more than the stock holds) is said; the parts shown say the rest.
struct WorkOrderPartsLoaded {
    Uuid work_order_id;
    api::ApiResult<WorkOrderPartsDto> result;
    [[nodiscard]] WriteOutcome outcome() const { return WriteOutcome::of(result, "", false); }
};
struct SelectIssuePart {
    std::optional<Uuid> id;
};
struct IssueQuantityChanged {
    std::string text;
};
/// An issue and a removal share one key: one change of the order's parts at a time.
struct IssueWorkOrderPart {
    [[nodiscard]] Confirms op() const { return Confirms::of("work-order.parts"); }
};
struct RemoveWorkOrderPart {
    Uuid id;
    [[nodiscard]] Confirms op() const { return Confirms::of("work-order.parts"); }
};
struct CheckListLoaded {
    api::ApiResult<CheckListDto> result;
};
struct CheckItemTextChanged {
    std::string text;
};
struct AddCheckItem {};
/// Takes off the point `text`, the `nth` of the points with that text (0 for the first).
struct RemoveCheckItem {
    std::string text;
    std::uint64_t nth = 0;
};
struct SaveCheckList {
    [[nodiscard]] Confirms op() const { return Confirms::of("check-list.save"); }
};

/// The workshop forms whose saves go one at a time.
enum class WorkshopForm : std::uint8_t { WorkOrder, MaintenancePlan, Part, CheckList };

/// The end of a workshop save: the form it was sent from and the id the server gave the record
/// (none for the check list).
struct WorkshopSaved {
    WorkshopForm form = WorkshopForm::WorkOrder;
    std::string text;
    api::ApiResult<std::optional<Uuid>> result;
    /// The record the server saved, as its reply read (empty when the reply named no id).
    std::any record = {};
    [[nodiscard]] WriteOutcome outcome() const { return WriteOutcome::of(result, text); }
};
/// The end of a stock receipt or count on the part `part_id`: the success text or the error.
struct StockMoved {
    Uuid part_id;
    api::ApiResult<std::string> result;
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result) return WriteOutcome::failed(result.error());
        return WriteOutcome::done(*result);
    }
};

/// The 40 messages of this group, in declaration order.
using WorkshopMessage = std::variant<
    SelectWorkshopTab,
    WorkshopLoaded,
    SelectWorkOrder,
    WorkOrderFieldChanged,
    SelectWorkOrderVehicle,
    SelectWorkOrderKind,
    SelectWorkOrderStatus,
    SetWorkOrderImmobilizes,
    SaveWorkOrder,
    DeleteWorkOrder,
    CreateMaintenanceOrder,
    VehicleChecksLoaded,
    SelectPart,
    PartFieldChanged,
    SavePart,
    DeletePart,
    PartsLoaded,
    ReceivePartStock,
    CountPartStock,
    MaintenancePlansLoaded,
    SelectMaintenancePlan,
    MaintenancePlanFieldChanged,
    SelectPlanKind,
    SelectPlanVehicle,
    SelectPlanCategory,
    SetPlanImmobilizes,
    SaveMaintenancePlan,
    DeleteMaintenancePlan,
    WorkOrderPartsLoaded,
    SelectIssuePart,
    IssueQuantityChanged,
    IssueWorkOrderPart,
    RemoveWorkOrderPart,
    CheckListLoaded,
    CheckItemTextChanged,
    AddCheckItem,
    RemoveCheckItem,
    SaveCheckList,
    WorkshopSaved,
    StockMoved>;

template <class T>
    requires is_alternative_v<T, WorkshopMessage>
struct message_group_of<T> : group_member<T, WorkshopMessage, MessageGroup::Workshop> {};

struct App;
class Task;
/// The update step of this group, in `app/update/workshop/workshop.cpp`.
Task update_workshop(App& app, Message m);

}  // namespace melvora::app
