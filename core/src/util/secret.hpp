#pragma once
/// Secrets in memory: overwritten before their storage is given back.

#include <cstddef>
#include <string>

namespace melvora {

/// Overwrites the text's bytes with zeros (a write the compiler keeps), then empties it.
void wipe_secret(std::string& text);
/// Overwrites `size` bytes at `data` with zeros (a write the compiler keeps).
void wipe_secret(char* data, std::size_t size);

}  // namespace melvora
