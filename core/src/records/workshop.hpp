#pragma once
/// Records of the workshop: work orders, spare parts, maintenance plans, stock movements and the
/// defects of vehicle checks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "api/request.hpp"
#include "json/codec.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// One intervention on a vehicle. `kind` holds a `MaintenanceKind` name, `status` a
/// `WorkOrderStatus` name, both as sent; `cost` in euros excluding tax.
struct WorkOrder {
    Uuid id;
    std::optional<Uuid> vehicleId;
    std::optional<Uuid> planId;
    std::string kind;
    std::string status;
    std::string title;
    std::optional<Date> startDate;
    std::optional<Date> endDate;
    bool immobilizes = false;
    std::optional<std::int32_t> odometer;
    std::optional<std::string> workshop;
    std::optional<double> cost;
    std::optional<std::string> notes;

    static constexpr std::string_view json_name = "WorkOrder";
    template <class S = WorkOrder>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("vehicleId", &S::vehicleId),
            json::field("planId", &S::planId),
            json::field("kind", &S::kind),
            json::field("status", &S::status),
            json::field("title", &S::title),
            json::field<json::DateTodayWhenAbsent>("startDate", &S::startDate),
            json::field("endDate", &S::endDate),
            json::field("immobilizes", &S::immobilizes),
            json::field("odometer", &S::odometer),
            json::field("workshop", &S::workshop),
            json::field("cost", &S::cost),
            json::field("notes", &S::notes),
        };
    }
    [[nodiscard]] static json::Result<WorkOrder> from_json(json::Reader& r);
    /// The record as a request body.
    [[nodiscard]] static api::Request to_json(api::Request req, const WorkOrder& body);
    friend bool operator==(const WorkOrder&, const WorkOrder&) = default;
};

/// One article of the spare-parts stock.
struct Part {
    Uuid id;
    std::string reference;
    std::string name;
    std::string unit;
    double stock = 0.0;
    std::optional<double> minStock;
    std::optional<double> unitCost;
    std::optional<std::string> location;
    std::optional<std::string> supplier;
    std::optional<std::string> notes;

    static constexpr std::string_view json_name = "Part";
    template <class S = Part>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("reference", &S::reference),
            json::field("name", &S::name),
            json::field("unit", &S::unit),
            json::field("stock", &S::stock),
            json::field("minStock", &S::minStock),
            json::field("unitCost", &S::unitCost),
            json::field("location", &S::location),
            json::field("supplier", &S::supplier),
            json::field("notes", &S::notes),
        };
    }
    [[nodiscard]] static json::Result<Part> from_json(json::Reader& r);
    /// The record as a request body.
    [[nodiscard]] static api::Request to_json(api::Request req, const Part& body);
    friend bool operator==(const Part&, const Part&) = default;
};

/// A periodic maintenance rule for one vehicle or one category. An absent `kind` is
/// "Preventive" and an absent `immobilizes` true.
struct MaintenancePlan {
    Uuid id;
    std::string name;
    std::string kind = "Preventive";
    std::optional<Uuid> vehicleId;
    std::optional<Uuid> categoryId;
    std::optional<std::int32_t> intervalKm;
    std::optional<std::int32_t> intervalMonths;
    bool immobilizes = true;
    std::optional<std::string> notes;

    static constexpr std::string_view json_name = "MaintenancePlan";
    template <class S = MaintenancePlan>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("name", &S::name),
            json::field("kind", &S::kind),
            json::field("vehicleId", &S::vehicleId),
            json::field("categoryId", &S::categoryId),
            json::field("intervalKm", &S::intervalKm),
            json::field("intervalMonths", &S::intervalMonths),
            json::field("immobilizes", &S::immobilizes),
            json::field("notes", &S::notes),
        };
    }
    [[nodiscard]] static json::Result<MaintenancePlan> from_json(json::Reader& r);
    /// The record as a request body.
    [[nodiscard]] static api::Request to_json(api::Request req, const MaintenancePlan& body);
    friend bool operator==(const MaintenancePlan&, const MaintenancePlan&) = default;
};

/// One movement of a spare part, booked on a work order; `at` is held in UTC.
struct StockMovementDto {
    Uuid id;
    std::optional<Uuid> partId;
    std::string part;
    std::string unit;
    std::optional<DateTime> at;
    std::string kind;
    double quantity = 0.0;
    std::optional<double> unitCost;
    double cost = 0.0;
    std::optional<Uuid> workOrderId;
    std::optional<std::string> workOrder;
    std::optional<std::string> note;
    std::string author;

    static constexpr std::string_view json_name = "StockMovementDto";
    template <class S = StockMovementDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("partId", &S::partId),
            json::field("part", &S::part),
            json::field("unit", &S::unit),
            json::field("at", &S::at),
            json::field("kind", &S::kind),
            json::field("quantity", &S::quantity),
            json::field("unitCost", &S::unitCost),
            json::field("cost", &S::cost),
            json::field("workOrderId", &S::workOrderId),
            json::field("workOrder", &S::workOrder),
            json::field("note", &S::note),
            json::field("author", &S::author),
        };
    }
    [[nodiscard]] static json::Result<StockMovementDto> from_json(json::Reader& r);
    friend bool operator==(const StockMovementDto&, const StockMovementDto&) = default;
};

/// One defect a driver noted during a vehicle check.
struct CheckDefectDto {
    std::string item;
    std::optional<std::string> comment;

    static constexpr std::string_view json_name = "CheckDefectDto";
    template <class S = CheckDefectDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("item", &S::item),
            json::field("comment", &S::comment),
        };
    }
    [[nodiscard]] static json::Result<CheckDefectDto> from_json(json::Reader& r);
    friend bool operator==(const CheckDefectDto&, const CheckDefectDto&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::WorkOrder)
MELVORA_JSON_EXTERN(melvora::Part)
MELVORA_JSON_EXTERN(melvora::MaintenancePlan)
MELVORA_JSON_EXTERN(melvora::StockMovementDto)
MELVORA_JSON_EXTERN(melvora::CheckDefectDto)
