#pragma once
// GLFW's keys as the toolkit's: named keys, and character keys read by the character the active
// keyboard layout gives them (GLFW numbers A-Z and 0-9 by their place on a US keyboard).

#include "ui/core/event.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace melvora::ui::backend {

/// The character a keyboard layout gives a key without modifiers, UTF-8 (empty when it gives
/// none), from GLFW's key and the platform's key code.
using LayoutLookup = std::function<std::string(int glfw_key, int scancode)>;

/// A code point as UTF-8.
[[nodiscard]] std::string utf8_of(unsigned cp);

/// The active layout's character for the key: on X11 the keysym of the keyboard's current group,
/// on Windows the layout's character for the key's virtual key.
[[nodiscard]] std::string active_layout_character(int glfw_key, int scancode);

/// The character the active layout types with the key and the modifiers held at the key event being
/// handled, UTF-8 (empty when it types none): on Windows the layout's character for the key's
/// virtual key over the keyboard state of that event, a dead key typed before left pending;
/// elsewhere none (GLFW reports no modifier for AltGr there).
[[nodiscard]] std::string active_typed_character(int glfw_key, int scancode);

/// The toolkit's key for a GLFW key. A character key's `text` is the character `layout` gives it,
/// lower-case; a key whose character is not ASCII reads as the letter or digit at its place on a
/// US keyboard, when it has one (the French "à" key reads "0", a Cyrillic letter its Latin one).
[[nodiscard]] Key key_of(int glfw_key, int scancode, std::string& text, const LayoutLookup& layout);

/// GLFW's modifier bits as the toolkit's modifiers.
[[nodiscard]] Modifiers modifiers_of(int glfw_mods);

/// The modifiers once a modifier key (Shift, Ctrl, Alt, Super, either side) went down or up; none
/// for another key. `glfw_mods` is the event's own set, taken before the key on X11 and after it on
/// Windows, so the key's own modifier is read from `held`, which tells whether a key is down now.
[[nodiscard]] std::optional<Modifiers> modifiers_after(int glfw_key, int glfw_mods,
                                                       const std::function<bool(int glfw_key)>& held);

/// What the window reads a key event with: the layout's character for a key alone, the character
/// the layout types with the key and the modifiers held, and whether a key is down now.
struct KeyboardReader {
    LayoutLookup layout;
    LayoutLookup typed;
    std::function<bool(int glfw_key)> held;
};

/// The toolkit's events for one GLFW key event (`action`: GLFW_PRESS, GLFW_REPEAT or
/// GLFW_RELEASE; `glfw_mods` its modifier bits): the key's press or release, then, for a modifier
/// key going down or up, the modifiers after it. Windows gives a key typed with AltGr with Ctrl
/// and Alt held (AltGr is Left Ctrl with Right Alt there): a key the layout types a character with,
/// Ctrl and Alt held, is that character typed without them, text and no shortcut; Ctrl and Alt on
/// a key with no character stay what they are.
[[nodiscard]] std::vector<Event> key_events(int glfw_key, int scancode, int action, int glfw_mods,
                                            const KeyboardReader& keyboard);

}  // namespace melvora::ui::backend
