#include "records/timetable_master.hpp"

#include "records/registry.hpp"

namespace melvora {

json::Result<GraphTripDto> GraphTripDto::from_json(json::Reader& r) { return json::read<GraphTripDto>(r); }
json::Result<ServicePatternDto> ServicePatternDto::from_json(json::Reader& r) {
    return json::read<ServicePatternDto>(r);
}

namespace records {

void register_timetable_master_records(RecordRegistry& r) {
    r.add<GraphTripDto>("GraphTripDto");
    r.add<ServicePatternDto>("ServicePatternDto");
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::GraphTripDto)
MELVORA_JSON_INSTANTIATE(melvora::ServicePatternDto)
