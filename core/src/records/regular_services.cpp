#include "records/regular_services.hpp"

#include "records/registry.hpp"

namespace melvora {

api::Request SegmentChain::to_json(api::Request req, const SegmentChain& body) { return api::with_json_body(std::move(req), body); }
api::Request Segment::to_json(api::Request req, const Segment& body) { return api::with_json_body(std::move(req), body); }

json::Result<std::vector<SegmentStop>> SegmentStop::from_json(json::Reader& r) {
    return json::read<std::vector<SegmentStop>>(r);
}
json::Result<std::vector<ChainStep>> ChainStep::from_json(json::Reader& r) {
    return json::read<std::vector<ChainStep>>(r);
}
json::Result<SegmentChain> SegmentChain::from_json(json::Reader& r) { return json::read<SegmentChain>(r); }
json::Result<Segment> Segment::from_json(json::Reader& r) { return json::read<Segment>(r); }

namespace records {

void register_regular_services_records(RecordRegistry& r) {
    r.add<SegmentStop>("SegmentStop");
    r.add<ChainStep>("ChainStep");
    r.add<SegmentChain>("SegmentChain");
    r.add<Segment>("Segment");
}

}  // namespace records
}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::SegmentStop)
MELVORA_JSON_INSTANTIATE(melvora::ChainStep)
MELVORA_JSON_INSTANTIATE(melvora::SegmentChain)
MELVORA_JSON_INSTANTIATE(melvora::Segment)
