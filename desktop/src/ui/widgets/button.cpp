/*
 * A clickable box around one content element, which publishes its message on a left click or on
 * Space or Enter while focused. The content is child 0 in the widget, state and node trees alike,
 * and sees mouse events before the button does. The pressed flag lives in the state tree rather
 * than in the widget, linking a press to its later release and to the look drawn in between.
 */
#include "ui/widgets/button.hpp"

#include "ui/core/draw_helpers.hpp"
#include "ui/widgets/container.hpp"

namespace melvora::ui {

namespace {
struct ButtonState final : WidgetState {
    bool pressed = false;
};
}  // namespace

// Pressed has no case of its own and looks like Active: a hovered button at 85% alpha returns to
// full colour while held down.
button_types::Style button_types::default_style(const Theme& theme, Status status) {
    Style s;
    s.background = theme.primary;
    s.text_color = Color::white();
    s.border.radius = 2;
    if (status == Status::Hovered) s.background = theme.primary.scale_alpha(0.85f);
    if (status == Status::Disabled) {
        s.background = theme.primary.scale_alpha(0.5f);
        s.text_color = s.text_color.scale_alpha(0.5f);
    }
    return s;
}

Tag Button::tag() const { return tag_of<ButtonState>(); }
std::unique_ptr<WidgetState> Button::make_state() const { return std::make_unique<ButtonState>(); }

Node Button::layout(StateNode& state, const Limits& limits, LayoutContext& ctx) {
    Node n = layout_padded(content_[0], state.children[0], limits, width_, height_, padding_, Alignment::Start,
                           Alignment::Start, ctx);
    // Once one layout finds the content not held inside, `bound_` stays false for this widget:
    // results true, false, true leave it false. The first layout ignores the old value.
    bound_ = (laid_ ? bound_ : true) && held_inside(content_[0].widget(), n);
    laid_ = true;
    return n;
}

void Button::draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const {
    const auto& st = state.as<ButtonState>();
    button_types::Status status = button_types::Status::Active;
    if (!enabled()) {
        status = button_types::Status::Disabled;
    } else if (cursor.is_over(node.bounds)) {
        // The pressed look needs the cursor over the button; dragged off, it draws as Active
        // though the flag is still set.
        status = st.pressed ? button_types::Status::Pressed : button_types::Status::Hovered;
    }
    const button_types::Style s = style_ ? style_(ctx.theme, status) : button_types::default_style(ctx.theme, status);
    draw_box(ctx.renderer, node.bounds, s.background, s.border, s.shadow);
    // The content inherits the style's text colour through the context, which is restored so that
    // elements drawn later keep their own.
    const Color saved = ctx.text_color;
    ctx.text_color = s.text_color;
    content_[0]->draw(state.children[0], ctx, node.children[0], cursor);
    ctx.text_color = saved;
    if (enabled() && ctx.shell.is_focused(state) && ctx.shell.focus().visible) draw_focus_ring(ctx, node.bounds, s.border.radius);
}

EventStatus Button::on_focused_key(StateNode&, const event::KeyPressed& k, const Node&, Shell& shell) {
    const Modifiers& m = k.modifiers;
    // Any held modifier leaves the key to others. `enabled()` is tested before `on_press_` is
    // dereferenced, as in `on_event`.
    if ((k.key != Key::Space && k.key != Key::Enter) || m.control || m.alt || m.logo || m.shift || !enabled()) {
        return EventStatus::Ignored;
    }
    shell.publish(*on_press_);
    return EventStatus::Captured;
}

EventStatus Button::on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) {
    // A control inside the content that captures the event keeps it, so the button is not pressed
    // as well.
    if (content_[0]->on_event(state.children[0], e, node.children[0], cursor, shell) == EventStatus::Captured) {
        return EventStatus::Captured;
    }
    if (!enabled()) return EventStatus::Ignored;
    auto& st = state.as<ButtonState>();
    if (const auto* p = std::get_if<event::ButtonPressed>(&e); p && p->button == MouseButton::Left) {
        if (cursor.is_over(node.bounds)) {
            st.pressed = true;
            shell.take_focus(state);
            return EventStatus::Captured;
        }
    } else if (const auto* r = std::get_if<event::ButtonReleased>(&e); r && r->button == MouseButton::Left) {
        // A release ends the press wherever it happens, but publishes only over the button, so
        // dragging off before letting go cancels the click. Without a press begun here, the
        // release is ignored.
        if (st.pressed) {
            st.pressed = false;
            if (cursor.is_over(node.bounds)) shell.publish(*on_press_);
            return EventStatus::Captured;
        }
    }
    return EventStatus::Ignored;
}

MouseInteraction Button::mouse_interaction(const StateNode& state, const Node& node, Cursor cursor) const {
    const MouseInteraction inner = Widget::mouse_interaction(state, node, cursor);
    if (inner != MouseInteraction::None) return inner;
    if (enabled() && cursor.is_over(node.bounds)) return MouseInteraction::Pointer;
    return MouseInteraction::None;
}

}  // namespace melvora::ui
