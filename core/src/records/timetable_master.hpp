#pragma once
/// Records of a line's timetable as master data: trips and day regimes.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/codec.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// One trip of a line's timetable. Arrival and departure times are signed seconds from midnight
/// of the operating day, one per stop of the route, held as sent. The two positions
/// (`routeIndex`, `reliefStop`) read at most 9999.
struct GraphTripDto {
    Uuid id;
    std::string code;
    std::uint64_t routeIndex = 0;
    std::optional<std::string> headsign;
    std::optional<std::string> blockCode;
    std::vector<std::int32_t> arrivals;
    std::vector<std::int32_t> departures;
    Uuid servicePatternId;
    std::optional<Uuid> vehicleBlockId;
    std::optional<std::string> vehicleBlockCode;
    std::optional<Uuid> nextInBlock;
    std::optional<std::int32_t> reliefStop;
    std::optional<std::vector<std::string>> platforms;
    std::optional<std::int32_t> units;
    std::optional<std::string> operationalNotes;
    bool isDuplicate = false;
    std::optional<std::int32_t> minVehicleCapacity;

    static constexpr std::string_view json_name = "GraphTripDto";
    template <class S = GraphTripDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("code", &S::code),
            json::field("routeIndex", &S::routeIndex).within(0, 9999),
            json::field("headsign", &S::headsign),
            json::field("blockCode", &S::blockCode),
            json::field("arrivals", &S::arrivals),
            json::field("departures", &S::departures),
            json::field("servicePatternId", &S::servicePatternId),
            json::field("vehicleBlockId", &S::vehicleBlockId),
            json::field("vehicleBlockCode", &S::vehicleBlockCode),
            json::field("nextInBlock", &S::nextInBlock),
            json::field("reliefStop", &S::reliefStop).within(std::numeric_limits<std::int32_t>::min(), 9999),
            json::field("platforms", &S::platforms),
            json::field("units", &S::units),
            json::field("operationalNotes", &S::operationalNotes),
            json::field("isDuplicate", &S::isDuplicate),
            json::field("minVehicleCapacity", &S::minVehicleCapacity),
        };
    }
    [[nodiscard]] static json::Result<GraphTripDto> from_json(json::Reader& r);
    friend bool operator==(const GraphTripDto&, const GraphTripDto&) = default;
};

/// A day regime: the operating calendar of trips, blocks and duties. `weekdays` holds a `DaySet`
/// text as sent; the counts are computed by the server.
struct ServicePatternDto {
    Uuid id;
    std::string code;
    std::optional<std::string> name;
    std::string weekdays;
    std::optional<Date> startDate;
    std::optional<Date> endDate;
    bool activeOnDate = false;
    std::int32_t tripCount = 0;
    std::optional<std::vector<Date>> addedDates;
    std::optional<std::vector<Date>> removedDates;
    std::int32_t operatingDayCount = 0;
    std::string weekParity;
    std::string kind;

    static constexpr std::string_view json_name = "ServicePatternDto";
    template <class S = ServicePatternDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("code", &S::code),
            json::field("name", &S::name),
            json::field("weekdays", &S::weekdays),
            json::field("startDate", &S::startDate),
            json::field("endDate", &S::endDate),
            json::field("activeOnDate", &S::activeOnDate),
            json::field("tripCount", &S::tripCount),
            json::field("addedDates", &S::addedDates),
            json::field("removedDates", &S::removedDates),
            json::field("operatingDayCount", &S::operatingDayCount),
            json::field("weekParity", &S::weekParity),
            json::field("kind", &S::kind),
        };
    }
    [[nodiscard]] static json::Result<ServicePatternDto> from_json(json::Reader& r);
    friend bool operator==(const ServicePatternDto&, const ServicePatternDto&) = default;
};

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::GraphTripDto)
MELVORA_JSON_EXTERN(melvora::ServicePatternDto)
