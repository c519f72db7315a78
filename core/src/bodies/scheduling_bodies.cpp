/*
 * Puts the duty, block, automatic building and roster records into requests as JSON bodies, and
 * compiles their readers and writers.
 */
#include "bodies/scheduling_bodies.hpp"

namespace melvora {

api::Request DutyInput::to_json(api::Request req, const DutyInput& body) {
    return api::with_json_body(std::move(req), body);
}
api::Request VehicleBlockInput::to_json(api::Request req, const VehicleBlockInput& body) {
    return api::with_json_body(std::move(req), body);
}
api::Request DutyAutoInput::to_json(api::Request req, const DutyAutoInput& body) {
    return api::with_json_body(std::move(req), body);
}
api::Request BlockAutoInput::to_json(api::Request req, const BlockAutoInput& body) {
    return api::with_json_body(std::move(req), body);
}
// Cells go out in the order held, so the caller keeps the grid in step with `weekCount`: two weeks
// make 14 cells, the last Sunday at 1 × 7 + 6 = 13.
api::Request RosterInput::to_json(api::Request req, const RosterInput& body) {
    return api::with_json_body(std::move(req), body);
}

}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::DutyInput)
MELVORA_JSON_INSTANTIATE(melvora::VehicleBlockInput)
MELVORA_JSON_INSTANTIATE(melvora::DutyAutoInput)
MELVORA_JSON_INSTANTIATE(melvora::BlockAutoInput)
MELVORA_JSON_INSTANTIATE(melvora::RosterInput)
