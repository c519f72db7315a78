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

/// Asks the X server to give the window this inner size (no window manager under Xvfb: it applies).
bool resize(unsigned long id, int width, int height);

/// Sends the close request a title-bar close button sends (WM_DELETE_WINDOW).
bool request_close(unsigned long id);

/// Gives the window the keyboard focus (as a window manager does on a click), moves the pointer to
/// (x, y) inside it and clicks the left button, with the key `held` ("ctrl") down when given.
/// Input goes through the X server (xdotool, XTest).
bool click(unsigned long id, int x, int y, const std::string& held = "");

/// Presses the left button at (x0, y0), moves to (x1, y1) in `steps` moves, releases it there.
bool drag(unsigned long id, int x0, int y0, int x1, int y1, int steps = 6);

/// Turns the wheel at (x, y) by `notches`, away from the user when positive.
bool wheel(unsigned long id, int x, int y, int notches);

/// Types the text key by key into the window that has the keyboard focus.
bool type_text(const std::string& text);

/// Presses and releases one key, named by its X keysym ("Tab", "Return", "shift+Tab"), in the
/// window that has the keyboard focus.
bool press_key(const std::string& keysym);

/// The X server's keyboard layout set to `layout` ("fr") while the object lives, then the one it
/// had put back ("us" when it could not be read). It keeps a connection open meanwhile, so a
/// server that resets when its last client leaves keeps the layout until the program connects.
class KeyboardLayout {
public:
    explicit KeyboardLayout(const std::string& layout);
    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;
    /// Whether the layout was set.
    [[nodiscard]] bool ok() const { return ok_; }

private:
    void* display_ = nullptr;
    std::vector<std::string> saved_;  ///< the setxkbmap command that puts the layout back
    bool ok_ = false;
};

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
