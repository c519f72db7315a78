#pragma once
/// Memory a buffer no longer needs, given back to the system before the buffer is freed.

namespace melvora {

/// Gives back the whole pages inside [begin, end): they read as zeros from then on. Nothing is
/// given back where the system has no such call.
void discard_pages(char* begin, char* end);

}  // namespace melvora
