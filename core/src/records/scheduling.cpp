#include "records/scheduling.hpp"

#include <algorithm>

#include "records/registry.hpp"

namespace melvora {

json::Result<std::vector<BlockTripDto>> BlockTripDto::from_json(json::Reader& r) {
    return json::read<std::vector<BlockTripDto>>(r);
}
json::Result<std::vector<BlockLinkDto>> BlockLinkDto::from_json(json::Reader& r) {
    return json::read<std::vector<BlockLinkDto>>(r);
}
json::Result<VehicleBlockDto> VehicleBlockDto::from_json(json::Reader& r) { return json::read<VehicleBlockDto>(r); }
json::Result<std::vector<DepotDto>> DepotDto::from_json(json::Reader& r) {
    return json::read<std::vector<DepotDto>>(r);
}
json::Result<std::vector<DutyIssueDto>> DutyIssueDto::from_json(json::Reader& r) {
    return json::read<std::vector<DutyIssueDto>>(r);
}
json::Result<std::vector<DutyStepDto>> DutyStepDto::from_json(json::Reader& r) {
    return json::read<std::vector<DutyStepDto>>(r);
}
json::Result<std::vector<DutyDto>> DutyDto::from_json(json::Reader& r) { return json::read<std::vector<DutyDto>>(r); }

std::string_view link_issue_short_label(std::string_view code) {
    if (code == "Overlap") return "Chevauch.";
    if (code == "ShortLayover") return "Batt. court";
    if (code == "DeadheadTooLong") return "HLP long";
    if (code == "LayoverTooLongAtStop") return "Stationn. long";
    return code;
}

namespace records {

void register_scheduling_records(RecordRegistry& r) {
    r.add<BlockTripDto>("BlockTripDto");
    r.add<BlockLinkDto>("BlockLinkDto");
    r.add<VehicleBlockDto>("VehicleBlockDto");
    r.add<DepotDto>("DepotDto");
    r.add<DutyIssueDto>("DutyIssueDto");
    r.add<DutyStepDto>("DutyStepDto");
    r.add<DutyDto>("DutyDto");
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::BlockTripDto)
MELVORA_JSON_INSTANTIATE(melvora::BlockLinkDto)
MELVORA_JSON_INSTANTIATE(melvora::VehicleBlockDto)
MELVORA_JSON_INSTANTIATE(melvora::DepotDto)
MELVORA_JSON_INSTANTIATE(melvora::DutyIssueDto)
MELVORA_JSON_INSTANTIATE(melvora::DutyStepDto)
MELVORA_JSON_INSTANTIATE(melvora::DutyDto)
