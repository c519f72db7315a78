#include "bodies/network_bodies.hpp"

namespace melvora {

api::Request StopInput::to_json(api::Request req, const StopInput& body) {
    return api::with_json_body(std::move(req), body);
}
api::Request LineInput::to_json(api::Request req, const LineInput& body) {
    return api::with_json_body(std::move(req), body);
}
api::Request TripIdsInput::to_json(api::Request req, const TripIdsInput& body) {
    return api::with_json_body(std::move(req), body);
}
api::Request ServicePatternInput::to_json(api::Request req, const ServicePatternInput& body) {
    return api::with_json_body(std::move(req), body);
}

}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::StopInput)
MELVORA_JSON_INSTANTIATE(melvora::LineInput)
MELVORA_JSON_INSTANTIATE(melvora::TripIdsInput)
MELVORA_JSON_INSTANTIATE(melvora::ServicePatternInput)
