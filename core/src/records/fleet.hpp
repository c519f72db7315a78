#pragma once
/// Records of the fleet: vehicle categories with their quote tariff, and vehicles.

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

/// A size class of vehicle and the tariff quotes are priced from (euros excluding tax).
struct VehicleCategory {
    Uuid id;
    std::string code;
    std::string name;
    std::optional<std::int32_t> seats;
    std::optional<double> lengthMeters;
    std::optional<double> pricePerKm;
    std::optional<double> pricePerHour;
    std::optional<double> minimumPrice;
    std::optional<double> nightStayPrice;

    static constexpr std::string_view json_name = "VehicleCategory";
    template <class S = VehicleCategory>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("code", &S::code),
            json::field("name", &S::name),
            json::field("seats", &S::seats),
            json::field("lengthMeters", &S::lengthMeters),
            json::field("pricePerKm", &S::pricePerKm),
            json::field("pricePerHour", &S::pricePerHour),
            json::field("minimumPrice", &S::minimumPrice),
            json::field("nightStayPrice", &S::nightStayPrice),
        };
    }
    [[nodiscard]] static json::Result<VehicleCategory> from_json(json::Reader& r);
    /// The record as a request body.
    [[nodiscard]] static api::Request to_json(api::Request req, const VehicleCategory& body);
    friend bool operator==(const VehicleCategory&, const VehicleCategory&) = default;
};

/// One vehicle of the fleet. `energy` and `status` hold `VehicleEnergy` and `VehicleStatus`
/// names as sent.
struct Vehicle {
    Uuid id;
    std::optional<Uuid> establishmentId;
    std::string fleetNumber;
    std::optional<std::string> registration;
    std::optional<Uuid> categoryId;
    std::optional<std::string> make;
    std::optional<std::string> model;
    std::optional<std::int32_t> seats;
    std::optional<std::int32_t> standing;
    std::optional<std::int32_t> wheelchairPlaces;
    std::string energy;
    std::optional<double> batteryKwh;
    std::optional<double> consumptionKwhPerKm;
    std::string status;
    std::optional<Date> firstRegistration;
    std::optional<std::int32_t> odometer;
    std::optional<Date> technicalInspectionDue;
    std::optional<Date> tachographDue;
    std::optional<Date> insuranceDue;
    std::optional<std::string> notes;

    static constexpr std::string_view json_name = "Vehicle";
    template <class S = Vehicle>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("establishmentId", &S::establishmentId),
            json::field("fleetNumber", &S::fleetNumber),
            json::field("registration", &S::registration),
            json::field("categoryId", &S::categoryId),
            json::field("make", &S::make),
            json::field("model", &S::model),
            json::field("seats", &S::seats),
            json::field("standing", &S::standing),
            json::field("wheelchairPlaces", &S::wheelchairPlaces),
            json::field("energy", &S::energy),
            json::field("batteryKwh", &S::batteryKwh),
            json::field("consumptionKwhPerKm", &S::consumptionKwhPerKm),
            json::field("status", &S::status),
            json::field("firstRegistration", &S::firstRegistration),
            json::field("odometer", &S::odometer),
            json::field("technicalInspectionDue", &S::technicalInspectionDue),
            json::field("tachographDue", &S::tachographDue),
            json::field("insuranceDue", &S::insuranceDue),
            json::field("notes", &S::notes),
        };
    }
    [[nodiscard]] static json::Result<Vehicle> from_json(json::Reader& r);
    /// The record as a request body.
    [[nodiscard]] static api::Request to_json(api::Request req, const Vehicle& body);
    friend bool operator==(const Vehicle&, const Vehicle&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::VehicleCategory)
MELVORA_JSON_EXTERN(melvora::Vehicle)
