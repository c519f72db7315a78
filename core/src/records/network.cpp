#include "records/network.hpp"

#include "records/registry.hpp"

namespace melvora {

json::Result<MapStopDto> MapStopDto::from_json(json::Reader& r) { return json::read<MapStopDto>(r); }
json::Result<MapLinkDto> MapLinkDto::from_json(json::Reader& r) { return json::read<MapLinkDto>(r); }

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
}

}  // namespace records
}  // namespace melvora
