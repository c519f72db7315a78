#include "records/network_replies.hpp"

#include "records/registry.hpp"

namespace melvora {

json::Result<DraftApplyDto> DraftApplyDto::from_json(json::Reader& r) { return json::read<DraftApplyDto>(r); }
json::Result<MapConfigDto> MapConfigDto::from_json(json::Reader& r) { return json::read<MapConfigDto>(r); }
json::Result<RecomputeReportDto> RecomputeReportDto::from_json(json::Reader& r) {
    return json::read<RecomputeReportDto>(r);
}
json::Result<StopUsageDto> StopUsageDto::from_json(json::Reader& r) { return json::read<StopUsageDto>(r); }
json::Result<RouteAnalysisDto> RouteAnalysisDto::from_json(json::Reader& r) { return json::read<RouteAnalysisDto>(r); }
json::Result<NetworkHealthDto> NetworkHealthDto::from_json(json::Reader& r) { return json::read<NetworkHealthDto>(r); }
json::Result<OfferDiffDto> OfferDiffDto::from_json(json::Reader& r) { return json::read<OfferDiffDto>(r); }
json::Result<OfferCompareDto> OfferCompareDto::from_json(json::Reader& r) { return json::read<OfferCompareDto>(r); }
json::Result<NetworkHistoryDto> NetworkHistoryDto::from_json(json::Reader& r) {
    return json::read<NetworkHistoryDto>(r);
}
json::Result<StopMergeGroupDto> StopMergeGroupDto::from_json(json::Reader& r) {
    return json::read<StopMergeGroupDto>(r);
}
json::Result<StopMergeResultDto> StopMergeResultDto::from_json(json::Reader& r) {
    return json::read<StopMergeResultDto>(r);
}
json::Result<GeocodeResultDto> GeocodeResultDto::from_json(json::Reader& r) { return json::read<GeocodeResultDto>(r); }
json::Result<TrackReportDto> TrackReportDto::from_json(json::Reader& r) { return json::read<TrackReportDto>(r); }
json::Result<PlatformAssignDto> PlatformAssignDto::from_json(json::Reader& r) {
    return json::read<PlatformAssignDto>(r);
}
json::Result<TimetableImportReportDto> TimetableImportReportDto::from_json(json::Reader& r) {
    return json::read<TimetableImportReportDto>(r);
}

namespace records {

void register_network_reply_records(RecordRegistry& r) {
    r.add<DraftApplyDto>("DraftApplyDto");
    r.add<MapConfigDto>("MapConfigDto");
    r.add<RecomputeReportDto>("RecomputeReportDto");
    r.add<StopUsageDto>("StopUsageDto");
    r.add<RouteAnalysisDto>("RouteAnalysisDto");
    r.add<NetworkHealthDto>("NetworkHealthDto");
    r.add<OfferDiffDto>("OfferDiffDto");
    r.add<OfferCompareDto>("OfferCompareDto");
    r.add<NetworkHistoryDto>("NetworkHistoryDto");
    r.add<StopMergeGroupDto>("StopMergeGroupDto");
    r.add<StopMergeResultDto>("StopMergeResultDto");
    r.add<GeocodeResultDto>("GeocodeResultDto");
    r.add<TrackReportDto>("TrackReportDto");
    r.add<PlatformAssignDto>("PlatformAssignDto");
    r.add<TimetableImportReportDto>("TimetableImportReportDto");
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::DraftApplyDto)
MELVORA_JSON_INSTANTIATE(melvora::MapConfigDto)
MELVORA_JSON_INSTANTIATE(melvora::RecomputeReportDto)
MELVORA_JSON_INSTANTIATE(melvora::StopUsageDto)
MELVORA_JSON_INSTANTIATE(melvora::RouteAnalysisDto)
MELVORA_JSON_INSTANTIATE(melvora::NetworkHealthDto)
MELVORA_JSON_INSTANTIATE(melvora::OfferDiffDto)
MELVORA_JSON_INSTANTIATE(melvora::OfferCompareDto)
MELVORA_JSON_INSTANTIATE(melvora::NetworkHistoryDto)
MELVORA_JSON_INSTANTIATE(melvora::StopMergeGroupDto)
MELVORA_JSON_INSTANTIATE(melvora::StopMergeResultDto)
MELVORA_JSON_INSTANTIATE(melvora::GeocodeResultDto)
MELVORA_JSON_INSTANTIATE(melvora::TrackReportDto)
MELVORA_JSON_INSTANTIATE(melvora::PlatformAssignDto)
MELVORA_JSON_INSTANTIATE(melvora::TimetableImportReportDto)
