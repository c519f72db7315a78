#pragma once
// Hostile replies: the demo data mutated deterministically, for testing how the client bears
// data it cannot trust (huge and negative numbers, very long strings and lists, nulls where
// values were, dates and times out of range).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace melvora::demo {

/// `body` (a JSON reply to `request`, "GET /api/x?y=1") mutated from `seed`: the same seed,
/// request and body give the same text. A body that is not JSON comes back unchanged. With a
/// `list_length`, every list of the reply that is not inside another list and not empty is
/// written that many items long (its items over and over), the lists inside them as they are,
/// the long texts 300 bytes at most and nothing that a reader refuses.
std::string hostile_reply(std::string_view body, std::uint64_t seed, std::string_view request,
                          std::size_t list_length = 0);

}  // namespace melvora::demo
