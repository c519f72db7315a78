#pragma once

// A drawing area run by a program: `draw` paints a frame, `update` turns events into messages.
// The program's state lives in the state tree, so it survives view rebuilds while the canvas keeps
// its place in the tree.

#include "ui/core/builder.hpp"
#include "ui/core/image_handle.hpp"
#include "ui/core/path.hpp"
#include "ui/core/widget.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace melvora::ui {

class MeshCapture;
struct MeshBatch;

namespace canvas {

/// Text placed at a point, aligned around it.
struct Text {
    std::string content;
    Point position{};
    Color color = Color::black();
    float size = 16;
    float line_height = 1.3f;  ///< a factor of the size
    Alignment align_x = Alignment::Start;
    Alignment align_y = Alignment::Start;
};

/// Drawing surface of one canvas; coordinates are relative to the canvas's top-left corner.
class Frame {
public:
    Frame(Renderer& r, Rect bounds, float fringe) : r_(r), bounds_(bounds), fringe_(fringe) {}
    /// A frame whose meshes are tessellated straight into the capture's batch (no copy a mesh).
    Frame(MeshCapture& capture, Rect bounds, float fringe);

    [[nodiscard]] Size size() const { return bounds_.size(); }
    [[nodiscard]] float width() const { return bounds_.width; }
    [[nodiscard]] float height() const { return bounds_.height; }
    [[nodiscard]] Point center() const { return {bounds_.width / 2, bounds_.height / 2}; }
    /// The width of antialiased edges.
    [[nodiscard]] float fringe() const { return fringe_; }

    /// Fills the path; rings inside rings are holes or not as `rule` says (the SVG images' fill).
    void fill(const Path& path, Color color, FillRule rule = FillRule::NonZero);
    /// The same for a path already flattened (every piece taken as closed).
    void fill(const std::vector<Polyline>& lines, Color color, FillRule rule = FillRule::NonZero);
    void stroke(const Path& path, Color color, const StrokeStyle& style);
    /// The same for a path already flattened.
    void stroke(const std::vector<Polyline>& lines, Color color, const StrokeStyle& style);
    void fill_rectangle(Point top_left, Size size, Color color);
    void fill_rounded_rectangle(Point top_left, Size size, Radius radius, Color color);
    void fill_circle(Point center, float radius, Color color);
    void fill_text(const Text& text);
    /// The size `fill_text` gives the text (one line, no width limit).
    [[nodiscard]] Size measure_text(std::string_view content, float size, float line_height = 1.3f) const;
    /// `content` on one line within `room`: whole, or cut with "…".
    [[nodiscard]] std::string cut_text(std::string_view content, float size, float room) const;
    void draw_image(const ImageHandle& image, Rect rect, float opacity = 1);
    /// Limits drawing to `rect` until `pop_clip`.
    void push_clip(Rect rect);
    void pop_clip();
    /// Asks for another frame after this one, drawn even if no event comes (a drawing that is not
    /// final yet).
    void request_redraw() { redraw_ = true; }
    [[nodiscard]] bool redraw_requested() const { return redraw_; }

private:
    template <typename Tessellate>
    void emit(Color color, const Tessellate& tessellate);

    Renderer& r_;
    Rect bounds_;
    float fringe_;
    MeshBatch* batch_ = nullptr;
    bool redraw_ = false;
};

/// What an update did with an event.
struct Action {
    std::optional<AnyMessage> message;
    bool capture = false;
    bool redraw = false;

    static Action none() { return {}; }
    static Action request_redraw() { return {std::nullopt, false, true}; }
    static Action captured() { return {std::nullopt, true, false}; }
    template <typename M>
    static Action publish(M m) {
        return {AnyMessage(std::move(m)), false, false};
    }
    Action&& and_capture() && {
        capture = true;
        return std::move(*this);
    }
    Action&& and_redraw() && {
        redraw = true;
        return std::move(*this);
    }
};

/// Type-erased program, used by the canvas widget.
class ProgramBase {
public:
    virtual ~ProgramBase() = default;
    [[nodiscard]] virtual Tag state_tag() const = 0;
    [[nodiscard]] virtual std::unique_ptr<WidgetState> make_state() const = 0;
    virtual void draw_erased(const WidgetState& s, Frame& f, const Theme& t, Rect bounds, Cursor c) const = 0;
    virtual Action update_erased(WidgetState& s, const Event& e, Rect bounds, Cursor c) const = 0;
    [[nodiscard]] virtual MouseInteraction interaction_erased(const WidgetState& s, Rect bounds, Cursor c) const = 0;
    /// Asked at every draw with the canvas size; a message returned is published.
    [[nodiscard]] virtual std::optional<AnyMessage> sized(Size) const { return std::nullopt; }
};

/// Derive from this with the state the program keeps between events.
/// `bounds` is the canvas in window coordinates; `cursor.position_in(bounds)` gives the local pointer.
template <typename State = std::monostate>
class Program : public ProgramBase {
public:
    using StateType = State;

    virtual void draw(const State& state, Frame& frame, const Theme& theme, Rect bounds, Cursor cursor) const = 0;
    /// Every event of the window reaches the program, also while the pointer is outside the canvas.
    virtual Action update(State&, const Event&, Rect, Cursor) const { return {}; }
    [[nodiscard]] virtual MouseInteraction mouse_interaction(const State&, Rect, Cursor) const {
        return MouseInteraction::None;
    }

private:
    struct Box final : WidgetState {
        State value{};
    };
    [[nodiscard]] Tag state_tag() const final { return tag_of<Box>(); }
    [[nodiscard]] std::unique_ptr<WidgetState> make_state() const final { return std::make_unique<Box>(); }
    void draw_erased(const WidgetState& s, Frame& f, const Theme& t, Rect b, Cursor c) const final {
        draw(static_cast<const Box&>(s).value, f, t, b, c);
    }
    Action update_erased(WidgetState& s, const Event& e, Rect b, Cursor c) const final {
        return update(static_cast<Box&>(s).value, e, b, c);
    }
    [[nodiscard]] MouseInteraction interaction_erased(const WidgetState& s, Rect b, Cursor c) const final {
        return mouse_interaction(static_cast<const Box&>(s).value, b, c);
    }
};

}  // namespace canvas

/// The widget showing a canvas program.
class Canvas final : public Widget {
public:
    explicit Canvas(std::unique_ptr<canvas::ProgramBase> program) : program_(std::move(program)) {}

    MELVORA_UI_SETTER(Canvas, width, Length, width_)
    MELVORA_UI_SETTER(Canvas, height, Length, height_)

    [[nodiscard]] Length width() const override { return width_; }
    [[nodiscard]] Length height() const override { return height_; }
    [[nodiscard]] Tag tag() const override { return program_->state_tag(); }
    [[nodiscard]] std::unique_ptr<WidgetState> make_state() const override { return program_->make_state(); }

    [[nodiscard]] Node layout(StateNode& state, const Limits& limits, LayoutContext& ctx) override;
    void draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const override;
    EventStatus on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) override;
    [[nodiscard]] MouseInteraction mouse_interaction(const StateNode& state, const Node& node,
                                                     Cursor cursor) const override;
    void describe(Description& d) const override { d.kind = "canvas"; }

private:
    std::unique_ptr<canvas::ProgramBase> program_;
    Length width_ = Fixed(100);
    Length height_ = Fixed(100);
};

template <typename P>
    requires std::is_base_of_v<canvas::ProgramBase, P>
[[nodiscard]] Canvas canvas_of(P program) {
    return Canvas(std::make_unique<P>(std::move(program)));
}

}  // namespace melvora::ui
