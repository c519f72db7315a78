#pragma once
/// Workshop endpoints and replies: work-order creation, the drivers' check list, the records the
/// server computes for the workshop screen, and the screen's combined load.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "api/api_client.hpp"
#include "api/api_error.hpp"
#include "json/codec.hpp"
#include "records/work_order_parts.hpp"
#include "records/workshop.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// The check points drivers go through when they take up service; saved with the same key.
struct CheckListDto {
    std::vector<std::string> items;

    static constexpr std::string_view json_name = "CheckListDto";
    template <class S = CheckListDto>
    static constexpr auto json_fields() { return json::Fields{json::field("items", &S::items)}; }
    [[nodiscard]] static json::Result<CheckListDto> from_json(json::Reader& r);
    [[nodiscard]] static api::Request to_json(api::Request req, const CheckListDto& body);
    friend bool operator==(const CheckListDto&, const CheckListDto&) = default;
};

/// One maintenance plan applied to one vehicle: last done and next due. `state` is "Ok", "Soon"
/// or "Overdue" as sent.
struct MaintenanceDueDto {
    Uuid planId;
    std::string plan;
    std::string kind;
    bool immobilizes = false;
    Uuid vehicleId;
    std::string vehicle;
    std::optional<Date> lastDone;
    std::optional<std::int32_t> lastKm;
    std::optional<Date> nextDate;
    std::optional<std::int32_t> nextKm;
    std::optional<std::int32_t> odometer;
    std::string state;
    std::optional<Uuid> openOrderId;
    std::optional<std::int32_t> daysLeft;
    std::optional<std::int32_t> kmLeft;

    static constexpr std::string_view json_name = "MaintenanceDueDto";
    template <class S = MaintenanceDueDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("planId", &S::planId),
            json::field("plan", &S::plan),
            json::field("kind", &S::kind),
            json::field("immobilizes", &S::immobilizes),
            json::field("vehicleId", &S::vehicleId),
            json::field("vehicle", &S::vehicle),
            json::field("lastDone", &S::lastDone),
            json::field("lastKm", &S::lastKm),
            json::field("nextDate", &S::nextDate),
            json::field("nextKm", &S::nextKm),
            json::field("odometer", &S::odometer),
            json::field("state", &S::state),
            json::field("openOrderId", &S::openOrderId),
            json::field("daysLeft", &S::daysLeft),
            json::field("kmLeft", &S::kmLeft),
        };
    }
    [[nodiscard]] static json::Result<MaintenanceDueDto> from_json(json::Reader& r);
    friend bool operator==(const MaintenanceDueDto&, const MaintenanceDueDto&) = default;
};

/// A vehicle planned on the requested day, with what the workshop must know before it leaves.
struct PrepareVehicleDto {
    Uuid vehicleId;
    std::string vehicle;
    std::int32_t services = 0;
    std::optional<std::int32_t> firstStart;
    std::optional<std::string> unavailable;
    std::vector<std::string> openOrders;
    std::vector<std::string> lastDefects;
    std::optional<std::int32_t> odometer;

    static constexpr std::string_view json_name = "PrepareVehicleDto";
    template <class S = PrepareVehicleDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("vehicleId", &S::vehicleId),
            json::field("vehicle", &S::vehicle),
            json::field("services", &S::services),
            json::field("firstStart", &S::firstStart),
            json::field("unavailable", &S::unavailable),
            json::field("openOrders", &S::openOrders),
            json::field("lastDefects", &S::lastDefects),
            json::field("odometer", &S::odometer),
        };
    }
    [[nodiscard]] static json::Result<PrepareVehicleDto> from_json(json::Reader& r);
    friend bool operator==(const PrepareVehicleDto&, const PrepareVehicleDto&) = default;
};

/// The consumption of one vehicle over a period; `energy` holds a `VehicleEnergy` name.
struct ConsumptionDto {
    Uuid vehicleId;
    std::string vehicle;
    std::string energy;
    std::string unit;
    std::int32_t readings = 0;
    std::optional<std::int32_t> firstOdometer;
    std::optional<std::int32_t> lastOdometer;
    std::int32_t kilometers = 0;
    double energyAdded = 0.0;
    std::optional<double> perHundred;

    static constexpr std::string_view json_name = "ConsumptionDto";
    template <class S = ConsumptionDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("vehicleId", &S::vehicleId),
            json::field("vehicle", &S::vehicle),
            json::field("energy", &S::energy),
            json::field("unit", &S::unit),
            json::field("readings", &S::readings),
            json::field("firstOdometer", &S::firstOdometer),
            json::field("lastOdometer", &S::lastOdometer),
            json::field("kilometers", &S::kilometers),
            json::field("energyAdded", &S::energyAdded),
            json::field("perHundred", &S::perHundred),
        };
    }
    [[nodiscard]] static json::Result<ConsumptionDto> from_json(json::Reader& r);
    friend bool operator==(const ConsumptionDto&, const ConsumptionDto&) = default;
};

/// A delivery booked into the stock of one part; `unitCost` in euros excluding tax.
struct StockReceiptInput {
    double quantity = 0.0;
    std::optional<double> unitCost;
    std::optional<std::string> note;

    static constexpr std::string_view json_name = "StockReceiptInput";
    template <class S = StockReceiptInput>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("quantity", &S::quantity),
            json::field("unitCost", &S::unitCost),
            json::field("note", &S::note),
        };
    }
    friend bool operator==(const StockReceiptInput&, const StockReceiptInput&) = default;
};

/// An inventory count: `stock` becomes the part's stock.
struct StockCountInput {
    double stock = 0.0;
    std::optional<std::string> note;

    static constexpr std::string_view json_name = "StockCountInput";
    template <class S = StockCountInput>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("stock", &S::stock),
            json::field("note", &S::note),
        };
    }
    friend bool operator==(const StockCountInput&, const StockCountInput&) = default;
};

/// A part taken out of the stock for one work order.
struct PartIssueInput {
    Uuid partId;
    double quantity = 0.0;

    static constexpr std::string_view json_name = "PartIssueInput";
    template <class S = PartIssueInput>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("partId", &S::partId),
            json::field("quantity", &S::quantity),
        };
    }
    friend bool operator==(const PartIssueInput&, const PartIssueInput&) = default;
};

/// The five lists of the workshop screen, each in the server's order.
struct WorkshopData {
    std::vector<WorkOrder> work_orders;
    std::vector<MaintenanceDueDto> maintenance_due;
    std::vector<Part> parts;
    std::vector<PrepareVehicleDto> vehicles_to_prepare;
    std::vector<ConsumptionDto> consumption;
    /// The lists after the work orders whose read failed: empty here, not read.
    struct Unread {
        bool maintenance_due = false, parts = false, vehicles_to_prepare = false, consumption = false;
        friend bool operator==(const Unread&, const Unread&) = default;
    };
    Unread unread;
    /// The first of those failures.
    std::optional<api::ApiError> failure;
    /// The part records that did not read, left out of `parts`.
    std::size_t parts_left_out = 0;

    friend bool operator==(const WorkshopData&, const WorkshopData&) = default;
};

}  // namespace melvora

namespace melvora::api {

/// POST "api/{resource}" with the work order; the work order as the server stored it.
[[nodiscard]] ApiResult<WorkOrder> api_create_work_order(const ApiClient& client, std::string_view resource,
                                                         const WorkOrder& work_order);

/// The first day of the consumption period ending on `day`: 30 days earlier, or `day` itself
/// when that date cannot be held.
Date consumption_period_start(const Date& day);

/// The workshop screen's five lists, one request after the other. Only a failed work-order read
/// fails the load (and stops it); every other list whose read fails is marked unread, with the
/// first failure. Blocking; the
/// application runs it on a worker.
[[nodiscard]] ApiResult<WorkshopData> task_load_workshop(std::shared_ptr<ApiClient> client, Date day);

/// PUT "api/vehicle-checks/list"; the list as the server stored it.
[[nodiscard]] ApiResult<CheckListDto> api_save_check_list(const ApiClient& client, const CheckListDto& list);

/// POST "api/parts/{id}/receipts"; the reply is not read.
[[nodiscard]] ApiResult<void> api_receive_part_stock(const ApiClient& client, const Uuid& part_id,
                                                     const StockReceiptInput& input);
/// POST "api/parts/{id}/count"; the reply is not read.
[[nodiscard]] ApiResult<void> api_count_part_stock(const ApiClient& client, const Uuid& part_id,
                                                   const StockCountInput& input);

/// GET "api/work-orders/{id}/parts".
[[nodiscard]] ApiResult<WorkOrderPartsDto> api_work_order_parts(const ApiClient& client, const Uuid& work_order_id);
/// POST "api/work-orders/{id}/parts"; the order's parts after the issue.
[[nodiscard]] ApiResult<WorkOrderPartsDto> api_issue_work_order_part(const ApiClient& client, const Uuid& work_order_id,
                                                                     const PartIssueInput& input);
/// DELETE "api/work-orders/{id}/parts/{movement}"; the order's parts after the removal, read
/// whole from the body (an empty or null body is refused).
[[nodiscard]] ApiResult<WorkOrderPartsDto> api_remove_work_order_part(const ApiClient& client,
                                                                      const Uuid& work_order_id,
                                                                      const Uuid& movement_id);

}  // namespace melvora::api

MELVORA_JSON_EXTERN(melvora::CheckListDto)
MELVORA_JSON_EXTERN(melvora::MaintenanceDueDto)
MELVORA_JSON_EXTERN(melvora::PrepareVehicleDto)
MELVORA_JSON_EXTERN(melvora::ConsumptionDto)
MELVORA_JSON_EXTERN(melvora::StockReceiptInput)
MELVORA_JSON_EXTERN(melvora::StockCountInput)
MELVORA_JSON_EXTERN(melvora::PartIssueInput)
