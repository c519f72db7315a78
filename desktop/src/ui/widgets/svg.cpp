#include "ui/widgets/svg.hpp"

namespace melvora::ui {

Node Svg::layout(StateNode&, const Limits& limits, LayoutContext&) {
    const Rect vb = doc_.document ? doc_.document->view_box : Rect{0, 0, 0, 0};
    const Limits l = limits.width(width_).height(height_);
    // Keep the aspect ratio when one side is left to the content.
    Size intrinsic{vb.width, vb.height};
    const Size max = l.max();
    if (vb.width > 0 && std::isfinite(max.width) && intrinsic.width > max.width) {
        intrinsic = {max.width, vb.height * max.width / vb.width};
    }
    return Node(l.resolve(width_, height_, intrinsic));
}

void Svg::draw(const StateNode&, DrawContext& ctx, const Node& node, Cursor cursor) const {
    if (!doc_.document) return;
    const svg::Document& doc = *doc_.document;
    const Rect& b = node.bounds;
    const float k = std::min(b.width / doc.view_box.width, b.height / doc.view_box.height);
    if (k <= 0) return;
    const Transform t{k, k, b.x + (b.width - doc.view_box.width * k) / 2 - doc.view_box.x * k,
                      b.y + (b.height - doc.view_box.height * k) / 2 - doc.view_box.y * k};
    const Style s = style_ ? style_(ctx.theme, cursor.is_over(b) ? Status::Hovered : Status::Idle) : Style{};
    auto paint = [&](Color c) { return s.color ? s.color->scale_alpha(c.a) : c; };
    const float px = ctx.renderer.pixel_size();
    for (const svg::Shape& shape : doc.shapes) {
        const std::vector<Polyline> lines = shape.path.flatten(t, 0.1f);
        if (shape.fill) {
            Mesh m;
            tessellate_fill(m, lines, px, shape.fill_rule);
            ctx.renderer.fill_mesh(m, paint(*shape.fill));
        }
        if (shape.stroke && shape.stroke_width > 0) {
            Mesh m;
            tessellate_stroke(m, lines, {shape.stroke_width * k, shape.cap, shape.join, {}}, px);
            ctx.renderer.fill_mesh(m, paint(*shape.stroke));
        }
    }
}

}  // namespace melvora::ui
