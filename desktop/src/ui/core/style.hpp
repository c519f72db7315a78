#pragma once

#include "ui/core/geometry.hpp"

#include <optional>

namespace melvora::ui {

struct Border {
    Color color = Color::none();
    float width = 0;
    Radius radius{};
    friend bool operator==(const Border&, const Border&) = default;
};

/// Drawn as layered translucent rounded rectangles around the box.
struct Shadow {
    Color color = Color::none();
    Vector offset{};
    float blur = 0;
    friend bool operator==(const Shadow&, const Shadow&) = default;
};

/// The toolkit theme: the colours the default styles start from.
struct Theme {
    Color background = Color::hex(0xFFFFFF);
    Color text = Color::hex(0x101623);
    Color primary = Color::hex(0x3366CC);
    Color surface = Color::hex(0xF3F5F9);
    Color border = Color::hex(0xC8CED8);
    Color muted = Color::hex(0x7C889E);
    bool dark = false;

    static Theme light() { return {}; }
    static Theme dark_theme() {
        return {Color::hex(0x0B0E14), Color::hex(0xF2F5FA), Color::hex(0x4DA3FF), Color::hex(0x141924),
                Color::hex(0x263044), Color::hex(0x636F85), true};
    }
};

}  // namespace melvora::ui
