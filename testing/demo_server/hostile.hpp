#pragma once
// Hostile replies: the demo data mutated deterministically, for testing how the client bears
// data it cannot trust (huge and negative numbers, very long strings and lists, nulls where
// values were, dates and times out of range).

#include <cstdint>
#include <string>
#include <string_view>

namespace melvora::demo {

/// `body` (a JSON reply to `request`, "GET /api/x?y=1") mutated from `seed`: the same seed,
/// request and body give the same text. A body that is not JSON comes back unchanged.
std::string hostile_reply(std::string_view body, std::uint64_t seed, std::string_view request);

}  // namespace melvora::demo
