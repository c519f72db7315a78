/*
 * Puts a user account, with any password it holds, into a request as its JSON body, and compiles
 * the record's reader and writer.
 */
#include "bodies/staff_bodies.hpp"

namespace melvora {

api::Request UserInput::to_json(api::Request req, const UserInput& body) {
    return api::with_json_body(std::move(req), body);
}

}  // namespace melvora

MELVORA_JSON_INSTANTIATE(melvora::UserInput)
