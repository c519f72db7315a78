/*
 * Paints canvas programs and passes their results to the shell. Canvas::draw sets a clip and a
 * translation, builds a Frame over the renderer and lets the program draw through it. Frame turns
 * paths and circles into meshes in emit, which writes to a capture's batch or to a per-thread
 * scratch mesh; plain rectangles, text and images go straight to the renderer. A per-thread list
 * ties a frame to its renderer while a FrameRenderer lives.
 */
#include "ui/widgets/canvas.hpp"

#include "ui/core/mesh_capture.hpp"
#include "ui/widgets/canvas_renderer.hpp"
#include "ui/widgets/text.hpp"

namespace melvora::ui {

namespace canvas {

namespace {

// One mesh reused by every drawing call: renderers copy what they are given.
Mesh& scratch_mesh() {
    thread_local Mesh m;
    // All three are emptied together: indices left from the last shape would point at positions
    // that are gone.
    m.positions.clear();
    m.coverage.clear();
    m.indices.clear();
    return m;
}

// Polylines reused by every drawing call.
std::vector<Polyline>& scratch_polylines() {
    // Handed out still holding the last path, so flatten has to replace the content, not add to
    // it.
    thread_local std::vector<Polyline> lines;
    return lines;
}

}  // namespace

// The capture also serves as the plain renderer, so quads, text and images reach it through r_;
// only emit looks at batch_.
Frame::Frame(MeshCapture& capture, Rect bounds, float fringe) : Frame(static_cast<Renderer&>(capture), bounds, fringe) {
    batch_ = &capture.batch();
}

// Tessellates into the kept batch as a piece of its own, or into the scratch mesh handed to the renderer.
template <typename Tessellate>
void Frame::emit(Color color, const Tessellate& tessellate) {
    if (batch_ != nullptr) {
        // The mark is taken before tessellating, so that the closed piece covers just the geometry
        // this call adds.
        const MeshBatch::Mark from = batch_->mark();
        tessellate(static_cast<Mesh&>(*batch_));
        batch_->close_piece(from, color);
        return;
    }
    Mesh& m = scratch_mesh();
    tessellate(m);
    r_.fill_mesh(m, color);
}

void Frame::fill(const Path& path, Color color, FillRule rule) {
    std::vector<Polyline>& lines = scratch_polylines();
    path.flatten(lines);
    emit(color, [&](Mesh& m) { tessellate_fill(m, lines, fringe_, rule); });
}

void Frame::fill(const std::vector<Polyline>& lines, Color color, FillRule rule) {
    emit(color, [&](Mesh& m) { tessellate_fill(m, lines, fringe_, rule); });
}

void Frame::stroke(const Path& path, Color color, const StrokeStyle& style) {
    std::vector<Polyline>& lines = scratch_polylines();
    path.flatten(lines);
    emit(color, [&](Mesh& m) { tessellate_stroke(m, lines, style, fringe_); });
}

void Frame::stroke(const std::vector<Polyline>& lines, Color color, const StrokeStyle& style) {
    emit(color, [&](Mesh& m) { tessellate_stroke(m, lines, style, fringe_); });
}

void Frame::fill_rectangle(Point p, Size s, Color color) { r_.fill_quad(Quad{{p.x, p.y, s.width, s.height}, color, {}, {}}); }

void Frame::fill_rounded_rectangle(Point p, Size s, Radius radius, Color color) {
    Path path;
    path.rounded_rectangle(p, s, radius);
    fill(path, color);
}

void Frame::fill_circle(Point c, float radius, Color color) {
    emit(color, [&](Mesh& m) { tessellate_circle(m, c, radius, fringe_); });
}

namespace {
thread_local std::vector<std::pair<const Frame*, Renderer*>> frame_renderers;
}  // namespace

FrameRenderer::FrameRenderer(const Frame& frame, Renderer& renderer) : frame_(&frame) {
    frame_renderers.emplace_back(&frame, &renderer);
}

FrameRenderer::~FrameRenderer() {
    // Searches from the newest entry back, so with nested scopes on one frame the inner scope
    // removes its own entry and the outer one stays. The list is per thread, so a scope must end
    // on the thread that began it.
    for (auto it = frame_renderers.end(); it != frame_renderers.begin();) {
        if ((--it)->first == frame_) {
            frame_renderers.erase(it);
            return;
        }
    }
}

Renderer* FrameRenderer::of(const Frame& frame) {
    // The newest entry wins, matching the order in which the destructor removes them.
    for (auto it = frame_renderers.rbegin(); it != frame_renderers.rend(); ++it)
        if (it->first == &frame) return it->second;
    return nullptr;
}

void Frame::fill_text(const Text& t) {
    const float lh = t.size * t.line_height;
    // Measured on one unbounded line, so the alignment below works from the full text width.
    const Size s = r_.measure_text(t.content, t.size, lh, kInfinity, Wrapping::None);
    float x = t.position.x, y = t.position.y;
    // Alignment moves the box around the point: text 100 wide at x = 50 starts at 0 when centred,
    // and at -50 with End.
    if (t.align_x == Alignment::Center) x -= s.width / 2;
    if (t.align_x == Alignment::End) x -= s.width;
    if (t.align_y == Alignment::Center) y -= s.height / 2;
    if (t.align_y == Alignment::End) y -= s.height;
    // The box is one unit wider than measured. Start alignment is passed because x and y already
    // hold the aligned corner.
    r_.draw_text(t.content, {x, y, s.width + 1, s.height},
                 TextStyle{t.size, lh, t.color, Alignment::Start, Alignment::Start, Wrapping::None});
}

Size Frame::measure_text(std::string_view content, float size, float line_height) const {
    return r_.measure_text(content, size, size * line_height, kInfinity, Wrapping::None);
}

std::string Frame::cut_text(std::string_view content, float size, float room) const {
    return cut_to_width(r_, content, size, room);
}

void Frame::draw_image(const ImageHandle& image, Rect rect, float opacity) { r_.draw_image(image, rect, opacity); }

void Frame::push_clip(Rect rect) { r_.push_clip(rect); }
void Frame::pop_clip() { r_.pop_clip(); }

}  // namespace canvas

Node Canvas::layout(StateNode&, const Limits& limits, LayoutContext&) {
    // The content size is empty, as a canvas has nothing to measure; the two lengths and the
    // limits decide.
    return Node(limits.width(width_).height(height_).resolve(width_, height_, {}));
}

void Canvas::draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const {
    // Below one unit in either direction the program is neither drawn nor asked through sized().
    if (node.bounds.width < 1 || node.bounds.height < 1) return;
    const Rect b = node.bounds;
    // The clip is in the node's own coordinates, so it is pushed before the translation; the pops
    // below run in reverse order.
    ctx.renderer.push_clip(b);
    ctx.renderer.push_translation({b.x, b.y});
    canvas::Frame frame(ctx.renderer, b, ctx.renderer.pixel_size());
    {
        // The scope ends right after the program's drawing, so FrameRenderer::of finds the
        // renderer only while draw_erased runs.
        const canvas::FrameRenderer known(frame, ctx.renderer);
        program_->draw_erased(*state.state, frame, ctx.theme, b, cursor);
    }
    ctx.renderer.pop_translation();
    ctx.renderer.pop_clip();
    // Read after the drawing, since the program sets the flag on the frame while it paints.
    if (frame.redraw_requested()) ctx.shell.request_redraw();
    if (std::optional<AnyMessage> m = program_->sized(b.size())) ctx.shell.publish(std::move(*m));
}

EventStatus Canvas::on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) {
    canvas::Action a = program_->update_erased(*state.state, e, node.bounds, cursor);
    // Message, redraw and capture are independent: an action can publish and still leave the event
    // Ignored for others.
    if (a.message) shell.publish(std::move(*a.message));
    if (a.redraw) shell.request_redraw();
    return a.capture ? EventStatus::Captured : EventStatus::Ignored;
}

MouseInteraction Canvas::mouse_interaction(const StateNode& state, const Node& node, Cursor cursor) const {
    return program_->interaction_erased(*state.state, node.bounds, cursor);
}

}  // namespace melvora::ui
