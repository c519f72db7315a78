#include "records/day_ops.hpp"

#include "records/registry.hpp"

namespace melvora {

api::Request Incident::to_json(api::Request req, const Incident& body) { return api::with_json_body(std::move(req), body); }

json::Result<Unavailability> Unavailability::from_json(json::Reader& r) { return json::read<Unavailability>(r); }
json::Result<Incident> Incident::from_json(json::Reader& r) { return json::read<Incident>(r); }
json::Result<AdaptedTransportPlanDto> AdaptedTransportPlanDto::from_json(json::Reader& r) {
    return json::read<AdaptedTransportPlanDto>(r);
}
json::Result<ConflictDto> ConflictDto::from_json(json::Reader& r) { return json::read<ConflictDto>(r); }
json::Result<std::optional<DriverCountersDto>> DriverCountersDto::from_json(json::Reader& r) {
    return json::read<std::optional<DriverCountersDto>>(r);
}
json::Result<PlanResourceDto> PlanResourceDto::from_json(json::Reader& r) { return json::read<PlanResourceDto>(r); }
json::Result<UnproducedItemDto> UnproducedItemDto::from_json(json::Reader& r) {
    return json::read<UnproducedItemDto>(r);
}
json::Result<CirculationDto> CirculationDto::from_json(json::Reader& r) { return json::read<CirculationDto>(r); }

namespace records {

void register_day_ops_records(RecordRegistry& r) {
    r.add<Unavailability>("Unavailability");
    r.add<Incident>("Incident");
    r.add<AdaptedTransportPlanDto>("AdaptedTransportPlanDto");
    r.add<ConflictDto>("ConflictDto");
    // The counters reader takes null as no counters.
    r.add_decoder("DriverCountersDto", &decode_check<std::optional<DriverCountersDto>>);
    r.add_decoder("DriverCountersDto[]", &decode_check<std::vector<DriverCountersDto>>);
    r.add<PlanResourceDto>("PlanResourceDto");
    r.add<UnproducedItemDto>("UnproducedItemDto");
    r.add<CirculationDto>("CirculationDto");
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::Unavailability)
MELVORA_JSON_INSTANTIATE(melvora::Incident)
MELVORA_JSON_INSTANTIATE(melvora::AdaptedTransportPlanDto)
MELVORA_JSON_INSTANTIATE(melvora::ConflictDto)
MELVORA_JSON_INSTANTIATE(melvora::DriverCountersDto)
MELVORA_JSON_INSTANTIATE(melvora::PlanResourceDto)
MELVORA_JSON_INSTANTIATE(melvora::UnproducedItemDto)
MELVORA_JSON_INSTANTIATE(melvora::CirculationDto)
