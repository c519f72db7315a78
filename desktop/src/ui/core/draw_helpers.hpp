#pragma once

#include "ui/core/renderer.hpp"
#include "ui/core/widget.hpp"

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

/// The ring around a control focused from the keyboard, just outside `bounds`.
inline void draw_focus_ring(DrawContext& ctx, const Rect& bounds, const Radius& radius) {
    Radius r = radius;
    for (float& c : r.corners) c = c > 0 ? c + 3 : 0;
    ctx.renderer.fill_quad(Quad{bounds.expanded(3), std::nullopt, Border{ctx.theme.primary.scale_alpha(0.85f), 2, r}, {}});
}

/// Whether a box is outside the current clip and need not be drawn.
inline bool culled(const Renderer& r, const Rect& bounds) { return !r.clip().intersects(bounds); }

}  // namespace melvora::ui
