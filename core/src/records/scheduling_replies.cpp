#include "records/scheduling_replies.hpp"

#include "records/registry.hpp"

namespace melvora {

json::Result<CreatedId> CreatedId::from_json(json::Reader& r) { return json::read<CreatedId>(r); }
json::Result<BlockCompareResultDto> BlockCompareResultDto::from_json(json::Reader& r) {
    return json::read<BlockCompareResultDto>(r);
}
json::Result<EnergyBoardDto> EnergyBoardDto::from_json(json::Reader& r) { return json::read<EnergyBoardDto>(r); }
json::Result<RoadMatrixResultDto> RoadMatrixResultDto::from_json(json::Reader& r) {
    return json::read<RoadMatrixResultDto>(r);
}
json::Result<TripReliefDto> TripReliefDto::from_json(json::Reader& r) { return json::read<TripReliefDto>(r); }
json::Result<DutyAutoResultDto> DutyAutoResultDto::from_json(json::Reader& r) {
    return json::read<DutyAutoResultDto>(r);
}
json::Result<DutyCompareResultDto> DutyCompareResultDto::from_json(json::Reader& r) {
    return json::read<DutyCompareResultDto>(r);
}
json::Result<RosterProposalDto> RosterProposalDto::from_json(json::Reader& r) {
    return json::read<RosterProposalDto>(r);
}

namespace records {

void register_scheduling_reply_records(RecordRegistry& r) {
    r.add<CreatedId>("CreatedId");
    r.add<BlockCompareResultDto>("BlockCompareResultDto");
    r.add<EnergyBoardDto>("EnergyBoardDto");
    r.add<RoadMatrixResultDto>("RoadMatrixResultDto");
    r.add<TripReliefDto>("TripReliefDto");
    r.add<DutyAutoResultDto>("DutyAutoResultDto");
    r.add<DutyCompareResultDto>("DutyCompareResultDto");
    r.add<RosterProposalDto>("RosterProposalDto");
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::CreatedId)
MELVORA_JSON_INSTANTIATE(melvora::BlockCompareResultDto)
MELVORA_JSON_INSTANTIATE(melvora::EnergyBoardDto)
MELVORA_JSON_INSTANTIATE(melvora::RoadMatrixResultDto)
MELVORA_JSON_INSTANTIATE(melvora::TripReliefDto)
MELVORA_JSON_INSTANTIATE(melvora::DutyAutoResultDto)
MELVORA_JSON_INSTANTIATE(melvora::DutyCompareResultDto)
MELVORA_JSON_INSTANTIATE(melvora::RosterProposalDto)
