#include "ui/widgets/svg.hpp"

#include <memory>
#include <utility>
#include <vector>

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

namespace {

/// A document tessellated at one size: its shapes' fills and strokes in drawing order, with the
/// box's corner at the origin.
struct SvgMeshes {
    std::shared_ptr<const svg::Document> document;  // held, so that its address names it
    float scale = 0, width = 0, height = 0, pixel = 0;
    std::vector<std::pair<Mesh, Color>> pieces;
};

/// The icons are drawn in every frame at a few sizes: tessellated once per size, then moved to
/// their box. A few hundred kept; the UI thread's own.
const SvgMeshes& svg_meshes(const std::shared_ptr<const svg::Document>& doc, float k, Size box, float px) {
    thread_local std::vector<SvgMeshes> kept;
    for (const SvgMeshes& m : kept)
        if (m.document == doc && m.scale == k && m.width == box.width && m.height == box.height && m.pixel == px) return m;
    if (kept.size() >= 256) kept.clear();
    SvgMeshes& m = kept.emplace_back();
    m.document = doc;
    m.scale = k;
    m.width = box.width;
    m.height = box.height;
    m.pixel = px;
    const Rect& vb = doc->view_box;
    const Transform t{k, k, (box.width - vb.width * k) / 2 - vb.x * k, (box.height - vb.height * k) / 2 - vb.y * k};
    for (const svg::Shape& shape : doc->shapes) {
        const std::vector<Polyline> lines = shape.path.flatten(t, 0.1f);
        if (shape.fill) {
            Mesh mesh;
            tessellate_fill(mesh, lines, px, shape.fill_rule);
            m.pieces.emplace_back(std::move(mesh), *shape.fill);
        }
        if (shape.stroke && shape.stroke_width > 0) {
            Mesh mesh;
            tessellate_stroke(mesh, lines, {shape.stroke_width * k, shape.cap, shape.join, {}}, px);
            m.pieces.emplace_back(std::move(mesh), *shape.stroke);
        }
    }
    return m;
}

}  // namespace

void Svg::draw(const StateNode&, DrawContext& ctx, const Node& node, Cursor cursor) const {
    if (!doc_.document) return;
    const svg::Document& doc = *doc_.document;
    const Rect& b = node.bounds;
    const float k = std::min(b.width / doc.view_box.width, b.height / doc.view_box.height);
    if (k <= 0) return;
    const Style s = style_ ? style_(ctx.theme, cursor.is_over(b) ? Status::Hovered : Status::Idle) : Style{};
    auto paint = [&](Color c) { return s.color ? s.color->scale_alpha(c.a) : c; };
    const SvgMeshes& meshes = svg_meshes(doc_.document, k, b.size(), ctx.renderer.pixel_size());
    thread_local Mesh placed;
    for (const auto& [mesh, color] : meshes.pieces) {
        placed.positions.resize(mesh.positions.size());
        for (std::size_t i = 0; i < mesh.positions.size(); ++i)
            placed.positions[i] = {mesh.positions[i].x + b.x, mesh.positions[i].y + b.y};
        placed.coverage = mesh.coverage;
        placed.indices = mesh.indices;
        ctx.renderer.fill_mesh(placed, paint(color));
    }
}

}  // namespace melvora::ui
