#pragma once
// The record a save's reply holds, kept with the reply so that its acceptance is the record the
// server saved.

#include <any>
#include <utility>

#include "json/codec.hpp"

namespace melvora::app {

/// The reply's record, or nothing when it named no more than an id: a server that answers so
/// keeps what was sent, which the acceptance then confirms.
template <class T>
[[nodiscard]] std::any saved_reply(T reply) {
    T bare{};
    bare.id = reply.id;
    if (reply.id.is_nil() || json::encode(reply) == json::encode(bare)) return {};
    return std::any(std::move(reply));
}

}  // namespace melvora::app
