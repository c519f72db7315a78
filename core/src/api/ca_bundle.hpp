#pragma once
/// The public root certificates built into the program (PEM), read from the build machine's
/// ca-certificates bundle when the build is configured.

#include <string_view>

namespace melvora::api {

std::string_view builtin_root_certificates();

}  // namespace melvora::api
