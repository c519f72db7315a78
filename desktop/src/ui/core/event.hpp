#pragma once

#include "ui/core/geometry.hpp"

#include <cstdint>
#include <string>
#include <variant>

namespace melvora::ui {

enum class MouseButton : std::uint8_t { Left, Right, Middle, Other };

/// Named keys; character keys carry their text instead.
enum class Key : std::uint16_t {
    Character,
    Escape, Enter, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
    Left, Right, Up, Down, Space,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Shift, Control, Alt, Super,
    Unidentified,
};

struct Modifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool logo = false;
    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

enum class ScrollUnit : std::uint8_t { Lines, Pixels };

namespace event {
struct CursorMoved { Point position; };
struct CursorLeft {};
struct ButtonPressed { MouseButton button = MouseButton::Left; };
struct ButtonReleased { MouseButton button = MouseButton::Left; };
/// Positive y scrolls away from the user (content moves down), positive x to the left.
struct WheelScrolled { float dx = 0; float dy = 0; ScrollUnit unit = ScrollUnit::Lines; };
struct KeyPressed {
    Key key = Key::Unidentified;
    std::string text;  ///< the character of a character key, lower-case ("k")
    Modifiers modifiers;
    bool repeat = false;
    int native = 0;  ///< the platform key code, for the text editor
};
struct KeyReleased { Key key = Key::Unidentified; std::string text; Modifiers modifiers; int native = 0; };
struct ModifiersChanged { Modifiers modifiers; };
/// Text typed (after keyboard layout and dead keys), UTF-8.
struct TextTyped { std::string text; };
struct WindowResized { Size size; };
}  // namespace event

/// One input event of the window.
using Event = std::variant<event::CursorMoved, event::CursorLeft, event::ButtonPressed, event::ButtonReleased,
                           event::WheelScrolled, event::KeyPressed, event::KeyReleased, event::ModifiersChanged,
                           event::TextTyped, event::WindowResized>;

[[nodiscard]] inline bool is_pointer_event(const Event& e) {
    return std::holds_alternative<event::CursorMoved>(e) || std::holds_alternative<event::ButtonPressed>(e) ||
           std::holds_alternative<event::ButtonReleased>(e) || std::holds_alternative<event::WheelScrolled>(e);
}

/// Whether a widget used an event.
enum class EventStatus : std::uint8_t { Ignored, Captured };

inline EventStatus merge(EventStatus a, EventStatus b) {
    return (a == EventStatus::Captured || b == EventStatus::Captured) ? EventStatus::Captured : EventStatus::Ignored;
}

/// Pointer shapes a widget may ask for.
enum class MouseInteraction : std::uint8_t {
    None, Idle, Pointer, Text, Crosshair, ResizeHorizontal, ResizeVertical, Grab, Grabbing, NotAllowed,
};

}  // namespace melvora::ui
