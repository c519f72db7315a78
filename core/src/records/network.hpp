#pragma once
/// Records of the network map: stops and links.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/codec.hpp"
#include "util/uuid.hpp"

namespace melvora {

/// A stop of the network map. `kind`: 0 passenger stop, 1 hub, 2 depot; `directionTag`: 0 unspecified,
/// 1 outbound, 2 return. Codes are held as received.
struct MapStopDto {
    Uuid id;
    std::string code;
    std::string name;
    std::int32_t kind = 0;
    std::optional<double> lon;
    std::optional<double> lat;
    std::optional<Uuid> placeId;
    bool isReliefPoint = false;
    std::optional<double> chargerKw;
    std::optional<std::int32_t> dwellSeconds;
    std::optional<std::int32_t> platforms;
    std::optional<std::int32_t> platformLength;
    std::int32_t directionTag = 0;
    std::optional<std::string> referenceName;
    bool wheelchairAccessible = false;
    bool hasAmenities = false;
    bool isRegulationPoint = false;
    std::optional<std::int32_t> maxLayoverMinutes;

    static constexpr std::string_view json_name = "MapStopDto";
    static constexpr auto json_fields() {
        using S = MapStopDto;
        return std::tuple{
            json::field("id", &S::id),
            json::field("code", &S::code),
            json::field("name", &S::name),
            json::field("kind", &S::kind),
            json::field("lon", &S::lon),
            json::field("lat", &S::lat),
            json::field("placeId", &S::placeId),
            json::field("isReliefPoint", &S::isReliefPoint),
            json::field("chargerKw", &S::chargerKw),
            json::field("dwellSeconds", &S::dwellSeconds),
            json::field("platforms", &S::platforms),
            json::field("platformLength", &S::platformLength),
            json::field("directionTag", &S::directionTag),
            json::field("referenceName", &S::referenceName),
            json::field("wheelchairAccessible", &S::wheelchairAccessible),
            json::field("hasAmenities", &S::hasAmenities),
            json::field("isRegulationPoint", &S::isRegulationPoint),
            json::field("maxLayoverMinutes", &S::maxLayoverMinutes),
        };
    }
    [[nodiscard]] static json::Result<MapStopDto> from_json(json::Reader& r);
    friend bool operator==(const MapStopDto&, const MapStopDto&) = default;
};

/// A link between two stops; `geometry` and `vias` hold longitude/latitude pairs.
struct MapLinkDto {
    Uuid id;
    Uuid from;
    Uuid to;
    std::int32_t kind = 0;
    std::vector<double> geometry;
    double length = 0.0;
    std::optional<double> manualLength;
    std::int32_t source = 0;
    double measuredLength = 0.0;
    std::optional<double> mapDistance;
    std::optional<double> mapDuration;
    std::optional<double> travelTime;
    std::int32_t travelTimeSource = 0;
    std::string mode;
    std::optional<std::int32_t> tracks;
    std::optional<std::int32_t> headwaySeconds;
    std::optional<std::vector<double>> vias;

    static constexpr std::string_view json_name = "MapLinkDto";
    static constexpr auto json_fields() {
        using S = MapLinkDto;
        return std::tuple{
            json::field("id", &S::id),
            json::field("from", &S::from),
            json::field("to", &S::to),
            json::field("kind", &S::kind),
            json::field("geometry", &S::geometry),
            json::field("length", &S::length),
            json::field("manualLength", &S::manualLength),
            json::field("source", &S::source),
            json::field("measuredLength", &S::measuredLength),
            json::field("mapDistance", &S::mapDistance),
            json::field("mapDuration", &S::mapDuration),
            json::field("travelTime", &S::travelTime),
            json::field("travelTimeSource", &S::travelTimeSource),
            json::field("mode", &S::mode),
            json::field("tracks", &S::tracks),
            json::field("headwaySeconds", &S::headwaySeconds),
            json::field("vias", &S::vias),
        };
    }
    [[nodiscard]] static json::Result<MapLinkDto> from_json(json::Reader& r);
    friend bool operator==(const MapLinkDto&, const MapLinkDto&) = default;
};

/// French label of a link's geometry `source` code; "Inconnu" for any other code.
std::string_view link_source_label(std::int32_t source);

}  // namespace melvora
