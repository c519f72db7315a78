#pragma once
/// Secrets in memory: overwritten before their storage is given back.

#include <string>

namespace melvora {

/// Overwrites the text's bytes with zeros (a write the compiler keeps), then empties it.
void wipe_secret(std::string& text);

}  // namespace melvora
