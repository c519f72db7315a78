/*
 * Wraps a single child and turns pointer events that the child does not capture into published
 * messages. Layout, drawing and the pointer shape go to the child first, and so does each event.
 * The only state kept between events is whether the pointer was over the area at the last move
 * handled here, which is how entering and leaving are told from plain movement.
 */
#include "ui/widgets/mouse_area.hpp"

namespace melvora::ui {

namespace {
struct MouseAreaState final : WidgetState {
    bool hovered = false;
};
}  // namespace

Tag MouseArea::tag() const { return tag_of<MouseAreaState>(); }
std::unique_ptr<WidgetState> MouseArea::make_state() const { return std::make_unique<MouseAreaState>(); }

Node MouseArea::layout(StateNode& state, const Limits& limits, LayoutContext& ctx) {
    Node content = content_[0]->layout(state.children[0], limits, ctx);
    // Read before the node is moved into `kids`; the area is exactly as large as its content.
    const Size s = content.size();
    Nodes kids;
    kids.push_back(std::move(content));
    return Node(s, std::move(kids));
}

void MouseArea::draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const {
    content_[0]->draw(state.children[0], ctx, node.children[0], cursor);
}

EventStatus MouseArea::on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) {
    if (content_[0]->on_event(state.children[0], e, node.children[0], cursor, shell) == EventStatus::Captured) {
        return EventStatus::Captured;
    }
    auto& st = state.as<MouseAreaState>();
    const bool over = cursor.is_over(node.bounds);
    if (std::holds_alternative<event::CursorMoved>(e) || std::holds_alternative<event::CursorLeft>(e)) {
        // Only a change against the stored flag publishes, so crossing the edge gives one message
        // however many moves follow inside.
        if (over != st.hovered) {
            st.hovered = over;
            if (over && on_enter_) shell.publish(*on_enter_);
            if (!over && on_exit_) shell.publish(*on_exit_);
        }
        if (over && on_move_) {
            // Being over the area means that the cursor has a position, so the dereference holds.
            // With the area at (100, 40), a pointer at (130, 50) is reported as (30, 10).
            shell.publish(on_move_(*cursor.position - Vector{node.bounds.x, node.bounds.y}));
            return EventStatus::Captured;
        }
        return EventStatus::Ignored;
    }
    if (!over) return EventStatus::Ignored;
    // A button without a message is left uncaptured, so a handler that is not set does not swallow
    // the click.
    auto publish = [&](const std::optional<AnyMessage>& m) {
        if (!m) return EventStatus::Ignored;
        shell.publish(*m);
        return EventStatus::Captured;
    };
    if (const auto* p = std::get_if<event::ButtonPressed>(&e)) {
        if (p->button == MouseButton::Left) return publish(on_press_);
        if (p->button == MouseButton::Right) return publish(on_right_press_);
        if (p->button == MouseButton::Middle) return publish(on_middle_press_);
    }
    // Wherever the button went down, a left release counts when the pointer is over the area.
    if (const auto* r = std::get_if<event::ButtonReleased>(&e); r && r->button == MouseButton::Left) {
        return publish(on_release_);
    }
    return EventStatus::Ignored;
}

MouseInteraction MouseArea::mouse_interaction(const StateNode& state, const Node& node, Cursor cursor) const {
    const MouseInteraction inner = content_[0]->mouse_interaction(state.children[0], node.children[0], cursor);
    if (inner != MouseInteraction::None) return inner;
    return cursor.is_over(node.bounds) ? interaction_ : MouseInteraction::None;
}

}  // namespace melvora::ui
