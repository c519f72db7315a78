#include "records/scheduling_studies.hpp"

#include "records/registry.hpp"

namespace melvora {

json::Result<std::vector<BlockScenarioDto>> BlockScenarioDto::from_json(json::Reader& r) {
    return json::read<std::vector<BlockScenarioDto>>(r);
}
json::Result<std::vector<DutyScenarioDto>> DutyScenarioDto::from_json(json::Reader& r) {
    return json::read<std::vector<DutyScenarioDto>>(r);
}
json::Result<std::vector<BlockEnergyDto>> BlockEnergyDto::from_json(json::Reader& r) {
    return json::read<std::vector<BlockEnergyDto>>(r);
}

namespace records {

void register_scheduling_studies_records(RecordRegistry& r) {
    r.add<BlockScenarioDto>("BlockScenarioDto");
    r.add<DutyScenarioDto>("DutyScenarioDto");
    r.add<BlockEnergyDto>("BlockEnergyDto");
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::BlockScenarioDto)
MELVORA_JSON_INSTANTIATE(melvora::DutyScenarioDto)
MELVORA_JSON_INSTANTIATE(melvora::BlockEnergyDto)
