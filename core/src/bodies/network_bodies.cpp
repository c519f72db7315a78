/*
 * Puts seven network and timetable records into requests as JSON bodies, and compiles the JSON
 * reader and writer of eight.
 */
#include "bodies/network_bodies.hpp"

namespace melvora {

// The request comes by value and is moved on, so only the returned one carries the body.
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
// Writes the groups too: StopMergeGroupInput is the eighth record, has no `to_json` and travels
// inside `groups`.
api::Request StopMergeInput::to_json(api::Request req, const StopMergeInput& body) {
    return api::with_json_body(std::move(req), body);
}
api::Request DraftApplyInput::to_json(api::Request req, const DraftApplyInput& body) {
    return api::with_json_body(std::move(req), body);
}
api::Request LinkTracksInput::to_json(api::Request req, const LinkTracksInput& body) {
    return api::with_json_body(std::move(req), body);
}

}  // namespace melvora

// Keep this list equal to the header's MELVORA_JSON_EXTERN list: a record declared there but not
// compiled here fails to link where it is used.
MELVORA_JSON_INSTANTIATE(melvora::StopInput)
MELVORA_JSON_INSTANTIATE(melvora::LineInput)
MELVORA_JSON_INSTANTIATE(melvora::TripIdsInput)
MELVORA_JSON_INSTANTIATE(melvora::ServicePatternInput)
MELVORA_JSON_INSTANTIATE(melvora::StopMergeGroupInput)
MELVORA_JSON_INSTANTIATE(melvora::StopMergeInput)
MELVORA_JSON_INSTANTIATE(melvora::DraftApplyInput)
MELVORA_JSON_INSTANTIATE(melvora::LinkTracksInput)
