#pragma once
/// The client's version: sent as the User-Agent, as `clientVersion` and in the self-check line.

#include <string_view>

namespace melvora {

inline constexpr std::string_view kClientVersion = MELVORA_CLIENT_VERSION;

}  // namespace melvora
