#pragma once
/// Records of the network map: stops, links, lines and routes, and the transport modes of lines.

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
    template <class S = MapStopDto>
    static constexpr auto json_fields() {
        return json::Fields{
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
    template <class S = MapLinkDto>
    static constexpr auto json_fields() {
        return json::Fields{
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

/// The map form's choices of a stop's `kind` and `directionTag`, in the order offered.
struct CodeLabel {
    std::int32_t code;
    std::string_view label;
};
inline constexpr CodeLabel kStopKinds[] = {{0, "Arrêt voyageurs"}, {1, "Pôle / Lieu"}, {2, "Dépôt"}};
inline constexpr CodeLabel kDirectionTags[] = {{0, "Sens non précisé"}, {1, "Sens aller"}, {2, "Sens retour"}};

/// Label of a stop `kind` code; empty for a code the form does not offer.
std::string_view stop_kind_label(std::int32_t kind);
/// Label of a stop `directionTag` code; empty for a code the form does not offer.
std::string_view direction_tag_label(std::int32_t tag);

/// Speed over a link in km/h (`length` ÷ `travelTime` × 3.6); none unless the travel time is above zero.
std::optional<double> link_speed_kmh(const MapLinkDto& link);

/// One itinerary of a line: its stops in running order.
struct MapRouteDto {
    Uuid id;
    std::string code;
    std::string name;
    std::int32_t direction = 0;
    std::vector<Uuid> stopIds;
    double lengthMeters = 0.0;
    double travelTimeSeconds = 0.0;
    std::int32_t tripCount = 0;

    static constexpr std::string_view json_name = "MapRouteDto";
    template <class S = MapRouteDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("code", &S::code),
            json::field("name", &S::name),
            json::field("direction", &S::direction),
            json::field("stopIds", &S::stopIds),
            json::field("lengthMeters", &S::lengthMeters),
            json::field("travelTimeSeconds", &S::travelTimeSeconds),
            json::field("tripCount", &S::tripCount),
        };
    }
    /// Reads the whole list of a line's routes.
    [[nodiscard]] static json::Result<std::vector<MapRouteDto>> from_json(json::Reader& r);
    friend bool operator==(const MapRouteDto&, const MapRouteDto&) = default;
};

/// "Retour" for direction 1, "Aller" for any other value (map routes and graph routes alike).
std::string_view route_direction_label(std::int32_t direction);

/// Speed along a route in km/h; none unless the running time is above zero.
std::optional<double> route_speed_kmh(const MapRouteDto& route);

/// A line of the network map with its routes. `mode` holds a `TransportMode` name as sent.
struct MapLineDto {
    Uuid id;
    std::string code;
    std::string shortName;
    std::optional<std::string> longName;
    std::string mode;
    std::optional<std::string> color;
    std::optional<std::string> textColor;
    std::vector<MapRouteDto> routes;
    std::optional<std::string> externalCode;
    std::optional<std::string> sector;
    std::optional<Uuid> depotStopId;
    bool longDistance = false;
    bool hasTicketing = false;
    bool hasAvls = false;

    static constexpr std::string_view json_name = "MapLineDto";
    template <class S = MapLineDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("id", &S::id),
            json::field("code", &S::code),
            json::field("shortName", &S::shortName),
            json::field("longName", &S::longName),
            json::field("mode", &S::mode),
            json::field("color", &S::color),
            json::field("textColor", &S::textColor),
            json::field("routes", &S::routes),
            json::field("externalCode", &S::externalCode),
            json::field("sector", &S::sector),
            json::field("depotStopId", &S::depotStopId),
            json::field("longDistance", &S::longDistance),
            json::field("hasTicketing", &S::hasTicketing),
            json::field("hasAvls", &S::hasAvls),
        };
    }
    [[nodiscard]] static json::Result<MapLineDto> from_json(json::Reader& r);
    friend bool operator==(const MapLineDto&, const MapLineDto&) = default;
};

/// The map of one network: its stops, links and lines, each in the server's order.
struct NetworkMapDto {
    Uuid networkId;
    std::string name;
    std::vector<MapStopDto> stops;
    std::vector<MapLinkDto> links;
    std::vector<MapLineDto> lines;

    static constexpr std::string_view json_name = "NetworkMapDto";
    template <class S = NetworkMapDto>
    static constexpr auto json_fields() {
        return json::Fields{
            json::field("networkId", &S::networkId),
            json::field("name", &S::name),
            json::field("stops", &S::stops),
            json::field("links", &S::links),
            json::field("lines", &S::lines),
        };
    }
    [[nodiscard]] static json::Result<NetworkMapDto> from_json(json::Reader& r);
    friend bool operator==(const NetworkMapDto&, const NetworkMapDto&) = default;
};

/// Transport mode of a line, in the order of the line form's choice.
enum class TransportMode {
    Bus,
    Coach,
    Trolleybus,
    OnDemand,
    Tram,
    Metro,
    Monorail,
    Funicular,
    CableCar,
    Ferry,
    SuburbanRail,
    RegionalRail,
    HighSpeedRail,
};

/// The 13 modes in the order of the line form.
inline constexpr TransportMode kTransportModes[] = {
    TransportMode::Bus,          TransportMode::Coach,        TransportMode::Trolleybus,
    TransportMode::OnDemand,     TransportMode::Tram,         TransportMode::Metro,
    TransportMode::Monorail,     TransportMode::Funicular,    TransportMode::CableCar,
    TransportMode::Ferry,        TransportMode::SuburbanRail, TransportMode::RegionalRail,
    TransportMode::HighSpeedRail,
};

/// The variant name, the text that travels in `mode` ("Bus", "SuburbanRail", ...).
std::string_view transport_mode_name(TransportMode mode);
/// The French label ("Tramway", "Car interurbain", ...).
std::string_view transport_mode_label(TransportMode mode);
/// Whether the mode runs on guided track.
bool is_guided(TransportMode mode);
/// The mode a text names, ASCII case ignored; any other text (the empty one too) is Bus.
TransportMode transport_mode_from_text(std::string_view text);
/// Whether a mode text names a guided mode, compared exactly (letter case included).
bool is_guided_mode_text(std::string_view text);

/// French label of a link's geometry `source` code; "Inconnu" for any other code.
std::string_view link_source_label(std::int32_t source);

}  // namespace melvora

MELVORA_JSON_EXTERN(melvora::MapStopDto)
MELVORA_JSON_EXTERN(melvora::MapLinkDto)
MELVORA_JSON_EXTERN(melvora::MapRouteDto)
MELVORA_JSON_EXTERN(melvora::MapLineDto)
MELVORA_JSON_EXTERN(melvora::NetworkMapDto)
