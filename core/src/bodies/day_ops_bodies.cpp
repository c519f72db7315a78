/*
 * Puts the two records of the running day into requests as JSON bodies, and compiles the readers
 * and writers that the header declares extern.
 */
#include "bodies/day_ops_bodies.hpp"

namespace melvora {

api::Request AdaptedTransportPlanInput::to_json(api::Request req, const AdaptedTransportPlanInput& body) {
    return api::with_json_body(std::move(req), body);
}
api::Request DecisionInput::to_json(api::Request req, const DecisionInput& body) {
    return api::with_json_body(std::move(req), body);
}

}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::AdaptedTransportPlanInput)
MELVORA_JSON_INSTANTIATE(melvora::DecisionInput)
