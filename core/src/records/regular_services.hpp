#pragma once
/// Records of regular services: commercial segments with their stops, and chains of segments run
/// one after the other with their steps.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "api/request.hpp"
#include "json/codec.hpp"
#include "json/value.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// One intermediate stop of a segment; `time` is written back as held.
struct SegmentStop {
    std::string name;
    std::optional<std::int32_t> time;
    bool passingOnly = false;
    std::optional<std::string> notes;

    static constexpr std::string_view json_name = "SegmentStop";
    template <class S = SegmentStop>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("name", &S::name),
            json::field("time", &S::time),
            json::field("passingOnly", &S::passingOnly),
            json::field("notes", &S::notes),
        };
    }
    /// Reads the whole list of stops (the value of a segment's `stops`).
    [[nodiscard]] static json::Result<std::vector<SegmentStop>> from_json(json::Reader& r);
    friend bool operator==(const SegmentStop&, const SegmentStop&) = default;
};

/// One step of a chain: the segment run and its deadhead time in minutes.
struct ChainStep {
    Uuid segmentId;
    std::int32_t deadheadMinutes = 0;

    static constexpr std::string_view json_name = "ChainStep";
    template <class S = ChainStep>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("segmentId", &S::segmentId),
            json::field("deadheadMinutes", &S::deadheadMinutes),
        };
    }
    /// Reads the whole list of steps (the value of a chain's `steps`).
    [[nodiscard]] static json::Result<std::vector<ChainStep>> from_json(json::Reader& r);
    friend bool operator==(const ChainStep&, const ChainStep&) = default;
};

/// Segments run one after the other as one tour. An absent `paidWaitMinutes` is 60.
struct SegmentChain {
    Uuid id;
    std::string code;
    std::optional<std::string> label;
    std::vector<ChainStep> steps;
    std::int32_t paidWaitMinutes = 60;
    std::optional<std::string> notes;

    static constexpr std::string_view json_name = "SegmentChain";
    template <class S = SegmentChain>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("code", &S::code),
            json::field("label", &S::label),
            json::field("steps", &S::steps),
            json::field("paidWaitMinutes", &S::paidWaitMinutes),
            json::field("notes", &S::notes),
        };
    }
    [[nodiscard]] static json::Result<SegmentChain> from_json(json::Reader& r);
    /// The record as a request body.
    [[nodiscard]] static api::Request to_json(api::Request req, const SegmentChain& body);
    friend bool operator==(const SegmentChain&, const SegmentChain&) = default;
};

/// A commercial segment: one service sold to a customer and run to a calendar. `activity` holds a
/// `SegmentActivity` name and `weekdays` a `DaySet` text, both as sent; `variations` are free JSON
/// values held whole.
struct Segment {
    Uuid id;
    std::string code;
    std::string label;
    std::optional<Uuid> customerId;
    std::optional<Uuid> establishmentId;
    std::string activity;
    std::optional<std::string> lineCode;
    std::int32_t departureTime = 0;
    std::int32_t arrivalTime = 0;
    std::string departureLocation;
    std::string arrivalLocation;
    std::vector<SegmentStop> stops;
    std::vector<json::Value> variations;
    std::optional<Date> validFrom;
    std::optional<Date> validTo;
    std::string weekdays;
    std::vector<Date> excludedDates;
    std::vector<Date> addedDates;
    std::optional<std::int32_t> passengers;
    std::optional<double> kilometers;
    std::optional<double> pricePerService;
    std::optional<Uuid> contractId;
    std::optional<Uuid> subcontractorId;
    std::optional<double> subcontractPrice;
    std::optional<Uuid> vehicleCategoryId;
    bool requiresCollectiveTicket = false;
    std::optional<Uuid> defaultDriverId;
    std::optional<Uuid> defaultVehicleId;
    std::optional<std::string> notes;
    std::int32_t minutesBefore = 0;
    std::int32_t minutesAfter = 0;

    static constexpr std::string_view json_name = "Segment";
    template <class S = Segment>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("code", &S::code),
            json::field("label", &S::label),
            json::field("customerId", &S::customerId),
            json::field("establishmentId", &S::establishmentId),
            json::field("activity", &S::activity),
            json::field("lineCode", &S::lineCode),
            json::field("departureTime", &S::departureTime),
            json::field("arrivalTime", &S::arrivalTime),
            json::field("departureLocation", &S::departureLocation),
            json::field("arrivalLocation", &S::arrivalLocation),
            json::field("stops", &S::stops),
            json::field("variations", &S::variations),
            json::field("validFrom", &S::validFrom),
            json::field("validTo", &S::validTo),
            json::field("weekdays", &S::weekdays),
            json::field("excludedDates", &S::excludedDates),
            json::field("addedDates", &S::addedDates),
            json::field("passengers", &S::passengers),
            json::field("kilometers", &S::kilometers),
            json::field("pricePerService", &S::pricePerService),
            json::field("contractId", &S::contractId),
            json::field("subcontractorId", &S::subcontractorId),
            json::field("subcontractPrice", &S::subcontractPrice),
            json::field("vehicleCategoryId", &S::vehicleCategoryId),
            json::field("requiresCollectiveTicket", &S::requiresCollectiveTicket),
            json::field("defaultDriverId", &S::defaultDriverId),
            json::field("defaultVehicleId", &S::defaultVehicleId),
            json::field("notes", &S::notes),
            json::field("minutesBefore", &S::minutesBefore),
            json::field("minutesAfter", &S::minutesAfter),
        };
    }
    [[nodiscard]] static json::Result<Segment> from_json(json::Reader& r);
    /// The record as a request body.
    [[nodiscard]] static api::Request to_json(api::Request req, const Segment& body);
    friend bool operator==(const Segment&, const Segment&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::SegmentStop)
MELVORA_JSON_EXTERN(melvora::ChainStep)
MELVORA_JSON_EXTERN(melvora::SegmentChain)
MELVORA_JSON_EXTERN(melvora::Segment)
