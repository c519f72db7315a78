#include "ui/backend/keys.hpp"

#include <GLFW/glfw3.h>

#include <algorithm>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace melvora::ui::backend {

namespace {

/// The letter or digit of the key's place on a US keyboard, 0 for other keys.
char us_place(int k) {
    if (k >= GLFW_KEY_A && k <= GLFW_KEY_Z) return static_cast<char>('a' + (k - GLFW_KEY_A));
    if (k >= GLFW_KEY_0 && k <= GLFW_KEY_9) return static_cast<char>('0' + (k - GLFW_KEY_0));
    return 0;
}

bool printable(int k) { return k >= GLFW_KEY_APOSTROPHE && k <= GLFW_KEY_WORLD_2; }

std::string glfw_key_name(int glfw_key, int scancode) {
    const char* name = glfwGetKeyName(glfw_key, scancode);
    return name != nullptr ? std::string(name) : std::string();
}

}  // namespace

std::string utf8_of(unsigned cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

#if defined(_WIN32)
// The layout of the window's thread now (a layout switch changes it), asked for the key's virtual
// key: stateless, so a dead key typed before is kept for the next character. GLFW's name where the
// virtual key has no character (the keypad's digits without Num Lock).
std::string active_layout_character(int glfw_key, int scancode) {
    if (scancode > 0) {
        HKL layout = GetKeyboardLayout(0);
        const UINT code =
            (scancode & 0x100) != 0 ? (0xE000u | static_cast<UINT>(scancode & 0xFF)) : static_cast<UINT>(scancode);
        const UINT vk = MapVirtualKeyExW(code, MAPVK_VSC_TO_VK_EX, layout);
        // The top bit marks a dead key; its character is the low word all the same.
        const UINT ch = vk != 0 ? MapVirtualKeyExW(vk, MAPVK_VK_TO_CHAR, layout) & 0xFFFFu : 0;
        if (ch >= 0x20 && !(ch >= 0xD800 && ch <= 0xDFFF)) return utf8_of(ch);
    }
    return glfw_key_name(glfw_key, scancode);
}

// The keyboard state is the one of the message being handled (the keys held at this key event).
// Bit 2 of the flags leaves the layout's state as it is, so a dead key typed before still joins the
// next character.
std::string active_typed_character(int, int scancode) {
    if (scancode <= 0) return {};
    HKL layout = GetKeyboardLayout(0);
    const UINT code =
        (scancode & 0x100) != 0 ? (0xE000u | static_cast<UINT>(scancode & 0xFF)) : static_cast<UINT>(scancode);
    const UINT vk = MapVirtualKeyExW(code, MAPVK_VSC_TO_VK_EX, layout);
    BYTE state[256];
    if (vk == 0 || GetKeyboardState(state) == 0) return {};
    wchar_t out[8] = {};
    const int n = ToUnicodeEx(vk, static_cast<UINT>(scancode & 0xFF), state, out, 8, 0x4, layout);
    // A dead key gives -1 and its character.
    const int units = n < 0 ? 1 : std::min(n, 8);
    std::string text;
    for (int i = 0; i < units; ++i) {
        unsigned cp = out[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF) {
            cp = 0x10000u + ((cp - 0xD800u) << 10) + (static_cast<unsigned>(out[++i]) - 0xDC00u);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            return {};
        }
        // Control characters (Ctrl with Enter, Backspace, a bracket) are no text.
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return {};
        text += utf8_of(cp);
    }
    return text;
}
#else
// GLFW reads the keysym of the key in the keyboard's current XKB group (it follows group changes).
std::string active_layout_character(int glfw_key, int scancode) { return glfw_key_name(glfw_key, scancode); }

// AltGr is a level of the layout for XKB, no modifier GLFW reports: the key's character comes as
// typed text alone.
std::string active_typed_character(int, int) { return {}; }
#endif

Key key_of(int k, int scancode, std::string& text, const LayoutLookup& layout) {
    if (k >= GLFW_KEY_F1 && k <= GLFW_KEY_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - GLFW_KEY_F1));
    switch (k) {
        case GLFW_KEY_ESCAPE: return Key::Escape;
        case GLFW_KEY_ENTER: case GLFW_KEY_KP_ENTER: return Key::Enter;
        case GLFW_KEY_TAB: return Key::Tab;
        case GLFW_KEY_BACKSPACE: return Key::Backspace;
        case GLFW_KEY_DELETE: return Key::Delete;
        case GLFW_KEY_INSERT: return Key::Insert;
        case GLFW_KEY_HOME: return Key::Home;
        case GLFW_KEY_END: return Key::End;
        case GLFW_KEY_PAGE_UP: return Key::PageUp;
        case GLFW_KEY_PAGE_DOWN: return Key::PageDown;
        case GLFW_KEY_LEFT: return Key::Left;
        case GLFW_KEY_RIGHT: return Key::Right;
        case GLFW_KEY_UP: return Key::Up;
        case GLFW_KEY_DOWN: return Key::Down;
        case GLFW_KEY_SPACE: text = " "; return Key::Space;
        case GLFW_KEY_LEFT_SHIFT: case GLFW_KEY_RIGHT_SHIFT: return Key::Shift;
        case GLFW_KEY_LEFT_CONTROL: case GLFW_KEY_RIGHT_CONTROL: return Key::Control;
        case GLFW_KEY_LEFT_ALT: case GLFW_KEY_RIGHT_ALT: return Key::Alt;
        case GLFW_KEY_LEFT_SUPER: case GLFW_KEY_RIGHT_SUPER: return Key::Super;
        // The keypad's signs are the same on every layout.
        case GLFW_KEY_KP_SUBTRACT: text = "-"; return Key::Character;
        case GLFW_KEY_KP_ADD: text = "+"; return Key::Character;
        default: break;
    }
    if (!printable(k)) {
        if (std::string name = layout(k, scancode); !name.empty()) {
            text = std::move(name);
            return Key::Character;
        }
        return Key::Unidentified;
    }
    std::string c = layout(k, scancode);
    const char place = us_place(k);
    if (c.size() == 1 && c[0] > 0x20 && c[0] < 0x7F) {
        if (c[0] >= 'A' && c[0] <= 'Z') c[0] = static_cast<char>(c[0] - 'A' + 'a');
        text = std::move(c);
    } else if (place != 0) {
        text = std::string(1, place);
    } else if (!c.empty()) {
        text = std::move(c);
    } else {
        return Key::Unidentified;
    }
    return Key::Character;
}

Modifiers modifiers_of(int m) {
    return {(m & GLFW_MOD_SHIFT) != 0, (m & GLFW_MOD_CONTROL) != 0, (m & GLFW_MOD_ALT) != 0, (m & GLFW_MOD_SUPER) != 0};
}

std::optional<Modifiers> modifiers_after(int k, int glfw_mods, const std::function<bool(int)>& held) {
    Modifiers m = modifiers_of(glfw_mods);
    auto either = [&](int left, int right) { return held(left) || held(right); };
    switch (k) {
        case GLFW_KEY_LEFT_SHIFT: case GLFW_KEY_RIGHT_SHIFT:
            m.shift = either(GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT);
            return m;
        case GLFW_KEY_LEFT_CONTROL: case GLFW_KEY_RIGHT_CONTROL:
            m.control = either(GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL);
            return m;
        case GLFW_KEY_LEFT_ALT: case GLFW_KEY_RIGHT_ALT:
            m.alt = either(GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT);
            return m;
        case GLFW_KEY_LEFT_SUPER: case GLFW_KEY_RIGHT_SUPER:
            m.logo = either(GLFW_KEY_LEFT_SUPER, GLFW_KEY_RIGHT_SUPER);
            return m;
        default: return std::nullopt;
    }
}

std::vector<Event> key_events(int k, int scancode, int action, int mods, const KeyboardReader& keyboard) {
    std::vector<Event> out;
    std::string text;
    Key key = key_of(k, scancode, text, keyboard.layout);
    Modifiers m = modifiers_of(mods);
    const bool modifier_key = key == Key::Shift || key == Key::Control || key == Key::Alt || key == Key::Super;
    if (m.control && m.alt && !modifier_key) {
        // AltGr on Windows: the character it types is text, no Ctrl or Alt shortcut.
        if (std::string typed = keyboard.typed(k, scancode); !typed.empty()) {
            key = Key::Character;
            text = std::move(typed);
            m.control = m.alt = false;
        }
    }
    if (action == GLFW_RELEASE) {
        out.emplace_back(event::KeyReleased{key, std::move(text), m, scancode});
    } else {
        out.emplace_back(event::KeyPressed{key, std::move(text), m, action == GLFW_REPEAT, scancode});
    }
    // The canvases follow Ctrl and Shift without a key or a button of their own.
    if (action != GLFW_REPEAT) {
        if (std::optional<Modifiers> after = modifiers_after(k, mods, keyboard.held))
            out.emplace_back(event::ModifiersChanged{*after});
    }
    return out;
}

}  // namespace melvora::ui::backend
