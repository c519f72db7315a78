#pragma once
/// Records of the operating day: unavailabilities, incidents, adapted transport plans, the day
/// board's circulations, resource lines, conflicts and driver counters, and unproduced services.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "api/request.hpp"
#include "json/codec.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// A period during which one driver or one vehicle cannot be planned. `kind` holds an
/// `UnavailabilityKind` name as sent.
struct Unavailability {
    Uuid id;
    std::optional<Uuid> driverId;
    std::optional<Uuid> vehicleId;
    std::string kind;
    std::optional<Date> startDate;
    std::optional<Date> endDate;
    std::optional<std::string> notes;

    static constexpr std::string_view json_name = "Unavailability";
    template <class S = Unavailability>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("driverId", &S::driverId),
            json::field("vehicleId", &S::vehicleId),
            json::field("kind", &S::kind),
            json::field<json::DateTodayWhenAbsent>("startDate", &S::startDate),
            json::field<json::DateTodayWhenAbsent>("endDate", &S::endDate),
            json::field("notes", &S::notes),
        };
    }
    [[nodiscard]] static json::Result<Unavailability> from_json(json::Reader& r);
    friend bool operator==(const Unavailability&, const Unavailability&) = default;
};

/// One entry of the day's operations log. An absent `date` is 2026-01-01 (null gives none),
/// an absent `time` 08:00 and an absent `kind` "Delay".
struct Incident {
    Uuid id;
    std::optional<Date> date = Date{2026, 1, 1};
    std::int32_t time = 28800;
    std::string kind = "Delay";
    std::optional<std::int32_t> delayMinutes;
    std::string description;
    std::optional<Uuid> driverId;
    std::optional<Uuid> vehicleId;
    std::optional<std::string> answer;
    bool closed = false;
    std::string reportedBy;

    static constexpr std::string_view json_name = "Incident";
    template <class S = Incident>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field<json::DateTodayWhenAbsent>("date", &S::date),
            json::field("time", &S::time),
            json::field("kind", &S::kind),
            json::field("delayMinutes", &S::delayMinutes),
            json::field("description", &S::description),
            json::field("driverId", &S::driverId),
            json::field("vehicleId", &S::vehicleId),
            json::field("answer", &S::answer),
            json::field("closed", &S::closed),
            json::field("reportedBy", &S::reportedBy),
        };
    }
    [[nodiscard]] static json::Result<Incident> from_json(json::Reader& r);
    /// The record as a request body.
    [[nodiscard]] static api::Request to_json(api::Request req, const Incident& body);
    friend bool operator==(const Incident&, const Incident&) = default;
};

/// A reduced service prepared for a strike or bad weather. `defaultReason` holds a
/// `CancellationReason` name as sent.
struct AdaptedTransportPlanDto {
    Uuid id;
    Uuid networkId;
    std::string name;
    std::string kind;
    std::int32_t coveragePercent = 0;
    std::string defaultReason;
    bool billableIfCancelled = false;
    bool paidIfCancelled = false;
    std::optional<std::string> notes;

    static constexpr std::string_view json_name = "AdaptedTransportPlanDto";
    template <class S = AdaptedTransportPlanDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("networkId", &S::networkId),
            json::field("name", &S::name),
            json::field("kind", &S::kind),
            json::field("coveragePercent", &S::coveragePercent),
            json::field("defaultReason", &S::defaultReason),
            json::field("billableIfCancelled", &S::billableIfCancelled),
            json::field("paidIfCancelled", &S::paidIfCancelled),
            json::field("notes", &S::notes),
        };
    }
    [[nodiscard]] static json::Result<AdaptedTransportPlanDto> from_json(json::Reader& r);
    friend bool operator==(const AdaptedTransportPlanDto&, const AdaptedTransportPlanDto&) = default;
};

/// A planning conflict of the day board; `severity` "Error" (exactly) marks an error.
struct ConflictDto {
    std::string severity;
    std::string message;
    std::optional<Uuid> segmentId;
    std::optional<Uuid> driverId;
    std::optional<Uuid> vehicleId;

    static constexpr std::string_view json_name = "ConflictDto";
    template <class S = ConflictDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("severity", &S::severity),
            json::field("message", &S::message),
            json::field("segmentId", &S::segmentId),
            json::field("driverId", &S::driverId),
            json::field("vehicleId", &S::vehicleId),
        };
    }
    [[nodiscard]] static json::Result<ConflictDto> from_json(json::Reader& r);
    friend bool operator==(const ConflictDto&, const ConflictDto&) = default;
};

/// Rolling working-time counters of one driver on one day; durations in seconds.
struct DriverCountersDto {
    std::int32_t consecutiveDays = 0;
    std::optional<std::int32_t> restBefore;
    std::int32_t weekWork = 0;
    std::int32_t fortnightWork = 0;
    std::int32_t fortnightDays = 0;
    std::int32_t overtime = 0;
    bool alert = false;

    static constexpr std::string_view json_name = "DriverCountersDto";
    template <class S = DriverCountersDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("consecutiveDays", &S::consecutiveDays),
            json::field("restBefore", &S::restBefore),
            json::field("weekWork", &S::weekWork),
            json::field("fortnightWork", &S::fortnightWork),
            json::field("fortnightDays", &S::fortnightDays),
            json::field("overtime", &S::overtime),
            json::field("alert", &S::alert),
        };
    }
    /// Null gives no counters.
    [[nodiscard]] static json::Result<std::optional<DriverCountersDto>> from_json(json::Reader& r);
    friend bool operator==(const DriverCountersDto&, const DriverCountersDto&) = default;
};

/// One resource line (driver, vehicle or subcontractor) of the day board.
struct PlanResourceDto {
    Uuid id;
    std::string label;
    std::optional<std::string> detail;
    std::optional<std::string> unavailable;
    std::int32_t count = 0;
    std::optional<std::int32_t> firstStart;
    std::optional<std::int32_t> lastEnd;
    std::int32_t workSeconds = 0;
    std::optional<DriverCountersDto> counters;

    static constexpr std::string_view json_name = "PlanResourceDto";
    template <class S = PlanResourceDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("label", &S::label),
            json::field("detail", &S::detail),
            json::field("unavailable", &S::unavailable),
            json::field("count", &S::count),
            json::field("firstStart", &S::firstStart),
            json::field("lastEnd", &S::lastEnd),
            json::field("workSeconds", &S::workSeconds),
            json::field("counters", &S::counters),
        };
    }
    [[nodiscard]] static json::Result<PlanResourceDto> from_json(json::Reader& r);
    friend bool operator==(const PlanResourceDto&, const PlanResourceDto&) = default;
};

/// One service of the report of services not produced.
struct UnproducedItemDto {
    std::optional<Date> date;
    std::string kind;
    Uuid itemId;
    std::string code;
    std::string label;
    std::string reason;
    std::string reasonLabel;
    bool billable = false;
    bool paid = false;
    std::optional<std::string> driver;
    std::optional<std::string> notes;

    static constexpr std::string_view json_name = "UnproducedItemDto";
    template <class S = UnproducedItemDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("date", &S::date),
            json::field("kind", &S::kind),
            json::field("itemId", &S::itemId),
            json::field("code", &S::code),
            json::field("label", &S::label),
            json::field("reason", &S::reason),
            json::field("reasonLabel", &S::reasonLabel),
            json::field("billable", &S::billable),
            json::field("paid", &S::paid),
            json::field("driver", &S::driver),
            json::field("notes", &S::notes),
        };
    }
    [[nodiscard]] static json::Result<UnproducedItemDto> from_json(json::Reader& r);
    friend bool operator==(const UnproducedItemDto&, const UnproducedItemDto&) = default;
};

/// One occurrence of a segment on the day board, with what the day made of it. Times are signed
/// seconds from midnight of the plan's date.
struct CirculationDto {
    Uuid segmentId;
    std::string code;
    std::string label;
    std::string activity;
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::string from;
    std::string to;
    std::optional<Uuid> customerId;
    std::optional<std::string> customer;
    std::optional<Uuid> driverId;
    std::optional<Uuid> vehicleId;
    bool cancelled = false;
    bool isOverride = false;
    std::optional<std::string> notes;
    std::optional<std::int32_t> passengers;
    bool requiresCollectiveTicket = false;
    bool hasConflict = false;
    std::optional<std::string> links;
    std::optional<Uuid> subcontractorId;
    std::optional<std::string> subcontractor;
    std::optional<double> subcontractPrice;
    std::string cancellationReason;
    bool billableIfCancelled = false;
    bool paidIfCancelled = false;

    static constexpr std::string_view json_name = "CirculationDto";
    template <class S = CirculationDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("segmentId", &S::segmentId),
            json::field("code", &S::code),
            json::field("label", &S::label),
            json::field("activity", &S::activity),
            json::field("start", &S::start),
            json::field("end", &S::end),
            json::field("from", &S::from),
            json::field("to", &S::to),
            json::field("customerId", &S::customerId),
            json::field("customer", &S::customer),
            json::field("driverId", &S::driverId),
            json::field("vehicleId", &S::vehicleId),
            json::field("cancelled", &S::cancelled),
            json::field("isOverride", &S::isOverride),
            json::field("notes", &S::notes),
            json::field("passengers", &S::passengers),
            json::field("requiresCollectiveTicket", &S::requiresCollectiveTicket),
            json::field("hasConflict", &S::hasConflict),
            json::field("links", &S::links),
            json::field("subcontractorId", &S::subcontractorId),
            json::field("subcontractor", &S::subcontractor),
            json::field("subcontractPrice", &S::subcontractPrice),
            json::field("cancellationReason", &S::cancellationReason),
            json::field("billableIfCancelled", &S::billableIfCancelled),
            json::field("paidIfCancelled", &S::paidIfCancelled),
        };
    }
    [[nodiscard]] static json::Result<CirculationDto> from_json(json::Reader& r);
    friend bool operator==(const CirculationDto&, const CirculationDto&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::Unavailability)
MELVORA_JSON_EXTERN(melvora::Incident)
MELVORA_JSON_EXTERN(melvora::AdaptedTransportPlanDto)
MELVORA_JSON_EXTERN(melvora::ConflictDto)
MELVORA_JSON_EXTERN(melvora::DriverCountersDto)
MELVORA_JSON_EXTERN(melvora::PlanResourceDto)
MELVORA_JSON_EXTERN(melvora::UnproducedItemDto)
MELVORA_JSON_EXTERN(melvora::CirculationDto)
