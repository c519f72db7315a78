/*
 * Lays out and draws a single child inside padding, with layout_padded doing the shared geometry.
 */
#include "ui/widgets/container.hpp"

#include "ui/core/draw_helpers.hpp"

#include <algorithm>

namespace melvora::ui {

Node layout_padded(Element& child, StateNode& child_state, const Limits& outer, Length width, Length height,
                   const Padding& padding, Alignment align_x, Alignment align_y, LayoutContext& ctx) {
    const Limits limits = outer.width(width).height(height);
    Node content = child->layout(child_state, limits.shrink(padding).loose(), ctx);
    // The fitted padding replaces the requested one from here on, so the content's offset and the
    // outer size agree.
    const Padding pad = padding.fit(content.size(), limits.max());
    const Size size = limits.shrink(pad).resolve(width, height, content.size());
    content.move_to({pad.left, pad.top});
    // Aligns within the inner size, without padding, after the move to the padded corner.
    content.align(align_x, align_y, size);
    Nodes kids;
    kids.push_back(std::move(content));
    return Node({size.width + pad.horizontal(), size.height + pad.vertical()}, std::move(kids));
}

Node Container::layout(StateNode& state, const Limits& limits, LayoutContext& ctx) {
    float widest = max_width_;
    // With leave 300 and min_width 200, an offer of 800 gives 500 and one of 400 gives 200. An
    // unbounded offer is skipped, and max_width_ still caps the result.
    if (leave_ > 0 && limits.max().width < kInfinity)
        widest = std::min(widest, std::max(min_width_, limits.max().width - leave_));
    Node n = layout_padded(content_[0], state.children[0], limits.max_width(widest).max_height(max_height_), width_,
                           height_, padding_, align_x_, align_y_, ctx);
    // The first layout starts from true; after one layout fails the test, the value stays false.
    bound_ = (laid_ ? bound_ : true) && held_inside(content_[0].widget(), n);
    laid_ = true;
    return n;
}

void Container::draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const {
    Color text_color = ctx.text_color;
    if (style_) {
        const container_types::Style s = style_(ctx.theme);
        draw_box(ctx.renderer, node.bounds, s.background, s.border, s.shadow);
        if (s.text_color) text_color = *s.text_color;
    }
    const Color saved = ctx.text_color;
    ctx.text_color = text_color;
    content_[0]->draw(state.children[0], ctx, node.children[0], cursor);
    // The context is shared with widgets drawn later, so the colour must be put back.
    ctx.text_color = saved;
}

}  // namespace melvora::ui
