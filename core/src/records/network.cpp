#include "records/network.hpp"

#include <iterator>

#include "records/registry.hpp"

namespace melvora {

json::Result<MapStopDto> MapStopDto::from_json(json::Reader& r) { return json::read<MapStopDto>(r); }
json::Result<MapLinkDto> MapLinkDto::from_json(json::Reader& r) { return json::read<MapLinkDto>(r); }
json::Result<std::vector<MapRouteDto>> MapRouteDto::from_json(json::Reader& r) {
    return json::read<std::vector<MapRouteDto>>(r);
}
json::Result<MapLineDto> MapLineDto::from_json(json::Reader& r) { return json::read<MapLineDto>(r); }
json::Result<NetworkMapDto> NetworkMapDto::from_json(json::Reader& r) { return json::read<NetworkMapDto>(r); }

namespace {

std::string_view label_of(const CodeLabel* begin, const CodeLabel* end, std::int32_t code) {
    for (const auto* c = begin; c != end; ++c)
        if (c->code == code) return c->label;
    return {};
}

std::optional<double> speed_kmh(double meters, double seconds) {
    if (!(seconds > 0.0)) return std::nullopt;
    return meters / seconds * 3.6;
}

struct ModeInfo {
    std::string_view name;
    std::string_view label;
    bool guided;
};

constexpr ModeInfo kModeInfo[] = {
    {"Bus", "Bus", false},
    {"Coach", "Car interurbain", false},
    {"Trolleybus", "Trolleybus", false},
    {"OnDemand", "TAD", false},
    {"Tram", "Tramway", true},
    {"Metro", "Métro", true},
    {"Monorail", "Monorail", true},
    {"Funicular", "Funiculaire", true},
    {"CableCar", "Câble / Téléphérique", false},
    {"Ferry", "Navette fluviale", false},
    {"SuburbanRail", "RER / Train de banlieue", true},
    {"RegionalRail", "TER / Intercités", true},
    {"HighSpeedRail", "Grande vitesse (TGV)", true},
};
static_assert(std::size(kModeInfo) == std::size(kTransportModes));

const ModeInfo& info(TransportMode mode) { return kModeInfo[static_cast<std::size_t>(mode)]; }

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::string_view stop_kind_label(std::int32_t kind) {
    return label_of(std::begin(kStopKinds), std::end(kStopKinds), kind);
}
std::string_view direction_tag_label(std::int32_t tag) {
    return label_of(std::begin(kDirectionTags), std::end(kDirectionTags), tag);
}

std::optional<double> link_speed_kmh(const MapLinkDto& link) {
    if (!link.travelTime) return std::nullopt;
    return speed_kmh(link.length, *link.travelTime);
}

std::string_view route_direction_label(std::int32_t direction) { return direction == 1 ? "Retour" : "Aller"; }

std::optional<double> route_speed_kmh(const MapRouteDto& route) {
    return speed_kmh(route.lengthMeters, route.travelTimeSeconds);
}

std::string_view transport_mode_name(TransportMode mode) { return info(mode).name; }
std::string_view transport_mode_label(TransportMode mode) { return info(mode).label; }
bool is_guided(TransportMode mode) { return info(mode).guided; }

TransportMode transport_mode_from_text(std::string_view text) {
    for (TransportMode mode : kTransportModes)
        if (equals_ascii_case_insensitive(text, info(mode).name)) return mode;
    return TransportMode::Bus;
}

bool is_guided_mode_text(std::string_view text) {
    for (const auto& m : kModeInfo)
        if (m.guided && text == m.name) return true;
    return false;
}

std::string_view link_source_label(std::int32_t source) {
    switch (source) {
        case 0: return "Ligne droite";
        case 1: return "Importé (GTFS/NeTEx)";
        case 2: return "Calculé par la route";
        case 3: return "Retouché / Passages forcés";
        case 4: return "Le long des voies";
        default: return "Inconnu";
    }
}

namespace records {

void register_network_records(RecordRegistry& r) {
    r.add<MapStopDto>("MapStopDto");
    r.add<MapLinkDto>("MapLinkDto");
    r.add<MapRouteDto>("MapRouteDto");
    r.add<MapLineDto>("MapLineDto");
    r.add<NetworkMapDto>("NetworkMapDto");
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::MapStopDto)
MELVORA_JSON_INSTANTIATE(melvora::MapLinkDto)
MELVORA_JSON_INSTANTIATE(melvora::MapRouteDto)
MELVORA_JSON_INSTANTIATE(melvora::MapLineDto)
MELVORA_JSON_INSTANTIATE(melvora::NetworkMapDto)
