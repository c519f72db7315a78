#pragma once
/// Memory a buffer no longer needs, given back to the system before the buffer is freed; what the
/// process holds.

#include <cstddef>
#include <optional>

namespace melvora {

/// Gives back the whole pages inside [begin, end): they read as zeros from then on. Nothing is
/// given back where the system has no such call.
void discard_pages(char* begin, char* end);

/// Gives back to the system what the allocator kept of the memory freed so far (glibc keeps it
/// for later allocations of the same thread's arena); nothing where the allocator has no such call.
void give_back_freed_memory();

/// Has the threads started from now on share two allocator arenas rather than take one each:
/// what a thread frees is kept for its own arena, so replies read on many threads in turn pile up
/// freed memory no other thread reuses; blocks of a MiB or more are mapped on their own and go back
/// to the system once freed (glibc; nothing elsewhere).
void share_allocator_arenas();

/// The memory the process holds in RAM now (its resident set), in bytes; none where it cannot be read.
[[nodiscard]] std::optional<std::size_t> resident_bytes();

}  // namespace melvora
