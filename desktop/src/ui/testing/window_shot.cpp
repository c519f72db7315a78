#include "ui/testing/window_shot.hpp"

#include <stb_image_write.h>

#include <cstdlib>

namespace melvora::ui::testing {

bool have_display() { return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr; }

Pixels draw_frames(backend::Window& window, UserInterface& ui, const Theme& theme) {
    for (int i = 0; i < 3; ++i) {
        window.draw(ui, {}, theme, 1.0f / 60);
        if (i < 2) window.present();
    }
    Pixels shot = window.read_pixels();
    window.present();
    return shot;
}

bool write_png(const Pixels& pixels, const std::string& path) {
    // Rows unfiltered and quick compression: a third of the default's time (which tries each
    // filter on each row), and smaller files for flat screens like these.
    stbi_write_force_png_filter = 0;
    stbi_write_png_compression_level = 1;
    return pixels.width > 0 &&
           stbi_write_png(path.c_str(), pixels.width, pixels.height, 4, pixels.rgba.data(), pixels.width * 4) != 0;
}

}  // namespace melvora::ui::testing
