/*
 * Holds an image behind a shared pointer and decodes it at most once, on the first call for its
 * pixels. Raw RGBA arrives already marked decoded, while encoded bytes wait in the shared data.
 * Copies of a handle share that data, so a decode through one copy serves them all.
 */
#include "ui/core/image_handle.hpp"

#include <atomic>
#include <optional>

#include <stb_image.h>

namespace melvora::ui {

struct ImageHandle::Data {
    std::uint64_t id = 0;
    std::vector<std::uint8_t> encoded;
    // Set once decoding has been tried, even if it failed, so bad bytes are not tried again.
    bool decoded = false;
    std::optional<Pixels> pixels;
};

namespace {
std::uint64_t next_image_id() {
    // Counting starts at 1 because `id()` returns 0 for an empty handle.
    static std::atomic<std::uint64_t> n{1};
    return n++;
}
}  // namespace

ImageHandle ImageHandle::from_rgba(int width, int height, std::vector<std::uint8_t> rgba) {
    ImageHandle h;
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return h;
    }
    h.data_ = std::make_shared<Data>();
    h.data_->id = next_image_id();
    h.data_->decoded = true;
    h.data_->pixels = Pixels{width, height, std::move(rgba)};
    return h;
}

ImageHandle ImageHandle::from_bytes(std::vector<std::uint8_t> encoded) {
    ImageHandle h;
    h.data_ = std::make_shared<Data>();
    h.data_->id = next_image_id();
    h.data_->encoded = std::move(encoded);
    return h;
}

std::uint64_t ImageHandle::id() const { return data_ ? data_->id : 0; }

const Pixels* ImageHandle::pixels() const {
    if (!data_) return nullptr;
    if (!data_->decoded) {
        data_->decoded = true;
        int w = 0, h = 0, n = 0;
        // The final 4 asks stb_image for four channels whatever the source has, which is why the
        // length below is w × h × 4.
        unsigned char* p = stbi_load_from_memory(data_->encoded.data(), static_cast<int>(data_->encoded.size()), &w, &h, &n, 4);
        if (p != nullptr) {
            const std::size_t len = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
            data_->pixels = Pixels{w, h, std::vector<std::uint8_t>(p, p + len)};
            stbi_image_free(p);
        }
        data_->encoded.clear();
        data_->encoded.shrink_to_fit();
    }
    return data_->pixels ? &*data_->pixels : nullptr;
}

}  // namespace melvora::ui
