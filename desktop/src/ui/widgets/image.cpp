/*
 * Sizes an image's box from its pixels and draws them scaled into it; without pixels the natural
 * size is zero and nothing is drawn.
 */
#include "ui/widgets/image.hpp"

namespace melvora::ui {

Node Image::layout(StateNode&, const Limits& limits, LayoutContext&) {
    const Pixels* p = handle_.pixels();
    const Size natural = p ? Size{static_cast<float>(p->width), static_cast<float>(p->height)} : Size{};
    const Limits l = limits.width(width_).height(height_);
    Size s = natural;
    const Size max = l.max();
    // Only shrinks, keeping the proportions: 800 x 600 within 400 x 400 gives k = 0.5 and 400 x
    // 300. The zero check guards the divisions.
    if (natural.width > 0 && natural.height > 0 && (s.width > max.width || s.height > max.height)) {
        const float k = std::min(max.width / natural.width, max.height / natural.height);
        s = {natural.width * k, natural.height * k};
    }
    return Node(l.resolve(width_, height_, s));
}

void Image::draw(const StateNode&, DrawContext& ctx, const Node& node, Cursor) const {
    const Pixels* p = handle_.pixels();
    if (p == nullptr) return;
    Rect r = node.bounds;
    if (fit_ == ContentFit::Contain) {
        // The smaller ratio fits both sides and may enlarge: 400 x 100 in a 200 x 200 box becomes
        // 200 x 50, 75 down.
        const float k = std::min(r.width / static_cast<float>(p->width), r.height / static_cast<float>(p->height));
        const Size s{static_cast<float>(p->width) * k, static_cast<float>(p->height) * k};
        r = {r.x + (r.width - s.width) / 2, r.y + (r.height - s.height) / 2, s.width, s.height};
    }
    ctx.renderer.push_clip(node.bounds);
    ctx.renderer.draw_image(handle_, r, opacity_);
    ctx.renderer.pop_clip();
}

}  // namespace melvora::ui
