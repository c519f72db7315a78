#pragma once
// X11 helpers of the window tests, kept apart: Xlib's macros clash with GoogleTest's names.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

/// The window's title (_NET_WM_NAME), if it has one.
std::optional<std::string> window_title(unsigned long id);

/// Waits up to `seconds` for the window's title to read `title`.
bool wait_for_title(unsigned long id, const std::string& title, double seconds);

/// Sends the close request a title-bar close button sends (WM_DELETE_WINDOW).
bool request_close(unsigned long id);

/// Gives the window the keyboard focus (as a window manager does on a click), moves the pointer to
/// (x, y) inside it and clicks the left button. Input goes through the X server (xdotool, XTest).
bool click(unsigned long id, int x, int y);

/// Moves the pointer to (x, y) inside the window and turns the wheel down by `notches`.
bool scroll_down(unsigned long id, int x, int y, int notches);

/// Types the text key by key into the window that has the keyboard focus.
bool type_text(const std::string& text);

/// Presses and releases one key, named by its X keysym ("Tab", "Return", "shift+Tab"), in the
/// window that has the keyboard focus.
bool press_key(const std::string& keysym);

/// Pixels of a window, RGBA, row after row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    friend bool operator==(const Image&, const Image&) = default;
};

/// What the window shows now (XGetImage).
std::optional<Image> capture(unsigned long id);

}  // namespace melvora::x11
