#pragma once
// Hostile replies: the demo data mutated deterministically, for testing how the client bears
// data it cannot trust (huge and negative numbers, very long strings and lists, nulls where
// values were, dates and times out of range, a list longer than any memory holds, a board of
// nested lists that together take more than any memory holds).

#include <cstddef>
#include <cstdint>
#include <optional>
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

/// The empty objects of the list that replaces the reply to `request` ("GET /api/work-orders",
/// whatever the seed, but with a `list_length`): 60 million, about 180 MB (under the longest body
/// the client reads whole, so that the list itself is refused), more records than any
/// memory holds once read. 0 for every other request. The list is written as it is sent
/// (`write_empty_objects`), never held whole.
std::uint64_t hostile_empty_objects(std::string_view request, std::size_t list_length = 0);
/// The length of the list of `count` empty objects: "[{},{},…,{}]".
inline std::uint64_t empty_objects_length(std::uint64_t count) { return 1 + 3 * count; }
/// Writes the bytes of that list from `offset` on into `out` (`size` bytes, within its length).
void write_empty_objects(std::uint64_t count, std::uint64_t offset, char* out, std::size_t size);

/// A reply written as it is sent, never held whole: `head`, `count` times `item` with commas
/// between, then `tail`.
struct StreamedReply {
    std::string head;
    std::string item;
    std::uint64_t count = 0;
    std::string tail;

    [[nodiscard]] std::uint64_t length() const;
    /// Writes its bytes from `offset` on into `out` (`size` bytes, within its length).
    void write(std::uint64_t offset, char* out, std::size_t size) const;
};

/// The lists of the record of nested lists: so many blocks of so many trips.
inline constexpr std::uint64_t kNestedBlocks = 600;
inline constexpr std::uint64_t kNestedTrips = 100'000;

/// The record of nested lists that replaces the reply to `request` (a network's block board,
/// "GET /api/networks/{id}/vehicle-blocks", whatever the seed, but with a `list_length`), whose
/// answer was `body`: the board as it was, its blocks `kNestedBlocks` copies of its first block,
/// each of `kNestedTrips` empty trips. Each list is far shorter than the most a list holds and the
/// body (about 180 MB) under the longest the client reads whole, but the 60 million trips take
/// more than 20 GB together once read. None for every other request.
std::optional<StreamedReply> hostile_nested_lists(std::string_view request, std::string_view body,
                                                  std::size_t list_length = 0);

/// What replaces the reply to `request` (answered `body`) written as it is sent: the work orders'
/// empty objects or the board of nested lists; none for every other request.
std::optional<StreamedReply> hostile_streamed(std::string_view request, std::string_view body,
                                              std::size_t list_length = 0);

}  // namespace melvora::demo
