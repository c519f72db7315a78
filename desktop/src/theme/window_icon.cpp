/*
 * Decodes image bytes held in memory into an owned RGBA pixel buffer, giving nullopt on failure.
 */
#include "theme/window_icon.hpp"

#include <stb_image.h>

#include <limits>

namespace melvora::theme {

std::optional<ui::Pixels> decode_icon(std::span<const std::uint8_t> bytes) {
    // stb_image takes the length as an int, so a larger size must not reach the cast.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
    int w = 0, h = 0, channels = 0;
    // The final 4 forces RGBA whatever the source's channels, so a 64 × 64 icon yields 16384
    // bytes.
    stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (data == nullptr) return std::nullopt;
    ui::Pixels px;
    if (w > 0 && h > 0) {
        px.width = w;
        px.height = h;
        px.rgba.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    }
    stbi_image_free(data);
    if (px.rgba.empty() || px.rgba.size() != static_cast<std::size_t>(px.width) * px.height * 4) return std::nullopt;
    return px;
}

}  // namespace melvora::theme
