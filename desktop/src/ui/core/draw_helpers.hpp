#pragma once

#include "ui/core/renderer.hpp"

#include <optional>

namespace melvora::ui {

/// Draws a styled box when it has anything visible.
inline void draw_box(Renderer& r, const Rect& bounds, const std::optional<Color>& background, const Border& border,
                     const Shadow& shadow) {
    const bool visible = (background && !background->transparent()) || (border.width > 0 && !border.color.transparent()) ||
                         !shadow.color.transparent();
    if (!visible) return;
    r.fill_quad(Quad{bounds, background, border, shadow});
}

/// Whether a box is outside the current clip and need not be drawn.
inline bool culled(const Renderer& r, const Rect& bounds) { return !r.clip().intersects(bounds); }

}  // namespace melvora::ui
