#include "api/endpoints/workshop.hpp"

#include <limits>

#include "api/calls.hpp"
#include "api/endpoints/lists.hpp"
#include "api/endpoints/paths.hpp"

namespace melvora {

api::Request CheckListDto::to_json(api::Request req, const CheckListDto& body) { return api::with_json_body(std::move(req), body); }

json::Result<CheckListDto> CheckListDto::from_json(json::Reader& r) { return json::read<CheckListDto>(r); }
json::Result<MaintenanceDueDto> MaintenanceDueDto::from_json(json::Reader& r) {
    return json::read<MaintenanceDueDto>(r);
}
json::Result<PrepareVehicleDto> PrepareVehicleDto::from_json(json::Reader& r) {
    return json::read<PrepareVehicleDto>(r);
}
json::Result<ConsumptionDto> ConsumptionDto::from_json(json::Reader& r) { return json::read<ConsumptionDto>(r); }

}  // namespace melvora

namespace melvora::api {

namespace {

/// The list; when the read failed, none, marked unread, the first failure kept.
template <class T>
std::vector<T> workshop_list(ApiResult<std::vector<T>> result, bool& unread, std::optional<ApiError>& failure) {
    if (result) return std::move(*result);
    unread = true;
    if (!failure) failure = std::move(result).error();
    return {};
}

}  // namespace

ApiResult<WorkOrder> api_create_work_order(const ApiClient& client, std::string_view resource,
                                           const WorkOrder& work_order) {
    return post_json<WorkOrder>(client, "api/" + percent_encode(resource), work_order);
}

Date consumption_period_start(const Date& day) {
    std::int64_t days = day.days_since_epoch();
    if (days < std::numeric_limits<std::int64_t>::min() + 30) return day;
    Date start = Date::from_days_since_epoch(days - 30);
    if (start.days_since_epoch() != days - 30) return day;
    return start;
}

ApiResult<WorkshopData> task_load_workshop(std::shared_ptr<ApiClient> client, Date day) {
    WorkshopData data;
    auto work_orders = get_list<WorkOrder>(*client, "work-orders");
    if (!work_orders) return failure(std::move(work_orders).error());
    data.work_orders = std::move(*work_orders);
    auto& unread = data.unread;
    data.maintenance_due = workshop_list(get_json<std::vector<MaintenanceDueDto>>(*client, "api/maintenance/due"),
                                         unread.maintenance_due, data.failure);
    if (auto parts = get_sifted_list<Part>(*client, "parts")) {
        data.parts = std::move(parts->items);
        data.parts_left_out = parts->left_out;
    } else {
        data.parts = workshop_list(ApiResult<std::vector<Part>>(failure(std::move(parts).error())), unread.parts, data.failure);
    }
    data.vehicles_to_prepare = workshop_list(
        get_json<std::vector<PrepareVehicleDto>>(*client, "api/vehicle-checks/prepare?date=" + day.to_string()),
        unread.vehicles_to_prepare, data.failure);
    data.consumption = workshop_list(get_json<std::vector<ConsumptionDto>>(
                                         *client, "api/vehicle-checks/consumption?from=" +
                                                      consumption_period_start(day).to_string() + "&to=" + day.to_string()),
                                     unread.consumption, data.failure);
    return data;
}

ApiResult<CheckListDto> api_save_check_list(const ApiClient& client, const CheckListDto& list) {
    return put_json<CheckListDto>(client, "api/vehicle-checks/list", list);
}

ApiResult<void> api_receive_part_stock(const ApiClient& client, const Uuid& part_id, const StockReceiptInput& input) {
    return send_json_no_content(client, "POST", "api/parts/" + part_id.to_string() + "/receipts", input);
}

ApiResult<void> api_count_part_stock(const ApiClient& client, const Uuid& part_id, const StockCountInput& input) {
    return send_json_no_content(client, "POST", "api/parts/" + part_id.to_string() + "/count", input);
}

namespace {
std::string work_order_parts_path(const Uuid& work_order_id) {
    return "api/work-orders/" + work_order_id.to_string() + "/parts";
}
}  // namespace

ApiResult<WorkOrderPartsDto> api_work_order_parts(const ApiClient& client, const Uuid& work_order_id) {
    return get_json<WorkOrderPartsDto>(client, work_order_parts_path(work_order_id));
}

ApiResult<WorkOrderPartsDto> api_issue_work_order_part(const ApiClient& client, const Uuid& work_order_id,
                                                       const PartIssueInput& input) {
    return post_json<WorkOrderPartsDto>(client, work_order_parts_path(work_order_id), input);
}

ApiResult<WorkOrderPartsDto> api_remove_work_order_part(const ApiClient& client, const Uuid& work_order_id,
                                                        const Uuid& movement_id) {
    const std::string path = work_order_parts_path(work_order_id) + "/" + movement_id.to_string();
    auto reply = detail::send_checked(client, client.authorize(detail::prepare(client, "DELETE", path)));
    if (!reply) return failure(std::move(reply).error());
    if (reply->body_error) return failure(ApiError::bad_json(*reply->body_error));
    auto parts = WorkOrderPartsDto::from_json(reply->body);
    if (!parts) return failure(ApiError::bad_json(parts.error().to_string()));
    return std::move(*parts);
}

}  // namespace melvora::api

MELVORA_JSON_INSTANTIATE(melvora::CheckListDto)
MELVORA_JSON_INSTANTIATE(melvora::MaintenanceDueDto)
MELVORA_JSON_INSTANTIATE(melvora::PrepareVehicleDto)
MELVORA_JSON_INSTANTIATE(melvora::ConsumptionDto)
MELVORA_JSON_INSTANTIATE(melvora::StockReceiptInput)
MELVORA_JSON_INSTANTIATE(melvora::StockCountInput)
MELVORA_JSON_INSTANTIATE(melvora::PartIssueInput)
