#include "records/network_tools.hpp"

#include "records/registry.hpp"

namespace melvora {

json::Result<NetworkSummaryDto> NetworkSummaryDto::from_json(json::Reader& r) {
    return json::read<NetworkSummaryDto>(r);
}
json::Result<std::vector<StopUsageRouteDto>> StopUsageRouteDto::from_json(json::Reader& r) {
    return json::read<std::vector<StopUsageRouteDto>>(r);
}
json::Result<StopMergeMemberDto> StopMergeMemberDto::from_json(json::Reader& r) {
    return json::read<StopMergeMemberDto>(r);
}
json::Result<std::optional<std::vector<RoutingIssueDto>>> RoutingIssueDto::from_json(json::Reader& r) {
    return json::read<std::optional<std::vector<RoutingIssueDto>>>(r);
}
json::Result<std::vector<RouteRiskDto>> RouteRiskDto::from_json(json::Reader& r) {
    return json::read<std::vector<RouteRiskDto>>(r);
}
json::Result<std::vector<NetworkHealthItemDto>> NetworkHealthItemDto::from_json(json::Reader& r) {
    return json::read<std::vector<NetworkHealthItemDto>>(r);
}
json::Result<OfferDiffLineDto> OfferDiffLineDto::from_json(json::Reader& r) { return json::read<OfferDiffLineDto>(r); }
json::Result<std::vector<OfferDiffLineDto>> OfferDiffLineDto::read_list(json::Reader& r) {
    return json::read<std::vector<OfferDiffLineDto>>(r);
}
json::Result<TrackConflictDto> TrackConflictDto::from_json(json::Reader& r) { return json::read<TrackConflictDto>(r); }
json::Result<std::vector<TrackConflictDto>> TrackConflictDto::read_list(json::Reader& r) {
    return json::read<std::vector<TrackConflictDto>>(r);
}

namespace records {

void register_network_tools_records(RecordRegistry& r) {
    r.add<NetworkSummaryDto>("NetworkSummaryDto");
    r.add<StopUsageRouteDto>("StopUsageRouteDto");
    r.add<StopMergeMemberDto>("StopMergeMemberDto");
    // The routing issues arrive as an optional list: null is none.
    r.add_decoder("RoutingIssueDto", &decode_check<RoutingIssueDto>);
    r.add_decoder("RoutingIssueDto[]", &decode_check<std::optional<std::vector<RoutingIssueDto>>>);
    r.add<RouteRiskDto>("RouteRiskDto");
    r.add<NetworkHealthItemDto>("NetworkHealthItemDto");
    r.add<OfferDiffLineDto>("OfferDiffLineDto");
    r.add<TrackConflictDto>("TrackConflictDto");
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::NetworkSummaryDto)
MELVORA_JSON_INSTANTIATE(melvora::StopUsageRouteDto)
MELVORA_JSON_INSTANTIATE(melvora::StopMergeMemberDto)
MELVORA_JSON_INSTANTIATE(melvora::RoutingIssueDto)
MELVORA_JSON_INSTANTIATE(melvora::RouteRiskDto)
MELVORA_JSON_INSTANTIATE(melvora::NetworkHealthItemDto)
MELVORA_JSON_INSTANTIATE(melvora::OfferDiffLineDto)
MELVORA_JSON_INSTANTIATE(melvora::TrackConflictDto)
