#pragma once
// X11 helpers of the window test, kept apart: Xlib's macros clash with GoogleTest's names.

#include <optional>
#include <string>

namespace melvora::x11 {

/// A top-level window with its size and its minimum size (0 when it sets none).
struct TopLevel {
    unsigned long id = 0;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
};

/// Waits up to `seconds` for a top-level window titled `title`.
std::optional<TopLevel> wait_for_window(const std::string& title, double seconds);

/// Sends the close request a title-bar close button sends (WM_DELETE_WINDOW).
bool request_close(unsigned long id);

}  // namespace melvora::x11
