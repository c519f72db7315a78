#pragma once
/// 128-bit identifiers: parsing of the four text forms, lower-case hyphenated output, generation.

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace melvora {

/// A UUID held as its 16 bytes; the default value is the nil UUID.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    bool is_nil() const;
    /// Lower-case hyphenated form (36 characters).
    std::string to_string() const;
    /// Parses the hyphenated, plain, braced and URN forms; the error is the reason text.
    static Result<Uuid, std::string> parse(std::string_view text);
    /// Random version 4 UUID from the system's random source.
    static Uuid new_v4();
    /// Version 7 UUID: Unix milliseconds followed by random bits.
    static Uuid new_v7();

    friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

/// Writes the 36-character lower-case form into `out` (which must hold 36 bytes).
void format_uuid(const Uuid& id, char* out);

}  // namespace melvora

template <>
struct std::hash<melvora::Uuid> {
    std::size_t operator()(const melvora::Uuid& id) const noexcept;
};
