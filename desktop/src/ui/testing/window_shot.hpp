#pragma once
// Views drawn in a real window (under Xvfb in CI) and saved as PNG screenshots.

#include <string>

#include "ui/backend/window.hpp"
#include "ui/core/image_handle.hpp"
#include "ui/core/user_interface.hpp"

namespace melvora::ui::testing {

/// Whether a display is there to open windows on.
bool have_display();

/// Draws `ui` three times in `window`, as the program's first frames (the first two presented),
/// and returns the pixels of the last one, which is then presented too.
Pixels draw_frames(backend::Window& window, UserInterface& ui, const Theme& theme);

/// Writes the pixels as a PNG file; false when it could not.
bool write_png(const Pixels& pixels, const std::string& path);

}  // namespace melvora::ui::testing
