#pragma once
// Record ids for tests: numbered, so that a test's records read apart in its failures.

#include <cstdint>

#include "util/uuid.hpp"

namespace melvora::app::test {

/// The uuid whose last byte is `n`; `version` and `variant` (bytes 6 and 8) are left 0 unless given.
inline Uuid numbered_uuid(int n, std::uint8_t version = 0, std::uint8_t variant = 0) {
    Uuid u{};
    u.bytes[6] = version;
    u.bytes[8] = variant;
    u.bytes[15] = static_cast<std::uint8_t>(n);
    return u;
}

}  // namespace melvora::app::test
