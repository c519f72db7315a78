/*
 * Lays out, draws and toggles a box with a label beside it. layout makes two child nodes, the box
 * first and the label second, and draw reads them by these positions. A left press or the Space
 * key publishes a message with the opposite of checked_, but checked_ itself stays unchanged, so
 * the new state shows once a checkbox is built with it.
 */
#include "ui/widgets/checkbox.hpp"

#include "ui/core/draw_helpers.hpp"
#include "ui/core/path.hpp"

namespace melvora::ui {

// Later lines override earlier ones: hovering changes only the border colour, and disabling halves
// only the background's alpha, so a checked disabled box keeps its primary border. text_color
// stays empty, which makes draw use the context's colour.
checkbox_types::Style checkbox_types::default_style(const Theme& theme, Status status, bool checked) {
    Style s;
    s.background = checked ? theme.primary : theme.background;
    s.icon = Color::white();
    s.border = {checked ? theme.primary : theme.border, 1, 2};
    if (status == Status::Hovered) s.border.color = theme.primary;
    if (status == Status::Disabled) s.background = s.background.scale_alpha(0.5f);
    return s;
}

Node Checkbox::layout(StateNode&, const Limits& limits, LayoutContext& ctx) {
    const float ts = text_size_.value_or(ctx.default_text_size);
    const Limits l = limits.width(width_);
    // The label wraps in what the box and the gap leave: of 200 units, 16 and 8 leave 176. The
    // clamp keeps the width from going negative in a narrow parent.
    const Size label = ctx.renderer.measure_text(label_, ts, ts * 1.3f, std::max(0.0f, l.max().width - size_ - spacing_),
                                                 Wrapping::Word);
    const float h = std::max(size_, label.height);
    // An empty label adds no gap, so the content is then just the box wide.
    const Size own = l.resolve(width_, Shrink, {size_ + (label_.empty() ? 0 : spacing_ + label.width), h});
    Nodes kids;
    Node box({size_, size_});
    // Box and label are both centred on the taller one: a 16 box beside a 20.8 high label sits at
    // y = 2.4.
    box.move_to({0, (h - size_) / 2});
    kids.push_back(box);
    Node lbl(label);
    // This node is added even for an empty label, so the child positions stay fixed.
    lbl.move_to({size_ + spacing_, (h - label.height) / 2});
    kids.push_back(lbl);
    return Node(own, std::move(kids));
}

void Checkbox::draw(const StateNode& state, DrawContext& ctx, const Node& node, Cursor cursor) const {
    checkbox_types::Status status = checkbox_types::Status::Active;
    // Disabled is tested first, so a disabled box shows no hover look.
    if (!enabled()) {
        status = checkbox_types::Status::Disabled;
    } else if (cursor.is_over(node.bounds)) {
        status = checkbox_types::Status::Hovered;
    }
    const checkbox_types::Style s = style_ ? style_(ctx.theme, status, checked_) : checkbox_types::default_style(ctx.theme, status, checked_);
    const Rect box = node.children[0].bounds;
    ctx.renderer.fill_quad(Quad{box, s.background, s.border, {}});
    if (enabled() && ctx.shell.is_focused(state) && ctx.shell.focus().visible) draw_focus_ring(ctx, box, s.border.radius);
    if (checked_) {
        Path mark;
        // The points are fractions of the box, so the tick scales with it: a 16 box at the origin
        // gives (3.52, 8.32), (6.72, 11.52) and (12.48, 4.8), with a stroke 1.92 wide.
        mark.move_to({box.x + box.width * 0.22f, box.y + box.height * 0.52f})
            .line_to({box.x + box.width * 0.42f, box.y + box.height * 0.72f})
            .line_to({box.x + box.width * 0.78f, box.y + box.height * 0.30f});
        Mesh mesh;
        tessellate_stroke(mesh, mark.flatten(), {box.width * 0.12f, LineCap::Round, LineJoin::Round, {}}, 1);
        ctx.renderer.fill_mesh(mesh, s.icon);
    }
    if (!label_.empty()) {
        const float ts = text_size_.value_or(ctx.default_text_size);
        // Size, line height and wrapping must match those in layout, or the text would break
        // differently from the box measured for it.
        TextStyle style{ts, ts * 1.3f, s.text_color.value_or(ctx.text_color), Alignment::Start, Alignment::Start,
                        Wrapping::Word};
        ctx.renderer.draw_text(label_, node.children[1].bounds, style);
    }
}

EventStatus Checkbox::on_focused_key(StateNode&, const event::KeyPressed& k, const Node&, Shell& shell) {
    const Modifiers& m = k.modifiers;
    // The enabled() test also guards the call below, as an empty std::function throws when called.
    if (k.key != Key::Space || m.control || m.alt || m.logo || m.shift || !enabled()) return EventStatus::Ignored;
    shell.publish(on_toggle_(!checked_));
    return EventStatus::Captured;
}

EventStatus Checkbox::on_event(StateNode& state, const Event& e, const Node& node, Cursor cursor, Shell& shell) {
    if (!enabled()) return EventStatus::Ignored;
    if (const auto* p = std::get_if<event::ButtonPressed>(&e); p && p->button == MouseButton::Left) {
        // The bounds include the label, so pressing the text toggles as well.
        if (cursor.is_over(node.bounds)) {
            shell.take_focus(state);
            shell.publish(on_toggle_(!checked_));
            return EventStatus::Captured;
        }
    }
    return EventStatus::Ignored;
}

MouseInteraction Checkbox::mouse_interaction(const StateNode&, const Node& node, Cursor cursor) const {
    return enabled() && cursor.is_over(node.bounds) ? MouseInteraction::Pointer : MouseInteraction::None;
}

}  // namespace melvora::ui
