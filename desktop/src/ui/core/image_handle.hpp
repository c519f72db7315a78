#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace melvora::ui {

/// Decoded 8-bit RGBA pixels.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  ///< width × height × 4 bytes
};

/// A shared image: decoded RGBA pixels, or encoded bytes (PNG, JPEG) decoded on first use.
/// Copies share the data; the renderer keeps its texture by `id()`.
class ImageHandle {
public:
    ImageHandle() = default;
    /// Takes RGBA pixels; an empty handle when the byte count is not width × height × 4.
    static ImageHandle from_rgba(int width, int height, std::vector<std::uint8_t> rgba);
    /// Takes encoded image bytes; decoding waits until the pixels are needed.
    static ImageHandle from_bytes(std::vector<std::uint8_t> encoded);

    [[nodiscard]] bool empty() const { return data_ == nullptr; }
    [[nodiscard]] std::uint64_t id() const;
    /// The pixels, decoding them if needed; nullptr when the bytes are not a decodable image.
    [[nodiscard]] const Pixels* pixels() const;

private:
    struct Data;
    std::shared_ptr<Data> data_;
};

}  // namespace melvora::ui
