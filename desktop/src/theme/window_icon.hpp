#pragma once
/// The brand mark shown as the window icon, embedded in the executable as a 64 × 64 PNG.

#include "ui/core/image_handle.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace melvora::theme {

/// The PNG bytes.
[[nodiscard]] std::span<const std::uint8_t> window_icon_png();

/// Decodes image bytes of any format stb_image knows into 8-bit RGBA; none when they cannot be
/// decoded or the pixel count does not match the size.
[[nodiscard]] std::optional<ui::Pixels> decode_icon(std::span<const std::uint8_t> bytes);

/// The window icon, decoded; none when it cannot be.
[[nodiscard]] inline std::optional<ui::Pixels> window_icon() { return decode_icon(window_icon_png()); }

}  // namespace melvora::theme
